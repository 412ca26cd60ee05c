#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/file_types.h"

namespace platform {

// The file system, with paths in UTF-8; the program reaches it through platform::Env.

// The whole file. Nothing and no error when there is no file at the path (nor the folder that
// would hold it); nothing and the cause when it is there but cannot be read.
Result<std::optional<std::string>> readFile(const std::string& path);

// Creates or truncates the file (new files get the mode, where the file system has modes) and
// writes the data. False on any failure.
bool writeFile(const std::string& path, const std::string& data, int mode);

// Replaces the whole file at once: the data goes to a new file beside it (created with the
// mode, where the file system has modes, and flushed to the disk), which then takes the path's
// place. A reader finds the old content or the new, never a part, even when the write fails
// half-way. The error names the step, the path and the cause.
Error replaceFile(const std::string& path, const std::string& data, int mode);

// Creates the folder and any missing parents with the mode; no error when it is there. The
// error names the folder that could not be made, or the path that is no folder.
Error makeFolders(const std::string& path, int mode);

// The status of a path, following links; nothing when it cannot be queried.
std::optional<FileStatus> fileStatus(const std::string& path);

// Puts into `files` the entries of a folder with what the listing tells of them, in the order
// the folder gives them (without "." and ".."): on Windows all from the listing itself, on POSIX
// one status query per entry, relative to the open folder. An entry that cannot be queried (gone
// meanwhile) is left out. The error, with `files` empty, when the folder cannot be listed (a
// missing one too). `files` keeps its room from one call to the next, so a caller that lists
// often allocates once.
Error listFolder(const std::string& path, std::vector<FolderFile>& files);

}  // namespace platform
