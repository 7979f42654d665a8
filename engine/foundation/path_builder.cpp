/*
 * Turns the volume-notation base folders into real folders. The singleton's constructor fills the
 * fixed bases and the program folder, then SetApplicationIdentity fills the per-user and temporary
 * bases and chooses the resource folder. BuildCPath resolves a base through AppendResolved and
 * appends the name into one scratch string. Environment variables are read on every build, so a
 * change to them shows in the next path built.
 */
#include "engine/foundation/path_builder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace KX {

namespace {

constexpr char kProgramVolume[] = "PROGDIR:";
constexpr char kResourcesVolume[] = "PROGDIR:res/";
constexpr char kConfigVolume[] = "ENVARC:";
constexpr char kTemporaryVolume[] = "T:";

bool StartsWith(const TString& text, const char* prefix, u32& prefix_length) {
    prefix_length = static_cast<u32>(std::strlen(prefix));
    // The length is checked first so that memcmp never reads past the end of `text`.
    return text.Length() >= prefix_length && std::memcmp(text.c_str(), prefix, prefix_length) == 0;
}

bool IsFolder(const TString& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Appends `folder` and a "/" unless it already ends in one.
void AppendFolder(TString& out, const char* folder) {
    out += folder;
    // An empty `out` stays empty, with no "/" added; "/home/u" becomes "/home/u/".
    if (out.Length() && out[out.Length() - 1] != '/')
        out += '/';
}

// The user's home folder: $HOME, else the password database's, else /tmp.
const char* HomeFolder() {
    const char* home = std::getenv("HOME");
    // An empty $HOME counts as unset.
    if (!home || !*home) {
        const passwd* user = getpwuid(getuid());
        home = user && user->pw_dir ? user->pw_dir : "/tmp";
    }
    return home;
}

// The per-user configuration folder as it is now, ending in "/";
// `home_variable` (may be empty) names the variable that replaces it.
void AppendConfigFolder(TString& out, const TString& home_variable) {
    const char* home_override = home_variable.IsEmpty() ? nullptr : std::getenv(home_variable.c_str());
    if (home_override && *home_override) {
        AppendFolder(out, home_override);
        return;
    }
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative $XDG_CONFIG_HOME is ignored, and the search falls through to ~/.config/.
    if (config && config[0] == '/') {
        AppendFolder(out, config);
        return;
    }
    AppendFolder(out, HomeFolder());
    out += ".config/";
}

void AppendTemporaryFolder(TString& out) {
    const char* tmp = std::getenv("TMPDIR");
    AppendFolder(out, tmp && *tmp ? tmp : "/tmp");
}

}  // namespace

const TString& GetExeFullName() {
    static TString full_name;
    static bool worked_out = false;
    if (!worked_out) {
        // The flag is set before reading, so a failed read is not retried: the empty name is kept
        // for the whole run.
        worked_out = true;
        char name[4096];
        // readlink writes no terminating 0, so the length n is passed to Set. A result that fills
        // the whole buffer may be cut short, so it is refused.
        const ssize_t n = readlink("/proc/self/exe", name, sizeof(name));
        if (n > 0 && static_cast<size_t>(n) < sizeof(name))
            full_name.Set(name, static_cast<u32>(n));
    }
    return full_name;
}

PathBuilder* PathBuilder::Access() {
    static PathBuilder instance;
    return &instance;
}

PathBuilder::PathBuilder() {
    // Null: set below, from the identity or from the program's folder.
    static const char* const kBases[kPathIDCount] = {
        "PROGDIR:res/", nullptr, nullptr, nullptr, "PROGDIR:",
        "PROGDIR:res/", "PROGDIR:tmp/", nullptr, "", nullptr,
    };
    // The null entries (Documents, Temporary, TemporaryCache, UserData and Executable) are filled
    // below.
    for (unsigned i = 0; i < kPathIDCount; ++i)
        if (kBases[i])
            bases[i] = kBases[i];

    // The program's folder: its full name cut after the last separator.
    const TString& exe = GetExeFullName();
    u32 cut = exe.Length();
    // For "/usr/games/bin/zubrik" the loop stops with cut at 15, which gives "/usr/games/bin/". An
    // empty name gives an empty folder.
    while (cut > 0 && exe[cut - 1] != '/' && exe[cut - 1] != '\\')
        --cut;
    program_folder.Set(exe.c_str(), cut);
    // This base is a real path, not volume notation: AppendResolved finds no volume at its start
    // and copies it unchanged.
    bases[static_cast<unsigned>(PathID::Executable)] = program_folder;
    // Unnamed until the entry names the program; this also chooses the
    // resource folder, which needs the program's folder.
    SetApplicationIdentity(ApplicationIdentity());
}

TString ChooseResourcesFolder(const TString& program_folder, const char* data_folder) {
    TString beside = program_folder;
    beside += "res/";
    // With no data folder the program folder's res/ is returned even when it does not exist.
    if (IsFolder(beside) || !data_folder || !*data_folder)
        return beside;
    TString installed;
    // A relative data folder is joined to the program folder: "/opt/x/bin/" and "../share/zubrik"
    // give "/opt/x/bin/../share/zubrik/res/".
    if (data_folder[0] != '/')
        installed = program_folder;
    AppendFolder(installed, data_folder);
    installed += "res/";
    return IsFolder(installed) ? installed : beside;
}

void PathBuilder::SetApplicationIdentity(const ApplicationIdentity& identity) {
    // Null members of the identity become empty strings.
    company_name = identity.company_name ? identity.company_name : "";
    application_name = identity.application_name ? identity.application_name : "";
    application_version = identity.version ? identity.version : "";
    home_variable = identity.home_variable ? identity.home_variable : "";
    resources_folder = ChooseResourcesFolder(program_folder, identity.data_folder);
    // "maker/app/" with every space made "_"; nothing for an unnamed program.
    TString folders;
    if (!company_name.IsEmpty() || !application_name.IsEmpty())
        folders.Printf("%s/%s/", company_name.c_str(), application_name.c_str());
    // "Kx soft" and "Zubrik" give "Kx_soft/Zubrik/".
    for (u32 k = 0; k < folders.Length(); ++k)
        if (folders[k] == ' ')
            folders[k] = '_';
    const unsigned documents[] = {static_cast<unsigned>(PathID::Documents), static_cast<unsigned>(PathID::UserData)};
    const unsigned temporary[] = {static_cast<unsigned>(PathID::Temporary), static_cast<unsigned>(PathID::TemporaryCache)};
    for (unsigned i : documents)
        bases[i].Printf("%s%s", kConfigVolume, folders.c_str());
    for (unsigned i : temporary)
        bases[i].Printf("%s%s", kTemporaryVolume, folders.c_str());
}

TString PathBuilder::UserDataHome() const {
    TString out;
    // The home variable takes precedence over $XDG_DATA_HOME, which in turn is used only when it
    // is absolute.
    const char* home_override = home_variable.IsEmpty() ? nullptr : std::getenv(home_variable.c_str());
    const char* data = std::getenv("XDG_DATA_HOME");
    if (home_override && *home_override) {
        AppendFolder(out, home_override);
    } else if (data && data[0] == '/') {
        AppendFolder(out, data);
    } else {
        AppendFolder(out, HomeFolder());
        out += ".local/share/";
    }
    return out;
}

void PathBuilder::AppendResolved(TString& out, const TString& base) const {
    u32 skip = 0;
    // The resource volume is tested before the program volume, because "PROGDIR:" is also a prefix
    // of "PROGDIR:res/". In the other order the base would resolve to the program folder plus
    // "res/", skipping the data-folder choice.
    if (StartsWith(base, kResourcesVolume, skip))
        out += resources_folder;
    else if (StartsWith(base, kProgramVolume, skip))
        out += program_folder;
    else if (StartsWith(base, kConfigVolume, skip))
        AppendConfigFolder(out, home_variable);
    else if (StartsWith(base, kTemporaryVolume, skip))
        AppendTemporaryFolder(out);
    else
        skip = 0;
    // With no volume matched, skip is 0 and the whole base is copied. "PROGDIR:tmp/" becomes the
    // program folder followed by "tmp/".
    out.Append(base.c_str() + skip, base.Length() - skip);
}

TString& PathBuilder::BuildCPath(const char* name, PathID id) {
    // A name that points into the scratch buffer (a previous result passed back in) would be
    // overwritten by Truncate. The copy lies outside the buffer, so the call recurses only once.
    if (name && scratch.capacity && name >= scratch.buffer && name < scratch.buffer + scratch.capacity) {
        // The name is the previous result: keep a copy before overwriting it.
        const TString copy(name);
        return BuildCPath(copy.c_str(), id);
    }
    scratch.Truncate(0);
    AppendResolved(scratch, Base(id));
    scratch += name;
    return scratch;
}

}  // namespace KX
