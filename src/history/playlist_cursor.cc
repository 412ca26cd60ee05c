#include "history/playlist_cursor.h"

#include <algorithm>
#include <utility>

namespace history {

namespace {

// How much of a playlist one read of the file takes.
constexpr size_t kBlock = size_t{64} << 10;
// How many bytes before the reading position must stay the same for the playlist to count as
// only appended to.
constexpr size_t kCheckBytes = 64;

// The bytes just before `end`, at most kCheckBytes of them; nothing when they cannot be read.
std::optional<std::string> bytesBefore(const platform::FileReader& reader, uint64_t end) {
  std::string bytes(static_cast<size_t>(std::min<uint64_t>(end, kCheckBytes)), '\0');
  if (reader.ReadAt(end - bytes.size(), bytes.data(), bytes.size()) !=
      std::optional<size_t>(bytes.size())) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

std::string_view wholeCharacters(std::string_view text) {
  // Back over up to three continuation bytes at the end to the byte before them.
  size_t lead = text.size();
  while (lead > 0 && text.size() - lead < 3 &&
         (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) {
    --lead;
  }
  if (lead == 0) return text;
  --lead;
  const auto c = static_cast<unsigned char>(text[lead]);
  if (c < 0xC2 || c > 0xF4) return text;  // no lead byte of a longer sequence
  const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
  return text.size() - lead >= length ? text : text.substr(0, lead);
}

// What one read works with.
struct PlaylistCursor::Pass {
  const platform::FileReader& reader;
  uint64_t size;   // of the file, when the read began
  size_t& budget;  // bytes left to read
  Step& step;      // what the read gives
  const std::function<void(Entry&)>& take;
  std::string line;                // a line that runs over the end of a block
  std::vector<music::Track> made;  // the entries the parser made from one line
  std::vector<Entry> identified;   // the same with their anchors
};

void PlaylistCursor::MarkHandled(uint64_t listedSize) {
  std::optional<platform::FileReader> reader = env_.OpenFile(path_);
  std::optional<uint64_t> size = reader ? reader->size() : std::nullopt;
  if (!size) {
    mark_ = HandledMark{listedSize, std::nullopt};
    return;
  }
  mark_ = HandledMark{*size, bytesBefore(*reader, *size)};
}

std::optional<PlaylistCursor::Step> PlaylistCursor::ReadOn(
    text::Time day, bool quiet, size_t& budget, const std::function<void(Entry&)>& take) {
  std::optional<platform::FileReader> reader = env_.OpenFile(path_);
  if (!reader) return std::nullopt;
  const std::optional<uint64_t> size = reader->size();
  if (!size) return std::nullopt;
  begun_ = true;
  parser_.SetDay(day);
  if (rewritten(*reader, *size)) restart(day);
  identity_ = reader->identity();
  checkMark(*reader, *size);

  Step step;
  Pass pass{*reader, *size, budget, step, take, {}, {}, {}};
  const uint64_t start = pos_;
  const bool caughtUp = readLines(pass);
  bool lastLineDone = pass.line.empty() || skipping_;
  if (caughtUp && !lastLineDone && quiet) {
    takeLastLine(*size, pass);
    lastLineDone = true;
  }
  if (caughtUp && quiet) hold_ = false;
  if (mark_ && pos_ >= mark_->end) mark_.reset();
  step.settled = caughtUp && lastLineDone && !hold_;
  if (pos_ != start) check_ = bytesBefore(*reader, pos_).value_or(std::string());
  return step;
}

bool PlaylistCursor::rewritten(const platform::FileReader& reader, uint64_t size) const {
  if (identity_ && *identity_ != reader.identity()) return true;  // replaced
  if (size < pos_ || (skipping_ && size < skipTo_)) return true;  // shrunk
  return !check_.empty() && bytesBefore(reader, pos_) != check_;
}

void PlaylistCursor::restart(text::Time day) {
  parser_ = PlaylistParser(env_.clock().zone(), day);
  pos_ = 0;
  skipping_ = false;
  skipTo_ = 0;
  made_ = 0;
  anchor_ = dated_;
  sameAnchor_.clear();
  dealt_ = 0;
  longLines_ = 0;
  check_.clear();
}

void PlaylistCursor::checkMark(const platform::FileReader& reader, uint64_t size) {
  if (!mark_) return;
  if (size >= mark_->end && mark_->check && bytesBefore(reader, mark_->end) == mark_->check) {
    return;
  }
  // Nothing of what it covers can be told from new entries.
  mark_.reset();
  hold_ = true;
}

bool PlaylistCursor::readLines(Pass& pass) {
  uint64_t at = skipping_ ? skipTo_ : pos_;
  std::string block(static_cast<size_t>(std::min<uint64_t>(kBlock, pass.size - at)), '\0');
  // Past the budget, only to the end of the line begun: the next read starts at a line.
  while (at < pass.size && (pass.budget > 0 || !pass.line.empty())) {
    const size_t want = static_cast<size_t>(
        std::min<uint64_t>({block.size(), pass.size - at, pass.budget > 0 ? pass.budget : kBlock}));
    const std::optional<size_t> got = pass.reader.ReadAt(at, block.data(), want);
    if (!got || *got == 0) return false;  // an error, or the file shrank meanwhile
    const bool pastBudget = pass.budget == 0;
    const uint64_t blockStart = at;
    at += *got;
    pass.budget -= std::min(pass.budget, *got);
    std::string_view rest(block.data(), *got);
    while (!rest.empty()) {
      if (pastBudget && pass.line.empty() && !skipping_) return false;  // the line is done
      const size_t lf = rest.find('\n');
      if (skipping_) {
        if (lf == std::string_view::npos) break;
        skipping_ = false;
        pos_ = blockStart + static_cast<uint64_t>(rest.data() - block.data()) + lf + 1;
        rest.remove_prefix(lf + 1);
        continue;
      }
      if (overlongLine(pass.line.size() + std::min(lf, rest.size()))) {
        startSkipping(pass);  // a line and its LF must fit the limit
        continue;
      }
      if (lf == std::string_view::npos) {
        pass.line.append(rest);
        break;
      }
      std::string_view line = rest.substr(0, lf);
      if (!pass.line.empty()) line = pass.line.append(line);
      takeLine(line, pass);
      pass.line.clear();
      rest.remove_prefix(lf + 1);
    }
    if (skipping_) skipTo_ = at;
  }
  return at >= pass.size;
}

void PlaylistCursor::startSkipping(Pass& pass) {
  skipping_ = true;
  pass.line.clear();
  if (++longLines_ > longTold_) {
    longTold_ = longLines_;
    ++pass.step.longLines;
  }
}

void PlaylistCursor::takeLine(std::string_view line, Pass& pass) {
  pass.made.clear();
  parser_.Feed(line, pass.made);
  pos_ += line.size() + 1;
  identify(anchor_, sameAnchor_, pass);
  deal(made_, mark_ && pos_ <= mark_->end, pass);
  made_ += pass.made.size();
}

void PlaylistCursor::takeLastLine(uint64_t size, Pass& pass) {
  // On copies, so that the line is read again, whole, once its line end comes.
  PlaylistParser copy = parser_;
  pass.made.clear();
  copy.Feed(wholeCharacters(pass.line), pass.made);
  text::Time anchor = anchor_;
  std::unordered_map<std::string, uint32_t> sameAnchor = sameAnchor_;
  identify(anchor, sameAnchor, pass);
  deal(made_, mark_ && size <= mark_->end, pass);
}

void PlaylistCursor::identify(text::Time& anchor,
                              std::unordered_map<std::string, uint32_t>& sameAnchor,
                              Pass& pass) const {
  pass.identified.clear();
  for (music::Track& t : pass.made) {
    if (!t.PlayedAt.isZero() && t.PlayedAt != anchor) {
      anchor = t.PlayedAt;
      sameAnchor.clear();
    }
    uint32_t& repeat = sameAnchor[t.Title + '\x1F' + t.Artist];
    pass.identified.push_back(Entry{std::move(t), anchor, repeat++});
  }
}

void PlaylistCursor::deal(size_t first, bool handled, Pass& pass) {
  for (size_t i = 0; i < pass.identified.size(); ++i) {
    const size_t index = first + i;
    if (index < dealt_) continue;
    dealt_ = index + 1;
    Entry& e = pass.identified[i];
    e.index = index;
    e.handled = hold_ || handled;
    pass.take(e);
  }
}

}  // namespace history
