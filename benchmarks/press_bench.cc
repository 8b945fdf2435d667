// press_bench: times a press of "生成域名" on a large word list served over
// loopback, beside the two parts of it that no program can skip: libxml2
// fetching, parsing and serialising the list, and Tk inserting the same
// lines into a bare text area. Also the peak heap of each, the press's
// beside libxml2's own for the same list: the list is served from a child
// process, so that only the measured process's memory counts.
// Prints the best of several runs.
//
// Usage: press_bench WORD_LIST [RUNS]
// REQUIRES: an X display (./bench provides one).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "benchmarks/bare_inserts.h"
#include "benchmarks/bench_word_list.h"
#include "benchmarks/heap_meter.h"
#include "src/app/heap_policy.h"
#include "src/app/layout.h"
#include "src/app/window.h"
#include "src/app/word_list.h"
#include "src/http/http_response.h"
#include "src/markup/fetch.h"
#include "src/words/words.h"
#include "testing/http_client_name.h"
#include "testing/test_http_server.h"

using markup::FetchSerialised;
using test_support::HttpClientName;
using test_support::Reply;
using test_support::TestHttpServer;
using util::Result;

namespace {

constexpr size_t kLimit = 6;
const std::string kKeyword = "cloud";
// The targets, which the project set itself: a press may cost at most 5%
// more than the libxml2 stage and Tk's own inserts, and its peak heap may
// be at most 10% over the libxml2 stage's own. Both are relative to what
// the libraries cost by themselves, which differs from one release to the
// next (libxml2 2.15 holds more of the same list than 2.9).
constexpr double kPressTarget = 1.05;
constexpr double kPeakTarget = 1.10;

using Clock = std::chrono::steady_clock;

template <typename T>
T Must(Result<T> result) {
  if (!result.ok()) {
    std::cerr << "press_bench: " << result.error() << "\n";
    std::exit(1);
  }
  return std::move(result.value());
}

// Runs `work` and returns the seconds it took.
template <typename Work>
double Time(Work&& work) {
  const auto started = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - started).count();
}

struct Figures {
  double libxml2 = 1e9, words = 1e9, tk_inserts = 1e9, tk_inserts_at_start = 1e9, our_inserts = 1e9, press = 1e9;
  size_t lines = 0, markup = 0, libxml2_peak = 0, press_peak = 0;
  // Each run's press beside that same run's libxml2 stage and Tk's inserts:
  // the machine's speed swings from one minute to the next, and the best
  // of each stage may come from different minutes.
  std::vector<double> press_ratios;
  // The same with Tk's inserts at the start, the last line first, as the
  // window writes.
  std::vector<double> press_ratios_at_start;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void Best(double* slot, double value) { *slot = std::min(*slot, value); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: press_bench WORD_LIST [RUNS]\n";
    return 2;
  }
  app::KeepFreedMemoryForTheNextPress();  // as the program does
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  std::string body = Must(AsciiEntries(argv[1]));
  const size_t body_lines = static_cast<size_t>(std::count(body.begin(), body.end(), '\n'));
  const size_t body_size = body.size();
  // TestHttpServer serves from a child process: the list it holds is not
  // this process's memory.
  TestHttpServer server;
  server.set_reply(Reply::Ok(body));
  std::string().swap(body);
  const std::string address = server.base() + app::kWordListPath;

  Result<std::unique_ptr<app::Window>> made = app::BuildWindow(address);
  if (!made.ok()) {
    std::cerr << made.error() << "\n";
    return 1;
  }
  app::Window& window = *made.value();
  toolkit::Tk& tk = *window.toolkit;
  tk.update();

  Figures f;
  for (int run = 0; run < runs; ++run) {
    // libxml2 alone: fetch, parse and serialise into a sink that keeps
    // nothing; what it holds at its peak is the floor under a press's.
    const size_t held = HeapInUse();
    ResetHeapPeak();
    const double libxml2 =
        Time([&] { f.markup = Must(FetchSerialised(address, [](std::string_view) { return true; })); });
    Best(&f.libxml2, libxml2);
    f.libxml2_peak = std::max(f.libxml2_peak, HeapPeak() - held);

    // Our single pass alone, over the same markup held whole.
    std::string markup;
    Must(markup::FetchSerialised(address, [&](std::string_view piece) {
      markup += piece;
      return true;
    }));
    std::vector<std::string> words;
    Best(&f.words, Time([&] { words = Must(words::Words(markup, kLimit)); }));
    std::string().swap(markup);
    f.lines = words.size();

    // Tk alone, then through our toolkit, the same lines.
    std::vector<std::string> lines;
    for (const std::string& word : words) lines.push_back(kKeyword + word + "\n");
    const double tk_inserts = TimeBareInserts(tk, app::layout::kNamesText, lines);
    Best(&f.tk_inserts, tk_inserts);
    const double tk_inserts_at_start = TimeBareInserts(tk, app::layout::kNamesText, lines, InsertAt::kStartLastFirst);
    Best(&f.tk_inserts_at_start, tk_inserts_at_start);
    std::vector<std::string>().swap(lines);
    window.names_text.erase("1.0", "end");
    Best(&f.our_inserts, Time([&] {
      const toolkit::TextPrepender lines(window.names_text);
      for (auto word = words.rbegin(); word != words.rend(); ++word) lines.prepend({kKeyword, *word, "\n"});
    }));
    std::vector<std::string>().swap(words);

    // The whole press, in the window, through the button.
    window.names_text.erase("1.0", "end");
    window.keyword_entry.erase("0", "end");
    window.keyword_entry.insert("0", {kKeyword});
    window.letter_count = std::to_string(kLimit);
    const size_t before = HeapInUse();
    ResetHeapPeak();
    const double press = Time([&] { tk.call({window.generate_button.path(), "invoke"}); });
    Best(&f.press, press);
    f.press_ratios.push_back(press / (libxml2 + tk_inserts));
    f.press_ratios_at_start.push_back(press / (libxml2 + tk_inserts_at_start));
    f.press_peak = std::max(f.press_peak, HeapPeak() - before);
    const std::string written = tk.call({window.names_text.path(), "count", "-lines", "1.0", "end-1c"});
    if (written != std::to_string(f.lines)) {
      std::cerr << "press_bench: the press wrote " << written << " lines, expected " << f.lines << "\n";
      return 1;
    }
  }

  const double floor = f.libxml2 + f.tk_inserts;
  std::printf("word list: %zu bytes, %zu lines served; markup %zu bytes; %zu names at limit %zu\n", body_size,
              body_lines, f.markup, f.lines, kLimit);
  std::printf("HTTP client: %s; best of %d runs:\n", HttpClientName(), runs);
  std::printf("  libxml2 fetch+parse+serialise  %8.1f ms\n", f.libxml2 * 1e3);
  std::printf("  Tk's own inserts, bare widget  %8.1f ms   (%.2f us per line)\n", f.tk_inserts * 1e3,
              f.tk_inserts * 1e6 / static_cast<double>(f.lines));
  std::printf(
      "    the same at the start, last   %8.1f ms   (%.2f us per line; how the window writes)\n"
      "    line first\n",
      f.tk_inserts_at_start * 1e3, f.tk_inserts_at_start * 1e6 / static_cast<double>(f.lines));
  std::printf("  our word pass                  %8.1f ms\n", f.words * 1e3);
  std::printf("  our inserts                    %8.1f ms   (%.2f us per line)\n", f.our_inserts * 1e3,
              f.our_inserts * 1e6 / static_cast<double>(f.lines));
  std::printf(
      "  whole press                    %8.1f ms   (%.2f x libxml2 + Tk's inserts, target <= %.2f;\n"
      "                                              the median of each run's own ratio: %.2f;\n"
      "                                              with Tk's inserts at the start: %.2f,\n"
      "                                              median %.2f)\n",
      f.press * 1e3, f.press / floor, kPressTarget, Median(f.press_ratios),
      f.press / (f.libxml2 + f.tk_inserts_at_start), Median(f.press_ratios_at_start));
  std::printf("  libxml2's own peak heap        %8.1f MB   (%.2f x the markup)\n",
              static_cast<double>(f.libxml2_peak) / 1e6,
              static_cast<double>(f.libxml2_peak) / static_cast<double>(f.markup));
  std::printf(
      "  peak heap of a press           %8.1f MB   (%.2f x the markup, %.2f x libxml2's own peak,\n"
      "                                              target <= %.2f; the server's memory is another\n"
      "                                              process's)\n",
      static_cast<double>(f.press_peak) / 1e6, static_cast<double>(f.press_peak) / static_cast<double>(f.markup),
      static_cast<double>(f.press_peak) / static_cast<double>(f.libxml2_peak), kPeakTarget);
  std::printf(
      "The targets are the project's own: a press may cost at most 5%% more time than what libxml2\n"
      "and Tk cost by themselves, and hold at most 10%% more at its peak than libxml2 alone holds.\n");
  return 0;
}
