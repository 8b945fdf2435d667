// libxml2's structured error, as its handlers receive it: libxml2 2.12 made
// the error const, so a handler's type depends on the version built with.
#ifndef DOMAIN_NAMES_SRC_HTTP_XML_ERROR_H_
#define DOMAIN_NAMES_SRC_HTTP_XML_ERROR_H_

#include <libxml/xmlerror.h>
#include <libxml/xmlversion.h>

namespace http {

#if LIBXML_VERSION >= 21200
using XmlErrorArg = const xmlError*;
#else
using XmlErrorArg = xmlError*;
#endif

}  // namespace http

#endif  // DOMAIN_NAMES_SRC_HTTP_XML_ERROR_H_
