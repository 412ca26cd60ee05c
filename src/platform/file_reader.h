#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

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
// go on writing it (on Windows it shares reading, writing and deleting). The Env hands one out
// (Env::OpenFile); tests hand out one that fails.
class FileReader {
 public:
  virtual ~FileReader() = default;

  virtual FileIdentity identity() const = 0;
  // The size now; nothing when it cannot be queried.
  virtual std::optional<uint64_t> size() const = 0;
  // Reads up to `n` bytes at `offset` into `out`: how many were read (0 at the end), or
  // nothing on an error.
  virtual std::optional<size_t> ReadAt(uint64_t offset, char* out, size_t n) const = 0;
};

// The system's file reader. Opening never blocks, not even on a pipe; anything but a regular
// file on disk is refused.
class SystemFileReader final : public FileReader {
 public:
  // Nothing when the path cannot be opened or is no regular file.
  static std::unique_ptr<FileReader> Open(const std::string& path);
  // The same, with the reason when it gives nothing: none and no error when there is no file at
  // the path (nor the folder that would hold it), else the error names the path and the cause
  // ("not a regular file" for a folder, pipe, device or socket).
  static Result<std::unique_ptr<FileReader>> OpenWithCause(const std::string& path);

  SystemFileReader(const SystemFileReader&) = delete;
  SystemFileReader& operator=(const SystemFileReader&) = delete;
  ~SystemFileReader() override;

  FileIdentity identity() const override { return identity_; }
  std::optional<uint64_t> size() const override;
  std::optional<size_t> ReadAt(uint64_t offset, char* out, size_t n) const override;

 private:
  // The descriptor (POSIX) or HANDLE (Windows), as a number.
  SystemFileReader(intptr_t native, FileIdentity identity) : native_(native), identity_(identity) {}
  static Error notRegular(const std::string& path);

  intptr_t native_;
  FileIdentity identity_;
};

}  // namespace platform
