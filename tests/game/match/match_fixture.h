// Test support for the game's rules: a match host without window or audio
// that hands out voxel models built in code, records sounds and sub-state
// requests and lets the test set each seat's controls; and a level
// catalogue written into a temporary folder.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/settings.h"
#include "engine/voxel/voxel_model.h"
#include "game/rules/levels.h"
#include "game/rules/player_data.h"
#include "game/match/player_in_game.h"

namespace ZubrikTest {

using Zubrik::u32;

// A settings store of its own (the group and played counter register here).
class TestSettings : public KX::Settings {
public:
    TestSettings() : KX::Settings(nullptr) {}
};

// One 26 x 14 level image as text: 14 lines of 13 characters, '.' no brick,
// 'H' hard brick, any other letter a normal brick of a colour chosen by it.
std::vector<u32> LevelPixels(const std::vector<std::string>& rows);

// Writes a catalogue: "levels.xml" (scrambled) listing the images "lvlN" in
// order with the right checksum (or `checksum` when not 0) into `folder`.
void WriteCatalogue(const std::string& folder, const std::vector<std::vector<u32>>& images,
                    u32 checksum = 0, bool seal_wrong = false);

// A particle effect that records what the game asks of it.
class RecordingEffect : public KX::ParticleEffectInstance {
public:
    explicit RecordingEffect(std::string effect_name) : name(std::move(effect_name)) {}
    void Update(float dt) override { updated += dt; }
    void Render() override { ++renders; }
    void SetPosition(float x, float y, float z) override { position = {x, y, z}; }
    void SetMasterAlpha(float alpha) override { (void)alpha; }
    void Play() override { spawning = true; }
    void Restart(bool keep_particles) override {
        (void)keep_particles;
        spawning = true;
    }
    void ActivateSpawn(bool on) override { spawning = on; }

    std::string name;
    float updated = 0.0f;
    u32 renders = 0;
    KX::Vector3D<float> position;
    bool spawning = false;
};

class FakeMatch : public Zubrik::MatchHost {
public:
    // A match of `players` seats on `levels` (may be null).
    FakeMatch(u32 players, Zubrik::Levels* levels);
    ~FakeMatch() override;

    u32 NumPlayers() const override { return num_players; }
    Zubrik::PlayerInGame* Seat(u32 index) override {
        return index < seats.size() ? seats[index].get() : nullptr;
    }
    const KX::VoxelModel* PlayerModel(u32 index) const override { return &models[index]; }
    const KX::VoxelModel* ExtraModel(u32 kind) const override { return &extras[kind & 3]; }
    Zubrik::SeatControls Controls(u32 seat) override { return controls[seat & 1]; }
    void PlaySound(u32 seat, u32 sound) override { sounds.push_back({seat, sound}); }
    void ChangeToSubState(int id) override { substates.push_back(id); }
    void NextLevel() override { ++next_level_calls; }
    Zubrik::Levels* LevelCatalogue() override { return levels; }
    float BallSpeed() const override { return ball_speed; }
    KX::ParticleEffectInstance* CreateParticleEffect(const char* name) override {
        RecordingEffect* effect = new RecordingEffect(name);
        effects.push_back(effect);
        return effect;
    }

    // Runs every seat for `frames` frames of 1/60 s.
    void Run(u32 frames);
    // How often `sound` played for `seat`.
    u32 SoundCount(u32 seat, u32 sound) const;

    TestSettings settings;
    Zubrik::Players players;
    u32 num_players;
    Zubrik::Levels* levels;
    KX::VoxelModel models[3];
    KX::VoxelModel extras[4];
    Zubrik::SeatControls controls[2];
    std::vector<std::unique_ptr<Zubrik::PlayerInGame>> seats;
    struct Sound {
        u32 seat, sound;
    };
    std::vector<Sound> sounds;
    std::vector<int> substates;
    std::vector<RecordingEffect*> effects;  // owned by the seats
    u32 next_level_calls = 0;
    float ball_speed = 1.3f;
};

// Moves `ball` of `seat` as the seat's frame does at speed factor 1 for
// `seconds` of match time (BallSpeed::Travel, the slow-down extra heeded).
bool StepBall(Zubrik::PlayerInGame& seat, Zubrik::Ball& ball, float seconds);

}  // namespace ZubrikTest
