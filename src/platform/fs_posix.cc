/*
 * Writes, replaces and lists files and makes folders with POSIX calls. Both ways of writing hold
 * their descriptor in an Fd and send the data through writeAll: one straight into the target, the
 * other into a temporary file that is flushed, closed and renamed over it. Errors are worded from
 * errno, so each is made right after the call that failed, before another call can change it.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/fs.h"
#include "platform/system_error.h"

namespace platform {
namespace {

// Closes a file descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  // A copy would close the same descriptor twice.
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now, reporting whether the close succeeded.
  bool release() {
    int fd = fd_;
    // Cleared before closing, even if the close fails: the destructor must not close a number that
    // may by then belong to another file.
    fd_ = -1;
    return close(fd) == 0;
  }

 private:
  int fd_;
};

// Writes all of the data; false with errno set on failure.
bool writeAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    // A signal came before any byte was written; the same piece is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      // Writing nothing sets no errno, so the caller gets a cause here, and the loop cannot spin
      // for ever.
      errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool writeFile(const std::string& path, const std::string& data, int mode) {
  Fd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode)));
  if (fd.get() < 0) return false;
  // Some file systems report a failed write only at the close, so its result counts.
  return writeAll(fd.get(), data) && fd.release();
}

Error replaceFile(const std::string& path, const std::string& data, int mode) {
  // One temporary name per process, so that two copies of the program never write into the
  // same one; a leftover of an earlier run with the same number is replaced.
  const std::string temp = path + ".tmp-" + std::to_string(getpid());
  // O_EXCL below refuses an existing name, so a leftover must go first. That there is usually
  // none, and this fails, does not matter.
  unlink(temp.c_str());
  Error error;
  {
    Fd fd(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode)));
    if (fd.get() < 0) return lastSystemError("create", temp);
    if (!writeAll(fd.get(), data)) {
      error = lastSystemError("write", temp);
    } else if (fsync(fd.get()) != 0) {
      // Flushed before the rename; otherwise a crash could leave the path naming an empty or
      // partial file.
      error = lastSystemError("flush", temp);
    } else if (!fd.release()) {
      error = lastSystemError("write", temp);
    } else if (rename(temp.c_str(), path.c_str()) != 0) {
      error = lastSystemError("replace", path);
    }
  }
  if (error) unlink(temp.c_str());
  return error;
}

Error makeFolders(const std::string& path, int mode) {
  if (path.empty()) return Error("create \"\": no folder named");
  // "/a/b" makes "/a", then "/a/b". Starting at 1 passes over the empty prefix before a leading
  // slash.
  for (size_t end = 1; end <= path.size(); ++end) {
    if (end != path.size() && path[end] != '/') continue;
    std::string prefix = path.substr(0, end);
    if (mkdir(prefix.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
      return lastSystemError("create", prefix);
    }
  }
  // EEXIST is also what a file in the way gives, so the end of the path is checked for being a
  // folder.
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return lastSystemError("create", path);
  if (!S_ISDIR(st.st_mode)) return Error("create \"" + path + "\": not a folder");
  return Error();
}

std::optional<FileStatus> fileStatus(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileStatus{
      S_ISDIR(st.st_mode),
      text::Time::fromUnix(st.st_mtim.tv_sec, static_cast<int32_t>(st.st_mtim.tv_nsec))};
}

Error listFolder(const std::string& path, std::vector<FolderFile>& files) {
  // Cleared before opening, so a failed listing leaves no old entries.
  files.clear();
  DIR* dir = opendir(path.c_str());
  if (!dir) return lastSystemError("list", path);
  while (struct dirent* e = readdir(dir)) {
    const char* name = e->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    struct stat st;
    // Flag 0 follows links. An entry that cannot be queried, such as one deleted meanwhile, is
    // left out without failing the listing.
    if (fstatat(dirfd(dir), name, &st, 0) != 0) continue;
    files.push_back(
        {name, S_ISDIR(st.st_mode), S_ISREG(st.st_mode), static_cast<uint64_t>(st.st_size),
         text::Time::fromUnix(st.st_mtim.tv_sec, static_cast<int32_t>(st.st_mtim.tv_nsec))});
  }
  closedir(dir);
  return Error();
}

}  // namespace platform
