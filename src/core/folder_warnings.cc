/*
 * Turns what the file system showed into console lines. LookedElsewhere and FollowsInside set
 * flags that CheckLines later reads and clears, so news waits for a check without trouble. Within
 * a check, GoneLong comes first, LookedElsewhere follows when it returned true, and CheckLines
 * comes last.
 */
#include "core/folder_warnings.h"

#include <utility>

#include "text/printable.h"

namespace core {

FolderWarnings::FolderWarnings(std::string given) : given_(std::move(given)) {}

std::string FolderWarnings::notFoundLine(bool networkAnswered) const {
  // A Network Control that answered shows that VirtualDJ is there.
  if (networkAnswered) {
    return "Can't find VirtualDJ's History folder yet. Start me with -history and the path of "
           "VirtualDJ's History folder.";
  }
  return "Can't find VirtualDJ's History folder yet. Is VirtualDJ installed on this computer? If "
         "it is, start me with -history and the path of VirtualDJ's History folder.";
}

std::string FolderWarnings::givenLine(FolderTrouble trouble) const {
  switch (trouble) {
    case FolderTrouble::None: return "";
    case FolderTrouble::NotAFolder:
      return "The -history option names a file, not a folder: " + text::printable(given_) +
             ". Give it VirtualDJ's History folder.";
    // Missing leaves the switch because its line depends on whether the path holds a quote mark.
    case FolderTrouble::Missing: break;
  }
  // Windows reads -history "C:\VDJ\History\" as C:\VDJ\History" and the options after it.
  if (given_.find('"') != std::string::npos) {
    return "The folder given with -history holds a quote mark: " + text::printable(given_) +
           ". Leave out the backslash before the closing quote: -history "
           "\"C:\\VirtualDJ\\History\", not -history \"C:\\VirtualDJ\\History\\\".";
  }
  return "Can't find the folder given with -history: " + text::printable(given_) +
         ". Check the name, or leave -history out and I'll look in VirtualDJ's usual places.";
}

bool FolderWarnings::LookInside() {
  if (givenLooked_ || given_.empty()) return false;
  // Marked before the look, so one that finds nothing is not repeated.
  givenLooked_ = true;
  return true;
}

bool FolderWarnings::GoneLong(bool there, text::Time now) {
  if (there) {
    goneSince_.reset();
    // A folder that came back may be told gone again after its next long absence.
    goneSaid_ = false;
    goneUnsaid_ = false;
    return false;
  }
  if (!goneSince_) goneSince_ = now;
  // Gone since 0 s, the folder gives false at 59 s and true at 60 s.
  return now - *goneSince_ >= kGoneFor;
}

void FolderWarnings::LookedElsewhere(bool moved) {
  if (!moved) {
    // Told once, on the check that looked elsewhere: the same reading of the clock decides both.
    if (!goneSaid_) goneSaid_ = goneUnsaid_ = true;
    return;
  }
  // The new folder gets its own full wait: found at 63 s and gone at 66 s, it is looked for again
  // from 126 s.
  goneSince_.reset();
  goneSaid_ = false;
  goneUnsaid_ = false;
  movedUnsaid_ = true;
}

std::vector<std::string> FolderWarnings::CheckLines(const std::string& trouble,
                                                    const std::string& followed, text::Time now) {
  if (!trouble.empty()) {
    // A line said at 0 s holds back the next through 60 s and lets it out at 61 s, even if the
    // trouble differs. The flags below stay set meanwhile.
    if (now - lastWarning_ <= kWarnEvery) return {};
    lastWarning_ = now;
    return {trouble};
  }
  std::vector<std::string> lines;
  if (insideUnsaid_) {
    insideUnsaid_ = false;
    lines.push_back("Reading the History folder inside " + text::printable(given_) + ".");
  }
  // If both a move and a later loss wait, the move is told first and the loss keeps its flag for
  // another check.
  if (movedUnsaid_) {
    movedUnsaid_ = false;
    lines.push_back("VirtualDJ's History folder moved: reading VirtualDJ's history in " +
                    text::printable(followed));
  } else if (goneUnsaid_) {
    goneUnsaid_ = false;
    lines.push_back("VirtualDJ's History folder is gone: " + text::printable(followed) +
                    ". I'll read it again once it's back, or once VirtualDJ keeps its history "
                    "elsewhere.");
  }
  return lines;
}

}  // namespace core
