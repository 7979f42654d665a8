// zubrik-levels: makes, checks and previews level packs.
//
//   zubrik-levels to-png LEVEL.txt OUT.png     text grid -> 26 x 14 level image
//   zubrik-levels to-text LEVEL.png OUT.txt    level image -> text grid
//   zubrik-levels check PACK_FOLDER            every problem of a pack, one a line
//   zubrik-levels preview PACK_FOLDER OUT.png [COLUMNS]
//                                              a sheet of the pack's levels
//
// Text grids may use the campaign's colour letters (built in) and colours of
// their own ("colour X = RRGGBB [RRGGBB]"). Exit status: 0 done, 1 a problem
// was found or a file could not be written, 2 a faulty command line.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/foundation/parse_number.h"
#include "engine/render/image_encode.h"
#include "tools/levels/level_pack.h"

namespace {

using namespace ZubrikTools;

// Used when preview gets no COLUMNS argument; an explicit value must lie in 1 ..
// kMaxPreviewColumns.
constexpr int kDefaultPreviewColumns = 4;
constexpr unsigned long kMaxPreviewColumns = 16;

const char kUsage[] =
    "Usage: zubrik-levels COMMAND ARGUMENTS\n"
    "Make, check and preview Zubrik level packs (a folder of levels: 26 x 14 PNG images or text grids).\n"
    "\n"
    "  to-png LEVEL.txt OUT.png      turn a text grid into a level image\n"
    "  to-text LEVEL.png OUT.txt     turn a level image into a text grid\n"
    "  check PACK_FOLDER             list every problem of a pack, one a line\n"
    "  preview PACK_FOLDER OUT.png [COLUMNS]\n"
    "                                draw the pack's levels on one sheet (default 4 a row)\n"
    "  --help                        show this help\n"
    "\n"
    "Exit status: 0 done, 1 a problem was found or a file could not be written, 2 a faulty command line.\n";

// Prints each problem on its own stderr line and turns the list into the exit status: 0 when it is
// empty, 1 otherwise.
int Report(const Problems& problems) {
    for (const std::string& problem : problems)
        std::fprintf(stderr, "%s\n", problem.c_str());
    return problems.empty() ? 0 : 1;
}

// Binary mode writes the text byte for byte, without newline translation. The stream is closed
// before it is tested, so a failed final flush also counts as a failure.
bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

int ToPng(const std::string& in, const std::string& out) {
    PackLevel level;
    Problems problems;
    // On a read failure the problems gathered so far are printed and nothing is written.
    if (!ReadLevelFile(in, BuiltInPalette(), level, problems))
        return Report(problems);
    if (!KX::SavePNG(out.c_str(), level.pixels.data(), kImageWidth, kImageHeight)) {
        std::fprintf(stderr, "%s: cannot be written\n", out.c_str());
        return 1;
    }
    // The image is written before the checks run, so a level with problems still gets its PNG but
    // exits with status 1.
    return Report(CheckLevelPixels(in, level.pixels));
}

int ToText(const std::string& in, const std::string& out) {
    PackLevel level;
    Problems problems;
    if (!ReadLevelFile(in, BuiltInPalette(), level, problems))
        return Report(problems);
    std::string text, error;
    // The level is turned back into a text grid with the built-in palette; a failure's reason
    // comes back in error, not in problems.
    if (!LevelSourceText(level, BuiltInPalette(), text, error)) {
        std::fprintf(stderr, "%s: %s\n", in.c_str(), error.c_str());
        return 1;
    }
    if (!WriteText(out, text)) {
        std::fprintf(stderr, "%s: cannot be written\n", out.c_str());
        return 1;
    }
    return Report(CheckLevelPixels(in, level.pixels));
}

int Check(const std::string& folder) {
    std::vector<PackLevel> levels;
    const Problems problems = ReadPack(folder, levels);
    // The summary goes to stdout only when the pack has no problem; problems go to stderr through
    // Report.
    if (problems.empty())
        std::printf("%s: %zu levels, no problem\n", folder.c_str(), levels.size());
    return Report(problems);
}

int Preview(const std::string& folder, const std::string& out, int columns) {
    std::vector<PackLevel> levels;
    // Problems do not stop the preview. The sheet shows whatever levels ReadPack returned, and the
    // problems decide the exit status after the sheet is written.
    const Problems problems = ReadPack(folder, levels);
    u32 width = 0, height = 0;
    const std::vector<u32> sheet = PreviewSheet(levels, columns, width, height);
    if (!KX::SavePNG(out.c_str(), sheet.data(), width, height)) {
        std::fprintf(stderr, "%s: cannot be written\n", out.c_str());
        return 1;
    }
    return Report(problems);
}

int UsageError(const char* what) {
    std::fprintf(stderr, "zubrik-levels: %s\nTry 'zubrik-levels --help' for more information.\n", what);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The program name is dropped, so args[0] is the command.
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return UsageError("no command given");
    const std::string& command = args[0];
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Each command is matched together with its exact argument count; a known command with the
    // wrong count falls through to the specific message below.
    if (command == "to-png" && args.size() == 3)
        return ToPng(args[1], args[2]);
    if (command == "to-text" && args.size() == 3)
        return ToText(args[1], args[2]);
    if (command == "check" && args.size() == 2)
        return Check(args[1]);
    if (command == "preview" && (args.size() == 3 || args.size() == 4)) {
        unsigned long columns = kDefaultPreviewColumns;
        // ParseUnsigned caps the value at kMaxPreviewColumns and zero is rejected here, so the
        // cast to int cannot lose anything.
        if (args.size() == 4 && (!KX::ParseUnsigned(args[3].c_str(), kMaxPreviewColumns, columns) || columns == 0))
            return UsageError("COLUMNS is a number from 1 to 16");
        return Preview(args[1], args[2], static_cast<int>(columns));
    }
    if (command == "to-png" || command == "to-text" || command == "check" || command == "preview")
        return UsageError(("wrong number of arguments for " + command).c_str());
    return UsageError(("unknown command '" + command + "'").c_str());
}
