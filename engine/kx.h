// Every public header of the KX engine.
#pragma once

#include "engine/foundation/alloc_policy.h"
#include "engine/foundation/array.h"
#include "engine/foundation/closures.h"
#include "engine/foundation/encodings.h"
#include "engine/foundation/hash.h"
#include "engine/foundation/matrix4x4.h"
#include "engine/foundation/quick_sort.h"
#include "engine/foundation/ref_counting.h"
#include "engine/foundation/string_pairs.h"
#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"
#include "engine/foundation/utils.h"
#include "engine/foundation/vector.h"
