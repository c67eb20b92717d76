#include "orvane/detail/heap_touch.hpp"

#include <algorithm>
#include <cstdlib>

namespace orvane::detail {

void HeapTouch::touch_ahead(std::size_t taken, std::size_t room) noexcept {
  // The smallest page the system uses: a larger page is written more than once, no harm.
  constexpr std::size_t kPageBytes = 4096;
  const std::size_t step = std::min(kStepBytes, std::max(room, kPageBytes));
  // From the C heap, which operator new draws from: a request of its own that fails is no
  // failure of the book's (no new-handler runs for it, nothing throws), and it is not counted
  // as one of the book's allocations by a replaced operator new.
  void* block = std::malloc(step);
  if (block != nullptr) {
    // Written through a volatile pointer, so that the writes are made: they are the point.
    auto* bytes = static_cast<volatile unsigned char*>(block);
    for (std::size_t at = 0; at < step; at += kPageBytes)
      bytes[at] = 0;
    std::free(block);
  }
  thread_ahead = taken >= step ? 0 : step - taken;
  ++thread_touches;
}

}  // namespace orvane::detail
