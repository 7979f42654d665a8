/*
 * Reads a NUL-terminated text in one pass. Parse folds line ends, takes runs of plain characters
 * in bulk via OrdinaryRun, and hands every other character to Step, which dispatches to one
 * handler per state. Handlers collect names, values and text in reused work strings and report
 * elements and text to the virtual Do hooks. A small state stack records where to return after a
 * tag, comment or entity. The attribute list is recycled after each report. Conditional sections
 * are tracked apart from parsing, in a fixed flag array plus overflow counters driven by the
 * CheckForOSTag calls a subclass makes.
 */
#include "engine/foundation/simple_xml.h"

#include <strings.h>

#include <cstring>

#include "engine/foundation/hash.h"
#include "engine/foundation/xml_conditions.h"

namespace KX {

namespace {

// Hashes of the two section marker names, matched against the hash callers pass to
// CheckForOSTagStart and CheckForOSTagEnd.
constexpr u32 kOSHash = HashOf("os");
constexpr u32 kNotOSHash = HashOf("notos");

// True when the last tail_length bytes of text equal tail; a text shorter than the tail never
// matches, so the pointer arithmetic cannot run before the start.
bool EndsWith(const TString& text, const char* tail, u32 tail_length) {
    return text.Length() >= tail_length &&
           std::memcmp(text.c_str() + text.Length() - tail_length, tail, tail_length) == 0;
}

}  // namespace

// Grows only when new_length reaches capacity, because one byte must stay free for the terminator.
// For example, capacity 32 and new_length 33 reserve 64, not 33.
bool SimpleXML::WorkString::Ensure(u32 new_length) {
    if (new_length < capacity)
        return true;
    // new_length below length means length + n wrapped past 32 bits; 0xFFFFFFFF leaves no room for
    // the terminator.
    if (new_length < length || new_length == 0xFFFFFFFFu)
        return false;  // would not fit in 32 bits
    u32 target = new_length;
    // Doubling is used only while capacity * 2 cannot overflow. Otherwise, and when the exact size
    // is larger, new_length itself is the target.
    if (capacity <= 0x7FFFFFFFu && capacity * 2 > target)
        target = capacity * 2;
    bool was_empty_dummy = capacity == 0;
    // If the doubled size cannot be had, the exact size is tried before giving up.
    if (!Reserve(target) && !Reserve(new_length))
        return false;
    if (was_empty_dummy)
        buffer[0] = 0;
    return true;
}

void SimpleXML::WorkString::Put(char c) {
    // A failed growth silently drops the character, so an out-of-memory token ends up truncated
    // rather than corrupt.
    if (!Ensure(length + 1))
        return;
    buffer[length++] = c;
    buffer[length] = 0;
}

void SimpleXML::WorkString::Put(const char* text, u32 n) {
    if (n == 0 || !Ensure(length + n))
        return;
    std::memcpy(buffer + length, text, n);
    length += n;
    buffer[length] = 0;
}

SimpleXML::SimpleXML() {
    // Level 0 is outside every section and must always count; deeper flags start false.
    section_active[0] = true;
    for (int i = 1; i <= kMaxSectionDepth; ++i)
        section_active[i] = false;
}

SimpleXML::~SimpleXML() = default;

void SimpleXML::DoStartDocument() {}
void SimpleXML::DoEndDocument() {}
bool SimpleXML::DoStartElement(const TString&, const StringPairs&) { return true; }
bool SimpleXML::DoEndElement(const TString&) { return true; }
bool SimpleXML::DoText(const TString&) { return true; }

void SimpleXML::Free() {
    state_stack.Clear();
    entity.Clear();
    element_name.Clear();
    attribute_name.Clear();
    attribute_value.Clear();
    buffer.Clear();
    attributes.Clear();
}

// Work strings are truncated rather than freed, so storage from the last document is reused; Free
// is the call that releases it.
void SimpleXML::Reset() {
    state = SimpleXML_Prolog;
    state_stack.Reset();
    depth = 0;
    line = 0;
    column = 0;
    after_cr = false;
    quote = '"';
    entity.Truncate(0);
    entity_line = 0;
    bare_ampersand_line = 0;
    element_name.Truncate(0);
    attribute_name.Truncate(0);
    attribute_value.Truncate(0);
    buffer.Truncate(0);
    attributes.Clear();
    section_depth = 0;
    section_overflow = 0;
    overflow_inactive_level = 0;
}

void SimpleXML::Push(SimpleXML_State s) {
    state_stack.Add(s);
}

SimpleXML_State SimpleXML::Pop() {
    // An empty stack falls back to Content, so a pop with nothing pushed resumes text handling.
    if (state_stack.count == 0)
        return SimpleXML_Content;
    return state_stack[--state_stack.count];
}

size_t SimpleXML::OrdinaryRun(const char* p) const {
    switch (state) {
    case SimpleXML_Content:
    case SimpleXML_Prolog:
        return std::strcspn(p, "<\r\n");
    case SimpleXML_Comment:
    case SimpleXML_CData:
    case SimpleXML_Skip:
        return std::strcspn(p, ">\r\n");
    case SimpleXML_AttributeValue: {
        // In collapsing mode white space is a stop character, so each one reaches OnAttributeValue
        // and is folded to a single space there.
        const char stops[] = {quote, '&', '\r', '\n', ' ', '\t', 0};
        if (keep_whitespace) {
            const char kept[] = {quote, '&', '\r', '\n', 0};
            return std::strcspn(p, kept);
        }
        return std::strcspn(p, stops);
    }
    case SimpleXML_StartTagName:
        // Comments, CDATA and DOCTYPE are recognised by their "!" start one
        // character at a time; any other name runs to its first delimiter.
        if (buffer.IsEmpty() || buffer[0] == '!')
            return 0;
        return std::strcspn(p, ">/ \t\r\n");
    case SimpleXML_AttributeName:
        return std::strcspn(p, "= \t\r\n");
    case SimpleXML_EndTagName:
        return std::strcspn(p, ">\r\n");
    case SimpleXML_InTag:
        // Blanks between attributes are counted as a run and dropped, since Parse stores InTag
        // runs nowhere.
        return std::strspn(p, " \t");
    default:
        return 0;
    }
}

bool SimpleXML::Parse(const char* text) {
    Reset();
    if (!text)
        return false;
    line = 1;
    const char* p = text;
    while (*p) {
        // Characters that the current state only collects or skips are taken
        // as one run; everything else goes through the state machine one by
        // one.
        size_t run = OrdinaryRun(p);
        if (run > 0) {
            // Runs in Prolog, Skip and InTag advance the position only; their characters are
            // discarded.
            if (state == SimpleXML_Content || state == SimpleXML_Comment || state == SimpleXML_CData ||
                state == SimpleXML_StartTagName || state == SimpleXML_AttributeName ||
                state == SimpleXML_EndTagName)
                buffer.Put(p, static_cast<u32>(run));
            else if (state == SimpleXML_AttributeValue)
                attribute_value.Put(p, static_cast<u32>(run));
            // A run never holds a line end because every stop set includes "\r" and "\n", so only
            // the column moves.
            column += static_cast<int>(run);
            after_cr = false;
            p += run;
            continue;
        }
        char c = *p++;
        // CR becomes LF and counts the line break; an LF right after it is swallowed without
        // reaching Step, so "\r\n" is one line.
        if (c == '\r') {
            c = '\n';
            after_cr = true;
            ++line;
            column = 0;
        } else if (c == '\n') {
            if (after_cr) {
                after_cr = false;
                continue;
            }
            ++line;
            column = 0;
        } else {
            after_cr = false;
            ++column;
        }
        Step(c);
        // Once the root closes, reading stops and any remaining text is ignored.
        if (state == SimpleXML_Complete) {
            DoEndDocument();
            break;
        }
    }
    // Text that ends inside an entity counts as a bare "&" at the line where the entity began.
    if (state == SimpleXML_Entity && bare_ampersand_line == 0)
        bare_ampersand_line = entity_line;
    return true;
}

void SimpleXML::FinishStartTag() {
    element_name.Truncate(0);
    // Recycle keeps the attribute entries for reuse by the next element instead of freeing them.
    attributes.Recycle();
}

// Entities are only ever entered from an attribute value, so the result always goes into
// attribute_value. An unknown name appends nothing.
void SimpleXML::DecodeEntity() {
    const char* e = entity.c_str();
    if (entity == "lt") {
        attribute_value.Put('<');
    } else if (entity == "gt") {
        attribute_value.Put('>');
    } else if (entity == "amp") {
        attribute_value.Put('&');
    } else if (entity == "quot") {
        attribute_value.Put('"');
    } else if (entity == "apos") {
        attribute_value.Put('\'');
    } else if (e[0] == '#' && entity.Length() > 1) {
        // A decimal character number; only 1..255 name a byte (a 0 byte
        // would end the value for every reader of a C string).
        unsigned value = 0;
        // Any non-digit drops the whole entity. Checking value > 255 before multiplying keeps the
        // number from overflowing: "#2560" stops at 256, while "#300" finishes at 300 and fails
        // the range test below.
        for (u32 i = 1; i < entity.Length(); ++i) {
            if (e[i] < '0' || e[i] > '9' || value > 255)
                return;
            value = value * 10 + static_cast<unsigned>(e[i] - '0');
        }
        if (value >= 1 && value <= 255)
            attribute_value.Put(static_cast<char>(value));
    }
}

// Each state has one handler.
void SimpleXML::Step(char c) {
    switch (state) {
    case SimpleXML_Prolog: OnProlog(c); break;
    case SimpleXML_Content: OnContent(c); break;
    case SimpleXML_TagOpen: OnTagOpen(c); break;
    case SimpleXML_StartTagName: OnStartTagName(c); break;
    case SimpleXML_InTag: OnInTag(c); break;
    case SimpleXML_AttributeName: OnAttributeName(c); break;
    case SimpleXML_AfterAttributeName: OnAfterAttributeName(c); break;
    case SimpleXML_BeforeValue: OnBeforeValue(c); break;
    case SimpleXML_AttributeValue: OnAttributeValue(c); break;
    case SimpleXML_Entity: OnEntity(c); break;
    case SimpleXML_EmptyTagEnd: OnEmptyTagEnd(c); break;
    case SimpleXML_EndTagName: OnEndTagName(c); break;
    case SimpleXML_Comment: OnComment(c); break;
    case SimpleXML_CData: OnCData(c); break;
    case SimpleXML_Skip: OnSkip(c); break;
    case SimpleXML_Complete: break;
    }
}

void SimpleXML::OnProlog(char c) {
    if (c == '<') {
        // Content is pushed as the state to return to once the first tag is read; text before the
        // first "<" is discarded.
        Push(SimpleXML_Content);
        state = SimpleXML_TagOpen;
    }
}

void SimpleXML::OnContent(char c) {
    if (c == '<') {
        Push(SimpleXML_Content);
        state = SimpleXML_TagOpen;
        // Pending text is flushed as one DoText call before the tag begins.
        if (!buffer.IsEmpty()) {
            DoText(buffer);
            buffer.Truncate(0);
        }
    } else {
        buffer.Put(c);
    }
}

void SimpleXML::OnTagOpen(char c) {
    // The return state pushed with "<" is popped here and re-pushed for tags that end with a Pop.
    // A processing instruction leaves it popped, so OnSkip finds either an empty stack or Content.
    SimpleXML_State previous = Pop();
    buffer.Truncate(0);
    if (c == '/') {
        Push(previous);
        state = SimpleXML_EndTagName;
    } else if (c == '?') {
        state = SimpleXML_Skip;
    } else {
        Push(previous);
        FinishStartTag();
        state = SimpleXML_StartTagName;
        buffer.Put(c);
    }
}

void SimpleXML::OnStartTagName(char c) {
    // The tag had no attributes, so its name is still in buffer.
    if (c == '>') {
        element_name = buffer;
        buffer.Truncate(0);
        ++depth;
        DoStartElement(element_name, attributes);
        FinishStartTag();
        state = Pop();
    } else if (c == '/') {
        state = SimpleXML_EmptyTagEnd;
    } else if (c == '-' && buffer == "!-") {
        state = SimpleXML_Comment;
    } else if (c == '[' && buffer == "![CDATA") {
        state = SimpleXML_CData;
        buffer.Truncate(0);
    } else if (c == 'E' && buffer == "!DOCTYP") {
        state = SimpleXML_Skip;
        buffer.Truncate(0);
    } else if (c == ' ' || c == '\t') {
        element_name = buffer;
        buffer.Truncate(0);
        state = SimpleXML_InTag;
    } else {
        buffer.Put(c);
    }
}

void SimpleXML::OnInTag(char c) {
    if (c == '>') {
        state = Pop();
        DoStartElement(element_name, attributes);
        ++depth;
        FinishStartTag();
    } else if (c == '/') {
        state = SimpleXML_EmptyTagEnd;
    } else if (c != ' ' && c != '\t') {
        buffer.Truncate(0);
        buffer.Put(c);
        state = SimpleXML_AttributeName;
    }
}

// "=" leads straight to the value. A blank leads to AfterAttributeName, which ignores everything
// up to the "=".
void SimpleXML::OnAttributeName(char c) {
    if (c == ' ' || c == '\t' || c == '=') {
        attribute_name = buffer;
        buffer.Truncate(0);
        state = c == '=' ? SimpleXML_BeforeValue : SimpleXML_AfterAttributeName;
    } else {
        buffer.Put(c);
    }
}

void SimpleXML::OnAfterAttributeName(char c) {
    if (c == '=')
        state = SimpleXML_BeforeValue;
}

void SimpleXML::OnBeforeValue(char c) {
    // The opening quote is remembered, so the other quote character is kept literally inside the
    // value.
    if (c == '"' || c == '\'') {
        quote = c;
        attribute_value.Truncate(0);
        state = SimpleXML_AttributeValue;
    }
}

void SimpleXML::OnAttributeValue(char c) {
    if (c == quote) {
        // The pair is stored only on the closing quote, so an unterminated value never becomes an
        // attribute.
        attributes.AddPair(attribute_name.c_str(), attribute_name.Length(), attribute_value.c_str(),
                           attribute_value.Length());
        attribute_name.Truncate(0);
        attribute_value.Truncate(0);
        state = SimpleXML_InTag;
    } else if (!keep_whitespace && (c == ' ' || c == '\n' || c == '\r' || c == '\t')) {
        attribute_value.Put(' ');
    } else if (c == '&') {
        // AttributeValue is pushed so that ";" in OnEntity returns to the value.
        Push(SimpleXML_AttributeValue);
        entity.Truncate(0);
        entity_line = line;
        state = SimpleXML_Entity;
    } else {
        attribute_value.Put(c);
    }
}

void SimpleXML::OnEntity(char c) {
    if (c == ';') {
        state = Pop();
        DecodeEntity();
        return;
    }
    // No entity name holds these: the "&" that started it stood alone.
    if (bare_ampersand_line == 0 && (c == quote || c == '<' || c == '>' || c == ' ' || c == '\n' || c == '\t'))
        bare_ampersand_line = entity_line;
    entity.Put(c);
}

void SimpleXML::OnEmptyTagEnd(char) {
    // The character after "/" is consumed whatever it is.
    if (element_name.IsEmpty())
        element_name = buffer;
    DoStartElement(element_name, attributes);
    DoEndElement(element_name);
    // depth is not changed for an empty element, so at depth 0 this was an empty root and the
    // document is complete.
    if (depth == 0) {
        state = SimpleXML_Complete;
    } else {
        buffer.Truncate(0);
        FinishStartTag();
        state = Pop();
    }
}

void SimpleXML::OnEndTagName(char c) {
    if (c == '>') {
        // Pop normally yields Content. Reaching depth 0 marks completion, but DoEndElement still
        // runs first, and Parse stops after this step.
        state = Pop();
        element_name = buffer;
        buffer.Truncate(0);
        --depth;
        if (depth == 0)
            state = SimpleXML_Complete;
        DoEndElement(element_name);
        element_name.Truncate(0);
    } else {
        buffer.Put(c);
    }
}

void SimpleXML::OnComment(char c) {
    // CDATA and comment runs stop at ">", so the closing "--" or "]]" is already in buffer when
    // ">" arrives.
    if (c == '>' && EndsWith(buffer, "--", 2)) {
        buffer.Truncate(0);
        state = Pop();
    } else {
        buffer.Put(c);
    }
}

void SimpleXML::OnCData(char c) {
    if (c == '>' && EndsWith(buffer, "]]", 2)) {
        // The two "]" of the terminator are cut off before the section is reported as text.
        buffer.Truncate(buffer.Length() - 2);
        DoText(buffer);
        buffer.Truncate(0);
        state = Pop();
    } else {
        buffer.Put(c);
    }
}

void SimpleXML::OnSkip(char c) {
    if (c == '>') {
        // After a processing instruction or DOCTYPE, reading resumes in Prolog when the stack was
        // empty or held Content. Text up to the next "<" is then dropped.
        bool was_empty = state_stack.count == 0;
        SimpleXML_State previous = Pop();
        state = (was_empty || previous == SimpleXML_Content) ? SimpleXML_Prolog : previous;
    }
}

const TString& SimpleXML::GetValueAttribute() const {
    return attributes.ValueByNameI("value", 5);
}

int SimpleXML::TranslateTag(const TString& name, const unsigned* hashes, int count) const {
    if (!hashes)
        return count;
    // A null table matches nothing and yields count, the same as no match.
    u32 hash = GenerateHashFromStringI(name.c_str(), 8);
    for (int i = 0; i < count; ++i)
        if (hashes[i] == hash)
            return i;
    return count;
}

int SimpleXML::TranslateTag(const TString& name, const char* const* names, int count) const {
    if (!names)
        return count;
    for (int i = 0; i < count; ++i) {
        const char* candidate = names[i];
        // Lengths are compared first, so strncasecmp over the name's length is a full comparison
        // and a prefix such as "val" never matches "value".
        if (candidate && std::strlen(candidate) == name.Length() &&
            strncasecmp(candidate, name.c_str(), name.Length()) == 0)
            return i;
    }
    return count;
}

bool SimpleXML::IsSectionActive() const {
    // A nonzero overflow level means some section beyond the flag array is inactive, and so is
    // everything inside it.
    if (overflow_inactive_level != 0)
        return false;
    return section_active[section_depth];
}

bool SimpleXML::CheckForOSTagStart(unsigned hash, const TString& condition) {
    bool negated;
    if (hash == kOSHash)
        negated = false;
    else if (hash == kNotOSHash)
        negated = true;
    else
        return false;

    // A section can only count when its parent counts. The condition is evaluated only then, and
    // the result is flipped for "notos": with the condition true, "os" counts and "notos" does
    // not.
    bool active = IsSectionActive();
    if (active && !condition.IsEmpty()) {
        XMLConditionFacts facts;
        GetXMLConditionFacts(facts);
        active = EvaluateXMLCondition(condition.c_str(), facts) != negated;
    }

    // Once overflow begins, every deeper section goes to the counter, even after flags free up, so
    // opens and closes stay paired. With kMaxSectionDepth 8, the ninth nested section is overflow
    // level 1; if it is inactive, level 1 is recorded and deeper levels leave it alone.
    if (section_depth < kMaxSectionDepth && section_overflow == 0) {
        section_active[++section_depth] = active;
    } else {
        ++section_overflow;
        if (!active && overflow_inactive_level == 0)
            overflow_inactive_level = section_overflow;
    }
    return true;
}

bool SimpleXML::CheckForOSTagEnd(unsigned hash) {
    if (hash != kOSHash && hash != kNotOSHash)
        return false;
    if (section_overflow > 0) {
        // Closing the overflow level that turned content off turns it back on.
        if (overflow_inactive_level == section_overflow)
            overflow_inactive_level = 0;
        --section_overflow;
    } else if (section_depth > 0) {
        --section_depth;
    }
    return true;
}

bool SimpleXML::ShouldHandleStartElement(const TString& name, const StringPairs& element_attributes) {
    // The hash here is case-sensitive, unlike TranslateTag's hash table form.
    u32 hash = GenerateHashFromString(name.c_str());
    if (CheckForOSTagStart(hash, element_attributes.ValueByNameI("value", 5)))
        return false;
    return IsSectionActive();
}

bool SimpleXML::ShouldHandleEndElement(const TString& name) {
    if (CheckForOSTagEnd(GenerateHashFromString(name.c_str())))
        return false;
    return IsSectionActive();
}

}  // namespace KX
