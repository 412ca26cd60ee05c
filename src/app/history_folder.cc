#include "app/history_folder.h"

#include <utility>

#include "history/folders.h"

namespace app {

HistoryFolder::HistoryFolder(std::string given, history::HistoryWatcher& watcher,
                             platform::Env& env, Console& console)
    : watcher_(watcher), env_(env), console_(console), warnings_(std::move(given)) {}

std::string HistoryFolder::Find(bool networkAnswered) {
  const std::string& given = warnings_.given();
  if (watcher_.folder().empty()) {
    watcher_.Follow(history::findHistoryFolder(env_, given));
  } else if (given.empty()) {
    lookAgain();
  }
  if (std::string trouble = folderWarning(networkAnswered); !trouble.empty()) {
    watcher_.Begin();  // a History folder that appears later is read from its start
    return trouble;
  }
  // Once it can be read, before the watcher's first look.
  if (warnings_.LookInside()) {
    if (std::string inside = history::historyFolderInside(env_, given); !inside.empty()) {
      watcher_.Follow(std::move(inside));
      warnings_.FollowsInside();
    }
  }
  return "";
}

bool HistoryFolder::Check(bool networkAnswered) {
  const std::string trouble = Find(networkAnswered);
  for (const std::string& line :
       warnings_.CheckLines(trouble, watcher_.folder(), env_.clock().Steady())) {
    console_.sayText(line);
  }
  return trouble.empty();
}

void HistoryFolder::lookAgain() {
  const bool there =
      history::folderTrouble(env_, watcher_.folder()) == history::FolderTrouble::None;
  if (!warnings_.GoneLong(there, env_.clock().Steady())) return;
  std::string found = history::findHistoryFolder(env_, "");
  const bool moved = !found.empty() && found != watcher_.folder();
  // A playlist there is one seen for the first time: the plays handled stay known.
  if (moved) watcher_.Follow(std::move(found));
  warnings_.LookedElsewhere(moved);
}

std::string HistoryFolder::folderWarning(bool networkAnswered) const {
  if (watcher_.folder().empty()) return warnings_.notFoundLine(networkAnswered);
  if (warnings_.given().empty()) return "";  // found in VirtualDJ's own places
  return warnings_.givenLine(history::folderTrouble(env_, warnings_.given()));
}

}  // namespace app
