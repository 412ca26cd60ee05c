#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/console_mode.h"
#include "platform/error.h"
#include "platform/file_reader.h"
#include "platform/file_types.h"

namespace platform {

class HttpTransport;
class LoopEvents;

// Everything the program asks of the world outside it: files and folders, the environment and
// the user's folders, the key store, the HTTP transport, the clock and the waits, the console and
// its interrupt, the claim of the one copy, and what its command line shows. Paths and texts are
// UTF-8. One real Env per run (systemEnv), made in main and handed down; tests hand in a fake or an
// EnvWrapper that changes a few answers. The program calls an Env from its one thread
// (InterruptPending excepted).
//
// Errors: a call that can fail returns an Error, or a Result when it has a value too; the error
// names the step, the path and the cause, as lastSystemError words it (platform/system_error.h).
// What is absent for a reason that is no failure (no file at the path, an unset variable, no
// stored key, another copy holding the claim) is no error: it is an empty optional, or the empty
// value the call names. Where every caller would treat a failure as that absence, the call
// folds the two into it and says so.
class Env {
 public:
  virtual ~Env() = default;

  // Files and folders.

  // The whole file, when it is a regular file of at most `most` bytes; nothing, and no error, when
  // there is no file at the path (nor the folder that would hold it). Never blocks: a pipe, a
  // device or a folder at the path is an error, as is a larger file (platform/fs.h).
  virtual Result<std::optional<std::string>> ReadFile(const std::string& path,
                                                      std::size_t most) = 0;
  // Replaces the whole file at once: a reader finds the old content or the new, never a part,
  // even when the write fails half-way.
  virtual Error ReplaceWholeFile(const std::string& path, const std::string& data, int mode) = 0;
  // Creates the folder and any missing parents with the mode; no error when it is there.
  virtual Error MakeFolders(const std::string& path, int mode) = 0;
  // The status of a path, following links; nothing when there is nothing at the path or it
  // cannot be queried. No cause: every caller asks only whether a file or folder is there, and
  // treats one it cannot query as missing.
  virtual std::optional<FileStatus> StatusOf(const std::string& path) = 0;
  // Puts into `files` the entries of a folder (without "." and ".."), in the order the folder
  // gives them; an entry gone meanwhile is left out. On an error (a missing folder too) `files`
  // is empty. `files` keeps its room, so that a caller that lists often allocates once.
  virtual Error ListFolder(const std::string& path, std::vector<FolderFile>& files) = 0;
  // A regular file opened for reading while others write it; nothing when the path cannot be
  // opened or is no regular file (see FileReader). No cause: its one caller, the playlist
  // reader, tries again at the next poll whatever the reason.
  virtual std::optional<FileReader> OpenFile(const std::string& path) = 0;

  // The environment and the user's folders.

  // An environment variable; empty when it is not set.
  virtual std::string GetEnv(const std::string& name) = 0;
  // The user's home folder (USERPROFILE on Windows, $HOME on Linux), or empty when the platform
  // cannot name it. Always absolute: when the variable is unset, empty or relative, the folder
  // the system names (platform/known_folders.h).
  virtual std::string HomeFolder() = 0;
  // The user's configuration folder (%AppData% on Windows; $XDG_CONFIG_HOME or ~/.config on
  // Linux), or empty when the platform cannot name it. Always absolute, as HomeFolder.
  virtual std::string ConfigFolder() = 0;
  // The user's Documents folder as the platform reports it (the known folder on Windows, which
  // may have been moved or synced elsewhere; XDG_DOCUMENTS_DIR, from the environment or
  // user-dirs.dirs, on Linux), or empty when it names none.
  virtual std::string DocumentsFolder() = 0;
  // A text value of the current user's registry: the value `name` of the key
  // HKEY_CURRENT_USER\`key`. A REG_SZ value as it is, a REG_EXPAND_SZ value with its
  // %VARIABLES% expanded. Nothing when the key or the value is missing, holds another type or
  // cannot be read, and always where there is no registry (Linux).
  virtual std::optional<std::string> UserRegistryText(const std::string& key,
                                                      const std::string& name) = 0;

  // The operating system's protected per-user store of this program's secrets, one per entry
  // name. A store that cannot be reached reads as holding no entry, quickly and silently.

  // The stored secret, or empty when there is none or the store cannot be reached.
  virtual std::string ReadKey(const std::string& entry) = 0;
  // Stores the secret in place of any earlier one.
  virtual Error ReplaceKey(const std::string& entry, const std::string& secret) = 0;
  // Removes the entry, if any; no error when there is none.
  virtual Error RemoveKey(const std::string& entry) = 0;

  // The network: the platform's HTTP library, one hop at a time (see HttpClient, which is built
  // on it).
  virtual std::unique_ptr<HttpTransport> NewHttpTransport() = 0;

  // Time and the waits.

  // The time of day and the steady reading; every wait is measured on it. Its Sleep is the wait
  // between two sign-in tries. Lives as long as the Env.
  virtual Clock& clock() = 0;
  // The loop's events: a tick every `period` on the clock's steady reading, from now on, and the
  // console interrupt (CatchInterrupt must have been called).
  virtual std::unique_ptr<LoopEvents> NewLoopEvents(std::chrono::milliseconds period) = 0;

  // The console: the process's standard streams (platform/console.h), its modes
  // (platform/console_mode.h) and its interrupt (platform/console_interrupt.h).

  // Prepares the standard streams; once, at start.
  virtual void SetUpConsole() = 0;
  // Writes the text to standard output or standard error at once; failures are ignored.
  virtual void WriteOut(std::string_view text) = 0;
  virtual void WriteErr(std::string_view text) = 0;
  // Reads at most `size` bytes of standard input, waiting until some come; 0 at its end.
  virtual std::size_t ReadIn(char* buffer, std::size_t size) = 0;
  // Whether the console window closes when the program ends.
  virtual bool WindowClosesWithProgram() = 0;
  // What is typed is not shown while the result lives (nothing where it cannot be hidden).
  virtual std::unique_ptr<HiddenTyping> HideTyping() = 0;
  // A click in the console window cannot pause the program while the result lives.
  virtual std::unique_ptr<SteadyConsole> HoldConsoleSteady() = 0;
  // Catches the console interrupt from now on, for NewLoopEvents and InterruptPending; before,
  // it ends the process in the platform's default way.
  virtual void CatchInterrupt() = 0;
  // Whether an interrupt notice waits to be taken, without taking it. Safe from any thread.
  virtual bool InterruptPending() = 0;

  // The one copy (platform/one_copy.h): false when another copy holds the claim of that name;
  // true when this one holds it, and also when it cannot be made, with the error saying why.
  virtual Result<bool> ClaimOnlyCopy(const std::string& name) = 0;

  // The command line as other programs see it: the argument `index` (of commandLineArgs) is
  // blanked out from its byte `from` on, where the platform lets a process do that (Linux);
  // elsewhere nothing changes (platform/command_line.h).
  virtual void HideArgument(std::size_t index, std::size_t from) = 0;
};

// The real world: this computer's files, environment, key store, network and clock. Lives for
// the whole process.
Env& systemEnv();

// An Env that hands every call to another one, which must outlive it. A test derives from it and
// changes the few answers it cares about (a key store that fails, a file that vanishes).
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env& target) : target_(target) {}
  Env& target() const { return target_; }

  Result<std::optional<std::string>> ReadFile(const std::string& path, std::size_t most) override {
    return target_.ReadFile(path, most);
  }
  Error ReplaceWholeFile(const std::string& path, const std::string& data, int mode) override {
    return target_.ReplaceWholeFile(path, data, mode);
  }
  Error MakeFolders(const std::string& path, int mode) override {
    return target_.MakeFolders(path, mode);
  }
  std::optional<FileStatus> StatusOf(const std::string& path) override {
    return target_.StatusOf(path);
  }
  Error ListFolder(const std::string& path, std::vector<FolderFile>& files) override {
    return target_.ListFolder(path, files);
  }
  std::optional<FileReader> OpenFile(const std::string& path) override {
    return target_.OpenFile(path);
  }
  std::string GetEnv(const std::string& name) override { return target_.GetEnv(name); }
  std::string HomeFolder() override { return target_.HomeFolder(); }
  std::string ConfigFolder() override { return target_.ConfigFolder(); }
  std::string DocumentsFolder() override { return target_.DocumentsFolder(); }
  std::optional<std::string> UserRegistryText(const std::string& key,
                                              const std::string& name) override {
    return target_.UserRegistryText(key, name);
  }
  std::string ReadKey(const std::string& entry) override { return target_.ReadKey(entry); }
  Error ReplaceKey(const std::string& entry, const std::string& secret) override {
    return target_.ReplaceKey(entry, secret);
  }
  Error RemoveKey(const std::string& entry) override { return target_.RemoveKey(entry); }
  std::unique_ptr<HttpTransport> NewHttpTransport() override;
  Clock& clock() override { return target_.clock(); }
  std::unique_ptr<LoopEvents> NewLoopEvents(std::chrono::milliseconds period) override;
  void SetUpConsole() override { target_.SetUpConsole(); }
  void WriteOut(std::string_view text) override { target_.WriteOut(text); }
  void WriteErr(std::string_view text) override { target_.WriteErr(text); }
  std::size_t ReadIn(char* buffer, std::size_t size) override {
    return target_.ReadIn(buffer, size);
  }
  bool WindowClosesWithProgram() override { return target_.WindowClosesWithProgram(); }
  std::unique_ptr<HiddenTyping> HideTyping() override;
  std::unique_ptr<SteadyConsole> HoldConsoleSteady() override;
  void CatchInterrupt() override { target_.CatchInterrupt(); }
  bool InterruptPending() override { return target_.InterruptPending(); }
  Result<bool> ClaimOnlyCopy(const std::string& name) override {
    return target_.ClaimOnlyCopy(name);
  }
  void HideArgument(std::size_t index, std::size_t from) override {
    target_.HideArgument(index, from);
  }

 private:
  Env& target_;
};

// The platform's path separator: '\\' on Windows, '/' elsewhere. Fixed for the build; no
// question to the world.
char pathSeparator();

}  // namespace platform
