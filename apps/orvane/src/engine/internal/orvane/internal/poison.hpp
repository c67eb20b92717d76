#pragma once

// Marks storage that no caller owns, so that AddressSanitizer reports any use of it, and lifts
// the mark. Without the sanitizer both do nothing.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace orvane::internal {

inline void poison(const void* bytes, std::size_t size) noexcept {
#if defined(__SANITIZE_ADDRESS__)
  __asan_poison_memory_region(bytes, size);
#else
  (void)bytes;
  (void)size;
#endif
}

inline void unpoison(const void* bytes, std::size_t size) noexcept {
#if defined(__SANITIZE_ADDRESS__)
  __asan_unpoison_memory_region(bytes, size);
#else
  (void)bytes;
  (void)size;
#endif
}

}  // namespace orvane::internal
