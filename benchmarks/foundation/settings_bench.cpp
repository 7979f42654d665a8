// Costs that used to grow with the square of the input: loading a settings
// file with very many keys (every key was looked up linearly), saving a very
// long value, and appending to a string one byte at a time (strings grew 32
// bytes per step, copying the whole text each time).
//
// The files go to a private temporary folder named by ZUBRIK_HOME; the real
// per-user folder is never touched.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "engine/foundation/files.h"
#include "engine/foundation/path_builder.h"
#include "engine/foundation/settings.h"
#include "engine/foundation/tstring.h"

namespace {

// A store of its own, built like the program's.
class BenchStore : public KX::Settings {
public:
    BenchStore() : KX::Settings(nullptr) {}
};

// A fresh per-user folder for the whole run, removed at exit.
class BenchHome {
public:
    BenchHome() {
        KX::ApplicationIdentity identity;
        identity.company_name = "Kxsoft";
        identity.application_name = "Zubrik";
        identity.home_variable = "ZUBRIK_HOME";
        KX::PathBuilder::Access()->SetApplicationIdentity(identity);
        char pattern[] = "/tmp/zubrik-bench-XXXXXX";
        if (mkdtemp(pattern)) {
            path = pattern;
            setenv("ZUBRIK_HOME", pattern, 1);
        }
    }
    ~BenchHome() {
        if (!path.empty()) {
            const std::string leftovers[] = {path + "/Kxsoft/Zubrik/settings.dat",
                                                        path + "/Kxsoft/Zubrik", path + "/Kxsoft", path};
            for (const std::string& p : leftovers) {
                unlink(p.c_str());
                rmdir(p.c_str());
            }
        }
    }
    std::string path;
};

BenchHome& Home() {
    static BenchHome home;
    return home;
}

void WriteSettingsFile(const std::string& text) {
    KX::SaveFile("settings.dat", reinterpret_cast<const unsigned char*>(text.data()),
                 static_cast<unsigned>(text.size()), KX::PathID::UserData);
}

// Loading "settings.dat" with `range(0)` keys.
void BM_SettingsLoadManyKeys(benchmark::State& state) {
    if (Home().path.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const int keys = static_cast<int>(state.range(0));
    std::string text = "<settings>";
    for (int i = 0; i < keys; ++i)
        text += "<key_" + std::to_string(i) + " value=\"" + std::to_string(i) + "\"/>";
    text += "</settings>";
    WriteSettingsFile(text);
    for (auto _ : state) {
        BenchStore store;
        store.Load();
        benchmark::DoNotOptimize(store.values.Count());
    }
    state.SetItemsProcessed(state.iterations() * keys);
}
BENCHMARK(BM_SettingsLoadManyKeys)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Saving a store whose one extra value is `range(0)` bytes long.
void BM_SettingsSaveLongValue(benchmark::State& state) {
    if (Home().path.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    BenchStore store;
    store.RegisterValue("long_value", std::string(static_cast<size_t>(state.range(0)), 'v').c_str());
    for (auto _ : state)
        store.Save();
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SettingsSaveLongValue)->Arg(64 << 10)->Arg(2 << 20)->Unit(benchmark::kMillisecond);

// Appending `range(0)` bytes to a string one at a time.
void BM_TStringAppendByte(benchmark::State& state) {
    const int64_t bytes = state.range(0);
    for (auto _ : state) {
        KX::TString text;
        for (int64_t i = 0; i < bytes; ++i)
            text += static_cast<char>('a' + i % 26);
        benchmark::DoNotOptimize(text.c_str());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_TStringAppendByte)->Arg(64 << 10)->Arg(2 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
