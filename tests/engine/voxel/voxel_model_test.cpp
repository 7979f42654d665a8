// Voxel models: sizing and editing, the PNG and slab file loaders, and the
// slab reorientation, from bytes and from files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/files.h"
#include "engine/render/image_encode.h"
#include "engine/resources/resources.h"
#include "engine/voxel/voxel_model.h"
#include "tests/support/temp_home.h"

namespace {

using KX::u32;
using KX::u8;
using V3 = KX::Vector3D<KX::u32>;

// A slab file of d0 x d1 x d2 with the given indices (file order) and a
// palette where entry i is `palette[i]` (unset entries black).
std::vector<u8> SlabFile(u32 d0, u32 d1, u32 d2, const std::vector<u8>& indices,
                         const std::vector<std::vector<u8>>& palette) {
    std::vector<u8> file;
    for (u32 d : {d0, d1, d2})
        for (int shift = 0; shift < 32; shift += 8)
            file.push_back(static_cast<u8>(d >> shift));
    file.insert(file.end(), indices.begin(), indices.end());
    std::vector<u8> table(768, 0);
    for (size_t i = 0; i < palette.size(); ++i)
        for (size_t k = 0; k < 3; ++k)
            table[3 * i + k] = palette[i][k];
    file.insert(file.end(), table.begin(), table.end());
    return file;
}

TEST(VoxelModel, SetSizeKeepsContentsOnlyForTheSameSize) {
    KX::VoxelModel model(42);
    EXPECT_EQ(model.count, 0u);
    EXPECT_EQ(model.data, nullptr);
    ASSERT_TRUE(model.SetSize(V3(2, 3, 4)));
    EXPECT_EQ(model.count, 24u);
    model.Fill(0x12345678);
    ASSERT_TRUE(model.SetSize(V3(2, 3, 4)));
    EXPECT_EQ(model.Get(1, 2, 3), 0x12345678u);
    ASSERT_TRUE(model.SetSize(V3(4, 3, 2)));
    EXPECT_EQ(model.count, 24u);
    EXPECT_EQ(model.size, V3(4, 3, 2));
    EXPECT_FALSE(model.SetSize(V3(100000, 100000, 100000)));
    EXPECT_EQ(model.count, 0u);
    EXPECT_EQ(model.data, nullptr);
}

TEST(VoxelModel, SetSolidAlphaSwapAndStorageOrder) {
    KX::VoxelModel a(7), b(9);
    ASSERT_TRUE(a.SetSize(V3(2, 2, 2)));
    a.Fill(0);
    a.Set(1, 0, 1, 0x01FF0000);  // index 1 + 2 * (0 + 2 * 1) = 5
    a.Set(0, 1, 0, 0x00FF0000);  // ID 0: stays as it is
    EXPECT_EQ(a.data[5], 0x01FF0000u);
    a.SetSolidAlpha(0x80);
    EXPECT_EQ(a.Get(1, 0, 1), 0x80FF0000u);
    EXPECT_EQ(a.Get(0, 1, 0), 0x00FF0000u);
    a.SetSolidAlpha(V3(1, 0, 1), 0x05);
    EXPECT_EQ(a.Get(1, 0, 1), 0x05FF0000u);
    a.Swap(b);
    EXPECT_EQ(b.resource_id, 7u);
    EXPECT_EQ(b.size, V3(2, 2, 2));
    EXPECT_EQ(a.resource_id, 9u);
    EXPECT_EQ(a.count, 0u);
}

TEST(PngVoxParser, AlphaBecomesTheIDAndTheImageIsFlipped) {
    // 2 x 2 image, rows from the top.
    const u32 pixels[4] = {
        0x00FFFFFF,  // top left: alpha 0, empty whatever its colour
        0x01336699,  // top right: alpha 1, solid with ID 1
        0xFF0000FF,  // bottom left: opaque red
        0x80102030,  // bottom right
    };
    std::vector<unsigned char> png;
    ASSERT_TRUE(KX::encodePNG(png, pixels, 2, 2));
    KX::VoxelModel model;
    ASSERT_TRUE(KX::PngVoxParser().ParseBytes(png.data(), static_cast<u32>(png.size()), model));
    EXPECT_EQ(model.size, V3(2, 2, 1));
    EXPECT_EQ(model.Get(0, 1, 0), 0u);
    EXPECT_EQ(model.Get(1, 1, 0), 0x01336699u);
    EXPECT_EQ(model.Get(0, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(model.Get(1, 0, 0), 0x80102030u);

    const u8 garbage[16] = {0x89, 'P', 'N', 'G'};
    EXPECT_FALSE(KX::PngVoxParser().ParseBytes(garbage, sizeof garbage, model));
}

TEST(SlabVoxParser, PaletteIndicesBecomeColoursWithID255) {
    struct Case {
        const char* name;
        u8 index;
        u32 parsed;   // straight from the file (6-bit channels)
        u32 patched;  // after reorientation
    };
    const Case cases[] = {
        {"empty index", 255, 0, 0},
        {"palette entry 0", 0, 0xFF20003Fu, 0xFF8000FCu},  // (63, 0, 32) -> (252, 0, 128)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<u8> file = SlabFile(1, 1, 1, {c.index}, {{63, 0, 32}});
        KX::VoxelModel model(5);
        ASSERT_TRUE(KX::SlabVoxParser().ParseBytes(file.data(), static_cast<u32>(file.size()), model));
        EXPECT_EQ(model.data[0], c.parsed);
        ASSERT_TRUE(model.PatchBadSlabVox());
        EXPECT_EQ(model.data[0], c.patched);
        EXPECT_EQ(model.resource_id, 0u);
    }
}

TEST(SlabVoxParser, LengthRule) {
    struct Case {
        const char* name;
        int delta;  // bytes added to (or removed from) 780 + d0 * d1 * d2
        bool parses;
    };
    // Any other length means the header does not describe the file: its
    // palette would be read from the wrong place.
    const Case cases[] = {{"exact", 0, true}, {"one byte short", -1, false}, {"trailing bytes", 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u8> file = SlabFile(2, 3, 4, std::vector<u8>(24, 1), {});
        ASSERT_EQ(file.size(), 780u + 24u);
        file.resize(file.size() + c.delta, 0);
        KX::VoxelModel model;
        EXPECT_EQ(KX::SlabVoxParser().ParseBytes(file.data(), static_cast<u32>(file.size()), model),
                  c.parses);
    }
    // Header only, or a header asking for more than the file holds: refused
    // before anything is allocated.
    const std::vector<u8> huge = SlabFile(0x10000, 0x10000, 0x10000, {}, {});
    KX::VoxelModel model;
    EXPECT_FALSE(KX::SlabVoxParser().ParseBytes(huge.data(), 12, model));
    EXPECT_FALSE(KX::SlabVoxParser().ParseBytes(huge.data(), static_cast<u32>(huge.size()), model));
    EXPECT_EQ(model.data, nullptr);
}

// Headers a damaged or hostile file may carry: each is refused with a reason
// before anything is allocated, whatever the file's length.
TEST(SlabVoxParser, HostileHeadersAreRefusedWithAReason) {
    struct Case {
        const char* name;
        u32 d0, d1, d2;
        size_t body;  // index bytes actually present
        const char* reason_part;
    };
    const Case cases[] = {
        {"product wraps to 0 in 64 bits", 1u << 22, 1u << 22, 1u << 20, 0, "at most"},
        {"one extent beyond the limit", KX::kMaxFileModelExtent + 1, 1, 1, KX::kMaxFileModelExtent + 1, "axis"},
        {"more voxels than the limit", 1024, 1024, 4, 0, "voxels are allowed"},
        {"an empty extent with huge others", 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, "at most"},
        {"2 x 2 x 2 over a 3 KB body", 2, 2, 2, 3072, "bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<u8> file = SlabFile(c.d0, c.d1, c.d2, std::vector<u8>(c.body, 1), {});
        KX::VoxelModel model;
        EXPECT_FALSE(KX::SlabVoxParser().ParseBytes(file.data(), static_cast<u32>(file.size()), model));
        EXPECT_EQ(model.data, nullptr);
        EXPECT_NE(std::string(model.LoadError()).find(c.reason_part), std::string::npos) << model.LoadError();
    }
}

// The whole load path of a model file (parse, then reorientation) with the
// header whose product wraps: refused, not a crash.
TEST(VoxelModelFiles, AWrappingHeaderFailsToLoad) {
    KXTest::TempHome home;
    const std::string path = home.Path() + "/wrap.vox";
    const std::vector<u8> bytes = SlabFile(1u << 22, 1u << 22, 1u << 20, {}, {});
    ASSERT_TRUE(KX::SaveFile(path.c_str(), bytes.data(), static_cast<unsigned>(bytes.size()), KX::PathID::AsIs));
    KX::FileData file(path.c_str(), KX::PathID::AsIs);
    KX::VoxelModel model;
    EXPECT_FALSE(model.CreateFromData(file));
    EXPECT_STRNE(model.LoadError(), "");
}

TEST(PngVoxParser, ImagesBeyondTheModelLimitsAreRefused) {
    const struct {
        u32 width, height;
        bool loads;
    } cases[] = {{KX::kMaxFileModelExtent, 1, true}, {KX::kMaxFileModelExtent + 1, 1, false}};
    for (const auto& c : cases) {
        std::vector<u32> pixels(size_t(c.width) * c.height, 0xFF0000FFu);
        std::vector<unsigned char> png;
        ASSERT_TRUE(KX::encodePNG(png, pixels.data(), c.width, c.height));
        KX::VoxelModel model;
        EXPECT_EQ(KX::PngVoxParser().ParseBytes(png.data(), static_cast<u32>(png.size()), model), c.loads)
            << c.width;
        EXPECT_EQ(std::string(model.LoadError()).empty(), c.loads);
    }
}

TEST(SlabVoxParser, ReorientationTurns2x3x4Into4x2x3) {
    // Index of each voxel = its position in file order; palette entry i =
    // (i, 0, 0) so every voxel can be recognised after the move.
    std::vector<u8> indices(24);
    std::vector<std::vector<u8>> palette(24);
    for (u8 i = 0; i < 24; ++i) {
        indices[i] = i;
        palette[i] = {i, 0, 0};
    }
    const std::vector<u8> file = SlabFile(2, 3, 4, indices, palette);
    KX::VoxelModel model;
    ASSERT_TRUE(KX::SlabVoxParser().ParseBytes(file.data(), static_cast<u32>(file.size()), model));
    ASSERT_TRUE(model.PatchBadSlabVox());
    EXPECT_EQ(model.size, V3(4, 2, 3));
    EXPECT_EQ(model.count, 24u);
    // (x, y, z) in the file -> (z, sx - 1 - x, y) in the model.
    for (u32 z = 0; z < 4; ++z)
        for (u32 y = 0; y < 3; ++y)
            for (u32 x = 0; x < 2; ++x) {
                const u32 i = x + 2 * (y + 3 * z);
                EXPECT_EQ(model.Get(z, 1 - x, y), 0xFF000000u | (i << 2)) << x << "," << y << "," << z;
            }
    EXPECT_EQ(model.Get(0, 1, 0), 0xFF000000u);  // the voxel parsed at (0, 0, 0)
}

TEST(VoxelModelFiles, CreateFromDataDispatchesOnTheFileType) {
    KXTest::TempHome home;
    const u32 pixel = 0xFF00FF00;
    std::vector<unsigned char> png;
    ASSERT_TRUE(KX::encodePNG(png, &pixel, 1, 1));
    const std::vector<u8> slab = SlabFile(1, 1, 2, {0, 255}, {{1, 2, 3}});
    struct Case {
        const char* name;
        const std::vector<u8>* bytes;
        bool ok;
        V3 size;
    };
    const Case cases[] = {
        {"model.png", &png, true, V3(1, 1, 1)},
        {"model.PNG", &png, true, V3(1, 1, 1)},
        {"model.vox", &slab, true, V3(2, 1, 1)},
        {"model.vox.png", &slab, false, V3(0, 0, 0)},  // slab bytes are no PNG
        {"model.bin", &png, false, V3(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = home.Path() + "/" + c.name;
        ASSERT_TRUE(KX::WriteWholeFile(path.c_str(), *c.bytes));
        KX::FileData file(path.c_str(), KX::PathID::AsIs);
        KX::VoxelModel model(3);
        EXPECT_EQ(model.CreateFromData(file), c.ok);
        if (c.ok) {
            EXPECT_EQ(model.size, c.size);
        }
    }
    KX::FileData missing((home.Path() + "/absent.vox").c_str(), KX::PathID::AsIs);
    KX::VoxelModel model;
    EXPECT_FALSE(model.CreateFromData(missing));
}

TEST(VoxelModelFiles, ModelsLoadAsResourcesFromTheVoxelsGroup) {
    KXTest::TempHome home;
    const std::vector<u8> slab = SlabFile(2, 3, 4, std::vector<u8>(24, 0), {{10, 20, 30}});
    const u32 pixel = 0x7F0000FF;
    std::vector<unsigned char> png;
    ASSERT_TRUE(KX::encodePNG(png, &pixel, 1, 1));
    const std::string res_xml =
        "<res><voxels><item id=\"ball\" value=\"ball.vox\"/><item value=\"paddle.png\"/>"
        "<item id=\"broken\" value=\"broken.vox\"/></voxels></res>";
    ASSERT_TRUE(KX::WriteWholeFile((home.Path() + "/res.xml").c_str(),
                                   std::vector<unsigned char>(res_xml.begin(), res_xml.end())));
    ASSERT_TRUE(KX::WriteWholeFile((home.Path() + "/ball.vox").c_str(), slab));
    ASSERT_TRUE(KX::WriteWholeFile((home.Path() + "/paddle.png").c_str(), png));
    ASSERT_TRUE(KX::WriteWholeFile((home.Path() + "/broken.vox").c_str(), std::vector<unsigned char>(20, 1)));

    KX::Resources registry;
    registry.SetResourceFolder(home.Path().c_str());
    KX::RegisterVoxelResources(registry);
    ASSERT_TRUE(registry.Initialize(0, 0));
    ASSERT_EQ(registry.Count(), 3u);

    auto* ball = dynamic_cast<KX::VoxelModel*>(registry.Activate("ball"));
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->size, V3(4, 2, 3));
    EXPECT_EQ(ball->data[0], 0xFF785028u);  // (10, 20, 30) x 4
    EXPECT_EQ(ball->resource_id, 0u);       // cleared by the reorientation
    EXPECT_EQ(registry.Activate("ball"), ball);  // shared, not loaded again

    auto* paddle = dynamic_cast<KX::VoxelModel*>(registry.Activate("paddle"));
    ASSERT_NE(paddle, nullptr);
    EXPECT_EQ(paddle->data[0], 0x7F0000FFu);
    EXPECT_NE(paddle->resource_id, 0u);

    EXPECT_EQ(registry.Activate("broken"), nullptr);
}

}  // namespace
