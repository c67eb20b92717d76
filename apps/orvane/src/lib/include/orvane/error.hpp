#pragma once

#include <string>
#include <utility>

namespace orvane {

/// A recoverable error: an owned, human-readable message handed up unchanged to the caller.
struct Error {
  std::string message;

  explicit Error(std::string text) : message(std::move(text)) {}
  friend bool operator==(const Error&, const Error&) = default;
};

}  // namespace orvane
