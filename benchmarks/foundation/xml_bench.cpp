// Throughput of the XML reader and the preprocessor on generated texts that
// look like the game's layout files.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "engine/foundation/hash.h"
#include "engine/foundation/simple_xml.h"
#include "engine/foundation/tstring.h"
#include "engine/foundation/xml_preprocessor.h"

namespace {

// About `bytes` of layout-like XML: items with several attributes, keys,
// texts with entities, comments and conditional sections.
std::string LayoutText(size_t bytes) {
    // Whole blocks are appended until the text reaches `bytes`, so the result is at least that
    // long plus the closing tag. Each block holds exactly one item element.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<layout name=\"bench\">\n";
    char block[1024];
    for (int i = 0; text.size() < bytes; ++i) {
        // If a formatted block were longer than 1024 bytes, snprintf would cut it and the XML
        // would break; the longest one here fits.
        std::snprintf(block, sizeof(block),
                      "  <!-- item %d -->\n"
                      "  <item name=\"button_%d\" type=\"image\" texture=\"gui_buttons\" pos=\"%d %d\" "
                      "size=\"120 40\" color=\"#ffcc00ff\" value=\"Play &amp; win\">\n"
                      "    <key time=\"0.5\" pos=\"%d 10\" scale=\"1.0 1.0\" alpha=\"0.75\"/>\n"
                      "    <os value=\"aspect_wide|large_screen\"><key time=\"1.0\" pos=\"20 %d\"/></os>\n"
                      "    <text font=\"main\" align=\"center\">Level %d</text>\n"
                      "  </item>\n",
                      i, i, i % 1024, i % 768, i % 300, i % 200, i);
        text += block;
    }
    text += "</layout>\n";
    return text;
}

// A reader doing what the data-file readers do: sections honoured, names
// hashed, one attribute looked up.
class LayoutReader : public KX::SimpleXML {
public:
    bool DoStartElement(const KX::TString& name, const KX::StringPairs& attributes) override {
        // Returning true when the check fails skips this element but lets parsing go on, which is
        // how conditional sections are honoured.
        if (!ShouldHandleStartElement(name, attributes))
            return true;
        // Compares hashes, not strings, as the data-file readers do.
        if (KX::GenerateHashFromString(name.c_str()) == KX::HashOf("item"))
            ++items;
        // One attribute lookup for every handled element. The sum keeps the lookup's result in
        // use.
        checksum += attributes.ValueByNameI("pos").Length();
        return true;
    }
    bool DoEndElement(const KX::TString& name) override {
        // Every end tag goes through the same section check as the start tags. Its result is not
        // needed because nothing is done at an element's end.
        ShouldHandleEndElement(name);
        return true;
    }
    unsigned items = 0;
    unsigned checksum = 0;
};

void BM_SimpleXMLParseLayout(benchmark::State& state) {
    // A 1 MiB text, built once and reused by every iteration.
    const std::string text = LayoutText(1 << 20);
    LayoutReader reader;
    for (auto _ : state) {
        // Only items is reset, so after the loop it holds the count from one parse, which is
        // reported below.
        reader.items = 0;
        reader.Parse(text.c_str());
        benchmark::DoNotOptimize(reader.items);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["items"] = reader.items;
}
BENCHMARK(BM_SimpleXMLParseLayout)->Unit(benchmark::kMillisecond);

// 50 definitions, half of them with parameters and a counter, some using
// others, and a body of about 1000 uses.
std::string DefinitionsText() {
    std::string text;
    char line[512];
    // Even d gives BUTTON definitions using parameters $0 to $2 and the counter $#defnr. Odd d
    // gives STYLE definitions, and every one after STYLE01 also uses STYLE01.
    for (int d = 0; d < 50; ++d) {
        if (d % 2 == 0) {
            std::snprintf(line, sizeof(line),
                          "#define BUTTON%02d\n<item name=\"b%d_$#defnr\" pos=\"$0 $1\" value=\"$2\"/>\n#enddef\n", d,
                          d);
        } else {
            std::snprintf(line, sizeof(line), "#define STYLE%02d\ncolor=\"#ff%02xffff\" font=\"main\"%s\n#enddef\n",
                          d, d, d > 1 ? " STYLE01" : "");
        }
        text += line;
    }
    text += "<layout>\n";
    for (int use = 0; use < 1000; ++use) {
        // Each definition is used 20 times. A BUTTON call passes three arguments, the third quoted
        // and holding a comma; a STYLE is used inside a text tag.
        int d = use % 50;
        if (d % 2 == 0)
            std::snprintf(line, sizeof(line), "BUTTON%02d(%d,%d,'Text, %d')\n", d, use, use * 2, use);
        else
            std::snprintf(line, sizeof(line), "<text STYLE%02d>%d</text>\n", d, use);
        text += line;
    }
    text += "</layout>\n";
    return text;
}

void BM_Preprocess50Definitions(benchmark::State& state) {
    const std::string source = DefinitionsText();
    KX::TString text;
    for (auto _ : state) {
        // The source is put back each iteration because PreprocessString rewrites `text`; this
        // copy is part of the timed work.
        text = source.c_str();
        KX::PreprocessString(text);
        benchmark::DoNotOptimize(text.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
    // Taken from the last iteration; every iteration gives the same output.
    state.counters["output_bytes"] = text.Length();
}
BENCHMARK(BM_Preprocess50Definitions)->Unit(benchmark::kMicrosecond);

}  // namespace
