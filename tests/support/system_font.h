// Test support: the file of an installed font, found the way the desktop
// finds it (fontconfig's fc-match), so no test names a path of one machine.
#pragma once

#include <string>
#include <vector>

namespace KXTest {

// The font file fontconfig picks for `family` ("DejaVu Sans"), when fc-match
// names a file whose font family is that family; "" when fc-match is missing,
// fails or falls back to another family. fc-match is started directly with an
// argument vector (no shell) and its answer is read from a pipe.
std::string SystemFontFile(const char* family);

// The bytes of SystemFontFile(family); empty when there is none.
std::vector<unsigned char> SystemFontBytes(const char* family);

}  // namespace KXTest
