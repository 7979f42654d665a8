// libFuzzer harness for particle effect descriptions.
//
// Each input is read as a description (unscrambled and preprocessed as the
// game does), every emitter gets a sprite texture made once at start (so
// emitters run whatever texture name the input gives), and the effect is
// played, restarted and stepped for two seconds of frames, with sprites
// drawn into the shared batch through a recording stand-in of OpenGL.
// Reads and writes outside a buffer are caught by AddressSanitizer; an
// emitter holding more particles than its capacity traps.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/effects/particle_effect.h"
#include "engine/render/ral.h"
#include "engine/render/texture.h"
#include "engine/resources/resources.h"
#include "tests/support/recording_gl.h"

namespace {

// The sprite every emitter gets, uploaded once through the recording
// stand-in of OpenGL (which then stays installed).
KX::Texture2D* Sprite() {
    static KX::test::RecordingGL gl_stand_in;
    static KX::Texture2D* sprite = [] {
        KX::RAL::g_supports_non_pot_textures = 1;
        auto* t = new KX::Texture2D(1);
        t->CreateFromPixels(new KX::u32[4]{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, 2, 2, false);
        return t;
    }();
    return sprite;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KX::Texture2D* sprite = Sprite();
    static KX::Resources empty_registry;
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto* effect = new KX::ParticleEffect_Combi(1);
    effect->resources = &empty_registry;
    effect->CreateFromText(text.c_str(), "fuzz input");
    for (KX::ParticleEffect* e : effect->emitters)
        e->InitializeWith(sprite);
    effect->Play();
    for (int frame = 0; frame < 120; ++frame) {
        if (frame == 60)
            effect->Restart(frame & 1);
        effect->Update(1.0f / 60.0f);
        if (frame % 20 == 0)
            effect->Render();
        for (const KX::ParticleEffect* e : effect->emitters)
            if (e->LiveCount() > e->configuration.max_particles)
                __builtin_trap();
    }
    effect->Release();
    KX::test::Recorded().calls.clear();
    KX::test::Recorded().uploads.clear();
    return 0;
}
