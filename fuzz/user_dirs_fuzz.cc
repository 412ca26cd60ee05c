// The Documents folder read from an arbitrary user-dirs.dirs text: the value is one line's, and
// a line appended after the text decides it, as the last line does in the shell.

#include "check.h"
#include "platform/user_dirs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in = fuzz::bytes(data, size);
  const std::string value = platform::userDirsDocuments(in);
  fuzz::require(value.find('\n') == std::string::npos, "the value stands on one line");
  fuzz::require(value.size() <= in.size(), "the value comes from the text");
  const std::string last =
      platform::userDirsDocuments(std::string(in) + "\nXDG_DOCUMENTS_DIR=\"$HOME/Last\"\n");
  fuzz::require(last == "$HOME/Last", "the last line counts");
  return 0;
}
