// Zubrik::LevelFiles — players' level packs: a folder of levels, each either
// a 26 x 14 PNG level image (the format of the game's catalogue) or a text
// grid in the campaign's source format (level_source.h), with an optional
// "pack.xml" (<pack title="..." author="..."/>).
//
// Two readers share the rules. ReadPack is the checker's: it lists every
// problem of a pack, one message each, and keeps faulty levels so a preview
// can show them. LoadPack is the game's: a level file that cannot be read or
// fails a check is left out with one message naming the file and its first
// problem, and only playable levels come back. FindLevelPacks loads every
// pack folder of a packs folder for the level-select screen.
//
// The playability rules (at least one normal brick, no normal brick walled
// in by hard bricks, no half-transparent pixel, hard bricks wholly green) are
// the campaign's own. Messages are texts of the form "PATH: what is wrong".
#pragma once

#include <string>
#include <vector>

#include "game/rules/level_source.h"

namespace Zubrik {
namespace LevelFiles {

// One level of a pack, in image form.
struct PackLevel {
    std::string file;           // file name within the pack ("01_arch.png")
    std::string name;           // the text grid's "name:", or the file's stem
    std::vector<u32> pixels;    // kImagePixels pixels, row by row (RGBA words)
};

// A pack as the game offers it: only levels that passed every check.
struct LevelPack {
    std::string folder;      // the pack's folder, a complete path
    std::string key;         // the folder's own name ("castles"): names its score tables
    std::string title;       // pack.xml's title, else the folder's name
    std::string author;      // pack.xml's author; may be empty
    std::vector<PackLevel> levels;  // in file-name order
};

// Problems are texts of the form "FILE: what is wrong", one per problem.
using Problems = std::vector<std::string>;

// The most levels a pack offers (the level-select grid's room); later files
// are left out with a message.
constexpr size_t kMaxPackLevels = 30;
// The most packs the game offers; later folders are left out with a message.
constexpr size_t kMaxPacks = 100;
// Level files larger than this (bytes) are not read: a level image takes a
// few hundred bytes, a text grid less than a kilobyte.
constexpr size_t kMaxLevelFileBytes = 64 * 1024;

// The palette every text level may use without defining its colours: the
// campaign's shared palette, built in.
const Palette& BuiltInPalette();

// True for the file names a pack's levels use: "*.png" and "*.txt" (any
// case), apart from the preview sheet zubrik-levels writes ("preview.png").
bool IsLevelFileName(const std::string& file_name);

// Reads one level file (PNG or text, by its extension) into `level`. False
// with one problem per fault in `problems` when it cannot be read, is larger
// than kMaxLevelFileBytes, does not decode, is not 26 x 14 pixels, or its
// text is malformed.
bool ReadLevelFile(const std::string& path, const Palette& palette, PackLevel& level, Problems& problems);

// The problems of a level's pixels, each prefixed by `label`: pixels neither
// fully transparent nor opaque, bricks with an empty left half and a
// non-empty right half, hard bricks whose right half is not pure green, no
// normal brick, normal bricks walled in by hard bricks.
Problems CheckLevelPixels(const std::string& label, const std::vector<u32>& pixels);

// The levels of a pack folder in file-name order and every problem of the
// pack: unreadable levels (left out of `levels`), faulty ones (kept, so a
// preview shows them), two files of the same level name ("a.txt" and
// "a.png"), each playable level beyond the kMaxPackLevels the game offers,
// a "pack.xml" that does not read or has no title, and a pack
// without any level.
Problems ReadPack(const std::string& folder, std::vector<PackLevel>& levels);

// The name a level image is shown by, made from its file's stem: a leading
// number with its separators left off, "_" and "-" as spaces, the first
// letter upper case ("02_stone_arches" -> "Stone arches"); the stem itself
// when nothing would be left.
std::string LevelTitleFromFileName(const std::string& stem);

// The game's reading of one pack folder (see the top of this file): `pack`
// gets the folder's title, author and playable levels (at most
// kMaxPackLevels; an image is named by LevelTitleFromFileName); `messages`
// one line per file left out or faulty "pack.xml". True when at least one
// level is playable.
bool LoadPack(const std::string& folder, LevelPack& pack, Problems& messages);

// Every pack under `root` (a folder of pack folders) in folder-name order,
// at most kMaxPacks. A missing `root` gives no pack and no message; a root
// that is no folder, an entry of it that is no folder, a file left out and a
// pack without a playable level (which is not offered) each give one line in
// `messages`.
std::vector<LevelPack> FindLevelPacks(const std::string& root, Problems& messages);

// The text grid of a level image: the shared palette's letters where a
// brick's colours match one, else letters of its own with "colour" lines.
// False with `error` set when the image has more colours than letters.
bool LevelSourceText(const PackLevel& level, const Palette& palette, std::string& text, std::string& error);

}  // namespace LevelFiles
}  // namespace Zubrik
