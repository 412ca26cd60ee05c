#pragma once

#include <string>
#include <string_view>

namespace text {

// Appends `s` as a JSON string, quotes included. Escapes " and \; writes \b \t \n \f \r for
// those controls and \u00xx (lower-case hex) for the other characters below U+0020; writes
// <, > and & as \u003c, \u003e and \u0026 and U+2028, U+2029 as \u2028, \u2029; writes each
// byte that is not valid UTF-8 as \ufffd. Everything else, / and U+007F included, goes out as is.
void appendJsonString(std::string& out, std::string_view s);

}  // namespace text
