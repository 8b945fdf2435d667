// Where serialised markup goes, piece by piece: whoever fetches owns the
// sink and decides what each piece becomes.
#ifndef DOMAIN_NAMES_SRC_MARKUP_MARKUP_SINK_H_
#define DOMAIN_NAMES_SRC_MARKUP_MARKUP_SINK_H_

#include <functional>
#include <string_view>

namespace markup {

// Takes the next piece of the serialised markup; returns false to stop the
// serialiser, which then fails the fetch.
using MarkupSink = std::function<bool(std::string_view piece)>;

}  // namespace markup

#endif  // DOMAIN_NAMES_SRC_MARKUP_MARKUP_SINK_H_
