// The key store on Windows: a generic credential of the user's Credential Manager, named by the
// entry, whose secret holds the key as UTF-8 bytes.

#include <windows.h>
#include <wincred.h>

#include <string>
#include <utility>

#include "platform/key_store.h"
#include "platform/system_error.h"
#include "platform/wide_win32.h"

namespace platform {
namespace {

// Owns a credential that CredReadW handed out.
class CredentialHandle {
 public:
  CredentialHandle() = default;
  ~CredentialHandle() {
    if (cred_) CredFree(cred_);
  }
  // Copying is off because two handles with the same pointer would both pass it to CredFree.
  CredentialHandle(const CredentialHandle&) = delete;
  CredentialHandle& operator=(const CredentialHandle&) = delete;
  // CredReadW stores its pointer through this, so use a handle for one read: a second would
  // overwrite the first pointer and leave it unfreed.
  PCREDENTIALW* out() { return &cred_; }
  PCREDENTIALW get() const { return cred_; }

 private:
  PCREDENTIALW cred_ = nullptr;
};

}  // namespace

KeyStore::KeyStore(std::string entry) : entry_(std::move(entry)) {}

std::string KeyStore::Read() const {
  std::wstring target = widen(entry_);
  CredentialHandle cred;
  // Every failure reads as an empty string, not only a missing entry.
  if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, cred.out()) || !cred.get()) return "";
  const CREDENTIALW& c = *cred.get();
  if (!c.CredentialBlob || c.CredentialBlobSize == 0) return "";
  // The blob carries its length and no terminator, so the size bounds the copy, which is made
  // before `cred` frees the memory.
  return std::string(reinterpret_cast<const char*>(c.CredentialBlob), c.CredentialBlobSize);
}

Error KeyStore::Replace(const std::string& secret) const {
  std::wstring target = widen(entry_);
  std::wstring user = L"boothline";
  // CREDENTIALW wants a writable pointer, and this copy can be wiped below without touching the
  // caller's string.
  std::string blob = secret;
  CREDENTIALW c{};
  c.Type = CRED_TYPE_GENERIC;
  c.TargetName = target.data();
  c.CredentialBlobSize = static_cast<DWORD>(blob.size());
  c.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
  c.Persist = CRED_PERSIST_LOCAL_MACHINE;
  c.UserName = user.data();
  Error error;
  // CredWriteW overwrites a credential of the same name and type, so no removal is needed first.
  if (!CredWriteW(&c, 0)) error = Error("Credential Manager: " + lastSystemErrorText());
  SecureZeroMemory(blob.data(), blob.size());
  return error;
}

Error KeyStore::Remove() const {
  std::wstring target = widen(entry_);
  // An entry that was not there counts as removed, so calling this twice succeeds.
  if (CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0) || GetLastError() == ERROR_NOT_FOUND) {
    return Error();
  }
  return Error("Credential Manager: " + lastSystemErrorText());
}

}  // namespace platform
