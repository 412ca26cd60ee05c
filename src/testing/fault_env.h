#pragma once

// Test support: an Env that fails one call, after the manner of the fault-injection
// environments of databases and HTTP libraries: the Nth call made through it gives the answer
// the Env's contract gives for a failure, and every other call goes to the Env it wraps. The
// calls counted are the Env's own and those of what it hands out: the clock's Sleep, the loop's
// waits, a file reader's size and ReadAt, and each HTTP hop three times (before it is sent, its
// reply, and its time limit). A test counts the calls of a clean run and then plays it again
// failing each call in turn. It can wrap any Env (a FakeEnv, another FaultEnv), so faults stack.

#include <string>

#include "platform/env.h"

namespace testing_support {

class FaultEnv : public platform::EnvWrapper {
 public:
  // Fails call number `failAt`, counted from 1; 0 fails none. The target must outlive it.
  FaultEnv(platform::Env& target, int failAt);
  ~FaultEnv() override;

  // How many calls came so far, and the name of the one that failed (empty while none has).
  int calls() const { return calls_; }
  const std::string& failed() const { return failed_; }
  // The body of the hop whose reply was lost (the failed call a "reply" or a "timeout"), "" for
  // none.
  const std::string& lostBody() const { return lostBody_; }

  // Counts the call; true when it is the one that fails.
  bool Fails(const char* name);

  // Files and folders: the error kFault; StatusOf and OpenFile, which fold a failure into
  // their answer of none, nothing. A reader opened here fails its size or ReadAt (nothing).
  platform::Result<std::optional<std::string>> ReadFile(const std::string& path,
                                                        std::size_t most) override;
  platform::Error ReplaceWholeFile(const std::string& path, const std::string& data,
                                   int mode) override;
  platform::Error MakeFolders(const std::string& path, int mode) override;
  std::optional<platform::FileStatus> StatusOf(const std::string& path) override;
  platform::Error ListFolder(const std::string& path,
                             std::vector<platform::FolderFile>& files) override;
  std::unique_ptr<platform::FileReader> OpenFile(const std::string& path) override;
  // The environment: unset, or no folder named.
  std::string GetEnv(const std::string& name) override;
  std::string HomeFolder() override;
  std::string ConfigFolder() override;
  std::string DocumentsFolder() override;
  std::optional<std::string> UserRegistryText(const std::string& key,
                                              const std::string& name) override;
  // The key store: unreachable for that call (kFault, or no entry read).
  std::string ReadKey(const std::string& entry) override;
  platform::Error ReplaceKey(const std::string& entry, const std::string& secret) override;
  platform::Error RemoveKey(const std::string& entry) override;
  // The network: each hop of a transport made here is three calls. Failing the first
  // ("exchange"), the hop is refused before anything is sent; failing the second ("reply"), the
  // hop went out whole and its reply is lost (the connection reset); failing the third
  // ("timeout"), it went out whole and no reply came within the time it was given (an error of
  // the kind TimedOut), which has passed on the clock of the Env wrapped.
  std::unique_ptr<platform::HttpTransport> NewHttpTransport() override;
  // Time: each Sleep and each wait for the loop's next event is a call; a failing one ends at
  // once (the loop's wait with a tick).
  platform::Clock& clock() override;
  std::unique_ptr<platform::LoopEvents> NewLoopEvents(std::chrono::milliseconds period) override;
  // The console: a failing write is lost, a failing read ends the input, typing cannot be
  // hidden; the one-copy claim cannot be made (and the copy is let run).
  void WriteOut(std::string_view text) override;
  void WriteErr(std::string_view text) override;
  std::size_t ReadIn(char* buffer, std::size_t size) override;
  std::unique_ptr<platform::HiddenTyping> HideTyping() override;
  std::unique_ptr<platform::SteadyConsole> HoldConsoleSteady() override;
  platform::Result<bool> ClaimOnlyCopy(const std::string& name) override;

  // The error of a failed call: "injected fault".
  static const platform::Error kFault;

 private:
  class Clock;
  class Transport;
  class Events;
  class Reader;

  int failAt_;
  int calls_ = 0;
  std::string failed_;
  std::string lostBody_;
  std::unique_ptr<Clock> clock_;
};

}  // namespace testing_support
