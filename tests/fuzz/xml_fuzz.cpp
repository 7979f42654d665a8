// libFuzzer harness for the XML reader, its conditional sections, the text
// preprocessor and the tree reader.
//
// The input is split at its first two NUL bytes into a main text and two
// include files named "a" and "b", so the fuzzer can build files that
// include each other (or themselves). The main text is parsed as it is (once
// with white space folded, once kept), then preprocessed and parsed again
// (once: a preprocessed text can be megabytes long), and read into a tree. AddressSanitizer catches any access outside a buffer;
// a broken invariant traps.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/foundation/hash.h"
#include "engine/foundation/simple_xml.h"
#include "engine/foundation/tree_xml.h"
#include "engine/foundation/tstring.h"
#include "engine/foundation/xml_preprocessor.h"

namespace {

// Honours conditional sections the way the data-file readers do and uses
// every query a handler may make.
class FuzzReader : public KX::SimpleXML {
public:
    bool DoStartElement(const KX::TString& name, const KX::StringPairs& attributes) override {
        static const char* const kNames[] = {"item", nullptr, "animation"};
        static const unsigned kHashes[] = {KX::HashOf("ITEM"), KX::HashOf("KEY")};
        if (TranslateTag(name, kNames, 3) > 3 || TranslateTag(name, kHashes, 2) > 2)
            __builtin_trap();
        if (GetValueAttribute().Length() > 0 && attributes.Count() == 0)
            __builtin_trap();
        if (ShouldHandleStartElement(name, attributes))
            ++handled;
        return true;
    }
    bool DoEndElement(const KX::TString& name) override {
        if (ShouldHandleEndElement(name))
            ++handled;
        return true;
    }
    bool DoText(const KX::TString& text) override {
        if (text.c_str()[text.Length()] != 0)
            __builtin_trap();
        return true;
    }
    void DoEndDocument() override {
        if (ended)
            __builtin_trap();
        ended = true;
    }

    unsigned handled = 0;
    bool ended = false;
};

class SplitIncludes : public KX::PreprocessIncludeSource {
public:
    bool ReadInclude(const KX::TString& name, KX::TString& text) const override {
        const std::string* file = name == "a" ? &a : name == "b" ? &b : nullptr;
        if (!file) {
            text.Clear();
            return false;
        }
        text.Set(file->data(), static_cast<KX::u32>(file->size()));
        return true;
    }
    std::string a;
    std::string b;
};

void ParseBothWays(const char* text) {
    FuzzReader folded;
    if (!folded.Parse(text))
        __builtin_trap();
    FuzzReader kept;
    kept.keep_whitespace = true;
    kept.Parse(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    std::string input(bytes, size);
    SplitIncludes includes;
    std::string main_text = input;
    size_t first = input.find('\0');
    if (first != std::string::npos) {
        main_text = input.substr(0, first);
        std::string rest = input.substr(first + 1);
        size_t second = rest.find('\0');
        includes.a = rest.substr(0, second);
        if (second != std::string::npos)
            includes.b = rest.substr(second + 1);
    }

    ParseBothWays(main_text.c_str());

    KX::TString text(main_text.c_str());
    KX::PreprocessString(text, includes);
    if (text.Length() > KX::kMaxPreprocessedLength + size)
        __builtin_trap();
    FuzzReader preprocessed;
    preprocessed.Parse(text.c_str());

    KX::TreeXML tree;
    KX::TreeXMLParser parser;
    parser.LoadFromString(tree, main_text.c_str());
    return 0;
}
