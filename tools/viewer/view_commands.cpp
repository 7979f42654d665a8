/*
 * Maps command-line words to views through a fixed table. Each entry has either a `create` factory
 * for a windowed view or, with `create` null, a `run` function that works without a window.
 * FindViewCommand searches the table, and ViewCommands hands out the whole table for the help
 * text.
 */
#include "tools/viewer/view_commands.h"

#include <cstring>

#include "tools/viewer/audio_commands.h"
#include "tools/viewer/font_view.h"
#include "tools/viewer/model_view.h"
#include "tools/viewer/particle_view.h"
#include "tools/viewer/texture_view.h"

namespace Viewer {

namespace {

// One line per command.
const ViewCommand kCommands[] = {
    {"texture", "texture NAME", "a texture resource on a checkerboard, with its size and parameters",
     &CreateTextureView},
    {"font", "font NAME TEXT", "TEXT in a font resource at several scales, wrapped at --wrap pixels",
     &CreateFontView},
    {"model", "model NAME", "a voxel model resource (PNG or slab file) turning in a lit voxel world",
     &CreateModelView},
    {"particles", "particles NAME", "a particle effect running in the middle of the window (--time: that moment)",
     &CreateParticleView},
    {"sound", "sound NAME", "plays a sound resource without a window (--wav: into a file)", nullptr,
     &RunSoundCommand},
    {"music", "music NAME", "plays a song without a window (--time: for so long; --wav: into a file)", nullptr,
     &RunMusicCommand},
};

}  // namespace

// A null name finds nothing; otherwise the first entry whose name matches exactly is returned.
const ViewCommand* FindViewCommand(const char* name) {
    if (!name)
        return nullptr;
    for (const ViewCommand& c : kCommands)
        if (std::strcmp(c.name, name) == 0)
            return &c;
    return nullptr;
}

const ViewCommand* ViewCommands(unsigned& count) {
    // Worked out from the array itself, so adding a line to the table updates the count.
    count = sizeof kCommands / sizeof kCommands[0];
    return kCommands;
}

}  // namespace Viewer
