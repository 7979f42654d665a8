/*
 * Loads a voxel model by name, stamps it into a VoxelSpace2 world sized to the model, meshes every
 * chunk and adds a ring of dynamic cubes coloured from the model's voxels. Each Draw sets up a
 * perspective projection and camera, steps the space by the time since the previous frame and
 * renders it. Describe and Draw read `model` and `space`, so they may only run after Load has
 * returned true. The destructor frees the space and then gives back the one model reference that
 * Activate took.
 */
#include "tools/viewer/model_view.h"

#include <cmath>
#include <cstdio>

#include "engine/foundation/hash.h"
#include "engine/render/ral.h"
#include "engine/resources/resources.h"
#include "engine/voxel/voxel_model.h"
#include "engine/voxel/voxel_space.h"

namespace Viewer {

using KX::RAL;

namespace {

using V3 = KX::Vector3D<KX::u32>;
using F3 = KX::Vector3D<float>;

// The number of cubes MakeRing adds, and also the third argument of space.SetSize in Load, so
// changing it changes both.
constexpr KX::u32 kRingVoxels = 48;
// Used both for the projection and for the camera distance in Draw, so the model stays framed when
// it changes.
constexpr float kFieldOfView = 40.0f;  // degrees, vertical

// One cube of the ring: circles the model's centre on the x-z plane and
// tumbles about its own axis. Lives for the whole view.
class RingVoxel : public KX::DynamicVoxel {
public:
    // Per call the orbit advances 0.35 radians and the tumble 90 degrees, each scaled by
    // anim_factor; Place then moves the cube to the new phase.
    void Update() override {
        phase += 0.35f * anim_factor;
        angle += 90.0f * anim_factor;
        Place();
    }
    // A circle of `radius` about `centre` in x-z, bobbing in y by a tenth of the radius three
    // times per orbit; phase 0 gives (centre.x + radius, centre.y, centre.z).
    void Place() {
        pos = F3(centre.x + radius * std::cos(phase), centre.y + 0.1f * radius * std::sin(3.0f * phase),
                 centre.z + radius * std::sin(phase));
    }
    F3 centre;
    float radius = 1.0f;
    float phase = 0.0f;
};

// A chunk edge that keeps a chunk within the 16-bit index limit for any model.
KX::u32 ChunkEdge(KX::u32 extent) { return extent < 16 ? (extent ? extent : 1) : 16; }

class ModelView : public ViewerView {
public:
    // `model` stays null when Activate failed before taking its reference, and is released here
    // even when Load failed at a later step.
    ~ModelView() override {
        space.Free();
        if (model)
            model->Release();
    }

    // The steps run in order: find and reference the model, reject it if empty, size the world,
    // copy the model in, count solid voxels, mesh the chunks, add the ring.
    bool Load(const std::vector<std::string>& args, const ViewerOptions& options, std::string& error) override {
        if (args.size() != 1) {
            error = "usage: model NAME";
            return false;
        }
        name = args[0];
        if (!Activate(options, error))
            return false;
        // From here on `count` is at least one, which the solid count and the colour search in
        // MakeRing read through.
        if (model->count == 0) {
            error = "\"" + name + "\" is an empty model";
            return false;
        }
        // Each axis is handled alone: a 40 x 10 x 5 model gives chunks of 16 x 10 x 5.
        const V3 chunk(ChunkEdge(model->size.x), ChunkEdge(model->size.y), ChunkEdge(model->size.z));
        if (!space.SetSize(model->size, chunk, kRingVoxels)) {
            error = "cannot make a voxel world for \"" + name + "\"";
            return false;
        }
        // Both offsets are zero, so model and world coordinates match, which the centring in Draw
        // relies on.
        space.Blit(*model, V3(0, 0, 0), V3(0, 0, 0));
        // Any non-zero voxel value counts as solid.
        for (KX::u32 i = 0; i < model->count; ++i)
            solid += model->data[i] != 0;
        // Each chunk is meshed once here and never again; the triangle total is what Describe
        // reports.
        for (KX::u32 i = 0; i < space.num_chunks; ++i) {
            space.UpdateChunkMesh(i);
            triangles += space.Chunk(i).index_count / 3;
        }
        MakeRing();
        return true;
    }

    // Each line is formatted into a 256-byte buffer, so std::snprintf cuts off a longer one.
    std::string Describe() const override {
        char line[256];
        std::string out;
        std::snprintf(line, sizeof line, "model     %s\nfile      %s\n", name.c_str(), file.c_str());
        out += line;
        std::snprintf(line, sizeof line, "size      %u x %u x %u (%u voxels, %u solid)\n", model->size.x,
                      model->size.y, model->size.z, model->count, solid);
        out += line;
        std::snprintf(line, sizeof line, "world     %u x %u x %u in %u chunks of %u x %u x %u\n", space.size.x,
                      space.size.y, space.size.z, space.num_chunks, space.chunk_size.x, space.chunk_size.y,
                      space.chunk_size.z);
        out += line;
        std::snprintf(line, sizeof line, "mesh      %u triangles\n", triangles);
        out += line;
        return out;
    }

    void Draw(int width, int height, float seconds) override {
        // A dark backdrop, then the model in perspective over it.
        static const float top[4] = {0.10f, 0.12f, 0.18f, 1.0f};
        static const float lower[4] = {0.05f, 0.05f, 0.08f, 1.0f};
        FillRect(0, 0, static_cast<float>(width), height * 0.6f, top);
        FillRect(0, height * 0.6f, static_cast<float>(width), static_cast<float>(height), lower);

        const F3 extent(float(model->size.x), float(model->size.y), float(model->size.z));
        // Half the box diagonal plus 2 bounds the model; for 16 x 16 x 16 that is 13.9 + 2 = 15.9.
        // The distance is then 15.9 / tan(20 degrees) * 1.1, about 48.0.
        const float radius = 0.5f * std::sqrt(extent.Dot(extent)) + 2.0f;
        const float distance = radius / std::tan(kFieldOfView * 0.5f * 0.017453292f) * 1.1f;

        // The projection and modelview matrices are pushed here and popped below in reverse order,
        // so the 2D projection is back in place for the next frame.
        RAL::MatrixMode(RAL::Matrix_Projection);
        RAL::PushMatrix();
        RAL::LoadIdentity();
        // MakeRing gives the ring this same radius, so a far plane at distance + 4 * radius lies
        // beyond the far side of the ring.
        RAL::Perspective(float(width), float(height), kFieldOfView, 1.0f, distance + 4.0f * radius, 0.0f);
        RAL::MatrixMode(RAL::Matrix_ModelView);
        RAL::PushMatrix();
        RAL::LoadIdentity();
        // Fixed voxels have no back faces, so the model swings to and fro
        // within +-40 degrees instead of turning all the way round.
        RAL::Translate3f(0.0f, 0.0f, -distance);
        RAL::Rotatef(18.0f, 1.0f, 0.0f, 0.0f, false);
        // Tilted 18 degrees down, then swung up to 40 degrees either way, once every 4π (about
        // 12.6) seconds.
        RAL::Rotatef(40.0f * std::cos(seconds * 0.5f), 0.0f, 1.0f, 0.0f, false);
        // Centred by hand rather than through the camera, whose x would also
        // move the horizontal culling window.
        RAL::Translate3f(-0.5f * extent.x, -0.5f * extent.y, -0.5f * extent.z);
        // FrameStep gives the seconds since the previous Draw, never negative.
        space.Update(FrameStep(seconds));
        // The box from the origin to 1e6 on each axis holds the whole world, so no part of it is
        // left out.
        space.Render(F3(0, 0, 0), F3(1e6f, 1e6f, 1e6f), 11110, true);
        RAL::PopMatrix();
        RAL::MatrixMode(RAL::Matrix_Projection);
        RAL::PopMatrix();
        RAL::MatrixMode(RAL::Matrix_ModelView);
        // Depth test, face culling and depth writes are turned off after the 3D pass, so later 2D
        // drawing is not affected by them.
        RAL::DisableRenderFlag(RAL::RenderFlag_DepthTest);
        RAL::DisableRenderFlag(RAL::RenderFlag_CullFace);
        RAL::DepthMask(false);
    }

private:
    // The step since the previous frame, in seconds.
    float FrameStep(float seconds) {
        // On the first call `last_seconds` is 0, so the first step is the whole of `seconds`.
        const float step = seconds - last_seconds;
        last_seconds = seconds;
        // If the clock goes backwards the step is 0, so the world does not run in reverse.
        return step > 0.0f ? step : 0.0f;
    }

    // Finds the model: a "voxels" resource of res.xml, or a model file in
    // the resource folder registered on the spot.
    bool Activate(const ViewerOptions& options, std::string& error) {
        // The model is found by the hash of its name. If res.xml has no such entry, the file
        // res_dir + name is registered under that hash and looked up again.
        KX::Resources* registry = KX::Resources::Access();
        const KX::u32 id = KX::GenerateHashFromString(name.c_str());
        if (!registry->Find(id))
            registry->InstallExternalResource(name.c_str(), (options.res_dir + name).c_str(),
                                              KX::ResourceType::VoxelModel);
        const KX::Resource* resource = registry->Find(id);
        if (!resource) {
            // FindMissing tells a res.xml entry whose file is absent apart from a name that is
            // known nowhere.
            if (registry->FindMissing(id))
                error = MissingResourceText(*registry, id, name);
            else
                error = "no voxel model \"" + name + "\" in res.xml or in " + options.res_dir;
            return false;
        }
        // `file` is set before activation, so it is filled even when activation then fails.
        file = resource->file_name.c_str();
        model = registry->ActivateAs<KX::VoxelModel>(id);
        if (!model) {
            error = LoadFailureText(*resource, name, "voxel model", resource->GetPayload() != nullptr);
            return false;
        }
        // This reference is the one the destructor releases.
        model->AddRef();
        return true;
    }

    // The ring of lit cubes, coloured from the model's solid voxels.
    void MakeRing() {
        // The ring radius uses the same formula as `radius` in Draw, so the ring circles just
        // outside the model's bounding sphere.
        const F3 centre(model->size.x * 0.5f, model->size.y * 0.5f, model->size.z * 0.5f);
        const float ring = std::sqrt(centre.Dot(centre)) + 2.0f;
        KX::u32 next = 0;
        for (KX::u32 i = 0; i < kRingVoxels; ++i) {
            // Every solid voxel's colour in turn.
            KX::u32 color = 0xFFFFFFFF;
            for (KX::u32 tries = 0; tries < model->count; ++tries) {
                // `next` carries on from one cube to the next, so each cube gets a different pick.
                // With count 1000, the indices tried are 0, 919, 838 and so on. Since `tries`
                // stops after `count`, a model with no solid voxels leaves the ring white.
                const KX::u32 value = model->data[(next++ * 7919u) % model->count];
                if (value) {
                    // Forces full alpha whatever the stored value holds there.
                    color = value | 0xFF000000u;
                    break;
                }
            }
            auto* voxel = new RingVoxel();
            voxel->centre = centre;
            voxel->radius = ring;
            // The cubes are spread evenly round the circle, 7.5 degrees apart for 48, and each
            // starts its tumble 15 degrees further on.
            voxel->phase = 6.2831853f * i / kRingVoxels;
            voxel->half_size = 0.35f;
            voxel->axis = F3(0.48f, 0.8f, 0.36f);
            voxel->angle = 15.0f * i;
            voxel->color = color;
            // A lifetime this large keeps each cube for the whole view.
            voxel->life = 1e30f;
            // Placed once before it is added, so its first position is already on the ring.
            voxel->Place();
            space.AddDynamicVoxel(voxel);
        }
    }

    std::string name;
    std::string file;
    KX::VoxelModel* model = nullptr;  // one reference held
    KX::VoxelSpace2 space;
    KX::u32 solid = 0;
    KX::u32 triangles = 0;
    // The `seconds` of the previous Draw, which FrameStep keeps up to date.
    float last_seconds = 0.0f;
};

}  // namespace

std::unique_ptr<ViewerView> CreateModelView() { return std::make_unique<ModelView>(); }

}  // namespace Viewer
