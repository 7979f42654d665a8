// Interleaved vertex buffers that feed the client arrays of KX::RAL.
//
// A VertexList<...> packs, per vertex and without padding: the position, the
// texture coordinate, the colour, the normal. Its owner empties it by setting
// `vertex_count` and `write_offset` to 0, writes vertices, then calls Bind()
// and RAL::DrawArrays(primitive, 0, vertex_count).
//
// Ownership: the list frees `items` on destruction unless the buffer was
// handed in at construction (`external_buffer`). A list that owns its buffer
// never writes past `capacity` vertices: writes beyond it are dropped. A
// caller-supplied buffer has no known capacity; its owner keeps writes inside.
#pragma once

#include <cstdlib>
#include <cstring>

#include "engine/foundation/types.h"
#include "engine/foundation/vector.h"
#include "engine/render/ral.h"

namespace KX {

class VertexListBase {
public:
    // `buffer` (may be null) becomes `items`; a non-null buffer stays the
    // caller's and is never freed by the list.
    explicit VertexListBase(u8* buffer = nullptr)
        : items(buffer), external_buffer(buffer != nullptr) {}
    virtual ~VertexListBase() {
        RAL::ForgetVertexCount(&vertex_count);
        if (!external_buffer)
            std::free(items);
    }
    VertexListBase(const VertexListBase&) = delete;
    VertexListBase& operator=(const VertexListBase&) = delete;

    // Replaces the buffer by an owned one of `count` vertices, every byte 0
    // (the old one is freed unless external). Counts are not reset. On
    // allocation failure the list has no buffer and capacity 0.
    virtual void Allocate(u32 count) = 0;
    // Points RAL's position, texture-coordinate and colour arrays at the list,
    // enables texture coordinates and colours, disables normals, and hands
    // RAL `vertex_count` as the arrays' length (a draw past the vertices
    // written by the time of the draw is refused).
    virtual void Bind() = 0;
    // Appends a vertex with only its position written (z dropped for 2D lists);
    // its other attributes keep what the buffer held.
    virtual void Vertex_3p(float x, float y, float z) = 0;
    // Appends position and texture coordinate; the normal is dropped when the
    // list has no normal components.
    virtual void Vertex_3p2t3n(float x, float y, float z, float u, float v, float nx, float ny,
                               float nz) = 0;
    // Multiplies the position of every written vertex component-wise by `s`.
    virtual void ScaleVertices(const Vector3D<float>& s) = 0;
    // Normal operations; they do nothing for lists without normals.
    virtual void ScaleNormals(const Vector3D<float>& s) = 0;
    virtual void ReverseNormals() = 0;
    virtual void ShowNormals(float length) = 0;
    // Position of vertex `index` (< vertex_count); z is 0 for 2D lists.
    virtual Vector3D<float> GetCoord(u32 index) const = 0;
    virtual Vector2D<float> GetTexCoord(u32 index) const = 0;
    // Normal of vertex `index`; the zero vector for lists without normals.
    virtual Vector3D<float> GetNormal(u32 index) const = 0;

    u8* items = nullptr;        // the buffer
    u32 vertex_count = 0;       // vertices written since the list was emptied
    u32 write_offset = 0;       // byte offset of the next vertex
    int primitive = RAL::Mode_Triangles;  // how the owner draws the list (VertexMode)
    bool external_buffer = false;         // `items` belongs to the caller
    u32 capacity = 0;           // vertices allocated by Allocate
};

namespace vertex_list_detail {
template <typename T>
struct AttribOf;
template <>
struct AttribOf<float> {
    static constexpr int value = RAL::Attrib_Float;
};
template <>
struct AttribOf<unsigned char> {
    static constexpr int value = RAL::Attrib_UnsignedByte;
};

// float -> T; byte values are truncated and kept inside 0..255.
template <typename T>
inline T Convert(float f) {
    return static_cast<T>(f);
}
template <>
inline unsigned char Convert<unsigned char>(float f) {
    return f <= 0.0f ? 0 : f >= 255.0f ? 255 : static_cast<unsigned char>(f);
}
}  // namespace vertex_list_detail

template <typename PT, int PN, typename TT, int TN, typename CT, int CN, typename NT, int NN>
class VertexList : public VertexListBase {
public:
    static constexpr u32 kPositionSize = sizeof(PT) * PN;
    static constexpr u32 kTexCoordSize = sizeof(TT) * TN;
    static constexpr u32 kColorSize = sizeof(CT) * CN;
    static constexpr u32 kNormalSize = sizeof(NT) * NN;
    // Bytes from one vertex to the next.
    static constexpr u32 kStride = kPositionSize + kTexCoordSize + kColorSize + kNormalSize;

    explicit VertexList(u8* buffer = nullptr) : VertexListBase(buffer) {}

    void Allocate(u32 count) override {
        if (!external_buffer)
            std::free(items);
        external_buffer = false;
        items = static_cast<u8*>(std::calloc(count ? count : 1, kStride));
        capacity = items ? count : 0;
    }

    void Bind() override {
        RAL::VertexPointer(PN, vertex_list_detail::AttribOf<PT>::value, kStride, items);
        RAL::TexCoordPointer(TN, vertex_list_detail::AttribOf<TT>::value, kStride,
                             items + kPositionSize);
        RAL::EnableArray(RAL::Array_TexCoord);
        RAL::ColorPointer(CN, vertex_list_detail::AttribOf<CT>::value, kStride,
                          items + kPositionSize + kTexCoordSize);
        RAL::EnableArray(RAL::Array_Color);
        RAL::DisableArray(RAL::Array_Normal);
        RAL::SetVertexCountSource(&vertex_count);
    }

    void Vertex_3p(float x, float y, float z) override {
        u8* v = NextVertex();
        if (!v)
            return;
        WritePosition(v, x, y, z);
    }

    void Vertex_3p2t3n(float x, float y, float z, float u, float t, float nx, float ny,
                       float nz) override {
        u8* v = NextVertex();
        if (!v)
            return;
        WritePosition(v, x, y, z);
        const float uv[2] = {u, t};
        WriteValues<TT, TN>(v + kPositionSize, uv);
        const float n[3] = {nx, ny, nz};
        WriteValues<NT, (NN < 3 ? NN : 3)>(v + kPositionSize + kTexCoordSize + kColorSize, n);
    }

    // Appends a full vertex: `position` (PN floats), `uv` (2 floats) and
    // `rgba` (4 floats; for byte colours each value 0..255 is truncated to a byte).
    virtual void Vertex_3vp2vt4vc(const float* position, const float* uv, const float* rgba) {
        u8* v = NextVertex();
        if (!v)
            return;
        WriteValues<PT, PN>(v, position);
        WriteValues<TT, TN>(v + kPositionSize, uv);
        WriteValues<CT, CN>(v + kPositionSize + kTexCoordSize, rgba);
    }

    void ScaleVertices(const Vector3D<float>& s) override {
        const float f[3] = {s.x, s.y, s.z};
        for (u32 i = 0; i < vertex_count; ++i) {
            u8* v = items + static_cast<size_t>(i) * kStride;
            for (int c = 0; c < PN && c < 3; ++c) {
                PT value;
                std::memcpy(&value, v + c * sizeof(PT), sizeof(PT));
                value = static_cast<PT>(value * f[c]);
                std::memcpy(v + c * sizeof(PT), &value, sizeof(PT));
            }
        }
    }

    void ScaleNormals(const Vector3D<float>&) override {}
    void ReverseNormals() override {}
    void ShowNormals(float) override {}

    Vector3D<float> GetCoord(u32 index) const override {
        float p[3] = {0, 0, 0};
        ReadValues<PT, (PN < 3 ? PN : 3)>(items + static_cast<size_t>(index) * kStride, p);
        return {p[0], p[1], p[2]};
    }

    Vector2D<float> GetTexCoord(u32 index) const override {
        float t[2] = {0, 0};
        ReadValues<TT, (TN < 2 ? TN : 2)>(items + static_cast<size_t>(index) * kStride + kPositionSize, t);
        return {t[0], t[1]};
    }

    Vector3D<float> GetNormal(u32 index) const override {
        float n[3] = {0, 0, 0};
        ReadValues<NT, (NN < 3 ? NN : 3)>(
            items + static_cast<size_t>(index) * kStride + kPositionSize + kTexCoordSize + kColorSize, n);
        return {n[0], n[1], n[2]};
    }

private:
    // The address of the next vertex and the counters advanced past it; null
    // when an owned buffer is full.
    u8* NextVertex() {
        if (!items || (!external_buffer && vertex_count >= capacity))
            return nullptr;
        u8* v = items + write_offset;
        write_offset += kStride;
        ++vertex_count;
        return v;
    }

    static void WritePosition(u8* v, float x, float y, float z) {
        const float p[3] = {x, y, z};
        WriteValues<PT, (PN < 3 ? PN : 3)>(v, p);
    }

    template <typename T, int N>
    static void WriteValues(u8* dst, const float* src) {
        for (int i = 0; i < N; ++i) {
            const T value = vertex_list_detail::Convert<T>(src[i]);
            std::memcpy(dst + i * sizeof(T), &value, sizeof(T));
        }
    }

    template <typename T, int N>
    static void ReadValues(const u8* src, float* dst) {
        for (int i = 0; i < N; ++i) {
            T value;
            std::memcpy(&value, src + i * sizeof(T), sizeof(T));
            dst[i] = static_cast<float>(value);
        }
    }
};

// x y, u v, r g b a bytes; stride 20. Font text.
using VertexList_2f2f4ub = VertexList<float, 2, float, 2, unsigned char, 4, float, 0>;
// x y, u v, r g b a floats; stride 32. Layout item quads, level overlays.
using VertexList_2f2f4f = VertexList<float, 2, float, 2, float, 4, float, 0>;
// x y z, u v, r g b a floats; stride 36. Background, beams, rays, shadows.
using VertexList_3f2f4f = VertexList<float, 3, float, 2, float, 4, float, 0>;

extern template class VertexList<float, 2, float, 2, unsigned char, 4, float, 0>;
extern template class VertexList<float, 2, float, 2, float, 4, float, 0>;
extern template class VertexList<float, 3, float, 2, float, 4, float, 0>;

}  // namespace KX
