// Locale lookups by hash in a table of 1,000 texts (target: at least ten
// million per second).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/foundation/hash.h"
#include "engine/locale/locale.h"
#include "engine/locale/locale_from_xml.h"

namespace {

void BM_LocaleLookupByHash(benchmark::State& state) {
    std::string xml = "<locale>";
    std::vector<KX::u32> keys;
    for (int i = 0; i < 1000; ++i) {
        const std::string key = "text_" + std::to_string(i);
        xml += "<" + key + " value=\"Text number " + std::to_string(i) + "\"/>";
        // Keys are hashed the same way the names were written into the XML, so each lookup finds
        // its text.
        keys.push_back(KX::GenerateHashFromString(key.c_str()));
    }
    xml += "</locale>";
    KX::Locale locale;
    KX::LocaleFromXML::LoadFromString(locale, xml.c_str());
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(locale.GetByHash(keys[i]).c_str());
        // A step of 7 shares no factor with 1000, so the index visits all 1000 keys out of order
        // before it repeats: 0, 7, 14 and so on.
        i = (i + 7) % keys.size();
    }
    // One lookup per iteration, so the items rate is lookups per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LocaleLookupByHash);

}  // namespace
