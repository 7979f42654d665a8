/*
 * Lays out and draws a contact sheet of pictures with optional captions. ParseSheetArguments
 * splits the command line into options, the output path and picture-caption pairs.
 * DrawContactSheet then opens the font if one is named and loads every picture. It sizes a grid
 * with LayoutSheet from the first picture's proportions and draws each picture in a framed box,
 * with its caption centred beneath.
 */
#include "tools/screens_sheet/contact_sheet.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/parse_number.h"
#include "tools/common/picture.h"
#include "tools/screens_sheet/caption_font.h"

namespace ZubrikTools {

namespace {

const Colour kSheetBackground = Hex(0x101426), kFrame = Hex(0x2C3560), kBoxFill = Hex(0x05070F),
             kCaption = Hex(0xE8ECF8);

// The upper bound is enforced by ParseUnsigned and the lower one here; out is left unchanged on
// failure.
bool ReadWhole(const std::string& text, unsigned long min, unsigned long max, int& out) {
    unsigned long value = 0;
    if (!KX::ParseUnsigned(text.c_str(), max, value) || value < min)
        return false;
    out = static_cast<int>(value);
    return true;
}

// `caption` shortened from its end (whole UTF-8 characters) with "..." until
// it fits `width` pixels.
std::string Fitted(const CaptionFont& font, std::string caption, int width) {
    if (font.Width(caption) <= width)
        return caption;
    // Each step drops the last byte, then any continuation bytes (10xxxxxx) left at the end, then
    // a dangling lead byte (11xxxxxx), so the text ends on a whole character: "aé" (61 C3 A9)
    // becomes "a". If even "..." does not fit, the result is empty.
    while (!caption.empty()) {
        do
            caption.pop_back();
        while (!caption.empty() && (static_cast<unsigned char>(caption.back()) & 0xC0) == 0x80);
        if (!caption.empty() && (static_cast<unsigned char>(caption.back()) & 0xC0) == 0xC0)
            caption.pop_back();
        if (font.Width(caption + "...") <= width)
            return caption + "...";
    }
    return caption;
}

}  // namespace

bool ParseSheetArguments(const std::vector<std::string>& args, SheetOptions& options, std::string& out_path,
                         std::vector<SheetPicture>& pictures, std::string& error) {
    size_t i = 0;
    // Options come first, each as a name then a value; the first argument not starting with "--"
    // ends them and becomes the output path.
    for (; i < args.size() && args[i].compare(0, 2, "--") == 0; i += 2) {
        const std::string& name = args[i];
        if (name != "--font" && name != "--columns" && name != "--width") {
            error = "unknown option " + name;
            return false;
        }
        if (i + 1 >= args.size()) {
            error = name + " needs a value";
            return false;
        }
        const std::string& value = args[i + 1];
        if (name == "--font")
            options.font_path = value;
        else if (name == "--columns" && !ReadWhole(value, 1, kMaxSheetColumns, options.columns)) {
            error = "--columns takes a whole number from 1 to " + std::to_string(kMaxSheetColumns) + ", not \"" + value + "\"";
            return false;
        } else if (name == "--width" && !ReadWhole(value, kMinThumbWidth, kMaxThumbWidth, options.thumb_width)) {
            error = "--width takes a whole number of pixels from " + std::to_string(kMinThumbWidth) + " to " +
                    std::to_string(kMaxThumbWidth) + ", not \"" + value + "\"";
            return false;
        }
    }
    if (i >= args.size()) {
        error = "no output file";
        return false;
    }
    out_path = args[i++];
    if (i >= args.size()) {
        error = "no picture";
        return false;
    }
    // Pictures come as path and caption pairs, so an odd remainder means the last caption is
    // missing. Options and out_path may already be set when an error returns.
    if ((args.size() - i) % 2 != 0) {
        error = "the picture " + args.back() + " has no caption";
        return false;
    }
    pictures.clear();
    for (; i < args.size(); i += 2)
        pictures.push_back(SheetPicture{args[i], args[i + 1]});
    return true;
}

SheetLayout LayoutSheet(int count, const SheetOptions& options, int first_width, int first_height, int band) {
    SheetLayout l;
    // Columns never exceed the picture count, and rows round up.
    l.columns = std::max(1, std::min(options.columns, count));
    l.rows = (count + l.columns - 1) / l.columns;
    l.box_width = options.thumb_width;
    // Example: a first picture of 1920 x 1080 at a box width of 320 gives 320 * 1080 / 1920 = 180
    // pixels of box height; a zero width counts as 1.
    l.box_height = std::max(1, static_cast<int>(std::lround(static_cast<double>(options.thumb_width) * first_height /
                                                            std::max(1, first_width))));
    l.band = band;
    l.width = kSheetGutter + l.columns * (l.box_width + kSheetGutter);
    l.height = kSheetGutter + l.rows * (l.box_height + band + kSheetGutter);
    return l;
}

bool DrawContactSheet(const std::vector<SheetPicture>& pictures, const SheetOptions& options, Image& sheet,
                      std::string& error) {
    if (pictures.empty()) {
        error = "no picture";
        return false;
    }
    CaptionFont font;
    if (!options.font_path.empty() && !font.Open(options.font_path, kCaptionPixels, error))
        return false;
    std::vector<Image> loaded;
    for (const SheetPicture& p : pictures) {
        loaded.emplace_back(1, 1);
        if (!LoadPicture(p.path, loaded.back())) {
            error = "cannot read the picture " + p.path;
            return false;
        }
    }
    // Without a font there is no caption band, and rows of boxes are separated by the gutter
    // alone.
    const int band = font.IsOpen() ? static_cast<int>(kCaptionBand * kCaptionPixels) : 0;
    const SheetLayout l =
        LayoutSheet(static_cast<int>(pictures.size()), options, loaded[0].Width(), loaded[0].Height(), band);
    Image out(l.width, l.height, kSheetBackground);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const int x = l.CellX(static_cast<int>(i)), y = l.CellY(static_cast<int>(i));
        // The frame is filled one pixel larger on every side and the box over it, leaving a
        // one-pixel border.
        out.FillRoundedBox(x - 1, y - 1, x + l.box_width + 1, y + l.box_height + 1, 0, kFrame);
        out.FillRoundedBox(x, y, x + l.box_width, y + l.box_height, 0, kBoxFill);
        DrawFitted(out, loaded[i], x, y, l.box_width, l.box_height);
        if (!font.IsOpen() || pictures[i].caption.empty())
            continue;
        const std::string caption = Fitted(font, pictures[i].caption, l.box_width);
        // With band 40 and ascent 16 the baseline lies (40 + 16) / 2 - 2 = 26 pixels below the
        // box.
        const int baseline = y + l.box_height + (band + font.Ascent()) / 2 - 2;
        font.Draw(out, caption, x + (l.box_width - font.Width(caption)) / 2, baseline, kCaption);
    }
    // The caller's sheet is replaced only here, after every step has succeeded.
    sheet = std::move(out);
    return true;
}

}  // namespace ZubrikTools
