// zubrik-content-sheet: draws the whole built content on one picture, so a
// reviewer sees every level, texture, model, sound and song at once.
//
// Usage: zubrik-content-sheet OUT.png RES_DIR SHOTS_DIR
//
// Levels come from the scrambled catalogue (each drawn brick by brick with
// its normal and hard brick counts), textures and the sounds and songs from
// the entries of RES_DIR/res.xml (pictures fitted on a checkerboard, sounds
// as waveforms), voxel models from SHOTS_DIR/NAME.png, the viewer's
// screenshots (tools/make_content_sheet.sh makes them). Missing pictures
// leave an empty, labelled cell.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/image_encode.h"
#include "game/base/game_info.h"
#include "tools/common/picture.h"
#include "tools/common/res_xml.h"
#include "tools/gen_levels/level_catalogue.h"
#include "tools/gen_textures/image.h"

namespace {

using namespace ZubrikTools;

// Background of the whole sheet, fill of each cell, caption text and section headings.
const Colour kBackground = Hex(0x14182A), kCell = Hex(0x1E2440), kLabel = Hex(0xE8ECF8), kHeading = Hex(0xFFC845);
// Grid wraps its rows 20 pixels before this edge.
constexpr int kSheetWidth = 1600;

// A missing file gives an empty string, which callers treat as nothing to draw.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Alternates two shades in 8 x 8 squares so transparent parts of a texture show against it.
void Checkerboard(Image& sheet, int x, int y, int w, int h) {
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx)
            sheet.At(x + xx, y + yy) = ((xx / 8 + yy / 8) % 2) ? Hex(0x8A8A8A) : Hex(0x6A6A6A);
}

using Entry = ZubrikTools::ResEntry;

// The entries of RES_DIR/res.xml but the viewer's samples.
std::vector<Entry> ReadEntries(const std::string& res) {
    std::vector<Entry> entries;
    // Entries whose id starts with "sample_" are left off the sheet.
    for (const Entry& e : ZubrikTools::ReadResEntries(ReadFile(res + "/res.xml")))
        if (e.id.compare(0, 7, "sample_") != 0)
            entries.push_back(e);
    return entries;
}

// Mono samples of a WAVE or Ogg Vorbis file, in [-1, 1].
std::vector<float> LoadSamples(const std::string& path) {
    std::vector<float> out;
    // Ogg files go through libvorbisfile; everything else is read as a WAVE file.
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".ogg") == 0) {
        OggVorbis_File file;
        // A file that cannot be opened gives no samples, and the cell shows only its centre line.
        if (ov_fopen(path.c_str(), &file) != 0)
            return out;
        int section = 0;
        float** pcm = nullptr;
        long n = 0;
        // Only channel 0 of each decoded block is kept; the loop ends at end of stream (0) or on a
        // decoding error (negative).
        while ((n = ov_read_float(&file, &pcm, 4096, &section)) > 0)
            for (long i = 0; i < n; ++i)
                out.push_back(pcm[0][i]);
        ov_clear(&file);
        return out;
    }
    const std::string d = ReadFile(path);
    if (d.size() < 44)
        return out;
    // Assumes a 44-byte header and reads every following 16-bit little-endian word as a sample,
    // dividing by 32768 into [-1, 1).
    for (size_t at = 44; at + 1 < d.size(); at += 2)
        out.push_back(static_cast<int16_t>(static_cast<unsigned char>(d[at]) | (static_cast<unsigned char>(d[at + 1]) << 8)) /
                      32768.0f);
    return out;
}

// Draws a centre line, then for each pixel column a vertical bar from the lowest to the highest
// sample of the slice of samples that column covers.
void Waveform(Image& sheet, const std::vector<float>& samples, int x, int y, int w, int h, const Colour& colour) {
    for (int xx = 0; xx < w; ++xx)
        sheet.At(x + xx, y + h / 2) = Hex(0x39406A);
    if (samples.empty())
        return;
    for (int xx = 0; xx < w; ++xx) {
        // Each column gets at least one sample; with 44100 samples and w = 284, column 0 covers
        // samples 0 to 154.
        const size_t a = samples.size() * xx / w, b = std::max(a + 1, samples.size() * (xx + 1) / w);
        // Starting lo and hi at 0 makes every bar touch the centre line.
        float lo = 0, hi = 0;
        for (size_t i = a; i < b && i < samples.size(); ++i) {
            lo = std::min(lo, samples[i]);
            hi = std::max(hi, samples[i]);
        }
        // Scaling by h / 2 - 1 keeps full-scale samples inside the box: with h = 56 the bar
        // reaches 27 pixels above or below y + 28.
        const int y0 = y + h / 2 - static_cast<int>(hi * (h / 2 - 1)), y1 = y + h / 2 - static_cast<int>(lo * (h / 2 - 1));
        for (int yy = y0; yy <= y1; ++yy)
            sheet.Blend(x + xx, yy, colour);
    }
}

// Lays out cells in rows across the sheet.
struct Grid {
    // x is where the next cell starts; y is the top of the current row.
    int cell_w, cell_h, x = 20, y;
    // Returns the top-left of the next cell through cx and cy, moving to a new row first when the
    // cell would pass the right margin. With 240-wide cells and 10-pixel gaps the cells start at
    // 20, 270, ..., 1270, so six fit in a row.
    int Next(int& cx, int& cy) {
        if (x + cell_w > kSheetWidth - 20) {
            x = 20;
            y += cell_h + 10;
        }
        cx = x;
        cy = y;
        x += cell_w + 10;
        return 0;
    }
    // The y just below the current row and its gap; callers use it as the start of the next
    // section.
    int Bottom() const { return y + cell_h + 10; }
};

// Returns the y where the section's cells begin, 44 pixels under the heading's top.
int Heading(Image& sheet, int y, const std::string& text) {
    sheet.Text(text, 20, y + 10, 3, kHeading);
    return y + 44;
}

// The campaign's level images as brick pictures with their brick counts,
// from y down; returns the y below them.
int DrawLevels(Image& sheet, int y, const std::string& res) {
    std::vector<BrickCounts> counts;
    // CheckCatalogue fills counts with one entry per level; any problem it reports is flagged in
    // the heading rather than stopping the sheet.
    const std::vector<std::string> problems = CheckCatalogue(res, Zubrik::DataFileKey(), 5, counts);
    y = Heading(sheet, y, "LEVELS" + std::string(problems.empty() ? "" : "  (CATALOGUE PROBLEMS!)"));
    Grid grid{240, 150, 20, y};
    // One more cell than there are levels, for the locked-level picture.
    for (size_t i = 0; i <= counts.size(); ++i) {
        int cx = 0, cy = 0;
        grid.Next(cx, cy);
        sheet.FillRoundedBox(cx, cy, cx + grid.cell_w, cy + grid.cell_h, 6, kCell);
        char name[32];
        // Level files are numbered from 1, so cell 0 shows lvl_01.png.
        std::snprintf(name, sizeof(name), i < counts.size() ? "lvl_%02zu.png" : "lvl_locked.png", i + 1);
        Image level(1, 1);
        if (LoadPicture(res + "/" + name, level)) {
            sheet.FillRoundedBox(cx + 8, cy + 8, cx + 232, cy + 124, 4, Hex(0x1B2450));
            // The level picture is read as 14 rows of 26 pixels; each pair of columns is one
            // brick, and c - c % 2 is that brick's left pixel.
            for (int r = 0; r < 14; ++r)
                for (int c = 0; c < 26; ++c) {
                    const Colour px = level.At(c, r);
                    if (px.a <= 0 || level.At(c - c % 2, r).a <= 0)
                        continue;
                    // A brick is hard when its left pixel has green near 1 and red near 0; hard
                    // bricks are drawn in one fixed colour instead of their own.
                    const bool hard = std::fabs(level.At(c - c % 2, r).g - 1) < 0.01f && level.At(c - c % 2, r).r < 0.01f;
                    const Colour brick = hard ? Hex(0x709070) : px;
                    // 8 pixels per column and row: 26 columns span 208 pixels from cx + 12, ending
                    // at cx + 220, and 14 rows end at cy + 124, inside the box drawn above.
                    const int bx = cx + 12 + c * 8, by = cy + 12 + r * 8;
                    for (int yy = 0; yy < 7; ++yy)
                        for (int xx = 0; xx < 8 - (c % 2); ++xx)
                            sheet.At(bx + xx, by + yy) = yy == 0 ? Mix(brick, Hex(0xFFFFFF), 0.35f) : (yy == 6 ? Scaled(brick, 0.6f) : brick);
                }
        }
        char label[64];
        if (i < counts.size())
            std::snprintf(label, sizeof(label), "%02zu  N%d H%d", i + 1, counts[i].normal, counts[i].hard);
        else
            std::snprintf(label, sizeof(label), "LOCKED");
        sheet.Text(label, cx + 10, cy + 132, 2, kLabel);
    }
    y = grid.Bottom() + 10;
    return y;
}

// Every texture of res.xml on a checkerboard.
int DrawTextures(Image& sheet, int y, const std::string& res, const std::vector<Entry>& entries) {
    y = Heading(sheet, y, "TEXTURES");
    Grid grid{140, 160, 20, y};
    for (const Entry& e : entries) {
        if (e.group != "textures")
            continue;
        int cx = 0, cy = 0;
        grid.Next(cx, cy);
        sheet.FillRoundedBox(cx, cy, cx + grid.cell_w, cy + grid.cell_h, 6, kCell);
        Checkerboard(sheet, cx + 6, cy + 6, 128, 128);
        Image picture(1, 1);
        // The 1 x 1 placeholder is never drawn: a failed load leaves only the checkerboard and the
        // label.
        if (LoadPicture(res + "/" + e.file, picture))
            DrawFitted(sheet, picture, cx + 6, cy + 6, 128, 128);
        // Ids are cut to 22 characters to fit the 140-pixel cell at text scale 1.
        sheet.Text(e.id.substr(0, 22), cx + 6, cy + 142, 1, kLabel);
    }
    y = grid.Bottom() + 10;
    return y;
}

// The voxel models from their screenshots.
int DrawModels(Image& sheet, int y, const std::string& shots, const std::vector<Entry>& entries) {
    y = Heading(sheet, y, "VOXEL MODELS");
    Grid grid{300, 250, 20, y};
    for (const Entry& e : entries) {
        if (e.group != "voxels")
            continue;
        int cx = 0, cy = 0;
        grid.Next(cx, cy);
        sheet.FillRoundedBox(cx, cy, cx + grid.cell_w, cy + grid.cell_h, 6, kCell);
        Image shot(1, 1);
        // Screenshots are looked up by the entry's id, not its file name.
        if (LoadPicture(shots + "/" + e.id + ".png", shot))
            DrawFitted(sheet, shot, cx + 6, cy + 6, 288, 216);
        sheet.Text(e.id, cx + 8, cy + 228, 2, kLabel);
    }
    y = grid.Bottom() + 10;
    return y;
}

// Sounds and music as waveforms.
int DrawSounds(Image& sheet, int y, const std::string& res, const std::vector<Entry>& entries) {
    y = Heading(sheet, y, "SOUNDS AND MUSIC");
    Grid grid{300, 90, 20, y};
    for (const Entry& e : entries) {
        if (e.group != "sounds" && e.group != "music")
            continue;
        int cx = 0, cy = 0;
        grid.Next(cx, cy);
        sheet.FillRoundedBox(cx, cy, cx + grid.cell_w, cy + grid.cell_h, 6, kCell);
        const std::vector<float> samples = LoadSamples(res + "/" + e.file);
        Waveform(sheet, samples, cx + 8, cy + 8, 284, 56, e.group == "music" ? Hex(0xFF8A65) : Hex(0x4DD0E1));
        char label[64];
        // The length in seconds assumes 44100 samples per second.
        std::snprintf(label, sizeof(label), "%s %.1fS", e.id.c_str(), samples.size() / 44100.0);
        sheet.Text(label, cx + 8, cy + 72, 2, kLabel);
    }
    y = grid.Bottom() + 10;
    return y;
}

// Particle effects and fonts by name.
int DrawNames(Image& sheet, int y, const std::vector<Entry>& entries) {
    y = Heading(sheet, y, "PARTICLE EFFECTS AND FONTS");
    std::string names;
    for (const Entry& e : entries)
        if (e.group == "particles" || e.group == "fonts")
            names += (names.empty() ? "" : "   ") + e.id;
    sheet.Text(names, 20, y, 2, kLabel);
    y += 40;
    return y;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: zubrik-content-sheet OUT.png RES_DIR SHOTS_DIR\n");
        return 1;
    }
    const std::string res = argv[2], shots = argv[3];
    const std::vector<Entry> entries = ReadEntries(res);
    // Tall enough for every section; main copies only the rows down to the final y.
    Image sheet(kSheetWidth, 9000, kBackground);  // cropped to what was drawn
    sheet.Text("ZUBRIK CONTENT", 20, 20, 5, kLabel);
    // Each section starts at the y the one before it returns, so the order of these calls is the
    // order on the sheet.
    int y = DrawLevels(sheet, 70, res);
    y = DrawTextures(sheet, y, res, entries);
    y = DrawModels(sheet, y, shots, entries);
    y = DrawSounds(sheet, y, res, entries);
    y = DrawNames(sheet, y, entries);

    Image out(kSheetWidth, y);
    for (int yy = 0; yy < y; ++yy)
        for (int xx = 0; xx < kSheetWidth; ++xx)
            out.At(xx, yy) = sheet.At(xx, yy);
    // Pixels() packs the image into the 32-bit values SavePNG writes; a write failure exits with
    // status 1.
    const std::vector<KX::u32> pixels = out.Pixels();
    if (!KX::SavePNG(argv[1], pixels.data(), kSheetWidth, y)) {
        std::fprintf(stderr, "zubrik-content-sheet: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
