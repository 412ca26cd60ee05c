#pragma once

#include <string>

#include "app/console.h"
#include "core/folder_warnings.h"
#include "history/history_watcher.h"
#include "platform/env.h"

namespace app {

// The History folder the loop reads: found while none is known, handed to the watcher, and the
// warnings of why none can be read (core::FolderWarnings decides which line is said when). A
// folder given with -history is checked every time, so that it is followed once it is there;
// once it can be read it is looked into once, for -history may name VirtualDJ's own folder
// rather than its History folder. A folder found in VirtualDJ's places that has been gone for
// FolderWarnings::kGoneFor is looked for again (VirtualDJ's drive back under another letter,
// its home moved): another one found is followed, and said once.
class HistoryFolder {
 public:
  // `given` is the -history value, empty to look in VirtualDJ's usual places. The watcher and
  // `env` must outlive this.
  HistoryFolder(std::string given, history::HistoryWatcher& watcher, platform::Env& env,
                Console& console);

  // Finds the History folder while none is known, looks into the -history folder once it can
  // be read, and looks again for a folder found in VirtualDJ's places once it has been gone for
  // kGoneFor (following another one found). The line that says why no History folder can be read;
  // empty when one can. Once Network Control has answered (`networkAnswered`, if only with 401:
  // core::Narrator::answered), VirtualDJ is there, and the line no longer asks whether it is
  // installed.
  std::string Find(bool networkAnswered);

  // Find, saying why not at most once a minute, once that the History folder inside the
  // -history folder is read, and once where a folder found is read when it moved (or that it
  // is gone, when it has been gone for kGoneFor and is found nowhere else). True when the
  // History folder can be read, or is a folder found that is gone.
  bool Check(bool networkAnswered);

 private:
  // For a folder found: notes whether it is there, and after kGoneFor gone looks for VirtualDJ's
  // History folder again, following another one found.
  void lookAgain();

  // The line that says why the History folder cannot be read; empty when it can.
  std::string folderWarning(bool networkAnswered) const;

  history::HistoryWatcher& watcher_;
  platform::Env& env_;
  Console& console_;
  core::FolderWarnings warnings_;
};

}  // namespace app
