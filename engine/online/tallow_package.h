// The packed form of a score-service command ("tallowscores.php?package=").
//
// A command is a query text such as "cmd=add&leaderboard=easy&score=10&...".
// Its package is the command scrambled with the request key (TextCrypt,
// uncompressed, so it ends with the checksum and "KXTXT1++"), encoded in
// Base64 and made URL-safe ("+" as "-", "/" as "_"). Both directions are
// safe to call from several threads at once: they swap the process-wide
// scrambling key under a lock and restore it.
#pragma once

#include <cstddef>

#include "engine/foundation/tstring.h"

namespace KX {

// The longest package the score service accepts, in characters.
constexpr size_t kMaxTallowPackageLength = 4096;

// out = the package of `command` scrambled with `key`.
void EncodeTallowPackage(const char* command, const char* key, TString& out);

// command = the command inside `length` characters of `package`. False (and
// `command` empty) unless the package is non-empty, at most
// kMaxTallowPackageLength long, made only of URL-safe Base64 characters (the
// "=" padding at the end is optional), and
// decodes to an uncompressed scrambled text whose checksum matches and whose
// payload holds no byte 0. The key cannot be checked: a wrong key yields a
// command that does not parse.
bool DecodeTallowPackage(const char* package, size_t length, const char* key, TString& command);

}  // namespace KX
