/*
 * Loads a particle effect description by name and runs a private copy of it, so the shared
 * description stays as loaded. Draw starts the effect on its first call, then steps it in fixed
 * 1/60 s steps until its time reaches the frame's time plus the requested start time. It renders
 * the effect centred and scaled in window pixels. Only the copy's reference is kept, and the
 * destructor gives it back.
 */
#include "tools/viewer/particle_view.h"

#include <cstdio>

#include "engine/effects/particle_effect.h"
#include "engine/render/ral.h"

namespace Viewer {

namespace {

// The effect steps at the game's pace whatever the display does.
constexpr float kStep = 1.0f / 60.0f;

class ParticleView : public ViewerView {
public:
    ~ParticleView() override {
        if (effect)
            effect->Release();
    }

    // Describe and Draw dereference `effect`, so they need this to have returned true.
    bool Load(const std::vector<std::string>& args, const ViewerOptions& options, std::string& error) override {
        if (args.size() != 1) {
            error = "usage: particles NAME";
            return false;
        }
        name = args[0];
        KX::Resource* resource = nullptr;
        KX::ParticleEffect_Combi* description =
            ActivateNamedResource<KX::ParticleEffect_Combi>(name, "particle effect", resource, error);
        if (!description)
            return false;
        // A copy of its own, so the shared description stays as loaded.
        effect = description->CreateCopy();
        // The description's reference is dropped whether or not the copy was made, so on failure
        // nothing is held.
        description->Release();
        if (!effect) {
            error = "out of memory";
            return false;
        }
        file = resource->file_name.c_str();
        // An unset time (negative, -1 by default) starts from 0.
        start_time = options.time > 0.0f ? options.time : 0.0f;
        scale = options.scale;
        return true;
    }

    std::string Describe() const override {
        std::string out = "particles " + name + "\n  file " + file + "\n";
        char line[256];
        // The effect-wide line comes first, then one line per emitter with its configured limits.
        std::snprintf(line, sizeof line, "  %u emitters, animation speed %.2f\n", effect->emitters.Count(),
                      effect->anim_speed);
        out += line;
        for (KX::u32 i = 0; i < effect->emitters.Count(); ++i) {
            const KX::ParticleEffect* e = effect->emitters[i];
            const KX::ParticleConfiguration& c = e->file_configuration;
            std::snprintf(line, sizeof line,
                          "  emitter %u: up to %u particles, %.0f per second, life %.2f..%.2f s, texture %s%s\n", i,
                          c.max_particles, c.spawn_rate, c.life_time[0], c.life_time[1], c.texture_file_name.c_str(),
                          e->texture ? "" : " (missing: emitter off)");
            out += line;
        }
        return out;
    }

    void Draw(int width, int height, float seconds) override {
        // The effect sits at its origin, drawn in the middle of the window
        // with `scale` pixels per unit.
        if (!started) {
            // Playing starts once, at the origin, on the first frame rather than in Load.
            started = true;
            effect->PlayAt(KX::Vector3D<float>());
        }
        // Steps of 1/60 s up to the frame's time (the start time included).
        const float target = seconds + start_time;
        // The half-step margin stops rounding in `simulated` from dropping a step. With a start
        // time of 0.5, the first frame runs 30 steps and brings `simulated` to about 0.5.
        while (simulated + kStep * 0.5f <= target) {
            effect->Update(kStep);
            simulated += kStep;
        }
        KX::RAL::PushMatrix();
        // The origin moves to the window centre and units become `scale` pixels.
        KX::RAL::Translate3f(width * 0.5f, height * 0.5f, 0.0f);
        KX::RAL::Scalef(scale);
        effect->Render();
        KX::RAL::PopMatrix();
        // Depth writes are turned back on after the effect has rendered.
        KX::RAL::DepthMask(true);
    }

private:
    KX::ParticleEffect_Combi* effect = nullptr;
    std::string name;
    std::string file;
    float start_time = 0.0f;
    float scale = 1.0f;
    // Effect time reached so far, in whole steps; it only ever grows.
    float simulated = 0.0f;
    bool started = false;
};

}  // namespace

std::unique_ptr<ViewerView> CreateParticleView() { return std::make_unique<ParticleView>(); }

}  // namespace Viewer
