#pragma once

// The program's expected outputs, kept as files in golden/ and read by the tests and by CI:
// banner.txt and paper-session.txt (what follows the banner in a paper session) as printed
// without colour, and the same with colour forced in *.colour.txt. A measured latency reads
// "Latency: N ns".

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvane::test_support {

/// The bytes of golden/<name>.
inline std::string golden_file(std::string_view name) {
  const std::string path = std::string(ORVANE_GOLDEN_DIR) + "/" + std::string(name);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace orvane::test_support
