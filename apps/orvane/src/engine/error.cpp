#include "orvane/error.hpp"

#include <utility>

namespace orvane {

// Out of line and never inlined: the trace starts at the frame that this constructor returns to,
// the function that created the error.
[[gnu::noinline]] Error::Error(std::string text)
    : message(std::move(text)), trace(base::StackTrace::capture(__builtin_return_address(0))) {}

}  // namespace orvane
