// zubrik-gen-levels: builds the campaign's levels from their text sources.
//
//   zubrik-gen-levels SOURCE_DIR RES_DIR
//       reads SOURCE_DIR/palette.txt, the level sources SOURCE_DIR/level_NN.txt
//       (in name order: level_01 is the first level) and SOURCE_DIR/locked.txt,
//       writes RES_DIR/lvl_NN.png for each level, RES_DIR/lvl_locked.png (the
//       picture of a locked level) and the scrambled catalogue
//       RES_DIR/levels.xml, then checks what it wrote (below). Exit status 1
//       when a source is malformed or the check fails.
//   zubrik-gen-levels --check RES_DIR
//       checks a built catalogue and prints the brick counts of every level:
//       the catalogue unscrambles with the game's key, its checksum matches
//       the images, every image is 26 x 14, every level has a normal brick and
//       the first five have no hard brick. Exit status 1 on any problem.
//
// The output depends only on the sources, so two builds give the same bytes.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/foundation/files.h"
#include "engine/foundation/text_crypt.h"
#include "engine/foundation/tstring.h"
#include "engine/render/image_encode.h"
#include "game/base/game_info.h"
#include "tools/gen_levels/level_catalogue.h"

namespace {

using namespace ZubrikTools;
namespace fs = std::filesystem;

constexpr int kGentleLevels = 5;

bool WritePng(const fs::path& path, const std::vector<u32>& pixels) {
    return KX::SavePNG(path.string().c_str(), pixels.data(), kImageWidth, kImageHeight);
}

bool LoadLevel(const fs::path& path, const Palette& palette, LevelSource& level) {
    std::string text, error;
    if (!ReadWholeFile(path.string(), text)) {
        std::fprintf(stderr, "%s: cannot be read\n", path.string().c_str());
        return false;
    }
    level.file = path.string();
    if (!ParseLevelSource(text, palette, level, error)) {
        std::fprintf(stderr, "%s: %s\n", path.string().c_str(), error.c_str());
        return false;
    }
    return true;
}

int Check(const std::string& res_dir) {
    std::vector<BrickCounts> counts;
    const std::vector<std::string> problems = CheckCatalogue(res_dir, Zubrik::DataFileKey(), kGentleLevels, counts);
    std::printf("level  normal  hard\n");
    for (size_t i = 0; i < counts.size(); ++i)
        std::printf("%5zu  %6d  %4d\n", i + 1, counts[i].normal, counts[i].hard);
    for (const std::string& problem : problems)
        std::fprintf(stderr, "levels: %s\n", problem.c_str());
    return problems.empty() ? 0 : 1;
}

int Generate(const fs::path& source_dir, const fs::path& res_dir) {
    std::string palette_text, error;
    Palette palette;
    if (!ReadWholeFile((source_dir / "palette.txt").string(), palette_text) || !ParsePalette(palette_text, palette, error)) {
        std::fprintf(stderr, "%s: %s\n", (source_dir / "palette.txt").string().c_str(),
                     error.empty() ? "cannot be read" : error.c_str());
        return 1;
    }
    std::vector<fs::path> sources;
    for (const fs::directory_entry& entry : fs::directory_iterator(source_dir)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, 6, "level_") == 0 && entry.path().extension() == ".txt")
            sources.push_back(entry.path());
    }
    std::sort(sources.begin(), sources.end());
    if (sources.empty()) {
        std::fprintf(stderr, "%s: no level_NN.txt sources\n", source_dir.string().c_str());
        return 1;
    }
    fs::create_directories(res_dir);
    std::vector<std::string> names;
    std::vector<std::string> titles;
    std::vector<u32> sums;
    for (const fs::path& path : sources) {
        LevelSource level;
        if (!LoadLevel(path, palette, level))
            return 1;
        // level_07.txt becomes lvl_07.png
        const std::string name = "lvl_" + path.stem().string().substr(6);
        const std::vector<u32> pixels = LevelPixels(level, palette);
        if (!WritePng(res_dir / (name + ".png"), pixels)) {
            std::fprintf(stderr, "%s: cannot write %s.png\n", res_dir.string().c_str(), name.c_str());
            return 1;
        }
        names.push_back(name);
        titles.push_back(level.name);
        sums.push_back(ImageChecksum(pixels));
    }
    LevelSource locked;
    if (!LoadLevel(source_dir / "locked.txt", palette, locked) ||
        !WritePng(res_dir / "lvl_locked.png", LevelPixels(locked, palette)))
        return 1;

    const std::string xml = CatalogueXml(names, CatalogueChecksum(sums), titles);
    KX::TString text(xml.c_str());
    const char* previous_key = KX::TextCrypt::key;
    KX::TextCrypt::key = Zubrik::DataFileKey();
    KX::TextCrypt::EnCrypt(text, true);
    KX::TextCrypt::key = previous_key;
    if (!KX::SaveFile((res_dir / "levels.xml").string().c_str(),
                      reinterpret_cast<const unsigned char*>(text.c_str()), text.Length(),
                      KX::PathID::AsIs)) {
        std::fprintf(stderr, "%s: cannot write levels.xml\n", res_dir.string().c_str());
        return 1;
    }
    std::vector<BrickCounts> counts;
    const std::vector<std::string> problems =
        CheckCatalogue(res_dir.string(), Zubrik::DataFileKey(), kGentleLevels, counts);
    for (const std::string& problem : problems)
        std::fprintf(stderr, "levels: %s\n", problem.c_str());
    return problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--check")
        return Check(argv[2]);
    if (argc == 3 && argv[1][0] != '-')
        return Generate(argv[1], argv[2]);
    std::fprintf(stderr, "usage: zubrik-gen-levels SOURCE_DIR RES_DIR\n       zubrik-gen-levels --check RES_DIR\n");
    return 1;
}
