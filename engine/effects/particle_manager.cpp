/*
 * Implements the particle service on top of "particles" resources. CreateEffect looks the resource
 * up by id, asks it for a copy with particles of its own, and wraps that copy in an instance that
 * holds the copy's single reference. Each instance method forwards to that copy, and the
 * destructor releases it.
 */
#include "engine/effects/particle_manager.h"

#include <new>

#include "engine/effects/particle_effect.h"
#include "engine/render/ral.h"
#include "engine/resources/resources.h"

namespace KX {

ParticleEffectInstance_Combi::ParticleEffectInstance_Combi(ParticleEffect_Combi* owned) : effect(owned) {}

// Balances the one reference that CreateCopy handed over, so each instance frees its own copy and
// never the resource.
ParticleEffectInstance_Combi::~ParticleEffectInstance_Combi() { effect->Release(); }

void ParticleEffectInstance_Combi::Update(float dt) { effect->Update(dt); }

void ParticleEffectInstance_Combi::Render() {
    effect->Render();
    // Callers expect no culling and no depth test or writes afterwards.
    RAL::DisableRenderFlag(RAL::RenderFlag_DepthTest);
}

void ParticleEffectInstance_Combi::SetPosition(float x, float y, float z) { effect->position = {x, y, z}; }

void ParticleEffectInstance_Combi::SetMasterAlpha(float alpha) { effect->master_alpha = alpha; }

void ParticleEffectInstance_Combi::Play() { effect->Play(); }

void ParticleEffectInstance_Combi::Restart(bool keep_particles) { effect->Restart(keep_particles); }

void ParticleEffectInstance_Combi::ActivateSpawn(bool on) { effect->ActivateSpawn(on); }

// A null registry falls back to Resources::Access().
ParticleManager::ParticleManager(Resources* registry) : resources(registry ? registry : Resources::Access()) {}

ParticleEffectInstance* ParticleManager::CreateEffect(u32 id) {
    ParticleEffect_Combi* description = resources->ActivateAs<ParticleEffect_Combi>(id);
    if (!description)
        return nullptr;
    // Copying leaves the resource's description untouched and gives each caller separate
    // particles; the copy is loaded but not spawning.
    ParticleEffect_Combi* copy = description->CreateCopy();
    if (!copy)
        return nullptr;
    ParticleEffectInstance_Combi* instance = new (std::nothrow) ParticleEffectInstance_Combi(copy);
    // If the wrapper cannot be allocated, the copy's reference is dropped here and null is
    // returned, so nothing leaks.
    if (!instance)
        copy->Release();
    return instance;
}

}  // namespace KX
