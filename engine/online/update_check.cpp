#include "engine/online/update_check.h"

#include <cstdlib>
#include <ctime>

#include "engine/foundation/files.h"
#include "engine/foundation/hash.h"
#include "engine/foundation/settings.h"
#include "engine/foundation/simple_xml.h"
#include "engine/foundation/text_crypt.h"
#include "engine/online/http.h"
#include "engine/online/leaderboards.h"
#include "engine/online/url.h"

namespace KX {

const char* const g_update_endpoint = "update_endpoint";
const char* const g_update_noted = "update_noted";

namespace {

constexpr const char* kVersionFile = "version.xml";
constexpr const char* kPlatformName = "Linux";

class VersionInfoFromXML : public SimpleXML {
public:
    bool DoStartElement(const TString& element, const StringPairs&) override {
        const TString& value = GetValueAttribute();
        switch (GenerateHashFromString(element.c_str())) {
        case HashOf("name"): name = value; break;
        case HashOf("ver"): {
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

// A decimal number at `p` (digits only, wrapping past 32 bits); `p` moves
// past it.
u32 ReadNumber(const char*& p) {
    u32 n = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        n = n * 10 + static_cast<u32>(*p - '0');
    return n;
}

u32 StoredDay(Settings* settings) {
    const char* p = settings->Get("lastupdatecheck").c_str();
    return ReadNumber(p);
}

}  // namespace

UpdaterInterface::UpdaterInterface(Settings* store) : settings(store) {
    settings->RegisterValue(g_update_endpoint, "");
    settings->RegisterValue("lastupdatecheck", "0");
    settings->RegisterValue(g_update_noted, "");
}

u32 UpdaterInterface::DayNumber(int years_since_1900, int day_of_year) {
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
    return StoredDay(settings) < GetDateAsUInt();
}

bool UpdaterInterface::ReadVersionFile() {
    unsigned char* data = nullptr;
    unsigned size = 0;
    if (!LoadFile(kVersionFile, data, size, PathID::Resources, true))
        return false;
    TString text(reinterpret_cast<const char*>(data), size);
    delete[] data;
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
    bool up_to_date = true;
    const TString endpoint = settings->Get(g_update_endpoint);
    if (!endpoint.IsEmpty() && ReadVersionFile()) {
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
            up_to_date = body[0] != 'N';
            // A clear answer replaces what an earlier check noted; a failed
            // request keeps it.
            TString noted;
            if (!up_to_date)
                noted.Printf("%u %u", version, VersionInReply(body.c_str()));
            settings->Set(g_update_noted, noted.c_str());
        }
    }
    settings->Set("lastupdatecheck", GetDateAsUInt());
    return up_to_date;
}

bool UpdaterInterface::TriggerUpdate() {
    return false;
}

bool UpdaterInterface::NewerVersion(u32& newer) {
    newer = 0;
    const char* p = settings->Get(g_update_noted).c_str();
    if (*p < '0' || *p > '9' || (version == 0 && !ReadVersionFile()))
        return false;
    // Noted for this very version only: an installed update ends the notice.
    const u32 checked = ReadNumber(p);
    while (*p == ' ')
        ++p;
    const u32 named = ReadNumber(p);
    if (checked != version || (named != 0 && named <= version))
        return false;
    newer = named;
    return true;
}

u32 UpdaterInterface::VersionInReply(const char* body) {
    if (!body || body[0] != 'N')
        return 0;
    const char* p = body + 1;
    while (*p >= 'a' && *p <= 'z')
        ++p;
    while (*p == ' ')
        ++p;
    u64 number = 0;
    const char* digits = p;
    for (; *p >= '0' && *p <= '9'; ++p) {
        number = number * 10 + static_cast<u64>(*p - '0');
        if (number > 0xFFFFFFFFull)
            return 0;
    }
    return p == digits ? 0 : static_cast<u32>(number);
}

}  // namespace KX
