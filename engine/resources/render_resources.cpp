/*
 * Installs the registry factories: textures and fonts get payload-building TResource descriptors,
 * and music gets descriptors without a payload.
 */
#include "engine/resources/render_resources.h"

#include "engine/render/font.h"
#include "engine/render/texture.h"
#include "engine/resources/resources.h"

namespace KX {

void RegisterRenderResources(Resources& registry) {
    registry.SetFactory(ResourceType::Texture, &CreateTResource<Texture2D>);
    registry.SetFactory(ResourceType::Font, &CreateTResource<Font>);
}

void RegisterMusicResources(Resources& registry) {
    registry.SetFactory(ResourceType::Music, &CreateMusicResource);
}

}  // namespace KX
