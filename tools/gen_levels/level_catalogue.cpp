/*
 * Computes the per-image and catalogue checksums, writes and reads the plain text of levels.xml,
 * and checks a built resource folder against both. CheckCatalogue ties them together: it
 * unscrambles levels.xml under a temporarily swapped global KX::TextCrypt::key, reads the level
 * names and stored checksum with ParseCatalogueXml, decodes each listed PNG into the packed pixels
 * ImageChecksum takes, and compares CatalogueChecksum of those sums with the stored value.
 * ParseCatalogueXml is a plain tag scanner written for the layout CatalogueXml produces, with one
 * tag per element and double-quoted attributes, so the two must change together.
 */
#include "tools/gen_levels/level_catalogue.h"

#include <cstdio>
#include <cstdlib>

#include "engine/foundation/text_crypt.h"
#include "engine/foundation/tstring.h"
#include "engine/render/image_decode.h"

namespace ZubrikTools {

namespace {

// Three xor-shift steps with two multiplies in between, all wrapping modulo 2^32; both checksums
// pass every step through it.
u32 Mix(u32 x) {
    x = (x ^ (x >> 16)) * 0x45D9F3Bu;
    x = (x ^ (x >> 16)) * 0x45D9F3Bu;
    return x ^ (x >> 16);
}


// The value of attribute `name` in the element text `tag`, or "".
std::string Attribute(const std::string& tag, const std::string& name) {
    // Takes the first `name="` in the tag, so the value must be double-quoted and follow the name
    // directly; a missing or unterminated value yields "".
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
    // The single quote is left as it is because CatalogueXml always wraps attribute values in
    // double quotes.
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

u32 ImageChecksum(const std::vector<u32>& pixels) {
    // Reads exactly kImagePixels entries, so `pixels` must hold at least that many. Each step
    // feeds the index and the running sum into Mix, so moving a pixel to another place changes the
    // result, not only changing its colour.
    u32 sum = 0xDEADC0DEu;
    for (u32 i = 0; i < static_cast<u32>(kImagePixels); ++i) {
        u32 p = pixels[i];
        // Any pixel with alpha 0 becomes kEmptyPixel, so two transparent pixels with different
        // hidden RGB give the same sum.
        if ((p >> 24) == 0)
            p = kEmptyPixel;
        sum += Mix(i + sum + p);
    }
    return sum;
}

u32 CatalogueChecksum(const std::vector<u32>& image_checksums) {
    u32 acc = 0;
    // Positions start at 1 and the running value is fed back in, so swapping two levels changes
    // the result; an empty list leaves 0.
    for (u32 i = 1; i <= image_checksums.size(); ++i)
        acc += Mix(i + acc + image_checksums[i - 1]);
    return acc;
}

std::string CatalogueXml(const std::vector<std::string>& level_names, u32 checksum,
                         const std::vector<std::string>& titles) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<levels>\n";
    for (size_t i = 0; i < level_names.size(); ++i) {
        xml += "  <level value=\"" + level_names[i] + "\"";
        // The name attribute is left out when there is no title at this index or the title is
        // empty.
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
    // Scans tag by tag from each '<' to the next '>'. The <?xml?> prolog and </levels> match no
    // branch and are skipped, and because '<level ' needs the space, '<levels' is never taken for
    // a level.
    while ((at = text.find('<', at)) != std::string::npos) {
        const size_t end = text.find('>', at);
        if (end == std::string::npos)
            break;
        const std::string tag = text.substr(at, end - at + 1);
        // Resuming at the '>' is enough, because the next find looks for '<'.
        at = end;
        if (tag.compare(0, 7, "<levels") == 0) {
            root = true;
        } else if (tag.compare(0, 7, "<level ") == 0) {
            level_names.push_back(Attribute(tag, "value"));
        } else if (tag.compare(0, 10, "<checksum ") == 0) {
            // A later checksum tag overwrites an earlier one, and a value that is not a number
            // becomes 0 through strtoul.
            checksum = static_cast<u32>(std::strtoul(Attribute(tag, "value").c_str(), nullptr, 10));
            have_checksum = true;
        }
    }
    // A catalogue with no level still parses; CheckCatalogue reports that case itself.
    return root && have_checksum;
}

std::vector<std::string> CheckCatalogue(const std::string& res_dir, const char* key, int gentle_levels,
                                        std::vector<BrickCounts>& counts) {
    std::vector<std::string> problems;
    counts.clear();
    std::string scrambled;
    if (!ReadWholeFile(res_dir + "/levels.xml", scrambled)) {
        problems.push_back("levels.xml cannot be read");
        return problems;
    }
    KX::TString text(scrambled.data(), static_cast<u32>(scrambled.size()));
    // TextCrypt::key is global, so it is set to `key` only around DeCrypt and is restored before
    // any early return.
    const char* previous_key = KX::TextCrypt::key;
    KX::TextCrypt::key = key;
    const bool unscrambled = KX::TextCrypt::DeCrypt(text);
    KX::TextCrypt::key = previous_key;
    // Text that comes back unchanged is taken as a plain file that was never scrambled.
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
        // 15 is 11 characters of name plus the 4 of ".png".
        if (file.size() > 15)
            problems.push_back(label + "the name is longer than 11 characters");
        std::string data;
        std::vector<unsigned char> rgba;
        unsigned long w = 0, h = 0;
        if (!ReadWholeFile(res_dir + "/" + file, data) ||
            KX::decodePNG(rgba, w, h, reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 0) {
            // A failed image still gets a zero sum and empty counts, so `sums` and `counts` stay
            // aligned with the catalogue order.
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
        // Packs red into the low byte and alpha into the top byte, the layout whose top byte
        // ImageChecksum tests for transparency.
        for (int p = 0; p < kImagePixels; ++p)
            pixels[p] = rgba[4 * p] | (rgba[4 * p + 1] << 8) | (rgba[4 * p + 2] << 16) |
                        (static_cast<u32>(rgba[4 * p + 3]) << 24);
        sums.push_back(ImageChecksum(pixels));
        const BrickCounts c = CountBricks(pixels);
        counts.push_back(c);
        if (c.normal == 0)
            problems.push_back(label + "has no normal brick (it would be won at once)");
        // `gentle_levels` counts from the start of the catalogue: with 5, levels 1 to 5 (i = 0..4)
        // must have no hard brick.
        if (static_cast<int>(i) < gentle_levels && c.hard > 0)
            problems.push_back(label + "is one of the first levels and must have no hard brick");
        if (const int walled = WalledInBricks(pixels))
            problems.push_back(label + "has " + std::to_string(walled) +
                               " normal bricks walled in by hard bricks (only the laser could reach them)");
    }
    const u32 expected = CatalogueChecksum(sums);
    if (expected != stored) {
        // 128 bytes hold the fixed text plus two u32 values of at most 10 digits each.
        char message[128];
        std::snprintf(message, sizeof(message), "checksum %u in levels.xml, %u computed from the images", stored,
                      expected);
        problems.push_back(message);
    }
    return problems;
}

}  // namespace ZubrikTools
