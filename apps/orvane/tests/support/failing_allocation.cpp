/*
 * Replaces the global operator new and delete and stands in front of mmap(), so that a test can
 * make one kind of allocation fail from a chosen call on. An ArmedFailure sets the shared atomics,
 * the allocating functions ask next_call_fails() before they do any work, and the destructor
 * disarms it. Otherwise memory comes from malloc(), aligned_alloc() or the next mmap() in line.
 * The state belongs to the whole process: one ArmedFailure may live at a time, and matching calls
 * from other threads count too.
 */
#include "support/failing_allocation.hpp"

#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/types.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace orvane::test_support {
namespace {

// Constant-initialised: operator new is called before any dynamic initialisation has run.
constinit std::atomic<bool> armed{false};
// These three have no effect until `armed` is true; the constructor of ArmedFailure sets them
// first.
constinit std::atomic<Allocator> armed_allocator{Allocator::OperatorNew};
constinit std::atomic<std::uint64_t> first_failing_call{0};
constinit std::atomic<std::uint64_t> armed_calls{0};

// Counts a call of `allocator` and tells whether it must fail.
bool next_call_fails(Allocator allocator) noexcept {
  if (!armed.load(std::memory_order_relaxed) ||
      armed_allocator.load(std::memory_order_relaxed) != allocator) {
    return false;
  }
  // fetch_add() returns the old count, so adding 1 numbers this call from 1. With a first failing
  // call of 3, calls 1 and 2 pass, and the third and later ones fail until disarmed.
  return armed_calls.fetch_add(1, std::memory_order_relaxed) + 1 >=
         first_failing_call.load(std::memory_order_relaxed);
}

// malloc(0) may return null, which the throwing forms would take for a failure, whereas operator
// new must give a non-null pointer even for size 0.
std::size_t at_least_one(std::size_t size) noexcept {
  return size == 0 ? 1 : size;
}

void* heap_block(std::size_t size) noexcept {
  if (next_call_fails(Allocator::OperatorNew)) return nullptr;
  return std::malloc(at_least_one(size));
}

void* aligned_heap_block(std::size_t size, std::align_val_t alignment) noexcept {
  if (next_call_fails(Allocator::OperatorNew)) return nullptr;
  // Example for the rounding below: size 20 at alignment 16 gives (20 + 15) / 16 * 16 = 32, and
  // size 0 counts as 1 and gives 16.
  const auto align = static_cast<std::size_t>(alignment);
  // aligned_alloc takes whole multiples of the alignment only.
  const std::size_t rounded = (at_least_one(size) + align - 1) / align * align;
  return std::aligned_alloc(align, rounded);
}

// An injected failure and a real one look alike to the caller: both arrive as std::bad_alloc.
void* heap_block_or_throw(std::size_t size) {
  void* block = heap_block(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void* aligned_heap_block_or_throw(std::size_t size, std::align_val_t alignment) {
  void* block = aligned_heap_block(size, alignment);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

using MmapFunction = void* (*)(void*, std::size_t, int, int, int, off_t);

// The mmap that this one stands in front of: the C library's, or a sanitizer's in front of it.
MmapFunction next_mmap() noexcept {
  // RTLD_NEXT searches only the objects loaded after this one, so the lookup does not find the
  // mmap() defined below, which would call itself without end. The static keeps the result of the
  // first lookup.
  static const auto next = reinterpret_cast<MmapFunction>(::dlsym(RTLD_NEXT, "mmap"));
  return next;
}

}  // namespace

ArmedFailure::ArmedFailure(Allocator allocator, std::uint64_t first_failing) {
  armed_allocator.store(allocator, std::memory_order_relaxed);
  first_failing_call.store(first_failing, std::memory_order_relaxed);
  armed_calls.store(0, std::memory_order_relaxed);
  // Arming comes last, so that no allocation on this thread is counted against half-set values.
  armed.store(true, std::memory_order_seq_cst);
}

ArmedFailure::~ArmedFailure() {
  armed.store(false, std::memory_order_seq_cst);
}

// Failing calls are included: five calls with the limit at 3 give 5.
std::uint64_t ArmedFailure::calls() const {
  return armed_calls.load(std::memory_order_relaxed);
}

// With the limit at 3 this is false after two calls and true from the third. A limit of 0 would
// make it true before any call.
bool ArmedFailure::failed() const {
  return calls() >= first_failing_call.load(std::memory_order_relaxed);
}

}  // namespace orvane::test_support

// The replacements, each form of operator new with its operator delete.
void* operator new(std::size_t size) {
  return orvane::test_support::heap_block_or_throw(size);
}
void* operator new[](std::size_t size) {
  return orvane::test_support::heap_block_or_throw(size);
}
// The nothrow forms pass the null on; a std::bad_alloc leaving a noexcept function would end the
// process.
void* operator new(std::size_t size, const std::nothrow_t& /*unused*/) noexcept {
  return orvane::test_support::heap_block(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& /*unused*/) noexcept {
  return orvane::test_support::heap_block(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return orvane::test_support::aligned_heap_block_or_throw(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return orvane::test_support::aligned_heap_block_or_throw(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment,
                   const std::nothrow_t& /*unused*/) noexcept {
  return orvane::test_support::aligned_heap_block(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t& /*unused*/) noexcept {
  return orvane::test_support::aligned_heap_block(size, alignment);
}

// Blocks from malloc() and aligned_alloc() both go back through free(), so each form of delete can
// ignore the size and alignment. free() accepts null, as deleting a null pointer requires.
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t /*size*/) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t /*size*/) noexcept {
  std::free(block);
}
void operator delete(void* block, const std::nothrow_t& /*unused*/) noexcept {
  std::free(block);
}
void operator delete[](void* block, const std::nothrow_t& /*unused*/) noexcept {
  std::free(block);
}
void operator delete(void* block, std::align_val_t /*alignment*/) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::align_val_t /*alignment*/) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t /*size*/, std::align_val_t /*alignment*/) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t /*size*/, std::align_val_t /*alignment*/) noexcept {
  std::free(block);
}
void operator delete(void* block, std::align_val_t /*alignment*/,
                     const std::nothrow_t& /*unused*/) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::align_val_t /*alignment*/,
                       const std::nothrow_t& /*unused*/) noexcept {
  std::free(block);
}

// C linkage gives this the name that callers of mmap() are linked against, which is what puts it
// in front of the library's.
extern "C" void* mmap(void* address, std::size_t length, int protection, int flags, int fd,
                      off_t offset) noexcept {
  if (orvane::test_support::next_call_fails(orvane::test_support::Allocator::Mmap)) {
    // mmap() signals failure by MAP_FAILED, which is not null, with the reason in errno; callers
    // see what a real lack of memory would show them.
    errno = ENOMEM;
    return MAP_FAILED;
  }
  return orvane::test_support::next_mmap()(address, length, protection, flags, fd, offset);
}
