#include "platform/one_copy_win32.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "platform/one_copy.h"
#include "platform/system_error.h"
#include "platform/wide_win32.h"

namespace platform {
namespace {

// The current user's SID, as the process's token tells it; empty when it cannot be read.
std::vector<BYTE> userSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> info(size);
  std::vector<BYTE> sid;
  if (size > 0 && GetTokenInformation(token, TokenUser, info.data(), size, &size)) {
    const PSID user = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
    sid.assign(static_cast<BYTE*>(user), static_cast<BYTE*>(user) + GetLengthSid(user));
  }
  CloseHandle(token);
  return sid;
}

std::wstring sidText(std::vector<BYTE>& sid) {
  LPWSTR text = nullptr;
  if (sid.empty() || !ConvertSidToStringSidW(sid.data(), &text)) return L"";
  std::wstring out = text;
  LocalFree(text);
  return out;
}

// Whether the object's owner is the SID.
bool ownedBy(HANDLE object, std::vector<BYTE>& sid) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                      nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const bool mine = owner && EqualSid(owner, sid.data());
  LocalFree(descriptor);
  return mine;
}

std::wstring mutexName(const std::string& name, const std::wstring& user) {
  return widen("Local\\" + name + "-") + user;
}

}  // namespace

std::wstring oneCopyMutexName(const std::string& name) {
  std::vector<BYTE> sid = userSid();
  const std::wstring user = sidText(sid);
  return user.empty() ? L"" : mutexName(name, user);
}

Result<bool> claimOnlyCopy(Env&, const std::string& name) {
  std::vector<BYTE> sid = userSid();
  const std::wstring user = sidText(sid);
  if (user.empty()) return {true, Error("read your user's SID: " + lastSystemErrorText())};
  const std::wstring wide = mutexName(name, user);
  // The user owns it and alone may open it, whoever else runs in the session.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const std::wstring sddl = L"O:" + user + L"D:P(A;;GA;;;" + user + L")";
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    return {true, lastSystemError("make the security of", narrow(wide))};
  }
  SECURITY_ATTRIBUTES security{sizeof security, descriptor, FALSE};
  // Never closed: the handle lasts as long as the process, and the system closes it at its end;
  // the mutex goes when its last handle does.
  SetLastError(ERROR_SUCCESS);
  const HANDLE mutex = CreateMutexW(&security, FALSE, wide.c_str());
  const DWORD code = GetLastError();
  const Error failed = mutex ? Error() : lastSystemError("create the mutex", narrow(wide));
  LocalFree(descriptor);
  // Made first by another account, to keep us from running: one this user may not open, one of
  // another kind (ERROR_INVALID_HANDLE), or one that another account owns.
  const Error taken("mutex \"" + narrow(wide) + "\": made by another account");
  if (!mutex && code == ERROR_ACCESS_DENIED) {
    // Our own copy may hold it at a higher integrity level (run as administrator), which lets
    // this one read the owner but not open it whole.
    const HANDLE seen = OpenMutexW(READ_CONTROL, FALSE, wide.c_str());
    const bool ours = seen && ownedBy(seen, sid);
    if (seen) CloseHandle(seen);
    return {!ours, ours ? Error() : taken};
  }
  if (!mutex) return {true, code == ERROR_INVALID_HANDLE ? taken : failed};
  if (code != ERROR_ALREADY_EXISTS) return {true, Error()};
  if (ownedBy(mutex, sid)) return {false, Error()};  // another copy of ours
  CloseHandle(mutex);
  return {true, taken};
}

}  // namespace platform
