// The entries of the game's resource description "res.xml", read the simple
// way for the content tools and their tests: the file is our own and holds
// one element per tag, so a scan from "<" to ">" that skips comments finds
// every group and item.
//
// Header-only: two small functions the tools and the tests share.
#pragma once

#include <string>
#include <vector>

namespace ZubrikTools {

struct ResEntry {
    std::string group;  // "textures", "music", "sounds", "fonts", "particles" or "voxels"; empty outside them
    std::string id;     // the identifier as the game asks for it
    std::string file;   // relative to the resource folder
};

// The value of the attribute `name` in the tag text `tag` (`name="value"`),
// empty when the tag has none.
inline std::string ResAttribute(const std::string& tag, const char* name) {
    const std::string key = std::string(name) + "=\"";
    const size_t at = tag.find(key);
    if (at == std::string::npos)
        return "";
    const size_t start = at + key.size();
    return tag.substr(start, tag.find('"', start) - start);
}

// Every item of the res.xml text `text`, in file order, with its group. An
// item without an "id" takes its file name up to the first ".".
inline std::vector<ResEntry> ReadResEntries(const std::string& text) {
    std::vector<ResEntry> entries;
    std::string group;
    static const char* const kGroups[] = {"textures", "music", "sounds", "fonts", "particles", "voxels"};
    for (size_t at = 0; (at = text.find('<', at)) != std::string::npos;) {
        if (text.compare(at, 4, "<!--") == 0) {
            at = text.find("-->", at);
            continue;
        }
        const size_t end = text.find('>', at);
        const std::string tag = text.substr(at, end - at + 1);
        at = end;
        for (const char* g : kGroups) {
            if (tag == std::string("<") + g + ">")
                group = g;
            if (tag == std::string("</") + g + ">")
                group.clear();
        }
        if (tag.compare(0, 6, "<item ") == 0) {
            ResEntry e{group, ResAttribute(tag, "id"), ResAttribute(tag, "value")};
            if (e.id.empty())
                e.id = e.file.substr(0, e.file.find('.'));
            entries.push_back(e);
        }
    }
    return entries;
}

}  // namespace ZubrikTools
