/*
 * Builds the game's screen layouts. It chooses the services to hand a new layout from the
 * application's, finds the file, preferring the layouts folder, and parses the XML into a new
 * Layout. Parser messages go to standard error whether or not loading succeeds. A failed load
 * deletes the layout, so the caller gets null and owns nothing.
 */
#include "engine/layout/layout_loader.h"

#include <cstdio>

#include "engine/app/game_manager.h"
#include "engine/foundation/files.h"
#include "engine/layout/layout_from_xml.h"
#include "engine/resources/resources.h"

namespace KX {

LayoutServices LayoutServicesFrom(const AppServices& app, bool with_managers) {
    LayoutServices s;
    if (with_managers) {
        s.sound = app.sound;
        s.music = app.music;
        s.scores = app.leaderboards;
    }
    s.locale = app.locale;
    s.particles = app.particles;
    return s;
}

TString LayoutPath(const char* file) {
    TString in_folder("layouts/");
    // A null file name becomes an empty string here.
    in_folder += file ? file : "";
    const TString path = Resources::Access()->ResourcePath(in_folder.c_str());
    if (ExistsFile(path.c_str()))
        return path;
    // The fallback path is returned without checking whether that file exists; a missing file
    // shows up as a failed load.
    return Resources::Access()->ResourcePath(file);
}

StateLayout* LoadStateLayout(const char* file, bool with_managers) {
    if (!file)
        return nullptr;
    Layout* layout = new Layout(LayoutServicesFrom(GameManager::Access()->Services(), with_managers));
    LayoutFromXML reader;
    const TString path = LayoutPath(file);
    const bool loaded = reader.Load(layout, path.c_str(), true);
    // What an author needs to mend ("FILE:LINE: ..."), also for a layout
    // that loaded with warnings.
    if (!reader.Messages().IsEmpty())
        std::fprintf(stderr, "%s", reader.Messages().c_str());
    if (!loaded) {
        delete layout;
        return nullptr;
    }
    return layout;
}

}  // namespace KX
