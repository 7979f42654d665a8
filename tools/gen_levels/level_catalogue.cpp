#include "tools/gen_levels/level_catalogue.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/foundation/text_crypt.h"
#include "engine/foundation/tstring.h"
#include "engine/render/image_decode.h"

namespace ZubrikTools {

namespace {

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return "";
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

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

u32 Mix(u32 x) {
    x = (x ^ (x >> 16)) * 0x45D9F3Bu;
    x = (x ^ (x >> 16)) * 0x45D9F3Bu;
    return x ^ (x >> 16);
}

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The value of attribute `name` in the element text `tag`, or "".
std::string Attribute(const std::string& tag, const std::string& name) {
    const std::string key = name + "=\"";
    const size_t at = tag.find(key);
    if (at == std::string::npos)
        return "";
    const size_t start = at + key.size();
    const size_t end = tag.find('"', start);
    return end == std::string::npos ? "" : tag.substr(start, end - start);
}

// `text` as the value of an XML attribute.
std::string XmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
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
        if (in_grid) {
            if (line.empty())
                continue;
            if (static_cast<int>(level.grid.size()) == kLevelRows) {
                error = where + "more than 14 grid rows";
                return false;
            }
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

u32 ImageChecksum(const std::vector<u32>& pixels) {
    u32 sum = 0xDEADC0DEu;
    for (u32 i = 0; i < static_cast<u32>(kImagePixels); ++i) {
        u32 p = pixels[i];
        if ((p >> 24) == 0)
            p = kEmptyPixel;
        sum += Mix(i + sum + p);
    }
    return sum;
}

u32 CatalogueChecksum(const std::vector<u32>& image_checksums) {
    u32 acc = 0;
    for (u32 i = 1; i <= image_checksums.size(); ++i)
        acc += Mix(i + acc + image_checksums[i - 1]);
    return acc;
}

std::string CatalogueXml(const std::vector<std::string>& level_names, u32 checksum,
                         const std::vector<std::string>& titles) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<levels>\n";
    for (size_t i = 0; i < level_names.size(); ++i) {
        xml += "  <level value=\"" + level_names[i] + "\"";
        if (i < titles.size() && !titles[i].empty())
            xml += " name=\"" + XmlEscaped(titles[i]) + "\"";
        xml += "/>\n";
    }
    xml += "  <checksum value=\"" + std::to_string(checksum) + "\"/>\n</levels>\n";
    return xml;
}

bool ParseCatalogueXml(const std::string& text, std::vector<std::string>& level_names, u32& checksum) {
    level_names.clear();
    bool root = false, have_checksum = false;
    size_t at = 0;
    while ((at = text.find('<', at)) != std::string::npos) {
        const size_t end = text.find('>', at);
        if (end == std::string::npos)
            break;
        const std::string tag = text.substr(at, end - at + 1);
        at = end;
        if (tag.compare(0, 7, "<levels") == 0) {
            root = true;
        } else if (tag.compare(0, 7, "<level ") == 0) {
            level_names.push_back(Attribute(tag, "value"));
        } else if (tag.compare(0, 10, "<checksum ") == 0) {
            checksum = static_cast<u32>(std::strtoul(Attribute(tag, "value").c_str(), nullptr, 10));
            have_checksum = true;
        }
    }
    return root && have_checksum;
}

std::vector<std::string> CheckCatalogue(const std::string& res_dir, const char* key, int gentle_levels,
                                        std::vector<BrickCounts>& counts) {
    std::vector<std::string> problems;
    counts.clear();
    std::string scrambled;
    if (!ReadFile(res_dir + "/levels.xml", scrambled)) {
        problems.push_back("levels.xml cannot be read");
        return problems;
    }
    KX::TString text(scrambled.data(), static_cast<u32>(scrambled.size()));
    const char* previous_key = KX::TextCrypt::key;
    KX::TextCrypt::key = key;
    const bool unscrambled = KX::TextCrypt::DeCrypt(text);
    KX::TextCrypt::key = previous_key;
    if (!unscrambled || text == scrambled.c_str()) {
        problems.push_back("levels.xml is not scrambled or its checksum is broken");
        return problems;
    }
    std::vector<std::string> names;
    u32 stored = 0;
    if (!ParseCatalogueXml(text.c_str(), names, stored)) {
        problems.push_back("levels.xml does not parse with this key");
        return problems;
    }
    if (names.empty())
        problems.push_back("levels.xml lists no level");
    std::vector<u32> sums;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string file = names[i] + ".png";
        const std::string label = "level " + std::to_string(i + 1) + " (" + file + "): ";
        if (file.size() > 15)
            problems.push_back(label + "the name is longer than 11 characters");
        std::string data;
        std::vector<unsigned char> rgba;
        unsigned long w = 0, h = 0;
        if (!ReadFile(res_dir + "/" + file, data) ||
            KX::decodePNG(rgba, w, h, reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 0) {
            problems.push_back(label + "missing or not a PNG");
            sums.push_back(0);
            counts.push_back({});
            continue;
        }
        if (w != kImageWidth || h != kImageHeight) {
            problems.push_back(label + "not 26 x 14 pixels");
            sums.push_back(0);
            counts.push_back({});
            continue;
        }
        std::vector<u32> pixels(kImagePixels);
        for (int p = 0; p < kImagePixels; ++p)
            pixels[p] = rgba[4 * p] | (rgba[4 * p + 1] << 8) | (rgba[4 * p + 2] << 16) |
                        (static_cast<u32>(rgba[4 * p + 3]) << 24);
        sums.push_back(ImageChecksum(pixels));
        const BrickCounts c = CountBricks(pixels);
        counts.push_back(c);
        if (c.normal == 0)
            problems.push_back(label + "has no normal brick (it would be won at once)");
        if (static_cast<int>(i) < gentle_levels && c.hard > 0)
            problems.push_back(label + "is one of the first levels and must have no hard brick");
        if (const int walled = WalledInBricks(pixels))
            problems.push_back(label + "has " + std::to_string(walled) +
                               " normal bricks walled in by hard bricks (only the laser could reach them)");
    }
    const u32 expected = CatalogueChecksum(sums);
    if (expected != stored) {
        char message[128];
        std::snprintf(message, sizeof(message), "checksum %u in levels.xml, %u computed from the images", stored,
                      expected);
        problems.push_back(message);
    }
    return problems;
}

}  // namespace ZubrikTools
