// Where a connection goes: the host and port that an address names, read
// by the one parser that both the choice of route and the sentences that
// name a peer use. Plain values; nothing here owns anything.
#ifndef DOMAIN_NAMES_SRC_HTTP_PEER_H_
#define DOMAIN_NAMES_SRC_HTTP_PEER_H_

#include <string>

namespace http {

// Where a connection was going: the server or the proxy, as they were named
// to the client.
struct Peer {
  std::string host;
  int port = 0;
  bool proxy = false;
};

// The host and port that `address` names as it stands, with `default_port`
// where it names none; an empty host when it names none, as an address
// without a scheme does.
Peer PeerOfAbsolute(const std::string& address, int default_port);

// The same, an address without a scheme read as http://, as the clients
// read a proxy's.
Peer PeerOf(const std::string& address, int default_port);

}  // namespace http

#endif  // DOMAIN_NAMES_SRC_HTTP_PEER_H_
