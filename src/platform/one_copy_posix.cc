#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/one_copy.h"

namespace platform {

bool claimOnlyCopy(Env& env, const std::string& name) {
  std::string folder = env.GetEnv("XDG_RUNTIME_DIR");
  if (folder.empty()) {
    folder = env.ConfigFolder();
    if (folder.empty()) return true;
    env.MakeFolders(folder, 0700);  // should it fail, so does the open below
  }
  const std::string path = folder + "/" + name + ".lock";
  // Never closed: the lock lasts as long as the process, and the system drops it at its end.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return true;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    return !held;
  }
  return true;
}

}  // namespace platform
