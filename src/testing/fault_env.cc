#include "testing/fault_env.h"

#include <utility>

#include "platform/http_transport.h"
#include "platform/ticker.h"

namespace testing_support {

const platform::Error FaultEnv::kFault("injected fault");

class FaultEnv::Clock : public platform::Clock {
 public:
  explicit Clock(FaultEnv& env) : env_(env) {}
  text::Time Now() override { return env_.target().clock().Now(); }
  text::Time Steady() override { return env_.target().clock().Steady(); }
  void Sleep(text::Duration d) override {
    if (!env_.Fails("Sleep")) env_.target().clock().Sleep(d);
  }
  const platform::TimeZone& zone() override { return env_.target().clock().zone(); }

 private:
  FaultEnv& env_;
};

class FaultEnv::Transport : public platform::HttpTransport {
 public:
  Transport(FaultEnv& env, std::unique_ptr<platform::HttpTransport> target)
      : env_(env), target_(std::move(target)) {}
  platform::HttpHopResult Exchange(const platform::HttpHop& hop, text::Duration left,
                                   std::size_t bodyCap,
                                   const std::function<bool()>& abandon) override {
    if (env_.Fails("exchange")) {
      platform::HttpHopResult refused;
      refused.cause = "connection refused";
      return refused;
    }
    platform::HttpHopResult result = target_->Exchange(hop, left, bodyCap, abandon);
    if (env_.Fails("reply")) return lose(hop, "connection reset");
    if (env_.Fails("timeout")) {
      // No reply within the time the hop was given: that time has passed.
      env_.target().clock().Sleep(left);
      platform::HttpHopResult late = lose(hop, "timed out");
      late.timedOut = true;
      return late;
    }
    return result;
  }

 private:
  // The hop went out whole, and what it gets instead of its reply.
  platform::HttpHopResult lose(const platform::HttpHop& hop, std::string cause) {
    env_.lostBody_ = hop.body.value_or("");
    platform::HttpHopResult lost;
    lost.cause = std::move(cause);
    return lost;
  }

  FaultEnv& env_;
  std::unique_ptr<platform::HttpTransport> target_;
};

class FaultEnv::Events : public platform::LoopEvents {
 public:
  Events(FaultEnv& env, std::unique_ptr<platform::LoopEvents> target)
      : env_(env), target_(std::move(target)) {}
  platform::LoopEvent Next() override {
    if (env_.Fails("Next")) return platform::LoopEvent::Tick;
    return target_->Next();
  }

 private:
  FaultEnv& env_;
  std::unique_ptr<platform::LoopEvents> target_;
};

class FaultEnv::Reader : public platform::FileReader {
 public:
  Reader(FaultEnv& env, std::unique_ptr<platform::FileReader> target)
      : env_(env), target_(std::move(target)) {}
  platform::FileIdentity identity() const override { return target_->identity(); }
  std::optional<uint64_t> size() const override {
    if (env_.Fails("size")) return std::nullopt;
    return target_->size();
  }
  std::optional<size_t> ReadAt(uint64_t offset, char* out, size_t n) const override {
    if (env_.Fails("ReadAt")) return std::nullopt;
    return target_->ReadAt(offset, out, n);
  }

 private:
  FaultEnv& env_;
  std::unique_ptr<platform::FileReader> target_;
};

FaultEnv::FaultEnv(platform::Env& target, int failAt)
    : EnvWrapper(target), failAt_(failAt), clock_(std::make_unique<Clock>(*this)) {}

FaultEnv::~FaultEnv() = default;

bool FaultEnv::Fails(const char* name) {
  if (++calls_ != failAt_) return false;
  failed_ = name;
  return true;
}

platform::Result<std::optional<std::string>> FaultEnv::ReadFile(const std::string& path,
                                                                std::size_t most) {
  if (Fails("ReadFile")) return kFault;
  return EnvWrapper::ReadFile(path, most);
}

platform::Error FaultEnv::ReplaceWholeFile(const std::string& path, const std::string& data,
                                           int mode) {
  if (Fails("ReplaceWholeFile")) return kFault;
  return EnvWrapper::ReplaceWholeFile(path, data, mode);
}

platform::Error FaultEnv::MakeFolders(const std::string& path, int mode) {
  if (Fails("MakeFolders")) return kFault;
  return EnvWrapper::MakeFolders(path, mode);
}

std::optional<platform::FileStatus> FaultEnv::StatusOf(const std::string& path) {
  if (Fails("StatusOf")) return std::nullopt;
  return EnvWrapper::StatusOf(path);
}

platform::Error FaultEnv::ListFolder(const std::string& path,
                                     std::vector<platform::FolderFile>& files) {
  if (Fails("ListFolder")) {
    files.clear();
    return kFault;
  }
  return EnvWrapper::ListFolder(path, files);
}

std::unique_ptr<platform::FileReader> FaultEnv::OpenFile(const std::string& path) {
  if (Fails("OpenFile")) return nullptr;
  std::unique_ptr<platform::FileReader> reader = EnvWrapper::OpenFile(path);
  if (!reader) return nullptr;
  return std::make_unique<Reader>(*this, std::move(reader));
}

std::string FaultEnv::GetEnv(const std::string& name) {
  return Fails("GetEnv") ? "" : EnvWrapper::GetEnv(name);
}

std::string FaultEnv::HomeFolder() { return Fails("HomeFolder") ? "" : EnvWrapper::HomeFolder(); }

std::string FaultEnv::ConfigFolder() {
  return Fails("ConfigFolder") ? "" : EnvWrapper::ConfigFolder();
}

std::string FaultEnv::DocumentsFolder() {
  return Fails("DocumentsFolder") ? "" : EnvWrapper::DocumentsFolder();
}

std::optional<std::string> FaultEnv::UserRegistryText(const std::string& key,
                                                      const std::string& name) {
  if (Fails("UserRegistryText")) return std::nullopt;
  return EnvWrapper::UserRegistryText(key, name);
}

std::string FaultEnv::ReadKey(const std::string& entry) {
  return Fails("ReadKey") ? "" : EnvWrapper::ReadKey(entry);
}

platform::Error FaultEnv::ReplaceKey(const std::string& entry, const std::string& secret) {
  if (Fails("ReplaceKey")) return kFault;
  return EnvWrapper::ReplaceKey(entry, secret);
}

platform::Error FaultEnv::RemoveKey(const std::string& entry) {
  if (Fails("RemoveKey")) return kFault;
  return EnvWrapper::RemoveKey(entry);
}

std::unique_ptr<platform::HttpTransport> FaultEnv::NewHttpTransport() {
  return std::make_unique<Transport>(*this, EnvWrapper::NewHttpTransport());
}

platform::Clock& FaultEnv::clock() { return *clock_; }

std::unique_ptr<platform::LoopEvents> FaultEnv::NewLoopEvents(std::chrono::milliseconds period) {
  return std::make_unique<Events>(*this, EnvWrapper::NewLoopEvents(period));
}

void FaultEnv::WriteOut(std::string_view text) {
  if (!Fails("WriteOut")) EnvWrapper::WriteOut(text);
}

void FaultEnv::WriteErr(std::string_view text) {
  if (!Fails("WriteErr")) EnvWrapper::WriteErr(text);
}

std::size_t FaultEnv::ReadIn(char* buffer, std::size_t size) {
  return Fails("ReadIn") ? 0 : EnvWrapper::ReadIn(buffer, size);
}

std::unique_ptr<platform::HiddenTyping> FaultEnv::HideTyping() {
  if (Fails("HideTyping")) return nullptr;
  return EnvWrapper::HideTyping();
}

std::unique_ptr<platform::SteadyConsole> FaultEnv::HoldConsoleSteady() {
  if (Fails("HoldConsoleSteady")) return nullptr;
  return EnvWrapper::HoldConsoleSteady();
}

platform::Result<bool> FaultEnv::ClaimOnlyCopy(const std::string& name) {
  if (Fails("ClaimOnlyCopy")) return kFault;
  return EnvWrapper::ClaimOnlyCopy(name);
}

}  // namespace testing_support
