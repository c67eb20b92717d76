#pragma once

#include <algorithm>
#include <cstddef>

namespace orvane::detail {

/// The heap's fresh pages, touched ahead of the books of this thread that will take them.
///
/// A book under BlockPool::kHeapLimitBytes takes its blocks from the process heap, which grows
/// into pages no one has touched. Where the first touch of a page is dear (10 to 15 us on a
/// virtual machine whose hypervisor traps on it), a growing market of small books would pay it
/// in one submission of every few hundred. Instead, when the heap blocks this thread's books
/// took, net of those they gave back, pass what was touched ahead of them, that acquire touches
/// the next step: it takes that much from the C heap (which operator new draws from), has its
/// pages populated in one call and written (internal::populate, which costs such a machine
/// about 60% of the writes alone) and gives it back, and the heap, which serves a request of that
/// size from the free space at its top, serves the next blocks from those pages. A step is
/// kStepBytes (16 pages), and no more than the acquiring book may still take before it moves to
/// slabs (a page at least): the first touches of a heap that keeps growing fall in one
/// submission of every kStepBytes. Nothing is touched until the books of the thread took
/// kQuietBytes, which a thread starts with as if touched ahead: a single book leaves the heap for
/// slabs, which populate themselves, before it takes that much (kHeapLimitBytes, and the blocks
/// its leaves and levels outgrew on the way), a thread of a few small books pays its few faults as
/// they come, and a heap that stops growing has at most a step, an eighth of its growth, touched
/// for nothing.
///
/// It is advice, as the slabs' populating is: where the heap serves the request from free space
/// elsewhere, or an operator new of another allocator serves the books, it touches pages the
/// books will not take, and where memory is short it touches nothing; the books are served as
/// before either way, and no new-handler runs for it. Memory: pages touched ahead of a thread's
/// books, in the heap's free space, at most one step. Cost: an O(1) count per heap acquire and
/// release, and per step of growth one allocation of the step, a system call and a write to
/// each of its pages, and its release. One count per thread, as the heap keeps an arena per thread.
class HeapTouch {
 public:
  /// What the books of a thread take from the heap before the first touch.
  static constexpr std::size_t kQuietBytes = std::size_t{512} << 10;
  /// The largest step.
  static constexpr std::size_t kStepBytes = std::size_t{64} << 10;
  /// What the heap adds to a block: its header and the rounding of its size (8 and up to 8 bytes
  /// with glibc), so that the count keeps up with the heap's own growth.
  static constexpr std::size_t kBlockOverhead = 16;

  /// A book of this thread took a block of `bytes` from the heap, and may take up to `room`
  /// bytes more there before its blocks move to slabs: a touch takes no more than that (at
  /// least a page), so that a book about to leave the heap has few pages touched for nothing.
  static void taken(std::size_t bytes, std::size_t room) noexcept {
    const std::size_t heap_bytes = bytes + kBlockOverhead;
    if (heap_bytes > thread_ahead) {
      touch_ahead(heap_bytes, room);
    } else {
      thread_ahead -= heap_bytes;
    }
  }
  /// A book of this thread gave a block of `bytes` back to the heap, for its next blocks to reuse:
  /// counted ahead up to a step (the heap may trim the rest), and not at all while what is ahead
  /// is more than that (the quiet part).
  static void given_back(std::size_t bytes) noexcept {
    const std::size_t heap_bytes = bytes + kBlockOverhead;
    thread_ahead = std::min(thread_ahead + heap_bytes, std::max(thread_ahead, kStepBytes));
  }
  /// Bytes counted as touched ahead of this thread's books.
  [[nodiscard]] static std::size_t ahead() noexcept { return thread_ahead; }
  /// Steps touched so far by this thread.
  [[nodiscard]] static std::size_t touches() noexcept { return thread_touches; }

 private:
  // Touches the next step of the heap, no more than `room` bytes (a page at least), and counts
  // it ahead, less the `taken` bytes, which are past what was ahead.
  static void touch_ahead(std::size_t taken, std::size_t room) noexcept;

  // Constant-initialised, so that reading them needs no check for a thread's initialiser.
  static inline thread_local constinit std::size_t thread_ahead = kQuietBytes;
  static inline thread_local constinit std::size_t thread_touches = 0;
};

}  // namespace orvane::detail
