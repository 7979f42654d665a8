// Conditions of the conditional sections in XML data files.
//
// A data file marks content that counts only on some displays or in some
// program situations with `os` (counts when the condition holds) and `notos`
// (counts when it does not) elements whose attribute "value" holds the
// condition, for example "aspect_wide&!show_fps" or "800". The reader
// (simple_xml.h) asks this module whether a condition holds.
//
// The facts a condition is judged by (display metrics, settings, network
// state) belong to subsystems above the foundation. They reach it through one
// process-wide fact source that the application installs at start-up and
// removes at shutdown; until then the built-in defaults of a 1024 x 768
// desktop window apply. Main thread only.
#pragma once

namespace KX {

// What conditions are judged by, captured when a section marker is read.
struct XMLConditionFacts {
    int screen_dpi = 240;            // dots per inch of the display
    int screen_largest_size = 1024;  // larger window side, pixels
    int aspect_ratio_class = 0;      // best matching CommonAspectRatio, 0..7 (0 = 4:3)
    int screen_size_class = 2;       // common screen size: 0 <= 480, 1 <= 800, 2 <= 1024, 3 above
    bool show_fps = false;           // the setting "show_fps" reads true
    bool internet = true;            // the internet is available
    bool online_scores = false;      // connected to the online score service
    bool old_graphics_card = false;  // the engine's old-graphics-card flag
    bool antique_device = false;     // the engine's antique-device flag
};

// Fills `facts` with the current state of the program. It receives the
// built-in defaults and may leave fields it does not know untouched.
using XMLConditionSource = void (*)(XMLConditionFacts& facts);

// Installs the process-wide fact source; null restores the built-in defaults.
void SetXMLConditionSource(XMLConditionSource source);

// The facts as the installed source reports them now.
void GetXMLConditionFacts(XMLConditionFacts& facts);

// Whether the NUL-terminated `condition` holds for `facts`. A null condition
// is false.
//
// Terms are separated by "&" or "+" (and) and by "," or "|" (or) and are
// combined strictly from left to right into a running result that starts
// true: "a|b&c" means (a or b) and c. A term starting with "!" is negated.
// Spaces belong to the term. Known terms, compared through their hash:
//   "linux", "desktop", "aros", "amiga"   always true on this platform
//   "xhdpi" dpi > 260, "hdpi" 201..260, "mdpi" 131..200, "ldpi" <= 130
//   "aspect_4x3" "aspect_3x4" "aspect_3x2" "aspect_2x3" "aspect_16x9"
//   "aspect_9x16" "aspect_16x10" "aspect_10x16"   aspect class 0..7
//   "aspect_wide"                          aspect class above 3
//   "small_screen" "normal_screen" "large_screen" "xlarge_screen"
//                                          screen size class 0..3
//   "show_fps" "internet" "onlinescores" "amigaold" "antique_device"
//                                          the matching flag
// Any other term, and the last five when their flag is false, hold when the
// whole condition text begins with a positive decimal number N and the larger
// window side is at least N; otherwise they are false.
bool EvaluateXMLCondition(const char* condition, const XMLConditionFacts& facts);

}  // namespace KX
