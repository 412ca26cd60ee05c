/*
 * Opens files with Win32 calls and reads them at any offset, keeping the handle as an integer in
 * native_. Opening ends in a reader, in nothing without an error when no file is there, or in
 * nothing with an error. Size and content are asked of the system at each call, so a growing file
 * is followed.
 */
#include <windows.h>

#include <algorithm>

#include "platform/file_reader.h"
#include "platform/system_error.h"
#include "platform/wide_win32.h"

namespace platform {
namespace {

HANDLE handleOf(intptr_t native) { return reinterpret_cast<HANDLE>(native); }

}  // namespace

Result<std::optional<FileReader>> FileReader::OpenWithCause(const std::string& path) {
  // Shares everything, so that VirtualDJ can go on writing, renaming or deleting the playlist.
  const HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return {};
    return {std::nullopt, lastSystemError("open", path)};
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    // No FileReader owns the handle yet, so it must be closed by hand.
    CloseHandle(h);
    return {std::nullopt, notRegular(path)};
  }
  // Volume serial number and file index together name the file itself, whatever its path.
  const uint64_t index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return {FileReader(reinterpret_cast<intptr_t>(h), FileIdentity{info.dwVolumeSerialNumber, index}),
          Error()};
}

void FileReader::close() {
  if (native_ != kClosed) CloseHandle(handleOf(native_));
  // Marked closed, so that a second close does nothing.
  native_ = kClosed;
}

std::optional<uint64_t> FileReader::size() const {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handleOf(native_), &size)) return std::nullopt;
  return static_cast<uint64_t>(size.QuadPart);
}

std::optional<size_t> FileReader::ReadAt(uint64_t offset, char* out, size_t n) const {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  // The offset travels in two halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  // ReadFile counts in a DWORD; capped at 1 GiB, a larger request simply comes back short.
  const DWORD want = static_cast<DWORD>(std::min<size_t>(n, 1 << 30));
  if (!ReadFile(handleOf(native_), out, want, &got, &at)) {
    // With an OVERLAPPED, reading at the end fails with this code, which counts as zero bytes.
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    return std::nullopt;
  }
  return got;
}

}  // namespace platform
