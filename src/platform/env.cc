#include "platform/env.h"

#include "platform/fs.h"
#include "platform/http_transport.h"
#include "platform/key_store.h"
#include "platform/known_folders.h"
#include "platform/registry.h"
#include "platform/ticker.h"

namespace platform {
namespace {

// The real world, over the platform's own pieces.
class SystemEnv : public Env {
 public:
  std::optional<std::string> readFile(const std::string& path) override {
    return platform::readFile(path);
  }
  Result<std::optional<std::string>> readFileIfAny(const std::string& path) override {
    return platform::readFileIfAny(path);
  }
  bool writeFile(const std::string& path, const std::string& data, int mode) override {
    return platform::writeFile(path, data, mode);
  }
  Error replaceFile(const std::string& path, const std::string& data, int mode) override {
    return platform::replaceFile(path, data, mode);
  }
  bool makeFolders(const std::string& path, int mode) override {
    return platform::makeFolders(path, mode);
  }
  std::optional<FileStatus> fileStatus(const std::string& path) override {
    return platform::fileStatus(path);
  }
  bool listFolderFiles(const std::string& path, std::vector<FolderFile>& files) override {
    return platform::listFolderFiles(path, files);
  }
  std::optional<std::vector<FolderEntry>> listFolder(const std::string& path) override {
    return platform::listFolder(path);
  }
  std::optional<FileReader> openFile(const std::string& path) override {
    return FileReader::open(path);
  }
  std::string getEnv(const std::string& name) override { return processVariable(name); }
  std::string homeFolder() override { return homeFolderOf(*this); }
  std::string configFolder() override { return configFolderOf(*this); }
  std::string documentsFolder() override { return documentsFolderOf(*this); }
  std::optional<std::string> userRegistryText(const std::string& key,
                                              const std::string& name) override {
    return platform::userRegistryText(key, name);
  }
  std::string readKey(const std::string& entry) override { return KeyStore(entry).Read(); }
  Error replaceKey(const std::string& entry, const std::string& secret) override {
    return KeyStore(entry).Replace(secret);
  }
  void removeKey(const std::string& entry) override { KeyStore(entry).Remove(); }
  std::unique_ptr<HttpTransport> newHttpTransport() override { return makeHttpTransport(); }
  Clock& clock() override { return systemClock(); }
  std::unique_ptr<LoopEvents> newLoopEvents(std::chrono::milliseconds period) override {
    return std::make_unique<ConsoleTicker>(clock(), period);
  }
};

}  // namespace

Env& systemEnv() {
  static SystemEnv env;
  return env;
}

std::unique_ptr<HttpTransport> EnvWrapper::newHttpTransport() { return target_.newHttpTransport(); }

std::unique_ptr<LoopEvents> EnvWrapper::newLoopEvents(std::chrono::milliseconds period) {
  return target_.newLoopEvents(period);
}

}  // namespace platform
