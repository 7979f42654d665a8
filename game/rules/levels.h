// Zubrik::Levels — the level catalogue: the list of level images in the
// scrambled file "levels.xml", each image's pixels and checksum, the sealing
// of every level when the catalogue's checksum does not match, the current
// level and the preview atlas of the level-select screen.
//
// A level image is 26 x 14 pixels: a pixel pair per brick of the 13 x 14
// grid (left pixel: left half, right pixel: right half; alpha 0 on the left
// pixel: no brick; pure green: hard brick). Entry 0 is the placeholder
// "lvl_locked"; the playable levels are 1 .. Count() - 1.
//
// "levels.xml" lists the levels in order (<level value="lvl_01"
// name="Smiley"/>; the name is optional) and the checksum.
// Files: "levels.xml" in the catalogue folder; each image "<name>.png" in the
// same folder or in its "levels/" subfolder. The program's catalogue folder
// is the resource folder.
//
// The single instance of Access() loads the catalogue on first use; tests
// make their own on a folder of their own. A player's level pack is a level
// set of the same kind made from the pack's checked levels (see
// level_sets.h): every level open, never sealed, no checksum.
#pragma once

#include "game/base/game_types.h"

#include <string>
#include <vector>

#include "engine/foundation/simple_xml.h"
#include "engine/foundation/types.h"
#include "engine/render/canvas.h"

namespace Zubrik {

class Level;
namespace LevelFiles {
struct LevelPack;
}  // namespace LevelFiles

constexpr u32 kLevelColumns = 13;
constexpr u32 kLevelRows = 14;
constexpr u32 kLevelImageWidth = 26;
constexpr u32 kLevelPixels = kLevelImageWidth * kLevelRows;  // 364
// Transparent pixels are stored (and summed) as this light grey.
constexpr u32 kTransparentPixel = 0x00D7D7D7u;

// The checksum's mixing function (32-bit wrapping arithmetic).
u32 LevelChecksumMix(u32 x);

class LevelInfo {
public:
    // Level `number` made from image `name` (".png" appended); pixels empty.
    LevelInfo(const char* name, u32 number);

    // Loads the image from `folder` (with a trailing "/"): true when it
    // decodes and is exactly 26 x 14; then pixels and checksum are set.
    bool LoadInfo(const std::string& folder);
    // Builds the playfield from the pixels.
    void ToLevel(Level& level) const;
    // Seals the level: its three lowest rows become hard bricks.
    void MakeUnplayable();

    // The locale key that translates the level's name ("levelname_lvl_07");
    // empty for a pack's level, whose name is its own.
    std::string NameKey() const;

    std::string file_name;
    // The level's name from the catalogue ("Smiley") or the pack; may be empty.
    std::string title;
    bool from_pack = false;
    u32 number;
    u32 checksum = 0;
    u32 pixels[kLevelPixels];
    float preview_uv[4] = {0, 0, 0, 0};
    float select_rect[4] = {0, 0, 0, 0};
};

class Levels : public KX::SimpleXML {
public:
    // The program's catalogue from the resource folder.
    static Levels* Access();
    // Loads the catalogue of `folder` (a path with or without trailing "/").
    explicit Levels(const std::string& folder);
    // The levels of a player's pack (already checked), from 1 in the pack's
    // order, and their atlas. Reads no file.
    explicit Levels(const LevelFiles::LevelPack& pack);
    ~Levels() override;

    // A player's pack rather than the campaign.
    bool IsPack() const { return pack; }
    // (Re)loads the list, the images, the checksum check and the atlas; a
    // pack only builds its atlas again.
    void RefreshInfo();
    // Copies the current level into `level`; false when it is out of range.
    bool ToLevel(Level& level) const;
    // Stores `n` (values above Count() - 1 become 1); answers whether n was
    // a valid entry.
    bool SetCurrentLevel(u32 n);
    // A real level other than the current one (the current one when there
    // is only one real level; nothing changes without any).
    void RandomLevel();
    // Creates (when id is 0), binds and uploads the preview atlas. Needs a
    // current OpenGL context.
    void CreateLevelPreviewTexture(u32& texture_id);

    // Entries including the placeholder; the last level is Count() - 1.
    u32 Count() const { return static_cast<u32>(levels.size()); }
    const LevelInfo& At(u32 i) const { return *levels[i]; }
    u32 LastLevel() const { return Count() ? Count() - 1 : 0; }
    // The catalogue's checksum as computed from the images (0 with fewer than
    // two entries or an unreadable list).
    u32 ComputedChecksum() const { return computed_checksum; }
    bool Sealed() const { return sealed; }
    // Why the catalogue cannot be played as it is, in a sentence naming its
    // file ("cannot read …: reason", "… holds no levels", "… does not match
    // its checksum: every level is sealed"); empty when it is fine. Each
    // RefreshInfo also writes it to standard error, so a broken installation
    // is never silent.
    const std::string& Problem() const { return problem; }

    bool DoStartElement(const KX::TString& name, const KX::StringPairs& attributes) override;

    std::vector<LevelInfo*> levels;  // owned
    u32 expected_checksum = 0;
    u32 current_level = 1;
    KX::Canvas preview_canvas;

private:
    void DeleteLevels();
    void BuildPreview();
    std::string folder;
    bool pack = false;
    u32 computed_checksum = 0;
    bool sealed = false;
    std::string problem;
};

}  // namespace Zubrik
