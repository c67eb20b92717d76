#include "entry.hpp"

int main() {
  return orvane::run_entry();
}
