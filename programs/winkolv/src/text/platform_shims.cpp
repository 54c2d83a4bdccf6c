// The Windows release's replacements for the interrupt services of the DOS
// release's memory, file, message, keyboard, mouse and video-mode calls.
// Each saves all registers, does its work through the platform layer's
// stack-argument routines, restores them, and hands its result back in the
// interrupt's registers; `result_scratch` carries EAX across the restore.
#include "text/platform_shims.h"

#include <string>

#include "base/panic.h"

namespace kolv {
namespace {

using W = Win;

// The 12-byte (or smaller) stack release after a call: ADD ESP, n.
void release_arguments(CpuState& c, u32 bytes) {
  recomp::set_add_flags(c, c.esp, bytes, 4);
  c.esp += bytes;
}

// XOR EAX, EAX: EAX = 0 with CF, SF and OF clear and ZF set.
void clear_eax(CpuState& c) {
  c.eax = 0;
  recomp::set_logic_flags(c, 0, 4);
}

// Searches the slot table upward from ESI for a free slot (-1) and stores
// EAX there; ECX counts the slots from 1. The table lies in zero-filled
// data that the game expects to hold -1 in every free slot: a slot that
// still holds 0 has never been used and counts as free. The search ends at
// the table's last slot, and a full table stops the game.
void store_in_free_slot(CpuState& c) {
  for (u32 searched = 0;; ++searched) {
    if (searched == W::block_pointer_slots)
      recomp::panic("the memory-block table is full: no free slot for the block at " + std::to_string(c.eax));
    const u32 slot = recomp::rd32(c, c.esi);
    recomp::set_compare_flags(c, slot, 0xFFFFFFFFu, 4);
    if (slot == 0xFFFFFFFFu || slot == 0) break;
    c.esi += 4;
    c.ecx += 1;
    recomp::service_check(c);
  }
  recomp::wr32(c, c.esi, c.eax);
}

}  // namespace

// int 31h AX=0501h: BX:CX = size; the block's address back in BX:CX, its
// handle (the slot number) in SI:DI, CF set on failure.
void alloc_memory_shim(CpuState& c) {
  constexpr recomp::Routine self = W::alloc_memory_shim;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  c.ebx = (c.ebx << 16) | recomp::cx(c);
  GUEST_CALL_CDECL(c, W::alloc_global_block, recomp::return_point(self, 1), c.ebx);
  put(c, W::result_scratch, c.eax);
  if (c.eax == 0) {
    recomp::pop_all_registers(c);
    clear_eax(c);
    c.cf = 1;
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, W::store_block_pointer, recomp::return_point(self, 2));
  put(c, W::new_block_handle, c.ecx);
  recomp::pop_all_registers(c);
  const u32 address = get(c, W::result_scratch);
  const u32 handle = get(c, W::new_block_handle);
  recomp::set_cx(c, address);
  c.ebx = address >> 16;
  recomp::set_di(c, handle);
  c.esi = handle >> 16;
  c.cf = 0;
  recomp::guest_return(c);
}

void store_block_pointer(CpuState& c) {
  recomp::function_entry(c, W::store_block_pointer);
  c.esi = W::block_pointer_table;
  c.ecx = 1;
  store_in_free_slot(c);
  recomp::guest_return(c);
}

// The second entry lies inside the first instruction of the one above: it
// compares EBX with the dword at ECX and searches from the ESI it is given.
void store_block_pointer_from_esi(CpuState& c) {
  recomp::function_entry(c, W::store_block_pointer_from_esi);
  recomp::set_compare_flags(c, c.ebx, recomp::rd32(c, c.ecx), 4);
  c.ecx = 1;
  store_in_free_slot(c);
  recomp::guest_return(c);
}

// EAX = slot number: the slot's address back in EAX and EBX, the slot freed.
// Slot 0 reads the dword before the table (it wraps inside the guest space).
void take_block_pointer(CpuState& c) {
  recomp::function_entry(c, W::take_block_pointer);
  c.esi = W::block_pointer_table;
  c.eax -= 1;
  const u32 slot = W::block_pointer_table + 4 * c.eax;
  c.ebx = recomp::rd32(c, slot);
  recomp::wr32(c, slot, 0xFFFFFFFFu);
  c.eax = c.ebx;
  recomp::guest_return(c);
}

// int 31h AX=0100h: EBX = paragraphs; EAX = the block's address, its handle
// kept in `dos_block_handle_high`/`_low`; CF set and every register kept on
// failure.
void alloc_paragraphs_shim(CpuState& c) {
  constexpr recomp::Routine self = W::alloc_paragraphs_shim;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 size = c.ebx * 16;
  c.ebx = size >> 16;
  c.ecx = size;
  GUEST_CALL(c, W::alloc_memory_shim, recomp::return_point(self, 1));
  if (c.cf) {
    recomp::pop_all_registers(c);
    c.cf = 1;
    return recomp::guest_return(c);
  }
  c.eax = (c.ebx << 16) | recomp::cx(c);
  put(c, W::result_scratch, c.eax);
  put(c, W::dos_block_handle_high, recomp::si(c));
  put(c, W::dos_block_handle_low, recomp::di(c));
  recomp::pop_all_registers(c);
  c.eax = get(c, W::result_scratch);
  c.cf = 0;
  recomp::guest_return(c);
}

// int 31h AX=0101h on the block of `alloc_paragraphs_shim`; the handle is
// left as it was.
void free_paragraphs_shim(CpuState& c) {
  constexpr recomp::Routine self = W::free_paragraphs_shim;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u16 high = get(c, W::dos_block_handle_high);
  const u16 low = get(c, W::dos_block_handle_low);
  recomp::set_logic_flags(c, high | low, 2);
  if ((high | low) != 0) {
    recomp::set_si(c, high);
    recomp::set_di(c, low);
    GUEST_CALL(c, W::free_memory_shim, recomp::return_point(self, 1));
  }
  recomp::pop_all_registers(c);
  clear_eax(c);
  recomp::guest_return(c);
}

// int 31h AX=0502h: SI:DI = handle.
void free_memory_shim(CpuState& c) {
  constexpr recomp::Routine self = W::free_memory_shim;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  c.eax = (c.esi << 16) | recomp::di(c);
  GUEST_CALL(c, W::take_block_pointer, recomp::return_point(self, 1));
  GUEST_CALL_CDECL(c, W::free_global_block, recomp::return_point(self, 2), c.eax);
  recomp::pop_all_registers(c);
  clear_eax(c);
  recomp::guest_return(c);
}

namespace {

// A file routine: all registers saved, the platform routine called with its
// stack arguments, its count (where it returns one) carried back in EAX.
// The flags are those of the stack release; all but the write clear CF.
void file_call(CpuState& c, recomp::Routine self, recomp::Routine callee, std::initializer_list<u32> arguments,
               bool returns_count, bool clear_carry) {
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  recomp::push_arguments(c, arguments);
  if (!recomp::call_guest(c, callee, recomp::return_point(self, 1))) return;
  release_arguments(c, 4 * static_cast<u32>(arguments.size()));
  if (returns_count) put(c, W::result_scratch, c.eax);
  recomp::pop_all_registers(c);
  if (returns_count) c.eax = get(c, W::result_scratch);
  if (clear_carry) c.cf = 0;
  recomp::guest_return(c);
}

}  // namespace

// int 21h AH=40h: EBX = stream, EDX = buffer, ECX = count; EAX = written.
void write_shim(CpuState& c) {
  file_call(c, W::write_shim, W::write_data_file, {c.ebx, c.edx, c.ecx}, true, false);
}

// int 21h AH=3Eh: EBX = stream.
void close_file_block(CpuState& c) { file_call(c, W::close_file_block, W::close_data_file, {c.ebx}, false, true); }

// int 21h AH=3Fh: EBX = stream, EDX = buffer, ECX = count; EAX = read.
void read_file_block(CpuState& c) {
  file_call(c, W::read_file_block, W::read_data_file, {c.ebx, c.edx, c.ecx}, true, true);
}

// int 21h AH=42h: AL = origin, EBX = stream, CX:DX = offset. The new
// position is not returned: EAX comes back as it was.
void seek_file_block(CpuState& c) {
  const u32 offset = (c.ecx << 16) | recomp::dx(c);
  file_call(c, W::seek_file_block, W::seek_stream, {recomp::al(c), c.ebx, offset}, false, true);
}

// int 21h AH=62h: EAX = 0 in place of the PSP selector.
void get_psp_selector(CpuState& c) {
  constexpr recomp::Routine self = W::get_psp_selector;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  GUEST_CALL(c, W::zero_hook, recomp::return_point(self, 1));
  put(c, W::result_scratch, c.eax);
  recomp::pop_all_registers(c);
  c.eax = get(c, W::result_scratch);
  c.cf = 0;
  recomp::guest_return(c);
}

// int 21h AH=09h: the text at EDX is cut at its "$" (or rewritten at its
// terminating 0) and handed to the message hook. The scan wraps inside the
// guest space.
void show_dollar_terminated_message(CpuState& c) {
  constexpr recomp::Routine self = W::show_dollar_terminated_message;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  recomp::push_arguments(c, {c.edx});
  u32 at = c.edx;
  for (recomp::u64 scanned = 0; scanned < recomp::guest_space_size; ++scanned, ++at) {
    const u8 byte = recomp::rd8(c, at);
    if (byte == '$' || byte == 0) break;
    if ((scanned & 0xFFFF) == 0xFFFF) recomp::service_check(c);
  }
  recomp::wr8(c, at, 0);
  c.edx = recomp::rd32(c, c.esp);
  GUEST_CALL(c, W::print_message_win, recomp::return_point(self, 1));
  release_arguments(c, 4);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// int 16h AH=11h: ZF set when no key waits; every register kept.
void key_pending_shim(CpuState& c) {
  constexpr recomp::Routine self = W::key_pending_shim;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  GUEST_CALL(c, W::is_key_pending, recomp::return_point(self, 1));
  recomp::set_logic_flags(c, c.eax, 4);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// int 16h AH=10h: EAX = the waiting key's code, or -1; the flags are those
// the key reader left.
void read_key_shim(CpuState& c) {
  constexpr recomp::Routine self = W::read_key_shim;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  GUEST_CALL(c, W::read_key, recomp::return_point(self, 1));
  put(c, W::result_scratch, c.eax);
  recomp::pop_all_registers(c);
  c.eax = get(c, W::result_scratch);
  recomp::guest_return(c);
}

// int 21h AH=25h: only the keyboard interrupt (9) does anything: EDX
// nonzero opens the keyboard device, 0 releases it.
void interrupt_handler_shim(CpuState& c) {
  constexpr recomp::Routine self = W::interrupt_handler_shim;
  recomp::function_entry(c, self);
  for (const u8 vector : {u8{9}, u8{8}, u8{0x24}}) {
    recomp::set_compare_flags(c, recomp::al(c), vector, 1);
    if (recomp::al(c) == vector) break;
  }
  if (recomp::al(c) != 9) return recomp::guest_return(c);
  recomp::push_all_registers(c);
  recomp::push_arguments(c, {c.edx});
  GUEST_CALL(c, W::set_keyboard_input, recomp::return_point(self, 1));
  release_arguments(c, 4);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// int 33h: AX = function, BX, CX, DX its arguments; EAX, EBX, ECX, EDX come
// back from the mouse result block, whatever the function wrote of it.
void call_mouse_service(CpuState& c) {
  constexpr recomp::Routine self = W::call_mouse_service;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  recomp::push_arguments(c, {c.eax, c.ebx, c.ecx, c.edx});
  GUEST_CALL(c, W::emulate_mouse_driver, recomp::return_point(self, 1));
  release_arguments(c, 16);
  put(c, W::result_scratch, c.eax);
  recomp::pop_all_registers(c);
  const u32 block = get(c, W::result_scratch);
  c.ebx = recomp::rd32(c, block + 4);
  c.ecx = recomp::rd32(c, block + 8);
  c.edx = recomp::rd32(c, block + 12);
  c.eax = recomp::rd32(c, block);
  recomp::guest_return(c);
}

// int 10h AH=00h: mode 2 starts the game's display (once); every other mode
// does nothing.
void set_video_mode_shim(CpuState& c) {
  constexpr recomp::Routine self = W::set_video_mode_shim;
  recomp::function_entry(c, self);
  recomp::set_compare_flags(c, recomp::al(c), 0x13, 1);
  if (recomp::al(c) == 0x13) return recomp::guest_return(c);
  recomp::set_compare_flags(c, recomp::al(c), 2, 1);
  if (recomp::al(c) != 2) return recomp::guest_return(c);
  recomp::push_all_registers(c);
  GUEST_CALL(c, W::init_display_layer, recomp::return_point(self, 1));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

}  // namespace kolv
