#include "engine/layout/layout_loader.h"

#include "engine/app/game_manager.h"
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

StateLayout* LoadStateLayout(const char* file, bool with_managers) {
    if (!file)
        return nullptr;
    Layout* layout = new Layout(LayoutServicesFrom(GameManager::Access()->Services(), with_managers));
    LayoutFromXML reader;
    const TString path = Resources::Access()->ResourcePath(file);
    if (!reader.Load(layout, path.c_str(), true)) {
        delete layout;
        return nullptr;
    }
    return layout;
}

}  // namespace KX
