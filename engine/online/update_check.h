// KX::UpdaterInterface — the once-a-day check for a newer program version.
//
// When the setting "update_endpoint" names a version service (empty = no
// check), the check reads the program's name and version from "version.xml"
// among the resources (<name value="..."/><ver value="N"/>, optionally
// scrambled) and asks the service
//   <update_endpoint>isuptodate.php?name=NAME&ver=N&sys=Linux
// A body starting with "N" means outdated ("No", optionally followed by a
// blank and the newer version's number); anything else, and every failure,
// means up to date. The day of the check is stored in "lastupdatecheck", so
// at most one request is made per calendar day.
//
// On Linux a program never replaces itself: nothing is downloaded or run.
// An outdated program only notes it in the setting "update_noted" (the
// version checked and the newer one named, "" when up to date), so that
// the runs of the same day know it too (NewerVersion), and the game's title
// shows a notice with the project's page.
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
// Key of what the last clear answer noted ("update_noted": "CHECKED NEWER",
// "" when up to date).
extern const char* const g_update_noted;

class UpdaterInterface : public UpdateCheckService {
public:
    // Registers "update_endpoint" in `settings` (not owned; must outlive this).
    explicit UpdaterInterface(Settings* settings);

    // True when a service is configured and the stored day is before today.
    bool AllowUpdateCheck() override;
    // The check (see the top of this header); true = up to date or
    // undecidable. Always records today as the day of the last check; a
    // clear answer is noted in "update_noted" for NewerVersion.
    bool IsUpToDateQuick() override;
    // Never starts anything (a program here does not replace itself):
    // always false, so the program goes on.
    bool TriggerUpdate() override;
    // True when a check (this run or an earlier one) found this version
    // of the program outdated and the version named, if any, is newer;
    // `newer` gets the number the service named after "No" (0 when it
    // named none). Reads version.xml when no check ran in this run.
    bool NewerVersion(u32& newer) override;
    // The newer version's number in a reply body ("No 8" -> 8; 0 when the
    // reply names none or the number does not fit 32 bits).
    static u32 VersionInReply(const char* body);
    // Today's day number (local date): day of the year + 365 x years since
    // 1900 - 693500, in wrapping unsigned arithmetic.
    static u32 GetDateAsUInt();
    // The same for a given local date (year since 1900, 0-based day of year).
    static u32 DayNumber(int years_since_1900, int day_of_year);

    TString name;
    u32 version = 0;

private:
    bool ReadVersionFile();
    Settings* settings;
};

}  // namespace KX
