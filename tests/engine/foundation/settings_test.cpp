/*
 * Tests the settings store: default registration, text and typed setters, listener effects,
 * loading and saving the markup-style settings file, escaping, save-failure reports, and groups
 * packed as Base64 into one value. Each fixture test gets a fresh temporary home, and FilePath
 * points at the settings file inside it. TestStore builds a store of its own with the game's
 * defaults hook, so no test shares state with the singleton. RecordingListener turns each effect
 * into a string in calls, so one vector comparison checks both which effects ran and their order.
 */
#include "engine/foundation/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/additional_settings_info.h"
#include "engine/foundation/files.h"
#include "engine/foundation/hash.h"
#include "tests/support/temp_home.h"

namespace {

using KX::Settings;

// The game's hook: "fullscreen" defaults to off.
void GameDefaults(Settings& settings) {
    // The engine default is "1", as the test without a hook shows, yet this "0" wins and is saved
    // first; because RegisterValue keeps the first default, the hook must run before the engine
    // registers its own keys.
    settings.RegisterValue("fullscreen", "0");
}

// A store of its own per test, built like the singleton.
class TestStore : public Settings {
public:
    // The default argument gives every TestStore the game hook; passing nullptr leaves only the
    // engine's defaults.
    explicit TestStore(DefaultsHook hook = GameDefaults) : Settings(hook) {}
};

// Records every effect in order.
class RecordingListener : public KX::SettingsListener {
public:
    void OnFullscreen(bool fullscreen) override { calls.push_back(fullscreen ? "fullscreen:1" : "fullscreen:0"); }
    // Ignores its argument and reports display_fullscreen, which the toggle test changes to steer
    // what the store believes the display shows.
    bool IsFullscreen(bool) const override { return display_fullscreen; }
    void OnLanguage() override { calls.push_back("language"); }
    void OnSoundVolume(float volume) override { calls.push_back("sound:" + Number(volume)); }
    void OnMusicVolume(float volume) override { calls.push_back("music:" + Number(volume)); }

    // Uses the stream's default float format, so 0.5 prints as "0.5" and 0.25 as "0.25", matching
    // the expected call strings.
    static std::string Number(float volume) {
        std::ostringstream text;
        text << volume;
        return text.str();
    }

    // The failure test saves twice and expects exactly one message here.
    void OnSaveFailed(const char* message) override { save_failures.push_back(message); }

    std::vector<std::string> calls;
    std::vector<std::string> save_failures;
    bool display_fullscreen = false;
};

class SettingsTest : public ::testing::Test {
protected:
    std::string FilePath() const { return home.Path() + "/Kxsoft/Zubrik/settings.dat"; }
    void WriteFile(const std::string& text) const {
        // The temporary home starts empty, so the folders must be created before the file can be
        // written.
        KX::MakePathForFile(KX::TString(FilePath().c_str()));
        std::ofstream(FilePath(), std::ios::binary) << text;
    }
    std::string ReadFile() const {
        std::ifstream in(FilePath(), std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    KXTest::TempHome home;
};

// The cases pin the rule: "10", "yes" and "ja" are true through their first character, "2" and
// "no" are false, "true" counts in any case but only whole ("truex" and "tru" fail), and a leading
// space, the empty text and null are all false.
TEST(SettingToBool, TheBooleanRule) {
    const struct {
        const char* text;
        bool value;
    } cases[] = {
        {"1", true},     {"yes", true},  {"Y", true},     {"y", true},      {"J", true},   {"ja", true},
        {"true", true},  {"TRUE", true}, {"TrUe", true},  {"10", true},     {"0", false},  {"", false},
        {"no", false},   {"2", false},   {"truex", false}, {"tru", false},  {"false", false},
        {" 1", false},   {nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KX::SettingToBool(c.text), c.value) << (c.text ? c.text : "(null)");
}

TEST_F(SettingsTest, AStoreSavedRightAfterConstruction) {
    // Load never runs, so the file holds the game's fullscreen first and then the engine keys in
    // registration order, not_loaded stays true, and both volumes start at 1.
    TestStore store;
    store.Save();
    EXPECT_EQ(ReadFile(),
              "<settings><fullscreen value=\"0\"/><sound value=\"1\"/><music value=\"1\"/>"
              "<language value=\"en\"/><lastupdatecheck value=\"0\"/><display_mode_id value=\"0\"/>"
              "<show_fps value=\"0\"/></settings>");
    EXPECT_TRUE(store.not_loaded);
    EXPECT_FLOAT_EQ(store.sound_volume, 1.0f);
    EXPECT_FLOAT_EQ(store.music_volume, 1.0f);
}

TEST_F(SettingsTest, TheSingletonHoldsTheEngineKeys) {
    // Access returns the same pointer on each call, and every engine key must be findable by its
    // hash.
    Settings* settings = Settings::Access();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(Settings::Access(), settings);
    const char* const keys[] = {"fullscreen", "sound", "music", "language", "lastupdatecheck", "display_mode_id",
                                "show_fps"};
    for (const char* key : keys)
        EXPECT_NE(settings->Find(KX::HashOf(key)), nullptr) << key;
    EXPECT_STREQ(settings->Get("language").c_str(), "en");
}

TEST_F(SettingsTest, WithoutTheGameHookTheEngineDefaultsApply) {
    // Without the hook, fullscreen keeps the engine's "1" and is the third of the seven values.
    TestStore store(nullptr);
    EXPECT_STREQ(store.Get("fullscreen").c_str(), "1");
    ASSERT_EQ(store.values.Count(), 7u);
    EXPECT_STREQ(store.values[2]->name.c_str(), "fullscreen");
}

TEST_F(SettingsTest, RegisterKeepsTheFirstDefault) {
    TestStore store;
    // A second registration of the same name returns the existing entry and keeps "0.3"; a null
    // default registers an empty value.
    KX::Settings_Value* first = store.RegisterValue("camera", "0.3");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(store.RegisterValue("camera", "0.9"), first);
    EXPECT_STREQ(store.Get("camera").c_str(), "0.3");
    KX::Settings_Value* empty = store.RegisterValue("username", nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->value.IsEmpty());
    // Lookup by hash and by name reach the same stored text.
    EXPECT_EQ(store.Get(KX::HashOf("camera")), first->value);
}

TEST_F(SettingsTest, SetChangesOnlyRegisteredKeysAndAppliesTheirEffects) {
    TestStore store;
    RecordingListener listener;
    store.SetListener(&listener);

    // Set returns true only when the stored text changes; for sound it also updates sound_volume
    // and calls OnSoundVolume.
    EXPECT_TRUE(store.Set("sound", "0.5"));
    EXPECT_FLOAT_EQ(store.sound_volume, 0.5f);
    EXPECT_EQ(listener.calls, std::vector<std::string>{"sound:0.5"});
    // The same text again counts as no change: false, and no effect runs.
    EXPECT_FALSE(store.Set("sound", "0.5")) << "an unchanged value";
    EXPECT_EQ(listener.calls.size(), 1u);

    // Unknown keys are refused, and Get for them returns a reference to the shared EmptyStringDyn
    // rather than a new empty string.
    EXPECT_FALSE(store.Set("nosuchkey", "1"));
    EXPECT_EQ(&store.Get("nosuchkey"), &KX::EmptyStringDyn);
    EXPECT_TRUE(store.Get("nosuchkey").IsEmpty());

    EXPECT_TRUE(store.Set("music", "0.25"));
    EXPECT_TRUE(store.Set("language", "de"));
    EXPECT_TRUE(store.Set("fullscreen", "yes"));
    // show_fps changes, but it has no listener effect, so the call list ends with fullscreen:1;
    // "yes" passes the boolean rule.
    EXPECT_TRUE(store.Set("show_fps", "1"));
    EXPECT_EQ(listener.calls,
              (std::vector<std::string>{"sound:0.5", "music:0.25", "language", "fullscreen:1"}));
    EXPECT_FLOAT_EQ(store.music_volume, 0.25f);

    // A null text stores an empty value, and that still counts as a change.
    EXPECT_TRUE(store.Set("language", static_cast<const char*>(nullptr)));
    EXPECT_TRUE(store.Get("language").IsEmpty());
}

TEST_F(SettingsTest, TypedSettersFormatTheirText) {
    TestStore store;
    // The key must be registered first, since Set refuses unknown keys; each captureless lambda
    // converts to the function pointer in the table.
    store.RegisterValue("number", "");
    const struct {
        bool (*set)(TestStore&);
        const char* text;
    } cases[] = {
        {[](TestStore& s) { return s.Set("number", 0.3f); }, "0.300000"},
        {[](TestStore& s) { return s.Set("number", 4000000000u); }, "4000000000"},
        {[](TestStore& s) { return s.Set("number", -12); }, "-12"},
        {[](TestStore& s) { return s.Set("number", true); }, "1"},
        {[](TestStore& s) { return s.Set("number", false); }, "0"},
        {[](TestStore& s) { return s.Set("number", KX::TString("text")); }, "text"},
    };
    // Each case overwrites the previous text: a float gets six decimals, an unsigned above the int
    // range stays whole, and bools become "1" and "0".
    for (const auto& c : cases) {
        EXPECT_TRUE(c.set(store)) << c.text;
        EXPECT_STREQ(store.Get("number").c_str(), c.text);
    }
}

TEST_F(SettingsTest, ToggleFullscreenAsksTheDisplay) {
    TestStore store;
    // Without a listener the stored "0" stands for the current state, so the toggle stores "1" and
    // reports a change.
    EXPECT_TRUE(store.ToggleFullscreen()) << "without a listener the stored flag counts";
    EXPECT_STREQ(store.Get("fullscreen").c_str(), "1");

    RecordingListener listener;
    listener.display_fullscreen = false;  // the display disagrees with the setting
    store.SetListener(&listener);
    // With a listener, the display's answer decides: it reports windowed, so the toggle asks for
    // fullscreen, which "1" already holds, and Set returns false with no effect.
    EXPECT_FALSE(store.ToggleFullscreen()) << "already \"1\": nothing changes";
    listener.display_fullscreen = true;
    // Now the display reports fullscreen, so the toggle asks for "0", which changes the value and
    // calls OnFullscreen(false).
    EXPECT_TRUE(store.ToggleFullscreen());
    EXPECT_STREQ(store.Get("fullscreen").c_str(), "0");
    EXPECT_EQ(listener.calls, std::vector<std::string>{"fullscreen:0"});
}

TEST_F(SettingsTest, LoadReadsOverTheDefaultsAndKeepsUnknownKeys) {
    // The file empties sound, changes music and language, adds a key the store does not know, and
    // gives show_fps no value attribute.
    WriteFile("<settings><sound value=\"\"/><music value=\"0.75\"/><language value=\"fr\"/>"
              "<future_key value=\"42\"/><show_fps/></settings>");
    TestStore store;
    // These values set before Load are replaced: sound by its default because its entry is empty,
    // and show_fps because its entry has no value.
    store.Set("sound", "0.2");
    store.Set("show_fps", "1");
    RecordingListener listener;
    store.SetListener(&listener);
    store.Load();

    EXPECT_FALSE(store.not_loaded);
    EXPECT_STREQ(store.Get("sound").c_str(), "1") << "an empty entry restores the default";
    EXPECT_STREQ(store.Get("show_fps").c_str(), "0") << "a missing attribute reads as empty";
    EXPECT_STREQ(store.Get("music").c_str(), "0.75");
    EXPECT_FLOAT_EQ(store.music_volume, 0.75f);
    // The unknown key is kept as a value of its own.
    EXPECT_STREQ(store.Get("future_key").c_str(), "42");
    // Every value is applied once, in store order, after parsing.
    EXPECT_EQ(listener.calls,
              (std::vector<std::string>{"fullscreen:0", "sound:1", "music:0.75", "language"}));

    // When saving, kept unknown keys come after the registered ones, so future_key directly
    // follows show_fps and precedes the closing tag.
    store.Save();
    const std::string saved = ReadFile();
    EXPECT_NE(saved.find("<show_fps value=\"0\"/><future_key value=\"42\"/></settings>"), std::string::npos)
        << saved;
}

TEST_F(SettingsTest, MissingOrBrokenFilesLeaveTheDefaults) {
    // Cases: no file, an empty file, a cut-off file and one without tags; the no-file case must
    // come first, since a file written by WriteFile stays for later rounds.
    const char* const files[] = {nullptr, "", "<settings><sound value=\"0.1\"", "garbage without tags"};
    for (const char* file : files) {
        SCOPED_TRACE(file ? file : "(no file)");
        if (file)
            WriteFile(file);
        TestStore store;
        store.Set("language", "de");
        store.Load();
        // In every case the "de" set before Load is back to "en", so Load restores the defaults
        // before it reads.
        EXPECT_STREQ(store.Get("language").c_str(), "en");
        // not_loaded is true only when the file is missing or empty; a non-empty file counts as
        // loaded even if it gives no usable entry.
        EXPECT_EQ(store.not_loaded, file == nullptr || *file == 0);
    }
}

TEST_F(SettingsTest, ValuesWithMarkupCharactersSurviveASaveAndALoad) {
    // The values hold quotes, angle brackets, ampersands, tabs and line breaks, and one text would
    // close the attribute and add an element if it were written raw.
    const char* const values[] = {
        "say \"hi\"", "a<b", "fish & chips", "&amp; stays &amp;", "<settings>", "tab\there",
        "two\nlines\r\n", "'single'", "x > y", "\"/><injected value=\"1\"/>",
    };
    TestStore writer;
    writer.RegisterValue("username", "");
    writer.RegisterValue("injected", "0");
    for (const char* value : values) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(writer.Set("username", value));
        writer.Save();
        // A fresh reader each round loads the file the writer just overwrote, so nothing carries
        // over from the previous value.
        TestStore reader;
        reader.RegisterValue("username", "");
        reader.RegisterValue("injected", "0");
        reader.Load();
        EXPECT_STREQ(reader.Get("username").c_str(), value);
        // "injected" keeping "0" and the equal value counts show that the saved text created no
        // extra key.
        EXPECT_STREQ(reader.Get("injected").c_str(), "0");
        EXPECT_EQ(reader.values.Count(), writer.values.Count());
    }
}

TEST_F(SettingsTest, DefaultsRestoresEveryValueWithoutApplying) {
    TestStore store;
    RecordingListener listener;
    store.Set("sound", "0.1");
    store.Set("language", "it");
    store.SetListener(&listener);
    // Every value returns to its default, including the cached sound_volume, but no listener
    // effect runs.
    store.Defaults();
    EXPECT_STREQ(store.Get("sound").c_str(), "1");
    EXPECT_STREQ(store.Get("language").c_str(), "en");
    EXPECT_FLOAT_EQ(store.sound_volume, 1.0f);
    EXPECT_TRUE(listener.calls.empty());
}

// A group with two counters and a name, as the game's statistics use it.
class Statistics : public KX::AdditionalSettingsInfo {
public:
    // Registers the group under "statistics" in the owner with an empty default, then the group's
    // three values.
    explicit Statistics(Settings& owner) : AdditionalSettingsInfo("statistics", owner) {
        RegisterValue("shots", "0");
        RegisterValue("extras", "0");
        RegisterValue("title", "");
    }
    // Moves the fields into the group's values when store is true and back when it is false;
    // strtoul gives 0 for text that is not a number, and set_get_calls counts every call.
    void SetGet(bool store) override {
        ++set_get_calls;
        if (store) {
            Set("shots", shots);
            Set("extras", extras);
            Set("title", title.c_str());
        } else {
            shots = static_cast<unsigned>(std::strtoul(Get("shots").c_str(), nullptr, 10));
            extras = static_cast<unsigned>(std::strtoul(Get("extras").c_str(), nullptr, 10));
            title = Get("title").c_str();
        }
    }

    unsigned shots = 0;
    unsigned extras = 0;
    std::string title;
    int set_get_calls = 0;
};

TEST_F(SettingsTest, GroupsRoundTripThroughTheOwnerAndItsFile) {
    TestStore owner;
    {
        // The inner block ends before the reload, so the first group is destroyed and only the
        // saved file connects the two halves.
        Statistics stats(owner);
        EXPECT_TRUE(owner.Get("statistics").IsEmpty()) << "registered with an empty default";
        stats.shots = 1234;
        stats.extras = 7;
        stats.title = "Brick \"Breaker\" <&>";
        // The fields reach the stored text, so ToSettings collects them and packs the group into
        // one text under "statistics".
        stats.ToSettings();
        const std::string stored = owner.Get("statistics").c_str();
        EXPECT_FALSE(stored.empty());
        // Only Base64 characters appear, so the title's quotes and markup never appear raw in the
        // owner's value.
        EXPECT_EQ(stored.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos)
            << "stored as Base64";
        owner.Save();
    }
    TestStore reloaded;
    Statistics restored(reloaded);
    reloaded.Load();
    // FromSettings must run after Load, since the group reads its text from the owner's
    // "statistics" value.
    restored.FromSettings();
    EXPECT_EQ(restored.shots, 1234u);
    EXPECT_EQ(restored.extras, 7u);
    EXPECT_EQ(restored.title, "Brick \"Breaker\" <&>");
}

TEST_F(SettingsTest, UnreadableGroupTextsKeepTheGroupsValues) {
    TestStore owner;
    Statistics stats(owner);
    stats.shots = 5;
    stats.ToSettings();
    std::string stored = owner.Get("statistics").c_str();

    // An empty text, a text that is not Base64 and the first half of a valid text.
    const std::string broken[] = {"", "not base64 at all!", stored.substr(0, stored.size() / 2)};
    for (const std::string& text : broken) {
        SCOPED_TRACE(text);
        owner.Set("statistics", text.c_str());
        stats.shots = 99;
        const int calls = stats.set_get_calls;
        stats.FromSettings();
        EXPECT_EQ(stats.set_get_calls, calls + 1) << "SetGet(false) runs regardless";
        // Trace: the field is set to 99, decoding fails, so the group's stored values still hold
        // "5", and SetGet(false) reads that 5 back over the 99.
        EXPECT_EQ(stats.shots, 5u) << "the group's values are unchanged";
    }
}

}  // namespace

namespace {

// Settings that cannot be saved: the game still ends normally, so the player
// must be told. The first failure is reported once, with the path and the
// reason, on standard error and to the listener; later saves stay silent.
TEST_F(SettingsTest, AFailedSaveIsReportedOnceWithPathAndReason) {
    struct Case {
        const char* what;
        void (*prepare)(const std::string& home, const std::string& file);
        const char* reason;
    };
    // Three ways to make saving impossible: the file path is a folder, the file path is a FIFO, or
    // the first folder on the way is a regular file, whose reason is the system's error text.
    const Case cases[] = {
        {"settings.dat is a folder",
         [](const std::string&, const std::string& file) { KX::mkpath(file.c_str(), 0755); }, "it is a folder"},
        {"settings.dat is a FIFO",
         [](const std::string&, const std::string& file) {
             KX::MakePathForFile(KX::TString(file.c_str()));
             mkfifo(file.c_str(), 0644);
         },
         "it is not a regular file"},
        {"the user folder is a file",
         [](const std::string& home, const std::string&) {
             std::ofstream(home + "/Kxsoft", std::ios::binary) << "x";
         },
         "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds its own temporary home inside the loop, so the broken path of one case
        // cannot affect the next.
        KXTest::TempHome fresh;
        const std::string file = fresh.Path() + "/Kxsoft/Zubrik/settings.dat";
        c.prepare(fresh.Path(), file);
        TestStore store;
        RecordingListener listener;
        store.SetListener(&listener);
        store.Set("language", "de");
        testing::internal::CaptureStderr();
        // Saving twice checks that only the first failure is reported.
        store.Save();
        store.Save();
        const std::string err = testing::internal::GetCapturedStderr();
        // The message carries the full path and the reason; standard error adds a program-name
        // prefix and a newline, while the listener and save_error get it without them.
        const std::string expected = "cannot save the settings to " + file + ": " + c.reason;
        EXPECT_EQ(err, "zubrik: " + expected + "\n");
        ASSERT_EQ(listener.save_failures.size(), 1u);
        EXPECT_EQ(listener.save_failures[0], expected);
        EXPECT_EQ(std::string(store.save_error.c_str()), expected);
        // The listener is declared after the store and so is destroyed first; detaching it here
        // keeps the store from holding its address past that point.
        store.SetListener(nullptr);
    }
}

// A FIFO where settings.dat should be used to block the start for ever.
TEST_F(SettingsTest, LoadRefusesAFifoWithAMessageAndKeepsTheDefaults) {
    KX::MakePathForFile(KX::TString(FilePath().c_str()));
    ASSERT_EQ(mkfifo(FilePath().c_str(), 0644), 0);
    TestStore store;
    store.Set("language", "de");
    // Opening a FIFO for reading can block until a writer appears; the alarm kills the process
    // after 20 seconds, so a hang fails instead of stalling the run, and alarm(0) cancels it.
    alarm(20);
    testing::internal::CaptureStderr();
    store.Load();
    const std::string err = testing::internal::GetCapturedStderr();
    alarm(0);
    EXPECT_STREQ(store.Get("language").c_str(), "en");
    // The FIFO is refused, so the defaults remain, "de" is reset to "en", and the store counts as
    // not loaded.
    EXPECT_TRUE(store.not_loaded);
    EXPECT_NE(err.find(FilePath() + ": it is not a regular file"), std::string::npos) << err;
}

// A file with many keys (a damaged or hostile one) loads completely and
// survives a save; lookups by key find each of them.
TEST_F(SettingsTest, AFileWithManyKeysLoadsWhole) {
    constexpr int kKeys = 20000;
    std::string text = "<settings>";
    for (int i = 0; i < kKeys; ++i)
        text += "<k" + std::to_string(i) + " value=\"" + std::to_string(i * 7) + "\"/>";
    text += "<sound value=\"0.25\"/></settings>";
    WriteFile(text);
    // Keys are told apart by their 32-bit hash only: a later key whose hash
    // equals an earlier one's sets that value.
    std::map<KX::u32, std::string> expected;
    // The expected map is keyed by hash, so names with equal hashes fold into one entry, just as
    // in the store; the value count is therefore 7 plus the distinct hashes.
    for (int i = 0; i < kKeys; ++i)
        expected[KX::GenerateHashFromString(("k" + std::to_string(i)).c_str())] = std::to_string(i * 7);
    TestStore store;
    store.Load();
    EXPECT_EQ(store.values.Count(), 7u + expected.size());
    // A step of 997 samples about twenty keys across the range.
    for (int i = 0; i < kKeys; i += 997) {
        const std::string key = "k" + std::to_string(i);
        EXPECT_EQ(std::string(store.Get(key.c_str()).c_str()), expected[KX::GenerateHashFromString(key.c_str())]);
    }
    // The sound entry after all the generated keys still applies its effect.
    EXPECT_FLOAT_EQ(store.sound_volume, 0.25f);
    store.Save();
    const std::string saved = ReadFile();
    EXPECT_NE(saved.find("<k0 value=\"0\"/><k1 value=\"7\"/>"), std::string::npos);
    // "</settings>" has 11 characters, so it must be the last text in the file.
    EXPECT_EQ(saved.size() - saved.rfind("</settings>"), 11u);
    // One '<' per value element plus the opening and closing settings tags, so no saved value
    // contains a raw '<'.
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '<'), static_cast<long>(store.values.Count()) + 2);
}

}  // namespace
