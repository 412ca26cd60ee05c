#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/known_folders.h"
#include "platform/registry.h"
#include "platform/wide_win32.h"

namespace platform {
namespace {

// A key of the test's own under HKEY_CURRENT_USER\Software, removed with its values at the end.
class PrivateKey {
 public:
  PrivateKey() : path_("Software\\boothline-test-" + std::to_string(GetCurrentProcessId())) {
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, widen(path_).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key_, nullptr),
              ERROR_SUCCESS);
  }
  ~PrivateKey() {
    RegCloseKey(key_);
    RegDeleteTreeW(HKEY_CURRENT_USER, widen(path_).c_str());
  }
  PrivateKey(const PrivateKey&) = delete;
  PrivateKey& operator=(const PrivateKey&) = delete;

  const std::string& path() const { return path_; }

  // Writes a text value; `withNul` false leaves out the NUL that should end it.
  void setText(const std::string& name, DWORD type, const std::string& value,
               bool withNul = true) const {
    const std::wstring wide = widen(value);
    const DWORD bytes = static_cast<DWORD>((wide.size() + (withNul ? 1 : 0)) * sizeof(wchar_t));
    ASSERT_EQ(RegSetValueExW(key_, widen(name).c_str(), 0, type,
                             reinterpret_cast<const BYTE*>(wide.c_str()), bytes),
              ERROR_SUCCESS);
  }

  void setNumber(const std::string& name, DWORD value) const {
    ASSERT_EQ(RegSetValueExW(key_, widen(name).c_str(), 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
  }

 private:
  std::string path_;
  HKEY key_ = nullptr;
};

TEST(UserRegistryText, ReadsTextValues) {
  PrivateKey key;
  const std::string music = "E:\\Musique \xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xB5";
  const std::string longText = "D:\\" + std::string(5000, 'x');
  // A variable every session has; the text around it is not ASCII.
  const std::string profile = processVariable("USERPROFILE");
  ASSERT_FALSE(profile.empty());
  key.setText("plain", REG_SZ, music);
  key.setText("plain with %", REG_SZ, "%USERPROFILE%\\VirtualDJ");
  key.setText("expanded", REG_EXPAND_SZ, "%USERPROFILE%\\DJ \xC3\xA9t\xC3\xA9\\VirtualDJ");
  key.setText("unknown variable", REG_EXPAND_SZ, "%BL_NO_SUCH_VARIABLE%\\VirtualDJ");
  key.setText("no NUL at the end", REG_SZ, "D:\\VirtualDJ", false);
  key.setText("empty", REG_SZ, "");
  key.setText("long", REG_EXPAND_SZ, longText);
  key.setNumber("number", 7);

  const struct {
    const char* name;
    std::optional<std::string> want;
  } cases[] = {
      {"plain", music},
      {"plain with %", "%USERPROFILE%\\VirtualDJ"},
      {"expanded", profile + "\\DJ \xC3\xA9t\xC3\xA9\\VirtualDJ"},
      {"unknown variable", "%BL_NO_SUCH_VARIABLE%\\VirtualDJ"},
      {"no NUL at the end", "D:\\VirtualDJ"},
      {"empty", ""},
      {"long", longText},
      {"number", std::nullopt},
      {"missing", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(userRegistryText(key.path(), c.name), c.want);
  }
  EXPECT_EQ(userRegistryText(key.path() + "\\missing", "plain"), std::nullopt);
}

}  // namespace
}  // namespace platform
