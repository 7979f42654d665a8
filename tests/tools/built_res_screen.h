// Test support for drawing the game's layouts with its built resources: the
// resource registry reads the build's res/ folder, and the screen, viewport
// and render layer cover a width x height window (from its top left).
#pragma once

#include <string>

#include "engine/render/display_metrics.h"
#include "engine/render/ral.h"
#include "engine/resources/render_resources.h"
#include "engine/resources/resources.h"

namespace ZubrikTest {

// Registers the render resources of `res_folder` (the build's res/, no
// trailing "/") and initialises them; false when the registry cannot start.
// The caller clears the registry (KX::Resources::Access()->Clear()) when done.
inline bool UseBuiltResources(const std::string& res_folder, int width, int height) {
    KX::Resources& registry = *KX::Resources::Access();
    KX::RegisterRenderResources(registry);
    registry.SetResourceFolder((res_folder + "/").c_str());
    if (!registry.Initialize(0, 0))
        return false;
    KX::screen_width = width;
    KX::screen_height = height;
    KX::viewport[0] = KX::viewport[1] = 0;
    KX::viewport[2] = width;
    KX::viewport[3] = height;
    KX::RAL::Viewport(0, 0, width, height);
    return true;
}

}  // namespace ZubrikTest
