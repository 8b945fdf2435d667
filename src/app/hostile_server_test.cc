// Presses against servers that misbehave. Whatever a server sends, the
// program does not crash, the window stays usable, and the text area holds
// either exactly the names that the whole document implies or, with a report
// on standard error, the list it held before; never names from part of a
// document.
#include <gtest/gtest.h>
#include <libxml/parserInternals.h>

#include <cstdlib>
#include <random>
#include <string>

#include "src/app/word_list.h"
#include "src/http/http_response.h"
#include "testing/failure_cases.h"
#include "testing/http_client_name.h"
#include "testing/last_receipt.h"
#include "testing/library_markup.h"
#include "testing/scoped_environment.h"
#include "testing/test_http_server.h"
#include "testing/window_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
// From the AddressSanitizer runtime, whose allocator replaces malloc's.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

using test_support::FailureCase;
using test_support::FailureCases;
using test_support::FetchFailure;
using test_support::HttpClientName;
using test_support::LibraryNames;
using test_support::Reply;
using test_support::ScopedEnvironment;
using test_support::TellsLastReceipt;
using test_support::WindowTest;

namespace app {

namespace {

const std::string kGood = "Cat\ndog\nOx\n";
const std::string kKeyword = "abc";

// The names that `body` gives when the same parser reads it from memory
// rather than from the network: what a press must show if it shows anything.
std::string NamesFromLibrary(const std::string& body, size_t limit) {
  return LibraryNames(body, kKeyword, /*in_front=*/true, limit);
}

class HostileServerTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    TypeKeyword(kKeyword);
    SelectInCombobox("6");
    server_.set_reply(Reply::Ok(kGood));
    ASSERT_EQ(Press(), "");
    before_ = TextArea();
    ASSERT_NE(before_, "");
  }

  // Presses once with `reply`; true if the press failed and kept the list.
  // `report_out`, if given, gets what the press wrote to standard error.
  bool PressFailsCleanly(const Reply& reply, std::string* report_out = nullptr) {
    const std::string shown = TextArea();
    server_.set_reply(reply);
    const std::string report = Press();
    if (report_out != nullptr) *report_out = report;
    if (TextArea() != shown) return false;
    EXPECT_NE(report.find("Exception in toolkit callback"), std::string::npos) << report;
    EXPECT_NE(report.find("OnGenerate"), std::string::npos) << report;
    return true;
  }

  // A press with `body` either fails cleanly or shows all its names.
  void ExpectWholeOrNothing(const std::string& body, const Reply& reply) {
    const std::string shown = TextArea();
    server_.set_reply(reply);
    const std::string report = Press();
    if (TextArea() == shown) {
      EXPECT_NE(report.find("Exception in toolkit callback"), std::string::npos) << report;
    } else {
      EXPECT_EQ(report, "");
      EXPECT_EQ(TextArea(), NamesFromLibrary(body, 6));
    }
  }

  void TearDown() override {
    if (HasFatalFailure()) return;
    // The window works again with a good server.
    server_.set_reply(Reply::Ok(kGood));
    EXPECT_EQ(Press(), "");
    EXPECT_EQ(TextArea(), before_);
  }

  std::string before_;
};

TEST_F(HostileServerTest, RandomBytes) {
  std::mt19937 random(20261215);
  std::string body(1 << 20, '\0');
  for (char& c : body) c = static_cast<char>(random());
  ExpectWholeOrNothing(body, Reply::Ok(body));
  // Random bytes instead of an HTTP answer at all.
  EXPECT_TRUE(PressFailsCleanly(Reply{body}));
}

TEST_F(HostileServerTest, NulBytes) {
  const std::string body = std::string("abc\0def\nxyz\0\0\nq", 16) + std::string(100, '\0') + "\nlast\n";
  ExpectWholeOrNothing(body, Reply::Ok(body));
}

TEST_F(HostileServerTest, DocumentOfSeparatorsOnly) {
  std::string body;
  for (int i = 0; i < 1000; ++i) body += " ,; ;  ! ? _:-.*\n'\"/%()$&]—;#[<>‘’“”";
  ExpectWholeOrNothing(body, Reply::Ok(body));
  EXPECT_NE(TextArea(), before_) << "a document of separators is still a document";
}

TEST_F(HostileServerTest, FiftyMegabyteBody) {
  std::string body;
  body.reserve(50'000'000);
  while (body.size() < 50'000'000) body += "lorem\nipsum\ndolor\n";
  // Its one text is far beyond the parser's limit.
  EXPECT_TRUE(PressFailsCleanly(Reply::Ok(body)));
}

TEST_F(HostileServerTest, OneElevenMegabyteToken) {
  EXPECT_TRUE(PressFailsCleanly(Reply::Ok(std::string(XML_MAX_TEXT_LENGTH + 1'000'000, 'q'))));
}

TEST_F(HostileServerTest, LastWordBeyondTheTextLimit) {
  std::string body;
  while (body.size() < XML_MAX_TEXT_LENGTH) body += "alpha\nbeta\n";
  body += "omega\n";
  // libxml2 before 2.14 stops at its limit on one text; later ones read on.
  ExpectWholeOrNothing(body, Reply::Ok(body));
  if (TextArea() != before_) {
    EXPECT_NE(TextArea().find("\nabcomega\n"), std::string::npos) << "the last word is missing";
  }
}

// Each way a press fails is reported in its own words, with either
// client: the sentence ends the report's error, no message of the library's
// that says less follows it, and the list stays.
TEST_F(HostileServerTest, EachFailureIsReportedInItsOwnWords) {
  const std::string own_address = w_->word_list_address;
  for (const FailureCase& c : FailureCases(own_address)) {
    SCOPED_TRACE(c.name);
    const ScopedEnvironment http_proxy("http_proxy", c.http_proxy ? c.http_proxy->c_str() : nullptr);
    w_->word_list_address = c.address;
    std::string report;
    EXPECT_TRUE(PressFailsCleanly(c.reply, &report));
    EXPECT_NE(report.find(FetchFailure(c.address, c.cause) + "\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("libxml2 reported"), std::string::npos) << report;
  }
  w_->word_list_address = own_address;
}

TEST_F(HostileServerTest, RedirectLoop) {
  EXPECT_TRUE(PressFailsCleanly(Reply{"HTTP/1.0 302 Found\r\nLocation: " + w_->word_list_address + "\r\n\r\n"}));
  EXPECT_GE(server_.requests().size(), 10u);
}

// The window's limits, a minute of silence and two for a response, made
// short; the servers outlast them.
TEST_F(HostileServerTest, StallPastTheSilenceLimit) {
  if (std::string(HttpClientName()) == "libxml2" && !TellsLastReceipt())
    GTEST_SKIP() << "this system does not tell when a connection last received data (TCP_INFO is short), "
                    "so only libxml2's own 60 s wait ends a silence";
  // A few bytes, no length announced, then silence: the client waits out
  // its time limit and would take what came as the whole document.
  w_->fetch_limits.silence = std::chrono::seconds(1);
  EXPECT_TRUE(PressFailsCleanly(
      Reply{"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nzebra\nyak\n", false, std::chrono::seconds(30)}));
}

TEST_F(HostileServerTest, TrickleForLongerThanAResponseMayTake) {
  // A byte every half second after a few words: never silent for long, the
  // client would take it for as long as it lasts.
  w_->fetch_limits.response = std::chrono::seconds(2);
  Reply trickling{"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nzebra\nyak\n"};
  trickling.trickle = std::string(60, 'z');
  trickling.trickle_gap = std::chrono::milliseconds(500);
  EXPECT_TRUE(PressFailsCleanly(trickling));
}

size_t LiveHeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

TEST_F(HostileServerTest, HundredPressesKeepMemoryFlat) {
  // A list of some size, so that keeping any of it per press would show.
  std::string body;
  for (int i = 0; i < 40'000; ++i) body.append("w").append(std::to_string(i)).append("\n");
  server_.set_reply(Reply::Ok(body));
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Press(), "");
  const std::string names = TextArea();
  const size_t settled = LiveHeapBytes();
  for (int i = 0; i < 90; ++i) ASSERT_EQ(Press(), "");
  EXPECT_EQ(TextArea(), names);
  // One list is about 300 KB; keeping one per press would add over 27 MB.
  EXPECT_LT(LiveHeapBytes(), settled + (2 << 20)) << "held " << settled << " bytes after 10 presses";
}

}  // namespace

}  // namespace app
