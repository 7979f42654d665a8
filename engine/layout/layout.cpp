/*
 * Runs one layout screen: a table of named text variables, a set of animations of which one is
 * shown, the items they place, and the services for sound, music, scores and text. Variables live
 * in a fixed array sorted by name hash; FindVariable inserts missing names, and because insertion
 * shifts entries it bumps variable_generation, which tells actions holding a cached record pointer
 * to look it up again. SetVariable runs the one-character expression language over those variables
 * or, for command actions, drives particle effects. SelectAnimation only queues an animation;
 * Update makes it current, computes the view rectangle and advances time, and Render draws with
 * that view.
 */
#include "engine/layout/layout.h"

#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/app/input.h"
#include "engine/foundation/hash.h"
#include "engine/foundation/random.h"
#include "engine/layout/layout_from_xml.h"
#include "engine/render/display_metrics.h"
#include "engine/render/ral.h"

namespace KX {

namespace {
// Compile-time hashes: the first is read as a variable, the second looked up as an animation, and
// the four starting with "!" are the action names RunParticleCommand switches on.
constexpr u32 kFinished = HashOf("finished");
constexpr u32 kMain = HashOf("main");
constexpr u32 kSpawn = HashOf("!spawn");
constexpr u32 kDisable = HashOf("!disable");
constexpr u32 kEnable = HashOf("!enable");
constexpr u32 kReset = HashOf("!reset");

// Printing helpers: results replace the variable's text.
void PrintFloat(TString& out, double v) { out.Printf("%f", v); }
void PrintInt(TString& out, long long v) { out.Printf("%lld", v); }
}  // namespace

Layout::Layout(const LayoutServices& layout_services) : services(layout_services) {}

// The callback is a clone made by SetCallback, so the layout deletes its own copy.
Layout::~Layout() {
    Clear();
    delete callback;
}

void Layout::Clear() {
    current_animation = nullptr;
    next_animation = nullptr;
    current_animation_item = nullptr;
    animations.Clear();
    items.Clear();
    preloaded.Clear();
    for (u32 i = 0; i < variable_count; ++i) {
        variables[i].text.Clear();
        variables[i].default_text.Clear();
        variables[i].command = false;
    }
    variable_count = 0;
    last_found = 0;
    // Any pointer an action cached into the old table is now stale; the bump makes Target look it
    // up again.
    ++variable_generation;
    time = 0.0f;
    master_alpha = 1.0f;
    // The default design space is 480 x 320 units from the origin, and the view starts equal to it
    // until CalcViewMatrices trims it.
    coords[0] = coords[1] = 0.0f;
    coords[2] = 480.0f;
    coords[3] = 320.0f;
    for (int i = 0; i < 4; ++i)
        view[i] = coords[i];
    overscan = false;
    rotation_centre[0] = rotation_centre[1] = 0.0f;
    master_rotation = 0.0f;
    background_color[0] = background_color[1] = background_color[2] = 0.0f;
    background_color[3] = 1.0f;
    accept_input = true;
    wait_for_idle_input = true;
    input_released = false;
    pass_input = false;
    time_scale = 1.0f;
    compiled = false;
    assets_loaded = false;
    compile_after_loading = true;
    name.Clear();
}

// ---- variables -------------------------------------------------------------

Layout_Variable* Layout::FindVariable(u32 var_name) {
    // Repeated lookups of one name skip the binary search; the table stays sorted by ascending
    // hash, which the search below relies on.
    if (last_found < variable_count && variables[last_found].name == var_name)
        return &variables[last_found];
    int lo = 0;
    int hi = static_cast<int>(variable_count) - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const u32 n = variables[mid].name;
        if (n == var_name) {
            last_found = static_cast<u32>(mid);
            return &variables[mid];
        }
        if (n < var_name)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // Reaching this point means the name is absent and lo is its sorted insertion index.
    if (variable_count >= kMaxLayoutVariables) {
        // The table is full: the name gets a record of its own for this
        // call only, so that a screen with too many names still runs.
        overflow_variable.name = var_name;
        overflow_variable.text.Clear();
        overflow_variable.default_text.Clear();
        overflow_variable.command = false;
        return &overflow_variable;
    }
    // Example: names 3, 7, 9 and a lookup of 8 end the search with lo = 2; 9 moves to index 3 and
    // 8 takes index 2. Because entries move, earlier pointers into the table may now point at a
    // different variable, hence the generation bump below.
    const u32 at = static_cast<u32>(lo);
    // Shifting from the end downward moves each entry before its slot is overwritten; texts are
    // moved rather than copied.
    for (u32 i = variable_count; i > at; --i) {
        variables[i].name = variables[i - 1].name;
        variables[i].text = std::move(variables[i - 1].text);
        variables[i].default_text = std::move(variables[i - 1].default_text);
        variables[i].command = variables[i - 1].command;
    }
    Layout_Variable& v = variables[at];
    v.name = var_name;
    v.text.Clear();
    v.default_text.Clear();
    v.command = false;
    ++variable_count;
    last_found = at;
    ++variable_generation;
    return &v;
}

// A null name is looked up as the empty string, so it too gets a record.
Layout_Variable* Layout::FindVariable(const char* var_name) {
    return FindVariable(GenerateHashFromString(var_name ? var_name : ""));
}

void Layout::SetVariable(const char* var_name, const char* value) {
    Layout_Variable* v = FindVariable(var_name);
    // The value is stored literally; unlike AssignVariable, no expression is evaluated.
    v->text = value ? value : "";
}

// Goes through the expression language with no action and without touching the default, so "+1"
// adds 1 to the current value.
void Layout::AssignVariable(const char* var_name, const char* expression) {
    SetVariable(GenerateHashFromString(var_name ? var_name : ""), TString(expression ? expression : ""), false,
                nullptr);
}

// FindVariable may insert "finished" when it is missing, hence the const_cast; a missing or
// non-numeric value reads as 0.
float Layout::FinishedValue() const {
    Layout* self = const_cast<Layout*>(this);
    return static_cast<float>(std::atof(self->FindVariable(kFinished)->text.c_str()));
}

const TString& Layout::ReturnStringOrVarContent(const TString& text) {
    // "$score" returns the text of variable score, created empty when absent; other text comes
    // back as given.
    if (text.Length() > 0 && text[0] == '$')
        return FindVariable(GenerateHashFromString(text.c_str() + 1))->text;
    return text;
}

void Layout::MakeCurrentVarValueDefault(u32 var_name) {
    // A zero name means every variable: each current text becomes its default, which Reset
    // restores later.
    if (var_name == 0) {
        for (u32 i = 0; i < variable_count; ++i)
            variables[i].default_text = variables[i].text;
        return;
    }
    Layout_Variable* v = FindVariable(var_name);
    v->default_text = v->text;
}

void Layout::CopyVariablesFrom(const Layout& other) {
    // Copying in table order keeps the other table's sorted order; cached pointers are cleared and
    // the generation bumped so no action keeps a pointer from before the copy.
    variable_count = other.variable_count;
    for (u32 i = 0; i < variable_count; ++i) {
        variables[i].name = other.variables[i].name;
        variables[i].text = other.variables[i].text;
        variables[i].default_text = other.variables[i].default_text;
        variables[i].command = other.variables[i].command;
        variables[i].cached = nullptr;
    }
    last_found = 0;
    ++variable_generation;
    time = other.time;
}

bool Layout::CompareVariable(u32 var_name, const TString& value, int comparison) {
    // Less and Greater compare numeric readings, so "10" is greater than "9" although it sorts
    // before it as text, and a non-number reads as 0. The four network cases ignore var_name and
    // value, and a missing scores service counts as offline.
    switch (comparison) {
    case LayoutIf_Equal:
        return FindVariable(var_name)->text == value;
    case LayoutIf_NotEqual:
        return FindVariable(var_name)->text != value;
    case LayoutIf_Less:
        return static_cast<float>(std::atof(FindVariable(var_name)->text.c_str())) <
               static_cast<float>(std::atof(value.c_str()));
    case LayoutIf_Greater:
        return static_cast<float>(std::atof(FindVariable(var_name)->text.c_str())) >
               static_cast<float>(std::atof(value.c_str()));
    case LayoutIf_Internet:
        return services.scores && services.scores->IsInternetAvailable();
    case LayoutIf_NoInternet:
        return !(services.scores && services.scores->IsInternetAvailable());
    case LayoutIf_OnlineScores:
        return services.scores && services.scores->IsConnectedToOnlineService();
    case LayoutIf_NoOnlineScores:
        return !(services.scores && services.scores->IsConnectedToOnlineService());
    default:
        return false;
    }
}

// With an action, the record is found by the action's own name rather than var_name, and its
// cached pointer is reused while no insertion, Clear or copy has happened since it was stored.
Layout_Variable* Layout::Target(u32 var_name, Layout_Variable* action) {
    if (!action)
        return FindVariable(var_name);
    if (action->cached && action->cache_generation == variable_generation)
        return action->cached;
    Layout_Variable* v = FindVariable(action->name);
    // A record outside the table (full table) is never cached.
    if (v != &overflow_variable) {
        action->cached = v;
        action->cache_generation = variable_generation;
    }
    return v;
}

// The item is found by the expression's name, or the name held in a "$" variable, among the
// layout's items first and then among the current animation's items; its assets are activated when
// it has no particle effect yet, and the action name picks play, spawn off, spawn on or restart.
// Unknown names do nothing.
void Layout::RunParticleCommand(const Layout_Variable& action, const TString& expression) {
    // A setvar action stores its value behind "=".
    const TString bare(expression.Length() > 0 && expression[0] == '=' ? expression.c_str() + 1 : expression.c_str());
    const TString& target_name = ReturnStringOrVarContent(bare);
    const u32 hash = GenerateHashFromString(target_name.c_str());
    Layout_Item* item = GetItemByNameHash(hash);
    if (!item && current_animation) {
        Layout_AnimationItem* ai = current_animation->GetAnimationItemByNameHash(hash);
        if (ai)
            item = ai->item;
    }
    if (!item)
        return;
    if (!item->particles)
        item->ActivateAssets();
    ParticleEffectInstance* p = item->particles;
    if (!p)
        return;
    switch (action.name) {
    case kSpawn:
        p->Play();
        break;
    case kDisable:
        p->ActivateSpawn(false);
        break;
    case kEnable:
        p->ActivateSpawn(true);
        break;
    case kReset:
        p->Restart(false);
        break;
    default:
        break;
    }
}

// The expression language: the first character chooses the operation, the
// operand follows ("$name" reads a variable). Results that are numbers are
// printed back with "%f" / "%d" / "%lld". SetVariable works in three named
// steps: ParseExpression (what is asked), the operand lookups (which may
// create variables), and EvaluateOperator / EvaluateQuery (the new text).
Layout_Expression ParseExpression(const char* e) {
    Layout_Expression ex;
    ex.op = e[0];
    if (ex.op == '\0')
        return ex;
    ex.operand = e + 1;
    if (ex.op == '?') {
        ex.query = e[1];
        ex.query_argument = ex.query ? e + 2 : e + 1;
    }
    ex.copies_variable = ex.op == '$' || (ex.op == '?' && ex.query == '=');
    return ex;
}

// Resolves the operand to text: empty for an empty expression, the variable's text for "$name",
// otherwise the literal rest of the expression. For a query the operand starts with the query
// character and is read but not used by EvaluateQuery.
TString Layout::ReadOperand(const Layout_Expression& ex) {
    if (ex.op == '\0')
        return TString();
    if (ex.operand[0] == '$')
        return FindVariable(GenerateHashFromString(ex.operand + 1))->text;
    return TString(ex.operand);
}

// For "$name" the operand is the name itself, so "$score" copies variable score.
TString Layout::ReadCopiedVariable(const Layout_Expression& ex) {
    if (ex.op == '$')
        return FindVariable(GenerateHashFromString(ex.operand))->text;
    // "?=name" copies the variable name; "?=$name" the variable whose name
    // the variable name holds.
    const char* rest = ex.query_argument;
    if (rest[0] == '$') {
        const TString indirect = FindVariable(GenerateHashFromString(rest + 1))->text;
        return FindVariable(GenerateHashFromString(indirect.c_str()))->text;
    }
    return FindVariable(GenerateHashFromString(rest))->text;
}

void Layout::SetVariable(u32 var_name, const TString& expression, bool make_default,
                         Layout_Variable* action) {
    // Command actions never change a variable: the expression names the particle item instead.
    if (action && action->command) {
        RunParticleCommand(*action, expression);
        return;
    }
    // 1. What is asked.
    const Layout_Expression ex = ParseExpression(expression.c_str());
    // 2. The operands. A lookup may create a variable and move the table, so
    // the target is looked up again afterwards.
    Layout_Variable* target = Target(var_name, action);
    // Reading operands may insert variables, which shifts the table; comparing generations tells
    // whether target must be found again.
    const u32 generation = variable_generation;
    const TString operand = ReadOperand(ex);
    const TString copied = ex.copies_variable ? ReadCopiedVariable(ex) : TString();
    if (generation != variable_generation)
        target = Target(var_name, action);
    // 3. The new text.
    if (ex.copies_variable)
        target->text = copied;
    else if (ex.op == '?')
        EvaluateQuery(ex, target->text);
    else
        EvaluateOperator(ex, operand, expression, target->text);
    // With make_default the result also becomes what Reset restores.
    if (make_default)
        target->default_text = target->text;
}

void Layout::EvaluateOperator(const Layout_Expression& ex, const TString& operand, const TString& expression,
                              TString& v) {
    // The target's old text read as a number; only the arithmetic and clamp operators use it.
    // Example: "2" with "+3" becomes "5.000000".
    const double current = std::atof(v.c_str());
    switch (ex.op) {
    case '=':
        v = operand;
        break;
    case '!':
        v.Printf("%d", std::atoi(operand.c_str()) == 0 ? 1 : 0);
        break;
    case '+':
        PrintFloat(v, current + std::atof(operand.c_str()));
        break;
    case '-':
        PrintFloat(v, current - std::atof(operand.c_str()));
        break;
    case '*':
        PrintFloat(v, current * std::atof(operand.c_str()));
        break;
    case '/':
        PrintFloat(v, current / std::atof(operand.c_str()));
        break;
    case ':': {
        // Integer division truncating toward zero: "7" with ":2" gives 3.5, printed "3"; the
        // 9.2e18 bound keeps the cast inside the range of long long.
        const double q = current / std::atof(operand.c_str());
        // Infinite or undefined quotients print as 0 (no integer holds them).
        const long long n = std::isfinite(q) && std::fabs(q) < 9.2e18 ? static_cast<long long>(q) : 0;
        v.Printf("%lld", n);
        break;
    }
    case '%':
        // "%%key" replaces the text by the localized string named key, or by empty text without a
        // locale service; any other operand gives an integer remainder.
        if (ex.operand[0] == '%') {
            const char* key = ex.operand + 1;
            v = services.locale ? services.locale->GetByNameDirect(key) : TString::EmptyString();
        } else {
            const int divisor = std::atoi(operand.c_str());
            const int dividend = std::atoi(v.c_str());
            // A zero divisor (or INT_MIN % -1) leaves the dividend.
            if (divisor == 0 || (divisor == -1))
                v.Printf("%d", divisor == 0 ? dividend : 0);
            else
                v.Printf("%d", dividend % divisor);
        }
        break;
    // '<' lowers the value to the operand only when it is above it: "12" with "<10" becomes
    // "10.000000" while "8" stays "8". '>' is the matching lower clamp.
    case '<': {
        const float o = static_cast<float>(std::atof(operand.c_str()));
        if (current > o)
            PrintFloat(v, o);
        break;
    }
    case '>': {
        const float o = static_cast<float>(std::atof(operand.c_str()));
        if (current < o)
            PrintFloat(v, o);
        break;
    }
    case '.':
        v += operand;
        break;
    // The current value is ignored: "~0.25" gives "0.750000".
    case '~':
        PrintFloat(v, 1.0 - std::atof(operand.c_str()));
        break;
    default:
        // An unknown first character keeps the whole expression as literal text, so "hello" stores
        // "hello" and a plain number such as "5" is stored as written.
        v = expression;
        break;
    }
}

void Layout::EvaluateQuery(const Layout_Expression& ex, TString& v) {
    const double current = std::atof(v.c_str());
    const char* rest = ex.query_argument;
    switch (ex.query) {
    case '+':
        PrintFloat(v, std::fabs(current));
        break;
    // Eases toward the target at a rate of 7 per second: with current 0, target 10 and frame_time
    // 1/70, k is 0.1 and the value becomes 1; frames of 1/7 s or longer jump straight to the
    // target. "__N" reads the target as an integer.
    case '_': {
        double t;
        if (rest[0] == '_')
            t = static_cast<double>(std::strtoll(rest + 1, nullptr, 10));
        else
            t = static_cast<float>(std::atof(rest));
        const double k = std::fmin(1.0, 7.0 * frame_time);
        PrintFloat(v, current + (t - current) * k);
        break;
    }
    case 'a':
        PrintFloat(v, frame_time);
        break;
    case 'c':
        // Clamps into [0, 1]; a value already inside keeps its text unchanged.
        if (current > 1.0)
            PrintFloat(v, 1.0);
        else if (current <= 0.0)
            PrintFloat(v, 0.0);
        break;
    case 'g':
        // "?gl" followed by text gives the length of that text; other "?g" forms change nothing.
        if (rest[0] == 'l')
            v.Printf("%d", static_cast<int>(std::strlen(rest + 1)));
        break;
    case 'i': {
        // Rounds half away from zero: 2.5 gives 3 and -2.5 gives -3.
        const double r = current > 0 ? current + 0.5 : current - 0.5;
        const long long n = std::isfinite(r) && std::fabs(r) < 9.2e18 ? static_cast<long long>(r) : 0;
        PrintInt(v, n);
        break;
    }
    case 'l': {
        // "?l3" cuts "abcdef" to "abc"; zero or negative lengths empty the text.
        const int n = std::atoi(rest);
        const u32 keep = n > 0 ? static_cast<u32>(n) : 0u;
        if (v.Length() > keep)
            v.Truncate(keep);
        break;
    }
    case 'r': {
        // Example: "?r6" yields a value from 0 to 5.
        const unsigned m = static_cast<unsigned>(std::atoi(rest));
        const unsigned r = BuiltInRandomGenerator.Rand();
        // A zero modulus gives 0 instead of a division fault.
        v.Printf("%d", static_cast<int>(m ? r % m : 0u));
        break;
    }
    case 's':
        // "?sx" and "?sy" clamp the value into the view's horizontal or vertical range; any other
        // letter reprints it unchanged as a float.
        if (rest[0] == 'x')
            PrintFloat(v, std::fmin(std::fmax(current, view[0]), view[2]));
        else if (rest[0] == 'y')
            PrintFloat(v, std::fmin(std::fmax(current, view[1]), view[3]));
        else
            PrintFloat(v, current);
        break;
    case 't':
        PrintFloat(v, interpolation_factor);
        break;
    case 'x':
    case 'y':
        EvaluatePointerQuery(ex.query == 'x' ? 0 : 1, rest, v);
        break;
    default:
        break;
    }
}

void Layout::EvaluatePointerQuery(int axis, const char* rest, TString& v) {
    // Reads the drag state of the current animation item along one axis: 'l' gives the last point
    // relative to the item's final position, 'r' the last point plus the drag start, 'd' the drag
    // delta, anything else the last point. Without a current item the text stays as it was.
    const Layout_AnimationItem* ai = current_animation_item;
    if (!ai)
        return;
    const float point = ai->drag_last[axis];
    if (rest[0] == 'l')
        PrintFloat(v, point - ai->final_position[axis]);
    else if (rest[0] == 'r')
        PrintFloat(v, point + ai->drag_start[axis]);
    else if (rest[0] == 'd')
        PrintFloat(v, ai->drag_delta[axis]);
    else
        PrintFloat(v, point);
}

// ---- callback ----------------------------------------------------------------

void Layout::SetCallback(const LayoutCallback* new_callback) {
    // The previous callback is deleted before the clone is made and the layout owns the clone;
    // null removes the callback.
    delete callback;
    callback = new_callback ? new_callback->Clone() : nullptr;
}

void Layout::ExecuteCallback(Layout_Object* object, const TString& text) {
    if (!callback)
        return;
    // The text, or a "$" variable's text, is copied into scratch_text so the callback receives a
    // mutable copy rather than the variable or the caller's text.
    scratch_text = ReturnStringOrVarContent(text);
    (*callback)(object, scratch_text);
}

// ---- animations --------------------------------------------------------------

Layout_Animation* Layout::GetAnimation(u32 hash) const {
    // Linear search in definition order; with duplicate names the first wins.
    for (u32 i = 0; i < animations.count; ++i)
        if (animations[i]->name == hash)
            return animations[i];
    return nullptr;
}

void Layout::SelectAnimation(const char* animation_name) {
    SelectAnimation(GenerateHashFromString(animation_name ? animation_name : ""));
}

void Layout::SelectAnimation(u32 hash) {
    Layout_Animation* a = GetAnimation(hash);
    // An unknown name falls back to the first animation.
    if (!a && animations.count > 0)
        a = animations[0];
    // Selecting the shown or already queued animation does nothing, so it is not reset again;
    // otherwise the new one is reset and waits for HandleNextAnimation in the next Update.
    if (!a || a == current_animation || a == next_animation)
        return;
    next_animation = a;
    a->Reset();
}

bool Layout::HandleNextAnimation() {
    if (next_animation) {
        current_animation = next_animation;
        next_animation = nullptr;
        // Time is lowered to the new animation's entry_time when past it, never raised.
        if (time > current_animation->entry_time)
            time = current_animation->entry_time;
    }
    return current_animation != nullptr;
}

void Layout::PlayMain() {
    // Playing "main" again while it is shown starts it over: its timelines
    // and arrival actions run from the beginning.
    Layout_Animation* main = GetAnimation(kMain);
    if (!main && animations.count > 0)
        main = animations[0];
    // SelectAnimation would ignore the animation already shown, so that case resets it directly;
    // in both cases time restarts at 0.
    if (main && main == current_animation && !next_animation)
        main->Reset();
    else
        SelectAnimation(kMain);
    time = 0.0f;
}

Layout_Item* Layout::GetItemByNameHash(u32 hash) const {
    // Top-level items are searched in order, each through its own FindByName, and the first match
    // wins.
    for (u32 i = 0; i < items.count; ++i)
        if (Layout_Item* found = items[i]->FindByName(hash))
            return found;
    return nullptr;
}

Layout_Item* Layout::GetItemByName(const char* item_name) const {
    return GetItemByNameHash(GenerateHashFromString(item_name ? item_name : ""));
}

Layout_AnimationItem* Layout::FindItemsByTutorialID(u32 id, Layout_AnimationItem* after) const {
    if (!current_animation)
        return nullptr;
    const auto& list = current_animation->items;
    u32 start = 0;
    // Passing the previous result as after continues the search behind it, which walks every item
    // with one tutorial id; an after not in the current animation ends the walk.
    if (after) {
        const int index = list.IndexOf(after);
        if (index < 0)
            return nullptr;
        start = static_cast<u32>(index) + 1;
    }
    for (u32 i = start; i < list.count; ++i)
        if (list[i]->tutorial_id == id)
            return list[i];
    return nullptr;
}

void Layout::Reset() {
    // Variables return to their defaults and top-level items to their original values before
    // Compile reactivates assets and recompiles the animations.
    time = 0.0f;
    for (u32 i = 0; i < variable_count; ++i)
        variables[i].text = variables[i].default_text;
    for (u32 i = 0; i < items.count; ++i)
        items[i]->values = items[i]->original_values;
    for (u32 i = 0; i < animations.count; ++i)
        animations[i]->Reset();
    Compile();
}

void Layout::UseCoordsFrom(const Layout& other) {
    for (int i = 0; i < 4; ++i) {
        coords[i] = other.coords[i];
        view[i] = other.view[i];
    }
    overscan = other.overscan;
}

// ---- assets ------------------------------------------------------------------

void Layout::Compile() {
    // Assets are activated before the animations compile.
    ReloadAssets();
    for (u32 i = 0; i < animations.count; ++i)
        animations[i]->Compile();
    compiled = true;
}

void Layout::ReloadAssets() {
    for (u32 i = 0; i < items.count; ++i)
        items[i]->ActivateAssets();
    assets_loaded = true;
}

void Layout::Purge() {
    for (u32 i = 0; i < items.count; ++i)
        items[i]->Purge();
    assets_loaded = false;
}

Layout* Layout::ReloadFile(TString* messages) {
    // Without a file path, or when loading fails, the same layout comes back; on success the
    // caller gets a new layout, and this one is neither changed nor deleted here.
    if (file_path.IsEmpty())
        return this;
    Layout* fresh = new Layout(services);
    LayoutFromXML reader;
    const bool loaded = reader.Load(fresh, file_path.c_str(), false);
    if (messages)
        *messages = reader.Messages();
    if (!loaded) {
        delete fresh;
        return this;
    }
    // State the running screen built up carries over: variables and time, a clone of the callback,
    // alpha, input acceptance, and the shown and queued animations and their timings matched by
    // name; a name the new file lacks leaves null or untouched.
    fresh->CopyVariablesFrom(*this);
    fresh->SetCallback(callback);
    fresh->master_alpha = master_alpha;
    fresh->accept_input = accept_input;
    if (current_animation)
        fresh->current_animation = fresh->GetAnimation(current_animation->name);
    if (next_animation)
        fresh->next_animation = fresh->GetAnimation(next_animation->name);
    for (u32 i = 0; i < animations.count; ++i)
        if (Layout_Animation* a = fresh->GetAnimation(animations[i]->name))
            a->CopyTimings(*animations[i]);
    // A zero-length update applies the carried state before the first real frame.
    if (fresh->current_animation)
        fresh->Update(0.0f, nullptr);
    return fresh;
}

// ---- services ----------------------------------------------------------------

void Layout::PlayMusic(u32 id) {
    // Music plays only when the service could activate the track.
    if (services.music && services.music->ActivateMusic(id))
        services.music->PlayMusic(id);
}

void Layout::ClearMusic() {
    if (services.music)
        services.music->StopMusic(0, true);
}

void Layout::SetMusicVolume(float v) {
    if (services.music)
        services.music->SetMasterVolume(v);
}

void Layout::SetMasterVolume(float v) {
    if (services.sound)
        services.sound->SetMasterVolume(v);
    if (services.music)
        services.music->SetMasterVolume(v);
}

void Layout::PlaySoundFx(u32 id) {
    // Id 0 means no sound and is never played.
    if (services.sound && id)
        services.sound->PlaySound(id);
}

u32 Layout::BufferSound(u32 id) {
    // Returns 0 when there is no service or no id.
    return services.sound && id ? services.sound->ActivateSound(id) : 0;
}

u32 Layout::BufferMusic(u32 id) {
    return services.music && id ? services.music->ActivateMusic(id) : 0;
}

TString Layout::Translate(const char* text) {
    if (!text)
        return TString();
    // Without a locale service the text itself is the translation.
    if (services.locale)
        return services.locale->GetByName(text);
    return TString(text);
}

// ---- editing -----------------------------------------------------------------

bool Layout::IsEditing() const {
    return current_animation && current_animation->edited_item != nullptr;
}

void Layout::ExitEditMode() { ShowKeyboard(nullptr); }

void Layout::ShowKeyboard(Layout_AnimationItem* ai) {
    if (!current_animation)
        return;
    // An editable item whose text is "$name" edits that variable, so the keyboard starts with the
    // variable's value rather than the reference.
    if (ai && ai->editable && ai->item) {
        const TString& text = ai->item->text;
        if (text.Length() > 0 && text[0] == '$')
            SetKeyboardText(ReturnStringOrVarContent(text));
        else
            SetKeyboardText(text);
        current_animation->edited_item = ai;
        KX::ShowKeyboard(1);
        return;
    }
    // The keyboard is hidden only when something was being edited; the edited item is cleared in
    // any case.
    if (current_animation->edited_item)
        KX::ShowKeyboard(0);
    current_animation->edited_item = nullptr;
}

// ---- view ----------------------------------------------------------------------

void Layout::CalcViewMatrices() {
    for (int i = 0; i < 4; ++i)
        view[i] = coords[i];
    // Without overscan the view is the design rectangle.
    if (!overscan)
        return;
    int sw = 0;
    int sh = 0;
    GetScreenSize(sw, sh);
    if (sw <= 0 || sh <= 0)
        return;
    const float cw = coords[2] - coords[0];
    const float ch = coords[3] - coords[1];
    if (!(cw > 0.0f) || !(ch > 0.0f))
        return;
    const float rh = static_cast<float>(sh) / ch;
    const float rw = static_cast<float>(sw) / cw;
    const bool landscape = application_design_orientation == 1;
    // The view keeps its full extent along one axis and trims the other evenly on both sides until
    // its aspect matches the screen. Example: coords 0,0,480,320 on a 1024 x 768 screen in
    // landscape give rh 2.4 and rw 2.13, so dx = 0.5 * (480 - 1024 * 320 / 768) = 26.67 and the
    // view runs from 26.67 to 453.33, which is 4:3.
    if (landscape ? rh >= rw : rh <= rw) {
        const float dx = 0.5f * (cw - static_cast<float>(sw) * ch / static_cast<float>(sh));
        view[0] = coords[0] + dx;
        view[2] = coords[2] - dx;
    } else {
        const float dy = 0.5f * (ch - static_cast<float>(sh) * cw / static_cast<float>(sw));
        view[1] = coords[1] + dy;
        view[3] = coords[3] - dy;
    }
}

void Layout::WindowProjection(u32 span, float out[4]) const {
    const float vw = view[2] - view[0];
    const float vh = view[3] - view[1];
    const float pw = static_cast<float>(viewport[2] > 0 ? viewport[2] : 1);
    const float ph = static_cast<float>(viewport[3] > 0 ? viewport[3] : 1);
    // The window's margins around the viewport, in pixels (the viewport's
    // origin is at the bottom left).
    const float left = static_cast<float>(viewport[0]);
    const float right = static_cast<float>(window_width - viewport[0] - viewport[2]);
    const float bottom = static_cast<float>(viewport[1]);
    const float top = static_cast<float>(window_height - viewport[1] - viewport[3]);
    out[0] = view[0];
    out[1] = view[1];
    out[2] = view[2];
    out[3] = view[3];
    // Unless the item spans that axis, the projection grows by the window margins converted to
    // layout units. Example: a viewport 800 pixels wide at x 100 over a 480-unit view moves out[0]
    // left by 100 * 480 / 800 = 60 units.
    if (!(span & ItemFlag_SpanWidth)) {
        out[0] -= left * vw / pw;
        out[2] += right * vw / pw;
    }
    if (!(span & ItemFlag_SpanHeight)) {
        // The top margin extends out[1] because layout y grows downward, as the Ortho call in
        // ApplyViewMatrices sets up.
        out[1] -= top * vh / ph;
        out[3] += bottom * vh / ph;
    }
}

void Layout::WindowRect(const float rect[4], u32 span, float out[4]) const {
    float p[4];
    WindowProjection(span, p);
    // The scales map the projection's extent onto the window's pixels; a zero extent gives scale 0
    // instead of a division by zero.
    const float sx = (p[2] - p[0]) != 0.0f ? static_cast<float>(window_width) / (p[2] - p[0]) : 0.0f;
    const float sy = (p[3] - p[1]) != 0.0f ? static_cast<float>(window_height) / (p[3] - p[1]) : 0.0f;
    out[0] = (rect[0] - p[0]) * sx;
    out[1] = (rect[1] - p[1]) * sy;
    out[2] = (rect[2] - p[0]) * sx;
    out[3] = (rect[3] - p[1]) * sy;
}

void Layout::ApplyViewMatrices() {
    RAL::MatrixMode(RAL::Matrix_Projection);
    RAL::LoadIdentity();
    // Passing view[3] as bottom and view[1] as top makes y grow downward; depth runs from -256 to
    // 256.
    RAL::Ortho(view[0], view[2], view[3], view[1], -256.0f, 256.0f);
    RAL::MatrixMode(RAL::Matrix_ModelView);
    RAL::LoadIdentity();
    // Rotation in degrees about rotation_centre: move the centre to the origin, rotate about z,
    // move back.
    if (master_rotation != 0.0f) {
        RAL::Translate3f(rotation_centre[0], rotation_centre[1], 0.0f);
        RAL::Rotatef(master_rotation, 0.0f, 0.0f, 1.0f, false);
        RAL::Translate3f(-rotation_centre[0], -rotation_centre[1], 0.0f);
    }
}

void Layout::TransformTouchCoords(float& x, float& y) const {
    // x and y arrive as fractions of the view: 0.5 across a 0..480 view gives 240. The point is
    // then rotated by the negative master rotation so that it lands in the unrotated layout space
    // the items use.
    x = view[0] + x * (view[2] - view[0]);
    y = view[1] + y * (view[3] - view[1]);
    if (master_rotation != 0.0f) {
        const float a = -master_rotation * 3.1415927f / 180.0f;
        const float dx = x - rotation_centre[0];
        const float dy = y - rotation_centre[1];
        x = rotation_centre[0] + dx * std::cos(a) - dy * std::sin(a);
        y = rotation_centre[1] + dx * std::sin(a) + dy * std::cos(a);
    }
}

void Layout::ScaleTouchCoords(float& x, float& y) const {
    // For distances: scaled like TransformTouchCoords but with no offset and no rotation.
    x *= view[2] - view[0];
    y *= view[3] - view[1];
}

// ---- frame ---------------------------------------------------------------------

void Layout::Update(float dt, Input* input) {
    // A paused layout neither advances time nor updates its animation.
    if (paused)
        return;
    // Negative, NaN and infinite steps count as 0; the check repeats after scaling because
    // time_scale may be negative or push the product to infinity.
    if (!(dt >= 0.0f) || !std::isfinite(dt))
        dt = 0.0f;
    dt *= time_scale;
    if (!std::isfinite(dt) || dt < 0.0f)
        dt = 0.0f;
    frame_time = dt;
    // Input is withheld until it has gone idle, or there is none, or 0.8 s have passed; the frame
    // that releases it still passes no input to the animation.
    if (wait_for_idle_input && !input_released) {
        if ((input && input->IsIdle()) || !input || time > 0.8f)
            input_released = true;
        input = nullptr;
    } else if (!accept_input) {
        input = nullptr;
    }
    // A queued animation becomes current here, before anything is computed for it.
    HandleNextAnimation();
    if (!current_animation)
        return;
    // At the start of the animation a focused editable item opens the keyboard.
    if (time <= 0.0f && current_animation->focused_item && current_animation->focused_item->editable)
        ShowKeyboard(current_animation->focused_item);
    CalcViewMatrices();
    current_animation->Update(time, dt, input);
    // The animation sees the time at the start of this frame; time grows afterwards.
    time += dt;
}

bool Layout::Render() {
    // Returns false when no animation is shown; otherwise it sets up the view and flat, textured,
    // unlit drawing without depth before the animation draws.
    if (!current_animation)
        return false;
    CalcViewMatrices();
    ApplyViewMatrices();
    RAL::EnableRenderFlag(RAL::RenderFlag_Texture2D);
    RAL::DisableRenderFlag(RAL::RenderFlag_CullFace);
    RAL::DisableRenderFlag(RAL::RenderFlag_DepthTest);
    RAL::DisableRenderFlag(RAL::RenderFlag_Lighting);
    RAL::DepthMask(false);
    current_animation->Render();
    return true;
}

}  // namespace KX
