/*
 * Installs CreateTResource<Sound> as the registry's factory for sound-type resources.
 */
#include "engine/audio/audio_resources.h"

#include "engine/audio/sound.h"
#include "engine/resources/resources.h"

namespace KX {

void RegisterAudioResources(Resources& registry) {
    registry.SetFactory(ResourceType::Sound, &CreateTResource<Sound>);
}

}  // namespace KX
