// KX::ParticleManager — the particle-effect service of the screens: each
// request makes a running instance of a "particles" resource with particles
// of its own, so several screens (or items) can show the same effect at
// once. The resource keeps the description; instances copy it.
//
// Main thread only; instances must be deleted before the manager.
#pragma once

#include "engine/app/app_services.h"
#include "engine/foundation/types.h"

namespace KX {

class ParticleEffect_Combi;
class Resources;

// One running effect; owns one reference to its own ParticleEffect_Combi.
class ParticleEffectInstance_Combi : public ParticleEffectInstance {
public:
    // Takes over the reference `effect` holds.
    explicit ParticleEffectInstance_Combi(ParticleEffect_Combi* effect);
    ~ParticleEffectInstance_Combi() override;

    void Update(float dt) override;
    void Render() override;
    void SetPosition(float x, float y, float z) override;
    void SetMasterAlpha(float alpha) override;
    void Play() override;
    void Restart(bool keep_particles) override;
    void ActivateSpawn(bool on) override;

    ParticleEffect_Combi* Effect() const { return effect; }

private:
    ParticleEffect_Combi* effect;
};

class ParticleManager : public ParticleService {
public:
    // Effects come from `registry` (null: Resources::Access()).
    explicit ParticleManager(Resources* registry = nullptr);

    ParticleEffectInstance* CreateEffect(u32 id) override;

private:
    Resources* resources;
};

}  // namespace KX
