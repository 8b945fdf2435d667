// press_bench: times each stage of a press of "生成域名" on a large word list
// served over loopback, the whole press in a real window, and the press's
// peak memory. Prints the best of several runs.
//
// Usage: press_bench WORD_LIST [RUNS]
// REQUIRES: an X display (./bench provides one).
#include <libxml/nanohttp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "src/heap_meter.h"
#include "src/create1.h"
#include "src/fetch.h"
#include "src/heap_policy.h"
#include "src/test_http_server.h"
#include "src/words.h"

namespace {

// Used for the timed stages and, as text, for the window's letter count, so that both must give
// the same number of names.
constexpr size_t kLimit = 6;
const std::string kKeyword = "cloud";
const std::string kPath = "/wp-content/uploads/2022/09/words.txt";

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The entries of a word-list file that are plain ASCII, one per line.
std::string AsciiEntries(const std::string& file) {
  std::ifstream in(file);
  if (!in) {
    std::cerr << "press_bench: cannot read " << file << "\n";
    std::exit(2);
  }
  // An empty line passes, as all_of() holds for no characters. A tab or carriage return fails the
  // range, so a line ending in CRLF is dropped.
  std::string body, line;
  while (std::getline(in, line))
    if (std::all_of(line.begin(), line.end(), [](char c) { return c >= ' ' && c <= '~'; }))
      body += line + "\n";
  return body;
}

// Takes the Result by value so that its value can be moved out; a failure ends the program with
// status 1.
template <typename T>
T Must(Result<T> result) {
  if (!result.ok()) {
    std::cerr << "press_bench: " << result.error() << "\n";
    std::exit(1);
  }
  return std::move(result.value());
}

// Times are in seconds and start at 1e9, far above a real lap, so the first run replaces them.
// They keep the least of the runs, whereas press_peak keeps the greatest.
struct Figures {
  double fetch = 1e9, decode = 1e9, split = 1e9, lower = 1e9, distinct = 1e9, order = 1e9;
  double fused = 1e9, inserts = 1e9, press = 1e9;
  size_t lines = 0, document = 0, press_peak = 0;
};

void Best(double* slot, double value) { *slot = std::min(*slot, value); }

}  // namespace

// Each run times the separate stages, then the single pass over the same document, then the
// inserts, then a whole press through the button. The run stops with status 1 if the two ways to
// the words differ or the press writes another number of lines, so figures are printed only for
// results that agree.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: press_bench WORD_LIST [RUNS]\n";
    return 2;
  }
  KeepFreedMemoryForTheNextPress();  // as the program does
  // atoi() gives 0 for text that is no number, which becomes one run.
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const std::string body = AsciiEntries(argv[1]);

  TestHttpServer server;
  server.set_reply(Reply::Ok(body));
  const std::string address = server.base() + kPath;

  Result<std::unique_ptr<Window>> made = create1();
  if (!made.ok()) {
    std::cerr << made.error() << "\n";
    return 1;
  }
  Window& window = *made.value();
  // Lets pending window work finish before the first run, so that it is not charged to a timing.
  window.root->update();
  // The window fetches from its fixed address; send that through our server.
  xmlNanoHTTPInit();
  // Set after the initialisation, which may take a proxy from the environment; this one replaces
  // it.
  xmlNanoHTTPScanProxy((server.base() + "/").c_str());

  Figures f;
  for (int run = 0; run < runs; ++run) {
    auto t = Clock::now();
    // Returns the seconds since the previous lap and starts the next, so whatever stands between
    // two calls is charged to the later one. A bare lap() throws away the time of the set-up
    // before it.
    auto lap = [&t] {
      auto now = Clock::now();
      double s = Seconds(now - t);
      t = now;
      return s;
    };

    // The stages one by one, as a press runs them.
    Markup markup = Must(FetchSerialised(address));
    // A view into `markup`, as the tokens split from it are in turn, so `markup` must stay alive
    // until the last use of either.
    std::string_view document = markup.view();
    Best(&f.fetch, lap());
    f.document = document.size();
    // Decoded for its time alone: the result is dropped, and Split() works on the document's
    // bytes.
    Must(DecodeUtf8(document));
    Best(&f.decode, lap());
    std::vector<std::string_view> tokens = Must(Split(document));
    Best(&f.split, lap());
    // The length is checked before lower-casing, so longer tokens cost no string.
    std::vector<std::string> lowered;
    for (std::string_view token : tokens)
      if (CodePointLength(token) <= kLimit) lowered.push_back(LowerCase(token));
    Best(&f.lower, lap());
    std::vector<std::string> distinct = DistinctInCodePointOrder(std::move(lowered));
    Best(&f.distinct, lap());
    std::vector<std::string> ordered = OrderByLength(std::move(distinct));
    Best(&f.order, lap());
    // All of the above after the fetch, in the single pass a press uses.
    std::vector<std::string> words = Must(Words(document, kLimit));
    Best(&f.fused, lap());
    if (words != ordered) {
      std::cerr << "press_bench: the single pass and the stages disagree\n";
      return 1;
    }
    // The previous run's press left its lines here; the bare lap() below keeps their removal out
    // of the insert time.
    window.txt.erase("1.0", "end");
    lap();
    for (const std::string& word : words) window.txt.insert(window.END, kKeyword + word + "\n");
    Best(&f.inserts, lap());
    f.lines = words.size();

    // The whole press, in the window, through the button.
    window.txt.erase("1.0", "end");
    window.inp1.erase("0", "end");
    window.inp1.insert("0", kKeyword);
    window.num = std::to_string(kLimit);
    markup = Markup();
    // Swapping with an empty vector gives up the storage, which clear() would keep. Together with
    // the reset of `markup`, this leaves the stages' data out of the baseline taken next; `tokens`
    // goes too, since its views no longer point at anything.
    std::vector<std::string>().swap(words);
    std::vector<std::string>().swap(ordered);
    std::vector<std::string_view>().swap(tokens);
    // The baseline comes before the reset, and is subtracted from the peak so that only what the
    // press adds is counted: 30 MB in use and a peak of 75 MB give 45 MB.
    const size_t before = HeapInUse();
    ResetHeapPeak();
    lap();
    // The lap and the line count follow at once, so the press must have finished when invoke
    // returns.
    window.root->call({window.btn1.path(), "invoke"});
    Best(&f.press, lap());
    f.press_peak = std::max(f.press_peak, HeapPeak() - before);
    // Tk keeps a line feed of its own at the end of the text, which "end-1c" leaves out: three
    // lines written, each with its line feed, count as 3.
    const std::string lines = window.root->call({window.txt.path(), "count", "-lines", "1.0", "end-1c"});
    if (lines != std::to_string(f.lines)) {
      std::cerr << "press_bench: the press wrote " << lines << " lines, expected " << f.lines << "\n";
      return 1;
    }
  }

  // The ratios below divide the best times of each stage, which may come from different runs. A
  // pass of 20 ms beside a fetch of 100 ms prints 0.20, within the target of 0.25.
  const double ours = f.fused;
  std::printf("word list: %zu bytes, %zu lines served; serialised document %zu bytes; %zu names at limit %zu\n",
              body.size(), static_cast<size_t>(std::count(body.begin(), body.end(), '\n')), f.document,
              f.lines, kLimit);
  std::printf("best of %d runs:\n", runs);
  std::printf("  libxml2 fetch+parse+serialise  %8.1f ms\n", f.fetch * 1e3);
  std::printf("  decode (strict UTF-8)          %8.1f ms\n", f.decode * 1e3);
  std::printf("  split                          %8.1f ms\n", f.split * 1e3);
  std::printf("  lower-case (words <= %zu)        %8.1f ms\n", kLimit, f.lower * 1e3);
  std::printf("  distinct, code-point order     %8.1f ms\n", f.distinct * 1e3);
  std::printf("  order by length, drop numbers  %8.1f ms\n", f.order * 1e3);
  std::printf("  decode..order in one pass      %8.1f ms   (what a press runs; %.2f of the libxml2 stage, target <= 0.25)\n",
              ours * 1e3, ours / f.fetch);
  // Microseconds per line: 50 ms for 100,000 lines is 0.5.
  std::printf("  inserts into the text area     %8.1f ms   (%.2f us per line, target <= 1)\n", f.inserts * 1e3,
              f.inserts * 1e6 / static_cast<double>(f.lines));
  std::printf("  whole press                    %8.1f ms   (%.2f x the libxml2 stage, target <= 2)\n", f.press * 1e3,
              f.press / f.fetch);
  std::printf("  peak heap of a press           %8.1f MB   (%.2f x the serialised document, target <= 5)\n",
              static_cast<double>(f.press_peak) / 1e6,
              static_cast<double>(f.press_peak) / static_cast<double>(f.document));
  return 0;
}
