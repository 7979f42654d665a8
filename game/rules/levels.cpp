/*
 * Loads the level catalogue. RefreshInfo reads levels.xml, unscrambles it and parses it through
 * DoStartElement, which appends one LevelInfo per level entry after the placeholder entry 0. Each
 * LevelInfo then loads its 26 x 14 PNG and folds its pixels into its own checksum, and the
 * per-image checksums are combined into the catalogue checksum. A mismatch with the stored value
 * seals every level by walling its lowest rows with hard bricks; a pack-built Levels reads no
 * files and skips the checksum. Both paths end in BuildPreview, which lays the images into a 256 x
 * 256 atlas, and ToLevel turns the current level's pixels into a playfield.
 */
#include "game/rules/levels.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/foundation/files.h"
#include "engine/foundation/hash.h"
#include "engine/foundation/random.h"
#include "engine/foundation/string_pairs.h"
#include "engine/foundation/text_crypt.h"
#include "engine/foundation/tstring.h"
#include "engine/render/image_decode.h"
#include "engine/render/ral.h"
#include "engine/resources/resources.h"
#include "game/rules/level.h"
#include "game/rules/level_pack.h"

namespace Zubrik {

// Mixes the bits of x with two xor-shift-by-16 and multiply rounds and a final xor-shift, all
// wrapping in u32; both the per-image and the catalogue sums pass each step through it.
u32 LevelChecksumMix(u32 x) {
    x = (x ^ (x >> 16)) * 0x45D9F3Bu;
    x = (x ^ (x >> 16)) * 0x45D9F3Bu;
    return x ^ (x >> 16);
}

namespace {

// Reads a whole file given by a complete path; empty on failure.
bool ReadWhole(const std::string& path, std::vector<unsigned char>& out, KX::TString* reason = nullptr) {
    unsigned char* data = nullptr;
    unsigned size = 0;
    // PathID::AsIs takes the path as given; on failure `reason`, when passed, gets the cause that
    // RefreshInfo puts into its problem message.
    if (!KX::LoadFile(path.c_str(), data, size, KX::PathID::AsIs, true, reason))
        return false;
    // Copying into `out` lets the array from LoadFile be released right after with delete[].
    out.assign(data, data + size);
    delete[] data;
    return true;
}

// The remap of a few greys that would vanish against the playfield.
u32 RemapColor(u32 rgb) {
    // Only these four exact RGB values change, each to a darker grey (pure black becomes
    // 0x303030); the caller masks off alpha before the lookup.
    switch (rgb) {
    case 0x000000u:
        return 0x303030u;
    case 0xD4D4D4u:
        return 0xB4B4B4u;
    case 0xB3B3B3u:
        return 0x949494u;
    case 0x818181u:
        return 0x515151u;
    default:
        return rgb;
    }
}

}  // namespace

// --- LevelInfo ----------------------------------------------------------------

LevelInfo::LevelInfo(const char* name, u32 n) : file_name(std::string(name) + ".png"), number(n) {
    // An image that fails to load leaves an empty level.
    for (u32& p : pixels)
        p = kTransparentPixel;
}

bool LevelInfo::LoadInfo(const std::string& folder) {
    // The seed is set before any early return, so an entry with no name or no usable image still
    // has a defined checksum for the catalogue sum.
    checksum = 0xDEADC0DEu;
    std::vector<unsigned char> file;
    if (file_name.empty())
        return false;
    // Tries the folder itself first, then its levels/ subfolder; an entry whose file_name was
    // cleared returns before any read and keeps its transparent pixels.
    if (!ReadWhole(folder + file_name, file) && !ReadWhole(folder + "levels/" + file_name, file))
        return false;
    std::vector<unsigned char> rgba;
    unsigned long w = 0, h = 0;
    // Any other size is refused, because the loop below reads exactly kLevelPixels RGBA
    // quadruples.
    if (KX::decodePNG(rgba, w, h, file.data(), file.size()) != KX::ImageDecode_Ok ||
        w != kLevelImageWidth || h != kLevelRows)
        return false;
    for (u32 i = 0; i < kLevelPixels; ++i) {
        const unsigned char* p = &rgba[i * 4];
        // Packs the bytes with red in the low byte: bytes 12 34 56 FF give 0xFF563412.
        u32 pixel = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24);
        // Fully transparent pixels are normalised before summing, so the colour channels of
        // invisible pixels do not change the checksum.
        if ((pixel >> 24) == 0)
            pixel = kTransparentPixel;
        pixels[i] = pixel;
        // The pixel index enters every step, so where a pixel sits takes part in the sum, not only
        // its value.
        checksum += LevelChecksumMix(i + checksum + pixel);
    }
    return true;
}

void LevelInfo::ToLevel(Level& level) const {
    level.Clear();
    // Ids start at 1 and rise only for filled cells; both halves of a brick carry the same id in
    // the top byte, above the remapped 24-bit colour.
    u32 id = 1;
    for (u32 row = 0; row < kLevelRows; ++row) {
        for (u32 column = 0; column < kLevelColumns; ++column) {
            const u32 left = pixels[(row * kLevelColumns + column) * 2];
            const u32 right = pixels[(row * kLevelColumns + column) * 2 + 1];
            // Only the left pixel's alpha decides that a cell is empty; the right pixel of such a
            // cell is ignored.
            if ((left >> 24) == 0) {
                level.Set(column, row, 0, 0);
                continue;
            }
            level.Set(column, row, RemapColor(left & 0xFFFFFFu) | (id << 24),
                      RemapColor(right & 0xFFFFFFu) | (id << 24));
            ++id;
        }
    }
    // normal_total is copied from normal_remaining only once every cell has been set.
    level.normal_total = level.normal_remaining;
    level.UpdateBallSpeedMod();
}

std::string LevelInfo::NameKey() const {
    if (from_pack || file_name.empty())
        return "";
    // Cuts at the last dot: lvl_07.png gives levelname_lvl_07; a name without a dot is kept whole.
    return "levelname_" + file_name.substr(0, file_name.rfind('.'));
}

void LevelInfo::MakeUnplayable() {
    // Pixel 286 starts row 11 (11 x 26), so rows 11 to 13 become opaque pure green, the hard-brick
    // value.
    for (u32 i = 286; i < kLevelPixels; ++i)
        pixels[i] = 0xFF00FF00u;
}

// --- Levels ----------------------------------------------------------------------

Levels* Levels::Access() {
    // Built from the resource path on the first call and kept until the program exits.
    static Levels instance(KX::Resources::Access()->ResourcePath("").c_str());
    return &instance;
}

Levels::Levels(const std::string& f) : folder(f) {
    // A trailing slash lets LoadInfo append file names directly.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    RefreshInfo();
}

Levels::Levels(const LevelFiles::LevelPack& source) : folder(source.folder), pack(true) {
    // The placeholder takes entry 0 here too, so each pack level's number equals its index,
    // starting at 1.
    levels.push_back(new LevelInfo("lvl_locked", 0));
    for (const LevelFiles::PackLevel& level : source.levels) {
        LevelInfo* info = new LevelInfo("", static_cast<u32>(levels.size()));
        info->file_name = level.file;
        info->title = level.name;
        info->from_pack = true;
        // At most kLevelPixels are copied; a shorter list leaves the remaining pixels transparent
        // from the constructor, and alpha-0 pixels are normalised as in LoadInfo.
        for (u32 i = 0; i < kLevelPixels && i < level.pixels.size(); ++i)
            info->pixels[i] = (level.pixels[i] >> 24) == 0 ? kTransparentPixel : level.pixels[i];
        levels.push_back(info);
    }
    BuildPreview();
}

Levels::~Levels() { DeleteLevels(); }

void Levels::DeleteLevels() {
    for (LevelInfo* l : levels)
        delete l;
    levels.clear();
}

bool Levels::DoStartElement(const KX::TString& name, const KX::StringPairs& attributes) {
    switch (KX::GenerateHashFromString(name.c_str())) {
    case KX::HashOf("levels"):
        // The root element adds the placeholder, so it comes before every level entry.
        levels.push_back(new LevelInfo("lvl_locked", 0));
        break;
    case KX::HashOf("level"): {
        const KX::TString& value = attributes.ValueByNameI("value");
        // A name that could leave the catalogue folder (or does not fit the
        // record) keeps its number but loads no image.
        const bool usable = value.Length() > 0 && value.Length() <= 11 &&
                            !std::strchr(value.c_str(), '/') && !std::strchr(value.c_str(), '\\');
        // The number is taken from levels.size() before the push, so it equals the entry's index
        // even for a refused name.
        levels.push_back(new LevelInfo(usable ? value.c_str() : "", static_cast<u32>(levels.size())));
        if (!usable)
            levels.back()->file_name.clear();
        levels.back()->title = attributes.ValueByNameI("name").c_str();
        break;
    }
    case KX::HashOf("checksum"):
        expected_checksum =
            static_cast<u32>(std::strtoul(attributes.ValueByNameI("value").c_str(), nullptr, 10));
        break;
    default:
        break;
    }
    return true;
}

void Levels::RefreshInfo() {
    // A pack has no files to reload, so only its atlas is rebuilt.
    if (pack) {
        BuildPreview();
        return;
    }
    // Every piece of state is reset before reading, so a repeated call starts clean.
    DeleteLevels();
    expected_checksum = 0;
    computed_checksum = 0;
    sealed = false;
    problem.clear();
    std::vector<unsigned char> file;
    bool parsed = false;
    const std::string list = folder + "levels.xml";
    KX::TString reason;
    if (ReadWhole(list, file, &reason)) {
        KX::TString text(reinterpret_cast<const char*>(file.data()), static_cast<u32>(file.size()));
        // When unscrambling fails nothing is parsed, and the catalogue is reported as holding no
        // levels.
        if (KX::TextCrypt::DeCrypt(text))
            parsed = Parse(text.c_str());
        // Fewer than two entries means that at most the placeholder was found.
        if (!parsed || levels.size() < 2)
            problem = "the level catalogue " + list + " holds no levels";
    } else {
        problem = "cannot read the level catalogue " + list + ": " + reason.c_str();
    }
    // Images load even when the list is broken, so each entry present still gets its checksum.
    for (LevelInfo* l : levels)
        l->LoadInfo(folder);
    u32 acc = 0;
    // Entry 0 stays out of the sum; each step mixes the entry's index, the running sum and the
    // image's checksum.
    if (parsed && levels.size() >= 2)
        for (u32 i = 1; i < levels.size(); ++i)
            acc += LevelChecksumMix(i + acc + levels[i]->checksum);
    computed_checksum = acc;
    // An unreadable list leaves no entries and is never sealed; a list holding only the
    // placeholder sums to 0 and is sealed unless its stored checksum is 0.
    if (acc != expected_checksum && !levels.empty()) {
        sealed = true;
        for (LevelInfo* l : levels)
            l->MakeUnplayable();
        if (problem.empty())
            problem = "the level catalogue " + list + " does not match its checksum: every level is sealed";
    }
    if (!problem.empty())
        std::fprintf(stderr, "zubrik: %s\n", problem.c_str());
    // A current level beyond the new list falls back to the first real level.
    if (current_level >= Count())
        current_level = 1;
    BuildPreview();
}

void Levels::BuildPreview() {
    // When the canvas cannot be sized, no atlas is drawn and the uv rectangles keep their old
    // values.
    if (!preview_canvas.SetSize(256, 256))
        return;
    preview_canvas.Fill(0xFF707070u);
    int x = 2, y = 2;
    for (LevelInfo* l : levels) {
        // Each cell is 28 x 16 (the image in a one-pixel frame) on a 30-pixel stride, so a row
        // holds 8 cells: the ninth would start at x 242 and end at 270, past 253. Rows step 18
        // pixels.
        if (x + 28 > 253) {
            x = 2;
            y += 18;
        }
        if (y + 16 > 256)
            break;  // the atlas holds 8 rows of 8 previews
        preview_canvas.FrameQ(x, y, 28, 16, 0xFF000000u);
        preview_canvas.BlitQ(x + 1, y + 1, kLevelImageWidth, kLevelRows, l->pixels);
        // The uv rectangle includes the frame, in 0..1 atlas units: x 32 gives 0.125.
        l->preview_uv[0] = x / 256.0f;
        l->preview_uv[1] = y / 256.0f;
        l->preview_uv[2] = (x + 28) / 256.0f;
        l->preview_uv[3] = (y + 16) / 256.0f;
        x += 30;
    }
    // Swaps transparency and white: pixels with alpha 0 become opaque white, and pixels that were
    // opaque white become 0.
    for (u32 i = 0; i < preview_canvas.count; ++i) {
        u32& p = preview_canvas.pixels[i];
        if ((p >> 24) == 0)
            p = 0xFFFFFFFFu;
        else if (p == 0xFFFFFFFFu)
            p = 0;
    }
}

void Levels::CreateLevelPreviewTexture(u32& texture_id) {
    // Without an atlas nothing is created or uploaded; a non-zero id is reused, so a later call
    // replaces that texture's image.
    if (!preview_canvas.pixels)
        return;
    if (texture_id == 0)
        KX::RAL::GenTextures(1, &texture_id);
    KX::RAL::TexBind2D(texture_id);
    KX::RAL::TexFilter2D(KX::RAL::Filter_Nearest);
    KX::RAL::TexGenMipmaps2D(false);
    KX::RAL::TexWrap2D(KX::RAL::Wrap_ClampToEdge, KX::RAL::Wrap_ClampToEdge);
    KX::RAL::TexImage2D(KX::RAL::Format_RGBA, 256, 256, KX::RAL::Type_UnsignedByte,
                        preview_canvas.pixels);
}

bool Levels::ToLevel(Level& level) const {
    // Entry 0 is the placeholder and is never played.
    if (current_level == 0 || current_level >= Count())
        return false;
    levels[current_level]->ToLevel(level);
    return true;
}

bool Levels::SetCurrentLevel(u32 n) {
    const bool valid = n < Count();
    // An invalid n still changes the current level, to 1.
    current_level = valid ? n : 1;
    return valid;
}

void Levels::RandomLevel() {
    if (Count() < 2)
        return;
    // `real` counts the playable entries, without the placeholder.
    const u32 real = Count() - 1;
    if (real == 1) {
        current_level = 1;
        return;
    }
    u32 n;
    do {
        // Draws from 1..real until the draw differs from the current level; with two or more real
        // levels another value always exists.
        n = KX::BuiltInRandomGenerator.Rand() % real + 1;
    } while (n == current_level);
    current_level = n;
}

}  // namespace Zubrik
