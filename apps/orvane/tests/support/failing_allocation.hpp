#pragma once

// Allocation that fails on demand, for tests that check what code does when memory runs out.
//
// Linking failing_allocation.cpp into a test executable replaces the global operator new and
// operator delete (every form) and interposes mmap for the whole process: it cannot share an
// executable with tests that expect the usual ones. Disarmed, every call is served as usual (the
// heap by malloc, mappings by the C library's mmap). Armed, the calls of the chosen allocator are
// counted, and from the K-th one on each fails as an exhausted system fails: operator new throws
// std::bad_alloc (its nothrow forms return null) and mmap returns MAP_FAILED with ENOMEM.

#include <cstdint>

namespace orvane::test_support {

/// The allocator that an ArmedFailure makes fail.
enum class Allocator : std::uint8_t {
  OperatorNew,  ///< every form of the global operator new
  Mmap,         ///< mmap
};

/// Arms the failure for its lifetime: from the `first_failing`-th call of `allocator` on (counted
/// from 1, from the arming), every call fails. Calls of the other allocator are served. One at a
/// time, from one thread.
class ArmedFailure {
 public:
  ArmedFailure(Allocator allocator, std::uint64_t first_failing);
  ArmedFailure(const ArmedFailure&) = delete;
  ArmedFailure& operator=(const ArmedFailure&) = delete;
  ~ArmedFailure();

  /// Calls of the armed allocator so far, the failed ones included.
  [[nodiscard]] std::uint64_t calls() const;
  /// Whether a call has failed.
  [[nodiscard]] bool failed() const;
};

}  // namespace orvane::test_support
