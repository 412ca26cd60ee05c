#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_reader.h"
#include "platform/system_error.h"

namespace platform {

Result<std::unique_ptr<FileReader>> SystemFileReader::OpenWithCause(const std::string& path) {
  // Non-blocking, so that a FIFO without a writer does not hold the open; the type is checked
  // on the open descriptor, so the file cannot be swapped between the check and the reads.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::unique_ptr<FileReader>();
    return lastSystemError("open", path);
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const Error error = lastSystemError("open", path);
    ::close(fd);
    return error;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return notRegular(path);
  }
  return std::unique_ptr<FileReader>(new SystemFileReader(
      fd, FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}));
}

SystemFileReader::~SystemFileReader() { ::close(static_cast<int>(native_)); }

std::optional<uint64_t> SystemFileReader::size() const {
  struct stat st;
  if (fstat(static_cast<int>(native_), &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

std::optional<size_t> SystemFileReader::ReadAt(uint64_t offset, char* out, size_t n) const {
  for (;;) {
    const ssize_t got = pread(static_cast<int>(native_), out, n, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) return std::nullopt;
  }
}

}  // namespace platform
