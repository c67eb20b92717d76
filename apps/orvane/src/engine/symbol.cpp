/*
 * Keeps a symbol's text in one byte array: short text inline, longer text as the pointer and size
 * of a heap copy. The byte at kInlineCapacity tells the two apart, holding the inline length or
 * kOnHeap. Copying a value duplicates its heap text, so each value frees its own.
 */
#include "orvane/symbol.hpp"

#include <cstring>
#include <ostream>

namespace orvane {
namespace {

constexpr std::size_t kPointerOffset = 0;
constexpr std::size_t kSizeOffset = sizeof(char*);

}  // namespace

Symbol::Symbol(std::string_view text) {
  assign(text);
}

std::string_view Symbol::heap_view() const noexcept {
  const char* text = nullptr;
  std::size_t size = 0;
  // Copied out bytewise, since a char array holds no pointer object to read directly.
  std::memcpy(static_cast<void*>(&text), bytes_.data() + kPointerOffset, sizeof text);
  std::memcpy(&size, bytes_.data() + kSizeOffset, sizeof size);
  return {text, size};
}

void Symbol::copy_heap_text() {
  const std::string_view borrowed = heap_view();
  bytes_ = {};  // empty until the copy is made, so a failed allocation frees nothing twice
  assign(borrowed);
}

Symbol& Symbol::assign_with_heap(const Symbol& other) {
  if (this != &other) {
    release();
    // For heap text both values now share one pointer, until copy_heap_text() replaces this one's.
    bytes_ = other.bytes_;
    if (on_heap()) copy_heap_text();
  }
  return *this;
}

// Overwrites bytes_ without freeing heap text it may point to, so callers release or clear that
// first.
void Symbol::assign(std::string_view text) {
  if (text.size() <= kInlineCapacity) {
    bytes_ = {};
    if (!text.empty()) std::memcpy(bytes_.data(), text.data(), text.size());
    bytes_[kInlineCapacity] = static_cast<char>(text.size());
    return;
  }
  // The heap copy is owned by this value alone and freed in release().
  char* copy = new char[text.size()];
  std::memcpy(copy, text.data(), text.size());
  const std::size_t size = text.size();
  bytes_ = {};
  std::memcpy(bytes_.data() + kPointerOffset, static_cast<const void*>(&copy), sizeof copy);
  std::memcpy(bytes_.data() + kSizeOffset, &size, sizeof size);
  bytes_[kInlineCapacity] = static_cast<char>(kOnHeap);
}

void Symbol::free_heap_text() noexcept {
  char* text = nullptr;
  std::memcpy(static_cast<void*>(&text), bytes_.data() + kPointerOffset, sizeof text);
  delete[] text;
  bytes_ = {};
}

std::ostream& operator<<(std::ostream& out, const Symbol& symbol) {
  return out << symbol.view();
}

}  // namespace orvane
