#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/file_types.h"

namespace platform {

// The file system, with paths in UTF-8: the real Env's files and folders. The program reaches
// them through platform::Env, whose calls (ReadFile, ReplaceWholeFile, MakeFolders, StatusOf,
// ListFolder) say what each gives; this says only how the system is asked.

// The whole file, read as FileReader opens it: never blocking, and anything but a regular file
// refused. Nothing and no error when there is no file at the path (nor the folder that would
// hold it); an error naming the path for anything else at it, for a file of more than `most`
// bytes, and for one that cannot be read.
Result<std::optional<std::string>> readFile(const std::string& path, std::size_t most);

// Creates or truncates the file (new files get the mode, where the file system has modes) and
// writes the data. False on any failure.
bool writeFile(const std::string& path, const std::string& data, int mode);

// Writes the data to a new file beside the path (created with the mode, where the file system
// has modes, and flushed to the disk), which then takes the path's place.
Error replaceFile(const std::string& path, const std::string& data, int mode);

// The error names the folder that could not be made, or the path that is no folder.
Error makeFolders(const std::string& path, int mode);

std::optional<FileStatus> fileStatus(const std::string& path);

// On Windows all that an entry tells comes from the listing itself; on POSIX from one status
// query per entry, relative to the open folder.
Error listFolder(const std::string& path, std::vector<FolderFile>& files);

}  // namespace platform
