#include "platform/env.h"

#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/console_interrupt.h"
#include "platform/console_mode.h"
#include "platform/fs.h"
#include "platform/http_transport.h"
#include "platform/key_store.h"
#include "platform/known_folders.h"
#include "platform/one_copy.h"
#include "platform/registry.h"
#include "platform/ticker.h"

namespace platform {
namespace {

// The real world, over the platform's own pieces.
class SystemEnv : public Env {
 public:
  Result<std::optional<std::string>> ReadFile(const std::string& path, std::size_t most) override {
    return platform::readFile(path, most);
  }
  Error ReplaceWholeFile(const std::string& path, const std::string& data, int mode) override {
    return platform::replaceFile(path, data, mode);
  }
  Error MakeFolders(const std::string& path, int mode) override {
    return platform::makeFolders(path, mode);
  }
  std::optional<FileStatus> StatusOf(const std::string& path) override {
    return platform::fileStatus(path);
  }
  Error ListFolder(const std::string& path, std::vector<FolderFile>& files) override {
    return platform::listFolder(path, files);
  }
  std::optional<FileReader> OpenFile(const std::string& path) override {
    return FileReader::Open(path);
  }
  std::string GetEnv(const std::string& name) override { return processVariable(name); }
  std::string HomeFolder() override { return homeFolderOf(*this); }
  std::string ConfigFolder() override { return configFolderOf(*this); }
  std::string DocumentsFolder() override { return documentsFolderOf(*this); }
  std::optional<std::string> UserRegistryText(const std::string& key,
                                              const std::string& name) override {
    return platform::userRegistryText(key, name);
  }
  std::string ReadKey(const std::string& entry) override { return KeyStore(entry).Read(); }
  Error ReplaceKey(const std::string& entry, const std::string& secret) override {
    return KeyStore(entry).Replace(secret);
  }
  Error RemoveKey(const std::string& entry) override { return KeyStore(entry).Remove(); }
  std::unique_ptr<HttpTransport> NewHttpTransport() override { return makeHttpTransport(); }
  Clock& clock() override { return systemClock(); }
  std::unique_ptr<LoopEvents> NewLoopEvents(std::chrono::milliseconds period) override {
    return std::make_unique<TickerAndInterrupt>(clock(), period);
  }
  void SetUpConsole() override { setUpConsole(); }
  void WriteOut(std::string_view text) override { writeOut(text); }
  void WriteErr(std::string_view text) override { writeErr(text); }
  std::size_t ReadIn(char* buffer, std::size_t size) override { return readIn(buffer, size); }
  bool WindowClosesWithProgram() override { return windowClosesWithProgram(); }
  std::unique_ptr<HiddenTyping> HideTyping() override {
    return std::make_unique<HiddenTyping>(true);
  }
  std::unique_ptr<SteadyConsole> HoldConsoleSteady() override {
    return std::make_unique<SteadyConsole>();
  }
  void CatchInterrupt() override { ConsoleInterrupt::Start(); }
  bool InterruptPending() override { return ConsoleInterrupt::Pending(); }
  Result<bool> ClaimOnlyCopy(const std::string& name) override {
    return claimOnlyCopy(*this, name);
  }
  void HideArgument(std::size_t index, std::size_t from) override { hideArgument(index, from); }
};

}  // namespace

Env& systemEnv() {
  // Built on the first call, and later calls return the same object; C++ makes this initialisation
  // thread-safe.
  static SystemEnv env;
  return env;
}

// The header only forward-declares HttpTransport and LoopEvents, and a unique_ptr needs the
// complete type wherever it may delete one, so these two forwards are defined here.
std::unique_ptr<HttpTransport> EnvWrapper::NewHttpTransport() { return target_.NewHttpTransport(); }

std::unique_ptr<LoopEvents> EnvWrapper::NewLoopEvents(std::chrono::milliseconds period) {
  return target_.NewLoopEvents(period);
}

std::unique_ptr<HiddenTyping> EnvWrapper::HideTyping() { return target_.HideTyping(); }

std::unique_ptr<SteadyConsole> EnvWrapper::HoldConsoleSteady() {
  return target_.HoldConsoleSteady();
}

}  // namespace platform
