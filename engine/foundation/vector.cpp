/*
 * Reads "#rrggbbaa" colour texts into float or byte colour components through one shared scan.
 */
#include "engine/foundation/vector.h"

#include <cstdio>

namespace KX {

namespace {

int ReadHTMLColour(const char* text, unsigned out[4]) {
    out[0] = out[1] = out[2] = out[3] = 255;
    if (!text)
        return 0;
    int read = std::sscanf(text, "#%02x%02x%02x%02x", &out[0], &out[1], &out[2], &out[3]);
    // sscanf gives EOF when the input ends before the first conversion; that case is reported as
    // 0.
    return read < 0 ? 0 : read;
}

}  // namespace

template <>
int Vector4D<float>::SetFromHTML(const char* text, float* out) {
    unsigned c[4];
    int read = ReadHTMLColour(text, c);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<float>(c[i]) * 0.003921569f;
    return read;
}

template <>
int Vector4D<unsigned char>::SetFromHTML(const char* text, unsigned char* out) {
    unsigned c[4];
    int read = ReadHTMLColour(text, c);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(c[i]);
    return read;
}

}  // namespace KX
