#include "platform/system_error.h"

#include "text/case.h"

namespace platform {

std::string lastSystemErrorText() {
  std::string text = systemMessageForLastError();
  while (!text.empty() &&
         (text.back() == '.' || text.back() == ' ' || text.back() == '\r' || text.back() == '\n')) {
    text.pop_back();
  }
  // "Access is denied" reads "access is denied" inside a sentence; "EXDEV"-like names stay.
  if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && !(text[1] >= 'A' && text[1] <= 'Z')) {
    text[0] = text::asciiLower(text[0]);
  }
  return text;
}

Error lastSystemError(const std::string& operation, const std::string& path) {
  // The cause first: building the message may itself change errno.
  std::string cause = lastSystemErrorText();
  return Error(operation + " \"" + path + "\": " + cause);
}

}  // namespace platform
