/*
 * One shared MatchOptions, built on first call and returned to every caller.
 */
#include "game/base/match_options.h"

namespace Zubrik {

MatchOptions& CurrentMatchOptions() {
    static MatchOptions options;
    return options;
}

}  // namespace Zubrik
