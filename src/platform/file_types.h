#pragma once

#include <cstdint>
#include <string>

#include "text/time.h"

namespace platform {

// What the file system tells of a path or of a folder's entries (see platform::Env).

struct FileStatus {
  bool isFolder = false;
  text::Time modified;
};

// An entry of a folder with what a listing tells of it, following links.
struct FolderFile {
  std::string name;
  bool isFolder = false;
  bool regular = false;  // a plain file on disk: no folder, pipe, device or socket
  uint64_t size = 0;
  text::Time modified;
};

}  // namespace platform
