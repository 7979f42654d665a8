/*
 * Tests the event-driven XML reader: a subclass overrides DoStartElement, DoEndElement, DoText and
 * DoEndDocument, and Parse walks the text, calling them in document order. Recorder joins these
 * calls into one transcript and notes where each start tag was reported, so most tests compare a
 * whole event sequence with one expected string. Further tests cover entity decoding and
 * whitespace folding in attribute values, truncated input, deep nesting, very long tokens, and tag
 * lookup by hash or name. The last group checks conditional sections, which EvaluateXMLCondition
 * decides over a set of display and program facts that a global source may fill in.
 */
#include "engine/foundation/simple_xml.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/hash.h"
#include "engine/foundation/xml_conditions.h"

namespace {

// Writes every event into one transcript: "S:name[a=1,b=2]" for a start,
// "E:name" for an end, "T:text" for text and "END" for the end of the
// document, separated by "|".
class Recorder : public KX::SimpleXML {
public:
    // Attributes follow in document order as name=value, separated by commas; line and column are
    // the reader's position when the start element is reported, which the line-counting test
    // reads.
    bool DoStartElement(const KX::TString& name, const KX::StringPairs& attributes) override {
        Add("S:" + std::string(name.c_str()));
        if (attributes.Count() > 0) {
            log += "[";
            for (KX::u32 i = 0; i < attributes.Count(); ++i) {
                if (i)
                    log += ",";
                log += std::string(attributes[i]->name.c_str()) + "=" + attributes[i]->value.c_str();
            }
            log += "]";
        }
        lines += std::to_string(line) + ":" + std::to_string(column) + " ";
        return true;
    }
    bool DoEndElement(const KX::TString& name) override {
        Add("E:" + std::string(name.c_str()));
        return true;
    }
    bool DoText(const KX::TString& text) override {
        Add("T:" + std::string(text.c_str()));
        return true;
    }
    void DoEndDocument() override { Add("END"); }

    // A separator is added only between events, so an empty log means no event arrived.
    void Add(const std::string& event) {
        if (!log.empty())
            log += "|";
        log += event;
    }

    std::string log;
    std::string lines;  // "line:column " of every start element's ">"
};

std::string Transcript(const char* text, bool keep_whitespace = false) {
    Recorder reader;
    reader.keep_whitespace = keep_whitespace;
    // Parse returns true even for the truncated texts here; only the transcript shows how far the
    // reader got.
    EXPECT_TRUE(reader.Parse(text));
    return reader.log;
}

struct TranscriptCase {
    const char* what;
    const char* text;
    const char* expected;
};

TEST(SimpleXMLTest, ReportsDocumentsAsTheStateMachineReadsThem) {
    // Notable rules: only the first root element is read, and anything after its end is ignored;
    // end tags are reported under their own names, without matching; an unclosed document gets no
    // END; text entities stay raw; within a tag, stray words before '=' are dropped, and a line
    // break starts a new attribute name and stays part of it.
    const TranscriptCase cases[] = {
        {"element with attribute and text", "<a x=\"1\">hi</a>", "S:a[x=1]|T:hi|E:a|END"},
        {"white space between elements is text", "<a>\n <b/>\n</a>", "S:a|T:\n |S:b|E:b|T:\n|E:a|END"},
        {"empty root completes the document", "<a/>", "S:a|E:a|END"},
        {"empty root with attributes", "<a x='1' y=\"2\"/>", "S:a[x=1,y=2]|E:a|END"},
        {"text after the root is never parsed", "<a></a><b>x</b>", "S:a|E:a|END"},
        {"text after an empty root is never parsed", "<a/><b/>", "S:a|E:a|END"},
        {"comment may contain >", "<a><!-- x > y -- z --><b/></a>", "S:a|S:b|E:b|E:a|END"},
        {"shortest comment", "<a><!----><b/></a>", "S:a|S:b|E:b|E:a|END"},
        {"CDATA is text, markup included", "<a><![CDATA[a<b>c]]></a>", "S:a|T:a<b>c|E:a|END"},
        {"processing instruction in the prolog", "<?xml version=\"1.0\"?>\n<a/>", "S:a|E:a|END"},
        {"DOCTYPE in the prolog", "<!DOCTYPE a>\n<a/>", "S:a|E:a|END"},
        {"text after a processing instruction inside an element is skipped",
         "<a><?pi x?>lost<b/></a>", "S:a|S:b|E:b|E:a|END"},
        {"comment in the prolog returns to content", "<!-- c -->\n<a/>", "T:\n|S:a|E:a|END"},
        {"mismatched end tags close whatever is open", "<a><b></c></d>", "S:a|S:b|E:c|E:d|END"},
        {"unclosed document ends without END", "<a><b>text", "S:a|S:b"},
        {"content entities are delivered raw", "<a>x&lt;y &amp; z</a>", "S:a|T:x&lt;y &amp; z|E:a|END"},
        {"spaces around = are ignored", "<a v = \"1\"></a>", "S:a[v=1]|E:a|END"},
        {"the other quote is part of the value", "<a v='say \"hi\"'/>", "S:a[v=say \"hi\"]|E:a|END"},
        {"a line break between attributes starts a name", "<a x=\"1\"\ny=\"2\"/>", "S:a[x=1,\ny=2]|E:a|END"},
        {"stray characters before = are ignored", "<a v x=\"1\"/>", "S:a[v=1]|E:a|END"},
        {"nested empty elements", "<r><a/><b c=\"d\"/></r>", "S:r|S:a|E:a|S:b[c=d]|E:b|E:r|END"},
        {"tab separates the name", "<a\tv=\"1\"></a>", "S:a[v=1]|E:a|END"},
        {"long names and many attributes", "<element_name first_attribute=\"1\" second=\"two\"></element_name>",
         "S:element_name[first_attribute=1,second=two]|E:element_name|END"},
        {"names may hold -, [ and E", "<a-E[b c-E[d=\"1\"/>", "S:a-E[b[c-E[d=1]|E:a-E[b|END"},
        {"> and / belong to an attribute name", "<a x/>y=\"1\"/>", "S:a[x/>y=1]|E:a|END"},
        {"a line break inside a name is kept", "<a\nb/>", "S:a\nb|E:a\nb|END"},
        {"attributes of one element do not leak into the next",
         "<r><a x=\"1\" y=\"2\"/><b z=\"3\"/><c/></r>", "S:r|S:a[x=1,y=2]|E:a|S:b[z=3]|E:b|S:c|E:c|E:r|END"},
    };
    for (const TranscriptCase& c : cases)
        EXPECT_EQ(Transcript(c.text), c.expected) << c.what;
}

// Attribute entities: the five named ones and decimal references from 1 to 255 become characters;
// unknown names, 0, values above 255 and the hexadecimal form vanish from the value.
TEST(SimpleXMLTest, DecodesEntitiesInAttributeValues) {
    const TranscriptCase cases[] = {
        {"less than", "<a v=\"x&lt;y\"/>", "S:a[v=x<y]|E:a|END"},
        {"the five named entities", "<a v=\"&lt;&gt;&amp;&quot;&apos;\"/>", "S:a[v=<>&\"']|E:a|END"},
        {"decimal character", "<a v=\"&#65;&#9;\"/>", "S:a[v=A\t]|E:a|END"},
        {"unknown entity vanishes", "<a v=\"a&nbsp;b\"/>", "S:a[v=ab]|E:a|END"},
        {"character 0 gives nothing", "<a v=\"a&#0;b\"/>", "S:a[v=ab]|E:a|END"},
        {"character above 255 gives nothing", "<a v=\"a&#300;b\"/>", "S:a[v=ab]|E:a|END"},
        {"hexadecimal form is not decoded", "<a v=\"a&#x41;b\"/>", "S:a[v=ab]|E:a|END"},
    };
    for (const TranscriptCase& c : cases)
        EXPECT_EQ(Transcript(c.text), c.expected) << c.what;
}

// Without keep_whitespace, tabs and line breaks in values become single spaces, with CR LF counted
// once; with it, CR LF and a lone CR both become "\n", and the tab stays.
TEST(SimpleXMLTest, FoldsWhiteSpaceInValuesUnlessKept) {
    struct Case {
        const char* text;
        bool keep;
        const char* expected;
    } cases[] = {
        {"<a v=\"x\ty\nz\"/>", false, "S:a[v=x y z]|E:a|END"},
        {"<a v=\"x\ty\nz\"/>", true, "S:a[v=x\ty\nz]|E:a|END"},
        {"<a v=\"x\r\ny\"/>", false, "S:a[v=x y]|E:a|END"},   // CR LF is one line break
        {"<a v=\"x\r\ny\"/>", true, "S:a[v=x\ny]|E:a|END"},
        {"<a v=\"x\ry\"/>", true, "S:a[v=x\ny]|E:a|END"},     // a lone CR is a line break
    };
    for (const Case& c : cases)
        EXPECT_EQ(Transcript(c.text, c.keep), c.expected) << c.text;
}

TEST(SimpleXMLTest, CountsLinesWithCRLFAsOne) {
    struct Case {
        const char* text;
        const char* positions;
    } cases[] = {
        {"<a>\r\n<b/>\r<c/>\n<d/>\n\r<e/></a>", "1:3 2:4 3:4 4:4 6:4 "},
        {"<a>\n\n  <b x=\"1\"></b></a>", "1:3 3:11 "},
    };
    for (const Case& c : cases) {
        Recorder reader;
        reader.Parse(c.text);
        EXPECT_EQ(reader.lines, c.positions) << c.text;
    }
}

// Null fails and reports nothing; a parse cut inside an entity still returns true, and the same
// reader parses the next text, whether or not Free runs in between.
TEST(SimpleXMLTest, NullTextFailsAndTheReaderIsReusable) {
    Recorder reader;
    EXPECT_FALSE(reader.Parse(nullptr));
    EXPECT_EQ(reader.log, "");
    EXPECT_TRUE(reader.Parse("<a><b v=\"&lt"));  // cut inside an entity
    reader.log.clear();
    EXPECT_TRUE(reader.Parse("<x v=\"1\"/>"));
    EXPECT_EQ(reader.log, "S:x[v=1]|E:x|END");
    reader.Free();
    reader.log.clear();
    EXPECT_TRUE(reader.Parse("<y/>"));
    EXPECT_EQ(reader.log, "S:y|E:y|END");
}

// Truncated and malformed documents end quietly: every prefix of a document
// that exercises each state must parse without touching memory it does not
// own (the sanitizer build checks that) and without reporting an end.
TEST(SimpleXMLTest, EveryPrefixOfADocumentParsesQuietly) {
    const std::string document =
        "<?xml version=\"1.0\"?><!DOCTYPE r><!-- c > -->"
        "<r a=\"x&lt;&#65;&bogus;y\" b = 'q'>text<![CDATA[c]]d]]><e/><f g=\"1\"/>"
        "<?pi?>skipped<h>&amp;</h></r>";
    // Each n gives a strict prefix, which never closes the root, so END must not appear; only the
    // whole document ends with END.
    for (size_t n = 0; n < document.size(); ++n) {
        Recorder reader;
        std::string prefix = document.substr(0, n);
        EXPECT_TRUE(reader.Parse(prefix.c_str()));
        EXPECT_EQ(reader.log.find("END"), std::string::npos) << prefix;
    }
    EXPECT_NE(Transcript(document.c_str()).find("END"), std::string::npos);
}

// Every one of the 200000 starts must be reported and the document must end; Counter overrides
// only the events it counts.
TEST(SimpleXMLTest, HugeNestingIsOnlyACount) {
    const int levels = 200000;
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "<n>";
    for (int i = 0; i < levels; ++i)
        text += "</n>";
    struct Counter : KX::SimpleXML {
        bool DoStartElement(const KX::TString&, const KX::StringPairs&) override {
            ++starts;
            return true;
        }
        void DoEndDocument() override { ended = true; }
        int starts = 0;
        bool ended = false;
    } reader;
    EXPECT_TRUE(reader.Parse(text.c_str()));
    EXPECT_EQ(reader.starts, levels);
    EXPECT_TRUE(reader.ended);
}

// Each token is 2^20 characters: the element name, the attribute value, a run of newlines
// delivered as text, a comment of dashes and an end tag; text is summed because it may come in
// several DoText calls.
TEST(SimpleXMLTest, LongTokensArriveWhole) {
    const size_t n = 1 << 20;
    std::string text = "<" + std::string(n, 'E') + " v=\"" + std::string(n, 'x') + "\">" +
                       std::string(n, '\n') + "<!--" + std::string(n, '-') + "-->" + "</" +
                       std::string(n, 'e') + ">";
    struct Sizes : KX::SimpleXML {
        bool DoStartElement(const KX::TString& name, const KX::StringPairs& attributes) override {
            name_length = name.Length();
            value_length = attributes.ValueByNameI("v").Length();
            return true;
        }
        bool DoEndElement(const KX::TString& name) override {
            end_length = name.Length();
            return true;
        }
        bool DoText(const KX::TString& text) override {
            text_length += text.Length();
            return true;
        }
        size_t name_length = 0, value_length = 0, end_length = 0, text_length = 0;
    } reader;
    reader.Parse(text.c_str());
    EXPECT_EQ(reader.name_length, n);
    EXPECT_EQ(reader.value_length, n);
    EXPECT_EQ(reader.text_length, n);
    EXPECT_EQ(reader.end_length, n);
}

// GetValueAttribute finds "value" in any case on the current element and gives an empty text when
// it is absent, hence "a;b;;".
TEST(SimpleXMLTest, GetValueAttributeReadsValueInAnyCase) {
    struct Values : KX::SimpleXML {
        bool DoStartElement(const KX::TString&, const KX::StringPairs&) override {
            seen += std::string(GetValueAttribute().c_str()) + ";";
            return true;
        }
        std::string seen;
    } reader;
    reader.Parse("<r VALUE=\"a\"><x value=\"b\"/><y other=\"c\"/></r>");
    EXPECT_EQ(reader.seen, "a;b;;");
}

// The hashes cover the first 8 characters, ignoring case; TranslateTag returns the index of the
// match, or the count when nothing matches; by name it also ignores case, skips the null entry,
// and needs the whole name, so "animatio" gives 3.
TEST(SimpleXMLTest, TranslateTagMatchesHashesAndNames) {
    KX::SimpleXML reader;
    const unsigned hashes[] = {KX::GenerateHashFromStringI("item", 8), KX::GenerateHashFromStringI("animatio", 8)};
    const char* const names[] = {"item", nullptr, "Animation"};
    struct Case {
        const char* name;
        int by_hash;
        int by_name;
    } cases[] = {
        {"item", 0, 0},
        {"ITEM", 0, 0},
        {"animation", 1, 2},   // the hash looks at the first 8 characters only
        {"animatio", 1, 3},
        {"items", 2, 3},
        {"", 2, 3},
    };
    for (const Case& c : cases) {
        KX::TString name(c.name);
        EXPECT_EQ(reader.TranslateTag(name, hashes, 2), c.by_hash) << c.name;
        EXPECT_EQ(reader.TranslateTag(name, names, 3), c.by_name) << c.name;
    }
}

// A reader that honours conditional sections and lists the elements it
// handles.
class SectionReader : public KX::SimpleXML {
public:
    // os and notos elements never appear in handled; the other elements count only when every
    // enclosing conditional section is active.
    bool DoStartElement(const KX::TString& name, const KX::StringPairs& attributes) override {
        if (ShouldHandleStartElement(name, attributes))
            handled += std::string(name.c_str()) + " ";
        return true;
    }
    bool DoEndElement(const KX::TString& name) override {
        if (ShouldHandleEndElement(name))
            closed += std::string(name.c_str()) + " ";
        return true;
    }
    std::string handled;
    std::string closed;
};

class ConditionalSectionTest : public ::testing::Test {
protected:
    // The condition source is global, so it is reset after each test to keep one test's facts out
    // of the next.
    void TearDown() override { KX::SetXMLConditionSource(nullptr); }
};

// Wraps inner in levels copies of open, closing each with "</os>".
std::string Nested(int levels, const char* open, const char* inner) {
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += open;
    text += inner;
    for (int i = 0; i < levels; ++i)
        text += "</os>";
    return text;
}

// The default facts make desktop and linux hold, but not ldpi; an empty or missing value counts as
// active; inside an inactive section everything, notos included, stays inactive until that section
// closes, at depths past eight as well, and a stray "</os>" with none open changes nothing.
TEST_F(ConditionalSectionTest, SectionsCountOnlyWhenTheirConditionHolds) {
    struct Case {
        const char* what;
        std::string text;
        const char* handled;
    } cases[] = {
        {"os and notos", "<r><os value=\"desktop\"><a/></os><notos value=\"desktop\"><b/></notos><c/></r>", "r a c "},
        {"empty condition counts like its parent", "<r><notos><a/></notos><os value=\"\"><b/></os></r>", "r a b "},
        {"nested in an inactive section stays inactive, also after the nested end",
         "<r><os value=\"ldpi\"><os value=\"desktop\"><a/></os><b/></os><c/></r>", "r c "},
        {"notos inside an inactive section stays inactive",
         "<r><os value=\"ldpi\"><notos value=\"ldpi\"><a/></notos></os></r>", "r "},
        {"screen size number", "<r><os value=\"800\"><a/></os><os value=\"1025\"><b/></os></r>", "r a "},
        {"more than eight active sections", "<r>" + Nested(12, "<os value=\"linux\">", "<a/>") + "<b/></r>", "r a b "},
        {"inactive ninth level",
         "<r>" + Nested(8, "<os>", "<os value=\"ldpi\"><os><a/></os><b/></os><c/>") + "<d/></r>", "r c d "},
        {"inactive tenth level inside an active ninth",
         "<r>" + Nested(9, "<os>", "<os value=\"ldpi\"><a/></os><b/>") + "<c/></r>", "r b c "},
        {"stray section ends do not go below none open", "<r><x><y></os></os><a/></y></x></r>", "r x y a "},
    };
    for (const Case& c : cases) {
        SectionReader reader;
        reader.Parse(c.text.c_str());
        EXPECT_EQ(reader.handled, c.handled) << c.what;
    }
}

// End elements use the same sections: a and the os element are not listed, only b and r, in the
// order their ends arrive.
TEST_F(ConditionalSectionTest, EndElementsFollowTheSameSections) {
    SectionReader reader;
    reader.Parse("<r><os value=\"ldpi\"><a></a></os><b></b></r>");
    EXPECT_EQ(reader.closed, "b r ");
}

TEST_F(ConditionalSectionTest, InstalledSourceDecidesProgramConditions) {
    // The source fills the facts before each condition is checked: show_fps on activates a, a
    // largest size of 640 makes "800" fail, and small_screen does not hold, so the notos section
    // keeps c.
    KX::SetXMLConditionSource([](KX::XMLConditionFacts& facts) {
        facts.show_fps = true;
        facts.screen_largest_size = 640;
    });
    SectionReader reader;
    reader.Parse("<r><os value=\"show_fps\"><a/></os><os value=\"800\"><b/></os><notos value=\"small_screen\"><c/></notos></r>");
    EXPECT_EQ(reader.handled, "r a c ");
}

// There is no precedence: "desktop|ldpi&ldpi" is (true or false) and false, which is false, while
// "ldpi&ldpi|desktop" is (false and false) or true, which is true.
TEST(XMLConditionTest, TermsCombineStrictlyFromLeftToRight) {
    KX::XMLConditionFacts facts;  // 240 dpi, 1024 pixels, 4:3, large screen
    struct Case {
        const char* condition;
        bool expected;
    } cases[] = {
        {"aros|desktop", true},
        {"!aros", false},
        {"linux", true},
        {"amiga&desktop+linux", true},
        {"ldpi,mdpi|hdpi", true},
        {"desktop|ldpi&ldpi", false},   // (desktop or ldpi) and ldpi
        {"ldpi&ldpi|desktop", true},
        {"!ldpi&!xhdpi", true},
        {"desktop ", false},            // the space belongs to the term
        {"", false},
        {"!", true},
        {"aspect_4x3", true},
        {"aspect_16x9", false},
        {"aspect_wide", false},
        {"large_screen&!xlarge_screen", true},
        {"show_fps", false},
        {"amigaold|antique_device", false},
        {"800", true},
        {"1024", true},
        {"1025", false},
        {"0", false},
        {"800&unknown", true},          // unknown terms fall back to the size rule
        {"800&show_fps", true},         // as do the program flags when false
        {"unknown", false},
        {"99999999999999999999", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KX::EvaluateXMLCondition(c.condition, facts), c.expected) << c.condition;
    EXPECT_FALSE(KX::EvaluateXMLCondition(nullptr, facts));
}

// The dpi cases place the boundaries: 261 is xhdpi, 201 to 260 is hdpi, 131 to 200 is mdpi, and
// 130 is ldpi; the size classes 0, 1 and 3 name small, normal and xlarge screens.
TEST(XMLConditionTest, DisplayClassesFollowTheirBoundaries) {
    struct Case {
        int dpi;
        int aspect;
        int size;
        const char* condition;
        bool expected;
    } cases[] = {
        {261, 0, 2, "xhdpi", true},
        {260, 0, 2, "xhdpi", false},
        {260, 0, 2, "hdpi", true},
        {201, 0, 2, "hdpi", true},
        {200, 0, 2, "mdpi", true},
        {131, 0, 2, "mdpi", true},
        {130, 0, 2, "ldpi", true},
        {130, 0, 2, "mdpi", false},
        {240, 4, 2, "aspect_16x9&aspect_wide", true},
        {240, 3, 2, "aspect_2x3&aspect_wide", false},
        {240, 7, 2, "aspect_10x16", true},
        {240, 6, 2, "aspect_16x10", true},
        {240, 0, 0, "small_screen", true},
        {240, 0, 1, "normal_screen", true},
        {240, 0, 3, "xlarge_screen", true},
    };
    for (const Case& c : cases) {
        KX::XMLConditionFacts facts;
        facts.screen_dpi = c.dpi;
        facts.aspect_ratio_class = c.aspect;
        facts.screen_size_class = c.size;
        EXPECT_EQ(KX::EvaluateXMLCondition(c.condition, facts), c.expected)
            << c.condition << " at " << c.dpi << " dpi";
    }
}

// With internet false, the term fails and its negation holds, even while the other flags are on.
TEST(XMLConditionTest, ProgramFlagsComeFromTheFacts) {
    KX::XMLConditionFacts facts;
    facts.show_fps = true;
    facts.internet = false;
    facts.online_scores = true;
    facts.old_graphics_card = true;
    facts.antique_device = true;
    EXPECT_TRUE(KX::EvaluateXMLCondition("show_fps&onlinescores&amigaold&antique_device", facts));
    EXPECT_FALSE(KX::EvaluateXMLCondition("internet", facts));
    EXPECT_TRUE(KX::EvaluateXMLCondition("!internet", facts));
}

}  // namespace
