// Splitting and escaping of web addresses for the online services.
#pragma once

#include "engine/foundation/tstring.h"

namespace KX {

// Splits `url` into host, path and query; each output may be null.
//  - A null or empty URL fails (false, outputs untouched).
//  - A URL beginning with "http" (exact case) loses its scheme: from the fifth
//    character on, the first ":" followed by "//" ends it; a "/" met earlier
//    means there is no scheme to skip.
//  - `query` is everything after the first "?" of the rest (whether or not a
//    path came before it), empty without one.
//  - `host` is the rest up to its first "/" or that "?" (a ":port" stays in
//    it; see SplitHostPort); `path` runs from a "/" before the query
//    (included) up to the "?", empty without one.
bool DecomposeURL(const char* url, TString* host, TString* path, TString* query);

// Splits "name:port" (or "[v6-address]:port") into the name and the port
// number. Without a port, `port` is `default_port`. False (outputs untouched)
// for an empty name or a port that is not a number from 1 to 65535.
bool SplitHostPort(const TString& host, TString& name, unsigned& port, unsigned default_port);

// Appends `text` to `out` with every byte other than A-Z a-z 0-9 "-" "_" "."
// "~" written as "%XX", so that the text stays one value of a query.
void AppendPercentEncoded(TString& out, const char* text);

// The reverse for one query value: "%XX" becomes its byte and "+" a space.
// False for a malformed escape or an escaped byte 0 (out then undefined).
bool PercentDecode(const char* text, unsigned length, TString& out);

}  // namespace KX
