// Zubrik::CountText — fills numbers into a translated text such as
// "%u of %u unlocked" without handing the text to printf: the texts come
// from data files, and a stray "%s" or "%n" in one must not read or write
// memory. Each "%u" (also "%d") takes the next number; "%%" is a percent
// sign; any other "%" stays as it is. Missing numbers print as nothing.
#pragma once

#include <initializer_list>
#include <string>

#include "game/base/game_types.h"

namespace Zubrik {

std::string CountText(const char* format, std::initializer_list<u32> numbers);

}  // namespace Zubrik
