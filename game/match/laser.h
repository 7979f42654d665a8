// Zubrik::Laser — the paddle's beam. While the fire control is held and the
// seat has energy, the beam grows upwards to the first brick above the paddle
// and burns it (hard bricks three times slower); burning costs energy, and
// the game runs in slow motion while the beam is on. Sparks spray from the
// beam's tip while it is out and run out when it is gone.
//
// The laser reads the paddle and the seat's energy (LaserField), heats the
// brick it reaches in the grid, and reports through LaserEvents what the
// seat applies: a brick burnt through, energy spent, voxels in its way.
#pragma once

#include <memory>

#include "game/base/game_types.h"

#include "engine/app/app_services.h"
#include "engine/foundation/types.h"
#include "game/scene/scene.h"

namespace KX {
class Resources;
}

namespace Zubrik {

class Level;

// What the laser reads and heats during one Update.
struct LaserField {
    Level& level;      // the brick the beam reaches heats up
    float paddle_x;    // world units
    float paddle_y;    // world units
    bool dead;         // the seat is dead: the beam is gone at once
    float energy;      // the seat's laser energy; at 0 the beam retracts
};

class LaserEvents {
public:
    virtual ~LaserEvents() = default;
    // The brick at (column, row) burnt through.
    virtual void OnLaserBurntBrick(u32 column, u32 row) = 0;
    // The beam used `amount` of the seat's energy.
    virtual void OnLaserEnergyUsed(float amount) = 0;
    // The beam passes brick-world voxel (x, y): rubble there burns away.
    virtual void OnLaserCarve(int x, int y) = 0;
};

class Laser {
public:
    explicit Laser(KX::Resources* resources);
    // Takes the particle effect the tip's sparks play (null: no sparks).
    void SetSparks(KX::ParticleEffectInstance* effect);
    void Reset();
    // One frame of `dt` seconds; `fire` is the seat's fire control.
    void Update(float dt, const LaserField& field, bool fire, LaserEvents& events);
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
