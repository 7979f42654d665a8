// The text preprocessor of layout and particle-effect files.
//
// Before such a file is parsed, PreprocessString rewrites its text in three
// steps:
// 1. Includes. Every "#include NAME" (NAME runs to the next space or line
//    break) is replaced by the content of the file NAME from the resource
//    folder, unscrambled when it is scrambled; the character after NAME
//    stays. Included text is scanned again, so included files may include
//    others. A file that cannot be read inserts nothing.
// 2. Definitions. Every block "#define NAME BODY#enddef" is removed from the
//    text (the character after "enddef" stays) and remembered. BODY starts at
//    the first character after NAME that is no space or line break and loses
//    the one or two line-break characters directly before "#enddef". A
//    "#define" without "#enddef", and one with an empty name, defines
//    nothing; the former stays in the text as written.
// 3. Substitution. Passes over all definitions in definition order, each
//    through ReplaceWithParams with its own counter starting at 0, repeat
//    until a pass replaces nothing, so definitions may use each other in any
//    order.
//
// Input that would never settle is bounded: includes nest at most
// kMaxIncludeDepth deep (a deeper "#include" inserts nothing) and at most
// kMaxIncludes files are inserted in all; substitution stops after
// kMaxSubstitutionPasses passes or once kMaxPreprocessWork bytes of text have
// been searched (each definition of each pass searches the whole text once);
// and no step lets the text grow beyond kMaxPreprocessedLength bytes (an
// include that would is not inserted, a replacement that would ends the
// substitution). In every case the text ends as it stands at that moment;
// a substitution stopped by a bound says so on standard error, naming the
// source.
//
// Include names are relative to the resource folder and must stay in it:
// an absolute name or one with a ".." component inserts nothing and is
// reported. Main thread only.
#pragma once

#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"

namespace KX {

constexpr unsigned kMaxIncludeDepth = 16;
constexpr unsigned kMaxIncludes = 1024;
constexpr unsigned kMaxSubstitutionPasses = 64;
constexpr u32 kMaxPreprocessedLength = 4u * 1024u * 1024u;  // bytes
// Text searched by all substitution passes together. The game's files need
// well under 1 MiB; 300 definitions over 1 MiB of text would need 300 MiB
// for one pass.
constexpr u32 kMaxPreprocessWork = 64u * 1024u * 1024u;  // bytes

// Where "#include" finds its files.
class PreprocessIncludeSource {
public:
    virtual ~PreprocessIncludeSource() = default;
    // Replaces `text` by the plain content of the file `name`; false (with
    // `text` empty) when it cannot be read.
    virtual bool ReadInclude(const TString& name, TString& text) const = 0;
};

// Reads include files from the resource folder (PathID::Resources) and
// passes them through TextCrypt::DeCrypt. A file whose scrambled form does
// not check out counts as unreadable.
class ResourceIncludeSource : public PreprocessIncludeSource {
public:
    bool ReadInclude(const TString& name, TString& text) const override;
};

// Runs the three steps on `text` in place, reading includes from the
// resource folder; messages name `source` (the file the text came from).
void PreprocessString(TString& text, const char* source = "text");
// The same with includes read from `includes`.
void PreprocessString(TString& text, const PreprocessIncludeSource& includes, const char* source = "text");

// True when the include name `name` stays inside the folder it is relative
// to: not empty, not absolute, no ".." component.
bool IncludeNameStaysInside(const char* name);

// Replaces every occurrence of `name` (exact, case-sensitive substring) in
// `text` and returns how many were replaced. An occurrence directly followed
// by "(" takes arguments up to the closing ")": they are separated by ","
// outside quotes (a double or single quote not preceded by "\" toggles
// quoting), keep their spaces, and one starting with a single quote loses its
// first and last character; at most 20 count, further ones are dropped. The
// occurrence through ")" becomes a copy of `body` in which "$N" (one digit,
// or two digits when there are more than 10 arguments) is argument N
// (0-based) or nothing when there is no such argument, and "$#defnr" is the
// decimal value of `counter`. Any other occurrence (also one whose "(" is
// never closed) becomes `body` unchanged. `counter` grows by one per
// replacement; the search goes on after the inserted text, so an expansion is
// not rescanned within the call. An empty `name` replaces nothing. A
// replacement that would make the text longer than kMaxPreprocessedLength is
// not made, nor is any after it.
unsigned ReplaceWithParams(TString& text, const TString& name, const TString& body, unsigned& counter);

}  // namespace KX
