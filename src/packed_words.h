// Short plain-ASCII words as single numbers, and a set of them. Most words a
// press keeps are such words, and numbers hash, compare and sort far faster
// than strings.
//
// Internal to the word pipeline; tests reach it only through Words().
#ifndef DOMAIN_NAMES_PACKED_WORDS_H_
#define DOMAIN_NAMES_PACKED_WORDS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A plain-ASCII word of at most kMaxPacked bytes packed into one number
// whose order is the order of words by length, then by code point: its
// length in the top byte, then its bytes from the next one down.
using Packed = uint64_t;
inline constexpr size_t kMaxPacked = 7;

// The number of bytes of a packed word.
constexpr size_t PackedLength(Packed packed) { return static_cast<size_t>(packed >> 56); }

// Packs `word`, lower-cased; sets *number to whether it is made only of
// digits. REQUIRES: `word` is plain ASCII of at most kMaxPacked bytes.
Packed PackLowerCase(std::string_view word, bool* number);

// The word that `packed` holds.
std::string Unpack(Packed packed);

// A set of packed words: open addressing over a power-of-two table. Most
// short tokens repeat, so keeping each once before sorting pays.
class PackedSet {
 public:
  PackedSet();

  void insert(Packed word);

  // The words, ascending.
  std::vector<Packed> Sorted() const;

 private:
  void Grow();

  static constexpr size_t kRecent = 256;
  static constexpr size_t kFirstSlots = 1 << 12;  // a power of two
  // The same few words ("s" of every "'s") come again and again; a small
  // table of recent words answers them without touching the big one.
  std::array<Packed, kRecent> recent_{};
  std::vector<Packed> slots_;  // 0 marks a free slot
  int shift_;  // from a hash to a slot: 64 - log2 of the table's size
  size_t size_ = 0;
  bool has_empty_ = false;  // the empty word packs to 0
};

#endif  // DOMAIN_NAMES_PACKED_WORDS_H_
