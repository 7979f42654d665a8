/*
 * Reads players' level packs from disk and judges each level's pixels by the game's playability
 * rules. ReadLevelFile turns one file into pixels, either by decoding a PNG or by parsing a text
 * grid against the built-in palette, and CheckLevelPixels then lists its faults. ListLevelFiles
 * and ReadPackFile supply a folder's level files and its pack.xml. ReadPack gathers every problem
 * for the checker, LoadPack keeps only playable levels for the game, and FindLevelPacks runs
 * LoadPack on each subfolder. LevelSourceText works the other way, writing a level image back out
 * as a text grid.
 */
#include "game/rules/level_pack.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "engine/foundation/simple_xml.h"
#include "engine/foundation/string_pairs.h"
#include "engine/foundation/tstring.h"
#include "engine/render/image_decode.h"

namespace Zubrik {
namespace LevelFiles {

namespace fs = std::filesystem;

// The campaign's shared palette, built in (builtin_palette.cpp, generated
// from tools/gen_levels/levels/palette.txt when the build is configured).
extern const char kBuiltInPaletteText[];

namespace {

constexpr u32 kHardRgb = 0x00FF00u;   // pure green, the game's mark of a hard brick
constexpr char kPreviewFile[] = "preview.png";
constexpr char kPackFile[] = "pack.xml";

// Letters a converted level may give colours of its own, in order of use.
constexpr char kOwnColourLetters[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Takes its argument by value and lowers it in place; the unsigned char cast keeps std::tolower
// defined for bytes above 127.
std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}


// Pixels hold red in the low byte and alpha in the top byte (see ReadPngLevel), so Alpha is the
// top 8 bits and Rgb the low 24.
u32 Alpha(u32 pixel) { return pixel >> 24; }
u32 Rgb(u32 pixel) { return pixel & 0xFFFFFFu; }

std::string Cell(int column, int row) {
    return "brick " + std::to_string(column + 1) + " of row " + std::to_string(row + 1);
}

bool ReadPngLevel(const std::string& path, const std::string& data, PackLevel& level, Problems& problems) {
    std::vector<unsigned char> rgba;
    unsigned long w = 0, h = 0;
    // A non-zero result counts as a failure to decode; otherwise rgba is read as four bytes a
    // pixel, in the order R, G, B, A.
    if (KX::decodePNG(rgba, w, h, reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 0) {
        problems.push_back(path + ": not a PNG image");
        return false;
    }
    if (w != static_cast<unsigned long>(kImageWidth) || h != static_cast<unsigned long>(kImageHeight)) {
        problems.push_back(path + ": " + std::to_string(w) + " x " + std::to_string(h) +
                           " pixels; a level image is 26 x 14 (two pixels a brick, 13 bricks by 14 rows)");
        return false;
    }
    level.pixels.resize(kImagePixels);
    // Packs red into bits 0-7, green 8-15, blue 16-23 and alpha 24-31, so an opaque pure green
    // pixel becomes 0xFF00FF00, whose Rgb is kHardRgb. The alpha cast keeps 255 << 24 from
    // overflowing a signed int.
    for (int p = 0; p < kImagePixels; ++p)
        level.pixels[p] = rgba[4 * p] | (rgba[4 * p + 1] << 8) | (rgba[4 * p + 2] << 16) |
                          (static_cast<u32>(rgba[4 * p + 3]) << 24);
    // The stem ("01_arch" for ".../01_arch.png") is the name here; LoadPack replaces it with
    // LevelTitleFromFileName, while ReadPack keeps it.
    level.name = fs::path(path).stem().string();
    return true;
}

// "pack.xml": a <pack> root with the attributes title and author.
class PackXml : public KX::SimpleXML {
public:
    // Only the outermost element can set root, and only when it is named pack. depth counts open
    // elements, so nested ones are ignored.
    bool DoStartElement(const KX::TString& name, const KX::StringPairs& attributes) override {
        if (depth++ == 0 && name == "pack") {
            root = true;
            title = attributes.ValueByNameI("title").c_str();
            author = attributes.ValueByNameI("author").c_str();
        }
        return true;
    }
    bool DoEndElement(const KX::TString&) override {
        --depth;
        return true;
    }
    void DoEndDocument() override { complete = true; }

    int depth = 0;
    bool root = false;
    bool complete = false;
    std::string title, author;
};

// Reads the folder's "pack.xml" into `title` and `author` (left as they are
// without one). False with the problem in `problem` when it exists but
// cannot be read, is no complete <pack> document, or has no title.
bool ReadPackFile(const std::string& folder, std::string& title, std::string& author, std::string& problem) {
    const std::string path = (fs::path(folder) / kPackFile).string();
    std::error_code error;
    // A missing pack.xml is no problem: title and author keep their incoming values, which
    // LoadPack has set to the folder's name and empty.
    if (!fs::exists(path, error))
        return true;
    std::string xml;
    PackXml reader;
    // With an error_code, file_size returns (uintmax_t)-1 on failure, which exceeds
    // kMaxLevelFileBytes, so a size that cannot be read is reported as "cannot be read".
    if (!fs::is_regular_file(path, error) || fs::file_size(path, error) > kMaxLevelFileBytes ||
        !ReadWholeFile(path, xml)) {
        problem = path + ": cannot be read";
        return false;
    }
    reader.Parse(xml.c_str());
    if (!reader.root || !reader.complete) {
        problem = path + ": no <pack title=\"...\" author=\"...\"/> element";
        return false;
    }
    if (reader.title.empty()) {
        problem = path + ": the pack has no title (<pack title=\"...\">)";
        return false;
    }
    title = reader.title;
    author = reader.author;
    return true;
}

// The level files of a pack folder in name order; a second file of the same
// level name (any case, "a.txt" beside "a.png") goes to `twins` with the
// first one's name.
std::vector<fs::path> ListLevelFiles(const std::string& folder,
                                     std::vector<std::pair<fs::path, std::string>>& twins) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file(error) && IsLevelFileName(entry.path().filename().string()))
            files.push_back(entry.path());
    // Sorting by path gives file-name order within the folder, so "a.png" comes before "a.txt" and
    // the text file is the one reported as a twin.
    std::sort(files.begin(), files.end());
    std::map<std::string, std::string> stems;  // lower-case stem -> first file
    std::vector<fs::path> unique;
    for (const fs::path& path : files) {
        // Stems are compared in lower case, so "Arch.png" and "arch.txt" count as the same level.
        const std::string stem = Lower(path.stem().string());
        if (stems.count(stem)) {
            twins.emplace_back(path, stems[stem]);
            continue;
        }
        stems[stem] = path.filename().string();
        unique.push_back(path);
    }
    return unique;
}

}  // namespace

const Palette& BuiltInPalette() {
    static const Palette palette = [] {
        Palette p;
        std::string error;
        ParsePalette(kBuiltInPaletteText, p, error);
        return p;
    }();
    return palette;
}

bool IsLevelFileName(const std::string& file_name) {
    const std::string lower = Lower(file_name);
    // The preview sheet is matched on the whole lower-cased name, so "Preview.PNG" is excluded
    // too, while "preview.txt" is still a level.
    if (lower == kPreviewFile)
        return false;
    const std::string extension = Lower(fs::path(file_name).extension().string());
    return extension == ".png" || extension == ".txt";
}

bool ReadLevelFile(const std::string& path, const Palette& palette, PackLevel& level, Problems& problems) {
    level.file = fs::path(path).filename().string();
    std::string data;
    std::error_code size_error;
    const auto size = fs::file_size(path, size_error);
    // The size is checked only when file_size succeeds; otherwise ReadWholeFile decides. A
    // 70000-byte file exceeds 65536 and is rejected unread.
    if (!size_error && size > kMaxLevelFileBytes) {
        problems.push_back(path + ": " + std::to_string(size) + " bytes, too large for a level (at most " +
                           std::to_string(kMaxLevelFileBytes) + ")");
        return false;
    }
    if (!ReadWholeFile(path, data)) {
        problems.push_back(path + ": cannot be read");
        return false;
    }
    if (Lower(fs::path(path).extension().string()) == ".png")
        return ReadPngLevel(path, data, level, problems);
    LevelSource source;
    std::string error;
    if (!ParseLevelSource(data, palette, source, error)) {
        problems.push_back(path + ": " + error);
        return false;
    }
    level.name = source.name;
    level.pixels = LevelPixels(source, palette);
    return true;
}

Problems CheckLevelPixels(const std::string& label, const std::vector<u32>& pixels) {
    Problems problems;
    int translucent = 0;
    // Counts every pixel whose alpha is neither 0 nor 255, left and right halves alike, and
    // reports the total in one message.
    for (u32 pixel : pixels)
        if (Alpha(pixel) != 0 && Alpha(pixel) != 255)
            ++translucent;
    if (translucent)
        problems.push_back(label + ": " + std::to_string(translucent) +
                           (translucent == 1 ? " pixel is" : " pixels are") +
                           " half transparent; a pixel is either empty (alpha 0) or a brick (alpha 255)");
    // A brick is two side-by-side pixels, so brick (column, row) sits at pixel row * kImageWidth +
    // 2 * column. For column 2, row 1 that is kImageWidth + 4 and kImageWidth + 5.
    for (int row = 0; row < kLevelRows; ++row)
        for (int column = 0; column < kLevelColumns; ++column) {
            const u32 left = pixels[row * kImageWidth + 2 * column];
            const u32 right = pixels[row * kImageWidth + 2 * column + 1];
            // The left half alone decides whether a cell holds a brick and whether it is hard. A
            // visible right half behind an empty left half is reported, and so is a green left
            // half with a right half of another colour.
            if (Alpha(left) == 0 && Alpha(right) != 0)
                problems.push_back(label + ": " + Cell(column, row) +
                                   " has an empty left half, so the game ignores its right half");
            else if (Alpha(left) != 0 && Rgb(left) == kHardRgb && Rgb(right) != kHardRgb)
                problems.push_back(label + ": " + Cell(column, row) +
                                   " is a hard brick (pure green left half) whose right half is not pure green");
        }
    if (CountBricks(pixels).normal == 0)
        problems.push_back(label + ": no normal brick, so the level would be won at once");
    if (const int walled = WalledInBricks(pixels))
        problems.push_back(label + ": " + std::to_string(walled) +
                           (walled == 1 ? " normal brick is" : " normal bricks are") +
                           " walled in by hard bricks (only the laser could reach them)");
    return problems;
}

Problems ReadPack(const std::string& folder, std::vector<PackLevel>& levels) {
    Problems problems;
    levels.clear();
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        problems.push_back(folder + ": not a folder");
        return problems;
    }
    std::vector<std::pair<fs::path, std::string>> twins;
    const std::vector<fs::path> files = ListLevelFiles(folder, twins);
    // Twins are reported but left out of files, so they are neither read nor checked.
    for (const auto& twin : twins)
        problems.push_back(twin.first.string() + ": the same level as " + twin.second + " (one file a level)");
    size_t playable = 0;
    for (const fs::path& path : files) {
        PackLevel level;
        if (!ReadLevelFile(path.string(), BuiltInPalette(), level, problems))
            continue;
        const Problems faults = CheckLevelPixels(path.string(), level.pixels);
        problems.insert(problems.end(), faults.begin(), faults.end());
        // Only faultless levels count towards the limit, as in LoadPack. With 31 playable levels
        // the 31st gets this message, yet it is still kept for the preview.
        if (faults.empty() && ++playable > kMaxPackLevels)
            problems.push_back(path.string() + ": a pack offers at most " + std::to_string(kMaxPackLevels) +
                               " levels; the game leaves this one out");
        levels.push_back(level);
    }
    std::string title, author, problem;
    // pack.xml is read here only for its problem; the checker does not use its title or author.
    if (!ReadPackFile(folder, title, author, problem))
        problems.push_back(problem);
    // This depends on the files listed, not on those read, so a pack whose every file fails to
    // read does not get this message.
    if (files.empty())
        problems.push_back(folder + ": no level (*.png or *.txt) in the pack");
    return problems;
}

// Separators after the leading digits are dropped even when there are no digits: "_intro" gives
// "Intro" and "10-my-level" gives "My level".
std::string LevelTitleFromFileName(const std::string& stem) {
    size_t start = 0;
    while (start < stem.size() && std::isdigit(static_cast<unsigned char>(stem[start])))
        ++start;
    while (start < stem.size() && (stem[start] == '_' || stem[start] == '-' || stem[start] == ' '))
        ++start;
    std::string title = stem.substr(start);
    // A stem made only of digits and separators, such as "007" or "12_", is returned unchanged.
    if (title.empty())
        return stem;
    for (char& c : title)
        if (c == '_' || c == '-')
            c = ' ';
    title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
    return title;
}

bool LoadPack(const std::string& folder, LevelPack& pack, Problems& messages) {
    pack = LevelPack();
    pack.folder = folder;
    pack.key = fs::path(folder).filename().string();
    // A folder given with a trailing separator has an empty filename: "packs/castles/" gives "",
    // so the key comes from the parent path, "castles".
    if (pack.key.empty())
        pack.key = fs::path(folder).parent_path().filename().string();
    // The key is the default title. ReadPackFile overwrites it only when pack.xml exists and
    // passes every check, so a faulty file leaves the folder name in place.
    pack.title = pack.key;
    std::string problem;
    if (!ReadPackFile(folder, pack.title, pack.author, problem))
        messages.push_back(problem + "; the pack is named after its folder");
    std::vector<std::pair<fs::path, std::string>> twins;
    const std::vector<fs::path> files = ListLevelFiles(folder, twins);
    for (const auto& twin : twins)
        messages.push_back(twin.first.string() + ": the same level as " + twin.second + "; left out");
    for (const fs::path& path : files) {
        // Only levels accepted so far count, so files left out for faults take no place. Once 30
        // levels are kept, each later file is skipped unread.
        if (pack.levels.size() == kMaxPackLevels) {
            messages.push_back(path.string() + ": a pack offers at most " + std::to_string(kMaxPackLevels) +
                               " levels; left out");
            continue;
        }
        PackLevel level;
        Problems problems;
        if (ReadLevelFile(path.string(), BuiltInPalette(), level, problems))
            problems = CheckLevelPixels(path.string(), level.pixels);
        if (!problems.empty()) {
            messages.push_back(problems.front() + "; left out");
            continue;
        }
        if (Lower(path.extension().string()) == ".png")
            level.name = LevelTitleFromFileName(path.stem().string());
        pack.levels.push_back(level);
    }
    return !pack.levels.empty();
}

std::vector<LevelPack> FindLevelPacks(const std::string& root, Problems& messages) {
    std::vector<LevelPack> packs;
    std::error_code error;
    if (!fs::exists(root, error))
        return packs;
    if (!fs::is_directory(root, error)) {
        messages.push_back(root + ": not a folder; level packs are folders inside it");
        return packs;
    }
    std::vector<fs::path> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(root, error)) {
        if (entry.is_directory(error))
            folders.push_back(entry.path());
        else
            messages.push_back(entry.path().string() + ": not a folder; a level pack is a folder of levels");
    }
    std::sort(folders.begin(), folders.end());
    for (const fs::path& folder : folders) {
        if (packs.size() == kMaxPacks) {
            messages.push_back(folder.string() + ": at most " + std::to_string(kMaxPacks) +
                               " level packs are offered; left out");
            continue;
        }
        LevelPack pack;
        if (LoadPack(folder.string(), pack, messages))
            packs.push_back(std::move(pack));
        else
            messages.push_back(folder.string() + ": no playable level; the pack is not offered");
    }
    return packs;
}

bool LevelSourceText(const PackLevel& level, const Palette& palette, std::string& text, std::string& error) {
    // Reverse lookup of the palette. When two letters have the same colour pair, emplace keeps the
    // first letter in the palette's iteration order.
    std::map<std::pair<u32, u32>, char> letters;  // (left, right) RGB -> letter
    for (const auto& entry : palette)
        letters.emplace(std::make_pair(Rgb(entry.second.left), Rgb(entry.second.right)), entry.first);
    std::set<char> used;
    // Every palette letter is reserved, so a new colour never takes a letter the palette already
    // gives to another colour.
    for (const auto& entry : palette)
        used.insert(entry.first);
    std::string colour_lines, grid;
    const char* next = kOwnColourLetters;
    for (int row = 0; row < kLevelRows; ++row) {
        for (int column = 0; column < kLevelColumns; ++column) {
            const u32 left = level.pixels[row * kImageWidth + 2 * column];
            const u32 right = level.pixels[row * kImageWidth + 2 * column + 1];
            if (Alpha(left) == 0) {
                grid += '.';
                continue;
            }
            // Only the left half marks a hard brick; it is written as "#" whatever its right half
            // is.
            if (Rgb(left) == kHardRgb) {
                grid += '#';
                continue;
            }
            // A colour pair missing from the palette gets the next free letter and a colour line.
            // Storing it in letters makes later bricks of the same pair reuse that letter.
            const auto key = std::make_pair(Rgb(left), Rgb(right));
            auto found = letters.find(key);
            if (found == letters.end()) {
                while (*next && used.count(*next))
                    ++next;
                if (!*next) {
                    error = "more brick colours than letters for them";
                    return false;
                }
                char line[48];
                // Undoes the pixel packing: red is the low byte, so it prints first, in the RRGGBB
                // form ParseHexColour reads. For example, 0xFF0080FF prints FF8000.
                std::snprintf(line, sizeof(line), "colour %c = %02X%02X%02X %02X%02X%02X\n", *next, left & 0xFF,
                              (left >> 8) & 0xFF, (left >> 16) & 0xFF, right & 0xFF, (right >> 8) & 0xFF,
                              (right >> 16) & 0xFF);
                colour_lines += line;
                used.insert(*next);
                found = letters.emplace(key, *next).first;
            }
            grid += found->second;
        }
        grid += '\n';
    }
    text = "# Made by zubrik-levels from " + level.file + "\nname: " + level.name + "\n" + colour_lines +
           "grid:\n" + grid;
    return true;
}

}  // namespace LevelFiles
}  // namespace Zubrik
