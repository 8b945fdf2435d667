#include "src/words/concurrent_word_order.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "src/words/words.h"
#include "testing/cpus.h"

using test_support::OnOneCpu;
using test_support::ThreadsOfThisProcess;

namespace words {

namespace {

using Texts = std::vector<std::string>;

// Words of every length from one to nine letters, in both cases, many of
// them more than once, and some beyond ASCII: groups of all sizes.
std::string ManyLengths() {
  std::string document;
  uint32_t state = 7;
  for (int k = 0; k < 40000; ++k) {
    state = state * 1103515245u + 12345u;
    const size_t letters = 1 + (state >> 8) % 9;
    for (size_t at = 0; at < letters; ++at) {
      state = state * 1103515245u + 12345u;
      document += static_cast<char>(((state >> 20) % 2 ? 'a' : 'A') + (state >> 12) % 26);
    }
    if (k % 97 == 0) document += "é";
    document += k % 5 == 0 ? "; " : " ";
  }
  return document;
}

WordGroups GroupsOf(const std::string& document, size_t limit) {
  WordCollector collector(limit);
  EXPECT_TRUE(collector.Add(document));
  util::Result<WordGroups> groups = collector.FinishInGroups();
  EXPECT_TRUE(groups.ok()) << groups.error();
  return groups.ok() ? std::move(groups.value()) : WordGroups();
}

// The groups as the caller's thread alone puts them in order.
std::vector<Texts> Expected(const std::string& document, size_t limit) {
  WordGroups groups = GroupsOf(document, limit);
  std::vector<Texts> expected;
  for (size_t k = 0; k < groups.size(); ++k) expected.push_back(groups.Take(k));
  return expected;
}

// Each group comes whole and in order whichever thread ordered it, asked
// for from the last to the first as a press asks: at once, when the other
// thread has yet to start; after a pause, when it has ordered them all; and
// asked for from the first, which the caller then orders itself while the
// other thread may be on the last ones.
TEST(ConcurrentWordOrderTest, EachGroupInOrderWhicheverThreadOrdersIt) {
  const std::string documents[] = {ManyLengths(), "b a", "", "One two three; one TWO Three four"};
  for (const std::string& document : documents) {
    for (size_t limit : {size_t{0}, size_t{6}, kAnyLength}) {
      const std::vector<Texts> expected = Expected(document, limit);
      for (const char* way : {"at once", "after a pause", "first first"}) {
        SCOPED_TRACE(document.substr(0, 40) + ", limit " + std::to_string(limit) + ", " + way);
        ConcurrentWordOrder order(GroupsOf(document, limit));
        ASSERT_EQ(order.size(), expected.size());
        if (std::string(way) == "after a pause") std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const bool first_first = std::string(way) == "first first";
        for (size_t n = 0; n < order.size(); ++n) {
          const size_t k = first_first ? n : order.size() - 1 - n;
          EXPECT_EQ(order.Group(k), expected[k]) << "group " << k;
        }
        // Asked again, the same.
        for (size_t k = 0; k < order.size(); ++k) EXPECT_EQ(order.Group(k), expected[k]) << "group " << k;
      }
    }
  }
}

TEST(ConcurrentWordOrderTest, OnOneCpuTheCallerOrdersEveryGroup) {
  const std::string document = ManyLengths();
  const std::vector<Texts> expected = Expected(document, 6);
  OnOneCpu one_cpu;
  const size_t threads = ThreadsOfThisProcess();
  ConcurrentWordOrder order(GroupsOf(document, 6));
  EXPECT_EQ(ThreadsOfThisProcess(), threads) << "a thread was made on one CPU";
  ASSERT_EQ(order.size(), expected.size());
  for (size_t k = 0; k < order.size(); ++k) EXPECT_EQ(order.Group(k), expected[k]) << "group " << k;
}

TEST(ConcurrentWordOrderTest, EndsItsThreadWhenLeftPartWay) {
  const std::string document = ManyLengths();
  for (size_t asked : {size_t{0}, size_t{1}, size_t{3}}) {
    ConcurrentWordOrder order(GroupsOf(document, kAnyLength));
    for (size_t k = 0; k < asked && k < order.size(); ++k) order.Group(order.size() - 1 - k);
    // Destroyed with groups left: its thread must end, or the test hangs.
  }
}

}  // namespace

}  // namespace words
