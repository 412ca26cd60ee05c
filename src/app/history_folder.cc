#include "app/history_folder.h"

#include <chrono>
#include <utility>

#include "history/folders.h"

namespace app {

using namespace std::chrono_literals;

HistoryFolder::HistoryFolder(std::string given, history::HistoryWatcher& watcher,
                             platform::Env& env, Console& console)
    : given_(std::move(given)),
      watcher_(watcher),
      env_(env),
      clock_(env.clock()),
      console_(console) {}

std::string HistoryFolder::Ready() {
  if (watcher_.folder().empty()) {
    watcher_.Follow(history::findHistoryFolder(env_, given_));
  } else if (given_.empty()) {
    lookAgain();
  }
  if (std::string trouble = folderWarning(); !trouble.empty()) {
    watcher_.Begin();  // a History folder that appears later is read from its start
    return trouble;
  }
  if (!givenLooked_ && !given_.empty()) {
    // Once it can be read, before the watcher's first look.
    givenLooked_ = true;
    if (std::string inside = history::historyFolderInside(env_, given_); !inside.empty()) {
      watcher_.Follow(std::move(inside));
      insideUnsaid_ = true;
    }
  }
  return "";
}

bool HistoryFolder::Check() {
  if (const std::string trouble = Ready(); !trouble.empty()) {
    text::Time now = clock_.Steady();
    if (now - lastFolderWarning_ > 60s) {
      console_.sayText(trouble);
      lastFolderWarning_ = now;
    }
    return false;
  }
  if (insideUnsaid_) {
    insideUnsaid_ = false;
    console_.say("Reading the History folder inside %s.", given_);
  }
  if (movedUnsaid_) {
    movedUnsaid_ = false;
    console_.say("VirtualDJ's History folder moved: reading VirtualDJ's history in %s",
                 watcher_.folder());
  } else if (goneUnsaid_) {
    goneUnsaid_ = false;
    console_.say(
        "VirtualDJ's History folder is gone: %s. I'll read it again once it's back, or once "
        "VirtualDJ keeps its history elsewhere.",
        watcher_.folder());
  }
  return true;
}

void HistoryFolder::lookAgain() {
  if (history::folderTrouble(env_, watcher_.folder()) == history::FolderTrouble::None) {
    goneSince_.reset();
    goneSaid_ = false;
    goneUnsaid_ = false;
    return;
  }
  const text::Time now = clock_.Steady();
  if (!goneSince_) goneSince_ = now;
  if (now - *goneSince_ < kGoneFor) return;
  std::string found = history::findHistoryFolder(env_, "");
  if (found.empty() || found == watcher_.folder()) {
    // Told once, on the tick that looked elsewhere: the same reading of the clock decides both.
    if (!goneSaid_) goneSaid_ = goneUnsaid_ = true;
    return;
  }
  // A playlist there is one seen for the first time: the plays handled stay known.
  watcher_.Follow(std::move(found));
  goneSince_.reset();
  goneSaid_ = false;
  goneUnsaid_ = false;
  movedUnsaid_ = true;
}

std::string HistoryFolder::folderWarning() const {
  if (watcher_.folder().empty()) {
    // A Network Control that answered shows that VirtualDJ is there.
    if (networkAnswered_) {
      return "Can't find VirtualDJ's History folder yet. Start me with -history and the path of "
             "VirtualDJ's History folder.";
    }
    return "Can't find VirtualDJ's History folder yet. Is VirtualDJ installed on this computer? "
           "If it is, start me with -history and the path of VirtualDJ's History folder.";
  }
  if (given_.empty()) return "";  // found in VirtualDJ's own places
  switch (history::folderTrouble(env_, given_)) {
    case history::FolderTrouble::None: return "";
    case history::FolderTrouble::NotAFolder:
      return fillMessage(
          "The -history option names a file, not a folder: %s. Give it "
          "VirtualDJ's History folder.",
          {given_});
    case history::FolderTrouble::Missing: break;
  }
  // Windows reads -history "C:\VDJ\History\" as C:\VDJ\History" and the options after it.
  if (given_.find('"') != std::string::npos) {
    return fillMessage(
        "The folder given with -history holds a quote mark: %s. Leave out the "
        "backslash before the closing quote: -history \"C:\\VirtualDJ\\History\", "
        "not -history \"C:\\VirtualDJ\\History\\\".",
        {given_});
  }
  return fillMessage(
      "Can't find the folder given with -history: %s. Check the name, or leave "
      "-history out and I'll look in VirtualDJ's usual places.",
      {given_});
}

}  // namespace app
