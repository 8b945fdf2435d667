#include "src/packed_words.h"

#include <algorithm>

namespace {

// Where the `k`th byte of a word sits in its packed form.
constexpr int ByteShift(size_t k) { return static_cast<int>(8 * (kMaxPacked - 1 - k)); }

// Sorts packed words a byte at a time from the lowest, skipping the bytes
// in which all of them agree.
void RadixSort(std::vector<Packed>* words) {
  std::vector<Packed> scratch(words->size());
  for (int shift = 0; shift < 64; shift += 8) {
    size_t count[257] = {};
    for (Packed word : *words) ++count[((word >> shift) & 0xFF) + 1];
    if (count[((words->front() >> shift) & 0xFF) + 1] == words->size()) continue;
    for (int b = 0; b < 256; ++b) count[b + 1] += count[b];
    for (Packed word : *words) scratch[count[(word >> shift) & 0xFF]++] = word;
    words->swap(scratch);
  }
}

}  // namespace

std::string Unpack(Packed packed) {
  std::string word(PackedLength(packed), '\0');
  for (size_t k = 0; k < word.size(); ++k)
    word[k] = static_cast<char>((packed >> ByteShift(k)) & 0xFF);
  return word;
}

PackedSet::PackedSet() : slots_(kFirstSlots), shift_(64 - __builtin_ctzll(kFirstSlots)) {}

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
  std::vector<Packed> old(slots_.size() * 2);
  old.swap(slots_);
  shift_ = 64 - __builtin_ctzll(slots_.size());
  size_ = 0;
  for (Packed word : old)
    if (word != 0) Place(word);
}
