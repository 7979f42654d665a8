// The pictures of the texture generator, grouped by where the game shows
// them. Each group returns its images with their file names relative to the
// resource folder ("gfx/playfield.png"); gen_textures.cpp writes them.
#pragma once

#include <string>
#include <vector>

#include "tools/gen_textures/image.h"

namespace ZubrikTools {

struct NamedImage {
    std::string file;
    Image image;
};

// The match's scene: "playfield", "sky", "laser", "godlight", "ball_shadow",
// "white" and the particle sprites.
std::vector<NamedImage> SceneTextures();

// The screens around the match: the logo, buttons, panels, frames, icons,
// the 54 achievement medals and the program icon.
std::vector<NamedImage> InterfaceTextures();

}  // namespace ZubrikTools
