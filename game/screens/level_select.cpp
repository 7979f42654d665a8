/*
 * Lays each set's levels out as a grid of preview buttons drawn through a layout callback, with a
 * set row above for switching between the campaign and level packs when there are several. Prepare
 * and ShowSet choose the set, count its open levels and place every button. Update turns commands,
 * layout clicks and touches into a selection, a set switch, a start or a close; then
 * RefreshButtons rebuilds the vertex list and ShowSelection writes the layout texts. `selected` is
 * 0 on the set row, else a 1-based level no higher than `unlocked`. The preview texture exists
 * only while the screen is entered and awake.
 */
#include "game/screens/level_select.h"

#include <cstdio>
#include <cstring>

#include "engine/app/game_manager.h"
#include "engine/app/input.h"
#include "engine/foundation/settings.h"
#include "engine/layout/layout.h"
#include "engine/render/ral.h"
#include "engine/render/vertex_list.h"
#include "game/base/state_ids.h"
#include "game/rules/level_sets.h"
#include "game/rules/levels.h"
#include "game/rules/player_data.h"
#include "game/screens/achievement_handler.h"
#include "game/screens/count_text.h"

namespace Zubrik {

using KX::RAL;

namespace {

// Two triangles of three vertices per button.
constexpr u32 kVerticesPerButton = 6;
// Layout item that draws the buttons through the callback.
constexpr const char* kButtonsCallback = "level_buttons";

KX::Layout* NormalLayout(const KX::GameState& state) {
    return dynamic_cast<KX::Layout*>(state.GetLayout(KX::GameStateLayout_Normal));
}

// Reads a layout click flag and clears it, so each click acts once; false without a layout.
bool TakeClick(KX::Layout* layout, const char* name) {
    if (!layout || !KX::SettingToBool(layout->FindVariable(name)->text.c_str()))
        return false;
    layout->SetVariable(name, "0");
    return true;
}

// A player's text (a pack's title or author, a level's name) is cut to this
// many bytes so it fits its line; bytes.
constexpr size_t kShownTextBytes = 40;

// `text` cut to kShownTextBytes on a UTF-8 character's start, with "…".
std::string Shortened(const std::string& text) {
    if (text.size() <= kShownTextBytes)
        return text;
    size_t cut = kShownTextBytes;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut never splits a character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut) + "\xE2\x80\xA6";
}

// `pattern` with its first "%s" replaced by `text`; nothing else of the
// translated pattern acts as a format.
std::string FillName(const std::string& pattern, const std::string& text) {
    const size_t at = pattern.find("%s");
    // Only the first "%s" is replaced; a pattern without one comes back unchanged and the text is
    // dropped.
    return at == std::string::npos ? pattern : pattern.substr(0, at) + text + pattern.substr(at + 2);
}

}  // namespace

LevelSelect::LevelSelect(Levels* catalogue)
    : KX::GameState(StateID_LevelSelect), levels(catalogue), buttons(new KX::VertexList_2f2f4f()) {
    flags |= KX::GameStateFlag_Modal;
    if (catalogue) {
        // The screen owns a LevelSets built from the catalogue; the other constructor only borrows
        // one.
        own_sets.reset(new LevelSets(catalogue, {}));
        sets = own_sets.get();
    }
}

LevelSelect::LevelSelect(LevelSets* level_sets)
    : KX::GameState(StateID_LevelSelect), levels(nullptr), sets(level_sets), buttons(new KX::VertexList_2f2f4f()) {
    flags |= KX::GameStateFlag_Modal;
}

// Exit releases the texture; at destruction the OpenGL context may be gone.
LevelSelect::~LevelSelect() = default;

void LevelSelect::Prepare() {
    // Without given sets, the program's shared ones are used.
    if (!sets)
        sets = LevelSets::Access();
    if (!set_prepared) {
        set_prepared = true;
        // The chosen set is taken once; later entries keep the set last shown.
        set_index = sets->Chosen();
    }
    ShowSet();
    // A level remembered from an earlier game may be locked now (or be a
    // level of a different catalogue): the choice starts inside the open ones.
    selected = static_cast<int>(levels->current_level);
    if (selected < 1 || selected > unlocked)
        selected = unlocked;
}

void LevelSelect::ShowSet() {
    if (set_index >= sets->Count())
        set_index = 0;
    levels = sets->Set(set_index);
    const u32 last = levels->LastLevel();
    // A pack opens all its levels; the campaign asks the achievements how many are unlocked,
    // passing at least 1.
    unlocked = levels->IsPack()
                   ? static_cast<int>(last)
                   : static_cast<int>(AchievementHandler::Access()->UnlockedLevels(last ? last : 1));
    // Room for last + 1 buttons, though only levels 1..last are written.
    buttons->Allocate((last + 1) * kVerticesPerButton);
    buttons->vertex_count = 0;
    buttons->write_offset = 0;
    for (u32 i = 1; i <= last; ++i) {
        LevelInfo& info = *levels->levels[i];
        const u32 j = i - 1;
        // Level i sits in column (i-1) % columns and row (i-1) / columns; e.g. with 5 columns,
        // level 7 is in column 1, row 1.
        info.select_rect[0] = kLevelGridStepX * static_cast<float>(j % kLevelGridColumns) + kLevelGridLeft;
        info.select_rect[1] = kLevelGridStepY * static_cast<float>(j / kLevelGridColumns) + kLevelGridTop;
        info.select_rect[2] = info.select_rect[0] + kLevelButtonWidth;
        info.select_rect[3] = info.select_rect[1] + kLevelButtonHeight;
    }
    // -1 matches no selection or set, so the next refresh and caption pass redraw everything.
    shown = -1;
    caption_shown = -1;
    set_caption_shown = -1;
}

void LevelSelect::SwitchSet(int step) {
    if (!sets || sets->Count() < 2)
        return;
    const int count = static_cast<int>(sets->Count());
    // The double modulo keeps a negative sum in range: index 0 with step -1 among 3 sets gives (-1
    // % 3 + 3) % 3 = 2.
    set_index = static_cast<u32>(((static_cast<int>(set_index) + step) % count + count) % count);
    ShowSet();
    // The focus moves to the set row, since the old level number may not exist in the new set.
    selected = 0;
    // The new set's previews replace the old ones while the screen is shown.
    if (preview_texture)
        levels->CreateLevelPreviewTexture(preview_texture);
}

bool LevelSelect::Enter() {
    Prepare();
    fresh = true;
    LoadStdLayouts("layout_enter_sub.xml", "layout_level_select.xml", "layout_exit_sub.xml", nullptr, nullptr);
    // Fills preview_texture with the set's previews; RenderCallback draws nothing while it is 0.
    levels->CreateLevelPreviewTexture(preview_texture);
    if (KX::Layout* layout = NormalLayout(*this)) {
        KX::ClosureDispMethod_2<LevelSelect, KX::Layout_Object*, const KX::TString&> draw(
            this, &LevelSelect::RenderCallback);
        // The layout calls RenderCallback for its items, which draws the buttons at the item named
        // kButtonsCallback.
        layout->SetCallback(&draw);
    }
    const bool entered = KX::GameState::Enter();
    // Forces the level caption to be written into the freshly loaded layout.
    caption_shown = -1;
    ShowSelection();
    return entered;
}

void LevelSelect::Exit() {
    // Empties the vertex list so nothing stale is drawn; the next Enter rebuilds it through
    // ShowSet.
    buttons->vertex_count = 0;
    buttons->write_offset = 0;
    if (preview_texture)
        RAL::DeleteTextures(1, &preview_texture);
    preview_texture = 0;
    KX::GameState::Exit();
}

void LevelSelect::Sleep() {
    // Sleep and WakeUp release and recreate the texture.
    if (preview_texture)
        RAL::DeleteTextures(1, &preview_texture);
    preview_texture = 0;
    KX::GameState::Sleep();
}

void LevelSelect::WakeUp() {
    KX::GameState::WakeUp();
    if (levels)
        levels->CreateLevelPreviewTexture(preview_texture);
}

int LevelSelect::Wrap(int value, int step, int open) {
    // With no open level, the result is 1.
    if (open < 1)
        return 1;
    value += step;
    // Wraps over 1..open: Wrap(6, 5, 7) gives 11, then 4; Wrap(2, -5, 7) gives -3, then 4.
    while (value > open)
        value -= open;
    while (value < 1)
        value += open;
    return value;
}

bool LevelSelect::Navigate(KX::SpecialCommand command) {
    const bool with_sets = sets && sets->Count() > 1;
    // The set row exists only when there is more than one set.
    if (with_sets && selected == 0) {
        // The set row: left and right change the set, down goes to the grid.
        switch (command) {
        case KX::SpecialCommand_Left: SwitchSet(-1); return true;
        case KX::SpecialCommand_Right: SwitchSet(1); return true;
        case KX::SpecialCommand_Down: selected = 1; return true;
        case KX::SpecialCommand_Up: return true;
        default: return false;
        }
    }
    // Up from the grid's first row climbs to the set row instead of wrapping.
    if (with_sets && command == KX::SpecialCommand_Up && selected <= static_cast<int>(kLevelGridColumns)) {
        selected = 0;
        return true;
    }
    int step = 0;
    switch (command) {
    case KX::SpecialCommand_Up: step = -static_cast<int>(kLevelGridColumns); break;
    case KX::SpecialCommand_Down: step = static_cast<int>(kLevelGridColumns); break;
    case KX::SpecialCommand_Left: step = -1; break;
    case KX::SpecialCommand_Right: step = 1; break;
    default: return false;
    }
    // Moves within the open levels only, wrapping across their ends.
    selected = Wrap(selected, step, unlocked);
    return true;
}

u32 LevelSelect::LevelAt(float x, float y) const {
    if (!levels)
        return 0;
    const u32 last = levels->LastLevel();
    // Only open levels can be hit; coordinates are in layout space, and the result is 0 when no
    // button contains them.
    for (u32 i = 1; i <= last && static_cast<int>(i) <= unlocked; ++i) {
        const float* r = levels->levels[i]->select_rect;
        if (x >= r[0] && x <= r[2] && y >= r[1] && y <= r[3])
            return i;
    }
    return 0;
}

void LevelSelect::StartMatch() {
    if (selected < 1)
        return;
    // Records the set and the level, then switches to the match with one player.
    sets->Choose(set_index);
    levels->SetCurrentLevel(static_cast<u32>(selected));
    Players::Access()->num_players = 1;
    game_manager->ChangeToState(StateID_InGame);
}

void LevelSelect::Update(float dt) {
    const bool was_fresh = fresh;
    fresh = false;
    // Commands are read before the base update and consumed, so the layout cannot act on the same
    // command; nothing is read while a change is pending or a sub-state is open.
    const bool pending = game_manager->states.ChangePending() || (parent && parent->substates.ChangePending());
    if (!pending && !GetCurrentSubStateDeep()) {
        // Keeps the catalogue's current level in step with the selection every frame.
        if (selected >= 1)
            levels->SetCurrentLevel(static_cast<u32>(selected));
        // No command on the first frame after Enter.
        const KX::SpecialCommand command = input && !was_fresh ? input->GetCommand() : KX::SpecialCommand_None;
        if (command == KX::SpecialCommand_Okay) {
            input->ConsumeCommand();
            // On the set row okay shows the next set.
            if (selected == 0)
                SwitchSet(1);
            else
                StartMatch();
        } else if (command == KX::SpecialCommand_Cancel || command == KX::SpecialCommand_Pause) {
            // A pad has no cancel button: its start button leaves too.
            input->ConsumeCommand();
            if (parent)
                parent->substates.ChangeToState(KX::kCloseAfterExit);
        } else if (Navigate(command)) {
            // The layout must not move its focus with the same command.
            input->ConsumeCommand();
        }
    }
    KX::GameState::Update(dt);
    KX::Layout* layout = NormalLayout(*this);
    // Layout clicks and touches come after the base update. Set clicks are taken first, so a play
    // click in the same frame starts level 1 of the new set.
    if (!game_manager->states.ChangePending() && !(parent && parent->substates.ChangePending())) {
        TakeSetClicks(layout);
        if (TakeClick(layout, "play_click")) {
            // Play from the set row starts level 1.
            if (selected == 0)
                selected = 1;
            StartMatch();
        } else if (TakeClick(layout, "back_click")) {
            if (parent)
                parent->substates.ChangeToState(KX::kCloseAfterExit);
        } else if (input && layout) {
            for (u32 t = 0; t < input->TouchSlots(); ++t) {
                const KX::TouchHandler& touch = input->Touch(t);
                // Only active touches past phase 2 select a level; the last such touch over a
                // button wins.
                if (touch.phase <= 2 || !touch.active)
                    continue;
                float x = touch.x, y = touch.y;
                layout->TransformTouchCoords(x, y);
                if (const u32 level = LevelAt(x, y))
                    selected = static_cast<int>(level);
            }
        }
    }
    // The layout's master alpha fades the buttons along with it; 1 without a layout.
    RefreshButtons(layout ? layout->master_alpha : 1.0f);
    ShowSelection();
}

void LevelSelect::TakeSetClicks(KX::Layout* layout) {
    if (TakeClick(layout, "set_prev_click"))
        SwitchSet(-1);
    if (TakeClick(layout, "set_next_click"))
        SwitchSet(1);
}

void LevelSelect::RefreshButtons(float fade) {
    // The list is rebuilt only when the selection or the fade changed since the last build.
    if (!levels || (selected == shown && fade == shown_fade))
        return;
    shown = selected;
    shown_fade = fade;
    buttons->vertex_count = 0;
    buttons->write_offset = 0;
    const u32 last = levels->LastLevel();
    // Locked levels show level 0's preview.
    const float* locked_uv = levels->At(0).preview_uv;
    for (u32 i = 1; i <= last; ++i) {
        const LevelInfo& info = *levels->levels[i];
        const bool open = static_cast<int>(i) <= unlocked;
        const float* uv = open ? info.preview_uv : locked_uv;
        // Locked and selected buttons draw fully opaque, other open ones at kLevelUnselectedAlpha,
        // all scaled by the fade.
        float alpha = !open || static_cast<int>(i) == selected ? 1.0f : kLevelUnselectedAlpha;
        alpha *= fade;
        const float rgba[4] = {1.0f, 1.0f, 1.0f, alpha};
        const float* r = info.select_rect;
        // The rect is left, top, right, bottom. The triangles are bottom-left, bottom-right,
        // top-left and top-left, bottom-right, top-right, each vertex with its texture
        // coordinates.
        const float corners[6][4] = {{r[0], r[3], uv[0], uv[3]}, {r[2], r[3], uv[2], uv[3]},
                                     {r[0], r[1], uv[0], uv[1]}, {r[0], r[1], uv[0], uv[1]},
                                     {r[2], r[3], uv[2], uv[3]}, {r[2], r[1], uv[2], uv[1]}};
        for (const auto& v : corners)
            buttons->Vertex_3vp2vt4vc(v, v + 2, rgba);
    }
}

float LevelSelect::ButtonAlpha(u32 level) const {
    // Reads the colour of the button's first vertex; -1 for a level with no vertices.
    const u32 index = (level - 1) * kVerticesPerButton;
    if (level < 1 || index >= buttons->vertex_count)
        return -1.0f;
    float rgba[4];
    // The colour follows the position and texture coordinates in each vertex, so the alpha is the
    // fourth float after them.
    std::memcpy(rgba,
                buttons->items + index * KX::VertexList_2f2f4f::kStride + KX::VertexList_2f2f4f::kPositionSize +
                    KX::VertexList_2f2f4f::kTexCoordSize,
                sizeof(rgba));
    return rgba[3];
}

void LevelSelect::ButtonUV(u32 level, float uv[4]) const {
    const u32 index = (level - 1) * kVerticesPerButton;
    uv[0] = uv[1] = uv[2] = uv[3] = -1.0f;
    if (level < 1 || index >= buttons->vertex_count)
        return;
    // Vertex 2 is the top left corner, vertex 1 the bottom right one.
    const KX::Vector2D<float> top_left = buttons->GetTexCoord(index + 2);
    const KX::Vector2D<float> bottom_right = buttons->GetTexCoord(index + 1);
    uv[0] = top_left.x;
    uv[1] = top_left.y;
    uv[2] = bottom_right.x;
    uv[3] = bottom_right.y;
}

std::string LevelSelect::Text(const char* key) const {
    KX::LocaleService* locale = AchievementHandler::Access()->locale;
    // Falls back to the key itself when there is no locale or its text is empty.
    const char* text = locale ? locale->GetByNameDirect(key).c_str() : "";
    return *text ? text : key;
}

void LevelSelect::ShowSelection() {
    KX::Layout* layout = NormalLayout(*this);
    if (!layout || !levels)
        return;
    // The set texts change only with the set index; the focus flag below is written every frame.
    if (set_caption_shown != static_cast<int>(set_index)) {
        set_caption_shown = static_cast<int>(set_index);
        const LevelFiles::LevelPack* pack = sets->Pack(set_index);
        layout->SetVariable("has_sets", sets->Count() > 1 ? "1" : "0");
        const std::string title = pack ? Shortened(pack->title) : Text("levelselect_campaign");
        layout->SetVariable("set_title", title.c_str());
        std::string open =
            CountText(Text("levelselect_open").c_str(), {static_cast<u32>(unlocked), levels->LastLevel()});
        if (pack) {
            // A pack shows only its level count, with its author and a separator in front when an
            // author is given.
            open = CountText(Text("levelselect_pack_levels").c_str(), {levels->LastLevel()});
            if (!pack->author.empty())
                open = FillName(Text("levelselect_pack_author"), Shortened(pack->author)) + " \xC2\xB7 " + open;
        }
        layout->SetVariable("open_count", open.c_str());
    }
    layout->SetVariable("set_focus", selected == 0 ? "1" : "0");
    // On the set row the texts name the level down leads to.
    const int level = selected >= 1 ? selected : 1;
    // Skips when the caption already shows this level or the level lies past the set's end.
    if (level == caption_shown || static_cast<u32>(level) > levels->LastLevel())
        return;
    caption_shown = level;
    const LevelInfo& info = *levels->levels[static_cast<u32>(level)];
    char text[160];
    // sel_x and sel_y are the button's centre, e.g. a rect from 100 to 180 gives 140.
    std::snprintf(text, sizeof(text), "%f", 0.5f * (info.select_rect[0] + info.select_rect[2]));
    layout->SetVariable("sel_x", text);
    std::snprintf(text, sizeof(text), "%f", 0.5f * (info.select_rect[1] + info.select_rect[3]));
    layout->SetVariable("sel_y", text);
    layout->SetVariable("sel_caption",
                        CountText(Text("levelselect_level").c_str(), {static_cast<u32>(level)}).c_str());
    // A translation of a campaign level's name wins over the catalogue's.
    const std::string key = info.NameKey();
    const std::string name = key.empty() ? key : Text(key.c_str());
    // The translation is used only when the level has a name key whose text differs from the key
    // itself; otherwise the shortened catalogue title is shown.
    layout->SetVariable("sel_name", !key.empty() && name != key ? name.c_str() : Shortened(info.title).c_str());
}

void LevelSelect::RenderCallback(KX::Layout_Object*, const KX::TString& text) {
    // Acts only for the item named kButtonsCallback, and only when vertices and a preview texture
    // exist.
    if (std::strcmp(text.c_str(), kButtonsCallback) != 0 || !buttons->vertex_count || !preview_texture)
        return;
    RAL::PushMatrix();
    // Alpha blending makes the unselected and fading buttons translucent.
    RAL::EnableRenderFlag(RAL::RenderFlag_Blend);
    RAL::BlendFunc(RAL::Blend_SrcAlpha, RAL::Blend_OneMinusSrcAlpha);
    RAL::EnableRenderFlag(RAL::RenderFlag_Texture2D);
    RAL::TexBind2D(preview_texture);
    buttons->Bind();
    RAL::DrawArrays(RAL::Mode_Triangles, 0, static_cast<int>(buttons->vertex_count));
    RAL::PopMatrix();
}

}  // namespace Zubrik
