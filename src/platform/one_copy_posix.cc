#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/absolute_path.h"
#include "platform/one_copy.h"
#include "platform/system_error.h"

namespace platform {

Result<bool> claimOnlyCopy(Env& env, const std::string& name) {
  std::string folder = env.GetEnv("XDG_RUNTIME_DIR");
  if (!isAbsolutePath(folder)) {
    folder = env.ConfigFolder();
    if (folder.empty()) return {true, Error("no folder of yours to keep the lock in")};
    env.MakeFolders(folder, 0700);  // should it fail, so does the open below
  }
  const std::string path = folder + "/" + name + ".lock";
  // Never closed: the lock lasts as long as the process, and the system drops it at its end.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return {true, lastSystemError("open", path)};
  // A file of another account's, or one it may open, could be locked by it (flock needs only an
  // open file), and would keep every copy of ours from starting.
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
      (st.st_mode & 077) != 0) {
    close(fd);
    return {true, Error("lock \"" + path + "\": not a file of yours alone")};
  }
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const bool held = errno == EWOULDBLOCK;
    const Error error = held ? Error() : lastSystemError("lock", path);
    close(fd);
    return {!held, error};
  }
  return {true, Error()};
}

}  // namespace platform
