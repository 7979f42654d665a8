// KX::LayoutFromXML — reads a layout file into a KX::Layout.
//
// The file is an XML text (possibly scrambled, run through the preprocessor
// first) of empty elements carrying attributes: item definitions at the top
// level, animations holding animation items, which hold branches and keys,
// which hold value elements. Unknown elements are ignored, and so are
// elements inside inactive conditional (platform) sections.
//
// A text that is not a complete XML document (no root element, the root
// never closed, an end tag that does not match the open element) fails: the
// layout is left empty and Messages() names the file and line. Other
// questionable content (unknown elements, references to missing items, a
// required attribute left empty) is reported in Messages() as warnings and
// skipped. Main thread only; one reader per load.
#pragma once

#include <unordered_map>

#include "engine/foundation/array.h"
#include "engine/foundation/simple_xml.h"
#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"

namespace KX {

class Layout;
class Layout_Animation;
class Layout_AnimationItem;
class Layout_If;
class Layout_If_Sections;
class Layout_Item;
class Resources;
class Layout_Key;
struct Layout_Values;

class LayoutFromXML : public SimpleXML {
public:
    LayoutFromXML() = default;

    // Reads the file at `path` (a complete path), unscrambles it, remembers
    // the path in the layout and reads it as LoadFromString does. A missing,
    // empty or unreadable file leaves the layout empty and returns false.
    bool Load(Layout* layout, const char* path, bool select_main);
    // Preprocesses and reads `text` into `layout` (emptied first). False on a
    // parse error (the layout is then left empty). Otherwise the layout is
    // compiled unless the file said `compile` false, and with `select_main`
    // the animation "main" (else the first) becomes the next animation.
    bool LoadFromString(Layout* layout, const char* text, bool select_main);

    // Errors and warnings of the last load, one per line, each starting with
    // "FILE:LINE: ". At most kMaxMessages lines are kept.
    const TString& Messages() const { return messages; }
    static constexpr u32 kMaxMessages = 64;
    // Branches nest at most this deep; deeper ones are ignored (their keys go
    // to the innermost kept branch), so evaluation never recurses without end.
    static constexpr int kMaxBranchDepth = 32;

    bool DoStartElement(const TString& name, const StringPairs& attributes) override;
    bool DoEndElement(const TString& name) override;
    void DoEndDocument() override { complete = true; }

private:
    // What an open element was, so that its end does the matching work.
    enum Kind : u8 {
        Kind_Other = 0,
        Kind_Item,
        Kind_Group,
        Kind_Animation,
        Kind_AnimationItem,
        Kind_Branch,
        Kind_Key,
    };
    struct Open {
        u32 hash;
        Kind kind;
    };

    void ResetState();
    void Warn(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // One element; returns what it opened. The elements are looked up in
    // tables of handlers (kStructureHandlers, kLayoutHandlers) around the
    // per-context readers below.
    Kind Handle(u32 hash, const TString& value, const StringPairs& attributes);
    using HandlerFunction = Kind (LayoutFromXML::*)(u32 hash, const TString& value, const StringPairs& attributes);
    struct ElementHandler {
        u32 element;  // hash of the element's name
        HandlerFunction handle;
    };
    static const ElementHandler kStructureHandlers[];
    static const ElementHandler kLayoutHandlers[];
    Kind OnLayout(u32 hash, const TString& value, const StringPairs& attributes);
    Kind OnItem(u32 hash, const TString& value, const StringPairs& attributes);
    Kind PlaceAnimationItem(const TString& value);
    Kind OnGroup(u32 hash, const TString& value, const StringPairs& attributes);
    Kind OnAnimation(u32 hash, const TString& value, const StringPairs& attributes);
    Kind OnAnimationTime(u32 hash, const TString& value, const StringPairs& attributes);
    Kind OnBranch(u32 hash, const TString& value, const StringPairs& attributes);
    Kind OnBranchTiming(u32 hash, const TString& value, const StringPairs& attributes);
    Kind OnInterpolation(u32 hash, const TString& value, const StringPairs& attributes);
    Kind OnKey(u32 hash, const TString& value, const StringPairs& attributes);
    Kind OnCoords(u32 hash, const TString& value, const StringPairs& attributes);
    Kind OnLayoutSetting(u32 hash, const TString& value, const StringPairs& attributes);
    Kind OnPreload(u32 hash, const TString& value, const StringPairs& attributes);
    Kind OnLayoutVariable(u32 hash, const TString& value, const StringPairs& attributes);
    // An element inside a key (variables, sounds, music, jumps...); false
    // when `hash` is none of them.
    bool HandleKeyAction(u32 hash, const TString& value, const StringPairs& attributes);
    // Warns when the resource `name` of the given kind ("picture", "font",
    // ...) is not in the registry, or its file is missing; names taken from
    // a variable are skipped, and so is everything while the registry holds
    // no resource (no res.xml was read).
    void CheckResource(const char* kind, const TString& name);
    // The registry the layout's resources come from.
    Resources* Registry() const;
    bool HandleValue(u32 hash, const TString& value);
    bool HandleItemProperty(u32 hash, const TString& value);
    // The elements that give an item its own vertices ("vertex", "vertex_uv",
    // "stretchable_pic", ...); false for any other element.
    bool HandleItemVertices(u32 hash, const TString& value);
    bool HandleAnimationItemProperty(u32 hash, const TString& value, const StringPairs& attributes);
    void CloseImplicitBranch();
    Layout_If* EnsureBranch();
    Layout_If_Sections* BranchList();

    Layout* layout = nullptr;
    const char* file_name = "";
    TString messages;
    u32 message_count = 0;
    bool complete = false;
    bool failed = false;
    bool saw_root = false;
    Array<Open> open;
    // Item definitions by name (the first of a name wins), so that placing
    // thousands of animation items does not search the list each time.
    std::unordered_map<u32, Layout_Item*> definitions;

    Layout_Item* item = nullptr;
    Layout_Item* group = nullptr;
    Layout_Animation* animation = nullptr;
    Layout_AnimationItem* animation_item = nullptr;
    Layout_If* branch = nullptr;
    Layout_Key* key = nullptr;
    Layout_Values* values = nullptr;
    bool implicit_open = false;
    int branch_depth = 0;  // explicit branches open around the current element
    u32 interpolation = 0;
    float vertex_uv[2] = {0, 0};
    float vertex_color[4] = {1, 1, 1, 1};
    float vertex_offset[3] = {0, 0, 0};
    float uv_scale[2] = {1, 1};
    float saved_offset[3] = {0, 0, 0};
};

}  // namespace KX
