/*
 * Reads a layout description in XML into a Layout. Load reads the file, unscrambles it with
 * TextCrypt and passes the text to LoadFromString, which preprocesses the text, resets the
 * reader's state and runs Parse. DoStartElement and DoEndElement handle each opening and closing
 * tag. Handle sends an element to the first handler that takes it, in a fixed order: structure
 * elements, key actions, animation item properties, item properties, value groups, then
 * whole-layout settings. Cursor fields (item, group, animation, animation_item, branch, key,
 * values) decide where an element's data lands. Each opened element is pushed on `open` with the
 * Kind its handler returned, so the end tag can reset exactly the cursors that element set; any
 * error sets `failed`, and the layout is then cleared.
 */
#include "engine/layout/layout_from_xml.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/foundation/files.h"
#include "engine/foundation/hash.h"
#include "engine/foundation/utils.h"
#include "engine/foundation/path_builder.h"
#include "engine/foundation/text_crypt.h"
#include "engine/foundation/xml_preprocessor.h"
#include "engine/layout/layout.h"
#include "engine/resources/resources.h"

namespace KX {

namespace {

// Reads like sscanf("%f,%f,..."): up to n floats separated by ","; stops at
// the first mismatch. Numbers not read keep what `out` held.
int ScanFloats(const char* text, float* out, int n) {
    const char* p = text;
    int got = 0;
    // strtof skips leading whitespace itself, but a space before a comma ends the scan. Example:
    // "1, 2,x" with n = 4 reads 1 and 2, then strtof consumes nothing at "x", so it returns 2 and
    // out[2], out[3] keep their values; "1 ,2" stops after 1.
    while (got < n) {
        char* end = nullptr;
        const float v = std::strtof(p, &end);
        // A number is stored only when strtof consumed characters, so text that is not a number
        // leaves `out` untouched.
        if (end == p)
            break;
        out[got++] = v;
        p = end;
        if (*p != ',')
            break;
        ++p;
    }
    return got;
}

// A value: a number, or "$" and a variable name (up to the next "," or ";").
// Returns the position after the value.
const char* ParseValue(const char* p, Layout_Value& out) {
    while (*p == ' ' || *p == '\t')
        ++p;
    // For a variable only `variable` is written; `out.value` keeps whatever it held.
    if (*p == '$') {
        const char* name = ++p;
        while (*p && *p != ',' && *p != ';')
            ++p;
        // A length of 0 would mean "to the end of the text".
        out.variable = p > name ? GenerateHashFromString(name, static_cast<unsigned>(p - name)) : kEmptyStringHash;
        return p;
    }
    // atof reads the leading number and the loop then skips any trailing text up to the separator,
    // so "1.5px" gives 1.5. Text that is not a number gives 0, and any variable binding is
    // cleared.
    out.value = static_cast<float>(std::atof(p));
    out.variable = 0;
    while (*p && *p != ',' && *p != ';')
        ++p;
    return p;
}

// Up to n values separated by "," or ";"; components not given keep theirs.
void ParseVector(const TString& text, Layout_Value* out, int n) {
    const char* p = text.c_str();
    // Stops at the end of the text or at a value not followed by a separator. Example: "1,$x" with
    // n = 3 sets out[0] to 1, binds out[1] to the hash of "x", and leaves out[2] as it was.
    for (int i = 0; i < n && *p; ++i) {
        p = ParseValue(p, out[i]);
        if (*p == ',' || *p == ';')
            ++p;
        else
            break;
    }
}

// "#rrggbbaa" (missing pairs 255) or a vector of four values 0..1.
void ParseColor(const TString& text, Layout_Value* out) {
    const char* p = text.c_str();
    // Without "#" the components are numbers or variables, and components the text leaves out keep
    // what the caller seeded.
    if (*p != '#') {
        ParseVector(text, out, 4);
        return;
    }
    ++p;
    // Pairs the text does not give stay 255, which becomes 1.0 below.
    int bytes[4] = {255, 255, 255, 255};
    for (int i = 0; i < 4; ++i) {
        while (*p && std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        // A negative digit value means the character is not hex, and reading stops there.
        const int d0 = HexDigitValue(p[0]);
        if (d0 < 0)
            break;
        const int d1 = HexDigitValue(p[1]);
        // A single hex digit followed by a non-hex character is taken as the byte value itself and
        // ends the reading. Example: "#ff8" gives bytes 255, 8, 255, 255, that is 1.0, about
        // 0.031, 1.0, 1.0.
        bytes[i] = d1 < 0 ? d0 : d0 * 16 + d1;
        p += d1 < 0 ? 1 : 2;
        if (d1 < 0)
            break;
    }
    // All four components are rewritten as constants, so the hex form clears any variable
    // bindings, unlike the vector form.
    for (int i = 0; i < 4; ++i) {
        out[i].value = static_cast<float>(bytes[i]) / 255.0f;
        out[i].variable = 0;
    }
}

bool ParseBool(const TString& text) {
    // A first character of '1', 'J', 'j', 'Y' or 'y' means true, whatever follows, so "yes" and
    // "Ja" are true.
    const char c = text.c_str()[0];
    if (c == '1' || c == 'J' || c == 'j' || c == 'Y' || c == 'y')
        return true;
    // Otherwise only the exact four letters "true", in any case, count. OR-ing in 0x20 folds ASCII
    // capitals to lower case. "TRUE" is true; "true " (five characters), "0", "no" and empty text
    // are false.
    return text.Length() == 4 && (text[0] | 0x20) == 't' && (text[1] | 0x20) == 'r' &&
           (text[2] | 0x20) == 'u' && (text[3] | 0x20) == 'e';
}

// Hashes the whole text; element names, ids and resource names are all compared through this hash.
u32 Hash(const TString& text) { return GenerateHashFromString(text.c_str()); }

// Every element name the reader knows, for the warning about unknown ones.
constexpr const char* kKnownElements[] = {
    "layout", "coords", "coords_offset", "coords_zoom", "overscan", "color", "master_rotation",
    "master_rotation_pivot", "time_scale", "no_input_wait", "pass_input", "allow_return", "compile",
    "preload", "setvar", "item", "group", "picture", "font", "particles", "text", "url", "blend_mode",
    "char_width", "halign", "valign", "pos_halign", "pos_valign", "text_offset", "hit_area_offset",
    "opaque", "center_anchor", "fixed_text_box", "anchor_scissor", "local_scissor", "span_window", "callback",
    "stretchable_pic", "vertex_uv_scale", "vertex_uv", "vertex_color", "vertex_offset", "vertex",
    "animation", "entry_time", "start_delay", "parent", "behind", "infront", "tutorial_id", "editable",
    "special_command", "focus_item", "highlight_after", "can_focus", "clickable", "no_touches",
    "no_touch", "touch_may_leave", "if", "ifnot", "ifle", "ifgt", "if_internet", "ifnot_internet",
    "if_onlinescores", "ifnot_onlinescores", "restart", "continue_time", "side_key", "interpolation",
    "key", "modvar", "time_offset", "smooth_time", "wait_for", "change_animation", "sound", "music",
    "clear_music", "to_front", "on_enter", "on_leave", "on_click", "on_inside", "on_outside",
    "on_drag", "on_left", "on_right", "on_up", "on_down", "enter_sound", "leave_sound", "click_sound",
    "anchor", "position", "anchored_position", "static_offset", "static_position_scale", "offset",
    "global_offset", "size", "size_mod", "scale", "alpha", "rotation", "uv", "scissor", "pic_rect",
    "start_angle", "end_angle", "master_volume", "music_volume", "master_alpha", "os", "notos",
};

// The hashes of `names`, sorted, so that a lookup is a binary search: the
// reader asks once for every element it reads.
template <size_t N>
constexpr std::array<u32, N> SortedHashes(const char* const (&names)[N]) {
    // An insertion sort that runs at compile time, since the result initialises a constexpr table;
    // HashOf must therefore be usable in constant expressions.
    std::array<u32, N> out{};
    for (size_t i = 0; i < N; ++i) {
        const u32 h = HashOf(names[i]);
        size_t at = i;
        // Shifts every larger hash up one place, so the prefix out[0..i] stays in ascending order
        // after each insertion.
        for (; at > 0 && out[at - 1] > h; --at)
            out[at] = out[at - 1];
        out[at] = h;
    }
    return out;
}
// A name missing from kKnownElements is reported as unknown each time it appears, even when a
// handler below takes it.
constexpr auto kKnownHashes = SortedHashes(kKnownElements);

bool IsKnownElement(u32 hash) {
    // binary_search depends on the ascending order SortedHashes builds.
    return std::binary_search(kKnownHashes.begin(), kKnownHashes.end(), hash);
}

}  // namespace

void LayoutFromXML::Warn(const char* format, ...) {
    // Once kMaxMessages warnings are written, later ones are dropped silently; callers still set
    // `failed` on their own.
    if (message_count >= kMaxMessages)
        return;
    ++message_count;
    // Each message is prefixed with the file name and the current `line`; Load sets `line` to 0
    // for errors that occur before any parsing.
    messages.ConcatPrintf("%s:%d: ", file_name, line);
    va_list args;
    va_start(args, format);
    TString text;
    // The va_list is consumed once by VPrintf and ended right after, before the text is appended.
    text.VPrintf(format, args);
    va_end(args);
    messages += text;
    messages += "\n";
}

void LayoutFromXML::ResetState() {
    // Every cursor and flag is cleared so that nothing from an earlier parse leaks into this one;
    // the caller must run this after PreprocessString and before Parse.
    complete = false;
    failed = false;
    saw_root = false;
    open.Clear();
    definitions.clear();
    item = group = nullptr;
    animation = nullptr;
    animation_item = nullptr;
    branch = nullptr;
    key = nullptr;
    values = nullptr;
    implicit_open = false;
    branch_depth = 0;
    // Keys take the current interpolation when they are created, so keys before any
    // <interpolation> element use linear interpolation.
    interpolation = kInterpolationLerp;
    vertex_uv[0] = vertex_uv[1] = 0.0f;
    // Vertex state starts as opaque white colour, zero UV and offset, and a UV scale of 1.
    for (float& c : vertex_color)
        c = 1.0f;
    vertex_offset[0] = vertex_offset[1] = vertex_offset[2] = 0.0f;
    uv_scale[0] = uv_scale[1] = 1.0f;
    saved_offset[0] = saved_offset[1] = saved_offset[2] = 0.0f;
    keep_whitespace = false;
}

bool LayoutFromXML::Load(Layout* target, const char* path, bool select_main) {
    // The message list is started here, so LoadFromString keeps it: file_name is set below to
    // point at this target's file_path text.
    messages.Clear();
    message_count = 0;
    if (!target)
        return false;
    // The target is emptied before reading, so a failed read leaves an empty layout that keeps
    // only its path.
    target->Clear();
    target->file_path = path ? path : "";
    file_name = target->file_path.c_str();
    unsigned char* data = nullptr;
    unsigned size = 0;
    TString reason;
    if (!path || !LoadFile(path, data, size, PathID::AsIs, false, &reason)) {
        line = 0;
        Warn("cannot read the file: %s", path ? reason.c_str() : "no file name");
        return false;
    }
    TString text(reinterpret_cast<const char*>(data), size);
    std::free(data);
    // The text must pass TextCrypt::DeCrypt before parsing; when it does not, the load stops with
    // a warning.
    if (!TextCrypt::DeCrypt(text)) {
        line = 0;
        Warn("the scrambled file does not check out");
        return false;
    }
    // The path is saved and restored around the parse, so that file_path holds the loaded path
    // whatever LoadFromString and the compile it may run leave in it.
    const TString keep_path = target->file_path;
    const bool ok = LoadFromString(target, text.c_str(), select_main);
    target->file_path = keep_path;
    return ok;
}

bool LayoutFromXML::LoadFromString(Layout* target, const char* text, bool select_main) {
    if (!target)
        return false;
    const TString keep_path = target->file_path;
    // This compares pointers: the messages survive only while file_name still points at this
    // target's file_path text, as Load leaves it. A direct call with another target, or one with
    // an empty name, starts a fresh list.
    if (file_name[0] == '\0' || file_name != target->file_path.c_str()) {
        messages.Clear();
        message_count = 0;
    }
    target->Clear();
    // The path is put back after Clear, so that the warnings and the finished layout both refer to
    // it.
    target->file_path = keep_path;
    // This is the label in warning prefixes; a text with no path is reported as "(text)".
    file_name = target->file_path.IsEmpty() ? "(text)" : target->file_path.c_str();
    layout = target;
    TString source(text ? text : "");
    // Preprocessing runs before ResetState, on a private copy of the text, using file_name for its
    // own messages.
    PreprocessString(source, file_name);
    ResetState();
    Parse(source.c_str());
    // <allow_return> applies only while this text is parsed.
    keep_whitespace = false;
    // Text with no element at all is a failure, even though no handler reported one.
    if (!failed && !saw_root) {
        Warn("no layout element found");
        failed = true;
    }
    // `complete` stays false when the root element never closed.
    if (!failed && !complete) {
        if (BareAmpersandLine() > 0) {
            // The "&" took the rest of the text as an entity name: name it,
            // not the unclosed root that follows from it.
            line = BareAmpersandLine();
            Warn("a bare \"&\" in an attribute value (write &amp;)");
        } else {
            Warn("the file ends before its root element is closed");
        }
        failed = true;
    }
    // On failure the caller gets an empty layout that keeps its path, together with false; the
    // reader's bookkeeping is released either way.
    if (failed) {
        target->Clear();
        target->file_path = keep_path;
        open.Clear();
        definitions.clear();
        Free();
        return false;
    }
    open.Clear();
    definitions.clear();
    Free();
    // The layout is compiled only after a successful parse and only when the text asked for it
    // with <compile>.
    if (target->compile_after_loading)
        target->Compile();
    if (select_main)
        target->SelectAnimation(HashOf("main"));
    return true;
}

bool LayoutFromXML::DoStartElement(const TString& element, const StringPairs& attributes) {
    // Any element counts as the root for the check after Parse.
    saw_root = true;
    const u32 hash = Hash(element);
    Kind kind = Kind_Other;
    // An unknown element is still handled and pushed on `open`, so its end tag matches.
    if (!failed && !IsKnownElement(hash))
        Warn("unknown element <%s> ignored", element.c_str());
    // As ShouldHandleStartElement, with the hash already at hand.
    const TString& value = GetValueAttribute();
    // When CheckForOSTagStart takes the element, or the current OS section is inactive, the
    // element is only tracked with Kind_Other, and its end tag then changes no cursor.
    if (!failed && !CheckForOSTagStart(hash, value) && IsSectionActive())
        kind = Handle(hash, value, attributes);
    // The return value is always true; every error is reported through `failed`.
    if (!open.Add(Open{hash, kind}))
        failed = true;
    return true;
}

bool LayoutFromXML::DoEndElement(const TString& element) {
    const u32 hash = Hash(element);
    // Warnings are written only for the first error; once `failed` is set, later mismatches are
    // counted silently.
    if (open.count == 0) {
        if (!failed)
            Warn("end tag </%s> without an open element", element.c_str());
        failed = true;
        return true;
    }
    // The top entry is copied before it is removed, because the switch below needs its Kind.
    const Open top = open[open.count - 1];
    open.RemoveAt(open.count - 1);
    if (top.hash != hash) {
        if (!failed)
            Warn("end tag </%s> does not match the open element", element.c_str());
        failed = true;
        return true;
    }
    // This runs before the `failed` check, so that OS section tracking stays paired with
    // CheckForOSTagStart even after an error.
    CheckForOSTagEnd(hash);
    if (failed)
        return true;
    switch (top.kind) {
    // Closing an item records its values as original_values. Inside a group the cursor falls back
    // to the group, so value elements after the item apply to the group.
    case Kind_Item:
        if (item)
            item->original_values = item->values;
        if (group && item != group) {
            item = group;
            values = &group->values;
        } else {
            item = nullptr;
            values = nullptr;
        }
        break;
    // Closing a group records its values as original_values and leaves no item or value target
    // open.
    case Kind_Group:
        if (group)
            group->original_values = group->values;
        item = group = nullptr;
        values = nullptr;
        break;
    // Closing an animation clears every cursor below it, so that items which follow are read as
    // definitions again.
    case Kind_Animation:
        animation = nullptr;
        animation_item = nullptr;
        branch = nullptr;
        key = nullptr;
        values = nullptr;
        implicit_open = false;
        break;
    case Kind_AnimationItem:
        // An animation item starts its current values from the numbers of its definition, which
        // were recorded when that definition closed.
        if (animation_item && animation_item->item)
            animation_item->current_values.CopyNumbers(animation_item->item->original_values);
        animation_item = nullptr;
        branch_depth = 0;
        branch = nullptr;
        key = nullptr;
        values = nullptr;
        implicit_open = false;
        break;
    case Kind_Branch:
        // Any implicit branch is closed first, and `branch` then steps up to the enclosing branch;
        // it is null at the animation item's level.
        CloseImplicitBranch();
        if (branch)
            branch = branch->parent;
        --branch_depth;
        key = nullptr;
        values = nullptr;
        break;
    case Kind_Key:
        key = nullptr;
        values = nullptr;
        break;
    default:
        break;
    }
    return true;
}

void LayoutFromXML::CloseImplicitBranch() {
    // An implicit branch is created by EnsureBranch with a null parent, so closing it returns
    // `branch` to the animation item's level.
    if (implicit_open && branch) {
        branch = branch->parent;
        implicit_open = false;
    }
}

Layout_If_Sections* LayoutFromXML::BranchList() {
    // Inside a branch, new branches nest in that branch's list; otherwise they go in the animation
    // item's list. The result is null outside any animation item.
    if (branch)
        return &branch->branches;
    return animation_item ? &animation_item->branches : nullptr;
}

Layout_If* LayoutFromXML::EnsureBranch() {
    // Keys and timing elements that stand outside any <if> go into an unconditional branch
    // (variable 0), created the first time one is needed. Later ones join it until an explicit
    // branch or the end of the animation item closes it. Example: <key>0</key><key>1</key><if
    // id="x"> puts both keys in one implicit branch, and the <if> then closes it and starts a
    // sibling branch.
    if (branch)
        return branch;
    Layout_If_Sections* list = BranchList();
    if (!list)
        return nullptr;
    branch = list->AddIf(0, "", LayoutIf_Equal, nullptr);
    // The branch counts as implicit only when AddIf produced one.
    implicit_open = branch != nullptr;
    return branch;
}

namespace {
// constexpr, so that element hashes can be used as case labels and in the constant tables below.
constexpr u32 E(const char* n) { return HashOf(n); }

// Elements read in one uniform step, a line each; the elements that need
// more are the cases of the handlers below. Each table is searched in
// order: they hold a few entries each.

// Item elements that keep the hash of their value.
struct ItemHashElement {
    u32 element;
    u32 Layout_Item::*field;
};
// Handle writes Hash(value) into the listed member of the current item.
constexpr ItemHashElement kItemHashElements[] = {
    {E("blend_mode"), &Layout_Item::blend_mode}, {E("halign"), &Layout_Item::halign},
    {E("valign"), &Layout_Item::valign},         {E("pos_halign"), &Layout_Item::pos_halign},
    {E("pos_valign"), &Layout_Item::pos_valign},
};

// Item elements that only set a bit of the item's flags.
struct ItemFlagElement {
    u32 element;
    u32 flag;
};
// The element's presence alone sets the flag; its value is not read.
constexpr ItemFlagElement kItemFlagElements[] = {
    {E("opaque"), ItemFlag_Opaque},
    {E("fixed_text_box"), ItemFlag_FixedTextBox},
    {E("anchor_scissor"), ItemFlag_AnchorScissor},
    {E("local_scissor"), ItemFlag_LocalScissor},
};

// Animation item elements that keep the hash of their value.
struct AnimationItemHashElement {
    u32 element;
    u32 Layout_AnimationItem::*field;
};
// The member names stand as they are: "special_command" writes input_action and "focus_item"
// writes focus_highlight.
constexpr AnimationItemHashElement kAnimationItemHashElements[] = {
    {E("tutorial_id"), &Layout_AnimationItem::tutorial_id},
    {E("special_command"), &Layout_AnimationItem::input_action},
    {E("focus_item"), &Layout_AnimationItem::focus_highlight},
};

// Animation item elements that only set or clear a bit of its state flags.
struct StateFlagElement {
    u32 element;
    u32 flag;
    bool set;
};
// The bits are cleared from the defaults set in the header: "no_touches" and "no_touch" both clear
// StateFlag_HitTest, and "touch_may_leave" clears StateFlag_TouchMustStay.
constexpr StateFlagElement kStateFlagElements[] = {
    {E("highlight_after"), StateFlag_HighlightAfter, true},
    {E("clickable"), StateFlag_Clickable, true},
    {E("no_touches"), StateFlag_HitTest, false},
    {E("no_touch"), StateFlag_HitTest, false},
    {E("touch_may_leave"), StateFlag_TouchMustStay, false},
};

// Values read straight into a group: `components` values (1: a single
// value, read even when empty), marking the group; `layout_wide` values
// belong to the whole layout rather than to one item.
struct GroupElement {
    u32 element;
    int group;
    int components;
    bool layout_wide;
};
// With one component, an empty text still reads as 0 through ParseValue and marks the group, so an
// empty <scale/> sets the scale to 0. With several components, the ones not given keep their
// values.
constexpr GroupElement kGroupElements[] = {
    {E("position"), Group_Position, 3, false},
    {E("anchor"), Group_Anchor, 3, false},
    {E("offset"), Group_Offset, 3, false},
    {E("size"), Group_Size, 3, false},
    {E("uv"), Group_UV, 4, false},
    {E("scissor"), Group_Scissor, 4, false},
    {E("pic_rect"), Group_PicRect, 4, false},
    {E("scale"), Group_Scale, 1, false},
    {E("rotation"), Group_Rotation, 1, false},
    {E("start_angle"), Group_StartAngle, 1, false},
    {E("end_angle"), Group_EndAngle, 1, false},
    {E("master_volume"), Group_Volume, 1, true},
    {E("music_volume"), Group_MusicVolume, 1, true},
    {E("master_alpha"), Group_MasterAlpha, 1, true},
    {E("master_rotation"), Group_MasterRotation, 1, true},
};

// The entry of `table` for `element`, or null.
template <typename T, size_t N>
const T* Find(const T (&table)[N], u32 element) {
    // A linear search that returns the first match; each table is small.
    for (const T& entry : table)
        if (entry.element == element)
            return &entry;
    return nullptr;
}

}  // namespace

// The elements that shape the file (items, groups, animations, branches,
// keys) act wherever they stand; those of the whole layout only where no
// key, item or value element of the same name took them. Each has one
// handler; the tables are searched in order.
const LayoutFromXML::ElementHandler LayoutFromXML::kStructureHandlers[] = {
    {E("layout"), &LayoutFromXML::OnLayout},
    {E("item"), &LayoutFromXML::OnItem},
    {E("group"), &LayoutFromXML::OnGroup},
    {E("animation"), &LayoutFromXML::OnAnimation},
    {E("entry_time"), &LayoutFromXML::OnAnimationTime},
    {E("start_delay"), &LayoutFromXML::OnAnimationTime},
    {E("if"), &LayoutFromXML::OnBranch},
    {E("ifnot"), &LayoutFromXML::OnBranch},
    {E("ifle"), &LayoutFromXML::OnBranch},
    {E("ifgt"), &LayoutFromXML::OnBranch},
    {E("if_internet"), &LayoutFromXML::OnBranch},
    {E("ifnot_internet"), &LayoutFromXML::OnBranch},
    {E("if_onlinescores"), &LayoutFromXML::OnBranch},
    {E("ifnot_onlinescores"), &LayoutFromXML::OnBranch},
    {E("restart"), &LayoutFromXML::OnBranchTiming},
    {E("continue_time"), &LayoutFromXML::OnBranchTiming},
    {E("side_key"), &LayoutFromXML::OnBranchTiming},
    {E("interpolation"), &LayoutFromXML::OnInterpolation},
    {E("key"), &LayoutFromXML::OnKey},
};

// These are reached only when no context handler took the element. For example, <color> inside an
// item or key is the value group, and only at layout level is it the background colour; a <setvar>
// inside a key is a key action and not a layout variable.
const LayoutFromXML::ElementHandler LayoutFromXML::kLayoutHandlers[] = {
    {E("coords"), &LayoutFromXML::OnCoords},
    {E("coords_offset"), &LayoutFromXML::OnCoords},
    {E("coords_zoom"), &LayoutFromXML::OnCoords},
    {E("overscan"), &LayoutFromXML::OnLayoutSetting},
    {E("color"), &LayoutFromXML::OnLayoutSetting},
    {E("master_rotation"), &LayoutFromXML::OnLayoutSetting},
    {E("master_rotation_pivot"), &LayoutFromXML::OnLayoutSetting},
    {E("time_scale"), &LayoutFromXML::OnLayoutSetting},
    {E("no_input_wait"), &LayoutFromXML::OnLayoutSetting},
    {E("pass_input"), &LayoutFromXML::OnLayoutSetting},
    {E("allow_return"), &LayoutFromXML::OnLayoutSetting},
    {E("compile"), &LayoutFromXML::OnLayoutSetting},
    {E("preload"), &LayoutFromXML::OnPreload},
    {E("setvar"), &LayoutFromXML::OnLayoutVariable},
};

LayoutFromXML::Kind LayoutFromXML::Handle(u32 hash, const TString& value, const StringPairs& attributes) {
    // Structure elements act in any context, ahead of every other handler.
    if (const ElementHandler* h = Find(kStructureHandlers, hash))
        return (this->*h->handle)(hash, value, attributes);
    // While a key is open, its actions come first; for example <callback> and <picture> belong to
    // the key there.
    if (key && HandleKeyAction(hash, value, attributes))
        return Kind_Other;
    // With no key open, animation item properties apply, so the same <callback> belongs to the
    // animation item.
    if (animation_item && !key && HandleAnimationItemProperty(hash, value, attributes))
        return Kind_Other;
    // Item properties apply only to definitions, never inside an animation item.
    if (item && !animation_item && HandleItemProperty(hash, value))
        return Kind_Other;
    // `values` is set only by an item, group or key, so value elements standing directly under an
    // animation item or a branch fall through.
    if (values && HandleValue(hash, value))
        return Kind_Other;
    if (const ElementHandler* h = Find(kLayoutHandlers, hash))
        return (this->*h->handle)(hash, value, attributes);
    // Anything else: a known element that acts in another place (a key's
    // "sound" outside a key...) or an unknown one, reported on opening.
    return Kind_Other;
}

// ---- structure ----

LayoutFromXML::Kind LayoutFromXML::OnLayout(u32, const TString& value, const StringPairs&) {
    // The layout takes its name from the root element's value.
    layout->name = value;
    return Kind_Other;
}

LayoutFromXML::Kind LayoutFromXML::OnItem(u32, const TString& value, const StringPairs& attributes) {
    // Inside an animation, <item> places an animation item by name instead of defining an item.
    if (animation)
        return PlaceAnimationItem(value);
    // A definition needs an id attribute; without one, nothing is created and the element's
    // children land wherever the cursors already point.
    const TString& id = attributes.ValueByNameI("id");
    if (id.IsEmpty()) {
        Warn("item definition without an id");
        return Kind_Other;
    }
    Layout_Item* it = new Layout_Item(layout, Hash(id));
    // Inside an open group the item becomes a child of the group; otherwise it is a top-level item
    // of the layout.
    const bool added = group ? group->children->Add(it) : layout->items.Add(it);
    // When the list refuses the item, it is deleted and not registered, and the Kind_Other result
    // leaves the cursors unchanged.
    if (!added) {
        delete it;
        return Kind_Other;
    }
    definitions.emplace(it->name, it);
    item = it;
    values = &it->values;
    // The vertex colour goes back to white for each item, while vertex_uv, vertex_offset and
    // uv_scale carry over from the previous item.
    for (float& c : vertex_color)
        c = 1.0f;
    return Kind_Item;
}

LayoutFromXML::Kind LayoutFromXML::PlaceAnimationItem(const TString& value) {
    if (value.IsEmpty()) {
        Warn("animation item without a value");
        return Kind_Other;
    }
    const u32 name_hash = Hash(value);
    const auto found = definitions.find(name_hash);
    // The definition may be missing: the animation item is still placed, with a null definition
    // and a warning.
    Layout_Item* def = found != definitions.end() ? found->second : nullptr;
    if (!def)
        Warn("animation item \"%s\" has no item definition", value.c_str());
    Layout_AnimationItem* ai = new Layout_AnimationItem(layout, name_hash, def);
    if (!animation->items.Add(ai)) {
        delete ai;
        return Kind_Other;
    }
    // The drawing order starts as the file order; <behind> and <infront> rearrange it afterwards.
    animation->drawing_order.Add(ai);
    animation_item = ai;
    // A new animation item starts with no branch, key or value target.
    branch = nullptr;
    key = nullptr;
    values = nullptr;
    implicit_open = false;
    return Kind_AnimationItem;
}

LayoutFromXML::Kind LayoutFromXML::OnGroup(u32, const TString&, const StringPairs& attributes) {
    const TString& id = attributes.ValueByNameI("id");
    // Groups are read only outside animations and only with an id; otherwise the element is
    // skipped without a warning.
    if (animation || id.IsEmpty())
        return Kind_Other;
    Layout_Item* g = new Layout_Item(layout, Hash(id));
    // The children array is what makes this item a group.
    g->children = new Array<Layout_Item*, DeletePolicy_Delete>();
    // Groups are always added at the top level of the layout, even when another group is open.
    if (!layout->items.Add(g)) {
        delete g;
        return Kind_Other;
    }
    definitions.emplace(g->name, g);
    // A group's alpha starts at 1 and is marked as set.
    g->values.At(Group_Alpha, 0).value = 1.0f;
    g->values.Mark(Group_Alpha);
    // The group is also the current item, so item properties and values directly inside it apply
    // to the group.
    item = group = g;
    values = &g->values;
    return Kind_Group;
}

LayoutFromXML::Kind LayoutFromXML::OnAnimation(u32, const TString&, const StringPairs& attributes) {
    // A nested <animation> is ignored; its contents go to the animation already open.
    if (animation)
        return Kind_Other;
    Layout_Animation* a = new Layout_Animation(layout, Hash(attributes.ValueByNameI("id")));
    if (!layout->animations.Add(a)) {
        delete a;
        return Kind_Other;
    }
    animation = a;
    return Kind_Animation;
}

LayoutFromXML::Kind LayoutFromXML::OnAnimationTime(u32 hash, const TString& value, const StringPairs&) {
    // Outside an animation the time is ignored.
    if (animation) {
        const float seconds = static_cast<float>(std::atof(value.c_str()));
        (hash == E("entry_time") ? animation->entry_time : animation->start_delay) = seconds;
    }
    return Kind_Other;
}

// ---- branches and keys ----

LayoutFromXML::Kind LayoutFromXML::OnBranch(u32 hash, const TString& value, const StringPairs& attributes) {
    // Branches exist only inside an animation item; anywhere else the element is ignored.
    if (!animation_item)
        return Kind_Other;
    // The limit counts only explicit branches, because the implicit branch does not raise
    // branch_depth.
    if (branch_depth >= kMaxBranchDepth) {
        Warn("branches nested deeper than %d; this one is ignored", kMaxBranchDepth);
        return Kind_Other;
    }
    // An open implicit branch ends here, so the new branch becomes its sibling rather than its
    // child.
    CloseImplicitBranch();
    int comparison = LayoutIf_Equal;
    switch (hash) {
    case E("ifnot"): comparison = LayoutIf_NotEqual; break;
    case E("ifle"): comparison = LayoutIf_Less; break;
    case E("ifgt"): comparison = LayoutIf_Greater; break;
    case E("if_internet"): comparison = LayoutIf_Internet; break;
    case E("ifnot_internet"): comparison = LayoutIf_NoInternet; break;
    case E("if_onlinescores"): comparison = LayoutIf_OnlineScores; break;
    case E("ifnot_onlinescores"): comparison = LayoutIf_NoOnlineScores; break;
    default: break;
    }
    const TString& id = attributes.ValueByNameI("id");
    // Without an id the branch is unconditional (variable 0), even when the element is <ifnot> or
    // <ifle>.
    u32 variable = id.IsEmpty() ? 0u : Hash(id);
    // The comparisons from LayoutIf_Internet onward get a variable of all ones, so they are never
    // taken as unconditional.
    if (comparison >= LayoutIf_Internet)
        variable = 0xFFFFFFFFu;
    // BranchList is not null here because an animation item is open. The new branch nests in the
    // open branch's list, with that branch as its parent.
    Layout_If* b = BranchList()->AddIf(variable, value.c_str(), comparison, branch);
    if (!b)
        return Kind_Other;
    branch = b;
    ++branch_depth;
    key = nullptr;
    values = nullptr;
    return Kind_Branch;
}

LayoutFromXML::Kind LayoutFromXML::OnBranchTiming(u32 hash, const TString& value, const StringPairs&) {
    Layout_If* b = EnsureBranch();
    if (!b)
        return Kind_Other;
    // <restart> and <continue_time> are flags whatever their value; only <side_key> reads a
    // number, which it stores as the branch time.
    if (hash == E("restart"))
        b->restart = true;
    else if (hash == E("continue_time"))
        b->continue_time = true;
    else
        b->branch_time = static_cast<float>(std::atof(value.c_str()));
    return Kind_Other;
}

LayoutFromXML::Kind LayoutFromXML::OnInterpolation(u32, const TString& value, const StringPairs&) {
    // The interpolation is not reset per item or branch; it applies to every later key until the
    // next <interpolation>.
    interpolation = Hash(value);
    return Kind_Other;
}

LayoutFromXML::Kind LayoutFromXML::OnKey(u32, const TString& value, const StringPairs&) {
    if (!animation_item || !EnsureBranch())
        return Kind_Other;
    // The value is the key's delta in seconds; Compile later turns the deltas into start and end
    // times.
    Layout_Key* k = branch->AddKey(static_cast<float>(std::atof(value.c_str())), interpolation);
    if (!k)
        return Kind_Other;
    key = k;
    values = &k->values;
    return Kind_Key;
}

bool LayoutFromXML::HandleKeyAction(u32 hash, const TString& value, const StringPairs& attributes) {
    const TString& id = attributes.ValueByNameI("id");
    switch (hash) {
    case E("setvar"):
        // A setvar is stored as a modvar whose expression starts with "=", so <setvar
        // id="x">5</setvar> is the same as <modvar id="x">=5</modvar>.
        key->AddSetVar(id.c_str(), (TString("=") + value).c_str());
        return true;
    case E("modvar"):
        key->AddSetVar(id.c_str(), value.c_str());
        return true;
    case E("time_offset"):
        // Time offsets add up, so two elements of 0.5 give a jump of 1.
        key->jump += static_cast<float>(std::atof(value.c_str()));
        return true;
    case E("smooth_time"):
        key->smooth_time = static_cast<float>(std::atof(value.c_str()));
        return true;
    case E("wait_for"):
        // Without an id the element is taken but ignored.
        if (!id.IsEmpty()) {
            key->wait_variable = Hash(id);
            key->wait_value = value;
        }
        return true;
    case E("change_animation"):
        key->change_animation = value;
        return true;
    case E("sound"):
        if (!value.IsEmpty()) {
            key->sound = Hash(value);
            CheckResource("sound", value);
        }
        return true;
    case E("music"):
        key->music = value;
        CheckResource("music", value);
        return true;
    case E("clear_music"):
        key->halt_music = true;
        return true;
    case E("to_front"):
        key->to_front = true;
        return true;
    case E("callback"):
        key->callback_text = value;
        return true;
    case E("picture"):
        // "*" alone clears the key's picture; a leading "*" is stripped, so "*bg" stores "bg" and
        // that name is the one checked.
        if (value == "*") {
            key->values.picture.Clear();
        } else {
            key->values.picture = value.c_str()[0] == '*' ? value.c_str() + 1 : value.c_str();
            CheckResource("picture", key->values.picture);
        }
        return true;
    default:
        return false;
    }
}

// ---- the whole layout ----

LayoutFromXML::Kind LayoutFromXML::OnCoords(u32 hash, const TString& value, const StringPairs&) {
    // <coords> sets the coordinate rectangle and the view alike; the offset and zoom below change
    // only coords, so they must come after it.
    if (hash == E("coords")) {
        float c[4] = {0, 0, 0, 0};
        ScanFloats(value.c_str(), c, 4);
        for (int i = 0; i < 4; ++i)
            layout->coords[i] = layout->view[i] = c[i];
    } else if (hash == E("coords_offset")) {
        float c[2] = {0, 0};
        ScanFloats(value.c_str(), c, 2);
        // The rectangle is shifted by minus the offset: "10,20" moves x1 and x2 down by 10, and y1
        // and y2 down by 20.
        layout->coords[0] -= c[0];
        layout->coords[2] -= c[0];
        layout->coords[1] -= c[1];
        layout->coords[3] -= c[1];
    } else {
        // Each side moves out by width (or height) times (1 - zoom) / 2. Example: zoom 0.5 on a
        // width of 100 gives s = 0.25, so each side moves out by 25 and the width becomes 150.
        const float s = (1.0f - static_cast<float>(std::atof(value.c_str()))) * 0.5f;
        const float w = layout->coords[2] - layout->coords[0];
        const float h = layout->coords[3] - layout->coords[1];
        layout->coords[0] -= w * s;
        layout->coords[1] -= h * s;
        layout->coords[2] += w * s;
        layout->coords[3] += h * s;
    }
    return Kind_Other;
}

LayoutFromXML::Kind LayoutFromXML::OnLayoutSetting(u32 hash, const TString& value, const StringPairs&) {
    switch (hash) {
    case E("overscan"):
        // The element's value is not read; its presence turns overscan on.
        layout->overscan = true;
        break;
    case E("color"):
        // When a value target is open, HandleValue has already taken <color> for that target; this
        // guard keeps the background for layout level.
        if (!values) {
            // The components are seeded with the current background, so a vector that gives fewer
            // than four numbers keeps the rest.
            Layout_Value c[4];
            for (int i = 0; i < 4; ++i)
                c[i].value = layout->background_color[i];
            ParseColor(value, c);
            for (int i = 0; i < 4; ++i)
                layout->background_color[i] = c[i].value;
        }
        break;
    // <master_rotation> inside an item or key is the layout-wide value group (see kGroupElements);
    // only at layout level does it set the layout's rotation.
    case E("master_rotation"):
        if (!values)
            layout->master_rotation = static_cast<float>(std::atof(value.c_str()));
        break;
    case E("master_rotation_pivot"):
        ScanFloats(value.c_str(), layout->rotation_centre, 2);
        break;
    case E("time_scale"):
        layout->time_scale = static_cast<float>(std::atof(value.c_str()));
        break;
    case E("no_input_wait"):
        // The element's presence alone clears wait_for_idle_input.
        layout->wait_for_idle_input = false;
        break;
    case E("pass_input"):
        layout->pass_input = true;
        break;
    case E("allow_return"):
        // <allow_return> sets the reader's keep_whitespace for the rest of this parse only.
        keep_whitespace = ParseBool(value);
        break;
    case E("compile"):
        layout->compile_after_loading = ParseBool(value);
        break;
    default:
        break;
    }
    return Kind_Other;
}

LayoutFromXML::Kind LayoutFromXML::OnPreload(u32, const TString& value, const StringPairs&) {
    if (value.IsEmpty())
        return Kind_Other;
    RefCounting* payload = Registry()->Activate(Hash(value));
    if (!payload) {
        Warn("preload: no resource \"%s\"", value.c_str());
    } else if (layout->preloaded.IndexOf(payload) < 0) {
        payload->AddRef();
        if (!layout->preloaded.Add(payload))
            payload->Release();
    }
    return Kind_Other;
}

LayoutFromXML::Kind LayoutFromXML::OnLayoutVariable(u32, const TString& value, const StringPairs& attributes) {
    const TString& id = attributes.ValueByNameI("id");
    if (id.IsEmpty())
        return Kind_Other;
    const u32 name = Hash(id);
    // The warning is given only at the limit and only for a new name; SetVariable still runs and
    // decides on its own what it keeps.
    if (layout->VariableCount() >= kMaxLayoutVariables) {
        bool known = false;
        for (u32 i = 0; i < layout->VariableCount() && !known; ++i)
            known = layout->VariableAt(i).name == name;
        if (!known)
            Warn("more than %u variables; \"%s\" is not kept", kMaxLayoutVariables, id.c_str());
    }
    layout->SetVariable(name, value, true, nullptr);
    return Kind_Other;
}

Resources* LayoutFromXML::Registry() const {
    // A registry on the layout's services takes precedence over the global one.
    return layout->services.resources ? layout->services.resources : Resources::Access();
}

void LayoutFromXML::CheckResource(const char* kind, const TString& name) {
    // Names taken from a variable ("$name") are only known while playing.
    if (name.IsEmpty() || name.c_str()[0] == '$')
        return;
    // A registry that holds nothing has read no res.xml (a tool or a test
    // reading layouts on their own): there is nothing to check against.
    const Resources* registry = Registry();
    // An empty registry that also lists the name as missing has read its resource list, so the
    // check goes on.
    if (registry->Count() == 0 && !registry->FindMissing(Hash(name)))
        return;
    const u32 id = Hash(name);
    if (registry->Find(id))
        return;
    // A name registered with a missing file is reported apart from a name the registry does not
    // know.
    if (registry->FindMissing(id))
        Warn("%s \"%s\": its file is missing", kind, name.c_str());
    else
        Warn("%s \"%s\" is not in res.xml", kind, name.c_str());
}

bool LayoutFromXML::HandleItemProperty(u32 hash, const TString& value) {
    if (const ItemHashElement* e = Find(kItemHashElements, hash)) {
        item->*e->field = Hash(value);
        return true;
    }
    if (const ItemFlagElement* e = Find(kItemFlagElements, hash)) {
        item->item_flags |= e->flag;
        return true;
    }
    switch (hash) {
    case E("picture"):
        if (value.IsEmpty())
            return true;
        // Names starting with "$" or "*" become the values' picture, resolved while playing, and
        // "*" alone clears it. A plain name sets picture_id and is checked against the registry.
        if (value.c_str()[0] == '$' || value.c_str()[0] == '*') {
            if (value == "*")
                item->values.picture.Clear();
            else
                item->values.picture = value.c_str()[0] == '*' ? value.c_str() + 1 : value.c_str();
        } else {
            item->picture_id = Hash(value);
            CheckResource("picture", value);
        }
        return true;
    case E("font"):
        if (!value.IsEmpty()) {
            item->font_id = Hash(value);
            CheckResource("font", value);
        }
        return true;
    case E("particles"):
        if (!value.IsEmpty()) {
            item->particles_id = Hash(value);
            CheckResource("particles", value);
        }
        return true;
    case E("text"):
        // Text and URLs are stored through the layout's translation.
        item->text = layout->Translate(value.c_str());
        return true;
    case E("url"):
        item->url = layout->Translate(value.c_str());
        return true;
    case E("char_width"):
        item->char_width = static_cast<float>(std::atof(value.c_str()));
        return true;
    case E("text_offset"):
        ScanFloats(value.c_str(), item->text_offset, 3);
        return true;
    case E("hit_area_offset"):
        ScanFloats(value.c_str(), item->touch_border, 4);
        return true;
    case E("center_anchor"):
        item->item_flags |= ItemFlag_CenterAnchor;
        // The anchor is half the size the item has at this point, so <size> must come first.
        // Example: size 100,40,0 gives the anchor 50,20,0.
        for (int i = 0; i < 3; ++i)
            item->values.At(Group_Anchor, i).value = item->values.Num(Group_Size, i) * 0.5f;
        item->values.Mark(Group_Anchor);
        return true;
    case E("span_window"):
        // Empty or "both", "width", "height".
        if (value.IsEmpty() || Hash(value) == E("both"))
            item->item_flags |= ItemFlag_SpanWidth | ItemFlag_SpanHeight;
        else if (Hash(value) == E("width"))
            item->item_flags |= ItemFlag_SpanWidth;
        else if (Hash(value) == E("height"))
            item->item_flags |= ItemFlag_SpanHeight;
        else
            Warn("<span_window> takes \"width\", \"height\" or \"both\", not \"%s\"", value.c_str());
        return true;
    case E("callback"):
        item->callback_text = value;
        return true;
    default:
        // Anything else may be a vertex element, which also decides whether the element was taken.
        return HandleItemVertices(hash, value);
    }
}

bool LayoutFromXML::HandleItemVertices(u32 hash, const TString& value) {
    switch (hash) {
    case E("stretchable_pic"): {
        // The fifth number defaults to 1 when the text gives fewer.
        float n[5] = {0, 0, 0, 0, 1};
        const char* p = value.c_str();
        int got = ScanFloats(p, n, 5);
        unsigned flag = 1;
        if (got == 5) {
            // The sixth number follows the fifth's comma.
            int commas = 0;
            const char* q = p;
            while (*q && commas < 5)
                commas += *q++ == ',';
            if (commas == 5 && std::isdigit(static_cast<unsigned char>(*q)))
                flag = static_cast<unsigned>(std::strtoul(q, nullptr, 10));
        }
        // The current UV scale from <vertex_uv_scale> is applied here, so that element must come
        // before this one.
        item->MakeStretchablePicVertices(n, n[4], flag != 0, uv_scale[0], uv_scale[1]);
        return true;
    }
    case E("vertex_uv_scale"): {
        // Empty text resets the scale to 1.
        if (value.IsEmpty()) {
            uv_scale[0] = uv_scale[1] = 1.0f;
            return true;
        }
        float s[2] = {1, 1};
        ScanFloats(value.c_str(), s, 2);
        // The scale is stored as reciprocals, and 0 counts as 1. Example: "256,128" stores 1/256
        // and 1/128.
        uv_scale[0] = s[0] != 0.0f ? 1.0f / s[0] : 1.0f;
        uv_scale[1] = s[1] != 0.0f ? 1.0f / s[1] : 1.0f;
        return true;
    }
    case E("vertex_uv"): {
        Layout_Value v[2];
        // The stored UV is turned back into file units, so components the text leaves out keep
        // their value. Example: with the scale 1/256, 1/128, "128,64" stores 0.5, 0.5.
        v[0].value = vertex_uv[0] / uv_scale[0];
        v[1].value = vertex_uv[1] / uv_scale[1];
        ParseVector(value, v, 2);
        vertex_uv[0] = v[0].value * uv_scale[0];
        vertex_uv[1] = v[1].value * uv_scale[1];
        return true;
    }
    case E("vertex_color"): {
        Layout_Value c[4];
        for (int i = 0; i < 4; ++i)
            c[i].value = vertex_color[i];
        ParseColor(value, c);
        for (int i = 0; i < 4; ++i)
            vertex_color[i] = c[i].value;
        return true;
    }
    case E("vertex_offset"): {
        // Empty text resets the offset; any other text adds to it, so offsets accumulate until
        // reset.
        if (value.IsEmpty()) {
            vertex_offset[0] = vertex_offset[1] = vertex_offset[2] = 0.0f;
            return true;
        }
        float o[3] = {0, 0, 0};
        ScanFloats(value.c_str(), o, 3);
        for (int i = 0; i < 3; ++i)
            vertex_offset[i] += o[i];
        return true;
    }
    case E("vertex"): {
        Layout_Vertex vx;
        // The position is the text plus the running offset, while UV and colour come from the
        // current state; the state elements must come before the <vertex> they apply to.
        ParseVector(value, vx.position, 3);
        for (int i = 0; i < 3; ++i)
            vx.position[i].value += vertex_offset[i];
        vx.uv[0].value = vertex_uv[0];
        vx.uv[1].value = vertex_uv[1];
        for (int i = 0; i < 4; ++i)
            vx.color[i].value = vertex_color[i];
        // The warning is given only when a refused vertex finds the item at kMaxItemVertices.
        if (!item->AddVertex(vx) && item->vertex_count == kMaxItemVertices)
            Warn("too many vertices in one item; the rest are ignored");
        return true;
    }
    default:
        return false;
    }
}

bool LayoutFromXML::HandleAnimationItemProperty(u32 hash, const TString& value,
                                                const StringPairs& attributes) {
    Layout_AnimationItem* ai = animation_item;
    if (const AnimationItemHashElement* e = Find(kAnimationItemHashElements, hash)) {
        ai->*e->field = Hash(value);
        return true;
    }
    if (const StateFlagElement* e = Find(kStateFlagElements, hash)) {
        if (e->set)
            ai->state_flags |= e->flag;
        else
            ai->state_flags &= ~e->flag;
        return true;
    }
    switch (hash) {
    case E("parent"):
        // The parent is looked up among the items already placed in this animation, so it must
        // come earlier in the file; an item named as its own parent gets none.
        ai->parent = animation->GetAnimationItemByNameHash(Hash(value));
        if (ai->parent == ai)
            ai->parent = nullptr;
        return true;
    case E("behind"):
        // As with the parent, the other item must already be placed.
        animation->MoveBehind(ai, animation->GetAnimationItemByNameHash(Hash(value)));
        return true;
    case E("infront"):
        animation->MoveInFront(ai, animation->GetAnimationItemByNameHash(Hash(value)));
        return true;
    case E("editable"): {
        const int n = std::atoi(value.c_str());
        // Zero, negative or non-numeric text gives 0.
        ai->editable = n > 0 ? static_cast<u32>(n) : 0u;
        return true;
    }
    case E("can_focus"):
        // Unlike the flag elements in the table, this one reads its value, so "0" clears the bit.
        if (ParseBool(value))
            ai->state_flags |= StateFlag_Focusable;
        else
            ai->state_flags &= ~StateFlag_Focusable;
        return true;
    case E("callback"):
        ai->callback_text = value;
        return true;
    case E("on_enter"):
    case E("on_leave"):
    case E("on_click"):
    case E("on_inside"):
    case E("on_outside"):
    case E("on_drag"):
    case E("on_left"):
    case E("on_right"):
    case E("on_up"):
    case E("on_down"): {
        // The table follows the order of the LayoutEvent ids, so the index found is the event:
        // on_click gives 2. The case labels guarantee that the loop ends inside the table.
        static const u32 kEvents[kLayoutEventCount] = {
            E("on_enter"), E("on_leave"), E("on_click"), E("on_inside"), E("on_outside"),
            E("on_drag"),  E("on_left"),  E("on_right"), E("on_up"),     E("on_down")};
        int event = 0;
        while (kEvents[event] != hash)
            ++event;
        const TString& id = attributes.ValueByNameI("id");
        const TString& target = attributes.ValueByNameI("name");
        // An event needs an id. Inside and outside events also need a target name; without one the
        // element is taken but ignored.
        if (id.IsEmpty())
            return true;
        if ((event == LayoutEvent_Inside || event == LayoutEvent_Outside) && target.IsEmpty())
            return true;
        // Inside a branch, events belong to that branch; otherwise they belong to the animation
        // item.
        Layout_EventsContainer& events = branch ? branch->events : ai->events;
        if (events.count >= kMaxEventActions)
            Warn("more than %d event actions on one object; the rest are ignored", kMaxEventActions);
        events.Add(event, id.c_str(), value.c_str(), target.c_str());
        // Any event, like any event sound, makes the item clickable.
        ai->state_flags |= StateFlag_Clickable;
        return true;
    }
    case E("enter_sound"):
    case E("leave_sound"):
    case E("click_sound"): {
        if (value.IsEmpty())
            return true;
        // The indices 0, 1 and 2 stand for enter, leave and click, in the order of the first
        // events in kEvents.
        const int event = hash == E("enter_sound") ? 0 : hash == E("leave_sound") ? 1 : 2;
        (branch ? branch->event_sounds : ai->event_sounds)[event] = Hash(value);
        CheckResource("sound", value);
        ai->state_flags |= StateFlag_Clickable;
        return true;
    }
    default:
        return false;
    }
}

bool LayoutFromXML::HandleValue(u32 hash, const TString& value) {
    Layout_Values& v = *values;
    if (const GroupElement* e = Find(kGroupElements, hash)) {
        // Each group is marked as set even when its text was empty.
        if (e->components == 1)
            ParseValue(value.c_str(), v.At(e->group, 0));
        else
            ParseVector(value, &v.At(e->group, 0), e->components);
        v.Mark(e->group);
        // Layout-wide values mark the animation item, so that its update applies them to the whole
        // layout.
        if (e->layout_wide && animation_item)
            animation_item->state_flags |= StateFlag_LayoutValues;
        return true;
    }
    switch (hash) {
    case E("anchored_position"):
        // The anchor must already be set: with anchor 50,20 the text "10,10" gives the position
        // 60,30. A component the text leaves out keeps its old value and then has the anchor added
        // too.
        ParseVector(value, &v.At(Group_Position, 0), 3);
        v.Mark(Group_Position);
        for (int i = 0; i < 3; ++i)
            v.At(Group_Position, i).value += v.Num(Group_Anchor, i);
        return true;
    case E("static_offset"): {
        float n[3] = {0, 0, 0};
        ScanFloats(value.c_str(), n, 3);
        // In a key that has not set its own position, the offset starts from the definition's
        // position, with its variable bindings. Example: position 100,50 with "5,0" gives 105,50.
        if (key && !v.Has(Group_Position) && animation_item && animation_item->item)
            for (int i = 0; i < 3; ++i)
                v.At(Group_Position, i) = animation_item->item->values.At(Group_Position, i);
        for (int i = 0; i < 3; ++i)
            v.At(Group_Position, i).value += n[i];
        v.Mark(Group_Position);
        return true;
    }
    case E("static_position_scale"): {
        float n[3] = {1, 1, 1};
        ScanFloats(value.c_str(), n, 3);
        // Only x and y are scaled; the third number is read but not used, and the group is not
        // marked.
        v.At(Group_Position, 0).value *= n[0];
        v.At(Group_Position, 1).value *= n[1];
        return true;
    }
    case E("global_offset"):
        // With text, the offset is only saved; an empty element later writes the saved numbers
        // into this target's offset group as constants.
        if (!value.IsEmpty()) {
            ScanFloats(value.c_str(), saved_offset, 3);
        } else {
            for (int i = 0; i < 3; ++i) {
                v.At(Group_Offset, i).value = saved_offset[i];
                v.At(Group_Offset, i).variable = 0;
            }
            v.Mark(Group_Offset);
        }
        return true;
    case E("size_mod"): {
        float n[3] = {0, 0, 0};
        ScanFloats(value.c_str(), n, 3);
        // The numbers add to the size already there, so <size_mod> must follow <size>.
        for (int i = 0; i < 3; ++i)
            v.At(Group_Size, i).value += n[i];
        v.Mark(Group_Size);
        return true;
    }
    case E("alpha"):
        // Unlike the single values in the table, an empty alpha is ignored and does not become 0.
        if (!value.IsEmpty()) {
            ParseValue(value.c_str(), v.At(Group_Alpha, 0));
            v.Mark(Group_Alpha);
        }
        return true;
    case E("color"):
        // The colour is read as a "#" hex string or as a vector, and the group is marked either
        // way.
        ParseColor(value, &v.At(Group_Color, 0));
        v.Mark(Group_Color);
        return true;
    default:
        return false;
    }
}

}  // namespace KX
