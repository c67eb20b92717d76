#pragma once

#include <string_view>
#include <system_error>

namespace orvane::base {

/// Writes all of `bytes` to the file descriptor with as few write calls as the OS allows (one,
/// for any line of ordinary length), retrying after partial writes and interruptions. Returns the
/// OS error that stopped it (io_error when the descriptor takes nothing), or no error. Allocates
/// nothing, so the fatal report can use it when memory has run out.
[[nodiscard]] std::error_code write_all(int fd, std::string_view bytes) noexcept;

}  // namespace orvane::base
