// The drawing half of VoxelChunk and VoxelSpace2, kept apart from the data
// side so that worlds can be built, edited and meshed without a display.
// Everything here goes through the render layer's state cache (KX::RAL) and
// needs a current OpenGL context.
#include "engine/render/ral.h"
#include "engine/voxel/voxel_space.h"

namespace KX {

namespace {

// The fixed-voxel states: flat shading (a triangle takes the colour of its
// last vertex, which carries the face's shade), depth tested and written,
// untextured, opaque, back faces culled, per-vertex colours.
void SetVoxelStates() {
    RAL::ShadeModel(RAL::Shade_Flat);
    RAL::EnableRenderFlag(RAL::RenderFlag_DepthTest);
    RAL::DepthMask(true);
    RAL::DisableRenderFlag(RAL::RenderFlag_Texture2D);
    RAL::DisableRenderFlag(RAL::RenderFlag_Blend);
    RAL::EnableRenderFlag(RAL::RenderFlag_CullFace);
    RAL::EnableArray(RAL::Array_Color);
    RAL::DisableArray(RAL::Array_Normal);
    RAL::DisableArray(RAL::Array_TexCoord);
}

// Back to the layer's conventions: no colour array, texturing on.
void RestoreStates() {
    RAL::DisableArray(RAL::Array_Color);
    RAL::EnableRenderFlag(RAL::RenderFlag_Texture2D);
}

}  // namespace

void VoxelChunk::Render(bool no_rebuild) {
    if (dirty && !no_rebuild)
        RebuildMesh();
    if (index_count == 0)
        return;
    RAL::VertexPointer(3, RAL::Attrib_Short, sizeof(VoxelVertex), &vertices[0].x);
    RAL::ColorPointer(4, RAL::Attrib_UnsignedByte, sizeof(VoxelVertex), vertices[0].color);
    RAL::DrawIndices(RAL::Mode_Triangles, static_cast<int>(index_count), RAL::Attrib_UnsignedShort, indices);
}

void VoxelSpace2::Render(const Vector3D<float>& camera, const Vector3D<float>& view_size,
                         u32 rebuild_budget, bool with_dynamic) {
    rendered_triangles = 0;
    RAL::PushMatrix();
    RAL::Translate3f(-camera.x, -camera.y, -camera.z);
    SetVoxelStates();

    // Rebuilds left this frame: rebuild_budget - 1 (a budget of 0 wraps
    // round to no limit).
    u32 remaining = rebuild_budget - 1;
    const int view_left = static_cast<int>(-camera.x);
    u32 index = 0;
    for (u32 layer = 0; layer < chunks_per_axis.z; ++layer)
        for (u32 row = 0; row < chunks_per_axis.y; ++row)
            for (u32 column = 0; column < chunks_per_axis.x; ++column, ++index) {
                // Horizontal culling against the chunk's right edge only.
                const long long right_edge =
                    static_cast<long long>(view_left) + static_cast<long long>(column + 1) * chunk_size.x;
                if (right_edge < 0 || static_cast<float>(right_edge) >= view_size.x)
                    continue;
                VoxelChunk& chunk = chunks[index];
                RAL::PushMatrix();
                RAL::Translate3f(static_cast<float>(column * chunk_size.x),
                                 static_cast<float>(row * chunk_size.y),
                                 static_cast<float>(layer * chunk_size.z));
                if (chunk.dirty && remaining != 0 && UpdateChunkMesh(index))
                    --remaining;
                chunk.Render(true);
                rendered_triangles += chunk.index_count / 3;
                RAL::PopMatrix();
            }

    if (with_dynamic)
        RenderDynamicVoxels(camera, false, false);
    RestoreStates();
    RAL::PopMatrix();
}

void VoxelSpace2::RenderDynamicVoxels(const Vector3D<float>& camera, bool translate, bool set_states) {
    const u32 count = BuildDynamicVertices();
    rendered_dynamic_triangles = 12 * count;
    if (count == 0)
        return;
    if (translate) {
        RAL::PushMatrix();
        RAL::Translate3f(-camera.x, -camera.y, -camera.z);
    }
    if (set_states)
        SetVoxelStates();

    // One directional light from the viewer's side; colours feed the
    // material through colour material.
    static const float kDiffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    static const float kAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    static const float kPosition[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    RAL::EnableArray(RAL::Array_Normal);
    RAL::EnableRenderFlag(RAL::RenderFlag_Light0);
    RAL::EnableRenderFlag(RAL::RenderFlag_Lighting);
    RAL::EnableRenderFlag(RAL::RenderFlag_ColorMaterial);
    RAL::Light(0, RAL::Light_Diffuse, kDiffuse);
    RAL::Light(0, RAL::Light_Ambient, kAmbient);
    RAL::Light(0, RAL::Light_Position, kPosition);
    const int stride = sizeof(DynamicVoxelVertex);
    RAL::VertexPointer(3, RAL::Attrib_Float, stride, dynamic_vertices[0].position);
    RAL::NormalPointer(RAL::Attrib_Float, stride, dynamic_vertices[0].normal);
    RAL::ColorPointer(4, RAL::Attrib_UnsignedByte, stride, dynamic_vertices[0].color);
    RAL::DrawIndices(RAL::Mode_Triangles, static_cast<int>(count * kDynamicIndicesPerVoxel),
                     RAL::Attrib_UnsignedShort, dynamic_indices);

    RAL::DisableArray(RAL::Array_Normal);
    RAL::DisableRenderFlag(RAL::RenderFlag_Light0);
    RAL::DisableRenderFlag(RAL::RenderFlag_Lighting);
    RAL::DisableRenderFlag(RAL::RenderFlag_ColorMaterial);
    if (translate)
        RAL::PopMatrix();
    if (set_states)
        RestoreStates();
}

}  // namespace KX
