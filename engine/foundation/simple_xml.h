// KX::SimpleXML — the event-driven reader every data-file reader derives from.
//
// One pass over a NUL-terminated text, one character at a time, through the
// states of SimpleXML_State. Elements and text are reported to the virtual
// handlers; a file format is a subclass that overrides them and compares
// element names by their hash. The reader is lenient: it never reports an
// error, accepts mismatched end tags, and skips what it does not understand.
//
// What the reader delivers:
// - Attribute values with the entities "lt", "gt", "amp", "quot", "apos" and
//   "#" + decimal (1..255) decoded; unknown entities vanish. Unless
//   `keep_whitespace` is set, every space, tab and line break in a value
//   becomes one space.
// - Text between tags raw (entities are not decoded), white space between
//   elements included; CDATA sections as text of their own.
// - Comments, processing instructions and DOCTYPE are skipped.
// - Parsing ends when the root element closes; the rest of the text is never
//   looked at. An empty root element ("<a/>") completes the document too.
// - Tags must not be broken across lines between attributes: a line break
//   there starts an attribute name.
//
// Every work buffer is a growing string owned by the reader and reused from
// one element to the next; nothing is read past the text's terminating NUL,
// whatever the text holds. Main thread only; each reader object holds its
// own state.
#pragma once

#include <cstddef>

#include "engine/foundation/array.h"
#include "engine/foundation/string_pairs.h"
#include "engine/foundation/tstring.h"

namespace KX {

// The states of the reader. The values are stable.
enum SimpleXML_State : int {
    SimpleXML_Content = 0,             // text between tags
    SimpleXML_Entity = 1,              // entity in an attribute value, after "&"
    SimpleXML_StartTagName = 2,        // name of a start tag
    SimpleXML_EndTagName = 3,          // name of an end tag, after "</"
    SimpleXML_TagOpen = 4,             // just after "<"
    SimpleXML_AttributeName = 5,       // attribute name
    SimpleXML_AfterAttributeName = 6,  // waiting for "="
    SimpleXML_BeforeValue = 7,         // after "=", waiting for the opening quote
    SimpleXML_AttributeValue = 8,      // attribute value
    SimpleXML_InTag = 9,               // inside a start tag between attributes
    SimpleXML_EmptyTagEnd = 10,        // after "/" in a start tag
    SimpleXML_Comment = 11,            // comment
    SimpleXML_Complete = 12,           // document complete
    SimpleXML_Skip = 13,               // skipping to ">" (processing instruction, DOCTYPE)
    SimpleXML_Prolog = 14,             // before the first element
    SimpleXML_CData = 15,              // CDATA section
};

class SimpleXML {
public:
    SimpleXML();

    // Never called by the reader; for subclasses that want a hook of their own.
    virtual void DoStartDocument();
    // Called once when the root element has closed; not called for a text
    // that ends with the root still open.
    virtual void DoEndDocument();
    // An element opened. `attributes` holds its attributes in document order;
    // both references live only during the call. The result is not used by
    // the reader.
    virtual bool DoStartElement(const TString& name, const StringPairs& attributes);
    // An element closed (also right after DoStartElement for an empty element
    // "<a/>"). The name is not compared with the open element.
    virtual bool DoEndElement(const TString& name);
    // A run of text between tags, or the content of a CDATA section.
    virtual bool DoText(const TString& text);
    virtual ~SimpleXML();

    // Resets the reader and reads `text` to its end or until the root element
    // closes. Returns false only for a null text.
    virtual bool Parse(const char* text);
    // Gives back the storage of every work buffer, the attribute list and the
    // state stack. The reader stays usable.
    virtual void Free();

    // The value of the attribute "value" (any case) of the element being
    // opened; empty when absent. Meaningful inside DoStartElement only; the
    // reference lives until the handler returns.
    const TString& GetValueAttribute() const;

    // Index of the first of `count` hashes equal to
    // GenerateHashFromStringI(name, 8) (the case-folded hash of at most the
    // first 8 characters), or `count` when none is.
    int TranslateTag(const TString& name, const unsigned* hashes, int count) const;
    // Index of the first of `count` names equal to `name` ignoring case (null
    // entries are skipped), or `count` when none is.
    int TranslateTag(const TString& name, const char* const* names, int count) const;

    // Conditional sections. A reader that honours them calls, in its
    // DoStartElement, CheckForOSTagStart(GenerateHashFromString(name),
    // GetValueAttribute()) first: true means the element is a section marker
    // ("os" or "notos") and is done with; otherwise the element is handled
    // only when IsSectionActive(). Its DoEndElement calls
    // CheckForOSTagEnd(hash) first and then ignores the element unless
    // IsSectionActive(). ShouldHandleStartElement / ShouldHandleEndElement
    // do exactly this.
    //
    // Opens a section when `hash` names a marker and returns true; the
    // section counts when its parent counts and the condition holds ("os") or
    // does not hold ("notos"). An empty condition counts like its parent.
    // The condition is judged by EvaluateXMLCondition on the facts the
    // installed source (xml_conditions.h) reports at this moment. Returns
    // false for any other element.
    bool CheckForOSTagStart(unsigned hash, const TString& condition);
    // Closes the innermost section when `hash` names a marker (never below
    // none open) and returns true; false for any other element.
    bool CheckForOSTagEnd(unsigned hash);
    // Whether content at the current position counts: true outside every
    // section, else the flag of the innermost open section.
    bool IsSectionActive() const;
    // True when the element just opened must be handled: it is no section
    // marker and lies in a counting section.
    bool ShouldHandleStartElement(const TString& name, const StringPairs& attributes);
    // True when the element just closed must be handled: it is no section
    // marker and lies in a counting section.
    bool ShouldHandleEndElement(const TString& name);

    // false (default): every space, tab and line break in an attribute value
    // is stored as one space. true: white space is kept as written (a line
    // break as a line feed).
    bool keep_whitespace = false;

    // Section levels with a flag of their own; sections nested deeper are
    // still counted and honoured, without more storage.
    static constexpr int kMaxSectionDepth = 8;

    // The line of the first "&" in an attribute value that starts no entity
    // (its name ran into a quote, a tag bracket, a space or a line break, or
    // to the end of the text); 0 when there was none. Such an "&" swallows
    // the text up to the next ";", which usually leaves the document
    // unclosed: a reader can name the real cause. Valid after Parse.
    int BareAmpersandLine() const { return bare_ampersand_line; }

protected:
    // Read-only for subclasses: the position of the character being read
    // (1-based line; column within the line) and the open element count.
    int depth = 0;
    int line = 0;
    int column = 0;

private:
    // A work string that grows ahead (at least doubling) whenever it must
    // grow, so collecting a token of any length costs amortised constant
    // time per character; the plain 32-byte steps would copy a long token
    // over and over.
    class WorkString : public TString {
    public:
        // Append one character or `n` bytes; on allocation failure nothing
        // is appended.
        void Put(char c);
        void Put(const char* text, u32 n);

    private:
        bool Ensure(u32 new_length);
    };

    void Reset();
    // Feeds one character (line ends already folded to "\n") to the
    // handler of the current state.
    void Step(char c);
    // One handler per SimpleXML_State.
    void OnContent(char c);
    void OnEntity(char c);
    void OnStartTagName(char c);
    void OnEndTagName(char c);
    void OnTagOpen(char c);
    void OnAttributeName(char c);
    void OnAfterAttributeName(char c);
    void OnBeforeValue(char c);
    void OnAttributeValue(char c);
    void OnInTag(char c);
    void OnEmptyTagEnd(char c);
    void OnComment(char c);
    void OnSkip(char c);
    void OnProlog(char c);
    void OnCData(char c);
    // How many characters from `p` on the current state would only append
    // to its work buffer or skip, none of them a line end.
    size_t OrdinaryRun(const char* p) const;
    void Push(SimpleXML_State s);
    // The state on top of the stack, removed; Content when the stack is empty.
    SimpleXML_State Pop();
    // Appends the decoded `entity` to the attribute value.
    void DecodeEntity();
    // Clears name and attributes after an element was reported.
    void FinishStartTag();

    Array<SimpleXML_State, DeletePolicy_NoDelete> state_stack;
    SimpleXML_State state = SimpleXML_Prolog;
    bool after_cr = false;
    char quote = '"';
    WorkString entity;
    int entity_line = 0;          // line of the "&" of the entity being read
    int bare_ampersand_line = 0;  // see BareAmpersandLine
    TString element_name;
    TString attribute_name;
    WorkString attribute_value;
    WorkString buffer;
    StringPairs attributes;

    // section_active[d] says whether content at section depth d counts;
    // index 0 (outside every section) is always true.
    bool section_active[kMaxSectionDepth + 1];
    int section_depth = 0;
    // Sections opened beyond kMaxSectionDepth: how many are open, and the
    // (1-based) overflow level at which content stopped counting, 0 when it
    // still counts. Once inactive, every deeper section is inactive too, so
    // this one level is all that needs remembering.
    int section_overflow = 0;
    int overflow_inactive_level = 0;
};

}  // namespace KX
