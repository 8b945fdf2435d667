// A press of the generate button apart from the window: from the keyword,
// the position code and the letter count to the names to write, one per
// line, with the word list fetched from the address the caller gives. No
// toolkit here; the window reads its controls, hands them in, and writes
// the lines of the Names it gets back.
//
// A Names owns its keyword and words. Its size is known to be within
// kMaxNamesText before anything is written.
#ifndef DOMAIN_NAMES_SRC_APP_PRESS_H_
#define DOMAIN_NAMES_SRC_APP_PRESS_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/http/http_response.h"
#include "src/words/concurrent_word_order.h"
#include "src/words/words.h"
#include "util/result.h"

namespace app {

// The position codes: the keyword in front of each word (radio button
// 前置), or behind it (后置).
inline constexpr char kKeywordInFront[] = "1";
inline constexpr char kKeywordBehind[] = "2";

// The most text one press may write. The largest list the served word list
// gives, with a ten-letter keyword, is some 40 times smaller; beyond this a
// pasted text as keyword would freeze the window and exhaust memory.
inline constexpr size_t kMaxNamesText = size_t{64} << 20;

// What a press says when the lines could not be written for want of
// memory (Names::ForEachLineFromTheLast() throwing std::bad_alloc).
inline constexpr char kNoMemoryForTheLines[] = "Could not write the names: the program ran out of memory.";

// What a press reads from the window.
struct PressInput {
  std::string keyword;                  // used exactly as typed
  std::optional<std::string> position;  // kKeywordInFront, kKeywordBehind, or none
  std::string letter_count;             // "0" to "6"
};

// The lines of one press: the keyword joined to each word, on the side the
// position code says; none at all without a code. They are given from the
// last to the first, as a text area fills fastest (toolkit::TextPrepender),
// and the words are put in order beside the caller, the shorter ones while
// the last lines are being written.
class Names {
 public:
  Names(std::string keyword, std::optional<std::string> position, words::WordGroups words);

  // Calls `write(before, after)` for each line, from the last to the
  // first; the line is `before`, `after` and a line feed. Throws
  // std::bad_alloc if there is no memory to put the words in order.
  template <typename Write>
  void ForEachLineFromTheLast(Write&& write) const {
    if (!words_) return;
    const bool in_front = position_ == kKeywordInFront;
    for (size_t k = words_->size(); k-- > 0;) {
      const std::vector<std::string>& group = words_->Group(k);
      for (auto word = group.rbegin(); word != group.rend(); ++word) {
        if (in_front)
          write(std::string_view(keyword_), std::string_view(*word));
        else
          write(std::string_view(*word), std::string_view(keyword_));
      }
    }
  }

  // The number of lines, and their bytes in all, line feeds included. Both
  // put every word in order first.
  size_t lines() const;
  size_t text_size() const;

  // At least text_size(), known before any word is put in order.
  size_t most_text_size() const;

 private:
  std::string keyword_;
  std::optional<std::string> position_;
  std::unique_ptr<words::ConcurrentWordOrder> words_;  // none without a position code
};

// Fetches the word list at `address`, within `limits`, and makes the names
// for `input`: one for each word of at most the letter count's code points.
// Fails with a sentence if the letter count is no whole number, if the
// fetch fails or the markup is not UTF-8, or if the names would be more
// than kMaxNamesText bytes of text, or if memory runs out.
util::Result<Names> MakeNames(const std::string& address, const PressInput& input, const http::HttpLimits& limits = {});

}  // namespace app

#endif  // DOMAIN_NAMES_SRC_APP_PRESS_H_
