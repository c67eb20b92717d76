#include "orvane/detail/slab_store.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

#include "orvane/internal/page_populate.hpp"
#include "orvane/internal/poison.hpp"

namespace orvane::detail {

using internal::poison;
using internal::populate;
using internal::unpoison;

namespace {

constexpr std::size_t kFirstRegionBytes = std::size_t{256} << 10;
constexpr std::size_t kLargestRegionBytes = std::size_t{32} << 20;
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
// A region's pages are populated in quarters, at most this much at once.
constexpr std::size_t kPopulateStepsPerRegion = 4;
constexpr std::size_t kLargestPopulateBytes = std::size_t{512} << 10;

struct FreeBlock {
  void* next;
};

// Maps `bytes` of zeroed memory aligned to `alignment`, trimming the unaligned ends; null when
// the system refuses.
void* map_aligned(std::size_t bytes, std::size_t alignment) noexcept {
  const std::size_t padded = bytes + alignment;
  void* raw = ::mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
  const std::size_t head = aligned - start;
  const std::size_t tail = padded - head - bytes;
  std::byte* const base = static_cast<std::byte*>(raw) + head;  // a pointer into the mapping
  if (head > 0) ::munmap(raw, head);
  if (tail > 0) ::munmap(base + bytes, tail);
  return base;
}

}  // namespace

SlabStore::SlabStore(SlabStore&& other) noexcept
    : with_room_(std::exchange(other.with_room_, {})),
      full_(std::exchange(other.full_, {})),
      moving_(std::exchange(other.moving_, nullptr)),
      idle_(std::exchange(other.idle_, nullptr)),
      idle_count_(std::exchange(other.idle_count_, 0)),
      slabs_in_use_(std::exchange(other.slabs_in_use_, 0)),
      bytes_in_use_(std::exchange(other.bytes_in_use_, 0)),
      floor_slabs_(std::exchange(other.floor_slabs_, 0)),
      backoff_(std::exchange(other.backoff_, 0)),
      in_moves_(std::exchange(other.in_moves_, false)),
      dropped_(std::exchange(other.dropped_, {})),
      regions_(std::exchange(other.regions_, {})),
      carve_(std::exchange(other.carve_, nullptr)),
      carve_end_(std::exchange(other.carve_end_, nullptr)),
      ready_(std::exchange(other.ready_, nullptr)) {}

SlabStore& SlabStore::operator=(SlabStore&& other) noexcept {
  if (this != &other) {
    unmap_all();
    with_room_ = std::exchange(other.with_room_, {});
    full_ = std::exchange(other.full_, {});
    moving_ = std::exchange(other.moving_, nullptr);
    idle_ = std::exchange(other.idle_, nullptr);
    idle_count_ = std::exchange(other.idle_count_, 0);
    slabs_in_use_ = std::exchange(other.slabs_in_use_, 0);
    bytes_in_use_ = std::exchange(other.bytes_in_use_, 0);
    floor_slabs_ = std::exchange(other.floor_slabs_, 0);
    backoff_ = std::exchange(other.backoff_, 0);
    in_moves_ = std::exchange(other.in_moves_, false);
    dropped_ = std::exchange(other.dropped_, {});
    regions_ = std::exchange(other.regions_, {});
    carve_ = std::exchange(other.carve_, nullptr);
    carve_end_ = std::exchange(other.carve_end_, nullptr);
    ready_ = std::exchange(other.ready_, nullptr);
  }
  return *this;
}

SlabStore::~SlabStore() {
  unmap_all();
}

std::size_t SlabStore::mapped_bytes() const noexcept {
  std::size_t total = 0;
  for (const Region& region : regions_)
    total += region.bytes;
  return total;
}

bool SlabStore::contains(const void* block) const noexcept {
  const auto at = reinterpret_cast<std::uintptr_t>(block);
  return std::ranges::any_of(regions_, [at](const Region& region) {
    const auto base = reinterpret_cast<std::uintptr_t>(region.base);
    return at - base < region.bytes;
  });
}

static_assert(SlabStore::blocks_per_slab(kBlockSizeClasses - 1) == 16);

SlabStore::Slab* SlabStore::slab_of(const void* block) noexcept {
  const std::size_t offset = reinterpret_cast<std::uintptr_t>(block) & (kSlabBytes - 1);
  // The header of a block's slab; the pool owns both, so dropping const here is its own business.
  auto* bytes = const_cast<std::byte*>(static_cast<const std::byte*>(block));
  return reinterpret_cast<Slab*>(bytes - offset);
}

void SlabStore::push(Slab*& head, Slab* slab) noexcept {
  slab->prev = nullptr;
  slab->next = head;
  if (head != nullptr) head->prev = slab;
  head = slab;
}

void SlabStore::unlink(Slab*& head, Slab* slab) noexcept {
  if (slab->prev != nullptr) {
    slab->prev->next = slab->next;
  } else {
    head = slab->next;
  }
  if (slab->next != nullptr) slab->next->prev = slab->prev;
}

SlabStore::Slab*& SlabStore::list_of(const Slab* slab) noexcept {
  switch (slab->list) {
    case SlabList::WithRoom:
      return with_room_[slab->size_class];
    case SlabList::Full:
      return full_[slab->size_class];
    case SlabList::Moving:
      break;
  }
  return moving_;
}

void* SlabStore::acquire(std::size_t size_class) {
  Slab* slab = with_room_[size_class];
  if (slab == nullptr) {
    std::byte* base = reuse_slab();
    if (base == nullptr) {
      map_region(next_region_bytes());
      base = carve_slab();
    }
    slab = open_slab(size_class, base);
  }
  return take_block(slab);
}

void* SlabStore::try_acquire(std::size_t size_class) noexcept {
  Slab* slab = with_room_[size_class];
  if (slab == nullptr) {
    std::byte* base = reuse_slab();
    if (base == nullptr) {
      if (in_moves_ || !try_map_region(next_region_bytes())) return nullptr;
      base = carve_slab();
    }
    slab = open_slab(size_class, base);
  }
  return take_block(slab);
}

void* SlabStore::take_block(Slab* slab) noexcept {
  const std::size_t bytes = block_bytes(slab->size_class);
  void* block = slab->free_list;
  if (block != nullptr) {
    unpoison(block, bytes);
    slab->free_list = static_cast<FreeBlock*>(block)->next;
  } else {
    // The blocks end where the slab ends; the header sits before the first.
    const std::size_t first = kSlabBytes - slab->capacity * bytes;
    block = reinterpret_cast<std::byte*>(slab) + first + slab->carved++ * bytes;
    unpoison(block, bytes);
  }
  bytes_in_use_ += bytes;
  if (++slab->live == slab->capacity) {  // full: off the list of slabs with room
    unlink(with_room_[slab->size_class], slab);
    push(full_[slab->size_class], slab);
    slab->list = SlabList::Full;
  }
  return block;
}

void SlabStore::release(void* block) noexcept {
  Slab* slab = slab_of(block);
  const std::size_t bytes = block_bytes(slab->size_class);
  ::new (block) FreeBlock{slab->free_list};
  poison(block, bytes);
  slab->free_list = block;
  bytes_in_use_ -= bytes;
  if (slab->live-- == slab->capacity && slab->list == SlabList::Full) {  // room again
    unlink(full_[slab->size_class], slab);
    push(with_room_[slab->size_class], slab);
    slab->list = SlabList::WithRoom;
  }
  if (slab->live > 0) return;
  unlink(list_of(slab), slab);
  retire(slab);
}

void SlabStore::reserve(std::size_t bytes) {
  if (bytes > std::numeric_limits<std::size_t>::max() / 2)
    throw std::bad_alloc();  // no system has it
  const std::size_t page = bytes >= kHugePageBytes ? kHugePageBytes : kSlabBytes;
  if (regions_.empty()) map_region(std::max((bytes + page - 1) / page * page, kFirstRegionBytes));
  const auto left = static_cast<std::size_t>(carve_end_ - carve_);
  std::byte* const end =
      carve_ + std::min((bytes + kSlabBytes - 1) / kSlabBytes * kSlabBytes, left);
  if (end <= ready_) return;
  populate(ready_, static_cast<std::size_t>(end - ready_));
  ready_ = end;
}

// A slab that held blocks before, idle or dropped; null when there is none.
std::byte* SlabStore::reuse_slab() noexcept {
  if (idle_ != nullptr) {
    --idle_count_;
    return reinterpret_cast<std::byte*>(std::exchange(idle_, idle_->next));
  }
  if (!dropped_.empty()) {
    std::byte* base = dropped_.back();
    dropped_.pop_back();
    populate(base, kSlabBytes);  // its pages went back to the system
    return base;
  }
  if (carve_ != carve_end_) return carve_slab();
  return nullptr;
}

// The next never-used slab of the newest region. When it lies past the populated part of the
// region, the next step of the region is populated with it: a quarter of the region, at most
// kLargestPopulateBytes, so that a growing book pays for its fresh pages in a few calls per region
// instead of a fault per page, and never populates more than a quarter region ahead of its slabs.
std::byte* SlabStore::carve_slab() noexcept {
  std::byte* base = std::exchange(carve_, carve_ + kSlabBytes);
  if (base == ready_) {
    const std::size_t step =
        std::min(regions_.back().bytes / kPopulateStepsPerRegion, kLargestPopulateBytes);
    populate(base, step);
    ready_ = base + step;
  }
  return base;
}

SlabStore::Slab* SlabStore::open_slab(std::size_t size_class, std::byte* base) noexcept {
  ++slabs_in_use_;
  floor_slabs_ =
      std::max(floor_slabs_, std::clamp(slabs_in_use_ / 2, std::size_t{1}, kMostFloorSlabs));
  const auto capacity = static_cast<std::uint32_t>(blocks_per_slab(size_class));
  unpoison(base, sizeof(Slab));
  poison(base + sizeof(Slab), kSlabBytes - sizeof(Slab));
  auto* slab = ::new (base) Slab{
      nullptr,           nullptr, nullptr, 0, 0, capacity, static_cast<std::uint16_t>(size_class),
      SlabList::WithRoom};
  push(with_room_[size_class], slab);
  return slab;
}

void SlabStore::retire(Slab* slab) noexcept {
  --slabs_in_use_;
  slab->next = idle_;
  idle_ = slab;
  ++idle_count_;
  const std::size_t keep = std::max(floor_slabs_, slabs_in_use_ / 4);
  if (idle_count_ > 2 * keep) drop_idle(keep);
}

// Gives the pages of idle slabs back until `keep` remain, in one call per run of neighbouring
// slabs: each call costs a flush of the address translations, more than the pages themselves.
// dropped_ has room for every slab mapped, so keeping the addresses allocates nothing.
void SlabStore::drop_idle(std::size_t keep) noexcept {
  const std::size_t first = dropped_.size();
  while (idle_count_ > keep) {
    dropped_.push_back(reinterpret_cast<std::byte*>(std::exchange(idle_, idle_->next)));
    --idle_count_;
  }
  const auto batch = dropped_.begin() + static_cast<std::ptrdiff_t>(first);
  std::sort(batch, dropped_.end());
  for (auto run = batch; run != dropped_.end();) {
    auto run_end = run + 1;
    while (run_end != dropped_.end() && *run_end == *(run_end - 1) + kSlabBytes)
      ++run_end;
    // Advice only: should the system refuse, the pages stay resident and are reused all the same.
    give_back(*run, static_cast<std::size_t>(run_end - run) * kSlabBytes);
    run = run_end;
  }
}

// Gives the pages of `bytes` at `first` back to the system. Inside a huge-page region the 2 MiB
// pages around them first stop asking for huge pages: khugepaged would otherwise collapse the
// range into a whole huge page again, filling the given-back pages with zeros. Both calls are
// advice: should the system refuse (too many mappings to split one more), the pages go back all
// the same, or stay resident and are reused all the same.
void SlabStore::give_back(std::byte* first, std::size_t bytes) noexcept {
  for (const Region& region : regions_) {
    auto* const base = static_cast<std::byte*>(region.base);
    if (region.bytes < kHugePageBytes || first + bytes <= base || base + region.bytes <= first)
      continue;
    // Offsets into the region, rounded out to its 2 MiB pages: huge-page regions are aligned to
    // and sized in 2 MiB, so the rounded range stays inside.
    const auto low = static_cast<std::size_t>(std::max(first, base) - base);
    const auto high = static_cast<std::size_t>(std::min(first + bytes, base + region.bytes) - base);
    const std::size_t huge_low = low / kHugePageBytes * kHugePageBytes;
    const std::size_t huge_high = (high + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    ::madvise(base + huge_low, huge_high - huge_low, MADV_NOHUGEPAGE);
  }
  ::madvise(first, bytes, MADV_DONTNEED);
}

void SlabStore::begin_moves(bool everything) noexcept {
  in_moves_ = true;
  for (std::size_t size_class = 0; size_class < kSizeClasses; ++size_class) {
    for (Slab* slab = with_room_[size_class]; slab != nullptr;) {
      Slab* next = slab->next;
      if (everything || slab->live * 4 <= slab->capacity * 3) {
        unlink(with_room_[size_class], slab);
        push(moving_, slab);
        slab->list = SlabList::Moving;
      }
      slab = next;
    }
    while (everything && full_[size_class] != nullptr) {
      Slab* slab = full_[size_class];
      unlink(full_[size_class], slab);
      push(moving_, slab);
      slab->list = SlabList::Moving;
    }
  }
}

bool SlabStore::is_moving(const void* block) noexcept {
  return slab_of(block)->list == SlabList::Moving;
}

void SlabStore::end_moves() noexcept {
  while (moving_ != nullptr) {
    Slab* slab = moving_;
    unlink(moving_, slab);
    const bool full = slab->live == slab->capacity;
    push(full ? full_[slab->size_class] : with_room_[slab->size_class], slab);
    slab->list = full ? SlabList::Full : SlabList::WithRoom;
  }
  in_moves_ = false;
  backoff_ = 0;
  if (sparse()) backoff_ = slabs_in_use_ * kSlabBytes;
}

// Each region twice the size of the one before, from kFirstRegionBytes up to
// kLargestRegionBytes.
std::size_t SlabStore::next_region_bytes() const noexcept {
  return regions_.empty() ? kFirstRegionBytes
                          : std::min(regions_.back().bytes * 2, kLargestRegionBytes);
}

// Maps a region of `bytes` as the newest, with room made for its address and its slabs'
// addresses before it joins, so that nothing after can fail. False, the store unchanged, when
// there is no memory for either.
bool SlabStore::try_map_region(std::size_t bytes) noexcept {
  // The region first: a size the system cannot map asks the heap for nothing.
  void* const base = map_aligned(bytes, bytes >= kHugePageBytes ? kHugePageBytes : kSlabBytes);
  if (base == nullptr) return false;
  try {
    regions_.reserve(regions_.size() + 1);
    dropped_.reserve((mapped_bytes() + bytes) / kSlabBytes);
  } catch (const std::bad_alloc&) {
    ::munmap(base, bytes);
    return false;
  }
  // Advice only: without transparent huge pages the region works the same, with more faults.
  if (bytes >= kHugePageBytes) ::madvise(base, bytes, MADV_HUGEPAGE);
  regions_.push_back(Region{base, bytes});
  carve_ = static_cast<std::byte*>(base);
  carve_end_ = carve_ + bytes;
  ready_ = carve_;
  return true;
}

// Maps the next region as operator new allocates: while the system refuses, the installed
// new-handler may make room (or end the process); without one, std::bad_alloc.
void SlabStore::map_region(std::size_t bytes) {
  while (!try_map_region(bytes)) {
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void SlabStore::unmap_all() noexcept {
  for (const Region& region : regions_) {
    unpoison(region.base, region.bytes);  // the addresses may be mapped again by others
    ::munmap(region.base, region.bytes);
  }
  regions_.clear();
  dropped_.clear();
  with_room_ = {};
  full_ = {};
  moving_ = nullptr;
  idle_ = nullptr;
  idle_count_ = 0;
  slabs_in_use_ = 0;
  bytes_in_use_ = 0;
  floor_slabs_ = 0;
  backoff_ = 0;
  in_moves_ = false;
  carve_ = nullptr;
  carve_end_ = nullptr;
  ready_ = nullptr;
}

}  // namespace orvane::detail
