/*
 * Writes, replaces and lists files and makes folders with the wide Win32 calls, turning UTF-8
 * paths into wide ones on the way in and entry names back on the way out. Modes are ignored here.
 * Writing goes through a Handle and writeAll, either straight into the target or into a temporary
 * file that is flushed, closed and moved over it. Errors are worded from the thread's last error,
 * so each is made before another call can change it.
 */
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <utility>

#include "platform/file_time_win32.h"
#include "platform/fs.h"
#include "platform/system_error.h"
#include "platform/wide_win32.h"

namespace platform {
namespace {

// Closes a Win32 handle when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  // A copy would close the same handle twice.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool release() {
    HANDLE h = h_;
    // Cleared before closing, so that the destructor does not close the handle again.
    h_ = INVALID_HANDLE_VALUE;
    return CloseHandle(h) != 0;
  }

 private:
  HANDLE h_;
};

// Writes all of the data; false with the last error set on failure.
bool writeAll(HANDLE h, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    DWORD n = 0;
    // WriteFile counts in a DWORD, so large data goes in pieces of 1 GiB: 2.5 GiB takes at least
    // three writes.
    DWORD want = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1 << 30));
    if (!WriteFile(h, data.data() + done, want, &n, nullptr)) return false;
    if (n == 0) {
      // Writing nothing is no error to the system, so one is set for the caller, and the loop
      // ends.
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    done += n;
  }
  return true;
}

}  // namespace

bool writeFile(const std::string& path, const std::string& data, int /*mode*/) {
  // Share mode 0 keeps others from opening the file until it is written and closed. CREATE_ALWAYS
  // empties an existing one.
  Handle h(CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (h.get() == INVALID_HANDLE_VALUE) return false;
  return writeAll(h.get(), data) && h.release();
}

Error replaceFile(const std::string& path, const std::string& data, int /*mode*/) {
  // One temporary name per process, so that two copies of the program never write into the
  // same one.
  const std::string temp = path + ".tmp-" + std::to_string(GetCurrentProcessId());
  const std::wstring wtemp = widen(temp);
  Error error;
  {
    // CREATE_ALWAYS also takes over a leftover of an earlier process with the same number.
    Handle h(CreateFileW(wtemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h.get() == INVALID_HANDLE_VALUE) return lastSystemError("create", temp);
    if (!writeAll(h.get(), data)) {
      error = lastSystemError("write", temp);
    } else if (!FlushFileBuffers(h.get())) {
      error = lastSystemError("flush", temp);
    } else if (!h.release()) {
      error = lastSystemError("write", temp);
    } else if (!MoveFileExW(wtemp.c_str(), widen(path).c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      error = lastSystemError("replace", path);
    }
  }
  // Stands after the block, whose end closes the handle on every path; an open file that is not
  // shared could not be deleted.
  if (error) DeleteFileW(wtemp.c_str());
  return error;
}

Error makeFolders(const std::string& path, int /*mode*/) {
  if (path.empty()) return Error("create \"\": no folder named");
  // Separators are ASCII, so the UTF-8 path splits where its wide form would.
  for (size_t end = 1; end <= path.size(); ++end) {
    if (end != path.size() && path[end] != '\\' && path[end] != '/') continue;
    const std::string prefix = path.substr(0, end);
    if (prefix.back() == ':') continue;  // a drive, "C:"
    // Windows may answer "access denied" for a folder that exists, such as a drive's root, so that
    // does not stop the loop. If the folder is really missing, a later step or the check after the
    // loop reports it.
    if (!CreateDirectoryW(widen(prefix).c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_ACCESS_DENIED) {
      return lastSystemError("create", prefix);
    }
  }
  const DWORD attrs = GetFileAttributesW(widen(path).c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return lastSystemError("create", path);
  if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) return Error("create \"" + path + "\": not a folder");
  return Error();
}

std::optional<FileStatus> fileStatus(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &data)) {
    return std::nullopt;
  }
  return FileStatus{(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                    fromFileTime(data.ftLastWriteTime)};
}

Error listFolder(const std::string& path, std::vector<FolderFile>& files) {
  // Cleared first, so a failed listing leaves no old entries.
  files.clear();
  std::wstring pattern = widen(path);
  // "C:\x" becomes "C:\x\*", while "C:\" takes no second separator.
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  // The basic level leaves out the short 8.3 names, and the large fetch gets more entries per
  // query; both make big folders faster to list.
  HANDLE h = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                              nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) {
    // A drive's root has no "." and "..", so an empty one matches nothing at all.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return Error();  // a folder without entries
    return lastSystemError("list", path);
  }
  do {
    if (std::wcscmp(found.cFileName, L".") == 0 || std::wcscmp(found.cFileName, L"..") == 0) {
      // In a do loop this goes to the condition, so the next entry is still fetched.
      continue;
    }
    const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool regular =
        (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
    // A high half of 1 and a low half of 5 make 4294967301 bytes.
    const uint64_t size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    files.push_back(
        {narrow(found.cFileName), isFolder, regular, size, fromFileTime(found.ftLastWriteTime)});
  } while (FindNextFileW(h, &found));
  // A search handle is closed with FindClose, not with CloseHandle.
  FindClose(h);
  return Error();
}

}  // namespace platform
