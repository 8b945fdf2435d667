// word_pass_bench: times the word pass alone over the markup of a word list,
// fetched once over loopback as a press fetches it, and prints the best of
// several runs in milliseconds. ./bench runs it from a tree built with the
// SSE2 scanner and from one built with the portable scanner alone, so that
// the two figures compare.
//
// Usage: word_pass_bench WORD_LIST [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "benchmarks/bench_word_list.h"
#include "src/app/word_list.h"
#include "src/markup/fetch.h"
#include "src/words/words.h"
#include "testing/test_http_server.h"

using markup::FetchSerialised;
using test_support::Reply;
using test_support::TestHttpServer;
using util::Result;

namespace {

// The letter limit the press benchmark measures with.
constexpr size_t kLimit = 6;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: word_pass_bench WORD_LIST [RUNS]\n";
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  std::string markup;
  {
    TestHttpServer server;
    Result<std::string> entries = AsciiEntries(argv[1]);
    if (!entries.ok()) {
      std::cerr << "word_pass_bench: " << entries.error() << "\n";
      return 2;
    }
    server.set_reply(Reply::Ok(entries.value()));
    Result<size_t> fetched = FetchSerialised(server.base() + app::kWordListPath, [&](std::string_view piece) {
      markup += piece;
      return true;
    });
    if (!fetched.ok()) {
      std::cerr << "word_pass_bench: " << fetched.error() << "\n";
      return 1;
    }
  }
  double best = 1e9;
  for (int run = 0; run < runs; ++run) {
    const auto started = std::chrono::steady_clock::now();
    Result<std::vector<std::string>> words = words::Words(markup, kLimit);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!words.ok()) {
      std::cerr << "word_pass_bench: " << words.error() << "\n";
      return 1;
    }
    best = std::min(best, seconds);
  }
  std::printf("%.1f\n", best * 1e3);
  return 0;
}
