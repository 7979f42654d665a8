// The registry: activation and its progress callback, failed loads, purging,
// sleep and wake-up with real texture payloads, external resources and
// colour tables.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "engine/foundation/closures.h"
#include "engine/foundation/hash.h"
#include "engine/render/image_decode.h"
#include "engine/render/texture.h"
#include "engine/resources/color_table.h"
#include "tests/engine/resources/resource_fixture.h"

namespace {

using KX::GenerateHashFromString;
using KXTest::CountingPayload;
using KXTest::ResourceFolderTest;

// Records how often the registry's progress callback fires and which Resource it was given last.
struct ProgressLog {
    int calls = 0;
    KX::Resource* last = nullptr;
    void OnProgress(KX::Resource* r) {
        ++calls;
        last = r;
    }
};

class ResourcesTest : public ResourceFolderTest {};

// The callback should fire once, when the payload is built. It should not fire for a later
// Activate that returns the existing payload, nor for an unknown name. builds stays at 1 for the
// same reason.
TEST_F(ResourcesTest, ProgressCallbackRunsOnlyWhenAPayloadIsLoaded) {
    Write("a.txt", "a");
    Parse(R"(<res><sounds><item id="a" value="a.txt"><param id="volume" value="0.7"/></item></sounds></res>)");
    ProgressLog log;
    // The closure binds the log object to its method. Its address is handed to the registry, so it
    // is kept on the stack until the test ends.
    KX::ClosureDispMethod_1<ProgressLog, KX::Resource*> callback(&log, &ProgressLog::OnProgress);
    registry.SetProgressCallback(&callback);

    KX::RefCounting* first = registry.Activate("a");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.last, registry.Find(GenerateHashFromString("a")));
    EXPECT_EQ(first->ReferenceCount(), 1);  // activation takes no reference

    EXPECT_EQ(registry.Activate("a"), first);
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(CountingPayload::builds, 1);
    auto* payload = static_cast<CountingPayload*>(first);
    // applied equals the full slot count although only one parameter is set, so every slot is
    // offered to the payload, and the first slot carries "0.7".
    EXPECT_EQ(payload->applied, KX::kResourceParameterSlots);
    EXPECT_EQ(payload->first_parameter, "0.7");

    EXPECT_EQ(registry.Activate("unknown"), nullptr);
    EXPECT_EQ(log.calls, 1);
}

// A build that fails on this content leaves no payload behind: alive returns to its prior value
// and GetPayload stays null. Each Activate tries again, which builds counts, so the build succeeds
// once the file is rewritten.
TEST_F(ResourcesTest, FailedLoadLeavesTheEntryUnloadedAndIsRetried) {
    Write("bad.txt", "X broken");
    Parse(R"(<res><sounds><item id="bad" value="bad.txt"/></sounds></res>)");
    const int alive_before = CountingPayload::alive;
    EXPECT_EQ(registry.Activate("bad"), nullptr);
    EXPECT_EQ(registry.Activate("bad"), nullptr);
    EXPECT_EQ(CountingPayload::builds, 2);
    EXPECT_EQ(CountingPayload::alive, alive_before);
    EXPECT_EQ(registry.Find(GenerateHashFromString("bad"))->GetPayload(), nullptr);

    Write("bad.txt", "fixed");
    EXPECT_NE(registry.Activate("bad"), nullptr);
}

// A failed load keeps its reason: the file could not be read (and why), or
// its content could not be used.
TEST_F(ResourcesTest, FailedLoadsKeepTheirReason) {
    Write("bad.txt", "X broken");
    Write("good.txt", "fine");
    // A named pipe exists as a file but is not a regular file. It gives a read failure that is
    // distinct from unusable content.
    ASSERT_EQ(mkfifo((home.Path() + "/pipe.txt").c_str(), 0644), 0);
    Parse(R"(<res><sounds><item id="bad" value="bad.txt"/><item id="pipe" value="pipe.txt"/>)"
          R"(<item id="good" value="good.txt"/></sounds></res>)");
    const struct {
        const char* name;
        std::string error;
    } cases[] = {
        {"bad", home.Path() + "/bad.txt cannot be used: its content is not valid"},
        {"pipe", "cannot read " + home.Path() + "/pipe.txt: it is not a regular file"},
        {"good", ""},
    };
    // Activate fails exactly when a reason is expected, and the good entry keeps an empty
    // load_error.
    for (const auto& c : cases) {
        EXPECT_EQ(registry.Activate(c.name) != nullptr, c.error.empty()) << c.name;
        const KX::Resource* resource = registry.Find(GenerateHashFromString(c.name));
        ASSERT_NE(resource, nullptr);
        EXPECT_EQ(std::string(resource->load_error.c_str()), c.error) << c.name;
    }
}

// Activate takes no reference, so "b" is held only by the registry and PurgeUnused frees it. The
// extra AddRef on "a" keeps its payload in place.
TEST_F(ResourcesTest, PurgeDestroysOnlyPayloadsNoClientHolds) {
    Write("a.txt", "a");
    Write("b.txt", "b");
    Parse(R"(<res><sounds><item id="a" value="a.txt"/><item id="b" value="b.txt"/></sounds></res>)");
    KX::RefCounting* held = registry.Activate("a");
    ASSERT_NE(held, nullptr);
    held->AddRef();
    ASSERT_NE(registry.Activate("b"), nullptr);

    registry.PurgeUnused();
    EXPECT_EQ(registry.Find(GenerateHashFromString("a"))->GetPayload(), held);
    EXPECT_EQ(registry.Find(GenerateHashFromString("b"))->GetPayload(), nullptr);

    // Clearing the registry gives back the descriptor's reference; the
    // client's keeps the payload alive until it is released too.
    const int alive = CountingPayload::alive;
    registry.Clear();
    EXPECT_EQ(CountingPayload::alive, alive);
    // Release returns the remaining count. Zero means the client held the last reference, and
    // alive confirms the payload was destroyed.
    EXPECT_EQ(held->Release(), 0);
    EXPECT_EQ(CountingPayload::alive, alive - 1);
}

// Sleep keeps a client-held texture as an object but no longer created, and drops the unreferenced
// one from its entry. WakeUp recreates only the kept texture, with one more upload, the parameters
// of its first load and no progress call. The idle texture is loaded again only on request, and
// that load does count.
TEST_F(ResourcesTest, SleepAndWakeUpRebuildTexturesInUseAndDropTheRest) {
    WritePng("used.png", 4, 4, 0xFF0000FFu);
    WritePng("idle.png", 4, 4, 0xFF00FF00u);
    Parse(R"(<res><textures>
        <item value="used.png"><param id="filter" value="nearest"/></item>
        <item value="idle.png"/>
        </textures></res>)");
    ProgressLog log;
    KX::ClosureDispMethod_1<ProgressLog, KX::Resource*> callback(&log, &ProgressLog::OnProgress);
    registry.SetProgressCallback(&callback);

    auto* used = registry.ActivateAs<KX::Texture2D>(GenerateHashFromString("used"));
    ASSERT_NE(used, nullptr);
    used->AddRef();  // a layout keeps it
    ASSERT_NE(registry.Activate("idle"), nullptr);
    // Exactly one upload per texture so far.
    EXPECT_EQ(gl.Count("TexImage2D"), 2u);
    EXPECT_EQ(log.calls, 2);

    registry.Sleep();
    EXPECT_FALSE(used->IsCreated());
    EXPECT_EQ(registry.Find(GenerateHashFromString("idle"))->GetPayload(), nullptr);

    EXPECT_TRUE(registry.WakeUp());
    EXPECT_TRUE(used->IsCreated());
    EXPECT_EQ(registry.ActivateAs<KX::Texture2D>(GenerateHashFromString("used")), used);
    EXPECT_EQ(used->filter, KX::RAL::Filter_Nearest);  // parameters of the first load
    EXPECT_EQ(used->width, 4u);
    EXPECT_EQ(gl.Count("TexImage2D"), 3u);
    EXPECT_EQ(log.calls, 2);  // a rebuild is no load

    ASSERT_NE(registry.Activate("idle"), nullptr);  // loaded again on request
    EXPECT_EQ(log.calls, 3);
    EXPECT_EQ(gl.Count("TexImage2D"), 4u);
    used->Release();
}

// WakeUp rebuilds a held payload from its file. If the file no longer loads, it returns false. A
// later WakeUp tries again and refills the same object with the new content.
TEST_F(ResourcesTest, WakeUpReportsAPayloadWhoseFileBroke) {
    Write("a.txt", "a");
    Parse(R"(<res><sounds><item id="a" value="a.txt"/></sounds></res>)");
    KX::RefCounting* held = registry.Activate("a");
    ASSERT_NE(held, nullptr);
    held->AddRef();
    registry.Sleep();
    Write("a.txt", "X");
    EXPECT_FALSE(registry.WakeUp());
    Write("a.txt", "a again");
    EXPECT_TRUE(registry.WakeUp());
    EXPECT_EQ(static_cast<CountingPayload*>(held)->content, "a again");
    held->Release();
}

// Expected: nothing is installed for a name already present, a file that does not exist, or the
// Movie type. Only "ext" is added, giving Count 2, and "a" keeps its content from res.xml.
TEST_F(ResourcesTest, ExternalResourcesNeedANewNameAndAnExistingFile) {
    Write("a.txt", "from res");
    Write("ext.txt", "external");
    Parse(R"(<res><sounds><item id="a" value="a.txt"/></sounds></res>)");
    const std::string ext = home.Path() + "/ext.txt";
    registry.InstallExternalResource("a", ext.c_str(), KX::ResourceType::Sound);
    registry.InstallExternalResource("missing", (home.Path() + "/none.txt").c_str(), KX::ResourceType::Sound);
    registry.InstallExternalResource("movie", ext.c_str(), KX::ResourceType::Movie);
    registry.InstallExternalResource("ext", ext.c_str(), KX::ResourceType::Sound);
    EXPECT_EQ(registry.Count(), 2u);
    auto* a = registry.ActivateAs<CountingPayload>(GenerateHashFromString("a"));
    auto* e = registry.ActivateAs<CountingPayload>(GenerateHashFromString("ext"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(a->content, "from res");
    EXPECT_EQ(e->content, "external");
}

// A music entry is registered together with its parameters, but Activate returns null for it.
TEST_F(ResourcesTest, MusicEntriesExistButNeverLoadAPayload) {
    Write("song.ogg", "ogg");
    Parse(R"(<res><music><item id="theme" value="song.ogg"><param id="loop" value="true"/></item></music></res>)");
    KX::Resource* r = registry.Find(GenerateHashFromString("theme"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(registry.Activate("theme"), nullptr);
    ASSERT_NE(r->FindParameter(GenerateHashFromString("loop")), nullptr);
}

// A PNG one pixel high or wide yields its pixel count and a table of its pixels. A 2x2 image, a
// non-PNG file and a missing file give 0 and a null table. The global folder is pointed at the
// test folder because bare names are passed, and it is restored at the end.
TEST_F(ResourcesTest, ColourTablesAreOnePixelHighOrWide) {
    WritePng("row.png", 3, 1, 0xFF112233u);
    WritePng("column.png", 1, 2, 0x80445566u);
    WritePng("square.png", 2, 2, 0xFFFFFFFFu);
    Write("text.png", "not a png");
    KX::Resources* global = KX::Resources::Access();
    const std::string saved = global->ResourceFolder().c_str();
    global->SetResourceFolder(home.Path().c_str());
    struct Case {
        const char* file;
        KX::u32 count;
        KX::u32 first;
    };
    const Case cases[] = {
        {"row.png", 3, 0xFF112233u}, {"column.png", 2, 0x80445566u}, {"square.png", 0, 0},
        {"text.png", 0, 0},          {"absent.png", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Seeded with a non-null value, so a null afterwards shows that the function wrote the
        // pointer.
        KX::u32* table = reinterpret_cast<KX::u32*>(1);
        EXPECT_EQ(KX::LoadPNGColorTable(c.file, table), c.count);
        if (c.count) {
            ASSERT_NE(table, nullptr);
            EXPECT_EQ(table[0], c.first);
        } else {
            EXPECT_EQ(table, nullptr);
        }
        // The caller owns the table and frees it with delete[]. In the failing cases it is null,
        // which delete[] ignores.
        delete[] table;
    }
    global->SetResourceFolder(saved.c_str());
}

}  // namespace
