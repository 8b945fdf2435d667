/*
 * Splits an address into host and port with libxml2's URI parser; PeerOf only adds a missing
 * scheme first.
 */
#include "src/http/peer.h"

#include <libxml/uri.h>

#include <memory>

namespace http {

Peer PeerOfAbsolute(const std::string& address, int default_port) {
  std::unique_ptr<xmlURI, decltype(&xmlFreeURI)> uri(xmlParseURI(address.c_str()), &xmlFreeURI);
  Peer peer;
  if (uri && uri->server) peer.host = uri->server;
  // An address that cannot be parsed also gets the default port.
  peer.port = uri && uri->port > 0 ? uri->port : default_port;
  return peer;
}

Peer PeerOf(const std::string& address, int default_port) {
  return PeerOfAbsolute(address.find("://") == std::string::npos ? "http://" + address : address, default_port);
}

}  // namespace http
