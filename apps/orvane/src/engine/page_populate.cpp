#include "orvane/internal/page_populate.hpp"

#include <sys/mman.h>

#include <cerrno>
#include <cstdint>

namespace orvane::internal {

namespace {

// Writes a zero to a byte of each page that `bytes` at `base` span.
__attribute__((no_sanitize_address)) void touch_pages(std::byte* base, std::size_t bytes) noexcept {
  volatile std::byte* const first = base;
  // Then the start of each later page, so that a range that starts inside a page reaches the page
  // of its last byte.
  const std::size_t lead = reinterpret_cast<std::uintptr_t>(base) % kSmallPageBytes;
  first[0] = std::byte{0};
  for (std::size_t offset = kSmallPageBytes - lead; offset < bytes; offset += kSmallPageBytes)
    first[offset] = std::byte{0};
}

}  // namespace

void populate(std::byte* base, std::size_t bytes) noexcept {
  if (bytes == 0) return;
  const auto start = reinterpret_cast<std::uintptr_t>(base);
  const std::uintptr_t inner_start =
      (start + kSmallPageBytes - 1) / kSmallPageBytes * kSmallPageBytes;
  const std::uintptr_t inner_end = (start + bytes) / kSmallPageBytes * kSmallPageBytes;
  if (inner_start < inner_end) {
    std::byte* const inner = base + (inner_start - start);  // a pointer into the caller's range
    if (::madvise(inner, inner_end - inner_start, MADV_POPULATE_WRITE) != 0 && errno != EINVAL)
      return;
  }
  touch_pages(base, bytes);
}

}  // namespace orvane::internal
