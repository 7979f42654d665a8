// `model NAME`: a voxel model resource (PNG or slab file) stamped into a
// voxel world and drawn in perspective, turning slowly to and fro, with a
// ring of lit dynamic voxels in the model's colours circling it.
//
// NAME is a resource of the "voxels" group of res.xml, or a model file
// relative to the resource folder (e.g. models/sample_mushroom.vox).
#pragma once

#include <memory>

#include "tools/viewer/viewer_view.h"

namespace Viewer {

std::unique_ptr<ViewerView> CreateModelView();

}  // namespace Viewer
