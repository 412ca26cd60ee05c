/*
 * Turns the text of an answer into a yes or no, or into a plain string, trimming it first.
 */
#include "network/answers.h"

#include "text/case.h"
#include "text/space.h"

namespace network {

bool yes(std::string_view answer) {
  const std::string word = text::toLower(std::string(text::trimSpace(answer)));
  return word == "true" || word == "yes" || word == "on" || word == "1";
}

std::string unquote(std::string_view answer) {
  std::string value(text::trimSpace(answer));
  // The length check keeps a lone quote from counting as its own partner.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  // Checked after the quotes are gone, so a quoted error is caught too; only this copy is
  // lower-cased.
  const std::string lower = text::toLower(value);
  if (lower.size() >= 5 && lower.compare(0, 5, "error") == 0) return "";
  return value;
}

}  // namespace network
