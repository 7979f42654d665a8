// zubrik-viewer-screenshot-check: runs the viewer with --screenshot and
// checks the picture.
//
// Usage: zubrik-viewer-screenshot-check VIEWER PNG [VIEWER ARGS...]
// Runs VIEWER --screenshot PNG VIEWER ARGS... (directly, without a shell),
// then decodes PNG and requires a non-empty picture with real content: at
// least three different colours and no colour covering more than 98 % of it.
// Exit status: 0 pass, 1 fail, 77 skipped (the viewer found no display).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/render/image_decode.h"

extern char** environ;

namespace {

constexpr int kSkip = 77;
constexpr int kViewerNoDisplay = 3;

bool ReadFile(const char* path, std::vector<unsigned char>& out) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    unsigned char block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0)
        out.insert(out.end(), block, block + n);
    std::fclose(f);
    return !out.empty();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: zubrik-viewer-screenshot-check VIEWER PNG [ARGS...]\n");
        return 1;
    }
    const char* png = argv[2];
    std::remove(png);
    std::vector<char*> args = {argv[1], const_cast<char*>("--screenshot"), argv[2]};
    for (int i = 3; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawn(&pid, argv[1], nullptr, nullptr, args.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[1]);
        return 1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        std::fprintf(stderr, "the viewer did not end normally\n");
        return 1;
    }
    if (WEXITSTATUS(status) == kViewerNoDisplay) {
        std::printf("no display: skipped\n");
        return kSkip;
    }
    if (WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the viewer failed with status %d\n", WEXITSTATUS(status));
        return 1;
    }

    std::vector<unsigned char> file, pixels;
    unsigned long w = 0, h = 0;
    if (!ReadFile(png, file) || KX::decodePNG(pixels, w, h, file.data(), file.size()) != KX::ImageDecode_Ok) {
        std::fprintf(stderr, "%s is missing or not a PNG\n", png);
        return 1;
    }
    std::map<KX::u32, size_t> colours;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        ++colours[pixels[i] | (pixels[i + 1] << 8) | (pixels[i + 2] << 16)];
    size_t largest = 0;
    for (const auto& c : colours)
        largest = c.second > largest ? c.second : largest;
    const size_t total = static_cast<size_t>(w) * h;
    std::printf("%s: %lu x %lu, %zu colours, largest colour %.1f %%\n", png, w, h, colours.size(),
                100.0 * static_cast<double>(largest) / static_cast<double>(total));
    if (colours.size() < 3 || largest * 100 > total * 98) {
        std::fprintf(stderr, "the screenshot is blank\n");
        return 1;
    }
    return 0;
}
