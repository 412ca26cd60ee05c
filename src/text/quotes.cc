/*
 * Compares first and last byte; the size check keeps a lone quote from pairing with itself.
 */
#include "text/quotes.h"

namespace text {

std::string_view withoutQuotes(std::string_view text) {
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
      text.back() == text.front()) {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

}  // namespace text
