// Every time limit and poll interval of a fetch, in one place, each with
// why it has its value. HttpLimits (src/http/http_response.h) takes its
// defaults from here; the clients and the connection watch take the rest.
#ifndef DOMAIN_NAMES_SRC_HTTP_HTTP_TIMING_H_
#define DOMAIN_NAMES_SRC_HTTP_HTTP_TIMING_H_

#include <chrono>

namespace http {

namespace timing {

// How long libxml2's client itself waits for each read; fixed inside the
// library, it caps the silence that client can be held to.
inline constexpr std::chrono::seconds kLibxml2ClientWait{60};

// Slack for clock granularity when telling libxml2's client's wait from a
// connection that has been quiet for less.
inline constexpr std::chrono::milliseconds kLibxml2WaitSlack{500};

// How long a server may send nothing: a minute, as long as libxml2's
// client waits, so that both clients give up on a silent server alike.
inline constexpr std::chrono::seconds kSilence{60};
static_assert(kSilence <= kLibxml2ClientWait, "libxml2's client cannot be held to a longer silence");

// How long one response may take from the request to its last byte: two
// silences, so that a slow server that keeps sending is waited for well
// past one, yet the window, which waits for the press, is never held long.
inline constexpr std::chrono::seconds kResponse = 2 * kSilence;

// The shortest limit a fetch accepts: a limit of nothing would end every
// fetch at once on one client and never on the other.
inline constexpr std::chrono::seconds kShortestLimit{1};

// The connection watch looks this many times per silence limit, so that a
// silence is noticed within a quarter of its limit...
inline constexpr int kWatchLooksPerSilence = 4;
// ...but with no less between two looks than this, as more often would
// only spend the processor...
inline constexpr std::chrono::milliseconds kWatchShortestGap{50};
// ...and no more than this, so that a silence is noticed no later than a
// second after it.
inline constexpr std::chrono::milliseconds kWatchLongestGap{1000};

// Past the response limit the watch looks again this often, until the
// client is done: a connection still being made cannot be shut down yet,
// and a redirect makes a new one.
inline constexpr std::chrono::milliseconds kWatchGapPastTheLimit{100};

// The longest that libcurl's transfer waits for its sockets before the
// limits are checked again: short enough that a limit is kept to the second.
inline constexpr std::chrono::milliseconds kCurlPollAtMost{1000};

// How long the check of a peer that libxml2's client could not connect to
// waits for its own connection: a refusal, the common case, comes at once;
// a peer that stays silent is reported as not reached, not waited out again.
inline constexpr std::chrono::milliseconds kPeerCheckWait{3000};

}  // namespace timing

}  // namespace http

#endif  // DOMAIN_NAMES_SRC_HTTP_HTTP_TIMING_H_
