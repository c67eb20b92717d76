#include "orvane/detail/heap_touch.hpp"

#include <cstdlib>

namespace orvane::detail {

thread_local std::size_t HeapTouch::ahead_ = 0;

void HeapTouch::touch_ahead(std::size_t taken) noexcept {
  // The smallest page the system uses: a larger page is written more than once, no harm.
  constexpr std::size_t kPageBytes = 4096;
  // From the C heap, which operator new draws from: a request of its own that fails is no
  // failure of the book's (no new-handler runs for it, nothing throws), and it is not counted
  // as one of the book's allocations by a replaced operator new.
  void* step = std::malloc(kStepBytes);
  if (step != nullptr) {
    // Written through a volatile pointer, so that the writes are made: they are the point.
    auto* bytes = static_cast<volatile unsigned char*>(step);
    for (std::size_t at = 0; at < kStepBytes; at += kPageBytes)
      bytes[at] = 0;
    std::free(step);
  }
  ahead_ = taken >= kStepBytes ? 0 : kStepBytes - taken;
}

}  // namespace orvane::detail
