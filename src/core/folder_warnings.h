#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/folder_trouble.h"
#include "text/time.h"

namespace core {

// What the console says about VirtualDJ's History folder, and when: why none can be read, at
// most once every kWarnEvery; once, that the History folder inside the -history folder is read;
// once, where a folder found in VirtualDJ's places is read after it moved, or that it is gone.
// It also keeps the times that decide when the folder given is looked into and when a folder
// found is looked for again. Fed with what the file system showed; times are steady readings.
class FolderWarnings {
 public:
  // How long a folder found must be gone before it is looked for again.
  static constexpr std::chrono::seconds kGoneFor{60};
  // The least time between two lines that say why no History folder can be read.
  static constexpr std::chrono::seconds kWarnEvery{60};

  // `given` is the -history value, empty to look in VirtualDJ's usual places.
  explicit FolderWarnings(std::string given);

  const std::string& given() const { return given_; }

  // The line that says why no History folder can be read while none is known. Once Network
  // Control has answered (`networkAnswered`, if only with 401), VirtualDJ is there, and the line
  // no longer asks whether it is installed.
  std::string notFoundLine(bool networkAnswered) const;
  // The line that says why the -history folder cannot be read, with what keeps it from being
  // followed; empty for none.
  std::string givenLine(FolderTrouble trouble) const;

  // Whether the -history folder is to be looked into for a History folder now: once, when it
  // can first be read, for it may name VirtualDJ's own folder rather than its History folder.
  bool LookInside();
  // The History folder inside the -history folder is followed.
  void FollowsInside() { insideUnsaid_ = true; }

  // For a folder found in VirtualDJ's places, whether it is `there` at `now`: true once it has
  // been gone for kGoneFor (and at every check while it stays gone), so that VirtualDJ's
  // History folder is looked for elsewhere.
  bool GoneLong(bool there, text::Time now);
  // What looking elsewhere found: another folder, now followed (`moved`), or none but the one
  // gone.
  void LookedElsewhere(bool moved);

  // The lines a check at `now` says: with `trouble` (a line above, empty when the History folder
  // can be read), that line unless one was said within kWarnEvery; without, the lines not yet
  // said of the History folder inside the one given and of the folder `followed` that moved or
  // is gone.
  std::vector<std::string> CheckLines(const std::string& trouble, const std::string& followed,
                                      text::Time now);

 private:
  std::string given_;
  text::Time lastWarning_;               // the zero time: never warned
  bool givenLooked_ = false;             // the -history folder was looked into for a History folder
  bool insideUnsaid_ = false;            // a History folder found inside it, not yet told
  std::optional<text::Time> goneSince_;  // since when the folder found is gone
  bool goneSaid_ = false;                // that it is gone was told, or is to be
  bool goneUnsaid_ = false;              // that it is gone, looked for elsewhere, not yet told
  bool movedUnsaid_ = false;             // another folder found, not yet told
};

}  // namespace core
