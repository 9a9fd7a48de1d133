#include "core/heap_pages.h"

#include <cstdint>
#include <mutex>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

void OfferHeapForHugePages() {
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  // The heap grows this far ahead of use. Setting it stops the allocator
  // from moving its large-block and give-back thresholds by itself, so both
  // are set where the allocator would move them in a long session: blocks
  // under 32 MB come from the heap, and a free top is kept up to twice that
  // (beyond the room kept ahead), so that a large work buffer made and freed
  // again and again is not given back and faulted in each time.
  static const bool tuned = [] {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    mallopt(M_TOP_PAD, 64 << 20);
    return true;
  }();
  (void)tuned;
  // Readers on other threads may grow the heap too: the record of what was
  // offered is kept under a lock (uncontended, once per station).
  static std::mutex guard;
  const std::lock_guard<std::mutex> lock(guard);
  static uintptr_t offered = 0;  // end of the heap part offered so far
  const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
  if (end == offered || end == ~uintptr_t{0}) return;
  // Only growth from here on is offered (what lies below is in use); a heap
  // given back to the system is offered again as it grows back.
  if (offered == 0 || end < offered) {
    offered = end;
    return;
  }
  const uintptr_t from = (offered + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t to = end & ~(kHuge - 1);
  // Pages already touched stay as they are; the hint covers the rest.
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  offered = end;
#endif
}

void OfferBlockForHugePages(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  const auto first = reinterpret_cast<uintptr_t>(data);
  const uintptr_t from = (first + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t to = (first + bytes) & ~(kHuge - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}
