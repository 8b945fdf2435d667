#include "src/packed_words.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Sorts packed words a byte at a time from the lowest, skipping the bytes
// in which all of them agree. One pass counts every byte's values.
void RadixSort(std::vector<Packed>* words) {
  constexpr int kBytes = sizeof(Packed);
  std::array<std::array<size_t, 256>, kBytes> counts{};
  for (Packed word : *words) {
#pragma GCC unroll 8
    for (int b = 0; b < kBytes; ++b) ++counts[b][(word >> (8 * b)) & 0xFF];
  }
  std::vector<Packed> scratch(words->size());
  for (int b = 0; b < kBytes; ++b) {
    std::array<size_t, 256>& count = counts[b];
    const int shift = 8 * b;
    if (count[(words->front() >> shift) & 0xFF] == words->size()) continue;
    // From how many words have each value to where the first of them goes.
    size_t next = 0;
    for (size_t& slot : count) next += std::exchange(slot, next);
    for (Packed word : *words) scratch[count[(word >> shift) & 0xFF]++] = word;
    words->swap(scratch);
  }
}

}  // namespace

std::string Unpack(Packed packed) {
  // The first byte lies highest, below the length; shifted out one by one,
  // whatever the machine's byte order.
  std::string word(PackedLength(packed), '\0');
  for (size_t k = 0; k < word.size(); ++k) word[k] = static_cast<char>((packed >> (48 - 8 * k)) & 0xFF);
  return word;
}

void PackedSet::insert(Packed word) {
  if (word == 0) {
    has_empty_ = true;
    return;
  }
  const uint64_t hash = Hash(word);
  // The top bits: the low ones are alike for all words of up to six letters.
  Packed& recent = recent_[hash >> (64 - __builtin_ctzll(kRecent))];
  if (recent == word) return;
  recent = word;
  Place(word);
}

void PackedSet::Merge(const PackedSet& other) {
  has_empty_ = has_empty_ || other.has_empty_;
  for (Packed word : other.slots_)
    if (word != 0) Place(word);
}

void PackedSet::Place(Packed word) {
  if (4 * (size_ + 1) > 3 * slots_.size()) Grow();
  size_t at = static_cast<size_t>(Hash(word) >> shift_);
  while (slots_[at] != 0 && slots_[at] != word) at = (at + 1) & (slots_.size() - 1);
  if (slots_[at] == 0) {
    slots_[at] = word;
    ++size_;
  }
}

std::vector<Packed> PackedSet::Sorted() const {
  std::vector<Packed> words;
  words.reserve(size_ + 1);
  if (has_empty_) words.push_back(0);
  for (Packed word : slots_)
    if (word != 0) words.push_back(word);
  if (!words.empty()) RadixSort(&words);
  return words;
}

void PackedSet::Grow() {
  std::vector<Packed> old(slots_.empty() ? kFirstSlots : std::max(kLargeSlots, slots_.size() * 2));
  old.swap(slots_);
  shift_ = 64 - __builtin_ctzll(slots_.size());
  size_ = 0;
  for (Packed word : old)
    if (word != 0) Place(word);
}
