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
    // empty or cannot be read completely (parsing itself never fails on a
    // non-null text).
    bool ProcessFile(const char* path);
    // Parses `text` (NUL-terminated) with no group open. False for null.
    bool Process(const char* text);
    // Sets a parameter on the open item, or on the group's pending
    // parameters when no item is open; see SetResourceParameter for the slot
    // rule (a ninth name is dropped).
    void SetParam(u32 name_hash, const char* value);

    bool DoStartElement(const TString& name, const StringPairs& attributes) override;
    bool DoEndElement(const TString& name) override;

    Resources& registry;
    int viewport_width;
    int viewport_height;
    Resource* current_resource = nullptr;  // the item being read, else null
    ResourceType current_type = ResourceType::None;
    ResourceParameter pending_parameters[kResourceParameterSlots];  // group parameters

private:
    bool StartItem(const StringPairs& attributes);
    void StartAlias(const StringPairs& attributes);
    void StartDownScaleReference(const StringPairs& attributes);
    void EndGroup();

    // An `item` element is open, whether or not it created a descriptor:
    // parameters inside an item that was not created are dropped rather
    // than given to the group.
    bool item_open = false;
};

}  // namespace KX
