/*
 * Parses the text forms of palettes and levels, and turns a parsed level into the same pixel words
 * a level image decodes to. ParsePalette and ParseLevelSource share ParseColourLine. LevelPixels
 * expects a level that ParseLevelSource accepted. CountBricks and WalledInBricks judge each cell
 * by its brick's left half.
 */
#include "game/rules/level_source.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace Zubrik {
namespace LevelFiles {

namespace {

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return "";
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Requiring exactly six hex digits keeps strtoul from accepting a sign or "0x". The packing
// matches a decoded PNG pixel: "FF8000" gives 0xFF0080FF.
bool ParseHexColour(const std::string& text, u32& rgba) {
    if (text.size() != 6)
        return false;
    for (char ch : text)
        if (!std::isxdigit(static_cast<unsigned char>(ch)))
            return false;
    const unsigned long v = std::strtoul(text.c_str(), nullptr, 16);
    const u32 r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
    rgba = r | (g << 8) | (b << 16) | 0xFF000000u;
    return true;
}

// "colour X = RRGGBB [RRGGBB]" after the word "colour".
bool ParseColourLine(const std::string& rest, Palette& palette, std::string& error) {
    std::istringstream in(rest);
    std::string key, equals, left, right;
    in >> key >> equals >> left >> right;
    BrickColour colour;
    if (key.size() != 1 || equals != "=" || !ParseHexColour(left, colour.left)) {
        error = "expected \"colour X = RRGGBB [RRGGBB]\"";
        return false;
    }
    if (key[0] == '.' || key[0] == '#') {
        error = "\".\" and \"#\" are reserved";
        return false;
    }
    colour.right = colour.left;
    if (!right.empty() && !ParseHexColour(right, colour.right)) {
        error = "bad right-half colour";
        return false;
    }
    palette[key[0]] = colour;
    return true;
}

}  // namespace

bool ParsePalette(const std::string& text, Palette& palette, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        line = Trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        if (line.compare(0, 7, "colour ") != 0 || !ParseColourLine(line.substr(7), palette, error)) {
            if (error.empty())
                error = "expected a \"colour\" line";
            error = "line " + std::to_string(number) + ": " + error;
            return false;
        }
    }
    return true;
}

bool ParseLevelSource(const std::string& text, const Palette& shared, LevelSource& level,
                      std::string& error) {
    std::istringstream in(text);
    std::string raw;
    bool in_grid = false;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        const std::string line = Trim(raw);
        const std::string where = "line " + std::to_string(number) + ": ";
        // After "grid:" every line is a grid row. Blank lines are skipped, but a line starting
        // with "#" is a row of hard bricks, not a comment.
        if (in_grid) {
            if (line.empty())
                continue;
            // Rows are appended to level.grid, so level must arrive with an empty grid; a
            // fifteenth row fails here.
            if (static_cast<int>(level.grid.size()) == kLevelRows) {
                error = where + "more than 14 grid rows";
                return false;
            }
            // Length is measured after trimming, so spaces around a row are allowed.
            if (static_cast<int>(line.size()) != kLevelColumns) {
                error = where + "a grid row has 13 characters, this one " + std::to_string(line.size());
                return false;
            }
            level.grid.push_back(line);
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;
        if (line.compare(0, 5, "name:") == 0) {
            level.name = Trim(line.substr(5));
        } else if (line.compare(0, 7, "colour ") == 0) {
            if (!ParseColourLine(line.substr(7), level.colours, error)) {
                error = where + error;
                return false;
            }
        } else if (line == "grid:") {
            in_grid = true;
        } else {
            error = where + "unknown line \"" + line + "\"";
            return false;
        }
    }
    // Checks run after the whole text in this order: row count, then unknown letters, then the
    // name, and only the first failure is reported.
    if (static_cast<int>(level.grid.size()) != kLevelRows) {
        error = "the grid has " + std::to_string(level.grid.size()) + " rows instead of 14";
        return false;
    }
    for (int r = 0; r < kLevelRows; ++r)
        for (char ch : level.grid[r]) {
            if (ch == '.' || ch == '#' || level.colours.count(ch) || shared.count(ch))
                continue;
            error = "row " + std::to_string(r + 1) + ": no colour for \"" + std::string(1, ch) + "\"";
            return false;
        }
    if (level.name.empty()) {
        error = "no \"name:\" line";
        return false;
    }
    return true;
}

std::vector<u32> LevelPixels(const LevelSource& level, const Palette& shared) {
    std::vector<u32> pixels(kImagePixels, kEmptyPixel);
    for (int r = 0; r < kLevelRows; ++r)
        for (int c = 0; c < kLevelColumns; ++c) {
            const char ch = level.grid[r][c];
            u32* px = &pixels[r * kImageWidth + 2 * c];
            if (ch == '.')
                continue;
            if (ch == '#') {
                px[0] = px[1] = kHardPixel;
                continue;
            }
            auto own = level.colours.find(ch);
            // The level's own colour wins over a shared colour with the same letter. shared.at
            // would throw std::out_of_range for a letter found in neither, which ParseLevelSource
            // rules out.
            const BrickColour colour = own != level.colours.end() ? own->second : shared.at(ch);
            px[0] = colour.left;
            px[1] = colour.right;
        }
    return pixels;
}

BrickCounts CountBricks(const std::vector<u32>& pixels) {
    BrickCounts counts;
    for (int r = 0; r < kLevelRows; ++r)
        for (int c = 0; c < kLevelColumns; ++c) {
            const u32 left = pixels[r * kImageWidth + 2 * c];
            if ((left >> 24) == 0)
                continue;
            if ((left & 0xFFFFFF) == 0x00FF00)
                ++counts.hard;
            else
                ++counts.normal;
        }
    return counts;
}

int WalledInBricks(const std::vector<u32>& pixels) {
    // A ball comes from below the grid and breaks a normal brick it touches
    // from a cell it can reach, which it may then enter; it never passes a
    // hard brick. Flood the reachable cells (edge neighbours only: a ball
    // cannot slip between two bricks that meet at a corner) from the bottom
    // row, then count the normal bricks left outside.
    auto kind = [&](int r, int c) {
        const u32 left = pixels[r * kImageWidth + 2 * c];
        if ((left >> 24) == 0)
            return 0;                                  // empty
        return (left & 0xFFFFFF) == 0x00FF00 ? 2 : 1;  // hard : normal
    };
    std::vector<char> reached(kLevelRows * kLevelColumns, 0);
    std::vector<int> todo;
    // Every non-hard cell of the bottom row is a starting point, normal bricks included, because a
    // ball can break them from below.
    for (int c = 0; c < kLevelColumns; ++c)
        if (kind(kLevelRows - 1, c) != 2) {
            reached[(kLevelRows - 1) * kLevelColumns + c] = 1;
            todo.push_back((kLevelRows - 1) * kLevelColumns + c);
        }
    while (!todo.empty()) {
        const int cell = todo.back();
        todo.pop_back();
        const int r = cell / kLevelColumns, c = cell % kLevelColumns;
        const int next[4][2] = {{r - 1, c}, {r + 1, c}, {r, c - 1}, {r, c + 1}};
        for (const auto& n : next) {
            if (n[0] < 0 || n[0] >= kLevelRows || n[1] < 0 || n[1] >= kLevelColumns)
                continue;
            const int at = n[0] * kLevelColumns + n[1];
            // Normal bricks are entered like empty cells because breaking one opens the way; only
            // hard cells stop the flood. A normal brick with hard bricks on all four sides is
            // never reached and counts as 1.
            if (reached[at] || kind(n[0], n[1]) == 2)
                continue;
            reached[at] = 1;
            todo.push_back(at);
        }
    }
    int walled = 0;
    for (int r = 0; r < kLevelRows; ++r)
        for (int c = 0; c < kLevelColumns; ++c)
            if (kind(r, c) == 1 && !reached[r * kLevelColumns + c])
                ++walled;
    return walled;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    // Binary mode keeps the bytes unchanged; an empty file reads as success with an empty out.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace LevelFiles
}  // namespace Zubrik
