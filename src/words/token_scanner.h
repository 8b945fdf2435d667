// The scanner under Words(): finds the tokens between separators in UTF-8
// text and checks the text is well-formed on the way. It looks at 16 bytes
// at a time, since most bytes are ASCII letters inside a word, and where 64
// bytes hold only ASCII it finds the short tokens among them from the
// separators' bits alone: a press keeps only words of a few letters, and
// most of a word list's tokens are longer.
//
// Internal to the word pipeline; tests reach it only through Words().
#ifndef DOMAIN_NAMES_SRC_WORDS_TOKEN_SCANNER_H_
#define DOMAIN_NAMES_SRC_WORDS_TOKEN_SCANNER_H_

#include <unicode/utf8.h>

// The 16-byte test runs on SSE2; elsewhere, and in a build that asks for
// it (cmake -DPORTABLE_SCANNER=ON), a byte at a time with the same table.
#if defined(__SSE2__) && !defined(TOKEN_SCANNER_PORTABLE)
#define TOKEN_SCANNER_SSE2 1
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "src/words/separators.h"

namespace words {

namespace token_scanner {

// What a byte is to the scanner.
enum ByteClass : uint8_t { kWordByte, kSeparatorByte, kBeyondAscii };

// The one separator of two characters; the scanner tries it where it finds
// its first, itself a separator tried later.
inline constexpr std::string_view kSemicolonBlank = "; ";

constexpr std::array<ByteClass, 256> MakeByteClasses() {
  std::array<ByteClass, 256> table{};
  for (std::string_view separator : kSeparators)
    if (separator.size() == 1) table[static_cast<unsigned char>(separator[0])] = kSeparatorByte;
  for (int b = 0x80; b < 0x100; ++b) table[b] = kBeyondAscii;
  return table;
}

// The class of every byte, from kSeparators.
inline constexpr std::array<ByteClass, 256> kByteClass = MakeByteClasses();

// A three-byte UTF-8 sequence as its code point.
constexpr char32_t DecodeThreeBytes(std::string_view s) {
  return (static_cast<char32_t>(static_cast<unsigned char>(s[0]) & 0x0F) << 12) |
         (static_cast<char32_t>(static_cast<unsigned char>(s[1]) & 0x3F) << 6) |
         static_cast<char32_t>(static_cast<unsigned char>(s[2]) & 0x3F);
}

constexpr size_t CountWideSeparators() {
  size_t count = 0;
  for (std::string_view separator : kSeparators) count += separator.size() == 3;
  return count;
}

// The separators beyond ASCII (quotation marks, the em dash), as code points.
inline constexpr auto kWideSeparators = [] {
  std::array<char32_t, CountWideSeparators()> wide{};
  size_t k = 0;
  for (std::string_view separator : kSeparators)
    if (separator.size() == 3) wide[k++] = DecodeThreeBytes(separator);
  return wide;
}();

// The scanner knows three kinds of separator: one ASCII byte, one
// three-byte character, and "; " before ";".
constexpr bool SeparatorsAreOfKnownKinds() {
  bool semicolon_blank_seen = false;
  for (std::string_view separator : kSeparators) {
    if (separator == kSemicolonBlank) {
      semicolon_blank_seen = true;
    } else if (separator == kSemicolonBlank.substr(0, 1)) {
      if (!semicolon_blank_seen) return false;
    } else if (separator.size() == 1) {
      if (static_cast<unsigned char>(separator[0]) >= 0x80) return false;
    } else if (separator.size() != 3 || (static_cast<unsigned char>(separator[0]) & 0xF0) != 0xE0) {
      return false;
    }
  }
  return semicolon_blank_seen;
}
static_assert(SeparatorsAreOfKnownKinds());

inline bool IsWideSeparator(UChar32 c) {
  return std::find(kWideSeparators.begin(), kWideSeparators.end(), static_cast<char32_t>(c)) != kWideSeparators.end();
}

// The vector test below finds the bytes where the scanner has work to do
// (separators and bytes beyond ASCII) by rows of the ASCII table: all of
// 0x20-0x2F but one byte, 0x3A-0x3F but one byte, and four lone bytes
// elsewhere. Those bytes are worked out here from kByteClass. Separators
// that leave a row other than one word byte fail the static_asserts below,
// and other than four lone ones the SSE2 path's; the vector test then
// needs another shape.

// How many of the bytes from `first` to `last` are word bytes.
constexpr int CountWordBytes(int first, int last) {
  int count = 0;
  for (int b = first; b <= last; ++b) count += kByteClass[b] == kWordByte;
  return count;
}

// The first word byte from `first` to `last`; NUL if there is none.
constexpr char FirstWordByte(int first, int last) {
  for (int b = first; b <= last; ++b)
    if (kByteClass[b] == kWordByte) return static_cast<char>(b);
  return '\0';
}

static_assert(CountWordBytes(0x20, 0x2F) == 1, "the vector test leaves out exactly one byte of 0x20-0x2F");
static_assert(CountWordBytes(0x3A, 0x3F) == 1, "the vector test leaves out exactly one byte of 0x3A-0x3F");
// The one word byte of each row.
inline constexpr char kNotInRow2 = FirstWordByte(0x20, 0x2F);
inline constexpr char kNotInRow3 = FirstWordByte(0x3A, 0x3F);

// Whether ASCII byte `b` is a separator outside the two rows.
constexpr bool IsLoneSpecial(int b) {
  return kByteClass[b] == kSeparatorByte && (b & 0xF0) != 0x20 && !(b >= 0x3A && b <= 0x3F);
}

// How many separators stand outside the two rows.
constexpr size_t CountLoneSpecials() {
  size_t count = 0;
  for (int b = 0; b < 0x80; ++b) count += IsLoneSpecial(b);
  return count;
}

// The separators outside the two rows, in byte order.
inline constexpr auto kLoneSpecials = [] {
  std::array<char, CountLoneSpecials()> lone{};
  size_t k = 0;
  for (int b = 0; b < 0x80; ++b)
    if (IsLoneSpecial(b)) lone[k++] = static_cast<char>(b);
  return lone;
}();

// The vector test for one byte.
constexpr bool VectorFindsSpecial(uint8_t b) {
  if (b >= 0x80) return true;
  if ((b & 0xF0) == 0x20) return b != kNotInRow2;
  if ((b & 0xF0) == 0x30 && b > 0x39) return b != kNotInRow3;
  return std::find(kLoneSpecials.begin(), kLoneSpecials.end(), static_cast<char>(b)) != kLoneSpecials.end();
}

constexpr bool VectorTestMatchesTheTable() {
  for (int b = 0; b < 256; ++b)
    if (VectorFindsSpecial(static_cast<uint8_t>(b)) != (kByteClass[b] != kWordByte)) return false;
  return true;
}
static_assert(VectorTestMatchesTheTable(), "the vector test must find exactly the separators and non-ASCII");

// Where the scanner has work to do in up to 64 bytes, a bit for each byte.
struct BlockBytes {
  // Separators and bytes beyond ASCII.
  uint64_t special = 0;
  // Of those, the ones that take more than a look: bytes beyond ASCII, and
  // the ";" that may begin "; ".
  uint64_t complex = 0;
};

constexpr bool IsComplexByte(uint8_t b) { return b >= 0x80 || b == static_cast<uint8_t>(kSemicolonBlank[0]); }

#ifdef TOKEN_SCANNER_SSE2
// The special and complex bytes among the 16 bytes at `s`, as the low bits.
inline BlockBytes ClassifySixteenBytes(const uint8_t* s) {
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i row = _mm_and_si128(b, _mm_set1_epi8(static_cast<char>(0xF0)));
  auto is = [&](char c) { return _mm_cmpeq_epi8(b, _mm_set1_epi8(c)); };
  __m128i special = _mm_andnot_si128(is(kNotInRow2), _mm_cmpeq_epi8(row, _mm_set1_epi8(0x20)));
  special =
      _mm_or_si128(special, _mm_andnot_si128(is(kNotInRow3), _mm_and_si128(_mm_cmpeq_epi8(row, _mm_set1_epi8(0x30)),
                                                                           _mm_cmpgt_epi8(b, _mm_set1_epi8('9')))));
  static_assert(kLoneSpecials.size() == 4);
  special = _mm_or_si128(_mm_or_si128(special, _mm_or_si128(is(kLoneSpecials[0]), is(kLoneSpecials[1]))),
                         _mm_or_si128(is(kLoneSpecials[2]), is(kLoneSpecials[3])));
  // Bytes beyond ASCII have their top bit set already.
  return BlockBytes{static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(special, b))),
                    static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(is(kSemicolonBlank[0]), b)))};
}
#endif

// The special and complex bytes among the `count` bytes at `s`.
// REQUIRES: count <= 64.
inline BlockBytes ClassifyBytes(const uint8_t* s, size_t count) {
  BlockBytes bytes;
  size_t k = 0;
#ifdef TOKEN_SCANNER_SSE2
  auto add = [&](size_t at) {
    const BlockBytes sixteen = ClassifySixteenBytes(s + at);
    bytes.special |= sixteen.special << at;
    bytes.complex |= sixteen.complex << at;
  };
  if (count == 64) {
    // All but the text's last block, written out: a loop's end here would
    // be mispredicted once a block.
    add(0);
    add(16);
    add(32);
    add(48);
    return bytes;
  }
  for (; k + 16 <= count; k += 16) add(k);
#endif
  for (; k < count; ++k) {
    if (kByteClass[s[k]] != kWordByte) bytes.special |= uint64_t{1} << k;
    if (IsComplexByte(s[k])) bytes.complex |= uint64_t{1} << k;
  }
  return bytes;
}

// For separators at the bits of `separators`, the bits at which a token of
// at most `limit` bytes that begins behind one of them would end: those
// with a separator among the `limit` + 1 bits below.
inline uint64_t ShortTokenEnds(uint64_t separators, size_t limit) {
  if (limit >= 63) return ~uint64_t{0};
  // Spread each separator over the bits above it, `limit` + 1 in all,
  // doubling the reach each time.
  uint64_t spread = separators;
  for (size_t reach = 1; reach < limit + 1;) {
    const size_t step = std::min(reach, limit + 1 - reach);
    spread |= spread << step;
    reach += step;
  }
  return spread << 1;
}

// A token between separators, with its length in code points.
struct Token {
  std::string_view text;
  size_t code_points;
  bool ascii() const { return code_points == text.size(); }
};

// Where a scan stopped.
struct ScanEnd {
  // The offset of the first ill-formed sequence, or -1.
  int64_t ill_formed_at = -1;
  // Where the token that the text ends in begins, and where the bytes begin
  // that cannot be decided before more text comes (a character cut short,
  // a ";" that may be followed by a blank). The token's complete characters
  // lie between the two, and `token_code_points` counts them.
  size_t token_start = 0;
  size_t undecided = 0;
  size_t token_code_points = 0;
};

// The number of bytes of the UTF-8 sequence whose first byte is `lead`, or 1
// for a byte that starts none.
inline size_t SequenceLength(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

// Validates `text` as UTF-8 and calls `on_token` for every token between
// separators that ends in it, in order; it may leave out tokens of more
// than `short_limit` code points, but never the first. When `last` is
// false, more text follows: the token at the end is not reported, and the
// scan stops before bytes it cannot yet decide. Nothing is reported after
// an ill-formed sequence. REQUIRES: text.size() <= INT32_MAX.
template <typename OnToken>
ScanEnd ScanTokens(std::string_view text, bool last, size_t short_limit, OnToken&& on_token) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  size_t i = 0;  // where the scan resumes; bytes before it are done
  size_t start = 0;
  // Bytes of the current token that are not the first of their character.
  size_t trailing = 0;
  auto stop_undecided = [&](size_t at) { return ScanEnd{-1, start, at, at - start - trailing}; };
  for (size_t block = 0; block < n; block += 64) {
    const BlockBytes bytes = ClassifyBytes(s + block, std::min<size_t>(64, n - block));
    uint64_t mask = bytes.special;
    // With only one-byte separators, and plain ASCII between them, the
    // tokens are the runs between the bits, and only the short ones are
    // visited; unless the block begins inside a "; " read already.
    if (bytes.complex == 0 && i <= block) {
      if (mask == 0) continue;
      // The first token may have begun in an earlier block.
      const auto first = static_cast<size_t>(__builtin_ctzll(mask));
      on_token(Token{std::string_view(text.data() + start, block + first - start), block + first - start - trailing});
      for (uint64_t ends = mask & (mask - 1) & ShortTokenEnds(mask, short_limit); ends != 0; ends &= ends - 1) {
        const auto end = static_cast<size_t>(__builtin_ctzll(ends));
        const auto begin = static_cast<size_t>(64 - __builtin_clzll(mask & ((uint64_t{1} << end) - 1)));
        on_token(Token{std::string_view(text.data() + block + begin, end - begin), end - begin});
      }
      start = i = block + 64 - static_cast<size_t>(__builtin_clzll(mask));
      trailing = 0;
      continue;
    }
    for (; mask != 0; mask &= mask - 1) {
      const size_t at = block + static_cast<size_t>(__builtin_ctzll(mask));
      if (at < i) continue;  // inside a character or separator already read
      i = at;
      if (kByteClass[s[i]] == kSeparatorByte) {
        ++i;
        if (s[at] == kSemicolonBlank[0]) {
          if (i == n && !last) return stop_undecided(at);
          if (i < n && s[i] == kSemicolonBlank[1]) ++i;
        }
      } else {
        if (!last && at + SequenceLength(s[at]) > n) return stop_undecided(at);
        auto next = static_cast<int32_t>(at);
        UChar32 cp;
        U8_NEXT(s, next, static_cast<int32_t>(n), cp);
        if (cp < 0) return ScanEnd{static_cast<int64_t>(at)};
        i = static_cast<size_t>(next);
        if (!IsWideSeparator(cp)) {
          trailing += i - at - 1;
          continue;
        }
      }
      on_token(Token{std::string_view(text.data() + start, at - start), at - start - trailing});
      start = i;
      trailing = 0;
    }
  }
  if (!last) return stop_undecided(n);
  on_token(Token{text.substr(start), n - start - trailing});
  return ScanEnd{-1, n, n, 0};
}

}  // namespace token_scanner

}  // namespace words

#endif  // DOMAIN_NAMES_SRC_WORDS_TOKEN_SCANNER_H_
