// The DOS platform layer comes up once after the session has started (DOS
// blocks, the low-memory copy of the interrupt object, mouse, keyboard
// vectors, locks) and goes down once, in its own order, at the end or on a
// fatal error.
#include "dos_startup/dos_layer.h"

namespace kolv {
namespace {

using L = Dos;
using recomp::i32;
using recomp::return_point;
using recomp::seg_cs;
using recomp::seg_ds;
using recomp::seg_es;

constexpr u8 dos_interrupt = 0x21;
constexpr u8 dpmi_interrupt = 0x31;
constexpr u8 keyboard_bios = 0x16;
constexpr u32 allocate_dos_memory = 0x100;
constexpr u32 free_dos_memory = 0x101;
// DPMI takes the block's handle in SI:DI, high word in SI: SI = 0x0012 with DI = 0x3400 is handle
// 0x00123400.
constexpr u32 free_memory_block = 0x0502;
constexpr u32 get_real_mode_vector = 0x200;
constexpr u32 set_real_mode_vector = 0x201;
// DOS takes the function in AH and the vector number in AL: 0x35 gets and 0x25 sets, so 0x3509
// gets vector 9 and 0x2524 sets vector 0x24.
constexpr u32 get_keyboard_vector = 0x3509;
constexpr u32 set_keyboard_vector = 0x2509;
constexpr u32 get_critical_error_vector = 0x3524;
constexpr u32 set_critical_error_vector = 0x2524;
constexpr u32 print_text = 0x09;
constexpr u32 shift_flags = 0x02;
constexpr u32 keyboard_vector = 9;
constexpr u32 no_selector = 0xFFFF;
constexpr u32 vga_window = 0xA0000;
constexpr u32 vga_window_size = 0x10000;

void interrupt(CpuState& c, u8 vector) { recomp::raise_software_interrupt(c, vector); }

// One region through `routine` (EDI start, ECX size).
[[nodiscard]] bool region_call(CpuState& c, recomp::Routine routine, u32 start, u32 size, u32 return_address) {
  c.edi = start;
  c.ecx = size;
  // False when the call came back somewhere other than `return_address`; the callers then leave at
  // once, without a guest return of their own.
  return recomp::call_guest(c, routine.address, return_address);
}

// The regions of the lock list that start-up locks and shut-down unlocks
// (the VGA window is locked only), each under its condition.
[[nodiscard]] bool lock_list(CpuState& c, recomp::Routine routine, recomp::Routine self, u32 first_site) {
  // Each region owns a fixed return site, used or not: start-up passes 7 and so takes sites 7 to
  // 10, shut-down passes 2 and takes 2 to 5. A block address of 0 means there is no large block to
  // lock.
  if (get(c, L::large_dos_block_address) != 0 &&
      !region_call(c, routine, get(c, L::large_dos_block_address), get(c, L::large_dos_block_size),
                   return_point(self, first_site)))
    return false;
  if (!region_call(c, routine, get(c, L::session_lock_address), get(c, L::session_lock_size),
                   return_point(self, first_site + 1)))
    return false;
  if (!region_call(c, routine, get(c, L::interrupt_object_lock_address), get(c, L::interrupt_object_lock_size),
                   return_point(self, first_site + 2)))
    return false;
  // The last region runs from the main routine's entry up to the session's stack mark. The
  // difference of the two offsets is a size only when data and stack share a selector and the mark
  // lies above the entry; otherwise the region is skipped.
  const u32 program_size = get(c, L::session_stack_pointer) - L::main_routine_entry;
  if (static_cast<i32>(program_size) >= 0 && get(c, L::program_data_selector) == get(c, L::session_stack_selector) &&
      !region_call(c, routine, L::main_routine_entry, program_size, return_point(self, first_site + 3)))
    return false;
  return true;
}

}  // namespace

void start_up_dos_layer(CpuState& c) {
  constexpr recomp::Routine self = L::start_up_dos_layer;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::start_up_hook_dos, return_point(self, 1));
  put(c, L::start_up_data_selector, c.selectors[seg_ds]);
  put(c, L::start_up_cleared_flag, 0);
  GUEST_CALL(c, L::allocate_game_memory_dos, return_point(self, 2));
  // This has to come before the keyboard handler and the lock list: it records the block address
  // from which the real-mode vector is made and the address and size of the region to lock.
  GUEST_CALL(c, L::copy_interrupt_object_to_low_memory, return_point(self, 3));
  c.eax = c.ebx = c.ecx = c.edx = c.esi = c.edi = c.ebp = 0;
  GUEST_CALL(c, L::init_mouse_dos, return_point(self, 4));
  GUEST_CALL(c, L::install_keyboard_handler_dos, return_point(self, 5));
  GUEST_CALL(c, L::reset_marker_table, return_point(self, 6));
  // Set before the locks, so a shut-down from here on does its work. A fatal exit earlier, such as
  // a failed allocation in the interrupt object's copy, finds 0 here and skips the teardown.
  put(c, L::dos_layer_started, 1);
  if (!lock_list(c, L::lock_region_counted, self, 7)) return;
  if (!region_call(c, L::lock_region_counted, vga_window, vga_window_size, return_point(self, 11))) return;
  recomp::guest_return(c);
}

// Does its work once: it returns at once if the layer never came up or has already gone down, so
// both the normal end and the fatal exit can call it.
void shut_down_dos_layer(CpuState& c) {
  constexpr recomp::Routine self = L::shut_down_dos_layer;
  recomp::function_entry(c, self);
  if (get(c, L::dos_layer_shut_down) != 0 || get(c, L::dos_layer_started) == 0) return recomp::guest_return(c);
  GUEST_CALL(c, L::stop_all_sound_effects_dos, return_point(self, 1));
  // The unlocking comes before the blocks are freed, while the recorded addresses and sizes still
  // describe memory the program holds.
  if (!lock_list(c, L::unlock_region_dos, self, 2)) return;
  GUEST_CALL(c, L::close_data_files, return_point(self, 6));
  GUEST_CALL(c, L::restore_keyboard_handler_dos, return_point(self, 7));
  GUEST_CALL(c, L::shut_down_mouse_dos, return_point(self, 8));
  GUEST_CALL(c, L::restore_video_mode, return_point(self, 9));
  GUEST_CALL(c, L::shut_down_sound_dos, return_point(self, 10));
  GUEST_CALL(c, L::free_memory_blocks_dos, return_point(self, 11));
  GUEST_CALL(c, L::close_serial_port, return_point(self, 12));
  // The real-mode keyboard vector points into this block while the handler is installed, so the
  // block may go only after the old vector is back.
  GUEST_CALL(c, L::free_interrupt_object_block, return_point(self, 13));
  put(c, L::dos_layer_shut_down, 1);
  recomp::guest_return(c);
}

// Takes the block from DOS memory through DPMI, which wants the size in 16-byte paragraphs in EBX
// and gives back the real-mode segment in AX and a selector in DX.
void allocate_large_dos_block(CpuState& c) {
  constexpr recomp::Routine self = L::allocate_large_dos_block;
  recomp::function_entry(c, self);
  c.ebx = large_dos_block_paragraphs;
  put(c, L::large_dos_block_size, c.ebx << 4);
  c.eax = allocate_dos_memory;
  interrupt(c, dpmi_interrupt);
  // Carry means the allocation failed. This is a jump rather than a call: the fatal exit unwinds
  // the stack itself and doesn't come back here.
  if (c.cf) return recomp::enter_guest_function(c, L::exit_with_fatal_message_dos.address);
  put(c, L::view_block_selector, recomp::dx(c));
  // A real-mode segment times 16 is the linear address: segment 0x2000 gives 0x20000.
  c.eax = u32{recomp::ax(c)} * 16;
  put(c, L::large_dos_block_address, c.eax);
  // The layout routine starts from the block's address in EAX, and what it leaves in EAX is
  // recorded as the end of the buffers.
  GUEST_CALL(c, L::lay_out_view_buffers, return_point(self, 1));
  put(c, L::game_buffers_end, c.eax);
  recomp::guest_return(c);
}

// Real-mode code must lie in the first megabyte, so the object is copied into a DOS memory block;
// its address also goes into the lock list.
void copy_interrupt_object_to_low_memory(CpuState& c) {
  recomp::function_entry(c, L::copy_interrupt_object_to_low_memory);
  c.eax = allocate_dos_memory;
  c.ebx = real_mode_object_paragraphs;
  interrupt(c, dpmi_interrupt);
  if (c.cf) return recomp::enter_guest_function(c, L::exit_with_fatal_message_dos.address);
  put(c, L::interrupt_object_block_selector, recomp::dx(c));
  c.eax = u32{recomp::ax(c)} * 16;
  put(c, L::interrupt_object_block_address, c.eax);
  put(c, L::interrupt_object_lock_address, c.eax);
  put(c, L::interrupt_object_lock_size, real_mode_object_size);
  c.edi = c.eax;
  // The source is offset 0 of the object's own selector, so DS is switched for the byte copy
  // alone; the destination is ES:EDI.
  recomp::push32(c, c.selectors[seg_ds]);
  recomp::load_segment_register(c, seg_ds, real_mode_object_selector);
  c.esi = 0;
  c.ecx = real_mode_object_size;
  recomp::move_string(c, 1, 1);
  recomp::load_segment_register(c, seg_ds, static_cast<u16>(recomp::pop32(c)));
  // Added to an address inside the object's image, this gives the same byte in the low copy. The
  // sum wraps at 32 bits: image 0x50000 and block 0x20000 give 0xFFFD0000, and 0x50010 plus that
  // is 0x20010.
  c.eax = get(c, L::interrupt_object_block_address) - L::real_mode_interrupt_object;
  put(c, L::interrupt_object_displacement, c.eax);
  recomp::guest_return(c);
}

// After the message the stack goes back to the mark the session recorded
// right after saving its eight registers; restoring them and returning
// leaves the session where its own exit to DOS does.
void exit_with_fatal_message_dos(CpuState& c) {
  constexpr recomp::Routine self = L::exit_with_fatal_message_dos;
  recomp::function_entry(c, self);
  // The layer goes down first, so the message is printed after the video mode has been restored.
  // DOS prints from DS:EDX up to a dollar sign.
  GUEST_CALL(c, L::shut_down_dos_layer, return_point(self, 1));
  c.edx = get(c, L::fatal_message_address);
  recomp::set_ah(c, print_text);
  interrupt(c, dos_interrupt);
  // Interrupts stay off while the stack pointer is replaced. The mark must still have the eight
  // saved registers above it, with the session's return address behind them.
  c.interrupts_disabled = 1;
  c.esp = get(c, L::session_stack_pointer);
  c.interrupts_disabled = 0;
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

void free_large_dos_block(CpuState& c) {
  recomp::function_entry(c, L::free_large_dos_block);
  c.eax = free_dos_memory;
  c.edx = get(c, L::view_block_selector);
  // Either value, 0xFFFF in DX or 0 in EDX, stands for no block, and nothing is freed.
  if (recomp::dx(c) == no_selector || c.edx == 0) return recomp::guest_return(c);
  interrupt(c, dpmi_interrupt);
  recomp::guest_return(c);
}

void free_memory_blocks_dos(CpuState& c) {
  constexpr recomp::Routine self = L::free_memory_blocks_dos;
  recomp::function_entry(c, self);
  // The handle must be in place before AX and the interrupt; SI and DI are loaded again for the
  // second block.
  recomp::set_di(c, get(c, L::first_memory_block_di));
  recomp::set_si(c, get(c, L::first_memory_block_si));
  if ((recomp::di(c) & recomp::si(c)) != 0) {
    recomp::set_ax(c, free_memory_block);
    interrupt(c, dpmi_interrupt);
  }
  recomp::set_si(c, get(c, L::second_memory_block_si));
  recomp::set_di(c, get(c, L::second_memory_block_di));
  recomp::set_ax(c, free_memory_block);
  interrupt(c, dpmi_interrupt);
  GUEST_CALL(c, L::free_large_dos_block, return_point(self, 1));
  recomp::guest_return(c);
}

void free_interrupt_object_block(CpuState& c) {
  recomp::function_entry(c, L::free_interrupt_object_block);
  recomp::set_dx(c, get(c, L::interrupt_object_block_selector));
  recomp::set_ax(c, free_dos_memory);
  interrupt(c, dpmi_interrupt);
  recomp::guest_return(c);
}

// A region that can't be locked doesn't stop start-up; it is only counted.
void lock_region_counted(CpuState& c) {
  constexpr recomp::Routine self = L::lock_region_counted;
  recomp::function_entry(c, self);
  c.eax = c.edi;
  c.edx = c.ecx;
  GUEST_CALL(c, L::lock_memory_block, return_point(self, 1));
  // Turns the result's lowest bit round: 1 adds 0 to the failure count, 0 adds 1.
  c.eax = ~c.eax & 1;
  put(c, L::lock_failure_count, get(c, L::lock_failure_count) + c.eax);
  recomp::guest_return(c);
}

void unlock_region_dos(CpuState& c) {
  constexpr recomp::Routine self = L::unlock_region_dos;
  recomp::function_entry(c, self);
  c.eax = c.edi;
  c.edx = c.ecx;
  GUEST_CALL(c, L::unlock_memory_block, return_point(self, 1));
  recomp::guest_return(c);
}

void install_keyboard_handler_dos(CpuState& c) {
  recomp::function_entry(c, L::install_keyboard_handler_dos);
  // Wait until no Shift, Ctrl or Alt key is held.
  for (;;) {
    recomp::set_ah(c, shift_flags);
    interrupt(c, keyboard_bios);
    // The low four bits are right Shift, left Shift, Ctrl and Alt. The lock states lie above them,
    // so Caps Lock alone (0x40) gives 0 and ends the wait. The BIOS keeps these flags in its own
    // interrupt 9 handler, which is replaced below.
    if ((recomp::al(c) & 0x0F) == 0) break;
    recomp::service_check(c);
  }
  // A saved segment other than 0 doubles as the installed mark. Without this test a second install
  // would save the program's own handler as the old one.
  if (get(c, L::saved_real_mode_keyboard_segment) != 0) return recomp::guest_return(c);
  c.eax = get_keyboard_vector;
  // The get-vector call returns the old handler in ES:EBX, so the program's ES is kept on the
  // stack around it.
  recomp::push32(c, c.selectors[seg_es]);
  interrupt(c, dos_interrupt);
  put(c, L::saved_keyboard_vector_selector, c.selectors[seg_es]);
  put(c, L::saved_keyboard_vector_offset, c.ebx);
  recomp::load_segment_register(c, seg_es, static_cast<u16>(recomp::pop32(c)));
  recomp::set_ax(c, get_real_mode_vector);
  recomp::set_bl(c, keyboard_vector);
  interrupt(c, dpmi_interrupt);
  put(c, L::saved_real_mode_keyboard_segment, recomp::cx(c));
  put(c, L::saved_real_mode_keyboard_offset, recomp::dx(c));
  c.edx = L::keyboard_irq_handler.address;
  c.eax = set_keyboard_vector;
  // The set-vector call reads the handler from DS:EDX, and the handler is code, so DS takes the
  // code selector for this one call.
  recomp::push32(c, c.selectors[seg_ds]);
  recomp::load_segment_register(c, seg_ds, c.selectors[seg_cs]);
  interrupt(c, dos_interrupt);
  recomp::load_segment_register(c, seg_ds, static_cast<u16>(recomp::pop32(c)));
  recomp::set_ax(c, set_real_mode_vector);
  recomp::set_bl(c, keyboard_vector);
  // The real-mode vector is a segment and offset: block address 0x2F340 gives 0x2F34:0, the first
  // byte of the low copy. The earlier calls set the protected-mode vector; this one covers
  // interrupts taken in real mode.
  recomp::set_cx(c, get(c, L::interrupt_object_block_address) >> 4);
  c.edx = 0;
  interrupt(c, dpmi_interrupt);
  recomp::guest_return(c);
}

void restore_keyboard_handler_dos(CpuState& c) {
  recomp::function_entry(c, L::restore_keyboard_handler_dos);
  if (get(c, L::saved_real_mode_keyboard_segment) == 0) return recomp::guest_return(c);
  c.eax = set_keyboard_vector;
  c.edx = get(c, L::saved_keyboard_vector_offset);
  recomp::push32(c, c.selectors[seg_ds]);
  recomp::load_segment_register(c, seg_ds, get(c, L::saved_keyboard_vector_selector));
  interrupt(c, dos_interrupt);
  recomp::load_segment_register(c, seg_ds, static_cast<u16>(recomp::pop32(c)));
  recomp::set_ax(c, set_real_mode_vector);
  recomp::set_bl(c, keyboard_vector);
  recomp::set_cx(c, get(c, L::saved_real_mode_keyboard_segment));
  recomp::set_dx(c, get(c, L::saved_real_mode_keyboard_offset));
  interrupt(c, dpmi_interrupt);
  // Clearing the pair drops the installed mark, so a repeated restore does nothing and a later
  // install saves the vectors afresh.
  put(c, L::saved_real_mode_keyboard_offset, 0);
  put(c, L::saved_real_mode_keyboard_segment, 0);
  recomp::guest_return(c);
}

// All general registers are saved around the work, so the caller finds them unchanged. Only the
// protected-mode vector is taken over. Each run overwrites the saved vector, so installing again
// needs a restore in between.
void install_critical_error_handler_dos(CpuState& c) {
  recomp::function_entry(c, L::install_critical_error_handler_dos);
  recomp::push_all_registers(c);
  recomp::set_ax(c, get_critical_error_vector);
  recomp::push32(c, c.selectors[seg_es]);
  recomp::push32(c, c.eax);
  interrupt(c, dos_interrupt);
  c.eax = recomp::pop32(c);
  put(c, L::saved_critical_error_offset, c.ebx);
  put(c, L::saved_critical_error_selector, c.selectors[seg_es]);
  recomp::load_segment_register(c, seg_es, static_cast<u16>(recomp::pop32(c)));
  recomp::set_ax(c, set_critical_error_vector);
  c.edx = L::critical_error_handler_dos.address;
  recomp::push32(c, c.selectors[seg_ds]);
  recomp::load_segment_register(c, seg_ds, c.selectors[seg_cs]);
  interrupt(c, dos_interrupt);
  recomp::load_segment_register(c, seg_ds, static_cast<u16>(recomp::pop32(c)));
  recomp::pop_all_registers(c);
  put(c, L::critical_error_handler_installed, 1);
  recomp::guest_return(c);
}

void restore_critical_error_handler_dos(CpuState& c) {
  recomp::function_entry(c, L::restore_critical_error_handler_dos);
  recomp::push_all_registers(c);
  // Without an install there is no saved vector to put back; the flag ends at 0 either way.
  if (get(c, L::critical_error_handler_installed) == 1) {
    c.edx = get(c, L::saved_critical_error_offset);
    recomp::push32(c, c.selectors[seg_ds]);
    recomp::load_segment_register(c, seg_ds, get(c, L::saved_critical_error_selector));
    recomp::set_ax(c, set_critical_error_vector);
    interrupt(c, dos_interrupt);
    recomp::load_segment_register(c, seg_ds, static_cast<u16>(recomp::pop32(c)));
  }
  put(c, L::critical_error_handler_installed, 0);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Runs inside a DOS call that hit a device error, so it only leaves a mark. The openers with retry
// clear the flag before each try and ask for the disc only if the open failed and the flag is set
// again.
void critical_error_handler_dos(CpuState& c) {
  recomp::function_entry(c, L::critical_error_handler_dos);
  recomp::push32(c, c.selectors[seg_ds]);
  // DS on entry belongs to the interrupted code, so the routine loads its own data selector to
  // reach the flag and puts the old one back before returning.
  recomp::load_segment_register(c, seg_ds, 0);
  put(c, L::critical_error_flag, 1);
  // The answer to DOS goes in AL: 0 means ignore the error and carry on, without the system's own
  // prompt.
  c.eax = 0;
  recomp::load_segment_register(c, seg_ds, static_cast<u16>(recomp::pop32(c)));
  recomp::interrupt_return(c);
}

}  // namespace kolv
