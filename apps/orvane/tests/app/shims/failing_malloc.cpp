// Preloaded into the program by the fault-injection tests: the first ORVANE_TEST_ALLOCATIONS
// calls of malloc, calloc and realloc (counted together, from every thread) are served by the C
// library; every later one fails as an exhausted heap does, with NULL and ENOMEM.
#include <cerrno>
#include <cstddef>
#include <cstdlib>

// glibc's own allocator, under its reserved names.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace {

constexpr unsigned long kUnlimited = ~0UL;

// Read on the first allocation; the environment is in place long before main.
unsigned long allowed_allocations() {
  static const unsigned long allowed = [] {
    const char* text = std::getenv("ORVANE_TEST_ALLOCATIONS");
    return text == nullptr ? kUnlimited : std::strtoul(text, nullptr, 10);
  }();
  return allowed;
}

bool next_allocation_fails() {
  static unsigned long served = 0;
  if (__atomic_fetch_add(&served, 1, __ATOMIC_RELAXED) < allowed_allocations()) return false;
  errno = ENOMEM;
  return true;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
  return next_allocation_fails() ? nullptr : __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  return next_allocation_fails() ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) {
  return next_allocation_fails() ? nullptr : __libc_realloc(block, size);
}

}  // extern "C"
