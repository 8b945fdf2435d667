// A press of the window's button without the window, for the fault
// injection's test: the program under test, whose system calls the test's
// preloaded library fails. It presses once with the keyword "k" in front
// and words of up to six letters, holding the fetch to the limits given,
// and writes what the window would show: the names, one a line, or the
// sentence of a failed press.
//
//   fault_press ADDRESS SILENCE_SECONDS RESPONSE_SECONDS
//
// Exits 0 with the names on standard output, 1 with the failure there,
// 2 when its arguments are wrong.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "src/app/press.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: fault_press ADDRESS SILENCE_SECONDS RESPONSE_SECONDS\n");
    return 2;
  }
  http::HttpLimits limits;
  limits.silence = std::chrono::seconds(std::atoi(argv[2]));
  limits.response = std::chrono::seconds(std::atoi(argv[3]));
  util::Result<app::Names> names = app::MakeNames(argv[1], {"k", app::kKeywordInFront, "6"}, limits);
  if (!names.ok()) {
    std::printf("%s\n", names.error().c_str());
    return 1;
  }
  std::vector<std::string> lines;
  try {
    names.value().ForEachLineFromTheLast(
        [&](std::string_view before, std::string_view after) { lines.push_back(std::string(before).append(after)); });
  } catch (const std::bad_alloc&) {
    // As the window says it.
    std::printf("%s\n", app::kNoMemoryForTheLines);
    return 1;
  }
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) std::printf("%s\n", line->c_str());
  return 0;
}
