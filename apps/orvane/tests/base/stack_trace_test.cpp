// The pure parts of stack traces: reading the switch and writing a frame's line. What a captured
// trace holds is tested where errors arise (fatal_test, entry_test and the end-to-end tests).
#include "orvane/base/internal/stack_frames.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace orvane::base {
namespace {

// The value is compared whole and case-sensitively, with no trimming or number parsing: "FULL",
// "01" and "1 " all give Off, as does a null pointer, the case labelled unset.
TEST(StackTrace, OnlyOneAndFullAskForATrace) {
  struct Case {
    const char* value;
    BacktraceMode mode;
  };
  const auto cases = std::to_array<Case>({
      {nullptr, BacktraceMode::Off},
      {"", BacktraceMode::Off},
      {"0", BacktraceMode::Off},
      {"1", BacktraceMode::Short},
      {"full", BacktraceMode::Full},
      {"FULL", BacktraceMode::Off},
      {"Full", BacktraceMode::Off},
      {"true", BacktraceMode::Off},
      {"yes", BacktraceMode::Off},
      {"2", BacktraceMode::Off},
      {"01", BacktraceMode::Off},
      {" 1", BacktraceMode::Off},
      {"1 ", BacktraceMode::Off},
      {"short", BacktraceMode::Off},
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    EXPECT_EQ(parse_backtrace_mode(c.value), c.mode);
  }
}

// The index is right-aligned to four characters and widens rather than being cut, so 0, 127 and
// 12345 print as "   0", " 127" and "12345". Short prints the bare name when there is one and
// otherwise falls back to the address and module, which is why the unnamed and unknown frames give
// the same line in both modes.
TEST(StackTrace, FrameLineShowsNamesInShortAndAddressesWithOffsetsInFull) {
  // The offsets agree with the address: 0x55d4c1e2a6b9 less 0x1a6b9 puts the module's base at
  // 0x55d4c1e10000, and less 0x5d puts the function's start at 0x55d4c1e2a65c.
  const StackFrame named{.address = 0x55d4c1e2a6b9,
                         .function = "orvane::Portfolio::apply_buy()",
                         .function_offset = 0x5d,
                         .module = "bin/orvane",
                         .module_offset = 0x1a6b9};
  const StackFrame unnamed{
      .address = 0x7f3a9b2271ca, .module = "/lib/libc.so.6", .module_offset = 0x271ca};
  const StackFrame unknown{.address = 0x1000};
  // An offset of zero still prints as "+0x0", while a missing module drops the whole parenthesised
  // part.
  const StackFrame named_without_module{.address = 0x10, .function = "main", .function_offset = 0};
  struct Case {
    std::size_t index;
    const StackFrame* frame;
    BacktraceMode mode;
    const char* line;
  };
  const auto cases = std::to_array<Case>({
      {0, &named, BacktraceMode::Short, "   0: orvane::Portfolio::apply_buy()\n"},
      {4, &named, BacktraceMode::Full,
       "   4: 0x000055d4c1e2a6b9 orvane::Portfolio::apply_buy()+0x5d (bin/orvane+0x1a6b9)\n"},
      {1, &unnamed, BacktraceMode::Short, "   1: 0x00007f3a9b2271ca (/lib/libc.so.6+0x271ca)\n"},
      {1, &unnamed, BacktraceMode::Full, "   1: 0x00007f3a9b2271ca (/lib/libc.so.6+0x271ca)\n"},
      {2, &unknown, BacktraceMode::Short, "   2: 0x0000000000001000\n"},
      {2, &unknown, BacktraceMode::Full, "   2: 0x0000000000001000\n"},
      {3, &named_without_module, BacktraceMode::Full, "   3: 0x0000000000000010 main+0x0\n"},
      {127, &named, BacktraceMode::Short, " 127: orvane::Portfolio::apply_buy()\n"},
      {12345, &named, BacktraceMode::Short, "12345: orvane::Portfolio::apply_buy()\n"},
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Text already in the string must survive, so a writer that assigned instead of appending
    // would fail here.
    std::string text = "before\n";
    append_frame_line(text, c.index, *c.frame, c.mode);
    EXPECT_EQ(text, std::string("before\n") + c.line);
  }
}

// A trace of its own call stack: the frame that captures comes first, every address resolves
// to a line, and an empty trace or Off writes nothing.
TEST(StackTrace, WrittenTraceHasAHeadingAndOneLinePerFrame) {
  std::array<void*, kMostStackFrames> buffer{};
  const std::span<void*> frames = capture_stack_frames(buffer, nullptr, BacktraceMode::Full);
  ASSERT_GE(frames.size(), 3U);
  std::string text;
  write_stack_trace(text, frames, BacktraceMode::Full, Demangling::Demangle);
  EXPECT_TRUE(text.starts_with("stack backtrace:\n   0: 0x")) << text;
  EXPECT_NE(text.find(" orvane::base::capture_stack_frames("), std::string::npos) << text;
  // One newline per frame and one for the heading: 12 frames must give 13.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(frames.size()) + 1);

  std::string mangled;
  write_stack_trace(mangled, frames, BacktraceMode::Full, Demangling::KeepMangled);
  // Mangled names put each part's length before it, 20 for capture_stack_frames. The match stops
  // there because the encoded parameters follow.
  EXPECT_NE(mangled.find(" _ZN6orvane4base20capture_stack_frames"), std::string::npos) << mangled;

  std::string nothing;
  // Both calls write to the same string, so the one check below covers real frames under Off and
  // no frames under Short; not even the heading may appear.
  write_stack_trace(nothing, frames, BacktraceMode::Off, Demangling::Demangle);
  write_stack_trace(nothing, {}, BacktraceMode::Short, Demangling::Demangle);
  EXPECT_EQ(nothing, "");
  EXPECT_TRUE(capture_stack_frames(buffer, nullptr, BacktraceMode::Off).empty());
}

}  // namespace
}  // namespace orvane::base
