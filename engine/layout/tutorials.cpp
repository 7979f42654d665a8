/*
 * Keeps the registry of one-time tutorial hints. The game registers and triggers items, which wait
 * in a queue until Update finds the screen they belong to and builds a window for the queue head
 * through Tutorial_Item::ToLayout. Update then drives that window through four phases: fade in,
 * wait for idle input, wait for new input, fade out. When a fade-out ends, it moves straight on to
 * the next queued item. Save and Load keep each item's shown flag, by id, in an XML file in user
 * data, read back through DoStartElement.
 */
#include "engine/layout/tutorials.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/app/game_manager.h"
#include "engine/app/game_state.h"
#include "engine/app/input.h"
#include "engine/foundation/files.h"
#include "engine/foundation/hash.h"
#include "engine/foundation/text_crypt.h"
#include "engine/layout/layout_from_xml.h"
#include "engine/layout/layout_loader.h"
#include "engine/render/font.h"
#include "engine/resources/resources.h"

namespace KX {

namespace {
constexpr const char* kTemplate = "layout_tutorial_item.xml";
constexpr const char* kFile = "tutorials.dat";
constexpr float kFadeSpeed = 2.5f;

// Writes the window geometry as #define blocks, which are placed in front of the template body
// before each read.
void Header(TString& out, float x, float y, float w, float h, float wrap) {
    out.Printf("#define tut_window_x\n%f\n#enddef\n\n#define tut_window_y\n%f\n#enddef\n\n"
               "#define tut_window_width\n%f\n#enddef\n\n#define tut_window_height\n%f\n#enddef\n\n"
               "#define tut_word_wrap\n%f\n#enddef\n\n",
               x, y, w, h, wrap);
}

float NumberOr(Layout& layout, const char* name, float fallback) {
    // Text that is not a number, zero and negative numbers all give the fallback.
    const float v = static_cast<float>(std::atof(layout.FindVariable(name)->text.c_str()));
    return v > 0.0f ? v : fallback;
}
}  // namespace

Layout* Tutorial_Item::ToLayout(Layout* target, const LayoutServices& services) const {
    unsigned char* data = nullptr;
    unsigned size = 0;
    // Found where the screens' layouts are ("layouts/" first).
    const TString path = LayoutPath(kTemplate);
    if (!LoadFile(path.c_str(), data, size, PathID::AsIs, false))
        return nullptr;
    TString body(reinterpret_cast<const char*>(data), size);
    std::free(data);
    if (!TextCrypt::DeCrypt(body))
        return nullptr;

    // First read: the template's own settings.
    Layout probe(services);
    TString text;
    Header(text, 1, 1, 1, 1, 1);
    text += body;
    LayoutFromXML reader;
    probe.compile_after_loading = false;
    if (!reader.LoadFromString(&probe, text.c_str(), false))
        return nullptr;
    const float scale = NumberOr(probe, "tut_font_scale", 1.0f);
    const float bx = NumberOr(probe, "tut_border_x", 64.0f);
    const float by = NumberOr(probe, "tut_border_y", 64.0f);

    TString message = services.locale ? services.locale->GetByName(this->text.c_str()) : this->text;
    if (!text2.IsEmpty()) {
        message += "\n\n";
        message += services.locale ? services.locale->GetByName(text2.c_str()) : text2;
    }

    float view[4] = {0, 0, 480, 320};
    if (target)
        std::memcpy(view, target->view, sizeof(view));
    const float vw = view[2] - view[0];
    const float vh = view[3] - view[1];
    // The wrap width is 40% of the view minus one border, but at least 16: on the default 480-wide
    // view with border 64 it is 0.4 × 480 − 64 = 128.
    const float wrap = std::fmax(16.0f, 0.4f * vw - bx);
    // Without a font, or with an empty tut_font, the text box stays wrap wide and 32 high.
    float w = wrap, h = 32.0f;
    const TString& font_name = probe.FindVariable("tut_font")->text;
    Resources* registry = services.resources ? services.resources : Resources::Access();
    if (Font* font = font_name.IsEmpty() ? nullptr : registry->ActivateAs<Font>(GenerateHashFromString(font_name.c_str()))) {
        // The font's scale is swapped for the template's only while measuring; the call also
        // returns the wrapped width in w.
        const float saved = font->scale;
        font->scale = scale;
        h = font->Text(message.c_str(), wrap, true, &w, 0.0f);
        font->scale = saved;
    }
    // The window adds a border on each side: text of 128 × 32 with borders of 64 gives 256 × 160,
    // centred on the default view at (112, 80).
    const float ww = w + 2.0f * bx;
    const float wh = h + 2.0f * by;

    // Placement: beside the tagged item, on the side with more room.
    float x = view[0] + (vw - ww) * 0.5f;
    float y = view[1] + (vh - wh) * 0.5f;
    bool arrow = false;
    float ax = 0, ay = 0, angle = 0, ox = 0, oy = 0;
    if (Layout_AnimationItem* tagged = target ? target->FindItemsByTutorialID(name_hash, nullptr) : nullptr) {
        const float tx = tagged->final_position[0];
        const float ty = tagged->final_position[1];
        // The item counts as right_side when it is nearer the left edge, so the window goes 48
        // units to its right; otherwise the window ends 48 units to its left.
        const bool right_side = tx - view[0] < view[2] - tx;
        x = right_side ? tx + 48.0f : tx - 48.0f - ww;
        // The window is centred on the item vertically, then clamped into the view; when it is
        // taller than the view, the bottom clamp wins.
        y = std::fmin(std::fmax(ty - wh * 0.5f, view[1]), view[3] - wh);
        arrow = true;
        ax = tx;
        ay = ty;
        angle = right_side ? -90.0f : 90.0f;
        ox = right_side ? 24.0f : -24.0f;
    }

    Header(text, x, y, ww, wh, wrap);
    text += body;
    Layout* window = new Layout(services);
    // The second read uses the real geometry and compiles the layout.
    if (!reader.LoadFromString(window, text.c_str(), true)) {
        delete window;
        return nullptr;
    }
    window->wait_for_idle_input = false;
    // The text and arrow settings reach the template as variable texts, with arrow visibility as 1
    // or 0; the vertical offset is always 0.
    window->SetVariable("tut_text", message.c_str());
    TString number;
    number.Printf("%f", ax);
    window->SetVariable("tut_arrow_x", number.c_str());
    number.Printf("%f", ay);
    window->SetVariable("tut_arrow_y", number.c_str());
    number.Printf("%f", angle);
    window->SetVariable("tut_arrow_angle", number.c_str());
    number.Printf("%d", arrow ? 1 : 0);
    window->SetVariable("tut_arrow_visible", number.c_str());
    number.Printf("%f", ox);
    window->SetVariable("tut_arrow_offset_x", number.c_str());
    number.Printf("%f", oy);
    window->SetVariable("tut_arrow_offset_y", number.c_str());
    return window;
}

Tutorials* Tutorials::Access() {
    // Built on the first call and kept for the life of the process.
    static Tutorials instance;
    return &instance;
}

Tutorials::~Tutorials() {
    delete current;
    delete condition;
}

Tutorial_Item* Tutorials::RegisterTutorialItem(u32 id, const char* name, int state_id) {
    Tutorial_Item* item = new Tutorial_Item;
    item->id = id;
    item->name_hash = GenerateHashFromString(name ? name : "");
    item->state_id = state_id;
    if (!items.Add(item)) {
        delete item;
        return nullptr;
    }
    return item;
}

Tutorial_Item* Tutorials::GetItemByID(u32 id) const {
    // Items are usually registered in id order: look at position id first.
    if (id < items.count && items[id]->id == id)
        return items[id];
    for (u32 i = 0; i < items.count; ++i)
        if (items[i]->id == id)
            return items[i];
    return nullptr;
}

void Tutorials::TriggerTutorialItem(Tutorial_Item* item, Layout* layout) {
    if (!item || item->shown || Queued(item))
        return;
    item->layout = layout;
    queue.Add(item);
}

void Tutorials::TriggerTutorialItemByID(u32 id, Layout* layout) { TriggerTutorialItem(GetItemByID(id), layout); }

void Tutorials::TriggerTutorialItemByName(const char* name, Layout* layout) {
    const u32 hash = GenerateHashFromString(name ? name : "");
    for (u32 i = 0; i < items.count; ++i)
        if (items[i]->name_hash == hash) {
            TriggerTutorialItem(items[i], layout);
            return;
        }
}

void Tutorials::SetCondition(const TutorialCondition* new_condition) {
    delete condition;
    condition = new_condition ? new_condition->Clone() : nullptr;
}

void Tutorials::CheckTutorialItemConditions() {
    if (!condition)
        return;
    for (u32 i = 0; i < items.count; ++i) {
        Tutorial_Item* item = items[i];
        // At most one item is queued per call, and it is queued without a layout.
        if (!item->shown && !Queued(item) && (*condition)(item)) {
            TriggerTutorialItem(item, nullptr);
            return;
        }
    }
}

void Tutorials::Reset() {
    for (u32 i = 0; i < items.count; ++i)
        items[i]->shown = false;
}

GameState* Tutorials::TopLevelState() const { return GameManager::Access()->CurrentState(); }

LayoutServices Tutorials::WindowServices() const {
    return LayoutServicesFrom(GameManager::Access()->Services(), true);
}

void Tutorials::Update(float dt, Input* input, Layout* layout) {
    // A fade-out that ends starts the next item in the same call; the loop
    // is bounded by the queue (each pass removes an item or stops).
    for (int pass = 0; pass < 64; ++pass) {
        if (!current) {
            CheckTutorialItemConditions();
            if (queue.count == 0)
                return;
            Tutorial_Item* item = queue[0];
            // An item triggered for a layout other than the one passed is dropped unshown. The
            // TutorialService overload passes null, so only items triggered without a layout get
            // through there.
            if (item->layout != layout) {
                queue.RemoveAt(0);
                return;
            }
            GameState* top = TopLevelState();
            if (!top) {
                queue.RemoveAt(0);
                return;
            }
            GameState* sub = top->ActiveSubState();
            Layout* target = item->layout;
            // The item shows over the top state only while that state has no active sub-state, or
            // over the active sub-state itself; a missing layout is taken from that state's normal
            // layout.
            if (item->state_id == top->id && !sub) {
                if (!target)
                    target = dynamic_cast<Layout*>(top->GetLayout(GameStateLayout_Normal));
            } else if (sub && item->state_id == sub->id) {
                if (!target)
                    target = dynamic_cast<Layout*>(sub->GetLayout(GameStateLayout_Normal));
            } else {
                // An item of the top state stays queued while a sub-state covers it; items of any
                // other state are dropped.
                if (item->state_id != top->id)
                    queue.RemoveAt(0);
                return;
            }
            queue.RemoveAt(0);
            // The item is marked shown before its window is built, so a template that fails to
            // load is not retried, and the next pass takes the next item.
            item->shown = true;
            current = item->ToLayout(target, WindowServices());
            if (!current)
                continue;
            current_item = item;
            phase = 0;
            alpha = 0.0f;
            blocks_input = item->blocks_input;
        }
        // When a layout is passed, the step is 0 and fades stand still; otherwise a full fade at
        // 2.5 per second lasts 0.4 seconds.
        const float step = layout ? 0.0f : kFadeSpeed * dt;
        // With no input, idle stays true, so phase 2 ends only through Dismiss.
        const bool idle = !input || input->IsIdle();
        switch (phase) {
        case 0:
            alpha += step;
            if (alpha >= 1.0f) {
                alpha = 1.0f;
                phase = 1;
            }
            break;
        case 1:
            if (idle)
                phase = 2;
            break;
        case 2:
            if (!idle)
                phase = 3;
            break;
        default:
            alpha -= step;
            if (alpha <= 0.0f) {
                alpha = 0.0f;
                delete current;
                current = nullptr;
                current_item = nullptr;
                blocks_input = false;
                // The next item starts within this call with dt cleared, so the time already used
                // by the ended window is not spent again.
                dt = 0.0f;
                continue;
            }
            break;
        }
        current->SetMasterOpacity(alpha);
        current->Update(dt, input);
        return;
    }
}

void Tutorials::Render() {
    if (current)
        current->Render();
}

void Tutorials::Dismiss() {
    // The fade-out starts from the current alpha, even in the middle of a fade-in.
    if (current)
        phase = 3;
}

void Tutorials::ReloadLayouts() {
    if (!current)
        return;
    StateLayout* fresh = current->Reload();
    // Reload may return the same window or a new one; only a new one replaces the old one, which
    // is then freed.
    if (fresh != current) {
        delete current;
        current = static_cast<Layout*>(fresh);
    }
}

void Tutorials::Save() {
    if (items.count == 0)
        return;
    TString text("<tutorials>");
    for (u32 i = 0; i < items.count; ++i)
        text.ConcatPrintf("<item id=\"%u\" value=\"%u\"/>", items[i]->id, items[i]->shown ? 1u : 0u);
    text += "</tutorials>";
    SaveFile(kFile, reinterpret_cast<const unsigned char*>(text.c_str()), text.Length(), PathID::UserData);
}

void Tutorials::Load() {
    if (items.count == 0)
        return;
    unsigned char* data = nullptr;
    unsigned size = 0;
    if (!LoadFile(kFile, data, size, PathID::UserData, false))
        return;
    TString text(reinterpret_cast<const char*>(data), size);
    std::free(data);
    // Flags are cleared before parsing and again after a failed read, so a failed read leaves
    // every item unshown.
    Reset();
    if (!TextCrypt::DeCrypt(text) || !Parse(text.c_str()))
        Reset();
    Free();
}

bool Tutorials::DoStartElement(const TString& name, const StringPairs& attributes) {
    // Other elements are skipped; returning true lets parsing continue.
    if (GenerateHashFromString(name.c_str()) != HashOf("item"))
        return true;
    const u32 id = static_cast<u32>(std::strtoul(attributes.ValueByNameI("id").c_str(), nullptr, 10));
    const TString& v = attributes.ValueByNameI("value");
    const char c = v.c_str()[0];
    // A value counts as shown when it is 1, starts with J or Y in either case, or is true in any
    // case (| 0x20 lowercases ASCII letters); an empty value gives false. Unknown ids are ignored.
    const bool shown = c == '1' || c == 'J' || c == 'Y' || c == 'j' || c == 'y' ||
                       (v.Length() == 4 && (v[0] | 0x20) == 't' && (v[1] | 0x20) == 'r' &&
                        (v[2] | 0x20) == 'u' && (v[3] | 0x20) == 'e');
    if (Tutorial_Item* item = GetItemByID(id))
        item->shown = shown;
    return true;
}

}  // namespace KX
