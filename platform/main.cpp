// Program entry.
#include <cstdio>
#include <cstring>

#include "game/zubrik.h"

int main(int argc, char** argv) {
    // Every branch returns, so only the first argument decides the outcome; without arguments the
    // program exits at once with status 0.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", Zubrik::ApplicationName(), Zubrik::ApplicationVersion());
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("Usage: zubrik [--help] [--version]\n");
            return 0;
        }
        // Status 2 marks a usage error.
        std::fprintf(stderr, "zubrik: unknown option '%s' (see --help)\n", argv[i]);
        return 2;
    }
    return 0;
}
