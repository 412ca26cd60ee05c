#include "platform/file_reader.h"

namespace platform {

Error FileReader::notRegular(const std::string& path) {
  return Error("open \"" + path + "\": not a regular file");
}

}  // namespace platform
