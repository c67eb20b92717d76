// Preloaded into the program by the fault-injection tests: clock_gettime fails with EINVAL for
// the clock that ORVANE_TEST_FAILING_CLOCK names ("monotonic" or "realtime") and reads every
// other clock from the kernel.
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string_view>

namespace {

clockid_t failing_clock() {
  static const clockid_t failing = [] {
    const char* name = std::getenv("ORVANE_TEST_FAILING_CLOCK");
    if (name == nullptr) return clockid_t{-1};
    if (std::string_view(name) == "monotonic") return clockid_t{CLOCK_MONOTONIC};
    if (std::string_view(name) == "realtime") return clockid_t{CLOCK_REALTIME};
    return clockid_t{-1};
  }();
  return failing;
}

}  // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* now) noexcept {
  if (clock == failing_clock()) {
    errno = EINVAL;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_clock_gettime, clock, now));
}
