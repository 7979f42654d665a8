// Resource types of the render layer, and the music descriptors.
//
// The registry installs no payload types by itself: every subsystem registers
// the types it builds, and the program entry calls each registration during
// start-up, before the registry reads "res.xml" (Resources::Initialize). The
// render layer sits below the registry and cannot name it, so its
// registration lives here; subsystems above the registry (voxel models,
// sounds, particle effects) keep theirs in their own folders.
#pragma once

namespace KX {

class Resources;

// "textures" create Texture2D payloads, "fonts" create Font payloads.
void RegisterRenderResources(Resources& registry);
// "music" creates descriptors without a payload: the audio subsystem streams
// the file by name.
void RegisterMusicResources(Resources& registry);

}  // namespace KX
