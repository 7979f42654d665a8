#include "game/screens/title_lettering.h"

#include <cmath>

#include "engine/foundation/closures.h"
#include "engine/foundation/random.h"
#include "engine/render/ral.h"
#include "engine/voxel/voxel_model.h"
#include "game/screens/text_pieces.h"

namespace Zubrik {

using KX::RAL;

namespace {

using RemovalMethod = KX::ClosureDispMethod_3R<TitleLettering, KX::VoxelChunk*, const KX::Voxel2&,
                                               const KX::Vector3D<unsigned>&, bool>;

// The world: voxels, chunk size and flying pieces it holds at once.
const KX::Vector3D<u32> kWorldSize{320, 16, 2};
const KX::Vector3D<u32> kChunkSize{32, 16, 2};
constexpr u32 kMaxPieces = 512;
constexpr u32 kModelX = 16;  // both layers start at this x

// Bobbing: |sin(kBobRate * scroll) * kBobHeight| - 1 voxels.
constexpr float kBobRate = 0.175f;
constexpr float kBobHeight = 3.5f;

// Aiming (see AimedVoxel): the screen's width in voxels at the lettering's
// depth per unit of aspect, and the vertical mapping of the pointer.
constexpr float kAimWidth = 88.0f;
constexpr float kAimAspect = 0.5625024f;

// The camera: where the lettering sits in front of the viewer (voxels),
// the field of view (degrees), the depth range, and the window of chunks
// right of the scroll position that is drawn.
constexpr float kLeft = -43.0f, kBelow = -24.0f, kDepth = -51.5f;
constexpr float kFieldOfView = 52.5f, kNear = 1.0f, kFar = 100.0f;
constexpr float kDegToRad = 3.1415927f / 180.0f;
constexpr float kViewWidth = 120.0f;  // voxels at 4:3 and narrower
constexpr float kViewHeight = 10.0f, kViewDepth = 1.0f;
constexpr u32 kRebuildBudget = 11110;

// Pieces: life, spin (degrees per second) and rise (voxels per second),
// each base + spread * r.
constexpr float kLifeBase = 0.2f, kLifeSpread = 0.3f;
constexpr float kSpinBase = 900.0f, kSpinSpread = 800.0f;
constexpr float kRiseBase = 40.0f, kRiseSpread = 0.8f;

float Random01() { return (KX::BuiltInRandomGenerator.Rand() & 0xFFFFFF) / 16777216.0f; }

}  // namespace

TitleLettering::TitleLettering(TextPiecePool& p) : pool(p) {}

TitleLettering::~TitleLettering() {
    Destroy();
}

bool TitleLettering::Create(const KX::VoxelModel* back_model, const KX::VoxelModel* front_model) {
    Destroy();
    back = back_model;
    front = front_model;
    world.simulated_neighbours = KX::kSimulateSolidBelow;
    if (!world.SetSize(kWorldSize, kChunkSize, kMaxPieces))
        return false;
    RemovalMethod callback(this, &TitleLettering::OnRemoveTextVoxel);
    world.SetRemoveVoxelCallback(&callback);
    scroll = kNotStarted;
    bob = 0.0f;
    return true;
}

void TitleLettering::Destroy() {
    world.SetRemoveVoxelCallback(nullptr);
    world.report_removals = false;
    world.Free();
    back = front = nullptr;
}

void TitleLettering::Renew() {
    world.report_removals = false;
    world.Clear();
    if (back && back->data)
        world.Blit(*back, {kModelX, 0, 0}, {0, 0, 0});
    if (front && front->data)
        world.Blit(*front, {kModelX, 0, 1}, {0, 0, 0});
    scroll = kScrollStart;
    world.report_removals = true;
}

void TitleLettering::Update(float dt) {
    if (world.num_chunks == 0)
        return;
    world.Update(dt);
    if (scroll >= kScrollEnd)
        Renew();
    scroll += kScrollSpeed * dt;
    bob = std::fabs(std::sin(kBobRate * scroll) * kBobHeight) - 1.0f;
}

KX::Vector3D<int> TitleLettering::AimedVoxel(float tx, float ty, float aspect) const {
    const float x = scroll - 2.0f + (0.5f + (tx - 0.5f) * kAimAspect * aspect) * kAimWidth;
    const float v = (3.0f * ty - 2.0f) * 10.0f - 4.0f;
    const float y = 10.0f - 2.0f * v - bob;
    return {static_cast<int>(x), static_cast<int>(y), 0};
}

void TitleLettering::Shoot(float tx, float ty, float aspect) {
    if (world.num_chunks == 0)
        return;
    world.MakeHole(AimedVoxel(tx, ty, aspect), kHoleRadius, true);
}

void TitleLettering::AddPiece(float x, float y, float z, float half_size, u32 color) {
    TextDynamicVoxel* piece = pool.Take();
    if (!piece)
        return;
    piece->pos = {x, y, z};
    piece->half_size = half_size;
    piece->color = color;
    piece->life = kLifeBase + kLifeSpread * Random01();
    piece->spin = kSpinBase + kSpinSpread * Random01();
    piece->rise = kRiseBase + kRiseSpread * Random01();
    float ax = 0.5f - Random01(), ay = 0.5f - Random01(), az = 0.5f - Random01();
    const float length = std::sqrt(ax * ax + ay * ay + az * az);
    if (length > 1e-4f) {
        ax /= length;
        ay /= length;
        az /= length;
    } else {
        ax = ay = 0.0f;
        az = 1.0f;
    }
    piece->axis = {ax, ay, az};
    piece->angle = 0.0f;
    world.AddDynamicVoxel(piece);
}

bool TitleLettering::OnRemoveTextVoxel(KX::VoxelChunk* chunk, const KX::Voxel2& voxel,
                                       const KX::Vector3D<unsigned>& position) {
    const float x = static_cast<float>(chunk->origin.x + position.x) + 0.5f;
    const float y = static_cast<float>(chunk->origin.y + position.y) + 0.5f;
    const float z = static_cast<float>(chunk->origin.z + position.z) + 0.5f;
    // One whole piece 7 times in 16, else two halves on a diagonal.
    if ((KX::BuiltInRandomGenerator.Rand() & 15) > 8) {
        AddPiece(x, y, z, 0.5f, voxel.value);
    } else {
        AddPiece(x + 0.25f, y + 0.25f, z + 0.25f, 0.25f, voxel.value);
        AddPiece(x - 0.25f, y - 0.25f, z - 0.25f, 0.25f, voxel.value);
    }
    return true;
}

void TitleLettering::VisibleSpan(float aspect, float& margin, float& width) {
    // A window wider than 4:3 shows more of the line (the lettering's
    // screen width grows with the aspect), to the right of the scroll
    // position and, once half the view is wider than the lettering's left
    // offset, to its left; one voxel more for rounding.
    const float half = -kDepth * std::tan(kFieldOfView * 0.5f * kDegToRad) * aspect;
    margin = half + kLeft > 0.0f ? std::ceil(half + kLeft) + 1.0f : 0.0f;
    width = (aspect > 4.0f / 3.0f ? kViewWidth * aspect * 0.75f : kViewWidth) + margin;
}

void TitleLettering::Render(float width, float height) {
    if (world.num_chunks == 0 || width <= 0.0f || height <= 0.0f)
        return;
    float margin = 0.0f, view_width = 0.0f;
    VisibleSpan(width / height, margin, view_width);
    RAL::MatrixMode(RAL::Matrix_Projection);
    RAL::PushMatrix();
    RAL::LoadIdentity();
    RAL::Perspective(width, height, kFieldOfView, kNear, kFar, -1.0f);
    RAL::MatrixMode(RAL::Matrix_ModelView);
    RAL::PushMatrix();
    RAL::LoadIdentity();
    RAL::Translate3f(kLeft - margin, bob + kBelow, kDepth);
    world.Render({scroll - margin, 0.0f, 0.0f}, {view_width, kViewHeight, kViewDepth}, kRebuildBudget, true);
    RAL::PopMatrix();
    RAL::MatrixMode(RAL::Matrix_Projection);
    RAL::PopMatrix();
    RAL::MatrixMode(RAL::Matrix_ModelView);
    RAL::DisableRenderFlag(RAL::RenderFlag_DepthTest);
}

}  // namespace Zubrik
