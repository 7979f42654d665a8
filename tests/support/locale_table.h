// KXTest::LocaleTable — a loaded KX::Locale offered as the translation
// service (KX::LocaleService) that layouts and the game ask. The table only
// refers to the locale, which must outlive it.
#pragma once

#include "engine/app/app_services.h"
#include "engine/locale/locale.h"

namespace KXTest {

struct LocaleTable : KX::LocaleService {
    explicit LocaleTable(KX::Locale& l) : locale(l) {}
    void Refresh() override {}
    const KX::TString& GetByName(const char* text) override { return locale.GetByName(text); }
    const KX::TString& GetByNameDirect(const char* name) override { return locale.GetByNameDirect(name); }
    KX::Locale& locale;
};

}  // namespace KXTest
