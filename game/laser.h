// Zubrik::Laser — the paddle's beam. While the fire control is held and the
// seat has energy, the beam grows upwards to the first brick above the paddle
// and burns it (hard bricks three times slower); burning costs energy, and
// the game runs in slow motion while the beam is on. Sparks spray from the
// beam's tip while it is out and run out when it is gone.
#pragma once

#include <memory>

#include "game/game_types.h"

#include "engine/app/app_services.h"
#include "engine/foundation/types.h"
#include "game/scene.h"

namespace KX {
class Resources;
}

namespace Zubrik {

class PlayerInGame;

class Laser {
public:
    explicit Laser(KX::Resources* resources);
    // Takes the particle effect the tip's sparks play (null: no sparks).
    void SetSparks(KX::ParticleEffectInstance* effect);
    void Reset();
    // One frame; `fire` is the seat's fire control.
    void Update(float dt, PlayerInGame& player, bool fire);
    // Needs a current OpenGL context.
    void Render();
    bool On() const { return length > 0.001f; }

    SceneVertexList beam;
    TextureRef texture;
    float length = 0.0f;
    float scroll = 0.0f;
    bool hitting_solid = false;
    float tip[3] = {0, 0, 0};  // where the sparks play
    std::unique_ptr<KX::ParticleEffectInstance> sparks;  // may be null
    bool sparks_spawning = false;
};

}  // namespace Zubrik
