// The numbers that the pages, the README and the package's text state,
// each checked against its one source: a constant of the code, or a line
// of the build or of a unit that says it. A text that states another
// number than its source, or no longer says it where it did, fails here.
// (What CMake configures, such as the manual page, the AppStream metadata
// and the units, takes its numbers from the same sources when it is made.)

#include <gtest/gtest.h>
#include <regex.h>

#include <cctype>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "server/options.h"
#include "server/request.h"
#include "server/server.h"
#include "src/app/layout.h"
#include "src/app/press.h"
#include "src/http/http_response.h"
#include "src/http/http_timing.h"
#include "src/words/separators.h"

namespace {

// Where the build's files say the numbers that several texts state.
constexpr const char* kPortLine = "set\\(WORDLIST_PORT \"([0-9]+)\" CACHE";
constexpr const char* kPathLine = "set\\(WORDLIST_PATH \"([^\"]+)\"\\)";
constexpr const char* kFuzzSecondsLine = "set\\(FUZZ_SECONDS ([0-9]+) CACHE";
constexpr const char* kRequestFuzzSecondsLine = "set\\(REQUEST_FUZZ_SECONDS ([0-9]+) CACHE";
constexpr const char* kPortableFuzzSecondsLine = "-DPORTABLE_SCANNER=ON -DFUZZ_SECONDS=([0-9]+)";

// One statement of a number: where it is stated, and what states it.
struct Statement {
  // The file, from the source tree's top.
  const char* file;
  // Each place in it that states the number (POSIX's extended syntax); the
  // first group that matched is the number.
  const char* pattern;
  // A constant, or a file of the source tree that says the number.
  const char* source;
  // The constant's value, as the text writes it.
  std::string value;
  // In a source file: where it says the number, in its first group.
  const char* source_pattern = nullptr;
};

// The file's text, or nothing with a failure when it cannot be read.
std::string Read(const std::string& file) {
  std::ifstream in(std::string(SOURCE_DIR) + "/" + file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) ADD_FAILURE() << "Cannot read " << file;
  return text.str();
}

// The text with each run of blanks, line feeds and the indentation of a
// wrapped line made one blank, so that a statement matches however its
// lines were wrapped.
std::string Unwrapped(const std::string& text) {
  std::string one_line;
  for (char c : text) {
    const bool blank = std::isspace(static_cast<unsigned char>(c));
    if (!blank)
      one_line += c;
    else if (one_line.empty() || one_line.back() != ' ')
      one_line += ' ';
  }
  return one_line;
}

// A compiled POSIX extended regular expression, freed with it. (std::regex
// would do, but g++ 12 warns falsely inside its code under the sanitizers.)
class Pattern {
 public:
  explicit Pattern(const char* pattern) : ok_(regcomp(&regex_, pattern, REG_EXTENDED) == 0) {}
  ~Pattern() {
    if (ok_) regfree(&regex_);
  }
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  bool ok() const { return ok_; }

  // Each match in `text`, as its whole and the first of its groups that
  // took part, from the first to the last.
  // REQUIRES: ok().
  std::vector<std::pair<std::string, std::string>> Matches(const std::string& text) const {
    std::vector<std::pair<std::string, std::string>> matches;
    regmatch_t groups[10];
    const char* from = text.c_str();
    int flags = 0;
    while (*from && regexec(&regex_, from, 10, groups, flags) == 0 && groups[0].rm_eo > 0) {
      std::string group;
      for (size_t i = 1; i < 10 && i <= regex_.re_nsub; ++i)
        if (groups[i].rm_so >= 0) {
          group.assign(from + groups[i].rm_so, from + groups[i].rm_eo);
          break;
        }
      matches.emplace_back(std::string(from + groups[0].rm_so, from + groups[0].rm_eo), group);
      from += groups[0].rm_eo;
      flags = REG_NOTBOL;
    }
    return matches;
  }

 private:
  regex_t regex_;
  bool ok_;
};

// Whole numbers as the pages write them: groups of three digits apart
// from 1,000 on.
std::string Number(unsigned long long n) {
  std::string digits = std::to_string(n);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

// A time as whole seconds; a fraction of one is written as such, and so
// fails the statement of a whole number.
template <typename Rep, typename Period>
std::string Seconds(std::chrono::duration<Rep, Period> time) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time).count();
  if (ms >= 0 && ms % 1000 == 0) return Number(static_cast<unsigned long long>(ms / 1000));
  return std::to_string(ms / 1000.0);
}

// A size in whole units of `unit` bytes, or its fraction when not whole.
std::string InUnits(size_t bytes, size_t unit) {
  if (bytes % unit == 0) return Number(bytes / unit);
  return std::to_string(static_cast<double>(bytes) / static_cast<double>(unit));
}

const std::vector<Statement>& Statements() {
  static const std::vector<Statement> statements = {
      // The word list's server: when it exits, whom it drops, how much it
      // holds and answers at once.
      {"docs/word-list.md", "connection has come for ([0-9]+) s", "server::kIdleExitSeconds",
       Number(server::kIdleExitSeconds)},
      {"docs/press.md", "no download has come for ([0-9]+) s", "server::kIdleExitSeconds",
       Number(server::kIdleExitSeconds)},
      {"debian/control", "has not asked for ([0-9]+) seconds", "server::kIdleExitSeconds",
       Number(server::kIdleExitSeconds)},
      {"docs/press.md", "sends no whole request within ([0-9]+) s", "server::kClientTimeoutSeconds",
       Number(server::kClientTimeoutSeconds)},
      {"docs/word-list.md", "no whole request within ([0-9]+) s|takes nothing of the answer for ([0-9]+) s",
       "server::kClientTimeoutSeconds", Number(server::kClientTimeoutSeconds)},
      {"docs/word-list.md", "less a few spare, up to ([0-9,]+)|([0-9,]+) connections' heads", "server::kMostHeldOpen",
       Number(server::kMostHeldOpen)},
      {"docs/word-list.md",
       "answers ([0-9]+) connections at once|while ([0-9]+) are being answered|one of the ([0-9]+) whose|"
       "([0-9]+) answers' queues",
       "server::kMostAnsweredAtOnce", Number(server::kMostAnsweredAtOnce)},
      {"docs/word-list.md", "the answer for ([0-9]+) s loses its turn|a fetch up for ([0-9]+) s at most",
       "server::kStalled", Seconds(server::kStalled)},
      {"docs/word-list.md", "a request's head is at most ([0-9]+) KiB", "server::kMaxHeadSize",
       InUnits(server::kMaxHeadSize, 1024)},
      {"docs/word-list.md", "a send buffer of ([0-9]+) KiB", "server/server.cc", "", "kSendBuffer = ([0-9]+) << 10;"},
      {"docs/word-list.md", "MemoryMax=([[:alnum:]]+)", "data/word-list.service.in", "",
       "\nMemoryMax=([[:alnum:]]+)\n"},
      {"server/server.h", "MemoryMax=([[:alnum:]]+)", "data/word-list.service.in", "", "\nMemoryMax=([[:alnum:]]+)\n"},

      // The fetch's limits.
      {"docs/press.md", "a server silent for ([0-9]+) s|nothing came for ([0-9]+) s|The ([0-9]+) s and [0-9]+ s are",
       "http::timing::kSilence", Seconds(http::timing::kSilence)},
      {"docs/press.md", "takes more than ([0-9]+) s in all|up to the ([0-9]+) s|The [0-9]+ s and ([0-9]+) s are",
       "http::timing::kResponse", Seconds(http::timing::kResponse)},
      {"docs/press.md", "at most ([0-9]+) redirects|more than ([0-9]+) redirects", "http::kMostRedirects",
       Number(http::kMostRedirects)},
      {"docs/press.md", "up to ([0-9]+) times in a row", "http::kMostInterruptions", Number(http::kMostInterruptions)},

      // The words and the names.
      {"README.md", "on ([0-9]+) fixed separators", "words::kSeparators", Number(words::kSeparators.size())},
      {"docs/press.md", "on ([0-9]+) fixed separators", "words::kSeparators", Number(words::kSeparators.size())},
      {"README.md", "at most ([0-9]+) MiB of text", "app::kMaxNamesText", InUnits(app::kMaxNamesText, 1 << 20)},
      {"docs/press.md", "more than ([0-9]+) MiB of text", "app::kMaxNamesText", InUnits(app::kMaxNamesText, 1 << 20)},
      {"README.md", "of fixed size \\(([0-9]+ × [0-9]+)[,)]", "app::layout::kWindow",
       std::to_string(app::layout::kWindow.width) + " × " + std::to_string(app::layout::kWindow.height)},

      // Where the list is served by default: the build's port and path.
      {"README.md", "localhost:([0-9]+)/", "CMakeLists.txt", "", kPortLine},
      {"docs/press.md", "localhost:([0-9]+)/", "CMakeLists.txt", "", kPortLine},
      {"docs/word-list.md",
       "localhost:([0-9]+)|127\\.0\\.0\\.1:([0-9]+)|\\[::1\\]:([0-9]+)|Why port ([0-9]+)|holds port ([0-9]+)",
       "CMakeLists.txt", "", kPortLine},
      {"scripts/serve-wordlist", "localhost:([0-9]+)/", "CMakeLists.txt", "", kPortLine},
      {"README.md", "localhost:[0-9]+(/[^[:space:]`]+)", "CMakeLists.txt", "", kPathLine},
      {"docs/press.md", "localhost:[0-9]+(/[^[:space:]`]+)", "CMakeLists.txt", "", kPathLine},
      {"docs/word-list.md", "localhost:[0-9]+(/[^[:space:]`]+)|`GET (/[^[:space:]`]+)", "CMakeLists.txt", "",
       kPathLine},

      // How long the checks give a test and the fuzzers.
      {"README.md", "stops any one test after ([0-9]+) s", "CMakeLists.txt", "",
       "set\\(DOMAIN_NAMES_TEST_TIMEOUT ([0-9]+)\\)"},
      {"README.md", "fuzzes the word pipeline for ([0-9]+) s", "fuzz/CMakeLists.txt", "", kFuzzSecondsLine},
      {"docs/checks.md", "([0-9]+) s of fuzzing of the word pipeline", "fuzz/CMakeLists.txt", "", kFuzzSecondsLine},
      {"README.md", "reading of requests for ([0-9]+) s", "fuzz/CMakeLists.txt", "", kRequestFuzzSecondsLine},
      {"docs/checks.md", "and ([0-9]+) s of the server's reading of requests", "fuzz/CMakeLists.txt", "",
       kRequestFuzzSecondsLine},
      {"docs/checks.md", "its tests and ([0-9]+) s of fuzzing", "test", "", kPortableFuzzSecondsLine},
      {"docs/architectures.md", "a ([0-9]+)-second fuzzing run", "test", "", kPortableFuzzSecondsLine},
  };
  return statements;
}

// Names the statement in a failure's report.
void PrintTo(const Statement& statement, std::ostream* out) {
  *out << statement.file << " against " << statement.source;
}

class StatedNumberTest : public testing::TestWithParam<Statement> {};

TEST_P(StatedNumberTest, IsItsSources) {
  const Statement& statement = GetParam();
  std::string value = statement.value;
  if (statement.source_pattern) {
    const Pattern said(statement.source_pattern);
    ASSERT_TRUE(said.ok()) << "Not a pattern: " << statement.source_pattern;
    const auto matches = said.Matches(Read(statement.source));
    ASSERT_FALSE(matches.empty()) << statement.source << " no longer says it where /" << statement.source_pattern
                                  << "/ looks";
    value = matches.front().second;
  }
  const Pattern stating(statement.pattern);
  ASSERT_TRUE(stating.ok()) << "Not a pattern: " << statement.pattern;
  const auto statements = stating.Matches(Unwrapped(Read(statement.file)));
  for (const auto& [whole, number] : statements)
    EXPECT_EQ(number, value) << statement.file << " says \"" << whole << "\" where " << statement.source << " says "
                             << value;
  EXPECT_FALSE(statements.empty()) << statement.file << " no longer says anything that /" << statement.pattern
                                   << "/ finds: where it still states " << statement.source << " (" << value
                                   << "), have the pattern find it; else drop the row";
}

// Each statement's test named by the file that states it and its row,
// such as README_md_15.
std::string TestName(const testing::TestParamInfo<Statement>& info) {
  std::string name = info.param.file;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Texts, StatedNumberTest, testing::ValuesIn(Statements()), TestName);

}  // namespace
