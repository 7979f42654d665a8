/*
 * Registers ParticleEffect_Combi as the factory that builds particle effect resources in the given
 * registry.
 */
#include "engine/effects/effects_resources.h"

#include "engine/effects/particle_effect.h"
#include "engine/resources/resources.h"

namespace KX {

void RegisterEffectResources(Resources& registry) {
    registry.SetFactory(ResourceType::ParticleEffect, &CreateTResource<ParticleEffect_Combi>);
}

}  // namespace KX
