// KX::PathBuilder — where every file of the program lives.
//
// Every file is named relative to one of ten base folders chosen by a
// KX::PathID. The bases are kept in the platform-neutral volume notation
// ("PROGDIR:res/", "ENVARC:Kxsoft/Zubrik/", "T:Kxsoft/Zubrik/") and turned
// into real folders each time a path is built:
//   "PROGDIR:"  the folder that holds the program file (from /proc/self/exe);
//               "PROGDIR:res/" is that folder's res/ when it has one, else the
//               res/ of the data folder the program's identity names (for an
//               installed game "../share/zubrik" beside its bin/), so both a
//               build tree and an installed game, under any prefix, find
//               their data.
//   "ENVARC:"   the per-user configuration folder: the application's home
//               variable when set ($ZUBRIK_HOME for the game; tests point it
//               at a private folder), else $XDG_CONFIG_HOME, else ~/.config.
//               Read at every use, never cached.
//   "T:"        the temporary folder: $TMPDIR, else /tmp.
// The per-user and temporary bases end in the maker's and the application's
// folders, which the program entry names (SetApplicationIdentity): the
// game's files live in ~/.config/Kxsoft/Zubrik/.
//
// One singleton builds every path into one scratch string: a returned path is
// valid only until the next path is built, and callers copy it before building
// another. Main thread only.
#pragma once

#include "engine/foundation/tstring.h"

namespace KX {

// Who the running program is; the program entry names it once at start-up.
// In folder names every space becomes "_".
struct ApplicationIdentity {
    const char* company_name = "";      // the maker, e.g. "Kxsoft"
    const char* application_name = "";  // the program, e.g. "Zubrik" (also the window title)
    const char* version = "";           // its release, e.g. "0.1.0" (the web requests' user agent)
    // The environment variable that replaces the per-user folder when set
    // (e.g. "ZUBRIK_HOME"); null or empty: none.
    const char* home_variable = nullptr;
    // The installed data folder, which holds res/: absolute, or relative to
    // the program's folder (e.g. "../share/zubrik" for a program in
    // <prefix>/bin/). Used when the program's folder has no res/ of its own;
    // null or empty: none.
    const char* data_folder = nullptr;
};

// The resource folder ("PROGDIR:res/" resolved), ending in "/":
// `program_folder` + "res/" when that is a folder, else the res/ of
// `data_folder` (absolute, or relative to `program_folder`) when that is a
// folder, else `program_folder` + "res/" all the same. `program_folder` ends
// in "/" or is empty; `data_folder` may be null.
TString ChooseResourcesFolder(const TString& program_folder, const char* data_folder);

// Selects a base folder. The values are stable.
enum class PathID : unsigned {
    Resources = 0,       // "PROGDIR:res/": read-only game data
    Documents = 1,       // "ENVARC:maker/app/"
    Temporary = 2,       // "T:maker/app/"
    TemporaryCache = 3,  // the same as Temporary
    Program = 4,         // "PROGDIR:"
    Assets = 5,          // "PROGDIR:res/"
    ProgramTemp = 6,     // "PROGDIR:tmp/"
    UserData = 7,        // the same as Documents: settings, scores, tutorials
    AsIs = 8,            // empty: the name is already a complete path
    Executable = 9,      // the folder of the program file
};
inline constexpr unsigned kPathIDCount = 10;

class PathBuilder {
public:
    // The singleton, constructed on first use and destroyed at program exit.
    static PathBuilder* Access();

    // Builds the base of `id` followed by `name` (null adds nothing) as a real
    // path and returns the scratch string holding it; the next build
    // overwrites it. For AsIs the name comes back unchanged.
    TString& BuildCPath(const char* name, PathID id);

    // The base of `id` in volume notation, ending in "/" or ":" or empty.
    // Lives as long as the singleton; changes only with the identity.
    const TString& Base(PathID id) const { return bases[static_cast<unsigned>(id)]; }

    // Names the program (the strings are copied): the per-user and temporary
    // bases become "ENVARC:maker/app/" and "T:maker/app/", the home
    // variable is honoured and the resource folder is chosen again with the
    // identity's data folder (ChooseResourcesFolder), from the next path on. Until it is called the
    // program has no name: those bases are "ENVARC:" and "T:" and no
    // variable replaces the per-user folder. The program entry calls it
    // before anything reads or writes a user file.
    void SetApplicationIdentity(const ApplicationIdentity& identity);
    // The per-user data folder of the XDG base directories, ending in "/":
    // the application's home variable when set (tests point it at a private
    // folder, as they do for the configuration), else $XDG_DATA_HOME when it
    // is an absolute path, else ~/.local/share/. Read at every call, never
    // cached; the caller appends its own folder ("zubrik/levels/").
    TString UserDataHome() const;
    // The names last set (empty before SetApplicationIdentity).
    const TString& CompanyName() const { return company_name; }
    const TString& ApplicationName() const { return application_name; }
    const TString& ApplicationVersion() const { return application_version; }

    PathBuilder(const PathBuilder&) = delete;
    PathBuilder& operator=(const PathBuilder&) = delete;

private:
    PathBuilder();
    ~PathBuilder() = default;

    // Appends the real folder for the volume that starts `base` (if any) and
    // the rest of `base` to `out`.
    void AppendResolved(TString& out, const TString& base) const;

    TString bases[kPathIDCount];
    TString company_name;
    TString application_name;
    TString application_version;
    TString home_variable;
    TString scratch;
    TString program_folder;    // "PROGDIR:" resolved, ends in "/" (or empty)
    TString resources_folder;  // "PROGDIR:res/" resolved, ends in "/"
};

// The full name of the program file, read once from /proc/self/exe and kept
// for the rest of the run; empty when it cannot be read. The reference lives
// until program exit.
const TString& GetExeFullName();

}  // namespace KX
