// KX::ResourceParser — reads "res.xml" into the registry.
//
// The file lists resources in groups ("textures", "music", "sounds",
// "fonts", "models", "movies", "particles", "voxels"); each `item` names a
// file (attribute `value`, relative to the resource folder) and optionally an
// identifier (`id`; else the file name up to its first "."). `param`
// elements set up to eight parameters, on the open item or, between items,
// on the group (copied into every item that follows). `alias` gives an
// earlier resource a second name; `down_scale_reference` sets the textures'
// "down_scale" from the viewport size. Conditional sections are honoured.
// Unknown elements are ignored. The parser lives only while one file is read.
#pragma once

#include <string>
#include <vector>

#include "engine/foundation/simple_xml.h"
#include "engine/foundation/types.h"
#include "engine/resources/resource.h"

namespace KX {

class Resources;

class ResourceParser : public SimpleXML {
public:
    // Descriptors created while reading go to `registry`, which must outlive
    // the parser. The viewport size (pixels) is what "down_scale_reference"
    // compares with; 0 or less means none (textures keep their full size).
    ResourceParser(Resources& registry, int viewport_width, int viewport_height);

    // Reads the file at `path` (a complete path) whole, unscrambles it when
    // it is scrambled and parses it. False when the file cannot be opened, is
    // empty, cannot be read completely or is malformed; `error` then says why
    // (for a malformed file: "res.xml: line N: ...").
    bool ProcessFile(const char* path);
    // Parses `text` (NUL-terminated) with no group open. False for null, and
    // for a malformed text (`error` says what and where); descriptors
    // created before the fault stay. Malformed: an end tag that does not
    // close the open element, or a text that ends before its root element
    // closes.
    bool Process(const char* text);
    // Sets a parameter on the open item, or on the group's pending
    // parameters when no item is open; see SetResourceParameter for the slot
    // rule (a ninth name is dropped).
    void SetParam(u32 name_hash, const char* value);

    bool DoStartElement(const TString& name, const StringPairs& attributes) override;
    bool DoEndElement(const TString& name) override;
    void DoEndDocument() override;

    // Why the last ProcessFile / Process failed; empty after a success.
    TString error;

    Resources& registry;
    int viewport_width;
    int viewport_height;
    Resource* current_resource = nullptr;  // the item being read, else null
    ResourceType current_type = ResourceType::None;
    ResourceParameter pending_parameters[kResourceParameterSlots];  // group parameters

private:
    bool StartItem(const StringPairs& attributes);
    // Remembers the first structural fault of the text, at the current line.
    void Malformed(const char* what);
    void StartAlias(const StringPairs& attributes);
    void StartDownScaleReference(const StringPairs& attributes);
    void EndGroup();

    // An `item` element is open, whether or not it created a descriptor:
    // parameters inside an item that was not created are dropped rather
    // than given to the group.
    bool item_open = false;
    // Names of the open elements, to check that each end tag closes the
    // element it should; the reader itself accepts any end tag.
    std::vector<std::string> open_elements;
    bool document_complete = false;
    TString file_label;  // the file's name as messages give it
};

}  // namespace KX
