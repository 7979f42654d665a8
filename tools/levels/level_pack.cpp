#include "tools/levels/level_pack.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "engine/render/image_decode.h"
#include "tools/common/pixel_font.h"

namespace ZubrikTools {

namespace fs = std::filesystem;

// The campaign's shared palette, built into the tool (builtin_palette.cpp,
// generated from tools/gen_levels/levels/palette.txt).
extern const char kBuiltInPaletteText[];

namespace {

constexpr u32 kHardRgb = 0x00FF00u;   // pure green, the game's mark of a hard brick
constexpr char kPreviewFile[] = "preview.png";
constexpr char kPackFile[] = "pack.xml";

// Letters a converted level may give colours of its own, in order of use.
constexpr char kOwnColourLetters[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Preview geometry, in sheet pixels.
constexpr int kPreviewPixel = 8;              // one level-image pixel is 8 x 8
constexpr int kPreviewMargin = 12;            // around and between levels
constexpr int kPreviewGlyphScale = 2;         // the captions' pixel-font scale
constexpr int kPreviewCaption = kGlyphHeight * kPreviewGlyphScale + 6;
constexpr u32 kSheetColour = 0xFF201410u;     // dark blue, as the floor
constexpr u32 kFieldColour = 0xFF3A2A1Eu;     // the field, a little lighter
constexpr u32 kHardPreviewColour = 0xFF709070u;  // hard bricks in the game's grey-green
constexpr u32 kCaptionColour = 0xFFE0E0E0u;

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool ReadBytes(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

u32 Alpha(u32 pixel) { return pixel >> 24; }
u32 Rgb(u32 pixel) { return pixel & 0xFFFFFFu; }

std::string Cell(int column, int row) {
    return "brick " + std::to_string(column + 1) + " of row " + std::to_string(row + 1);
}

bool ReadPngLevel(const std::string& path, const std::string& data, PackLevel& level, Problems& problems) {
    std::vector<unsigned char> rgba;
    unsigned long w = 0, h = 0;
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
    for (int p = 0; p < kImagePixels; ++p)
        level.pixels[p] = rgba[4 * p] | (rgba[4 * p + 1] << 8) | (rgba[4 * p + 2] << 16) |
                          (static_cast<u32>(rgba[4 * p + 3]) << 24);
    level.name = fs::path(path).stem().string();
    return true;
}

// The attribute `name` of the first element of an XML text, or "".
std::string FirstAttribute(const std::string& xml, const std::string& name) {
    const std::string key = name + "=\"";
    const size_t at = xml.find(key);
    if (at == std::string::npos)
        return "";
    const size_t start = at + key.size();
    const size_t end = xml.find('"', start);
    return end == std::string::npos ? "" : xml.substr(start, end - start);
}

void CheckPackFile(const std::string& folder, Problems& problems) {
    const std::string path = (fs::path(folder) / kPackFile).string();
    std::string xml;
    if (!fs::exists(path))
        return;
    if (!ReadBytes(path, xml) || xml.find("<pack") == std::string::npos)
        problems.push_back(path + ": no <pack title=\"...\" author=\"...\"/> element");
    else if (FirstAttribute(xml, "title").empty())
        problems.push_back(path + ": the pack has no title (<pack title=\"...\">)");
}

void FillRect(std::vector<u32>& sheet, u32 width, int x, int y, int w, int h, u32 colour) {
    for (int row = y; row < y + h; ++row)
        for (int column = x; column < x + w; ++column)
            sheet[static_cast<size_t>(row) * width + column] = colour;
}

void DrawCaption(std::vector<u32>& sheet, u32 width, int x, int y, const std::string& text, int max_chars) {
    const int advance = (kGlyphWidth + 1) * kPreviewGlyphScale;
    for (int i = 0; i < static_cast<int>(text.size()) && i < max_chars; ++i)
        for (int gy = 0; gy < kGlyphHeight; ++gy)
            for (int gx = 0; gx < kGlyphWidth; ++gx)
                if (GlyphPixel(text[i], gx, gy))
                    FillRect(sheet, width, x + i * advance + gx * kPreviewGlyphScale, y + gy * kPreviewGlyphScale,
                             kPreviewGlyphScale, kPreviewGlyphScale, kCaptionColour);
}

void DrawLevel(std::vector<u32>& sheet, u32 width, int x0, int y0, const PackLevel& level) {
    FillRect(sheet, width, x0, y0, kImageWidth * kPreviewPixel, kImageHeight * kPreviewPixel, kFieldColour);
    for (int row = 0; row < kLevelRows; ++row)
        for (int column = 0; column < kLevelColumns; ++column) {
            const u32 left = level.pixels[row * kImageWidth + 2 * column];
            const u32 right = level.pixels[row * kImageWidth + 2 * column + 1];
            if (Alpha(left) == 0)
                continue;
            const bool hard = Rgb(left) == kHardRgb;
            const int x = x0 + 2 * column * kPreviewPixel, y = y0 + row * kPreviewPixel;
            // A one-pixel gap keeps neighbouring bricks apart.
            FillRect(sheet, width, x + 1, y + 1, kPreviewPixel - 1, kPreviewPixel - 2,
                     hard ? kHardPreviewColour : (left | 0xFF000000u));
            FillRect(sheet, width, x + kPreviewPixel, y + 1, kPreviewPixel - 2, kPreviewPixel - 2,
                     hard ? kHardPreviewColour : (right | 0xFF000000u));
        }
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
    if (lower == kPreviewFile)
        return false;
    const std::string extension = Lower(fs::path(file_name).extension().string());
    return extension == ".png" || extension == ".txt";
}

bool ReadLevelFile(const std::string& path, const Palette& palette, PackLevel& level, Problems& problems) {
    level.file = fs::path(path).filename().string();
    std::string data;
    if (!ReadBytes(path, data)) {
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
    for (u32 pixel : pixels)
        if (Alpha(pixel) != 0 && Alpha(pixel) != 255)
            ++translucent;
    if (translucent)
        problems.push_back(label + ": " + std::to_string(translucent) +
                           (translucent == 1 ? " pixel is" : " pixels are") +
                           " half transparent; a pixel is either empty (alpha 0) or a brick (alpha 255)");
    for (int row = 0; row < kLevelRows; ++row)
        for (int column = 0; column < kLevelColumns; ++column) {
            const u32 left = pixels[row * kImageWidth + 2 * column];
            const u32 right = pixels[row * kImageWidth + 2 * column + 1];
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
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file() && IsLevelFileName(entry.path().filename().string()))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::map<std::string, std::string> stems;  // lower-case stem -> first file
    for (const fs::path& path : files) {
        const std::string stem = Lower(path.stem().string());
        if (stems.count(stem)) {
            problems.push_back(path.string() + ": the same level as " + stems[stem] + " (one file a level)");
            continue;
        }
        stems[stem] = path.filename().string();
        PackLevel level;
        if (!ReadLevelFile(path.string(), BuiltInPalette(), level, problems))
            continue;
        const Problems faults = CheckLevelPixels(path.string(), level.pixels);
        problems.insert(problems.end(), faults.begin(), faults.end());
        levels.push_back(level);
    }
    CheckPackFile(folder, problems);
    if (files.empty())
        problems.push_back(folder + ": no level (*.png or *.txt) in the pack");
    return problems;
}

bool LevelSourceText(const PackLevel& level, const Palette& palette, std::string& text, std::string& error) {
    std::map<std::pair<u32, u32>, char> letters;  // (left, right) RGB -> letter
    for (const auto& entry : palette)
        letters.emplace(std::make_pair(Rgb(entry.second.left), Rgb(entry.second.right)), entry.first);
    std::set<char> used;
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
            if (Rgb(left) == kHardRgb) {
                grid += '#';
                continue;
            }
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

std::vector<u32> PreviewSheet(const std::vector<PackLevel>& levels, int columns, u32& width, u32& height) {
    columns = std::max(1, std::min(columns, static_cast<int>(std::max<size_t>(levels.size(), 1))));
    const int rows = static_cast<int>((levels.size() + columns - 1) / columns);
    const int cell_w = kImageWidth * kPreviewPixel, cell_h = kImageHeight * kPreviewPixel + kPreviewCaption;
    width = static_cast<u32>(kPreviewMargin + columns * (cell_w + kPreviewMargin));
    height = static_cast<u32>(kPreviewMargin + std::max(rows, 1) * (cell_h + kPreviewMargin));
    std::vector<u32> sheet(static_cast<size_t>(width) * height, kSheetColour);
    const int max_chars = cell_w / ((kGlyphWidth + 1) * kPreviewGlyphScale);
    for (size_t i = 0; i < levels.size(); ++i) {
        const int x = kPreviewMargin + static_cast<int>(i % columns) * (cell_w + kPreviewMargin);
        const int y = kPreviewMargin + static_cast<int>(i / columns) * (cell_h + kPreviewMargin);
        DrawLevel(sheet, width, x, y, levels[i]);
        DrawCaption(sheet, width, x, y + kImageHeight * kPreviewPixel + 4, levels[i].name, max_chars);
    }
    return sheet;
}

}  // namespace ZubrikTools
