// Preloaded into the program by the fault-injection tests: once every library is loaded, the
// process may hold no more file descriptors than the three standard streams, so any file the
// program tries to open fails with EMFILE.
#include <sys/resource.h>

namespace {

[[gnu::constructor]] void leave_no_free_descriptor() {
  const rlimit three{.rlim_cur = 3, .rlim_max = 3};
  ::setrlimit(RLIMIT_NOFILE, &three);
}

}  // namespace
