// Registration of the effect resource types with a registry: "particles"
// entries become KX::ParticleEffect_Combi payloads. Call before the registry
// reads "res.xml".
#pragma once

namespace KX {

class Resources;

void RegisterEffectResources(Resources& registry);

}  // namespace KX
