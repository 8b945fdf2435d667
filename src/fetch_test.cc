/*
 * Checks the fetch from end to end: a local HTTP server gives a canned reply, the fetch parses it
 * and hands the serialised markup to a sink piece by piece, and the tests look at the joined text,
 * the error sentence and what reached standard error. FetchMarkup does the joining, and the
 * fixture's Fetch wraps it in a capture of standard error. A reply has to be set before the fetch
 * that is to receive it. libxml2's error handlers are process-wide, so a test that changes them
 * has to put them back.
 */
#include "src/fetch.h"

#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "src/test_http_server.h"
#include "src/word_list.h"
#include "src/words.h"

namespace {

// These tests talk to their server directly; a proxy from the environment
// would take the requests elsewhere. libxml2 reads it once, at first use.
const bool kNoProxy = [] {
  // Runs while the file's globals are initialised, before main() and so before a test can make
  // libxml2 look at the environment.
  unsetenv("http_proxy");
  unsetenv("HTTP_PROXY");
  return true;
}();

const std::string kPath = kWordListPath;

// The whole markup of the document at `address`, gathered from its pieces.
Result<std::string> FetchMarkup(const std::string& address) {
  std::string markup;
  // Returning true asks for the next piece. After a failure the pieces gathered so far are dropped
  // and only the error is passed on.
  Result<size_t> fetched = FetchSerialised(address, [&](std::string_view piece) {
    markup += piece;
    return true;
  });
  if (!fetched.ok()) return Result<std::string>::Fail(fetched.error());
  // The fetch's own count has to equal the bytes the sink received. EXPECT is used because ASSERT
  // needs a function that returns void.
  EXPECT_EQ(fetched.value(), markup.size());
  return Result<std::string>::Ok(std::move(markup));
}

class FetchTest : public testing::Test {
 protected:
  std::string address() const { return server_.base() + kPath; }

  // Fetches and returns what was written to standard error meanwhile.
  Result<std::string> Fetch(std::string* stderr_text = nullptr) {
    // GoogleTest allows one capture of standard error at a time, so a test that calls Fetch() must
    // not have its own open.
    testing::internal::CaptureStderr();
    Result<std::string> result = FetchMarkup(address());
    std::string err = testing::internal::GetCapturedStderr();
    if (stderr_text) *stderr_text = err;
    return result;
  }

  // GoogleTest builds a new fixture for each test, so the exact request counts below include no
  // other test's requests.
  TestHttpServer server_;
};

TEST_F(FetchTest, FetchesParsesAndSerialisesTheWholeDocument) {
  server_.set_reply(Reply::Ok("Apple\nbanana\ncherry & pie\n"));
  std::string err;
  Result<std::string> result = Fetch(&err);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(err, "") << "a fetch that succeeds prints nothing";
  const std::string_view markup = result.value();
  EXPECT_EQ(markup.front(), '<');
  // The bare & coming back as &amp;, and the <html> that the reply never had, show that the text
  // went through both parser and serialiser.
  EXPECT_NE(markup.find("Apple\nbanana\ncherry &amp; pie"), std::string::npos) << markup;
  EXPECT_NE(markup.find("<html>"), std::string::npos) << markup;
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(server_.requests()[0], "GET " + kPath + " HTTP/1.0");
}

TEST_F(FetchTest, EachFetchIsANewRequest) {
  server_.set_reply(Reply::Ok("one"));
  ASSERT_TRUE(Fetch().ok());
  server_.set_reply(Reply::Ok("two"));
  Result<std::string> second = Fetch();
  ASSERT_TRUE(second.ok());
  EXPECT_NE(second.value().find("two"), std::string::npos);
  EXPECT_EQ(server_.requests().size(), 2u);
}

TEST_F(FetchTest, FailuresNeverYieldPartOfADocument) {
  struct Case {
    const char* name;
    Reply reply;
    const char* cause;  // part of the sentence that names the cause
  };
  const std::string body = "alpha\nbeta\ngamma\n";
  // For the short body, `body` is 6 + 5 + 6 = 17 bytes, so 117 is passed as the length.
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
    Result<std::string> result = Fetch();
    // ASSERT ends the test at the first case that yields a document; the checks of the wording
    // below let the remaining cases run.
    ASSERT_FALSE(result.ok()) << c.name << " gave: " << result.value();
    EXPECT_NE(result.error().find(address()), std::string::npos) << result.error();
    EXPECT_NE(result.error().find(c.cause), std::string::npos) << c.name << ": " << result.error();
  }
}

TEST_F(FetchTest, RefusedConnectionFails) {
  std::string err;
  testing::internal::CaptureStderr();
  Result<std::string> result = FetchMarkup("http://127.0.0.1:" + std::to_string(UnusedPort()) + kPath);
  err = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().find("Could not fetch the word list"), std::string::npos) << result.error();
  EXPECT_EQ(err, "") << "the library's messages come back with the failure, not on their own";
}

TEST_F(FetchTest, TextBeyondTheParserLimitFails) {
  // One text node of 11 MB: the parser keeps its first 10 MB and stops.
  server_.set_reply(Reply::Ok(std::string(11'000'000, 'a') + "\nlast\n"));
  Result<std::string> result = Fetch();
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().find("stopped before the end"), std::string::npos) << result.error();
}

TEST_F(FetchTest, SerialisedDocumentSplitsIntoTheWords) {
  server_.set_reply(Reply::Ok("Cat\ndog\nOx\n"));
  Result<std::string> result = Fetch();
  ASSERT_TRUE(result.ok()) << result.error();
  Result<std::vector<std::string>> words = Words(result.value(), 3);
  ASSERT_TRUE(words.ok());
  // The markup's own names (html, body, p) come along as words.
  const std::vector<std::string>& w = words.value();
  EXPECT_EQ(w.front(), "");
  // Looks words up one at a time, so extra words from the markup do no harm. "Cat" and "Ox" are
  // expected in lower case, and "p" can only come from a tag.
  for (const char* expected : {"ox", "cat", "dog", "p"})
    EXPECT_NE(std::find(w.begin(), w.end(), expected), w.end()) << expected;
}

// The markup in pieces is byte for byte what libxml2's own serialiser
// writes into memory for the same document.
TEST_F(FetchTest, PiecesAreWhatTheSerialiserWritesIntoMemory) {
  // About 669 KB, at up to 34 bytes a line, so that the markup does not fit in one piece. The
  // entity and the non-ASCII letter make the serialiser's escaping part of the comparison.
  std::string body;
  for (int i = 0; i < 20'000; ++i) body += "Word" + std::to_string(i) + " <b>bold</b> &amp; café\n";
  // mkstemp writes the real name over the X's, so this has to be a writable array.
  char path[] = "/tmp/fetch-test-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, body.data(), body.size()), static_cast<ssize_t>(body.size()));
  close(fd);

  htmlDocPtr doc = htmlReadFile(path, nullptr, HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
  ASSERT_NE(doc, nullptr);
  xmlChar* bytes = nullptr;
  int size = 0;
  htmlDocDumpMemory(doc, &bytes, &size);
  // Copied with its explicit size before xmlFree releases the buffer, which htmlDocDumpMemory
  // leaves to the caller.
  const std::string in_memory(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
  xmlFree(bytes);
  xmlFreeDoc(doc);

  size_t pieces = 0;
  std::string streamed;
  Result<size_t> fetched = FetchSerialised(path, [&](std::string_view piece) {
    ++pieces;
    streamed += piece;
    return true;
  });
  // Removed before the assertions, so a failed fetch does not leave the file behind.
  unlink(path);
  ASSERT_TRUE(fetched.ok()) << fetched.error();
  EXPECT_GT(pieces, 1u) << "the markup should come in pieces";
  EXPECT_EQ(streamed.size(), in_memory.size());
  // Compared inside EXPECT_TRUE so that a mismatch does not print both texts, each hundreds of
  // kilobytes long.
  EXPECT_TRUE(streamed == in_memory);
}

TEST_F(FetchTest, SinkThatStopsOrThrowsEndsTheFetch) {
  server_.set_reply(Reply::Ok(std::string(200'000, 'x') + "\n"));
  int calls = 0;
  // The first call gives 1 < 2, go on; the second gives 2 < 2, stop. The reply must therefore be
  // long enough for at least two pieces.
  Result<size_t> refused = FetchSerialised(address(), [&](std::string_view) { return ++calls < 2; });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(calls, 2) << "no piece after the sink said stop";
  EXPECT_NE(refused.error().find("refused"), std::string::npos) << refused.error();

  // The exception has to come out of the fetch with its type intact. The lambda only throws, so
  // without `-> bool` its return type would be deduced as void.
  EXPECT_THROW(FetchSerialised(address(), [](std::string_view) -> bool { throw std::length_error("full"); }),
               std::length_error);
  // libxml2 is left as it was: the next fetch works.
  EXPECT_TRUE(Fetch().ok());
}

int handler_calls = 0;
void CountingHandler(void*, const char*, ...) { ++handler_calls; }

TEST_F(FetchTest, PutsBackTheErrorHandlersItFound) {
  xmlSetGenericErrorFunc(nullptr, CountingHandler);
  // libxml2 prefers a structured handler when one is set; with none, a stray message would reach
  // CountingHandler and be counted.
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  EXPECT_FALSE(FetchMarkup("http://127.0.0.1:" + std::to_string(UnusedPort()) + kPath).ok());
  EXPECT_EQ(handler_calls, 0) << "the fetch's own messages went to the handler it found";
  EXPECT_EQ(xmlGenericError, &CountingHandler);
  // A null handler restores libxml2's default, so later tests do not run with the counting one.
  xmlSetGenericErrorFunc(nullptr, nullptr);
}

}  // namespace
