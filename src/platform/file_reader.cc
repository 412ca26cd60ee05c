#include "platform/file_reader.h"

#include <utility>

namespace platform {

Error SystemFileReader::notRegular(const std::string& path) {
  return Error("open \"" + path + "\": not a regular file");
}

std::unique_ptr<FileReader> SystemFileReader::Open(const std::string& path) {
  Result<std::unique_ptr<FileReader>> opened = OpenWithCause(path);
  return opened.ok() ? std::move(opened.value()) : nullptr;
}

}  // namespace platform
