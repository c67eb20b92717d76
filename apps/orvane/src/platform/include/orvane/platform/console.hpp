#pragma once

#include <cstdint>
#include <expected>
#include <string_view>
#include <system_error>

namespace orvane::platform {

/// The two standard streams the program writes to.
enum class StandardStream : std::uint8_t { Output = 1, Error = 2 };

/// Writes all of `bytes` to the stream with as few write calls as the OS allows (one, for any
/// line of ordinary length), retrying after partial writes and interruptions.
[[nodiscard]] std::expected<void, std::error_code> write_all(StandardStream stream,
                                                             std::string_view bytes);

/// True when the stream is attached to a terminal.
[[nodiscard]] bool is_terminal(StandardStream stream);

/// Makes a write to a closed pipe fail with an error instead of killing the process.
void ignore_broken_pipe_signal();

}  // namespace orvane::platform
