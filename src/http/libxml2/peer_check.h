// Whether a peer of a fetch can be reached, found out anew: libxml2's
// client, when it cannot connect, says neither why nor whether it got as
// far as an address, so the program asks the resolver and tries a
// connection itself to name the cause. Used only once a fetch has failed.
#ifndef DOMAIN_NAMES_SRC_HTTP_LIBXML2_PEER_CHECK_H_
#define DOMAIN_NAMES_SRC_HTTP_LIBXML2_PEER_CHECK_H_

#include <chrono>

#include "src/http/http_failures.h"

namespace http {

// What the check found.
struct PeerCheck {
  enum Reach { kReached, kUnresolved, kRefused, kNotConnected } reach;
  int error = 0;  // for kNotConnected: the last attempt's errno
};

// Resolves `peer`'s host and connects to its addresses in turn, as the
// client does, each for at most `wait`; closes what it connects at once.
// Never fails: what it cannot do is what it reports.
PeerCheck CheckPeer(const Peer& peer, std::chrono::milliseconds wait);

}  // namespace http

#endif  // DOMAIN_NAMES_SRC_HTTP_LIBXML2_PEER_CHECK_H_
