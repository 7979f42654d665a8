// Shared helpers of the layout tests: fakes for the services a layout calls
// (each logs what it was asked), and reading a layout from a text.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/app/app_services.h"
#include "engine/foundation/hash.h"
#include "engine/layout/layout.h"
#include "engine/layout/layout_from_xml.h"

namespace KXTest {

using Log = std::vector<std::string>;

// Decimal text of an id, used to build expected log lines such as "sound " + Id(HashOf("tick")).
inline std::string Id(KX::u32 id) { return std::to_string(id); }

// Only PlaySound writes to the log, as "sound <id>". ActivateSound returns the id it was given, so
// a layout that plays what it activated logs that same number. ActivateSoundResource yields no
// sound.
class LayoutFakeSound : public KX::SoundService {
public:
    // The log is not owned and must outlive the fake.
    explicit LayoutFakeSound(Log* l) : log(l) {}
    void Update() override {}
    void ClearSounds() override {}
    void Sleep() override {}
    void WakeUp() override {}
    void SetMasterVolume(float v) override { volume = v; }
    void SetSettingVolume(float) override {}
    KX::Sound* ActivateSoundResource(const char*) override { return nullptr; }
    KX::u32 ActivateSound(KX::u32 id) override { return id; }
    void PlaySound(KX::u32 id) override { log->push_back("sound " + Id(id)); }
    Log* log;
    float volume = 1.0f;
};

// Logs "music <id>" on play and "stop <id>" on stop, and ignores the stop flag; ActivateMusic
// returns its argument unchanged.
class LayoutFakeMusic : public KX::MusicService {
public:
    explicit LayoutFakeMusic(Log* l) : log(l) {}
    void Update() override {}
    void ClearSongs() override {}
    void Sleep() override {}
    void WakeUp() override {}
    void SetMasterVolume(float v) override { volume = v; }
    void SetSettingVolume(float) override {}
    KX::u32 ActivateMusic(KX::u32 id) override { return id; }
    void PlayMusic(KX::u32 id) override { log->push_back("music " + Id(id)); }
    void StopMusic(KX::u32 id, bool) override { log->push_back("stop " + Id(id)); }
    Log* log;
    float volume = 1.0f;
};

// Both lookups return a reference to scratch, which the next lookup overwrites, so a caller must
// copy the result before looking up again.
class LayoutFakeLocale : public KX::LocaleService {
public:
    void Refresh() override {}
    // "abc" returns "abc", "%%abc" returns "%abc", and "%abc" returns texts["abc"]; an unknown key
    // is inserted into texts by operator[] and yields empty text. Text must be non-null, and an
    // empty string takes the first branch.
    const KX::TString& GetByName(const char* text) override {
        if (text[0] != '%')
            scratch = text;
        else if (text[1] == '%')
            scratch = text + 1;
        else
            scratch = texts[text + 1].c_str();
        return scratch;
    }
    // Looks name up with no '%' handling; unknown names are added to texts with empty text.
    const KX::TString& GetByNameDirect(const char* name) override {
        scratch = texts[name].c_str();
        return scratch;
    }
    // Keys are stored without the leading '%'.
    std::map<std::string, std::string> texts;
    KX::TString scratch;
};

// Logs render, play, restart and spawn on/off, and keeps x and y from SetPosition while dropping z
// and alpha.
class LayoutFakeEffect : public KX::ParticleEffectInstance {
public:
    explicit LayoutFakeEffect(Log* l) : log(l) {}
    void Update(float) override {}
    void Render() override { log->push_back("particles render"); }
    void SetPosition(float x, float y, float) override {
        px = x;
        py = y;
    }
    void SetMasterAlpha(float) override {}
    void Play() override { log->push_back("particles play"); }
    void Restart(bool) override { log->push_back("particles restart"); }
    void ActivateSpawn(bool on) override { log->push_back(on ? "particles on" : "particles off"); }
    Log* log;
    float px = 0, py = 0;
};

class LayoutFakeParticles : public KX::ParticleService {
public:
    explicit LayoutFakeParticles(Log* l) : log(l) {}
    KX::ParticleEffectInstance* CreateEffect(KX::u32 id) override {
        // Only the id HashOf("sparks") gets an effect; any other id gets nullptr.
        if (id != KX::HashOf("sparks"))
            return nullptr;
        // Each call allocates a new effect that writes to the same log.
        return new LayoutFakeEffect(log);
    }
    Log* log;
};

// A layout bound to logging fakes.
struct FakeServices {
    // Declared first so it is constructed before the fakes below that store &log. Because they
    // keep that address, a copy of FakeServices would still log into the original.
    Log log;
    LayoutFakeSound sound{&log};
    LayoutFakeMusic music{&log};
    LayoutFakeLocale locale;
    LayoutFakeParticles particles{&log};
    // The returned struct holds raw pointers into this object, so a Layout built from it must not
    // outlive the FakeServices.
    KX::LayoutServices Services() {
        KX::LayoutServices s;
        s.sound = &sound;
        s.music = &music;
        s.locale = &locale;
        s.particles = &particles;
        return s;
    }
};

// Reads `body` wrapped in a layout element into `layout`; the animation
// "main" (else the first) is selected.
inline bool LoadBody(KX::Layout& layout, const std::string& body, std::string* messages = nullptr) {
    KX::LayoutFromXML reader;
    // Callers pass only items and animations; the layout element around them is added here.
    const std::string text = "<layout value=\"test\">\n" + body + "\n</layout>\n";
    const bool ok = reader.LoadFromString(&layout, text.c_str(), true);
    // Messages are copied whether or not the load succeeded, so a failing test can print the
    // reader's complaints.
    if (messages)
        *messages = reader.Messages().c_str();
    return ok;
}

inline std::string Var(KX::Layout& layout, const char* name) {
    // The pointer from FindVariable is dereferenced unchecked, so it must be non-null for name.
    return layout.FindVariable(name)->text.c_str();
}

inline float VarNum(KX::Layout& layout, const char* name) {
    // atof gives 0 for text that is not a number, so empty text reads as 0; "31.000000" reads as
    // 31.
    return static_cast<float>(std::atof(layout.FindVariable(name)->text.c_str()));
}

// The current values of animation item `name` of the current animation.
inline const KX::Layout_Values& ValuesOf(KX::Layout& layout, const char* name) {
    // A single shared empty value set, returned when there is no current animation or no item by
    // that name.
    static const KX::Layout_Values none;
    if (!layout.current_animation)
        return none;
    KX::Layout_AnimationItem* ai = layout.current_animation->GetAnimationItemByName(name);
    // The reference points into the animation item, so it reflects that item's later updates.
    return ai ? ai->current_values : none;
}

}  // namespace KXTest
