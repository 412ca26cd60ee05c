#include "history/play_keys.h"

#include <string>
#include <string_view>

#include "text/case.h"

namespace history {

namespace {

// FNV-1a, 64 bits.
class Fnv {
 public:
  void add(std::string_view bytes) {
    for (const char c : bytes) addByte(static_cast<unsigned char>(c));
  }
  // With a separator after it, so that "ab" "c" and "a" "bc" differ.
  void addText(std::string_view bytes) {
    add(bytes);
    addByte(0x1F);
  }
  // In lower case, letters A to Z only: cheap, and as much as an edit changes.
  void addLowerText(std::string_view bytes) {
    for (const char c : bytes) addByte(static_cast<unsigned char>(text::asciiLower(c)));
    addByte(0x1F);
  }
  template <typename Number>
  void addNumber(Number n) {
    for (size_t i = 0; i < sizeof n; ++i) addByte(static_cast<uint64_t>(n >> (8 * i)) & 0xFF);
  }
  void addTime(text::Time t) {
    addNumber(t.sec);
    addNumber(t.nsec);
  }
  uint64_t value() const { return hash_; }

 private:
  void addByte(uint64_t b) {
    hash_ ^= b;
    hash_ *= 0x100000001B3;
  }

  uint64_t hash_ = 0xCBF29CE484222325;
};

}  // namespace

uint64_t playKey(const Entry& e) {
  Fnv h;
  h.addText(e.track.Title);
  h.addText(e.track.Artist);
  h.addTime(e.anchor);
  h.addNumber(e.repeat);
  return h.value();
}

uint32_t songKey(const music::Track& t) {
  Fnv h;
  h.addLowerText(t.Title);
  h.addLowerText(t.Artist);
  const uint64_t v = h.value();
  return static_cast<uint32_t>(v ^ (v >> 32));
}

uint64_t placeKey(text::Time anchorBefore, text::Time anchor, uint32_t atAnchor) {
  Fnv h;
  h.addText("place");
  h.addTime(anchorBefore);
  h.addTime(anchor);
  h.addNumber(atAnchor);
  return h.value();
}

bool KeyMemory::Add(uint64_t key) {
  if (!keys_.insert(key).second) return false;
  order_.push_back(key);
  if (order_.size() > most_) {
    keys_.erase(order_.front());
    order_.pop_front();
  }
  return true;
}

}  // namespace history
