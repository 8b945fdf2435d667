#include "src/words/concurrent_word_collector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "src/words/words.h"
#include "testing/cpus.h"

using test_support::OnOneCpu;
using test_support::SeveralCpusAllowed;
using test_support::ThreadsOfThisProcess;
using util::Result;

namespace words {

namespace {

constexpr size_t kBlock = ConcurrentWordCollector::kBlockBytes;
constexpr size_t kBlocks = ConcurrentWordCollector::kBlocks;
constexpr size_t kSplit = ConcurrentWordCollector::kSplitBytes;

// Some blocks' worth of varied text: words in both cases, accented and
// Chinese ones, numbers, every kind of separator (some of several bytes,
// which the blocks then cut), and tokens longer than a block.
std::string LongDocument(size_t blocks) {
  static const char* const kParts[] = {
      "Apple",       "apple",    "Straße", "ÉCOLE",       "日本語",   "2024", "x",       "",       "Ünïcödé", "can't",
      "rock'n'roll", "“quoted”", "a—b",    "semi; colon", "Tab\tbed", "ﬁne",  "ΣΊΣΥΦΟΣ", "e-mail", "42nd"};
  std::string text = "<!DOCTYPE html>\n<html><body><p>";
  uint32_t state = 12345;
  while (text.size() < blocks * kBlock) {
    state = state * 1103515245u + 12345u;
    const uint32_t pick = (state >> 16) % 40;
    if (pick < std::size(kParts)) {
      text += kParts[pick];
    } else if (pick == 39) {
      text += std::string(kBlock + 7, static_cast<char>('a' + state % 26));  // a token over a block long
    } else {
      text += "w" + std::to_string(state % 5000);
    }
    static const char* const kBetween[] = {"\n", " ", ",", "; ", ";", " .", "!?", "“", "”", "‘", "’", "—"};
    text += kBetween[(state >> 8) % std::size(kBetween)];
  }
  return text + "</p></body></html>\n";
}

// The document in pieces of `size` bytes, the last one shorter.
std::vector<std::string_view> Cut(std::string_view document, size_t size) {
  std::vector<std::string_view> pieces;
  for (size_t at = 0; at < document.size(); at += size) pieces.push_back(document.substr(at, size));
  return pieces;
}

// What the collector makes of `document` given in pieces of `size` bytes:
// the words, or the error.
Result<std::vector<std::string>> Collected(std::string_view document, size_t size, size_t limit) {
  ConcurrentWordCollector collector(limit);
  for (std::string_view piece : Cut(document, size))
    if (!collector.Add(piece)) break;
  return collector.Finish();
}

void ExpectSameAsWords(std::string_view document, size_t size, size_t limit) {
  const Result<std::vector<std::string>> expected = Words(document, limit);
  const Result<std::vector<std::string>> collected = Collected(document, size, limit);
  ASSERT_EQ(collected.ok(), expected.ok()) << (collected.ok() ? expected.error() : collected.error());
  if (expected.ok())
    EXPECT_EQ(collected.value(), expected.value());
  else
    EXPECT_EQ(collected.error(), expected.error());
}

TEST(ConcurrentWordCollectorTest, GivesTheWordsOfTheWholeHoweverTheDocumentIsCut) {
  // Long enough that a piece of it all is cut in two parts, one per thread.
  const std::string document = LongDocument(2 * kSplit / kBlock + 3);
  const size_t middle = document.size() / 2;
  std::string ill_formed_early = document;
  ill_formed_early[middle / 2] = '\xC3';  // a lead byte before an ASCII one
  ill_formed_early[middle / 2 + 1] = 'x';
  std::string ill_formed_late = document;
  ill_formed_late[middle + middle / 2] = '\xFF';
  const std::string truncated = document + "\xE6\x97";  // ends inside 日
  // No separator in the second half: nowhere to cut.
  const std::string one_long_token = document.substr(0, middle) + std::string(middle, 'q');
  const struct {
    const char* name;
    const std::string& text;
  } kDocuments[] = {{"well-formed", document},
                    {"ill-formed in the first half", ill_formed_early},
                    {"ill-formed in the second half", ill_formed_late},
                    {"cut off in a character", truncated},
                    {"one token in the second half", one_long_token}};
  const size_t kPieceSizes[] = {1,          7,          4096,       kBlock - 1,          kBlock,
                                kBlock + 1, kSplit - 1, kSplit + 3, document.size() / 2, document.size()};
  for (const auto& [name, text] : kDocuments) {
    for (size_t size : kPieceSizes) {
      for (size_t limit : {kAnyLength, size_t{6}, size_t{0}}) {
        SCOPED_TRACE(std::string(name) + ", pieces of " + std::to_string(size) + " bytes, limit " +
                     (limit == kAnyLength ? "none" : std::to_string(limit)));
        ExpectSameAsWords(text, size, limit);
      }
    }
  }
}

TEST(ConcurrentWordCollectorTest, EmptyAndTinyDocuments) {
  for (std::string_view document : {"", "a", ";", "; ", "\xC3", "Hello, World"}) {
    SCOPED_TRACE(document);
    ExpectSameAsWords(document, 1, kAnyLength);
    ExpectSameAsWords(document, kBlock, 3);
  }
}

TEST(ConcurrentWordCollectorTest, RefusesPiecesSoonAfterAnIllFormedOne) {
  std::string document = LongDocument(kBlocks + 4);
  document[10] = '\xFF';
  ConcurrentWordCollector collector;
  size_t taken = 0;
  for (std::string_view piece : Cut(document, 1000)) {
    if (!collector.Add(piece)) break;
    taken += piece.size();
  }
  // The block at fault, and the others being filled meanwhile.
  EXPECT_LE(taken, (kBlocks + 1) * kBlock) << "of " << document.size() << " bytes";
  const Result<std::vector<std::string>> words = collector.Finish();
  ASSERT_FALSE(words.ok());
  EXPECT_EQ(words.error(), Words(document).error());
}

TEST(ConcurrentWordCollectorTest, ScansOnASecondThreadOnlyWhereThereIsASecondCpu) {
  const std::string document = LongDocument(kBlocks + 2);
  {
    OnOneCpu one_cpu;
    const size_t threads = ThreadsOfThisProcess();
    ConcurrentWordCollector collector(6);
    EXPECT_EQ(ThreadsOfThisProcess(), threads) << "a thread was made on one CPU";
    for (std::string_view piece : Cut(document, 4096)) ASSERT_TRUE(collector.Add(piece));
    const Result<std::vector<std::string>> words = collector.Finish();
    ASSERT_TRUE(words.ok()) << words.error();
    EXPECT_EQ(words.value(), Words(document, 6).value());
  }
  if (!SeveralCpusAllowed()) GTEST_SKIP() << "this machine lets the test run on one CPU only";
  const size_t threads = ThreadsOfThisProcess();
  ConcurrentWordCollector collector(6);
  EXPECT_EQ(ThreadsOfThisProcess(), threads + 1) << "no thread was made with several CPUs";
}

TEST(ConcurrentWordCollectorTest, EndsItsThreadWhenLeftPartWay) {
  const std::string document = LongDocument(2 * kBlocks);
  for (size_t stop_after : {size_t{0}, kBlock / 2, kBlocks * kBlock, document.size()}) {
    ConcurrentWordCollector collector;
    for (std::string_view piece : Cut(std::string_view(document).substr(0, stop_after), 1000))
      ASSERT_TRUE(collector.Add(piece));
    // Destroyed without Finish(): its thread must end, or the test hangs.
  }
}

}  // namespace

}  // namespace words
