// The word pipeline: from the serialised word-list document to the words a
// press writes, in the order it writes them.
//
//   decode (strict UTF-8) -> split on the separators -> lower-case ->
//   distinct, in code-point order -> by length, numbers dropped
//
// No toolkit, no network: Words() is a pure function over a string, and a
// WordCollector does the same over a document that arrives in pieces. All
// the steps run in one pass over the text. Texts are UTF-8 throughout, and
// a length is a count of code points.
#ifndef DOMAIN_NAMES_SRC_WORDS_WORDS_H_
#define DOMAIN_NAMES_SRC_WORDS_WORDS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "src/words/separators.h"
#include "util/result.h"

namespace words {

// No limit on the length of the words Words() keeps.
inline constexpr size_t kAnyLength = std::numeric_limits<size_t>::max();

// The words of the serialised `document` in the order a press writes them:
// the tokens between separators, lower-cased (Unicode's default full
// mapping), each once, ordered by length and then by code point, without
// the tokens made only of digits, and only those of at most `max_length`
// code points. The empty token counts as a word. Fails, naming the byte
// offset, if `document` is not well-formed UTF-8.
util::Result<std::vector<std::string>> Words(std::string_view document, size_t max_length = kAnyLength);

// The words of a finished pass grouped by their length and first byte, each
// group put in order only when it is taken: a caller may write the longest
// words while another thread puts the shorter ones in order. Owns its words.
class WordGroups {
 public:
  // The number of groups. The words of group k are all of one length, and
  // come after those of group k - 1 in the order Words() gives.
  size_t size() const { return groups_.size(); }

  // At most how many words the groups hold, and how many bytes they make: a
  // group may hold a word more than once until it is taken.
  size_t most_words() const;
  size_t most_bytes() const;

  // The distinct words of group k, in code-point order; the group is left
  // empty. Threads may take different groups at once. Throws std::bad_alloc,
  // and then leaves the group as it was.
  // REQUIRES: k < size(), and group k has not been taken.
  std::vector<std::string> Take(size_t k);

  // The words of every group, one group after another.
  // REQUIRES: no group has been taken.
  std::vector<std::string> TakeAll();

 private:
  friend class WordCollector;
  struct Group {
    size_t length = 0;                // in code points
    std::vector<uint64_t> packed;     // plain ASCII words, packed; may repeat
    std::vector<std::string> others;  // distinct, in order
  };
  std::vector<Group> groups_;
};

// The words of `groups` in order, or the error of a failed pass.
util::Result<std::vector<std::string>> AllInOrder(util::Result<WordGroups> groups);

// The words of a document given piece by piece, as Words() gives them for
// the whole: a character, or a "; ", may be cut between two pieces. Holds
// only the short tokens it keeps and the unfinished end of the text.
class WordCollector {
 public:
  explicit WordCollector(size_t max_length = kAnyLength);

  // A collector for the text that follows the first `offset` bytes of a
  // document, for when those bytes end where a token starts: the byte
  // offsets it reports count from the document's start.
  WordCollector(size_t max_length, uint64_t offset);
  ~WordCollector();
  WordCollector(const WordCollector&) = delete;
  WordCollector& operator=(const WordCollector&) = delete;

  // Takes the next piece of the document. Returns false once the document
  // is known not to be well-formed UTF-8; later pieces are then ignored.
  bool Add(std::string_view piece);

  // The words of all the pieces, in the order Words() gives. Fails as
  // Words() does, also when the document ends inside a character.
  util::Result<std::vector<std::string>> Finish();

  // Finish(), with the words grouped by length and not yet in order.
  util::Result<WordGroups> FinishInGroups();

  // Takes over what `next` found, as though this collector had been given
  // the text that `next` was given. Returns false and takes nothing unless
  // that is the same: `next` was made for the offset where this one's text
  // ends, and that text ends where a token starts (after a separator).
  // When this one's text is ill-formed, `next` adds nothing to it.
  // REQUIRES: the two have the same max_length.
  bool Append(WordCollector&& next);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace words

#endif  // DOMAIN_NAMES_SRC_WORDS_WORDS_H_
