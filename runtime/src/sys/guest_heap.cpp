// Placeholder until the guest heap is written.
#include "sys/guest_heap.h"
#include "sys/panic.h"
namespace recomp {
u32 guest_heap_alloc(CpuState&, u32) { panic("guest_heap_alloc isn't built yet"); }
void guest_heap_free(CpuState&, u32) { panic("guest_heap_free isn't built yet"); }
}
