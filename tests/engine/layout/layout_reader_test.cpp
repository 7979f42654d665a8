// The layout file reader: value syntaxes, structure, implicit branches,
// layout-level elements, stretchable pictures and bad input.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/layout/layout.h"
#include "engine/layout/layout_from_xml.h"
#include "engine/resources/render_resources.h"
#include "engine/resources/resource_parser.h"
#include "engine/resources/resources.h"
#include "tests/engine/layout/layout_test_support.h"
#include "tests/support/temp_home.h"

namespace {

using KXTest::LoadBody;
using namespace KX;

// A one-item animation whose single key holds `values`, evaluated at time 0.
const Layout_Values& KeyValues(Layout& layout, const std::string& values, const std::string& item_values = "") {
    // `item_values` goes into the item definition, giving starting values the key may keep or
    // offset. The returned values belong to `layout` and stay valid only while it lives.
    const std::string body = "<item id=\"a\">" + item_values + "</item>"
                             "<animation id=\"main\"><item value=\"a\"><key value=\"0\">" + values +
                             "</key></item></animation>";
    // EXPECT rather than ASSERT, because the function returns a reference and cannot return early.
    EXPECT_TRUE(LoadBody(layout, body));
    layout.Update(0.0f, nullptr);
    return KXTest::ValuesOf(layout, "a");
}

// `item_values` gives the item's own values; only the group's component count of `expected` is
// compared.
struct VectorCase {
    const char* element;
    int group;
    float expected[4];
    const char* item_values;
};

TEST(LayoutReaderTest, VectorSyntaxesFillTheRightComponents) {
    // "10;20" sets x and y from the key's own previous values (z 0), not the item's 7; after
    // "1,2,3" the z of 3 survives. One number sets only x (size 100,0 despite the item's 1,9).
    // anchored_position reads the anchor at that point: before it 10,10, after it 10+2,10+3.
    // static_offset adds to the item position (10+5, 20+5); size_mod adds (10+1, 20-1). Hex
    // colours are bytes over 255, e.g. 0x80 = 128/255 = 0.5019608; missing colour and uv
    // components stay 1.
    const VectorCase cases[] = {
        // 10;20 sets x and y and leaves z at the key's previous value.
        {"<position value=\"10;20\"/>", Group_Position, {10, 20, 0, 0}, "<position value=\"1,2,7\"/>"},
        {"<position value=\"1,2,3\"/><position value=\"10;20\"/>", Group_Position, {10, 20, 3, 0}, ""},
        {"<position value=\" 3 , 4 ,5\"/>", Group_Position, {3, 4, 5, 0}, ""},
        {"<size value=\"100\"/>", Group_Size, {100, 0, 0, 0}, "<size value=\"1,9\"/>"},
        {"<anchored_position value=\"10,10\"/><anchor value=\"2,3\"/>", Group_Position, {10, 10, 0, 0}, ""},
        {"<anchor value=\"2,3\"/><anchored_position value=\"10,10\"/>", Group_Position, {12, 13, 0, 0}, ""},
        {"<uv value=\"0.25,0.5\"/>", Group_UV, {0.25f, 0.5f, 1, 1}, ""},
        {"<scissor value=\"1,2,3,4\"/>", Group_Scissor, {1, 2, 3, 4}, ""},
        {"<static_offset value=\"5,5\"/>", Group_Position, {15, 25, 0, 0}, "<position value=\"10,20\"/>"},
        {"<size value=\"10,20\"/><size_mod value=\"1,-1\"/>", Group_Size, {11, 19, 0, 0}, ""},
        {"<color value=\"#ff8000\"/>", Group_Color, {1, 0.5019608f, 0, 1}, ""},
        {"<color value=\"#00000080\"/>", Group_Color, {0, 0, 0, 0.5019608f}, ""},
        {"<color value=\"0.5,0.25\"/>", Group_Color, {0.5f, 0.25f, 1, 1}, ""},
    };
    // A fresh layout per case, so no values leak between cases.
    for (const VectorCase& c : cases) {
        Layout layout;
        const Layout_Values& v = KeyValues(layout, c.element, c.item_values);
        // Bounded by the group's own component count, so the unused tail of `expected` is not
        // checked.
        for (int i = 0; i < kGroupInfo[c.group].count; ++i)
            EXPECT_NEAR(v.Num(c.group, i), c.expected[i], 1e-5f) << c.element << " component " << i;
    }
}

// The $ names are resolved on every update, not once at load: changing w to 30 and updating again
// gives 30.
TEST(LayoutReaderTest, DollarValuesFollowTheirVariable) {
    Layout layout;
    LoadBody(layout,
             "<item id=\"a\"/><animation id=\"main\"><item value=\"a\">"
             "<key value=\"0\"><size value=\"$w,50\"/><alpha value=\"$fade\"/></key>"
             "</item></animation>");
    layout.SetVariable("w", "120");
    layout.SetVariable("fade", "0.25");
    layout.Update(0.0f, nullptr);
    const Layout_Values& v = KXTest::ValuesOf(layout, "a");
    EXPECT_FLOAT_EQ(v.Num(Group_Size, 0), 120.0f);
    EXPECT_FLOAT_EQ(v.Num(Group_Size, 1), 50.0f);
    EXPECT_FLOAT_EQ(v.Num(Group_Alpha), 0.25f);
    layout.SetVariable("w", "30");
    layout.Update(0.1f, nullptr);
    EXPECT_FLOAT_EQ(KXTest::ValuesOf(layout, "a").Num(Group_Size, 0), 30.0f);
}

// With no element the coords are 0,0,480,320, and a three-number form leaves the fourth at 0. A
// zoom of 0.5 widens each side by half the span over two: 480 × 0.5 / 2 = 120 and 320 × 0.5 / 2 =
// 80. coords_offset 10,20 is subtracted from both corners.
TEST(LayoutReaderTest, CoordsElements) {
    struct Case {
        const char* elements;
        float expected[4];
    } cases[] = {
        {"", {0, 0, 480, 320}},
        {"<coords value=\"0,0,1024\"/>", {0, 0, 1024, 0}},
        {"<coords value=\"0,0,480,320\"/><coords_zoom value=\"0.5\"/>", {-120, -80, 600, 400}},
        {"<coords value=\"0,0,100,100\"/><coords_offset value=\"10,20\"/>", {-10, -20, 90, 80}},
    };
    for (const Case& c : cases) {
        Layout layout;
        ASSERT_TRUE(LoadBody(layout, c.elements));
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(layout.coords[i], c.expected[i]) << c.elements;
    }
}

// #102030 gives 16/255 red and 48/255 blue, with alpha 1 when the colour has no alpha.
// no_input_wait clears wait_for_idle_input.
TEST(LayoutReaderTest, LayoutLevelSettings) {
    Layout layout;
    ASSERT_TRUE(LoadBody(layout,
                         "<color value=\"#102030\"/><overscan/><no_input_wait/><pass_input/>"
                         "<time_scale value=\"2\"/><master_rotation value=\"15\"/>"
                         "<master_rotation_pivot value=\"240,160\"/>"
                         "<setvar id=\"score\" value=\"12\"/>"));
    // The name "test" is given by LoadBody, not by the body.
    EXPECT_EQ(std::string(layout.name.c_str()), "test");
    EXPECT_NEAR(layout.background_color[0], 16 / 255.0f, 1e-6f);
    EXPECT_NEAR(layout.background_color[2], 48 / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(layout.background_color[3], 1.0f);
    EXPECT_TRUE(layout.overscan);
    EXPECT_FALSE(layout.wait_for_idle_input);
    EXPECT_TRUE(layout.pass_input);
    EXPECT_FLOAT_EQ(layout.time_scale, 2.0f);
    EXPECT_FLOAT_EQ(layout.master_rotation, 15.0f);
    EXPECT_FLOAT_EQ(layout.rotation_centre[1], 160.0f);
    EXPECT_EQ(KXTest::Var(layout, "score"), "12");
    // A setvar outside keys makes the default, which Reset restores.
    layout.SetVariable("score", "99");
    layout.Reset();
    EXPECT_EQ(KXTest::Var(layout, "score"), "12");
}

// Only whole words count: "truex" and "" are false while "true" and "TRUE" are true. Each text is
// tried on a fresh layout whose only animation item is items[0].
TEST(LayoutReaderTest, BoolSyntax) {
    const struct {
        const char* text;
        bool focusable;
    } cases[] = {{"1", true}, {"yes", true}, {"J", true}, {"true", true}, {"TRUE", true},
                 {"0", false}, {"no", false}, {"truex", false}, {"", false}};
    for (const auto& c : cases) {
        Layout layout;
        ASSERT_TRUE(LoadBody(layout, std::string("<item id=\"a\"/><animation id=\"main\"><item value=\"a\">"
                                                 "<can_focus value=\"") + c.text + "\"/></item></animation>"));
        Layout_AnimationItem* ai = layout.animations[0]->items[0];
        EXPECT_EQ(ai->Has(StateFlag_Focusable), c.focusable) << c.text;
    }
}

// Keys outside an if gather into an implicit branch with variable 0. The if opens a second branch
// holding one key and its nested ifnot. The key after the if starts a third implicit branch
// instead of rejoining the first, giving 3 branches holding 2, 1 and 1 keys.
TEST(LayoutReaderTest, ImplicitBranchesAndSiblings) {
    Layout layout;
    ASSERT_TRUE(LoadBody(layout,
                         "<item id=\"a\"/><animation id=\"main\"><item value=\"a\">"
                         "<key value=\"0\"/><key value=\"1\"/>"
                         "<if id=\"v\" value=\"x\"><key value=\"0\"/><ifnot id=\"w\" value=\"1\"><key value=\"0\"/></ifnot></if>"
                         "<key value=\"0\"/>"
                         "</item></animation>"));
    Layout_AnimationItem* ai = layout.animations[0]->items[0];
    ASSERT_EQ(ai->branches.branches.count, 3u);
    Layout_If* implicit = ai->branches.branches[0];
    EXPECT_EQ(implicit->variable, 0u);
    EXPECT_EQ(implicit->keys.count, 2u);
    Layout_If* conditional = ai->branches.branches[1];
    EXPECT_EQ(conditional->variable, GenerateHashFromString("v"));
    EXPECT_EQ(conditional->keys.count, 1u);
    ASSERT_EQ(conditional->branches.branches.count, 1u);
    // ifnot is stored as a NotEqual comparison, and its parent points back to the enclosing if.
    EXPECT_EQ(conditional->branches.branches[0]->comparison, LayoutIf_NotEqual);
    EXPECT_EQ(conditional->branches.branches[0]->parent, conditional);
    EXPECT_EQ(ai->branches.branches[2]->variable, 0u);
    EXPECT_EQ(ai->branches.branches[2]->keys.count, 1u);
}

// no_touches clears hit testing and touch_may_leave clears TouchMustStay. An item with a url or an
// event action becomes clickable. behind puts c ahead of a in drawing_order. An animation item
// naming an undefined item is still kept, with a null item, which makes the count 4.
TEST(LayoutReaderTest, AnimationItemsFlagsAndOrder) {
    Layout layout;
    ASSERT_TRUE(LoadBody(layout,
                         "<item id=\"a\"/><item id=\"b\"><url value=\"https://example.org\"/></item><item id=\"c\"/>"
                         "<animation id=\"main\"><entry_time value=\"0.5\"/><start_delay value=\"0.25\"/>"
                         "<item value=\"a\"><no_touches/><touch_may_leave/></item>"
                         "<item value=\"b\"><parent value=\"a\"/><special_command value=\"okay\"/></item>"
                         "<item value=\"c\"><behind value=\"a\"/><on_click id=\"x\" value=\"1\"/></item>"
                         "<item value=\"missing\"/>"
                         "</animation>"));
    Layout_Animation* anim = layout.animations[0];
    EXPECT_FLOAT_EQ(anim->entry_time, 0.5f);
    EXPECT_FLOAT_EQ(anim->start_delay, 0.25f);
    ASSERT_EQ(anim->items.count, 4u);
    Layout_AnimationItem* a = anim->items[0];
    Layout_AnimationItem* b = anim->items[1];
    Layout_AnimationItem* c = anim->items[2];
    EXPECT_FALSE(a->Has(StateFlag_HitTest));
    EXPECT_FALSE(a->Has(StateFlag_TouchMustStay));
    EXPECT_FALSE(a->Has(StateFlag_Clickable));
    EXPECT_TRUE(b->Has(StateFlag_Clickable));  // its item has a url
    EXPECT_EQ(b->parent, a);
    EXPECT_EQ(b->input_action, HashOf("okay"));
    EXPECT_TRUE(c->Has(StateFlag_Clickable));  // event actions make it clickable
    EXPECT_EQ(anim->drawing_order[0], c);
    EXPECT_EQ(anim->drawing_order[1], a);
    EXPECT_EQ(anim->items[3]->item, nullptr);
}

// Each element that only keeps a hash or sets a flag lands in its own field.
TEST(LayoutReaderTest, HashAndFlagElementsSetTheirOwnField) {
    Layout layout;
    ASSERT_TRUE(LoadBody(layout,
                         "<item id=\"i\"><blend_mode value=\"add\"/><halign value=\"h\"/><valign value=\"v\"/>"
                         "<pos_halign value=\"ph\"/><pos_valign value=\"pv\"/><fixed_text_box/><local_scissor/>"
                         "</item><item id=\"j\"><opaque/><anchor_scissor/></item>"
                         "<animation id=\"main\"><item value=\"i\"><tutorial_id value=\"t\"/>"
                         "<focus_item value=\"f\"/><highlight_after/><clickable/><no_touch/></item>"
                         "<item value=\"j\"><key value=\"0\"><music_volume value=\"0.5\"/></key></item>"
                         "</animation>"));
    const Layout_Item* i = layout.GetItemByName("i");
    const Layout_Item* j = layout.GetItemByName("j");
    EXPECT_EQ(i->blend_mode, HashOf("add"));
    EXPECT_EQ(i->halign, HashOf("h"));
    EXPECT_EQ(i->valign, HashOf("v"));
    EXPECT_EQ(i->pos_halign, HashOf("ph"));
    EXPECT_EQ(i->pos_valign, HashOf("pv"));
    EXPECT_EQ(i->item_flags, static_cast<u32>(ItemFlag_FixedTextBox | ItemFlag_LocalScissor));
    EXPECT_EQ(j->item_flags, static_cast<u32>(ItemFlag_Opaque | ItemFlag_AnchorScissor));
    const Layout_AnimationItem* a = layout.animations[0]->items[0];
    const Layout_AnimationItem* b = layout.animations[0]->items[1];
    EXPECT_EQ(a->tutorial_id, HashOf("t"));
    EXPECT_EQ(a->focus_highlight, HashOf("f"));
    EXPECT_TRUE(a->Has(StateFlag_HighlightAfter));
    EXPECT_TRUE(a->Has(StateFlag_Clickable));
    EXPECT_FALSE(a->Has(StateFlag_HitTest));
    EXPECT_TRUE(a->Has(StateFlag_TouchMustStay));
    EXPECT_FALSE(a->Has(StateFlag_LayoutValues));
    EXPECT_TRUE(b->Has(StateFlag_LayoutValues));  // a layout-wide value in its key
}

// The six numbers 8,8,8,8,1,1 cut the 100 x 50 panel into 9 parts of 6 vertices each; with the
// last number 0 the centre is dropped and 8 parts remain. With a uv scale of 32 an 8-unit border
// is 8/32 = 0.25 of the texture, so the centre uv runs 0.25 .. 0.75. Its position runs x 8 .. 100
// and y 8 .. 50.
TEST(LayoutReaderTest, StretchablePictureCutsTheTexture) {
    Layout layout;
    ASSERT_TRUE(LoadBody(layout,
                         "<item id=\"panel\"><size value=\"100,50\"/><vertex_uv_scale value=\"32,32\"/>"
                         "<stretchable_pic value=\"8,8,8,8,1,1\"/></item>"));
    Layout_Item* item = layout.GetItemByName("panel");
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->vertex_count, 9u * 6u);
    // The centre part is the last: x 8 .. 100, y 8 .. 50, uv 0.25 .. 0.75.
    const Layout_Vertex* centre = item->vertices + 8 * 6;
    EXPECT_FLOAT_EQ(centre[0].position[0].value, 8.0f);
    EXPECT_FLOAT_EQ(centre[0].position[1].value, 8.0f);
    EXPECT_FLOAT_EQ(centre[5].position[0].value, 100.0f);
    EXPECT_FLOAT_EQ(centre[5].position[1].value, 50.0f);
    EXPECT_FLOAT_EQ(centre[0].uv[0].value, 0.25f);
    EXPECT_FLOAT_EQ(centre[5].uv[1].value, 0.75f);
    // The first part is the top-left corner from the texture's corner.
    EXPECT_FLOAT_EQ(item->vertices[0].uv[0].value, 0.0f);
    EXPECT_FLOAT_EQ(item->vertices[5].position[0].value, 8.0f);

    Layout without_centre;
    ASSERT_TRUE(LoadBody(without_centre, "<item id=\"panel\"><size value=\"100,50\"/>"
                                         "<stretchable_pic value=\"8,8,8,8,1,0\"/></item>"));
    EXPECT_EQ(without_centre.GetItemByName("panel")->vertex_count, 8u * 6u);
}

// "%play" is looked up in the fake locale and becomes "Spielen", while "%%raw" keeps one literal
// "%". center_anchor on a 40 x 20 size gives the anchor 20,10. vertex_color and vertex_uv apply to
// the vertex after them. vertex_offset 10,10 shifts only later vertices, so the second vertex's x
// is 1 + 10 = 11.
TEST(LayoutReaderTest, ItemPropertiesAndVertices) {
    KXTest::FakeServices fakes;
    fakes.locale.texts["play"] = "Spielen";
    Layout layout(fakes.Services());
    ASSERT_TRUE(LoadBody(layout,
                         "<item id=\"t\"><text value=\"%play\"/><halign value=\"center\"/><opaque/>"
                         "<size value=\"40,20\"/><center_anchor/><hit_area_offset value=\"-1,-2,3,4\"/>"
                         "<vertex_color value=\"#ff0000\"/><vertex_uv value=\"1,0\"/><vertex value=\"5,6\"/>"
                         "<vertex_offset value=\"10,10\"/><vertex value=\"1,1\"/></item>"
                         "<group id=\"g\"><item id=\"child\"><text value=\"%%raw\"/></item></group>"));
    Layout_Item* t = layout.GetItemByName("t");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::string(t->text.c_str()), "Spielen");
    EXPECT_EQ(t->halign, HashOf("center"));
    EXPECT_TRUE(t->item_flags & ItemFlag_Opaque);
    EXPECT_FLOAT_EQ(t->values.Num(Group_Anchor, 0), 20.0f);
    EXPECT_FLOAT_EQ(t->values.Num(Group_Anchor, 1), 10.0f);
    EXPECT_FLOAT_EQ(t->touch_border[3], 4.0f);
    ASSERT_EQ(t->vertex_count, 2u);
    EXPECT_FLOAT_EQ(t->vertices[0].color[1].value, 0.0f);
    EXPECT_FLOAT_EQ(t->vertices[0].uv[0].value, 1.0f);
    EXPECT_FLOAT_EQ(t->vertices[1].position[0].value, 11.0f);
    Layout_Item* child = layout.GetItemByName("child");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(std::string(child->text.c_str()), "%raw");
    EXPECT_TRUE(layout.GetItemByName("g")->IsGroup());
    EXPECT_EQ(layout.items.count, 2u);
}

// Given those facts, the os section is skipped (coords stay at 480 wide) and the notos section is
// read (its item exists).
TEST(LayoutReaderTest, ConditionalSectionsSkipTheirElements) {
    Layout layout;
    // The built-in facts describe a 1024 x 768 window without "show_fps".
    ASSERT_TRUE(LoadBody(layout, "<os value=\"show_fps\"><coords value=\"0,0,10,10\"/></os>"
                                 "<notos value=\"show_fps\"><item id=\"kept\"/></notos>"));
    EXPECT_FLOAT_EQ(layout.coords[2], 480.0f);
    EXPECT_NE(layout.GetItemByName("kept"), nullptr);
}

TEST(LayoutReaderTest, UnparsableTextsFailWithFileAndLine) {
    const struct {
        const char* text;
        const char* message_part;
    } cases[] = {
        {"", "(text):"},
        {"just words", "no layout element"},
        {"<layout>\n<item id=\"a\">\n</layout>", "(text):3: end tag </layout> does not match"},
        {"<layout>\n<animation id=\"main\">\n", "root element"},
        {"<layout>\n</item>\n</layout>", "(text):2:"},
    };
    for (const auto& c : cases) {
        Layout layout;
        LayoutFromXML reader;
        EXPECT_FALSE(reader.LoadFromString(&layout, c.text, true)) << c.text;
        EXPECT_NE(std::string(reader.Messages().c_str()).find(c.message_part), std::string::npos)
            << c.text << " gave: " << reader.Messages().c_str();
        EXPECT_EQ(layout.items.count, 0u);
        EXPECT_TRUE(layout.IsAnimationFinished());
        layout.Update(0.1f, nullptr);
        EXPECT_FALSE(layout.Render());
    }
}

TEST(LayoutReaderTest, LoadReportsMissingFilesAndKeepsThePath) {
    Layout layout;
    LayoutFromXML reader;
    EXPECT_FALSE(reader.Load(&layout, "/nonexistent/layout_none.xml", true));
    EXPECT_NE(std::string(reader.Messages().c_str()).find("/nonexistent/layout_none.xml:0:"), std::string::npos);
    EXPECT_TRUE(layout.IsAnimationFinished());
}

// A file that cannot be read says why, and a FIFO never blocks the load
// (the alarm ends a run that hangs).
TEST(LayoutReaderTest, UnreadableFilesSayWhy) {
    KXTest::TempHome home;
    const std::string fifo = home.Path() + "/fifo.xml";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {"/nonexistent/layout_none.xml", "cannot read the file: No such file or directory"},
        {home.Path(), "cannot read the file: it is a folder"},
        {fifo, "cannot read the file: it is not a regular file"},
    };
    alarm(30);
    for (const auto& c : cases) {
        Layout layout;
        LayoutFromXML reader;
        EXPECT_FALSE(reader.Load(&layout, c.path.c_str(), true));
        EXPECT_NE(std::string(reader.Messages().c_str()).find(c.path + ":0: " + c.reason), std::string::npos)
            << reader.Messages().c_str();
    }
    alarm(0);
}

// A bare "&" in a value swallows the rest of the file as an entity name:
// the message names its line, not the unclosed root.
TEST(LayoutReaderTest, ABareAmpersandIsNamed) {
    Layout layout;
    LayoutFromXML reader;
    EXPECT_FALSE(reader.LoadFromString(&layout, "<layout>\n<item id=\"a\">\n<text value=\"Tom & Jerry\"/>\n</item>\n</layout>\n",
                                       true));
    const std::string messages = reader.Messages().c_str();
    EXPECT_NE(messages.find("(text):3: a bare \"&\" in an attribute value (write &amp;)"), std::string::npos)
        << messages;
    EXPECT_EQ(messages.find("root element"), std::string::npos) << messages;
}

// Resources the layout names but res.xml lacks are warned about; names taken
// from variables are known only while playing and are not.
TEST(LayoutReaderTest, MissingResourcesAreWarnedAbout) {
    KXTest::TempHome home;
    Resources registry;
    registry.SetResourceFolder(home.Path().c_str());
    RegisterRenderResources(registry);
    std::fclose(std::fopen((home.Path() + "/pic.png").c_str(), "wb"));  // listed and present
    ResourceParser parser(registry, 1024, 768);
    ASSERT_TRUE(parser.Process("<res><textures><item value=\"pic.png\"/><item value=\"gone.png\"/></textures></res>"));
    LayoutServices services;
    services.resources = &registry;
    Layout layout(services);
    LayoutFromXML reader;
    const std::string text =
        "<layout>\n"
        "<item id=\"a\"><picture value=\"pic\"/></item>\n"
        "<item id=\"b\"><picture value=\"nopic\"/><font value=\"nofont\"/><particles value=\"nofx\"/></item>\n"
        "<item id=\"c\"><picture value=\"$shown\"/><picture value=\"gone\"/></item>\n"
        "<animation id=\"main\"><item value=\"a\"><click_sound value=\"noclick\"/>\n"
        "<key value=\"0\"><sound value=\"nosound\"/><music value=\"nomusic\"/><music value=\"$song\"/></key>\n"
        "</item></animation>\n"
        "</layout>\n";
    ASSERT_TRUE(reader.LoadFromString(&layout, text.c_str(), true));
    const std::string messages = reader.Messages().c_str();
    for (const char* expected :
         {"(text):3: picture \"nopic\" is not in res.xml", "(text):3: font \"nofont\" is not in res.xml",
          "(text):3: particles \"nofx\" is not in res.xml", "(text):5: sound \"noclick\" is not in res.xml",
          "(text):6: sound \"nosound\" is not in res.xml", "(text):6: music \"nomusic\" is not in res.xml",
          "(text):4: picture \"gone\": its file is missing"})
        EXPECT_NE(messages.find(expected), std::string::npos) << expected << " in:\n" << messages;
    EXPECT_EQ(messages.find("\"pic\""), std::string::npos) << messages;
    EXPECT_EQ(messages.find("$"), std::string::npos) << messages;
    registry.Clear();
}

// The variable table holds 256 names; a layout that sets more is told.
TEST(LayoutReaderTest, VariablesPastTheTableAreReported) {
    std::string body;
    for (int i = 0; i < 260; ++i)
        body += "<setvar id=\"v" + std::to_string(i) + "\" value=\"1\"/>";
    body += "<setvar id=\"v0\" value=\"2\"/>";
    Layout layout;
    std::string messages;
    ASSERT_TRUE(LoadBody(layout, body, &messages));
    EXPECT_EQ(layout.VariableCount(), kMaxLayoutVariables);
    EXPECT_NE(messages.find("more than 256 variables; \"v256\" is not kept"), std::string::npos) << messages;
    EXPECT_NE(messages.find("\"v259\" is not kept"), std::string::npos) << messages;
    EXPECT_EQ(messages.find("\"v0\""), std::string::npos) << "a known name is kept: " << messages;
}

TEST(LayoutReaderTest, WarningsForUnknownElementsAndMissingItems) {
    Layout layout;
    std::string messages;
    ASSERT_TRUE(LoadBody(layout,
                         "<item id=\"a\"><sizee value=\"1\"/></item>\n"
                         "<animation id=\"main\"><item value=\"b\"/></animation>",
                         &messages));
    EXPECT_NE(messages.find("(text):2: unknown element <sizee>"), std::string::npos) << messages;
    EXPECT_NE(messages.find("(text):3: animation item \"b\" has no item definition"), std::string::npos)
        << messages;
}

// "main" is chosen even when it is not first; without it the first animation is chosen. Selecting
// an unknown name keeps the current animation. A layout with no animations counts as finished
// after an update.
TEST(LayoutReaderTest, SelectMainPrefersMainElseTheFirst) {
    Layout a;
    ASSERT_TRUE(LoadBody(a, "<animation id=\"intro\"/><animation id=\"main\"/>"));
    a.Update(0, nullptr);
    EXPECT_EQ(a.current_animation, a.animations[1]);
    Layout b;
    ASSERT_TRUE(LoadBody(b, "<animation id=\"intro\"/><animation id=\"outro\"/>"));
    b.Update(0, nullptr);
    EXPECT_EQ(b.current_animation, b.animations[0]);
    b.SelectAnimation("nothing-like-it");
    b.Update(0, nullptr);
    EXPECT_EQ(b.current_animation, b.animations[0]);
    Layout empty;
    ASSERT_TRUE(LoadBody(empty, "<item id=\"a\"/>"));
    empty.Update(0, nullptr);
    EXPECT_TRUE(empty.IsAnimationFinished());
}

}  // namespace

namespace {

// Forty nested ifs go past kMaxBranchDepth. The test expects the deeper levels to be dropped with
// a "nested deeper" message and the key to land in the innermost kept branch. The ifs compare v
// with "", and the final check expects x 7 at time 0.
TEST(LayoutReaderTest, BranchNestingIsBounded) {
    std::string open, close;
    for (int i = 0; i < 40; ++i) {
        open += "<if id=\"v\" value=\"\">";
        close += "</if>";
    }
    KX::Layout layout;
    std::string messages;
    ASSERT_TRUE(KXTest::LoadBody(layout, "<item id=\"a\"/><animation id=\"main\"><item value=\"a\">" + open +
                                             "<key value=\"0\"><position value=\"7\"/></key>" + close +
                                             "</item></animation>",
                                 &messages));
    // `depth` counts the levels below the first branch, so depth + 1 is the number of levels kept.
    int depth = 0;
    KX::Layout_If* b = layout.animations[0]->items[0]->branches.branches[0];
    // Follows the first child at each level down to a branch with no children.
    while (b->branches.branches.count) {
        b = b->branches.branches[0];
        ++depth;
    }
    EXPECT_EQ(depth + 1, KX::LayoutFromXML::kMaxBranchDepth);
    EXPECT_EQ(b->keys.count, 1u);  // the key went to the innermost kept branch
    EXPECT_NE(messages.find("nested deeper"), std::string::npos);
    layout.Update(0.0f, nullptr);
    EXPECT_FLOAT_EQ(KXTest::ValuesOf(layout, "a").Num(KX::Group_Position, 0), 7.0f);
}

}  // namespace
