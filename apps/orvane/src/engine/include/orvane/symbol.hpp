#pragma once

#include <array>
#include <cstddef>
#include <iosfwd>
#include <string_view>

namespace orvane {

/// An instrument symbol: owned text. Every order and trade carries its own copy of the book's
/// symbol, so copies must be cheap: text of up to 23 bytes (every real symbol) is stored inside
/// the value and copies as three machine words, never allocating; longer text lives on the heap.
/// Making or copying a longer one allocates its text and may throw std::bad_alloc (a value being
/// assigned to is then left empty); moving never throws. Reading costs O(1) (its view) or O(size).
/// A plain value: nothing shared between threads.
class Symbol {
 public:
  Symbol() noexcept = default;
  explicit Symbol(std::string_view text);
  // The inline cases are written here so that they compile to plain word moves at the call site.
  Symbol(const Symbol& other) : bytes_(other.bytes_) {
    if (on_heap()) copy_heap_text();
  }
  Symbol(Symbol&& other) noexcept : bytes_(other.bytes_) { other.bytes_ = {}; }
  Symbol& operator=(const Symbol& other) {
    // Between inline texts this is three word moves (and copying a value onto itself is harmless).
    if (on_heap() || other.on_heap()) return assign_with_heap(other);
    bytes_ = other.bytes_;
    return *this;
  }
  Symbol& operator=(Symbol&& other) noexcept {
    if (this != &other) {
      release();
      bytes_ = other.bytes_;
      other.bytes_ = {};
    }
    return *this;
  }
  ~Symbol() { release(); }

  [[nodiscard]] std::string_view view() const noexcept {
    if (!on_heap()) {
      return {bytes_.data(), static_cast<unsigned char>(bytes_[kInlineCapacity])};
    }
    return heap_view();
  }
  operator std::string_view() const noexcept { return view(); }  // NOLINT
  [[nodiscard]] std::size_t size() const noexcept { return view().size(); }
  [[nodiscard]] bool empty() const noexcept { return size() == 0; }

  friend bool operator==(const Symbol& a, const Symbol& b) noexcept { return a.view() == b.view(); }
  friend bool operator==(const Symbol& symbol, std::string_view text) noexcept {
    return symbol.view() == text;
  }
  friend std::ostream& operator<<(std::ostream& out, const Symbol& symbol);

 private:
  // Inline: the text in bytes_[0, size) and its size in the last byte. On the heap: the last byte
  // is kOnHeap and the first two words hold the pointer and the size.
  static constexpr std::size_t kInlineCapacity = 23;
  static constexpr unsigned char kOnHeap = 0xFF;

  [[nodiscard]] bool on_heap() const noexcept {
    return static_cast<unsigned char>(bytes_[kInlineCapacity]) == kOnHeap;
  }
  void assign(std::string_view text);
  void release() noexcept {
    if (on_heap()) free_heap_text();
  }
  // Out of line: the rare long symbols.
  [[nodiscard]] std::string_view heap_view() const noexcept;
  void copy_heap_text();  // replaces the borrowed heap pointer in bytes_ with an own copy
  Symbol& assign_with_heap(const Symbol& other);  // copy assignment when either text is long
  void free_heap_text() noexcept;

  std::array<char, kInlineCapacity + 1> bytes_{};
};

}  // namespace orvane
