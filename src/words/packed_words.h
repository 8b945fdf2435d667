// Short plain-ASCII words as single numbers, and a set of them. Most words a
// press keeps are such words, and numbers hash, compare and sort far faster
// than strings.
//
// Internal to the word pipeline; tests reach it only through Words().
#ifndef DOMAIN_NAMES_SRC_WORDS_PACKED_WORDS_H_
#define DOMAIN_NAMES_SRC_WORDS_PACKED_WORDS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace words {

// A plain-ASCII word of at most kMaxPacked bytes packed into one number
// whose order is the order of words by length, then by code point: its
// length in the top byte, then its bytes from the next one down.
using Packed = uint64_t;
inline constexpr size_t kMaxPacked = 7;

// The number of bytes of a packed word.
constexpr size_t PackedLength(Packed packed) { return static_cast<size_t>(packed >> 56); }

// Packs `word`, lower-cased; sets *number to whether it is made only of
// digits. Where the 8 bytes from word.data() lie before `readable_end`, it
// reads them at once and works on all of them together.
// REQUIRES: `word` is plain ASCII of at most kMaxPacked bytes, and ends at
// or before `readable_end`.
inline Packed PackLowerCase(std::string_view word, const char* readable_end, bool* number);

// Packs `word` as above, reading only its own bytes.
inline Packed PackLowerCase(std::string_view word, bool* number) {
  return PackLowerCase(word, word.data() + word.size(), number);
}

// The bucket of the packed words of one length and one first byte: the
// packed word's top two bytes, the length times 256 plus the first byte.
// Buckets come in the order of the words they hold.
inline constexpr size_t kPackedBuckets = (kMaxPacked + 1) << 8;
constexpr size_t PackedBucket(Packed packed) { return static_cast<size_t>(packed >> 48); }

// The word that `packed` holds.
std::string Unpack(Packed packed);

// A set of packed words, kept as a list that may repeat a word: appending
// costs far less than finding a word's place in a hash table, and most
// short tokens of a word list are new words. A word that comes again soon
// after is caught by a small table of recent words; when the list fills
// its room, the repeats are dropped, so its room is at most four times its
// distinct words, or the room a large English list needs where that is
// more. Those left go when each length's words are put in order
// (SortDistinct).
class PackedSet {
 public:
  void insert(Packed word);

  // Inserts each word of `other`.
  void Merge(const PackedSet& other);

  // The words, those of each length and first byte apart (indexed by
  // PackedBucket()), in no order and perhaps repeated; the set is left
  // empty. The buckets come in the words' order.
  std::vector<std::vector<Packed>> TakeByBucket();

 private:
  // Appends `word` to the list, first making room if it is full.
  void Append(Packed word);
  void MakeRoom();

  static uint64_t Hash(Packed word) { return word * 0x9E3779B97F4A7C15ull; }

  static constexpr size_t kRecent = 256;
  // The list's room, in words. It starts small, made at the first word;
  // once that is outgrown the list is a large one, and it goes straight to
  // room for the short words of a large English list, so that it is not
  // copied again and again as it fills.
  static constexpr size_t kFirstRoom = 1 << 12;
  static constexpr size_t kLargeRoom = 1 << 17;
  // The same few words ("s" of every "'s") come again and again; a small
  // table of recent words, each of them in the list, answers them.
  std::array<Packed, kRecent> recent_{};
  std::vector<Packed> words_;  // never the empty word, which packs to 0
  bool has_empty_ = false;
};

// Puts `words` in ascending order and drops the repeats. Throws
// std::bad_alloc.
void SortDistinct(std::vector<Packed>* words);

// Implementation details follow; clients should ignore them.

namespace packed_words_internal {

// `byte` in each of a word's eight bytes.
constexpr uint64_t EachByte(uint8_t byte) { return 0x0101010101010101ull * byte; }

// The top bit of each byte of `bytes` that lies in [low, high].
// REQUIRES: every byte of `bytes` is below 0x80, so no sum carries into the
// next byte.
constexpr uint64_t BytesWithin(uint64_t bytes, uint8_t low, uint8_t high) {
  const uint64_t at_least_low = bytes + EachByte(static_cast<uint8_t>(0x80 - low));
  const uint64_t above_high = bytes + EachByte(static_cast<uint8_t>(0x80 - high - 1));
  return at_least_low & ~above_high & EachByte(0x80);
}

}  // namespace packed_words_internal

inline Packed PackLowerCase(std::string_view word, const char* readable_end, bool* number) {
  using namespace packed_words_internal;
  const size_t length = word.size();
  *number = false;
  if (length == 0) return 0;
  // The word's bytes, the first in the lowest byte, the rest zero. Where 8
  // bytes can be read, all are shifted in and the extra ones masked off: the
  // compiler makes one load of the eight shifts (and a byte swap where the
  // machine is big-endian), the same code whatever the byte order.
  uint64_t bytes = 0;
  if (readable_end - word.data() >= 8) {
    const auto* s = reinterpret_cast<const uint8_t*>(word.data());
    bytes = uint64_t{s[0]} | uint64_t{s[1]} << 8 | uint64_t{s[2]} << 16 | uint64_t{s[3]} << 24 | uint64_t{s[4]} << 32 |
            uint64_t{s[5]} << 40 | uint64_t{s[6]} << 48 | uint64_t{s[7]} << 56;
    bytes &= ~uint64_t{0} >> (64 - 8 * length);
  } else {
    for (size_t k = 0; k < length; ++k) bytes |= uint64_t{static_cast<uint8_t>(word[k])} << (8 * k);
  }
  const uint64_t word_bytes = EachByte(0x80) >> (64 - 8 * length);
  *number = BytesWithin(bytes, '0', '9') == word_bytes;
  // A-Z gain the 0x20 bit that makes them a-z.
  bytes |= BytesWithin(bytes, 'A', 'Z') >> 2;
  // The first byte goes highest, below the length.
  return (static_cast<Packed>(length) << 56) | (__builtin_bswap64(bytes) >> 8);
}

}  // namespace words

#endif  // DOMAIN_NAMES_SRC_WORDS_PACKED_WORDS_H_
