// KX::UpdaterInterface — the once-a-day check for a newer program version.
//
// When the setting "update_endpoint" names a version service (empty = no
// check) and the updater program "zubrik-updater" sits next to the program,
// the check reads the program's name and version from "version.xml" among
// the resources (<name value="..."/><ver value="N"/>, optionally scrambled)
// and asks the service
//   <update_endpoint>isuptodate.php?name=NAME&ver=N&sys=Linux
// A body starting with "N" means outdated; anything else, and every failure,
// means up to date. The day of the check is stored in "lastupdatecheck", so
// at most one request is made per calendar day. When outdated, the player is
// asked; on yes the updater is started with the program's description and
// the program ends so that it can be replaced.
//
// The request is bounded by "online_timeout" (seconds). Main thread only.
#pragma once

#include "engine/app/app_services.h"
#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"

namespace KX {

class Settings;

// Key of the version service's address ("update_endpoint", default "").
extern const char* const g_update_endpoint;

class UpdaterInterface : public UpdateCheckService {
public:
    // Registers "update_endpoint" in `settings` (not owned; must outlive this).
    explicit UpdaterInterface(Settings* settings);

    // True when a service is configured and the stored day is before today.
    bool AllowUpdateCheck() override;
    // The check (see the top of this header); true = up to date or
    // undecidable. Always records today as the day of the last check.
    bool IsUpToDateQuick() override;
    // Asks the player and starts the updater; true when the program should
    // end for it.
    bool TriggerUpdate() override;

    // Whether the updater program exists (its path is built on first use).
    bool ExistsUpdater();
    // Today's day number (local date): day of the year + 365 x years since
    // 1900 - 693500, in wrapping unsigned arithmetic.
    static u32 GetDateAsUInt();
    // The same for a given local date (year since 1900, 0-based day of year).
    static u32 DayNumber(int years_since_1900, int day_of_year);

    TString name;
    u32 version = 0;
    TString updater_path;

private:
    bool ReadVersionFile();
    Settings* settings;
};

}  // namespace KX
