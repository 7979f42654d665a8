// Reading "res.xml": identifiers, file names, groups, parameters, aliases,
// the down-scale reference and conditional sections.
#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/hash.h"
#include "engine/foundation/text_crypt.h"
#include "engine/render/display_metrics.h"
#include "tests/engine/resources/resource_fixture.h"

namespace {

using KX::GenerateHashFromString;
using KXTest::ResourceFolderTest;

// Adds two parameter lookups over the fixture's registry. Both hash the name with
// GenerateHashFromString, which is the key the parser's stored parameters are expected to match.
class ResourceParserTest : public ResourceFolderTest {
protected:
    // Returns null both when no resource has the id and when the resource has no such parameter,
    // so this result alone cannot tell the two cases apart.
    const KX::ResourceParameter* Param(KX::u32 resource_id, const char* name) {
        KX::Resource* r = registry.Find(resource_id);
        return r ? r->FindParameter(GenerateHashFromString(name)) : nullptr;
    }
    std::string ParamText(KX::u32 resource_id, const char* name) {
        const KX::ResourceParameter* p = Param(resource_id, name);
        return p ? p->value.c_str() : "<none>";
    }
};

// Without an id attribute, the identifier is the value with everything from its first dot removed,
// so gfx/logo.big.png is known as gfx/logo and not gfx/logo.big. An id attribute replaces this
// derived name completely, as with Hero.
TEST_F(ResourceParserTest, IdentifiersAndFileNames) {
    Write("paddle.png", "x");
    Write("gfx/logo.big.png", "x");
    Write("Gfx/Mixed.png", "x");
    Write("ball.png", "x");
    Write("named.png", "x");
    Parse(R"(<res><sounds>
        <item value="paddle.png"/>
        <item value="gfx/logo.big.png"/>
        <item value="Gfx/Mixed.png"/>
        <item value="Ball.PNG"/>
        <item id="Hero" value="named.png"/>
        </sounds></res>)");

    struct Case {
        const char* identifier;  // the name whose hash identifies the entry
        const char* file;        // expected end of the full file name
    };
    const Case cases[] = {
        {"paddle", "/paddle.png"},
        {"gfx/logo", "/gfx/logo.big.png"},
        {"Gfx/Mixed", "/Gfx/Mixed.png"},  // a name with "/" keeps its case
        {"Ball", "/ball.png"},            // opened lower-case, named as written
        {"Hero", "/named.png"},
    };
    // The loop below only looks up the five expected names, so this count is what shows no extra
    // entry was created.
    ASSERT_EQ(registry.Count(), 5u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        KX::Resource* r = registry.Find(GenerateHashFromString(c.identifier));
        ASSERT_NE(r, nullptr);
        const std::string name = r->file_name.c_str();
        // Guards the substr below. If the name were shorter, name.size() minus the suffix length
        // would wrap around as an unsigned value and substr would throw instead of failing the
        // check.
        ASSERT_GE(name.size(), std::string(c.file).size());
        EXPECT_EQ(name.substr(name.size() - std::string(c.file).size()), c.file);
        EXPECT_EQ(name.substr(0, home.Path().size()), home.Path());
    }
}

// Four items are expected to be dropped: one outside any group, one under models, one under
// movies, and a sounds item whose file does not exist. Only "ok" remains, so it must be entry 0.
TEST_F(ResourceParserTest, EntriesWithoutFileOrPayloadClassAreSkipped) {
    Write("a.png", "x");
    Parse(R"(<res>
        <item value="a.png"/>
        <models><item id="m" value="a.png"/></models>
        <movies><item id="v" value="a.png"/></movies>
        <sounds><item id="missing" value="nothere.png"/><item id="ok" value="a.png"/></sounds>
        </res>)");
    ASSERT_EQ(registry.Count(), 1u);
    EXPECT_EQ(registry.At(0)->id, GenerateHashFromString("ok"));
}

// Both items are stored, so Count is 2, but a lookup by their shared hash resolves to the first
// one read. The payload content shows which file was actually loaded.
TEST_F(ResourceParserTest, FirstOfTwoEqualIdentifiersAnswers) {
    Write("one.txt", "first");
    Write("two.txt", "second");
    Parse(R"(<res><sounds><item id="s" value="one.txt"/><item id="s" value="two.txt"/></sounds></res>)");
    EXPECT_EQ(registry.Count(), 2u);
    auto* payload = registry.ActivateAs<KXTest::CountingPayload>(GenerateHashFromString("s"));
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->content, "first");
}

// An item keeps at most eight parameters: p1 to p8 fill the slots and p9 is dropped. A later param
// whose name is already present overwrites that slot in place instead of taking a new one, so p2
// stays at index 1 with the value "two".
TEST_F(ResourceParserTest, NinthParameterIsDroppedAndRepeatedNamesKeepTheLastValue) {
    Write("a.txt", "x");
    Parse(R"(<res><sounds><item id="a" value="a.txt">
        <param id="p1" value="1"/><param id="p2" value="2"/><param id="p3" value="3"/>
        <param id="p4" value="4"/><param id="p5" value="5"/><param id="p6" value="6"/>
        <param id="p7" value="7"/><param id="p8" value="8"/><param id="p9" value="9"/>
        <param id="p2" value="two"/>
        </item></sounds></res>)");
    const KX::u32 a = GenerateHashFromString("a");
    EXPECT_EQ(ParamText(a, "p8"), "8");
    EXPECT_EQ(ParamText(a, "p9"), "<none>");
    EXPECT_EQ(ParamText(a, "p2"), "two");
    KX::Resource* r = registry.Find(a);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->parameters[1].name_hash, GenerateHashFromString("p2"));  // first-set order
    // The value hash is updated along with the text on overwrite, so a lookup by value hash sees
    // "two", not "2".
    EXPECT_EQ(r->parameters[1].value_hash, GenerateHashFromString("two"));
}

// A group param applies only to items that follow it inside the same group element. "second"
// inherits volume 0.5, "third" also gets loop because it comes after that param, and "first"
// overrides volume with its own. A new sounds element starts with no inherited params.
TEST_F(ResourceParserTest, GroupParametersAndItemOverrides) {
    Write("a.txt", "x");
    Parse(R"(<res>
        <sounds>
          <param id="volume" value="0.5"/>
          <item id="first" value="a.txt"><param id="volume" value="0.9"/></item>
          <item id="second" value="a.txt"/>
          <param id="loop" value="true"/>
          <item id="third" value="a.txt"/>
        </sounds>
        <sounds><item id="next_group" value="a.txt"/></sounds>
        </res>)");
    struct Case {
        const char* id;
        const char* volume;
        const char* loop;
    };
    const Case cases[] = {
        {"first", "0.9", "<none>"},
        {"second", "0.5", "<none>"},
        {"third", "0.5", "true"},
        {"next_group", "<none>", "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ParamText(GenerateHashFromString(c.id), "volume"), c.volume);
        EXPECT_EQ(ParamText(GenerateHashFromString(c.id), "loop"), c.loop);
    }
}

// The params of a skipped item must be discarded with it rather than merged into the group
// defaults; otherwise "kept" would inherit volume 0.1.
TEST_F(ResourceParserTest, ParametersOfASkippedItemDoNotLeakIntoTheGroup) {
    Write("a.txt", "x");
    Parse(R"(<res><sounds>
        <item id="gone" value="missing.txt"><param id="volume" value="0.1"/></item>
        <item id="kept" value="a.txt"/>
        </sounds></res>)");
    EXPECT_EQ(ParamText(GenerateHashFromString("kept"), "volume"), "<none>");
}

// An alias resolves its target when it is read, so "early", read before "a" exists, is dropped.
// "c" points to "b", which already points to "a", so chains resolve to the same payload. Count 3
// shows that aliases are registry entries of their own.
TEST_F(ResourceParserTest, AliasesNeedAnEarlierTarget) {
    Write("a.txt", "payload");
    Parse(R"(<res>
        <alias id="early" value="a"/>
        <sounds><item id="a" value="a.txt"/></sounds>
        <alias id="b" value="a"/>
        <alias id="c" value="b"/>
        </res>)");
    EXPECT_EQ(registry.Find(GenerateHashFromString("early")), nullptr);
    ASSERT_NE(registry.Find(GenerateHashFromString("c")), nullptr);
    KX::RefCounting* via_alias = registry.Activate("c");
    ASSERT_NE(via_alias, nullptr);
    EXPECT_EQ(via_alias, registry.Activate("a"));
    EXPECT_EQ(registry.Count(), 3u);
}

// With a reference size of 2048x1536, the expected down_scale is 2 for 1024x768, 1 for 1280x720
// and 0 for a viewport larger than the reference. Only the textures group gets the parameter; the
// same element under sounds adds nothing to "s".
TEST_F(ResourceParserTest, DownScaleReferenceFollowsTheViewport) {
    WritePng("big.png", 2, 2, 0xFFFFFFFFu);
    struct Case {
        int view_w, view_h;
        const char* expect;
    };
    const Case cases[] = {{1024, 768, "2"}, {1280, 720, "1"}, {4096, 3072, "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expect);
        // Clearing before each Parse matters because, with equal identifiers, the first entry
        // wins. Without it, "t" would still resolve to the entry from the previous iteration.
        registry.Clear();
        Parse(c.view_w, c.view_h, R"(<res><textures>
            <down_scale_reference value="2048,1536"/>
            <item id="t" value="big.png"/>
            </textures>
            <sounds><down_scale_reference value="2048,1536"/><item id="s" value="big.png"/></sounds>
            </res>)");
        EXPECT_EQ(ParamText(GenerateHashFromString("t"), "down_scale"), c.expect);
        EXPECT_EQ(ParamText(GenerateHashFromString("s"), "down_scale"), "<none>");
    }
}

// An os element hides its items unless its condition holds, and a leading "!" negates it. The test
// expects the desktop condition to hold in this environment.
TEST_F(ResourceParserTest, ConditionalSectionsHideTheirItems) {
    Write("a.txt", "x");
    Parse(R"(<res><sounds>
        <os value="!desktop"><item id="hidden" value="a.txt"/></os>
        <os value="desktop"><item id="shown" value="a.txt"/></os>
        </sounds></res>)");
    EXPECT_EQ(registry.Find(GenerateHashFromString("hidden")), nullptr);
    EXPECT_NE(registry.Find(GenerateHashFromString("shown")), nullptr);
}

// Initialize is one-shot. The first call marks the registry initialized even when res.xml is
// absent and returns false, and later calls give that result again without reading the file. Only
// after Clear is the encrypted file read and its item found.
TEST_F(ResourceParserTest, InitializeReadsScrambledFilesOnceAndReportsMissingOnes) {
    EXPECT_FALSE(registry.Initialize(0, 0));  // no res.xml yet
    EXPECT_TRUE(registry.initialized);
    Write("a.txt", "x");
    KX::TString xml(R"(<res><sounds><item id="a" value="a.txt"/></sounds></res>)");
    KX::TextCrypt::EnCrypt(xml, true);
    // Copying with an explicit length keeps every byte, even if the encrypted text contains a zero
    // byte.
    Write("res.xml", std::string(xml.c_str(), xml.Length()));
    EXPECT_FALSE(registry.Initialize(0, 0));  // the first result stays
    registry.Clear();
    EXPECT_TRUE(registry.Initialize(0, 0));
    EXPECT_NE(registry.Find(GenerateHashFromString("a")), nullptr);
}

// An item whose file is missing is not registered, but remembered with the
// path looked for, so that a request for it can say what is wrong.
TEST_F(ResourceParserTest, ItemsWithMissingFilesAreRemembered) {
    Write("here.txt", "x");
    Parse(R"(<res><sounds><item id="here" value="here.txt"/><item id="gone" value="gone.txt"/></sounds></res>)");
    EXPECT_NE(registry.Find(GenerateHashFromString("here")), nullptr);
    EXPECT_EQ(registry.FindMissing(GenerateHashFromString("here")), nullptr);
    EXPECT_EQ(registry.Find(GenerateHashFromString("gone")), nullptr);
    const KX::Resource* missing = registry.FindMissing(GenerateHashFromString("gone"));
    ASSERT_NE(missing, nullptr);
    // The remembered entry carries the full path that was looked for: the home folder, a slash,
    // then the value.
    EXPECT_EQ(std::string(missing->file_name.c_str()), home.Path() + "/gone.txt");
    // Clear also forgets the remembered missing entries.
    registry.Clear();
    EXPECT_EQ(registry.FindMissing(GenerateHashFromString("gone")), nullptr);
}

// The reader itself is lenient; the registry still tells a damaged res.xml
// from a good one, and says where it went wrong.
TEST_F(ResourceParserTest, MalformedFilesAreReportedWithTheLine) {
    struct Case {
        const char* what;
        const char* xml;
        const char* error;  // after "<path>: "; empty for a good file
    };
    const Case cases[] = {
        {"good", "<res>\n<sounds>\n<item id=\"a\" value=\"a.txt\"/>\n</sounds>\n</res>\n", ""},
        {"wrong end tag", "<res>\n<sounds>\n<item id=\"a\" value=\"a.txt\"/>\n</textures>\n</res>\n",
         "line 4: </textures> closes <sounds>"},
        {"cut short", "<res>\n<sounds>\n<item id=\"a\" value=\"a.txt\"/>\n", "the text ends before"},
        {"no element at all", "just some text\n", "no root element"},
    };
    Write("a.txt", "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("res.xml", c.xml);
        // Clear is needed here because otherwise Initialize would keep returning its first result
        // for every case.
        registry.Clear();
        // An empty expected error marks the good file, and *c.error == 0 tests exactly that.
        // Initialize should succeed only in that case.
        EXPECT_EQ(registry.Initialize(0, 0), *c.error == 0);
        const std::string error = registry.error.c_str();
        if (*c.error == 0) {
            EXPECT_EQ(error, "");
            continue;
        }
        // rfind with start position 0 can only match at the beginning, so this checks that the
        // message starts with the res.xml path followed by ": ".
        EXPECT_EQ(error.rfind(home.Path() + "/res.xml: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // Where an item comes before the fault, its entry is expected to stay registered even
        // though Initialize reports failure.
        if (std::string(c.xml).find("item") != std::string::npos) {
            EXPECT_NE(registry.Find(GenerateHashFromString("a")), nullptr) << "entries read before the fault stay";
        }
    }
}

}  // namespace
