#include "src/words/words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "src/words/separators.h"
#include "testing/words_reference.h"

namespace words {

namespace {

using Texts = std::vector<std::string>;

Texts SplitOk(std::string_view text) {
  auto tokens = reference::Split(text);
  EXPECT_TRUE(tokens.ok()) << tokens.error();
  return tokens.ok() ? tokens.value() : Texts{};
}

Texts WordsOk(std::string_view document, size_t limit = kAnyLength) {
  auto words = Words(document, limit);
  EXPECT_TRUE(words.ok()) << words.error();
  return words.ok() ? words.value() : Texts{};
}

// The steps one at a time, as the single pass of Words() must match.
Texts StepByStep(std::string_view document, size_t limit = kAnyLength) {
  auto words = reference::Words(document, limit);
  EXPECT_TRUE(words.ok()) << words.error();
  return words.ok() ? words.value() : Texts{};
}

// Whether `c` alone is one of the separators.
bool IsOneByteSeparator(char c) {
  return std::find(kSeparators.begin(), kSeparators.end(), std::string_view(&c, 1)) != kSeparators.end();
}

// "(Cat, dog\ncat 42 Ox; a-b)"
const std::string kExample = "(Cat, dog\ncat 42 Ox; a-b)";

TEST(WordsTest, ExampleThroughEachStep) {
  EXPECT_EQ(SplitOk(kExample), (Texts{"", "Cat", "", "dog", "cat", "42", "Ox", "a", "b", ""}));
  Texts lowered;
  for (const std::string& token : SplitOk(kExample)) lowered.push_back(reference::LowerCase(token));
  EXPECT_EQ(lowered, (Texts{"", "cat", "", "dog", "cat", "42", "ox", "a", "b", ""}));
  Texts distinct = reference::DistinctInCodePointOrder(lowered);
  EXPECT_EQ(distinct, (Texts{"", "42", "a", "b", "cat", "dog", "ox"}));
  EXPECT_EQ(reference::OrderByLength(distinct), (Texts{"", "a", "b", "ox", "cat", "dog"}));
  EXPECT_EQ(WordsOk(kExample), (Texts{"", "a", "b", "ox", "cat", "dog"}));
}

TEST(WordsTest, LimitKeepsTheLeadingPart) {
  EXPECT_EQ(WordsOk(kExample, 0), (Texts{""}));
  EXPECT_EQ(WordsOk(kExample, 1), (Texts{"", "a", "b"}));
  EXPECT_EQ(WordsOk(kExample, 2), (Texts{"", "a", "b", "ox"}));
  EXPECT_EQ(WordsOk(kExample, 6), WordsOk(kExample));
}

// Each of the thirty separators cuts "x" from "y", among them the ones a
// reader might not expect: "; " as one, the line feed, the curly quotes and
// the dash.
TEST(SplitTest, EverySeparatorCuts) {
  // The table itself, in its order ("; " before ";"): the one place the
  // tests spell it out.
  const Texts expected = {" ", ",", "; ", "!", "?", "_", ":", "-", ".", "*", "\n", "'", "\"", "‘", "/",
                          "”", "“", "%",  "’", "(", ")", "$", "&", "]", "—", ";",  "#", "[",  "<", ">"};
  ASSERT_EQ(Texts(kSeparators.begin(), kSeparators.end()), expected);
  for (const std::string_view cut : kSeparators) {
    const std::string separator(cut);
    EXPECT_EQ(SplitOk("x" + separator + "y"), (Texts{"x", "y"})) << "separator " << separator;
    EXPECT_EQ(WordsOk("X" + separator + "y"), (Texts{"x", "y"})) << "separator " << separator;
  }
}

// The single pass reads 16 bytes at a time in blocks of 64: each separator,
// and each character beyond ASCII, at every offset of a block and across
// the blocks' edges, must cut (or not) exactly as the reference does.
TEST(WordsTest, EverySeparatorAtEveryOffsetOfABlock) {
  std::vector<std::string> specials(kSeparators.begin(), kSeparators.end());
  for (const char* other : {"+", "=", "\t", "é", "域", "😀", "\xe2\x80\x93", "A", "7"}) specials.push_back(other);
  for (const std::string& special : specials) {
    for (size_t offset = 0; offset < 80; ++offset) {
      const std::string document = std::string(offset, 'a') + special + std::string(150 - offset, 'B');
      EXPECT_EQ(WordsOk(document), StepByStep(document)) << "\"" << special << "\" at " << offset;
    }
  }
}

TEST(SplitTest, Table) {
  struct Case {
    std::string text;
    Texts tokens;
  };
  const Case cases[] = {
      {"", {""}},
      {"a", {"a"}},
      {"a; b", {"a", "b"}},       // "; " is one separator
      {"a;  b", {"a", "", "b"}},  // then the second blank is another
      {"a, b", {"a", "", "b"}},   // a comma and a blank are two
      {";", {"", ""}},
      {"; ", {"", ""}},
      {";;", {"", "", ""}},
      {"<p>", {"", "p", ""}},
      {"a+b=c{d}~e|f", {"a+b=c{d}~e|f"}},  // not separators
      {"a\tb\rc", {"a\tb\rc"}},
      {"x\xe2\x80\x94y\xe2\x80\x93z", {"x", "y\xe2\x80\x93z"}},  // em dash cuts, en dash does not
      {"naïve café", {"naïve", "café"}},
      {"😀-😀", {"😀", "😀"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitOk(c.text), c.tokens) << "text: " << c.text;
    EXPECT_EQ(WordsOk(c.text), StepByStep(c.text)) << "text: " << c.text;
  }
}

TEST(SplitTest, RejectsIllFormedUtf8) {
  const std::string bad[] = {
      "abc\x80",           // lone continuation byte
      "\xc3",              // truncated sequence
      "\xc0\xaf",          // overlong encoding of '/'
      "\xed\xa0\x80",      // encoded surrogate
      "\xf4\x90\x80\x80",  // beyond U+10FFFF
      "\xff",
      "ok ok\xe2\x80",  // truncated em dash at the end
  };
  for (const std::string& text : bad) {
    EXPECT_FALSE(reference::Split(text).ok()) << "accepted: " << testing::PrintToString(text);
    EXPECT_FALSE(Words(text).ok()) << "accepted: " << testing::PrintToString(text);
    EXPECT_FALSE(Words(text, 0).ok()) << "accepted with a limit: " << testing::PrintToString(text);
  }
  EXPECT_NE(Words("ab\xff").error().find("byte 2"), std::string::npos) << Words("ab\xff").error();
  for (const char* good : {"", "plain", "naïve 域名 😀 \xf4\x8f\xbf\xbf"}) {
    EXPECT_TRUE(reference::Split(good).ok()) << good;
    EXPECT_TRUE(Words(good).ok()) << good;
  }
}

TEST(LowerCaseTest, Table) {
  struct Case {
    std::string token, lower;
  };
  const Case cases[] = {
      {"", ""},       {"SUN", "sun"},       {"ÀÉÎ", "àéî"},       {"İ", "i\xcc\x87"},  // one character becomes two
      {"ΣΑΣ", "σας"},                                                                  // final sigma
      {"ǅ", "ǆ"},     {"Straße", "straße"}, {"ABC123", "abc123"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reference::LowerCase(c.token), c.lower) << c.token;
    EXPECT_EQ(WordsOk(c.token), (Texts{c.lower})) << c.token;
  }
}

TEST(LowerCaseTest, AsciiShortcutAgreesWithIcu) {
  std::string all;
  for (char c = 1; c < 127; ++c)
    if (!IsOneByteSeparator(c)) all += c;
  EXPECT_EQ(WordsOk(all), (Texts{reference::LowerCase(all)}));
}

// Words of up to seven ASCII bytes take a shortcut of their own, reading
// eight bytes at once where the text goes on that far. Every byte that is
// not a separator, in words of each such length and one longer, in the
// middle of the text and at its very end, must give what the steps give.
TEST(WordsTest, ShortAsciiWordsAsTheStepsGiveThem) {
  for (char c = 1; c < 127; ++c) {
    if (IsOneByteSeparator(c)) continue;
    for (size_t length = 1; length <= 8; ++length) {
      const std::string repeated(length, c);
      const std::string mixed = std::string(length - 1, 'a') + c;
      for (const std::string& document :
           {repeated + " 0123456789", "x " + repeated, "x " + mixed, mixed + " 0123456789", repeated + ' ' + mixed})
        EXPECT_EQ(WordsOk(document), StepByStep(document)) << "byte " << int{c} << " in \"" << document << "\"";
    }
  }
}

TEST(WordsTest, CaseSpellingsMerge) {
  EXPECT_EQ(WordsOk("Sun sun SUN sUn"), (Texts{"sun"}));
  // A character that lower-cases to two counts as two.
  EXPECT_EQ(WordsOk("İ x", 1), (Texts{"x"}));
  EXPECT_EQ(WordsOk("İ x", 2), (Texts{"x", "i\xcc\x87"}));
}

TEST(WordsTest, NumbersDropped) {
  struct Case {
    std::string document;
    Texts words;
  };
  const Case cases[] = {
      {"2022 b2b 7", {"b2b"}},
      {"٣٤ ०१ ²³", {}},       // Arabic-Indic, Devanagari, superscripts
      {"½ ¾x", {"½", "¾x"}},  // fractions are not digits
      {"Ⅻ", {"ⅻ"}},           // a Roman numeral is a letter number, kept
      {"1a a1 11", {"1a", "a1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(WordsOk(c.document), c.words) << c.document;
  EXPECT_TRUE(reference::IsNumber("²"));
  EXPECT_FALSE(reference::IsNumber(""));
  EXPECT_FALSE(reference::IsNumber("½"));
}

TEST(WordsTest, CodePointOrderWithinALength) {
  // Digits before upper-case-turned-lower before other letters, and
  // non-ASCII after ASCII, by code point rather than by bytes of a locale.
  EXPECT_EQ(WordsOk("zz b2 é a9 ab z ä", 2), (Texts{"z", "ä", "é", "a9", "ab", "b2", "zz"}));
  EXPECT_EQ(WordsOk("\xef\xbd\x81 😀 b"), (Texts{"b", "\xef\xbd\x81", "😀"}));  // U+FF41 < U+1F600
}

TEST(WordsTest, EmptyTokenFirstAndOnlyOnce) {
  EXPECT_EQ(WordsOk(",,a,,"), (Texts{"", "a"}));
  EXPECT_EQ(WordsOk("a"), (Texts{"a"}));  // no separator, no empty token
}

TEST(WordsTest, LongTokensSkippedButStillValidated) {
  // Beyond the limit a token is not lower-cased or kept, but a bad byte in
  // it still fails the whole document.
  EXPECT_EQ(WordsOk("abcdefgh ABC", 3), (Texts{"abc"}));
  EXPECT_FALSE(Words("abcdefgh\xff ABC", 3).ok());
}

TEST(WordsTest, FusedPassMatchesTheSteps) {
  const std::string documents[] = {
      kExample,
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\n<html><body><p>A\nb\nC; d, "
      "e\n</p></body></html>\n",
      "ÀÀ àà Àà İİ ii ΣΑΣ σας 12 ١٢ x\ty a+b",
      "",
      ";;; ; ;  ;",
  };
  for (const std::string& document : documents) {
    EXPECT_EQ(WordsOk(document), StepByStep(document)) << document;
    for (size_t limit = 0; limit <= 6; ++limit)
      EXPECT_EQ(WordsOk(document, limit), StepByStep(document, limit)) << document << " limit " << limit;
  }
}

// Where 64 bytes hold only ASCII and one-byte separators, the pass visits
// only the tokens short enough to keep. Words of every length from none to
// twelve letters, in lines and runs of separators, at every offset of a
// block, must give what the steps give at every limit; also with "; " or a
// letter beyond ASCII in the text, which take the slower way.
TEST(WordsTest, ShortTokensAmongLongOnesAtEveryLimit) {
  std::string words;
  const std::string separators = "\n ,.'-\n\n/(*)";
  for (size_t k = 0; k < 60; ++k) {
    // Mixed case, so that lower-casing is tested too.
    for (size_t letter = 0; letter < k % 13; ++letter)
      words += static_cast<char>((k + letter) % 2 ? 'a' + (k * 7 + letter) % 26 : 'A' + (k * 3 + letter) % 26);
    words += separators[k % separators.size()];
  }
  for (const std::string& variant : {std::string(), std::string("; x"), std::string("é")}) {
    for (size_t offset = 0; offset < 64; ++offset) {
      const std::string document = std::string(offset, 'q') + " " + words + variant + words;
      for (size_t limit : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{6}, size_t{7}, size_t{8},
                           size_t{12}, kAnyLength})
        EXPECT_EQ(WordsOk(document, limit), StepByStep(document, limit))
            << "offset " << offset << ", limit " << limit << ", with \"" << variant << "\"";
    }
  }
}

// Short documents to cut at every offset: inside a character, between ";"
// and its blank, inside a token longer than the limit.
const std::string kDocumentsToCut[] = {
    kExample,
    "a; b;  c;\n;; d ;",
    "Ünïcödé 域名 😀—“quoted” ‘x’ İİ ΣΑΣ",
    "short verylongtokenindeed ab; cd é\xe2\x80\x94x 12 34",
    "ok ok \xe2\x80 bad",  // ill-formed in the middle
    "ends inside a character \xf0\x9f\x98",
};

// A document that arrives in pieces gives the same words, and the same
// failure, wherever it is cut: inside a character, between ";" and its
// blank, inside a token longer than the limit.
TEST(WordCollectorTest, AnyCutGivesTheSameWords) {
  for (const std::string& document : kDocumentsToCut) {
    for (size_t limit : {size_t{0}, size_t{2}, size_t{6}, kAnyLength}) {
      const auto whole = Words(document, limit);
      for (size_t cut = 0; cut <= document.size(); ++cut) {
        for (size_t second_cut = cut; second_cut <= document.size(); second_cut += 3) {
          WordCollector collector(limit);
          collector.Add(std::string_view(document).substr(0, cut));
          collector.Add(std::string_view(document).substr(cut, second_cut - cut));
          collector.Add(std::string_view(document).substr(second_cut));
          const auto pieces = collector.Finish();
          ASSERT_EQ(pieces.ok(), whole.ok()) << document << " cut at " << cut << ", " << second_cut;
          if (whole.ok())
            EXPECT_EQ(pieces.value(), whole.value()) << document << " cut at " << cut << ", " << second_cut;
          else
            EXPECT_EQ(pieces.error(), whole.error()) << document << " cut at " << cut << ", " << second_cut;
        }
      }
    }
  }
}

// Long pieces, such as libxml2 writes a long text in, cut anywhere: the
// words are those of the whole, also when a piece ends inside a word, a
// character, a "; " or a token too long to keep, or when the document goes
// wrong far into a piece.
TEST(WordCollectorTest, LongPiecesCutAnywhereGiveTheSameWords) {
  std::string words_and_more;
  for (int i = 0; i < 40; ++i)
    words_and_more += "Cat" + std::to_string(i) + "; dog—Ünï “x” 2022 b2b ab;  " + std::string(i * 7, 'q') + " ";
  const std::string documents[] = {
      words_and_more,
      words_and_more + "\xff tail",         // ill-formed, far into the last piece
      words_and_more + "ends inside \xe2",  // ends inside a character
  };
  for (const std::string& document : documents) {
    for (size_t limit : {size_t{2}, size_t{6}, kAnyLength}) {
      const auto whole = Words(document, limit);
      for (size_t cut = 0; cut <= document.size(); cut += cut < 600 ? 1 : 97) {
        for (size_t second_cut : {cut, cut + 1, cut + 300, cut + 1000}) {
          second_cut = std::min(second_cut, document.size());
          WordCollector collector(limit);
          collector.Add(std::string_view(document).substr(0, cut));
          collector.Add(std::string_view(document).substr(cut, second_cut - cut));
          collector.Add(std::string_view(document).substr(second_cut));
          const auto pieces = collector.Finish();
          ASSERT_EQ(pieces.ok(), whole.ok()) << "limit " << limit << ", cut at " << cut << ", " << second_cut;
          if (whole.ok())
            ASSERT_EQ(pieces.value(), whole.value()) << "limit " << limit << ", cut at " << cut << ", " << second_cut;
          else
            ASSERT_EQ(pieces.error(), whole.error()) << "limit " << limit << ", cut at " << cut << ", " << second_cut;
        }
      }
    }
  }
}

// Two collectors, one for the text before a cut and one for the text after
// it, joined: wherever Append() takes the second, the words are those of
// the whole, and it takes it at least wherever a separator of one byte
// other than ';' (which "; " begins with) comes just before the cut.
TEST(WordCollectorTest, AppendedAtACutGivesTheWordsOfTheWhole) {
  for (const std::string& document : kDocumentsToCut) {
    for (size_t limit : {size_t{0}, size_t{2}, size_t{6}, kAnyLength}) {
      const auto whole = Words(document, limit);
      for (size_t cut = 0; cut <= document.size(); ++cut) {
        SCOPED_TRACE(document + " cut at " + std::to_string(cut) + ", limit " + std::to_string(limit));
        const std::string_view before = std::string_view(document).substr(0, cut);
        const std::string_view after = std::string_view(document).substr(cut);
        WordCollector collector(limit);
        collector.Add(before);
        WordCollector next(limit, cut);
        next.Add(after.substr(0, after.size() / 2));
        next.Add(after.substr(after.size() / 2));
        if (!collector.Append(std::move(next))) {
          EXPECT_FALSE(cut > 0 && document[cut - 1] != ';' && IsOneByteSeparator(document[cut - 1]))
              << "not taken after a separator";
          continue;
        }
        const auto joined = collector.Finish();
        ASSERT_EQ(joined.ok(), whole.ok());
        if (whole.ok())
          EXPECT_EQ(joined.value(), whole.value());
        else
          EXPECT_EQ(joined.error(), whole.error());
      }
    }
  }
}

TEST(WordCollectorTest, AppendsOnlyWhatFollowsWhereItEnds) {
  WordCollector collector;
  collector.Add("one two ");
  WordCollector elsewhere(kAnyLength, 3);
  elsewhere.Add("three ");
  EXPECT_FALSE(collector.Append(std::move(elsewhere)));
  WordCollector next(kAnyLength, 8);
  next.Add("three");
  ASSERT_TRUE(collector.Append(std::move(next)));
  const auto words = collector.Finish();
  ASSERT_TRUE(words.ok()) << words.error();
  EXPECT_EQ(words.value(), (Texts{"one", "two", "three"}));
}

// The `count` distinct words of `letters` letters a-z that the numbers
// 0, `stride`, 2 * `stride`, ... spell in base 26: scattered, so that a
// word seldom follows the one just before it in order.
// REQUIRES: `stride` is odd and not a multiple of 13, and `count` is at most
// 26 to the power of `letters`.
Texts ScatteredWords(size_t letters, size_t count, uint64_t stride) {
  uint64_t all = 1;
  for (size_t k = 0; k < letters; ++k) all *= 26;
  Texts words;
  for (uint64_t k = 0; k < count; ++k) {
    std::string word(letters, 'a');
    for (uint64_t n = k * stride % all, at = 0; at < letters; n /= 26, ++at) word[at] = static_cast<char>('a' + n % 26);
    words.push_back(word);
  }
  return words;
}

// Many more short tokens than the short words' list has room for, most of
// them seen before but not just before, and some in capitals: the repeats
// are dropped as the list fills, once or again and again, and its room
// grows where most of it is distinct words. Half the words come only
// before the list first fills, so none may be lost there. The same when
// the document is collected in two parts, joined.
TEST(WordsTest, RepeatsFarApartAreDroppedWhateverTheirNumber) {
  const struct {
    const char* what;
    size_t letters, distinct;
    int passes;
  } cases[] = {
      {"a few words, again and again", 3, 17576, 16},
      {"distinct words, more than half the room", 5, 100000, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Texts distinct = ScatteredWords(c.letters, c.distinct, 7919);
    std::string document;
    for (int pass = 0; pass < c.passes; ++pass) {
      const size_t count = pass == 0 ? distinct.size() : distinct.size() / 2;
      for (size_t k = 0; k < count; ++k) {
        std::string spelled = distinct[k];
        if (pass % 2 == 1) std::transform(spelled.begin(), spelled.end(), spelled.begin(), ::toupper);
        document += spelled + (pass % 3 == 2 ? "\n" : " ");
      }
    }
    // The empty token after the last separator comes first.
    Texts expected = distinct;
    expected.push_back("");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(WordsOk(document, c.letters), expected);

    const size_t cut = document.find_first_of(" \n", document.size() / 2) + 1;
    WordCollector collector(c.letters);
    ASSERT_TRUE(collector.Add(std::string_view(document).substr(0, cut)));
    WordCollector rest(c.letters, cut);
    ASSERT_TRUE(rest.Add(std::string_view(document).substr(cut)));
    ASSERT_TRUE(collector.Append(std::move(rest)));
    const auto joined = collector.Finish();
    ASSERT_TRUE(joined.ok()) << joined.error();
    EXPECT_EQ(joined.value(), expected);
  }
}

TEST(WordCollectorTest, ByteByByte) {
  const std::string document = "The Cat; sat—on “the” mat, 2022 b2b İ\n";
  for (size_t limit : {size_t{1}, size_t{3}, kAnyLength}) {
    WordCollector collector(limit);
    for (char c : document) EXPECT_TRUE(collector.Add(std::string_view(&c, 1)));
    const auto words = collector.Finish();
    ASSERT_TRUE(words.ok()) << words.error();
    EXPECT_EQ(words.value(), StepByStep(document, limit)) << "limit " << limit;
  }
}

TEST(WordCollectorTest, StopsAtTheFirstIllFormedPiece) {
  WordCollector collector(6);
  EXPECT_TRUE(collector.Add("good words "));
  EXPECT_FALSE(collector.Add("bad\xff"));
  EXPECT_FALSE(collector.Add("more"));
  const auto words = collector.Finish();
  ASSERT_FALSE(words.ok());
  EXPECT_NE(words.error().find("byte 14"), std::string::npos) << words.error();
}

}  // namespace

namespace {

// Code points, counted as the pipeline counts a word's length.
size_t CodePoints(std::string_view word) {
  return static_cast<size_t>(
      std::count_if(word.begin(), word.end(), [](char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; }));
}

// Each group holds the words of one length and one first byte, no two
// groups the same, and the groups one after another are the words in
// order; the bounds known before they are taken are never under what they
// hold. Packed and other words of one length and first byte are merged in
// one group ("ab" and "aé").
TEST(WordGroupsTest, OneLengthAndFirstByteEachInOrder) {
  const std::string documents[] = {
      kExample,
      "Ünïcödé 域名 😀—“quoted” ‘x’ İİ ΣΑΣ ab zz aé é ä a é; ,, éé ab AB straße STRASSE",
      "short verylongtokenindeed ab; cd é\xe2\x80\x94x 12 34 a a a b b b",
      "",
      "only",
  };
  for (const std::string& document : documents) {
    for (size_t limit : {size_t{0}, size_t{2}, size_t{6}, kAnyLength}) {
      SCOPED_TRACE(document + ", limit " + std::to_string(limit));
      WordCollector collector(limit);
      ASSERT_TRUE(collector.Add(document));
      util::Result<WordGroups> groups = collector.FinishInGroups();
      ASSERT_TRUE(groups.ok()) << groups.error();
      const size_t most_words = groups.value().most_words();
      const size_t most_bytes = groups.value().most_bytes();
      Texts all;
      size_t bytes = 0;
      std::pair<size_t, std::string> last_kind;
      for (size_t k = 0; k < groups.value().size(); ++k) {
        const Texts group = groups.value().Take(k);
        ASSERT_FALSE(group.empty()) << "group " << k;
        // The length, and the first byte (none for the empty word).
        const std::pair<size_t, std::string> kind(CodePoints(group.front()), group.front().substr(0, 1));
        if (k > 0) {
          EXPECT_GT(kind, last_kind) << "group " << k << " after another of its kind or a later one";
        }
        last_kind = kind;
        for (const std::string& word : group) {
          EXPECT_EQ(CodePoints(word), kind.first) << word << " in group " << k;
          EXPECT_EQ(word.substr(0, 1), kind.second) << word << " in group " << k;
          bytes += word.size();
        }
        all.insert(all.end(), group.begin(), group.end());
      }
      EXPECT_EQ(all, WordsOk(document, limit));
      EXPECT_GE(most_words, all.size());
      EXPECT_GE(most_bytes, bytes);
    }
  }
}

}  // namespace

}  // namespace words
