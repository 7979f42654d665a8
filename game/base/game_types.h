// The engine's fixed-size integer names, used unqualified in the game layer.
#pragma once

#include "engine/foundation/types.h"

namespace Zubrik {
using i32 = KX::s32;
using KX::u16;
using KX::u32;
using KX::u64;
using KX::u8;
}  // namespace Zubrik
