#include "src/words/packed_words.h"

#include <algorithm>
#include <array>
#include <utility>

namespace words {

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

void SortDistinct(std::vector<Packed>* words) {
  if (words->empty()) return;
  RadixSort(words);
  words->erase(std::unique(words->begin(), words->end()), words->end());
}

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
  // The top bits: the low ones are alike for all words of up to six letters.
  Packed& recent = recent_[Hash(word) >> (64 - __builtin_ctzll(kRecent))];
  if (recent == word) return;
  recent = word;
  Append(word);
}

void PackedSet::Merge(const PackedSet& other) {
  has_empty_ = has_empty_ || other.has_empty_;
  for (Packed word : other.words_) Append(word);
}

std::vector<std::vector<Packed>> PackedSet::TakeByBucket() {
  std::vector<std::vector<Packed>> buckets(kPackedBuckets);
  std::array<size_t, kPackedBuckets> counts{};
  for (Packed word : words_) ++counts[PackedBucket(word)];
  for (size_t bucket = 0; bucket < kPackedBuckets; ++bucket) buckets[bucket].reserve(counts[bucket]);
  for (Packed word : words_) buckets[PackedBucket(word)].push_back(word);
  if (has_empty_) buckets[PackedBucket(0)].push_back(0);
  *this = PackedSet();
  return buckets;
}

void PackedSet::Append(Packed word) {
  if (words_.size() == words_.capacity()) MakeRoom();
  words_.push_back(word);
}

void PackedSet::MakeRoom() {
  if (words_.capacity() < kFirstRoom) {
    words_.reserve(kFirstRoom);
  } else if (words_.capacity() < kLargeRoom) {
    words_.reserve(kLargeRoom);
  } else {
    // Full: drop the repeats, and where more than half of it is distinct
    // words, make room for as many again.
    SortDistinct(&words_);
    if (2 * words_.size() > words_.capacity()) words_.reserve(2 * words_.capacity());
  }
}

}  // namespace words
