#include "platform/one_copy_win32.h"

#include <windows.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <random>
#include <string>

#include "platform/one_copy.h"
#include "platform/wide_win32.h"

namespace platform {
namespace {

std::string newName() { return "bl-one-copy-test-" + std::to_string(std::random_device()()); }

TEST(OneCopyTest, ASecondClaimOfTheSameNameIsRefusedInTheSession) {
  const std::string name = newName();
  const Result<bool> first = claimOnlyCopy(systemEnv(), name);
  EXPECT_TRUE(first.value);
  EXPECT_EQ(first.error.message(), "");
  const Result<bool> second = claimOnlyCopy(systemEnv(), name);
  EXPECT_FALSE(second.value);
  EXPECT_EQ(second.error.message(), "");
  EXPECT_TRUE(claimOnlyCopy(systemEnv(), name + "-other").value);
}

// Another account's process in the same session makes the mutex first, under the name this
// user's copy will ask for: the copy runs, and says why it could not claim.
TEST(OneCopyTest, AMutexMadeFirstByAnotherAccountDoesNotKeepTheProgramFromRunning) {
  const struct {
    const char* name;
    const wchar_t* security;  // the squatter's security descriptor
  } cases[] = {
      {"owned by another account, open to all", L"O:SYD:(A;;GA;;;WD)"},
      {"open to its own account alone", L"O:SYD:P(A;;GA;;;SY)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = newName();
    const std::wstring wide = oneCopyMutexName(name);
    ASSERT_FALSE(wide.empty());
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(c.security, SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
    SECURITY_ATTRIBUTES security{sizeof security, descriptor, FALSE};
    const HANDLE squatter = CreateMutexW(&security, FALSE, wide.c_str());
    LocalFree(descriptor);
    ASSERT_TRUE(squatter);

    const Result<bool> got = claimOnlyCopy(systemEnv(), name);
    EXPECT_TRUE(got.value);
    EXPECT_EQ(got.error.message(), "mutex \"" + narrow(wide) + "\": made by another account");
    CloseHandle(squatter);
  }
}

TEST(OneCopyTest, TheMutexNameHoldsTheUsersSid) {
  const std::string name = newName();
  const std::string wide = narrow(oneCopyMutexName(name));
  EXPECT_EQ(wide.rfind("Local\\" + name + "-S-1-", 0), 0u) << wide;
}

}  // namespace
}  // namespace platform
