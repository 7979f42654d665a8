/*
 * Tests PreprocessString, which inserts files named by #include through a PreprocessIncludeSource,
 * removes #define … #enddef blocks, and replaces each defined name in the rest of the text with
 * its body. Bodies can take $N arguments and the $#defnr use counter. The tests check the limits
 * on include depth, include count, text length, number of passes and total work, and that these
 * limits are reported on stderr with the file name passed in. ReplaceWithParams is tested alone as
 * the substitution of one definition, and IncludeNameStaysInside as the check applied to include
 * names.
 */
#include "engine/foundation/xml_preprocessor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <string>

namespace {

using Files = std::map<std::string, std::string>;

// Include files held in memory; every name asked for is recorded.
class MemoryIncludes : public KX::PreprocessIncludeSource {
public:
    // The map is moved in, so each test's file set belongs to its own source.
    explicit MemoryIncludes(Files files) : files(std::move(files)) {}

    // Every call is counted, found or not, so tests can tell how many includes were requested.
    // reads is mutable because ReadInclude is const. An unknown name clears the output text and
    // returns false.
    bool ReadInclude(const KX::TString& name, KX::TString& text) const override {
        ++reads;
        auto it = files.find(name.c_str());
        if (it == files.end()) {
            text.Clear();
            return false;
        }
        text.Set(it->second.data(), static_cast<KX::u32>(it->second.size()));
        return true;
    }

    Files files;
    mutable unsigned reads = 0;
};

// Converts by explicit length both ways, so embedded bytes survive the round trip.
std::string Preprocess(const std::string& input, const MemoryIncludes& includes) {
    KX::TString text(input.data(), static_cast<KX::u32>(input.size()));
    KX::PreprocessString(text, includes);
    return std::string(text.c_str(), text.Length());
}

// With no include files, every #include inserts nothing.
std::string Preprocess(const std::string& input) {
    return Preprocess(input, MemoryIncludes(Files{}));
}

struct Case {
    const char* what;
    std::string input;
    std::string expected;
};

TEST(XMLPreprocessorTest, IncludesInsertFilesInPlace) {
    MemoryIncludes includes(Files{
        {"a.inc", "<a/>"},
        {"outer.inc", "[#include a.inc\n]"},
        {"crlf.inc", "x"},
    });
    // The name ends at a newline, a carriage return or the end of the text, and that ending
    // character stays in the output. The name starts one character after "include" whatever that
    // character is, and an included file is itself scanned for further includes.
    const Case cases[] = {
        {"include keeps the character after the name", "A#include a.inc\nB", "A<a/>\nB"},
        {"included files include others", "#include outer.inc end", "[<a/>\n] end"},
        {"name ends at a carriage return", "#include crlf.inc\r\n", "x\r\n"},
        {"name runs to the end of the text", "#include a.inc", "<a/>"},
        {"a file that cannot be read inserts nothing", "A#include missing.inc\nB", "A\nB"},
        {"name starts one character after include", "#include_a.inc x", "<a/> x"},
        {"a lone # stays", "# include a.inc #", "# include a.inc #"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Preprocess(c.input, includes), c.expected) << c.what;
}

TEST(XMLPreprocessorTest, IncludesThatNeverSettleAreBounded) {
    // Each level adds an 'x' before its nested include and a '\n' after it, and the top-level '\n'
    // follows the outermost level. With depth D = kMaxIncludeDepth, the result is D 'x' characters
    // followed by D + 1 newlines.
    MemoryIncludes self(Files{{"self.inc", "x#include self.inc\n"}});
    std::string once = Preprocess("#include self.inc\n", self);
    EXPECT_EQ(once, std::string(KX::kMaxIncludeDepth, 'x') + std::string(KX::kMaxIncludeDepth + 1, '\n'));

    // Each level includes itself twice: without a bound this would be 2^16
    // files deep in one text.
    MemoryIncludes twice(Files{{"two.inc", "y#include two.inc #include two.inc "}});
    // Each copy of two.inc asks for itself twice, so requests branch like a binary tree. The count
    // limit stops reads at exactly kMaxIncludes, and no directive text is left behind.
    std::string bounded = Preprocess("#include two.inc\n", twice);
    EXPECT_EQ(twice.reads, KX::kMaxIncludes);
    EXPECT_LE(bounded.size(), KX::kMaxPreprocessedLength);
    EXPECT_EQ(bounded.find("#include"), std::string::npos);
}

TEST(XMLPreprocessorTest, DefinitionsAreRemovedAndSubstituted) {
    // Removing a block keeps the character after #enddef, which is why most results start with
    // "\n". A body begins after the spaces and line breaks that follow the name, and loses at most
    // two line-break characters before #enddef; for example, "hi\n\n\n" becomes "hi\n". A name
    // matches any substring, case-sensitively, and definitions can expand one another in either
    // order.
    const Case cases[] = {
        {"plain definition", "#define A\nhello\n#enddef\nA A", "\nhello hello"},
        {"CR LF before enddef is dropped", "#define A\r\nhi\r\n#enddef\r\nA", "\r\nhi"},
        {"only two line-break characters are dropped", "#define A\nhi\n\n\n#enddef A", " hi\n"},
        {"body starts after spaces and line breaks", "#define A  \n\n  x#enddef.A", ".x"},
        {"arguments fill $N", "#define N\n[$0|$1]\n#enddef\nN(a,b)", "\n[a|b]"},
        {"quoted argument keeps its comma and loses its quotes", "#define N\n[$0|$1]\n#enddef\nN(a,'b,c')",
         "\n[a|b,c]"},
        {"a space before the quote keeps quotes and space", "#define N\n[$0|$1]\n#enddef\nN(a, 'b,c')",
         "\n[a| 'b,c']"},
        {"double quotes protect commas and stay", "#define N\n[$0|$1]\n#enddef\nN(\"a,b\",c)", "\n[\"a,b\"|c]"},
        {"an escaped quote does not toggle", "#define N\n[$0|$1]\n#enddef\nN(a\\\"b,c)", "\n[a\\\"b|c]"},
        {"a missing argument is removed", "#define N\n[$0|$1]\n#enddef\nN(a)", "\n[a|]"},
        {"a plain use leaves dollar sequences", "#define N\n[$0]\n#enddef\nN.", "\n[$0]."},
        {"an unclosed use is a plain use", "#define N\n[$0]\n#enddef\nN(a", "\n[$0](a"},
        {"counter numbers the uses", "#define C\n<$#defnr>\n#enddef\nC() C() C()", "\n<0> <1> <2>"},
        {"substring without word boundaries", "#define AB\n-\n#enddef\nXABY", "\nX-Y"},
        {"case matters", "#define ab\n-\n#enddef\nAB", "\nAB"},
        {"definitions use each other, later first", "#define A\nB!\n#enddef\n#define B\nb\n#enddef\nA", "\n\nb!"},
        {"definitions use each other, earlier first", "#define B\nb\n#enddef\n#define A\nB!\n#enddef\nA", "\n\nb!"},
        {"a define without enddef stays", "#define A\nbody", "#define A\nbody"},
        {"a define with an empty name defines nothing", "#define \nx\n#enddef\ny", "\ny"},
        {"blocks may follow each other directly", "#define A\n1\n#enddef#define B\n2\n#enddef\nAB", "\n12"},
        {"other # characters stay", "#x #def A", "#x #def A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Preprocess(c.input), c.expected) << c.what;
}

TEST(XMLPreprocessorTest, ManyArgumentsUseTwoDigitNumbers) {
    std::string eleven = "N(a0,a1,a2,a3,a4,a5,a6,a7,a8,a9,a10)";
    std::string twenty_two = "N(";
    for (int i = 0; i < 22; ++i)
        twenty_two += "b" + std::to_string(i) + (i < 21 ? "," : ")");
    // With ten arguments or fewer, $ reads one digit, so "$10" is $1 followed by '0' and gives
    // "p10". With eleven or more it reads two digits, so "$1x" becomes a1 then 'x'. Only indices 0
    // to 19 are filled: $20 and $21 become empty.
    const Case cases[] = {
        {"ten arguments read one digit", "#define N\n$10\n#enddef\nN(p0,p1,p2,p3,p4,p5,p6,p7,p8,p9)", "\np10"},
        {"eleven arguments read two digits", "#define N\n$10|$1x\n#enddef\n" + eleven, "\na10|a1x"},
        {"arguments beyond twenty are dropped", "#define N\n$19|$20|$21\n#enddef\n" + twenty_two, "\nb19||"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Preprocess(c.input), c.expected) << c.what;
}

TEST(XMLPreprocessorTest, SubstitutionThatNeverSettlesIsBounded) {
    // Two definitions that turn into each other forever.
    EXPECT_EQ(Preprocess("#define A\nB\n#enddef\n#define B\nA\n#enddef\nA"), "\n\nA");

    // A definition whose expansion doubles its own uses: the length bound
    // stops it with the text as it stood.
    std::string grown = Preprocess("#define A\nAA\n#enddef\nA");
    EXPECT_LE(grown.size(), KX::kMaxPreprocessedLength);
    EXPECT_GT(grown.size(), KX::kMaxPreprocessedLength / 4);
    // Position 0 holds the '\n' left by the removed block, so the check starts at 1.
    EXPECT_EQ(grown.find_first_not_of('A', 1), std::string::npos);
}

// Each case gives the text, the name, the body, the counter before the call, the expected text and
// the number of uses replaced. The counter must rise by exactly the number replaced, and numbering
// starts from its value before the call: "X(a) X(b)" with counter 7 gives "a7 b8".
TEST(XMLPreprocessorTest, ReplaceWithParamsCountsAndContinuesAfterInsertedText) {
    struct ReplaceCase {
        const char* text;
        const char* name;
        const char* body;
        unsigned counter_before;
        const char* expected;
        unsigned replaced;
    } cases[] = {
        {"X() X() X()", "X", "<$#defnr>", 0, "<0> <1> <2>", 3},
        {"X(a) X(b)", "X", "$0$#defnr", 7, "a7 b8", 2},
        {"XX", "X", "XX", 0, "XXXX", 2},   // the expansion is not rescanned
        {"none", "X", "y", 0, "none", 0},
        {"abc", "", "y", 0, "abc", 0},     // an empty name matches nothing
        {"$X$", "X", "$#def", 0, "$$#def$", 1},
        // The first "(" is never closed outside quotes, and neither is the
        // second (it starts in the same quoting); the third is.
        {"N(a N('x) N(b)", "N", "[$0]", 0, "[$0](a [$0]('x) [b]", 3},
    };
    for (const ReplaceCase& c : cases) {
        KX::TString text(c.text);
        unsigned counter = c.counter_before;
        EXPECT_EQ(KX::ReplaceWithParams(text, KX::TString(c.name), KX::TString(c.body), counter), c.replaced)
            << c.text;
        EXPECT_STREQ(text.c_str(), c.expected) << c.text;
        EXPECT_EQ(counter, c.counter_before + c.replaced) << c.text;
    }
}

// No "(" is ever closed, so every "N" is a plain use. Each becomes "[$0]" with its "(" kept, and
// all 50000 count as replaced.
TEST(XMLPreprocessorTest, ManyUnclosedUsesArePlainUses) {
    std::string input;
    std::string expected;
    for (int i = 0; i < 50000; ++i) {
        input += "N(";
        expected += "[$0](";
    }
    KX::TString text(input.c_str());
    unsigned counter = 0;
    EXPECT_EQ(KX::ReplaceWithParams(text, KX::TString("N"), KX::TString("[$0]"), counter), 50000u);
    EXPECT_EQ(std::string(text.c_str()), expected);
}

TEST(XMLPreprocessorTest, ResourceIncludesThatCannotBeReadInsertNothing) {
    // The overload without an include source reads the name itself. A name that cannot be read is
    // removed together with the directive, and the following newline stays.
    KX::TString text("<a>#include no_such_file_for_this_test.inc\n</a>");
    KX::PreprocessString(text);
    EXPECT_STREQ(text.c_str(), "<a>\n</a>");
}

// 300 definitions over 1 MiB of text, one of them using itself, never
// settle: each pass would search the whole text 300 times. The work bound
// ends it soon with a message (the alarm ends a run that takes minutes).
TEST(XMLPreprocessorTest, TotalWorkIsBounded) {
    std::string input;
    // SELF expands to "<SELF>", so each pass adds another use and the text never settles. The 299
    // other names each cost a search of the whole text on every pass.
    input += "#define SELF\n<SELF>\n#enddef\n";
    for (int i = 0; i < 299; ++i)
        input += "#define NAME" + std::to_string(i) + "\nbody\n#enddef\n";
    input += "SELF ";
    input += std::string(1 << 20, 'x');
    alarm(60);
    testing::internal::CaptureStderr();
    KX::TString text(input.data(), static_cast<KX::u32>(input.size()));
    KX::PreprocessString(text, MemoryIncludes(Files{}), "many.xml");
    const std::string err = testing::internal::GetCapturedStderr();
    // The pending alarm is cancelled here, so it cannot end a later test in the same process.
    alarm(0);
    EXPECT_NE(err.find("many.xml: the definitions take too much work to expand"), std::string::npos) << err;
    // After the limit is hit, the text is kept rather than emptied: it is still longer than the 1
    // MiB of 'x'.
    EXPECT_GT(text.Length(), 1u << 20);
}

// Definitions that never settle within the passes are reported too.
TEST(XMLPreprocessorTest, UnsettledDefinitionsAreReported) {
    testing::internal::CaptureStderr();
    KX::TString text("#define A\nB\n#enddef\n#define B\nA\n#enddef\nA");
    // This is the same A/B cycle as above, here reported through the file name "loop.xml".
    KX::PreprocessString(text, MemoryIncludes(Files{}), "loop.xml");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("loop.xml: the definitions still change the text after 64 passes"), std::string::npos)
        << err;
}

// Include names stay inside the resource folder.
TEST(XMLPreprocessorTest, IncludeNamesMustStayInTheDataFolder) {
    // A ".." is refused as a whole path component at the start, in the middle or at the end.
    // Absolute names, a backslash after "..", and the empty name are also refused. ".." inside a
    // longer component, as in "a..b" and "..inc", is allowed.
    const struct {
        const char* name;
        bool inside;
    } cases[] = {
        {"layouts/common.inc", true}, {"a..b/c.inc", true},      {"..inc", true},
        {"../secret", false},         {"../../etc/passwd", false}, {"a/../../b", false},
        {"a/..", false},              {"/etc/passwd", false},      {"..\\x", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KX::IncludeNameStaysInside(c.name), c.inside) << c.name;

    testing::internal::CaptureStderr();
    KX::TString text("<a>#include ../../etc/passwd\n</a>");
    // A refused name is removed like an unreadable one, but it also prints a message naming the
    // directive.
    KX::PreprocessString(text);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(text.c_str(), "<a>\n</a>");
    EXPECT_NE(err.find("#include ../../etc/passwd refused: the name leads out of the data folder"),
              std::string::npos)
        << err;
}

}  // namespace
