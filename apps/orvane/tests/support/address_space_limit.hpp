#pragma once

// Makes the system refuse memory to this process, for tests of what the engine does then. Only
// for a child process (a death test): the limit stays until lifted.

#include <sys/resource.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace orvane::test_support {

/// Whether an address-space limit can be tried here: a sanitizer's shadow memory takes far more
/// address space than any limit a test would set.
inline bool address_space_limit_works() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#else
  return true;
#endif
}

/// Limits the address space of this process to what it maps now plus `headroom` bytes; ends the
/// process with status 3 when it cannot.
inline void limit_address_space(std::size_t headroom) {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  const bool read = statm != nullptr && std::fscanf(statm, "%lu", &pages) == 1;
  if (statm != nullptr) std::fclose(statm);
  const rlimit limit{pages * 4096 + headroom, RLIM_INFINITY};
  if (!read || ::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
}

/// Lifts the limit again; ends the process with status 3 when it cannot.
inline void lift_address_space_limit() {
  const rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
  if (::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
}

}  // namespace orvane::test_support
