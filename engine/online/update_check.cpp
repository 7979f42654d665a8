/*
 * Implements the once-a-day update check. A day number stored in the settings decides whether a
 * check may run. The resource version.xml supplies the program's name and version, and one HTTP
 * request asks the configured endpoint whether that version is current. If the player agrees, a
 * detached updater program is started. ReadVersionFile fills name and version, and both
 * IsUpToDateQuick and TriggerUpdate use them, so TriggerUpdate relies on a check having read them
 * earlier in the same run.
 */
#include "engine/online/update_check.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "engine/foundation/files.h"
#include "engine/foundation/hash.h"
#include "engine/foundation/path_builder.h"
#include "engine/foundation/process.h"
#include "engine/foundation/settings.h"
#include "engine/foundation/simple_xml.h"
#include "engine/foundation/text_crypt.h"
#include "engine/online/http.h"
#include "engine/online/leaderboards.h"
#include "engine/online/url.h"
#include "platform/alert.h"

namespace KX {

const char* const g_update_endpoint = "update_endpoint";

namespace {

constexpr const char* kUpdaterName = "zubrik-updater";
constexpr const char* kVersionFile = "version.xml";
constexpr const char* kPlatformName = "Linux";

class VersionInfoFromXML : public SimpleXML {
public:
    // Keeps the value attribute of the name and ver elements and passes over all others; returning
    // true lets parsing go on in every case.
    bool DoStartElement(const TString& element, const StringPairs&) override {
        const TString& value = GetValueAttribute();
        switch (GenerateHashFromString(element.c_str())) {
        case HashOf("name"): name = value; break;
        case HashOf("ver"): {
            // Only leading decimal digits count: "12b" gives 12, and a value starting with a
            // non-digit gives 0, which ReadVersionFile rejects.
            version = 0;
            for (const char* p = value.c_str(); *p >= '0' && *p <= '9'; ++p)
                version = version * 10 + static_cast<u32>(*p - '0');
            break;
        }
        default: break;
        }
        return true;
    }
    TString name;
    u32 version = 0;
};

// Parses the stored day the same way as the version. The registered default "0" lies below any
// current day number, so a first run may check.
u32 StoredDay(Settings* settings) {
    u32 day = 0;
    for (const char* p = settings->Get("lastupdatecheck").c_str(); *p >= '0' && *p <= '9'; ++p)
        day = day * 10 + static_cast<u32>(*p - '0');
    return day;
}

}  // namespace

UpdaterInterface::UpdaterInterface(Settings* store) : settings(store) {
    settings->RegisterValue(g_update_endpoint, "");
    settings->RegisterValue("lastupdatecheck", "0");
}

u32 UpdaterInterface::DayNumber(int years_since_1900, int day_of_year) {
    // Example: tm_year 124 and tm_yday 0 give 45260 - 693500, which wraps to 4294319056. Later
    // dates give larger numbers as long as 365 × years + day stays below 693500.
    return static_cast<u32>(day_of_year) + 365u * static_cast<u32>(years_since_1900) - 693500u;
}

u32 UpdaterInterface::GetDateAsUInt() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return DayNumber(local.tm_year, local.tm_yday);
}

bool UpdaterInterface::AllowUpdateCheck() {
    if (settings->Get(g_update_endpoint).IsEmpty())
        return false;
    // The comparison is strict, so once today is stored a second check on the same day is refused.
    return StoredDay(settings) < GetDateAsUInt();
}

bool UpdaterInterface::ExistsUpdater() {
    if (updater_path.IsEmpty())
        updater_path = PathBuilder::Access()->BuildCPath(kUpdaterName, PathID::Executable);
    return ExistsFile(updater_path.c_str());
}

bool UpdaterInterface::ReadVersionFile() {
    unsigned char* data = nullptr;
    unsigned size = 0;
    if (!LoadFile(kVersionFile, data, size, PathID::Resources, true))
        return false;
    TString text(reinterpret_cast<const char*>(data), size);
    delete[] data;
    // A version file that DeCrypt refuses is treated like a missing one.
    if (!TextCrypt::DeCrypt(text))
        return false;
    VersionInfoFromXML reader;
    reader.Parse(text.c_str());
    if (reader.name.IsEmpty() || reader.version == 0)
        return false;
    name = reader.name;
    version = reader.version;
    return true;
}

bool UpdaterInterface::IsUpToDateQuick() {
    // Every failure leaves this true, so an unreachable service never reports an update.
    bool up_to_date = true;
    const TString endpoint = settings->Get(g_update_endpoint);
    if (!endpoint.IsEmpty() && ExistsUpdater() && ReadVersionFile()) {
        TString url(endpoint);
        url += "isuptodate.php?name=";
        AppendPercentEncoded(url, name.c_str());
        url.ConcatPrintf("&ver=%u&sys=%s", version, kPlatformName);
        WebAccess access;
        access.options.timeout_seconds = TimeoutFromText(settings->Get(g_online_timeout).c_str());
        access.options.ca_file = settings->Get(g_online_ca_file);
        access.options.user_agent = ProgramUserAgent();
        TString body;
        if (access.Open(url.c_str()) && access.Read() == 1) {
            access.GetBufferAsString(body);
            // The body is read only when Open succeeds and Read returns 1; only a first character
            // "N" means outdated.
            up_to_date = body[0] != 'N';
        }
    }
    // Today is stored even when no endpoint or updater exists, so AllowUpdateCheck stays false
    // until the next day.
    settings->Set("lastupdatecheck", GetDateAsUInt());
    return up_to_date;
}

bool UpdaterInterface::TriggerUpdate() {
    if (!ExistsUpdater())
        return false;
    if (ShowAlert("Auto-Update", "A new program version is available.\nDo you want to update now?",
                  AlertType_Info, AlertMode_YesNo, AlertAnswer_No) != AlertAnswer_Yes)
        return false;
    char self[4096];
    // readlink does not terminate what it writes, so one byte of the buffer is held back for the
    // "\0" written below.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return false;
    self[n] = '\0';
    TString version_text;
    version_text.Printf("%u", version);
    // The updater receives, in order: its own path, the program's name, the version, this
    // executable's path, its own path again, and "1".
    const char* argv[] = {updater_path.c_str(), name.c_str(), version_text.c_str(), self,
                          updater_path.c_str(), "1", nullptr};
    return StartProgramDetached(argv, false);
}

}  // namespace KX
