#include "src/fetch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "src/test_http_server.h"
#include "src/words.h"

namespace {

// These tests talk to their server directly; a proxy from the environment
// would take the requests elsewhere. libxml2 reads it once, at first use.
const bool kNoProxy = [] {
  unsetenv("http_proxy");
  unsetenv("HTTP_PROXY");
  return true;
}();

const std::string kPath = "/wp-content/uploads/2022/09/words.txt";

class FetchTest : public testing::Test {
 protected:
  std::string address() const { return server_.base() + kPath; }

  // Fetches and returns what was written to standard error meanwhile.
  Result<Markup> Fetch(std::string* stderr_text = nullptr) {
    testing::internal::CaptureStderr();
    Result<Markup> result = FetchSerialised(address());
    std::string err = testing::internal::GetCapturedStderr();
    if (stderr_text) *stderr_text = err;
    return result;
  }

  TestHttpServer server_;
};

TEST_F(FetchTest, FetchesParsesAndSerialisesTheWholeDocument) {
  server_.set_reply(Reply::Ok("Apple\nbanana\ncherry & pie\n"));
  std::string err;
  Result<Markup> result = Fetch(&err);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(err, "") << "a fetch that succeeds prints nothing";
  const std::string_view markup = result.value().view();
  EXPECT_EQ(markup.front(), '<');
  EXPECT_NE(markup.find("Apple\nbanana\ncherry &amp; pie"), std::string::npos) << markup;
  EXPECT_NE(markup.find("<html>"), std::string::npos) << markup;
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(server_.requests()[0], "GET " + kPath + " HTTP/1.0");
}

TEST_F(FetchTest, EachFetchIsANewRequest) {
  server_.set_reply(Reply::Ok("one"));
  ASSERT_TRUE(Fetch().ok());
  server_.set_reply(Reply::Ok("two"));
  Result<Markup> second = Fetch();
  ASSERT_TRUE(second.ok());
  EXPECT_NE(second.value().view().find("two"), std::string::npos);
  EXPECT_EQ(server_.requests().size(), 2u);
}

TEST_F(FetchTest, FailuresNeverYieldPartOfADocument) {
  struct Case {
    const char* name;
    Reply reply;
    const char* cause;  // part of the sentence that names the cause
  };
  const std::string body = "alpha\nbeta\ngamma\n";
  const Case cases[] = {
      {"404", Reply::Status(404, "<html><body>Not Found here</body></html>"), "failed to load HTTP resource"},
      {"500", Reply::Status(500, "<html><body>Internal trouble</body></html>"), "failed to load HTTP resource"},
      {"body cut short", Reply::Short(body, body.size() + 100), "announced"},
      {"reset mid-body", Reply{"HTTP/1.0 200 OK\r\n\r\n" + body, true, std::chrono::milliseconds(200)}, "reset"},
      {"no HTTP at all", Reply{"\x13\x37 random bytes\r\n\r\nmore"}, "did not answer with an HTTP status"},
      {"unfollowed redirect", Reply{"HTTP/1.0 304 Not Modified\r\n\r\n"}, "status 304"},
  };
  for (const Case& c : cases) {
    server_.set_reply(c.reply);
    Result<Markup> result = Fetch();
    ASSERT_FALSE(result.ok()) << c.name << " gave: " << result.value().view();
    EXPECT_NE(result.error().find(address()), std::string::npos) << result.error();
    EXPECT_NE(result.error().find(c.cause), std::string::npos) << c.name << ": " << result.error();
  }
}

TEST_F(FetchTest, RefusedConnectionFails) {
  std::string err;
  testing::internal::CaptureStderr();
  Result<Markup> result = FetchSerialised("http://127.0.0.1:" + std::to_string(UnusedPort()) + kPath);
  err = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().find("Could not fetch the word list"), std::string::npos) << result.error();
  EXPECT_EQ(err, "") << "the library's messages come back with the failure, not on their own";
}

TEST_F(FetchTest, TextBeyondTheParserLimitFails) {
  // One text node of 11 MB: the parser keeps its first 10 MB and stops.
  server_.set_reply(Reply::Ok(std::string(11'000'000, 'a') + "\nlast\n"));
  Result<Markup> result = Fetch();
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().find("stopped before the end"), std::string::npos) << result.error();
}

TEST_F(FetchTest, SerialisedDocumentSplitsIntoTheWords) {
  server_.set_reply(Reply::Ok("Cat\ndog\nOx\n"));
  Result<Markup> result = Fetch();
  ASSERT_TRUE(result.ok()) << result.error();
  Result<std::vector<std::string>> words = Words(result.value().view(), 3);
  ASSERT_TRUE(words.ok());
  // The markup's own names (html, body, p) come along as words.
  const std::vector<std::string>& w = words.value();
  EXPECT_EQ(w.front(), "");
  for (const char* expected : {"ox", "cat", "dog", "p"})
    EXPECT_NE(std::find(w.begin(), w.end(), expected), w.end()) << expected;
}

}  // namespace
