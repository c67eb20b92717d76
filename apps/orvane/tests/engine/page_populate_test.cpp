// Fresh pages made resident in one call: every page a range spans, whether it starts and ends on
// a page's edge or inside a page, and no page outside it.
#include "orvane/internal/page_populate.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <vector>

namespace orvane {
namespace {

using internal::kSmallPageBytes;
using internal::populate;

constexpr std::size_t kPages = 8;

// A fresh anonymous mapping of kPages pages, none of them resident yet.
class FreshPages {
 public:
  FreshPages()
      : base_(::mmap(nullptr, kPages * kSmallPageBytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {}
  FreshPages(const FreshPages&) = delete;
  FreshPages& operator=(const FreshPages&) = delete;
  ~FreshPages() {
    if (mapped()) ::munmap(base_, kPages * kSmallPageBytes);
  }
  [[nodiscard]] bool mapped() const { return base_ != MAP_FAILED; }
  [[nodiscard]] std::byte* at(std::size_t offset) const {
    return static_cast<std::byte*>(base_) + offset;
  }
  // Whether each page is resident, as the system says.
  [[nodiscard]] std::vector<bool> resident() const {
    std::vector<unsigned char> pages(kPages);
    if (::mincore(base_, kPages * kSmallPageBytes, pages.data()) != 0) return {};
    std::vector<bool> result(kPages);
    for (std::size_t page = 0; page < kPages; ++page)
      result[page] = (pages[page] & 1U) != 0;
    return result;
  }

 private:
  void* base_;
};

TEST(PagePopulate, MakesResidentEveryPageTheRangeSpansAndNoOther) {
  if (static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) != kSmallPageBytes)
    GTEST_SKIP() << "pages of another size";
  constexpr std::size_t kPage = kSmallPageBytes;
  struct Case {
    const char* name;
    std::size_t from;   // offset of the range in the mapping
    std::size_t bytes;  // its length
    std::size_t first;  // the pages expected resident: first to last, none when last < first
    std::size_t last;
  };
  const std::array cases{
      Case{"whole pages", kPage, 2 * kPage, 1, 2},
      Case{"inside one page", kPage + 100, 10, 1, 1},
      Case{"from inside a page to inside another", kPage + 100, 2 * kPage, 1, 3},
      Case{"from inside a page to a page's edge", kPage + 100, 2 * kPage - 100, 1, 2},
      Case{"from a page's edge to one byte into the next", 2 * kPage, kPage + 1, 2, 3},
      Case{"the last byte of a page and the first of the next", 2 * kPage - 1, 2, 1, 2},
      Case{"nothing", 3 * kPage + 5, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FreshPages pages;
    ASSERT_TRUE(pages.mapped());
    populate(pages.at(c.from), c.bytes);
    const std::vector<bool> resident = pages.resident();
    ASSERT_EQ(resident.size(), kPages);
    for (std::size_t page = 0; page < kPages; ++page)
      EXPECT_EQ(resident[page], c.first <= page && page <= c.last) << "page " << page;
  }
}

}  // namespace
}  // namespace orvane
