#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_reader.h"
#include "platform/system_error.h"

namespace platform {

Result<std::optional<FileReader>> FileReader::OpenWithCause(const std::string& path) {
  // Non-blocking, so that a FIFO without a writer does not hold the open; the type is checked
  // on the open descriptor, so the file cannot be swapped between the check and the reads.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    return {std::nullopt, lastSystemError("open", path)};
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const Error error = lastSystemError("open", path);
    ::close(fd);
    return {std::nullopt, error};
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return {std::nullopt, notRegular(path)};
  }
  return {FileReader(
              fd, FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}),
          Error()};
}

void FileReader::close() {
  if (native_ != kClosed) ::close(static_cast<int>(native_));
  native_ = kClosed;
}

std::optional<uint64_t> FileReader::size() const {
  struct stat st;
  if (fstat(static_cast<int>(native_), &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

std::optional<size_t> FileReader::ReadAt(uint64_t offset, char* out, size_t n) const {
  for (;;) {
    const ssize_t got = pread(static_cast<int>(native_), out, n, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) return std::nullopt;
  }
}

}  // namespace platform
