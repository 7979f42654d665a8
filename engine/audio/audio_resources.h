// Registration of the audio resource types with a registry: "sounds" entries
// become KX::Sound payloads. ("music" entries are plain descriptors that the
// music manager streams from; RegisterMusicResources makes them.) Call before
// the registry reads "res.xml".
#pragma once

namespace KX {

class Resources;

void RegisterAudioResources(Resources& registry);

}  // namespace KX
