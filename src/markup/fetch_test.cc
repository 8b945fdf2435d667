// The fetch, with whichever HTTP client the build uses: the same tests run
// against libxml2's own client and against libcurl.
#include "src/markup/fetch.h"

#include <gtest/gtest.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "src/http/http_response.h"
#include "src/http/xml_error.h"
#include "testing/failure_cases.h"
#include "testing/http_client_name.h"
#include "testing/last_receipt.h"
#include "testing/library_markup.h"
#include "testing/scoped_environment.h"
#include "testing/test_http_server.h"

using test_support::FailureCase;
using test_support::FailureCases;
using test_support::FetchFailure;
using test_support::HttpClientName;
using test_support::LibraryMarkup;
using test_support::Reply;
using test_support::ScopedEnvironment;
using test_support::TellsLastReceipt;
using test_support::TestHttpServer;
using util::Result;

namespace markup {

namespace {

// The path the test's server serves: the fetch takes whatever address it is
// given, the program's own (src/app/word_list.h) being above it.
const std::string kPath = "/lists/words.txt";

// The whole markup of the document at `address`, gathered from its pieces.
Result<std::string> FetchMarkup(const std::string& address, size_t* pieces = nullptr,
                                const http::HttpLimits& limits = {}) {
  std::string markup;
  Result<size_t> fetched = FetchSerialised(
      address,
      [&](std::string_view piece) {
        markup += piece;
        if (pieces != nullptr) ++*pieces;
        return true;
      },
      limits);
  if (!fetched.ok()) return Result<std::string>::Fail(fetched.error());
  EXPECT_EQ(fetched.value(), markup.size());
  return Result<std::string>::Ok(std::move(markup));
}

class FetchTest : public testing::Test {
 protected:
  std::string address() const { return server_.base() + kPath; }

  // Fetches; `stderr_text` gets what was written to standard error meanwhile.
  Result<std::string> Fetch(std::string* stderr_text = nullptr, const http::HttpLimits& limits = {}) {
    testing::internal::CaptureStderr();
    Result<std::string> result = FetchMarkup(address(), nullptr, limits);
    std::string err = testing::internal::GetCapturedStderr();
    if (stderr_text) *stderr_text = err;
    return result;
  }

  // Fetches `reply`, which must fail with `cause` in the sentence.
  void ExpectFailure(const Reply& reply, const std::string& cause, const http::HttpLimits& limits = {}) {
    server_.set_reply(reply);
    std::string err;
    Result<std::string> result = Fetch(&err, limits);
    ASSERT_FALSE(result.ok()) << "gave: " << result.value();
    EXPECT_NE(result.error().find("Could not fetch the word list from " + address()), std::string::npos)
        << result.error();
    EXPECT_NE(result.error().find(cause), std::string::npos) << result.error();
    EXPECT_EQ(err, "") << "the library's messages come back with the failure, not on their own";
  }

  TestHttpServer server_;
};

TEST_F(FetchTest, FetchesWhatTheLibraryMakesOfTheWholeDocument) {
  const std::string body = "Apple\nbanana\ncherry & pie\n";
  server_.set_reply(Reply::Ok(body));
  std::string err;
  Result<std::string> result = Fetch(&err);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(err, "") << "a fetch that succeeds prints nothing";
  EXPECT_EQ(result.value(), LibraryMarkup(body));
  EXPECT_NE(result.value().find("banana"), std::string::npos) << result.value();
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

// The markup in pieces is byte for byte what libxml2's own serialiser
// writes into memory for the same document.
TEST_F(FetchTest, PiecesAreWhatTheSerialiserWritesIntoMemory) {
  std::string large;
  for (int i = 0; i < 20'000; ++i) large += "Word" + std::to_string(i) + " <b>bold</b> &amp; café\n";
  // Long texts, which the serialiser writes whole and which are encoded a
  // part at a time, with characters of every length cut where a part ends;
  // in Latin-1, characters it lacks become references as they are encoded.
  std::string mixed, latin1;
  while (mixed.size() < 300'000) mixed += "é域😀x\n";
  while (latin1.size() < 300'000) latin1 += "caf\xe9 &#x57DF; &#x1F600;\n";
  const std::string bodies[] = {
      "Cat\ndog\nOx\n",
      std::string("nul\0inside\n", 11),
      "<meta charset=\"iso-8859-1\">caf\xe9\n",
      large,
      mixed,
      "<meta charset=\"utf-8\">" + mixed,
      "<meta charset=\"iso-8859-1\">" + latin1,
  };
  for (const std::string& body : bodies) {
    server_.set_reply(Reply::Ok(body));
    size_t pieces = 0;
    Result<std::string> result = FetchMarkup(address(), &pieces);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_TRUE(result.value() == LibraryMarkup(body)) << body.substr(0, 40) << "\ngave:\n"
                                                       << result.value().substr(0, 400);
    if (body.size() > 100'000) {
      EXPECT_GT(pieces, 1u) << "the markup should come in pieces";
    }
  }
}

// A long text, which the serialiser writes whole, reaches the sink in
// pieces as it is encoded: it is never held a second time, encoded, and the
// sink's work on it need not wait until all of it has been encoded.
TEST_F(FetchTest, ALongTextComesInPiecesAsItIsEncoded) {
  std::string body;
  while (body.size() < (size_t{4} << 20)) body += "word\n";
  server_.set_reply(Reply::Ok(body));
  size_t largest = 0, total = 0;
  Result<size_t> fetched = FetchSerialised(address(), [&](std::string_view piece) {
    largest = std::max(largest, piece.size());
    total += piece.size();
    return true;
  });
  ASSERT_TRUE(fetched.ok()) << fetched.error();
  EXPECT_GT(total, body.size());
  EXPECT_LE(largest, size_t{512} << 10) << "a piece of " << largest << " bytes, of " << total;
}

// The charset of Content-Type reaches the parser as libxml2's own loader
// passes it: for XML media types only.
TEST_F(FetchTest, ContentTypeCharsetReachesTheParserForXmlOnly) {
  struct Case {
    const char* content_type;
    const char* encoding;  // what the parser is given
  };
  const Case cases[] = {
      {"text/plain; charset=windows-1252", nullptr},
      {"text/html; charset=windows-1252", nullptr},
      {"application/xml; charset=windows-1252", "windows-1252"},
      {"image/svg+xml;charset=windows-1252", "windows-1252"},
      {"text/xml", nullptr},
  };
  // A euro sign and an e with acute accent in windows-1252.
  const std::string body = "price\x80\ncaf\xe9\n";
  for (const Case& c : cases) {
    server_.set_reply(Reply::Ok(body, c.content_type));
    Result<std::string> result = FetchMarkup(address());
    ASSERT_TRUE(result.ok()) << c.content_type << ": " << result.error();
    EXPECT_TRUE(result.value() == LibraryMarkup(body, c.encoding)) << c.content_type << " gave:\n" << result.value();
  }
}

// Each way a fetch fails is named by a sentence of its own, the same with
// either client, and nothing follows it: none of the library's messages
// of a stale errno, and never part of a document.
TEST_F(FetchTest, EachFailureSaysWhatHappened) {
  for (const FailureCase& c : FailureCases(address())) {
    SCOPED_TRACE(c.name);
    server_.set_reply(c.reply);
    const ScopedEnvironment http_proxy("http_proxy", c.http_proxy ? c.http_proxy->c_str() : nullptr);
    testing::internal::CaptureStderr();
    Result<std::string> result = FetchMarkup(c.address);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(result.ok()) << "gave: " << result.value();
    EXPECT_EQ(result.error(), FetchFailure(c.address, c.cause));
    EXPECT_EQ(err, "") << "the library's messages come back with the failure, not on their own";
  }
  EXPECT_GE(server_.requests().size(), size_t{http::kMostRedirects} + 1) << "a redirect loop is followed to the end";
}

TEST_F(FetchTest, RedirectIsFollowedToAnotherServer) {
  TestHttpServer elsewhere;
  elsewhere.set_reply(Reply::Ok("moved\nhere\n"));
  server_.set_reply(Reply{"HTTP/1.0 301 Moved\r\nLocation: " + elsewhere.base() + "/list.txt\r\n\r\n"});
  Result<std::string> result = Fetch();
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value(), LibraryMarkup("moved\nhere\n"));
  ASSERT_EQ(elsewhere.requests().size(), 1u);
  EXPECT_EQ(elsewhere.requests()[0], "GET /list.txt HTTP/1.0");
}

// Each fetch reads the environment as it is then.
TEST_F(FetchTest, HttpProxyFromTheEnvironmentIsHonoured) {
  server_.set_reply(Reply::Ok("proxied\n"));
  const std::string far_away = std::string("http://words.invalid") + kPath;
  const ScopedEnvironment http_proxy("http_proxy", (server_.base() + "/").c_str());
  Result<std::string> result = FetchMarkup(far_away);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value(), LibraryMarkup("proxied\n"));
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(server_.requests()[0], "GET " + far_away + " HTTP/1.0");
}

// The proxy is the environment's, unless no_proxy (or, without it,
// NO_PROXY) lists the host. The host never resolves, so only the proxy can
// fetch from it: going straight fails on its name.
TEST_F(FetchTest, NoProxyDecidesWhetherTheProxyIsTaken) {
  struct Case {
    const char* no_proxy;  // nullptr: unset
    const char* NO_PROXY;
    bool through_proxy;
  };
  const Case cases[] = {
      {nullptr, nullptr, true},
      {"words.invalid", nullptr, false},
      {nullptr, "words.invalid", false},
      {"", "words.invalid", false},
      {"*", nullptr, false},
      {".invalid", nullptr, false},
      {"localhost,127.0.0.1,example.org", nullptr, true},
      {"example.org", "words.invalid", true},
  };
  const std::string far_away = std::string("http://words.invalid") + kPath;
  server_.set_reply(Reply::Ok("proxied\n"));
  const ScopedEnvironment http_proxy("http_proxy", (server_.base() + "/").c_str());
  for (const Case& c : cases) {
    const ScopedEnvironment no_proxy("no_proxy", c.no_proxy);
    const ScopedEnvironment upper_no_proxy("NO_PROXY", c.NO_PROXY);
    SCOPED_TRACE(std::string("no_proxy=") + (c.no_proxy ? c.no_proxy : "(unset)") +
                 " NO_PROXY=" + (c.NO_PROXY ? c.NO_PROXY : "(unset)"));
    const size_t proxied_before = server_.requests().size();
    Result<std::string> result = FetchMarkup(far_away);
    EXPECT_EQ(server_.requests().size() - proxied_before, c.through_proxy ? 1u : 0u);
    if (c.through_proxy) {
      ASSERT_TRUE(result.ok()) << result.error();
      EXPECT_EQ(result.value(), LibraryMarkup("proxied\n"));
      EXPECT_EQ(server_.requests().back(), "GET " + far_away + " HTTP/1.0");
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_NE(result.error().find("the host name \"words.invalid\" could not be resolved"), std::string::npos)
          << result.error();
    }
  }
}

// A proxy cannot reach this machine's loopback, so a loopback address goes
// straight whatever the proxy settings say, and no_proxy need not list it.
TEST_F(FetchTest, LoopbackNeverGoesThroughTheProxy) {
  TestHttpServer proxy;
  proxy.set_reply(Reply::Ok("proxied\n"));
  server_.set_reply(Reply::Ok("straight\n"));
  const std::string port = std::to_string(server_.port());
  struct Case {
    const char* variable;
    std::string address;
  };
  const Case cases[] = {
      {"http_proxy", "http://127.0.0.1:" + port + kPath},
      {"http_proxy", "http://localhost:" + port + kPath},
      {"HTTP_PROXY", "http://localhost:" + port + kPath},
      {"all_proxy", "http://localhost:" + port + kPath},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + " for " + c.address);
    const ScopedEnvironment proxy_variable(c.variable, (proxy.base() + "/").c_str());
    const size_t straight_before = server_.requests().size();
    Result<std::string> result = FetchMarkup(c.address);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value(), LibraryMarkup("straight\n"));
    EXPECT_EQ(server_.requests().size() - straight_before, 1u);
  }
  EXPECT_EQ(proxy.requests().size(), 0u);
}

TEST_F(FetchTest, TextBeyondTheParserLimitFails) {
  // One text node longer than the parser takes without HTML_PARSE_HUGE.
  server_.set_reply(Reply::Ok(std::string(XML_MAX_TEXT_LENGTH + 1'000'000, 'a') + "\nlast\n"));
  Result<std::string> result = Fetch();
  ASSERT_FALSE(result.ok()) << "gave " << result.value().size() << " bytes";
  EXPECT_NE(result.error().find(": the list was too large: the parser stopped before the end of the document."),
            std::string::npos)
      << result.error();
}

// The program waits a minute for a silent server and two for a whole
// response; the same limits, made short here, end a fetch alike.
TEST_F(FetchTest, ResponsePastALimitFails) {
  using std::chrono::seconds;

  struct Case {
    const char* name;
    Reply reply;
    http::HttpLimits limits;
    const char* cause;
  };
  const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n";
  // A few bytes, no length announced, then silence; past the limits both
  // servers end as if the response were whole.
  const Reply silent{head + "zebra\nyak\n", false, seconds(30)};
  // A byte every quarter second, for longer than the response may take.
  Reply trickling{head};
  trickling.trickle = std::string(120, 'z');
  trickling.trickle_gap = std::chrono::milliseconds(250);
  const Case cases[] = {
      {"trickling server", trickling, {.silence = seconds(30), .response = seconds(2)}, "took more than 2 s"},
      {"silent server", silent, {.silence = seconds(1), .response = seconds(30)}, "sent nothing for 1 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // libxml2's client cannot be told how long to wait; the watch over its
    // connection tells silence by when the connection last received data.
    if (c.limits.silence < c.limits.response && std::string(HttpClientName()) == "libxml2" && !TellsLastReceipt())
      GTEST_SKIP() << "this system does not tell when a connection last received data (TCP_INFO is short), "
                      "so only libxml2's own 60 s wait ends a silence";
    ExpectFailure(c.reply, c.cause, c.limits);
  }
}

// Silence is a pause, not a slow pace: a response that takes longer than
// the silence limit in all, a byte at a time, is whole, whether its body
// or the whole of it comes that way.
TEST_F(FetchTest, SlowButSteadyResponseIsWhole) {
  using std::chrono::milliseconds;
  const std::string body = "zebra\nyak\nslow\n";
  Reply body_slowly{"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n"};
  body_slowly.trickle = body;
  body_slowly.trickle_gap = milliseconds(250);
  Reply all_slowly;
  all_slowly.trickle = "HTTP/1.0 200 OK\r\n\r\n" + body;
  all_slowly.trickle_gap = milliseconds(200);
  const http::HttpLimits limits{.silence = std::chrono::seconds(1), .response = std::chrono::seconds(60)};
  for (const Reply& reply : {body_slowly, all_slowly}) {
    const bool head_slowly = reply.bytes.empty();
    SCOPED_TRACE(head_slowly ? "the whole response a byte at a time" : "the body a byte at a time");
    // libcurl hands over no line of the head before its end: meanwhile only
    // the connection's last receipt tells a slow server from a silent one.
    if (head_slowly && std::string(HttpClientName()) == "libcurl" && !TellsLastReceipt())
      GTEST_SKIP() << "this system does not tell when a connection last received data (TCP_INFO is short), "
                      "so libcurl's client takes a head that comes a byte at a time for a silence";
    server_.set_reply(reply);
    Result<std::string> result = Fetch(nullptr, limits);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value(), LibraryMarkup(body));
  }
}

TEST_F(FetchTest, LimitsUnderASecondAreRefused) {
  using std::chrono::seconds;
  server_.set_reply(Reply::Ok("word\n"));
  const http::HttpLimits cases[] = {{.silence = seconds(0), .response = seconds(120)},
                                    {.silence = seconds(60), .response = seconds(0)},
                                    {.silence = seconds(-5), .response = seconds(-5)}};
  for (const http::HttpLimits& limits : cases) {
    Result<std::string> result = Fetch(nullptr, limits);
    ASSERT_FALSE(result.ok()) << "gave: " << result.value();
    EXPECT_NE(
        result.error().find("the time limits must be a second or more, not " + std::to_string(limits.silence.count()) +
                            " s of silence and " + std::to_string(limits.response.count()) + " s for a response"),
        std::string::npos)
        << result.error();
  }
  EXPECT_TRUE(server_.requests().empty()) << "no request is sent with such limits";
}

TEST_F(FetchTest, SinkThatStopsOrThrowsEndsTheFetch) {
  server_.set_reply(Reply::Ok(std::string(200'000, 'x') + "\n"));
  int calls = 0;
  Result<size_t> refused = FetchSerialised(address(), [&](std::string_view) { return ++calls < 2; });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(calls, 2) << "no piece after the sink said stop";
  EXPECT_NE(refused.error().find("refused"), std::string::npos) << refused.error();

  EXPECT_THROW((void)FetchSerialised(address(), [](std::string_view) -> bool { throw std::length_error("full"); }),
               std::length_error);
  // libxml2 is left as it was: the next fetch works.
  EXPECT_TRUE(Fetch().ok());
}

int generic_calls = 0;
int structured_calls = 0;
void CountingGeneric(void*, const char*, ...) { ++generic_calls; }
void CountingStructured(void*, http::XmlErrorArg) { ++structured_calls; }

// A fetch takes libxml2's messages through the library's process-wide hooks
// for as long as it runs: they come back with the failure, none reach the
// handlers that were set before, and those are set again afterwards.
TEST_F(FetchTest, CollectsTheLibraryMessagesAndPutsBackTheHandlersItFound) {
  xmlSetGenericErrorFunc(nullptr, CountingGeneric);
  xmlSetStructuredErrorFunc(nullptr, CountingStructured);
  // The parser says why when it stops at its limit on one text.
  server_.set_reply(Reply::Ok(std::string(XML_MAX_TEXT_LENGTH + 1'000'000, 'a') + "\n"));
  Result<std::string> result = Fetch();
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().find("\nlibxml2 reported:\n  "), std::string::npos) << result.error();
  EXPECT_EQ(generic_calls + structured_calls, 0) << "the fetch's own messages went to the handlers it found";
  EXPECT_EQ(xmlGenericError, &CountingGeneric);
  EXPECT_EQ(xmlStructuredError, &CountingStructured);
  xmlSetGenericErrorFunc(nullptr, nullptr);
  xmlSetStructuredErrorFunc(nullptr, nullptr);
}

}  // namespace

}  // namespace markup
