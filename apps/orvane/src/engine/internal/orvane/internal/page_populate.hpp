#pragma once

#include <cstddef>

namespace orvane::internal {

/// The smallest page of the supported systems: a write every this many bytes reaches every page.
inline constexpr std::size_t kSmallPageBytes = std::size_t{4} << 10;

/// Makes the pages that `bytes` at `base` span resident and writable now, in one step, rather
/// than one fault per page when they are first used: the system backs the pages wholly inside
/// the range in one call, then a zero is written to a byte of each page the range spans, which
/// sets up what the call may leave for the first touch (on a machine whose page tables are
/// shadowed by a hypervisor, the bulk of a fault's cost). On such a machine 16 pages take about
/// 100 us this way, against 170 us for the writes alone. Where the call is unknown to the kernel
/// the writes alone fault the pages in; where it fails otherwise (no memory to spare right now)
/// nothing is written, and the pages fault in when used, as without it.
///
/// The range is the caller's, and its contents the caller's to lose. The writes are not
/// instrumented, so the range may be poisoned.
void populate(std::byte* base, std::size_t bytes) noexcept;

}  // namespace orvane::internal
