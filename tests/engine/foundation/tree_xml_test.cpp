/*
 * Tests TreeXMLParser building a TreeXML from a string or a file. Each element becomes one node,
 * children keep document order and parent pointers, element names are kept as hashes, and a node's
 * text is the last text run inside it. Attributes can be looked up by name or by hash, and
 * GetAllNodes collects elements by tag directly under a node or through all of its descendants.
 * Loading into a tree that is already filled replaces its contents, and a failed load (null text,
 * an empty file, a missing file) leaves the tree with no children.
 */
#include "engine/foundation/tree_xml.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/foundation/hash.h"
#include "tests/support/temp_home.h"

namespace {

// Names of the nodes, in order, as one text: "a b c".
std::string Names(const KX::Array<KX::TreeXMLNode*, KX::DeletePolicy_NoDelete>& nodes) {
    // Joins each node's text, which the cases compare against element contents. An empty array
    // gives an empty string.
    std::string names;
    for (const KX::TreeXMLNode* node : nodes) {
        if (!names.empty())
            names += " ";
        names += node->text.c_str();
    }
    return names;
}

// The root has three children: item 1, group and item 4. The group holds item 2, other and item 3,
// which lets the recursive and direct searches differ.
const char kDocument[] =
    "<?xml version=\"1.0\"?>"
    "<root kind=\"menu\">"
    "<item id=\"1\">one</item>"
    "<group><item id=\"2\">two</item><other>x</other><item id=\"3\">three</item></group>"
    "<item id=\"4\" Flag=\"yes\">four</item>"
    "</root>";

TEST(TreeXMLTest, BuildsOneNodePerElementUnderTheRoot) {
    KX::TreeXML tree;
    KX::TreeXMLParser parser;
    ASSERT_TRUE(parser.LoadFromString(tree, kDocument));
    // The XML declaration does not become a node, so the tree holds only the root element.
    ASSERT_EQ(tree.children.Count(), 1u);
    KX::TreeXMLNode* root = tree.children[0];
    EXPECT_EQ(root->name_hash, KX::HashOf("root"));
    // The TreeXML itself acts as the parent of top-level elements.
    EXPECT_EQ(root->parent, &tree);
    ASSERT_EQ(root->children.Count(), 3u);
    EXPECT_EQ(root->children[1]->children.Count(), 3u);
    EXPECT_EQ(root->children[1]->children[0]->parent, root->children[1]);
    EXPECT_STREQ(root->children[0]->text.c_str(), "one");
}

// Item 4 is the third child of root. GetAttributeHash returns the hash of the value text, for
// example HashOf("yes") for Flag. A missing attribute gives empty text and hash 0.
TEST(TreeXMLTest, AttributesAnswerByNameAndHash) {
    KX::TreeXML tree;
    KX::TreeXMLParser parser;
    ASSERT_TRUE(parser.LoadFromString(tree, kDocument));
    const KX::TreeXMLNode* four = tree.children[0]->children[2];
    struct Case {
        const char* name;
        const char* text;
        KX::u32 hash;
    } cases[] = {
        {"id", "4", KX::HashOf("4")},
        {"Flag", "yes", KX::HashOf("yes")},
        {"flag", "", 0},      // names are hashed as written
        {"missing", "", 0},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(four->GetAttributeText(c.name).c_str(), c.text) << c.name;
        EXPECT_STREQ(four->GetAttributeText(KX::HashOf(c.name)).c_str(), c.text) << c.name;
        EXPECT_EQ(four->GetAttributeHash(KX::HashOf(c.name)), c.hash) << c.name;
    }
}

// Without recursion, only root's direct children count, so the items inside group and the other
// element are not found. With recursion, descendants are added in document order. The return value
// is the number of nodes added, which equals Count because out starts empty.
TEST(TreeXMLTest, GetAllNodesSelectsChildrenOrDescendantsInDocumentOrder) {
    KX::TreeXML tree;
    KX::TreeXMLParser parser;
    ASSERT_TRUE(parser.LoadFromString(tree, kDocument));
    KX::TreeXMLNode* root = tree.children[0];
    struct Case {
        const char* name;
        bool recursive;
        const char* found;
    } cases[] = {
        {"item", false, "one four"},
        {"item", true, "one two three four"},
        {"other", false, ""},
        {"other", true, "x"},
        {"nothing", true, ""},
    };
    for (const Case& c : cases) {
        KX::Array<KX::TreeXMLNode*, KX::DeletePolicy_NoDelete> out;
        KX::u32 appended = root->GetAllNodes(KX::ByTag, out, c.name, c.recursive);
        EXPECT_EQ(appended, out.Count());
        EXPECT_EQ(Names(out), c.found) << c.name << (c.recursive ? " recursive" : "");
    }
}

// A text run after a child element replaces the text before it, so only "second" survives, and the
// empty element <b/> still becomes a child.
TEST(TreeXMLTest, TextReplacesAndStrayEndTagsReturnToTheRoot) {
    KX::TreeXML tree;
    KX::TreeXMLParser parser;
    ASSERT_TRUE(parser.LoadFromString(tree, "<a>first<b/>second</a>"));
    ASSERT_EQ(tree.children.Count(), 1u);
    EXPECT_STREQ(tree.children[0]->text.c_str(), "second");
    EXPECT_EQ(tree.children[0]->children.Count(), 1u);

    // An end tag before any element leaves the reader's element count below
    // zero, so the document never completes and every element lands at the
    // top of the tree.
    ASSERT_TRUE(parser.LoadFromString(tree, "</x><a>t</a></y></z><b/>"));
    // Loading again into the same tree drops the earlier element a. Only the two elements of this
    // document remain.
    ASSERT_EQ(tree.children.Count(), 2u);
    EXPECT_EQ(tree.children[0]->name_hash, KX::HashOf("a"));
    EXPECT_EQ(tree.children[1]->name_hash, KX::HashOf("b"));

    // Null text fails and also empties the tree.
    EXPECT_FALSE(parser.LoadFromString(tree, nullptr));
    EXPECT_EQ(tree.children.Count(), 0u);
}

// 200000 opening tags with no end tags still load, forming a chain in which every node has exactly
// one child.
TEST(TreeXMLTest, DeepTreesAreDeletedWithoutRecursion) {
    // Deep enough that deleting node by node through the call stack would
    // overflow it.
    const int levels = 200000;
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "<n>";
    KX::TreeXML tree;
    KX::TreeXMLParser parser;
    ASSERT_TRUE(parser.LoadFromString(tree, text.c_str()));
    int depth = 0;
    // The depth is counted with a loop, so the test itself walks the chain without recursion.
    for (const KX::TreeXMLNode* node = &tree; node->children.Count() == 1; node = node->children[0])
        ++depth;
    EXPECT_EQ(depth, levels);
    tree.Empty();
    EXPECT_EQ(tree.children.Count(), 0u);
}

// TempHome supplies a scratch folder. The test writes kDocument to one file and creates a
// zero-length file beside it.
TEST(TreeXMLTest, LoadReadsAFileAndFailsOnMissingOrEmptyFiles) {
    KXTest::TempHome home;
    std::string path = home.Path() + "/tree.xml";
    std::string empty = home.Path() + "/empty.xml";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(kDocument, file);
    std::fclose(file);
    file = std::fopen(empty.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);

    KX::TreeXML tree;
    KX::TreeXMLParser parser;
    ASSERT_TRUE(parser.Load(tree, path.c_str()));
    EXPECT_EQ(tree.children.Count(), 1u);
    // The empty file fails and clears the one element the previous load built, and a missing file
    // does the same.
    EXPECT_FALSE(parser.Load(tree, empty.c_str()));
    EXPECT_EQ(tree.children.Count(), 0u);
    EXPECT_FALSE(parser.Load(tree, (home.Path() + "/missing.xml").c_str()));
    EXPECT_EQ(tree.children.Count(), 0u);
}

}  // namespace
