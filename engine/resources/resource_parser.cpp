/*
 * Reads res.xml into the registry through the SimpleXML callbacks. Start tags switch the current
 * group type, create and register item descriptors, set parameters, add aliases or derive a
 * texture down-scale factor; end tags check nesting and close groups and items. Several pieces of
 * state are carried between callbacks: the current type, the current resource, item_open, the
 * pending group parameters and the stack of open element names. Only the first structural fault is
 * kept as the message.
 */
#include "engine/resources/resource_parser.h"

#include <cstdio>

#include "engine/foundation/files.h"
#include "engine/foundation/hash.h"
#include "engine/foundation/text_crypt.h"
#include "engine/resources/resources.h"

namespace KX {

namespace {

// The group elements and the resource type each one opens.
struct GroupElement {
    u32 hash;
    ResourceType type;
};
// Searched in order by GroupType; the constexpr HashOf values must equal GenerateHashFromString of
// the element name for a group to be recognised.
constexpr GroupElement kGroups[] = {
    {HashOf("textures"), ResourceType::Texture},   {HashOf("music"), ResourceType::Music},
    {HashOf("sounds"), ResourceType::Sound},       {HashOf("fonts"), ResourceType::Font},
    {HashOf("models"), ResourceType::Model},       {HashOf("movies"), ResourceType::Movie},
    {HashOf("particles"), ResourceType::ParticleEffect}, {HashOf("voxels"), ResourceType::VoxelModel},
};

bool GroupType(u32 hash, ResourceType& type) {
    for (const GroupElement& g : kGroups)
        if (g.hash == hash) {
            type = g.type;
            return true;
        }
    return false;
}

}  // namespace

ResourceParser::ResourceParser(Resources& target, int view_width, int view_height)
    : registry(target), viewport_width(view_width), viewport_height(view_height) {}

bool ResourceParser::ProcessFile(const char* path) {
    unsigned char* data = nullptr;
    unsigned size = 0;
    TString reason;
    if (!path || !LoadFile(path, data, size, PathID::AsIs, true, &reason)) {
        // A null path is reported under the name res.xml with an empty reason.
        error.Printf("cannot read %s: %s", path ? path : "res.xml", reason.c_str());
        return false;
    }
    TString text(reinterpret_cast<const char*>(data), size);
    delete[] data;
    // A scrambled file whose checksum does not match is parsed as it stands.
    TextCrypt::DeCrypt(text);
    // Set only for this parse so that Malformed names the file; cleared afterwards, so a direct
    // Process call reports res.xml instead.
    file_label = path;
    const bool ok = Process(text.c_str());
    file_label.Clear();
    return ok;
}

bool ResourceParser::Process(const char* text) {
    // Callback state is reset so one parser can read several texts; pending group parameters are
    // left alone here and cleared only when a group ends.
    current_type = ResourceType::None;
    current_resource = nullptr;
    item_open = false;
    open_elements.clear();
    document_complete = false;
    error.Clear();
    if (!Parse(text))
        return false;
    // An empty name stack at this point is reported as a missing root element.
    if (!document_complete && error.IsEmpty())
        Malformed(open_elements.empty() ? "no root element" : "the text ends before every element is closed");
    return error.IsEmpty();
}

void ResourceParser::Malformed(const char* what) {
    if (error.IsEmpty())
        error.Printf("%s: line %d: %s", file_label.IsEmpty() ? "res.xml" : file_label.c_str(), line, what);
}

void ResourceParser::DoEndDocument() { document_complete = true; }

void ResourceParser::SetParam(u32 name_hash, const char* value) {
    if (current_resource)
        SetResourceParameter(current_resource->parameters, name_hash, value);
    else if (!item_open)
        SetResourceParameter(pending_parameters, name_hash, value);
}

bool ResourceParser::DoStartElement(const TString& name, const StringPairs& attributes) {
    // Pushed before the conditional-section check, and popped in DoEndElement before its own
    // check, so skipped sections keep the nesting check balanced.
    open_elements.emplace_back(name.c_str(), name.Length());
    if (!ShouldHandleStartElement(name, attributes))
        return false;
    const u32 hash = GenerateHashFromString(name.c_str());
    ResourceType group = ResourceType::None;
    if (GroupType(hash, group)) {
        current_type = group;
        return true;
    }
    switch (hash) {
    case HashOf("res"):
        return true;
    case HashOf("item"):
        return StartItem(attributes);
    case HashOf("param"):
        SetParam(GenerateHashFromString(attributes.ValueByNameI("id").c_str()),
                 attributes.ValueByNameI("value").c_str());
        return true;
    case HashOf("alias"):
        StartAlias(attributes);
        return true;
    case HashOf("down_scale_reference"):
        if (current_type == ResourceType::Texture)
            StartDownScaleReference(attributes);
        return true;
    default:
        return false;
    }
}

bool ResourceParser::DoEndElement(const TString& name) {
    // On a mismatch the top name is still popped and reading goes on; Malformed keeps only the
    // first fault.
    if (open_elements.empty() || open_elements.back() != std::string(name.c_str(), name.Length())) {
        std::string what = "</" + std::string(name.c_str()) + "> ";
        what += open_elements.empty() ? "closes nothing" : "closes <" + open_elements.back() + ">";
        Malformed(what.c_str());
    }
    if (!open_elements.empty())
        open_elements.pop_back();
    if (!ShouldHandleEndElement(name))
        return false;
    const u32 hash = GenerateHashFromString(name.c_str());
    ResourceType group = ResourceType::None;
    if (GroupType(hash, group)) {
        EndGroup();
        return true;
    }
    if (hash == HashOf("item")) {
        current_resource = nullptr;
        item_open = false;
        return true;
    }
    return false;
}

bool ResourceParser::StartItem(const StringPairs& attributes) {
    current_resource = nullptr;
    item_open = true;
    const TString& id_text = attributes.ValueByNameI("id");
    const TString& file = attributes.ValueByNameI("value");

    u32 id;
    // For example, value "gfx/paddle.png" with no id hashes "gfx/paddle", because the stem keeps
    // folder parts and case as written.
    if (!id_text.IsEmpty()) {
        id = GenerateHashFromString(id_text.c_str());
    } else {
        // The file name as written, up to its first ".": paddle.png -> paddle.
        u32 n = 0;
        while (n < file.Length() && file[n] != '.')
            ++n;
        TString stem(file.c_str(), n);
        id = GenerateHashFromString(stem.c_str());
    }

    Resource* resource = registry.CreateResource(current_type, id, file.c_str());
    // With no descriptor, item_open stays true and current_resource stays null, so params inside
    // this item are dropped.
    if (!resource)
        return false;
    if (!resource->Exists()) {
        // Not registered, but remembered so that a request for it can say
        // that its file is missing.
        registry.RememberMissing(resource);
        return false;
    }
    // Pending parameters fill their slots in order, so copying stops at the first empty slot;
    // params inside the item are added later through SetParam.
    for (unsigned i = 0; i < kResourceParameterSlots && pending_parameters[i].name_hash != 0; ++i)
        resource->parameters[i] = pending_parameters[i];
    if (!registry.Register(resource))
        return false;
    current_resource = resource;
    return true;
}

void ResourceParser::StartAlias(const StringPairs& attributes) {
    const u32 target_id = GenerateHashFromString(attributes.ValueByNameI("value").c_str());
    // An alias whose target is not yet registered is dropped without an error, so the target has
    // to appear earlier in the file.
    Resource* target = registry.Find(target_id);
    if (!target)
        return;
    Resource* alias = new (std::nothrow) Resource_Alias(GenerateHashFromString(attributes.ValueByNameI("id").c_str()),
                                                        target);
    if (alias)
        registry.Register(alias);
}

void ResourceParser::StartDownScaleReference(const StringPairs& attributes) {
    const int view_w = viewport_width, view_h = viewport_height;
    // Without a viewport there is nothing to compare with (and nothing to
    // divide by): the textures stay at full size.
    if (view_w <= 0 || view_h <= 0)
        return;
    // These start at the viewport size, so a number that cannot be read gives a factor of 1. With
    // a 1280x720 viewport, "2560,1080" gives 2 and 1, so 1 is set; a reference smaller than the
    // viewport gives 0.
    int w = view_w, h = view_h;
    std::sscanf(attributes.ValueByNameI("value").c_str(), "%d,%d", &w, &h);
    const int factor_w = w / view_w;
    const int factor_h = h / view_h;
    TString factor;
    factor.Printf("%d", factor_w < factor_h ? factor_w : factor_h);
    SetParam(HashOf("down_scale"), factor.c_str());
}

void ResourceParser::EndGroup() {
    // Clearing these stops a group's parameters from reaching items of the next group.
    current_type = ResourceType::None;
    for (ResourceParameter& p : pending_parameters)
        p.Clear();
}

}  // namespace KX
