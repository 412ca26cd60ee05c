/*
 * Reads a whole file into a string, piece by piece through FileReader, until a read gives nothing
 * or the content exceeds the caller's limit.
 */
#include "platform/fs.h"

#include <algorithm>

#include "platform/file_reader.h"
#include "platform/system_error.h"

namespace platform {
namespace {

// 65536 reads "64 KiB"; 10 and 1500 stay in bytes.
std::string sizeText(std::size_t bytes) {
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

Result<std::optional<std::string>> readFile(const std::string& path, std::size_t most) {
  Result<std::optional<FileReader>> opened = FileReader::OpenWithCause(path);
  // For a missing file the error is empty too, and passes on as it is.
  if (!opened.value) return {std::nullopt, opened.error};
  // Up to one byte past the limit, which tells a file too large however it grows meanwhile.
  constexpr std::size_t kPiece = 64 << 10;
  std::string data;
  for (;;) {
    // With a limit of 65536 the first piece is 65536 bytes and the next a single one. The data
    // never exceeds the limit here, so at least one byte is asked for and a read of 0 means the
    // end.
    const std::size_t want = std::min(kPiece, most + 1 - data.size());
    const std::size_t had = data.size();
    data.resize(had + want);
    const std::optional<std::size_t> got = opened.value->ReadAt(had, data.data() + had, want);
    if (!got) return {std::nullopt, lastSystemError("read", path)};
    data.resize(had + *got);
    if (data.size() > most) {
      return {std::nullopt, Error("read \"" + path + "\": larger than " + sizeText(most))};
    }
    if (*got == 0) return {std::move(data), Error()};
  }
}

}  // namespace platform
