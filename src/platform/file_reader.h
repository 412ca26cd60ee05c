#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/error.h"

namespace platform {

// Which file an open handle reads: the device (volume) and the file's number on it (inode or
// file index). Two paths that name the same file give the same identity; a file written under
// the same name by replacing the old one gives another.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A regular file opened for reading, for reading pieces of it at a given offset while others
// go on writing it (on Windows it shares reading, writing and deleting). Opening never blocks,
// not even on a pipe; anything but a regular file on disk is refused.
class FileReader {
 public:
  // Nothing when the path cannot be opened or is no regular file.
  static std::optional<FileReader> Open(const std::string& path) {
    return OpenWithCause(path).value;
  }
  // The same, with the reason when it gives nothing: no error when there is no file at the path
  // (nor the folder that would hold it), else the error names the path and the cause ("not a
  // regular file" for a folder, pipe, device or socket).
  static Result<std::optional<FileReader>> OpenWithCause(const std::string& path);

  FileReader(FileReader&& other) noexcept
      : native_(std::exchange(other.native_, kClosed)), identity_(other.identity_) {}
  FileReader& operator=(FileReader&& other) noexcept {
    if (this != &other) {
      close();
      native_ = std::exchange(other.native_, kClosed);
      identity_ = other.identity_;
    }
    return *this;
  }
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  ~FileReader() { close(); }

  FileIdentity identity() const { return identity_; }
  // The size now; nothing when it cannot be queried.
  std::optional<uint64_t> size() const;
  // Reads up to `n` bytes at `offset` into `out`: how many were read (0 at the end), or
  // nothing on an error.
  std::optional<size_t> ReadAt(uint64_t offset, char* out, size_t n) const;

 private:
  // The descriptor (POSIX) or HANDLE (Windows), as a number.
  static constexpr intptr_t kClosed = -1;
  FileReader(intptr_t native, FileIdentity identity) : native_(native), identity_(identity) {}
  static Error notRegular(const std::string& path);
  void close();

  intptr_t native_ = kClosed;
  FileIdentity identity_;
};

}  // namespace platform
