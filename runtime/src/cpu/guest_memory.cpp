/*
 * Maps and unmaps the guest space and its tail guard as one block, so both calls must use the same
 * size.
 */
#include "cpu/guest_memory.h"

#include <sys/mman.h>

namespace recomp {

u8* reserve_guest_space() {
  void* p = mmap(nullptr, guest_space_size + guest_space_guard, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return p == MAP_FAILED ? nullptr : static_cast<u8*>(p);
}

void release_guest_space(u8* memory) {
  if (memory) munmap(memory, guest_space_size + guest_space_guard);
}

}  // namespace recomp
