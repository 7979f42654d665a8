// zubrik-screens-sheet: lays pictures out as a labelled contact sheet and
// writes it as a PNG file (tools/screens_tour.sh makes docs/screens.png
// with it from the screenshots of the screens).
//
// Usage: zubrik-screens-sheet [--font FILE] [--columns N] [--width PIXELS]
//                             OUT.png PICTURE CAPTION [PICTURE CAPTION ...]
// Exit status 0 when the sheet was written, 1 otherwise (with the reason on
// standard error).
#include <cstdio>
#include <string>
#include <vector>

#include "engine/render/image_encode.h"
#include "tools/screens_sheet/contact_sheet.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    ZubrikTools::SheetOptions options;
    std::string out_path, error;
    std::vector<ZubrikTools::SheetPicture> pictures;
    if (!ZubrikTools::ParseSheetArguments(args, options, out_path, pictures, error)) {
        std::fprintf(stderr,
                     "zubrik-screens-sheet: %s\nusage: zubrik-screens-sheet [--font FILE] [--columns N] [--width PIXELS] "
                     "OUT.png PICTURE CAPTION [PICTURE CAPTION ...]\n",
                     error.c_str());
        return 1;
    }
    ZubrikTools::Image sheet(1, 1);
    if (!ZubrikTools::DrawContactSheet(pictures, options, sheet, error)) {
        std::fprintf(stderr, "zubrik-screens-sheet: %s\n", error.c_str());
        return 1;
    }
    const std::vector<KX::u32> pixels = sheet.Pixels();
    if (!KX::SavePNG(out_path.c_str(), pixels.data(), static_cast<KX::u32>(sheet.Width()),
                     static_cast<KX::u32>(sheet.Height()))) {
        std::fprintf(stderr, "zubrik-screens-sheet: cannot write %s\n", out_path.c_str());
        return 1;
    }
    return 0;
}
