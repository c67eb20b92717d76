#include "orvane/detail/heap_touch.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "orvane/internal/page_populate.hpp"

namespace orvane::detail {

void HeapTouch::touch_ahead(std::size_t taken, std::size_t room) noexcept {
  const std::size_t step = std::min(kStepBytes, std::max(room, internal::kSmallPageBytes));
  // From the C heap, which operator new draws from: a request of its own that fails is no
  // failure of the book's (no new-handler runs for it, nothing throws), and it is not counted
  // as one of the book's allocations by a replaced operator new.
  void* block = std::malloc(step);
  if (block != nullptr) {
    internal::populate(static_cast<std::byte*>(block), step);
    std::free(block);
  }
  thread_ahead = taken >= step ? 0 : step - taken;
  ++thread_touches;
}

}  // namespace orvane::detail
