// Locking and unlocking linear ranges (DPMI 0600h/0601h), the allocation
// hook with allocate-and-lock and unlock-and-release, and DOS memory blocks
// (DPMI 0100h/0101h). Every request goes through the run-time library's
// interrupt call with two register blocks in a 56-byte frame.
#include "dos_startup/locked_memory.h"

#include "dos_library/system_calls.h"

namespace kolv {
namespace {

using L = Dos;
using recomp::rd32;
using recomp::return_point;
using recomp::stack_argument;
using recomp::wr16;
using recomp::wr32;
namespace block = dos_library::register_block;

constexpr u32 dpmi_interrupt = 0x31;
constexpr u32 lock_function = 0x0600;
constexpr u32 unlock_function = 0x0601;
constexpr u32 allocate_dos_function = 0x0100;
constexpr u32 free_dos_function = 0x0101;
// The input block at [ESP], the output block at [ESP+1Ch].
constexpr u32 request_frame = 0x38;
// Each block takes 1Ch bytes, so two of them fill the 38h bytes of the frame.
constexpr u32 output_block = 0x1C;

// The interrupt call of DPMI with the frame's two blocks; false when the
// guest stack came back elsewhere.
[[nodiscard]] bool dpmi_request(CpuState& c, u32 return_address) {
  // The interrupt number goes in EAX, the input block in EDX and the output block in EBX. ESP must
  // be at the base of the frame here, since both addresses come from it.
  c.eax = dpmi_interrupt;
  c.edx = c.esp;
  c.ebx = c.esp + output_block;
  return recomp::call_guest(c, L::int386.address, return_address);
}

// Both entries of the lock and unlock request: the range between the two
// stack arguments, both bounds included.
void range_request(CpuState& c, recomp::Routine self, u32 function) {
  recomp::function_entry(c, self);
  const u32 a = stack_argument(c, 1), b = stack_argument(c, 2);
  // The two bounds may come in either order; the compare is unsigned.
  const u32 lower = a < b ? a : b, higher = a < b ? b : a;
  // Both ends count, hence the + 1: 12340h and 12FFFh give a size of CC0h. DPMI takes the values
  // in halves, so BX:CX becomes 1:2340h and SI:DI 0:0CC0h.
  const u32 size = higher - lower + 1;
  c.esp -= request_frame;
  const u32 in = c.esp;
  // Only AX is written, which is all that DPMI reads for the function number.
  wr16(c, in + block::eax, function);
  wr32(c, in + block::ebx, lower >> 16);
  wr32(c, in + block::ecx, lower & 0xFFFFu);
  wr32(c, in + block::esi, size >> 16);
  wr32(c, in + block::edi, size & 0xFFFFu);
  // When the call did not come back here, the guest stack no longer belongs to this routine, so
  // the frame must not be released.
  if (!dpmi_request(c, return_point(self, 1))) return;
  // The DPMI carry is turned round for the caller: 1 for success, 0 for failure.
  c.eax = rd32(c, c.esp + output_block + block::carry) == 0 ? 1 : 0;
  c.esp += request_frame;
  recomp::guest_return(c);
}

// (start, size) as the range from start to start + size inclusive.
void sized_request(CpuState& c, recomp::Routine self, recomp::Routine range) {
  recomp::function_entry(c, self);
  const u32 start = stack_argument(c, 1), size = stack_argument(c, 2);
  // Lock and unlock derive the end in the same way, so equal arguments cover the same range: start
  // 1000h with size 100h gives 1000h to 1100h.
  c.eax = start + size;
  recomp::push_arguments(c, {start, c.eax});
  if (!recomp::call_guest(c, range.address, return_point(self, 1))) return;
  c.esp += 8;
  recomp::guest_return(c);
}

// The register wrapper: start in EAX, size in EDX; EBX, ECX, ESI, EDI and
// EBP kept.
void register_request(CpuState& c, recomp::Routine self, recomp::Routine sized) {
  recomp::function_entry(c, self);
  // EAX is left out because it carries the result of the inner call back to the caller.
  const u32 saved[] = {c.ebx, c.ecx, c.esi, c.edi, c.ebp};
  for (const u32 r : saved) recomp::push32(c, r);
  recomp::push_arguments(c, {c.eax, c.edx});
  if (!recomp::call_guest(c, sized.address, return_point(self, 1))) return;
  c.esp += 8;
  c.ebp = recomp::pop32(c);
  c.edi = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  recomp::guest_return(c);
}

}  // namespace

void lock_linear_range(CpuState& c) { range_request(c, L::lock_linear_range, lock_function); }
void unlock_linear_range(CpuState& c) { range_request(c, L::unlock_linear_range, unlock_function); }

void call_dpmi_entry_one(CpuState& c) { sized_request(c, L::call_dpmi_entry_one, L::lock_linear_range); }
void call_dpmi_entry_two(CpuState& c) { sized_request(c, L::call_dpmi_entry_two, L::unlock_linear_range); }

// The request passes down three levels: registers to stack arguments, start and size to two
// bounds, bounds to the DPMI call.
void lock_memory_block(CpuState& c) { register_request(c, L::lock_memory_block, L::call_dpmi_entry_one); }
void unlock_memory_block(CpuState& c) { register_request(c, L::unlock_memory_block, L::call_dpmi_entry_two); }

// The former hook comes back in EAX, so a caller can put it back later.
void set_allocation_hook(CpuState& c) {
  recomp::function_entry(c, L::set_allocation_hook);
  const u32 hook = stack_argument(c, 1);
  c.eax = get(c, L::allocation_hook);
  c.edx = hook;
  put(c, L::allocation_hook, hook);
  recomp::guest_return(c);
}

void allocate_locked_block(CpuState& c) {
  constexpr recomp::Routine self = L::allocate_locked_block;
  recomp::function_entry(c, self);
  const u32 count = stack_argument(c, 1);
  // The hook receives the count in a register, not on the stack.
  c.eax = c.edx = count;
  GUEST_CALL_INDIRECT(c, get(c, L::allocation_hook), return_point(self, 1));
  const u32 block_address = c.eax;
  // A failed allocation returns the 0 in EAX and nothing is locked.
  if (block_address == 0) return recomp::guest_return(c);
  recomp::push_arguments(c, {block_address, count});
  GUEST_CALL(c, L::call_dpmi_entry_one, return_point(self, 2));
  c.esp += 8;
  // The lock call has overwritten EAX, so the block address is put back as the result.
  c.eax = block_address;
  recomp::guest_return(c);
}

void free_locked_block(CpuState& c) {
  constexpr recomp::Routine self = L::free_locked_block;
  recomp::function_entry(c, self);
  const u32 block_address = stack_argument(c, 1), count = stack_argument(c, 2);
  // A null block is neither unlocked nor released.
  if (block_address == 0) return recomp::guest_return(c);
  recomp::push_arguments(c, {block_address, count});
  // The range is unlocked while the block still belongs to the program, and release follows. The
  // count must be the one used at allocation, or the unlocked range differs from the locked one.
  GUEST_CALL(c, L::call_dpmi_entry_two, return_point(self, 1));
  c.esp += 8;
  c.eax = block_address;
  GUEST_CALL_INDIRECT(c, get(c, L::release_hook), return_point(self, 2));
  recomp::guest_return(c);
}

void allocate_dos_memory_block_dos(CpuState& c) {
  constexpr recomp::Routine self = L::allocate_dos_memory_block_dos;
  recomp::function_entry(c, self);
  const u32 paragraphs = stack_argument(c, 1), linear_out = stack_argument(c, 2);
  const u32 real_pointer_out = stack_argument(c, 3), selector_out = stack_argument(c, 4);
  c.esp -= request_frame;
  wr32(c, c.esp + block::eax, allocate_dos_function);
  wr32(c, c.esp + block::ebx, paragraphs);
  if (!dpmi_request(c, return_point(self, 1))) return;
  const u32 out = c.esp + output_block;
  // On failure the three output dwords stay untouched and the result is 0.
  if (rd32(c, out + block::carry) != 0) {
    c.esp += request_frame;
    c.eax = 0;
    return recomp::guest_return(c);
  }
  const u32 segment = rd32(c, out + block::eax) & 0xFFFFu, selector = rd32(c, out + block::edx) & 0xFFFFu;
  // The real-mode pointer has the segment in its high half and offset 0: segment 1234h gives
  // 12340000h, while the linear address is 12340h.
  wr32(c, real_pointer_out, segment << 16);
  wr32(c, selector_out, selector);
  const u32 linear = segment << 4;
  wr32(c, linear_out, linear);
  // lock_linear_range includes its upper bound, hence the - 1: 10h paragraphs at 12340h are locked
  // up to 1243Fh.
  recomp::push_arguments(c, {linear, linear + paragraphs * 16 - 1});
  if (!recomp::call_guest(c, L::lock_linear_range.address, return_point(self, 2))) return;
  // The two arguments and the request frame are dropped in one step.
  c.esp += 8 + request_frame;
  c.eax = 1;
  recomp::guest_return(c);
}

void free_dos_memory_block_dos(CpuState& c) {
  constexpr recomp::Routine self = L::free_dos_memory_block_dos;
  recomp::function_entry(c, self);
  // Only the third argument is used; DPMI frees a DOS block by its selector.
  const u32 selector = stack_argument(c, 3) & 0xFFFFu;
  c.esp -= request_frame;
  wr32(c, c.esp + block::eax, free_dos_function);
  wr32(c, c.esp + block::edx, selector);
  if (!dpmi_request(c, return_point(self, 1))) return;
  c.eax = rd32(c, c.esp + output_block + block::eax);
  c.esp += request_frame;
  recomp::guest_return(c);
}

}  // namespace kolv
