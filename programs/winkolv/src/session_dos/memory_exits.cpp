// The DOS session code's memory: blocks taken from the DPMI host (sizes in
// BX:CX, addresses back in BX:CX and handles in SI:DI, CF set on failure),
// the start-up check that picks the display resolution the memory allows,
// the fatal messages that print a DOS text and recover to the front end, and
// the exit to DOS, which returns to the start-up's caller with the registers
// the start-up saved; and the check of the disc folder's drive as play
// begins.
#include "session_dos/memory_exits.h"

#include "cpu/instructions.h"

namespace kolv {

using recomp::guest_return;
using recomp::return_point;

namespace {

using D = Dos;

constexpr u8 dpmi_interrupt = 0x31;
constexpr u16 dpmi_allocate_block = 0x501;
constexpr u8 dos_interrupt = 0x21;
constexpr u8 dos_print_text = 0x09;
constexpr u8 dos_free_space = 0x36;
constexpr u16 dos_invalid_drive = 0xFFFF;

// The DOS-memory figure (KB) below which the view buffers stay in the
// main block.
constexpr i32 dos_memory_threshold_kb = 222850;
// The main block: its fixed part, the 640 x 480 share, and the area sizes
// (KB) given in 16-byte units.
constexpr u32 main_block_fixed_units = 0x1EF0;
constexpr u32 main_block_high_resolution_units = 0x2000;
constexpr u32 units_per_kb = 64;
constexpr u32 data_error_reason = 6;

// DPMI 0501h for `bytes`; CF set when the host refuses.
void allocate_dpmi_block(CpuState& c, u32 bytes) {
  recomp::set_bx(c, bytes >> 16);
  recomp::set_cx(c, bytes);
  recomp::set_ax(c, dpmi_allocate_block);
  recomp::raise_software_interrupt(c, dpmi_interrupt);
}
u32 bx_cx(CpuState& c) { return u32{recomp::bx(c)} << 16 | recomp::cx(c); }

// Prints the DOS text (ended by a dollar sign) at `text`.
void print_dos_text(CpuState& c, u32 text) {
  recomp::set_ah(c, dos_print_text);
  c.edx = text;
  recomp::raise_software_interrupt(c, dos_interrupt);
}

// The two fatal messages: text mode, the message, the keyboard emptied, then
// the session's recovery path.
void report_and_recover(CpuState& c, recomp::Routine self, u32 message) {
  GUEST_CALL(c, D::restore_video_mode, return_point(self, 1));
  print_dos_text(c, message);
  GUEST_CALL(c, D::flush_keyboard_dos, return_point(self, 2));
  recomp::enter_guest_function(c, D::abort_to_dos.address);
}

}  // namespace

void allocate_memory_block_dos(CpuState& c) {
  constexpr recomp::Routine self = D::allocate_memory_block;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 units = recomp::bx(c);
  if (static_cast<i32>(get(c, D::memory_block_peak)) <= static_cast<i32>(units)) put(c, D::memory_block_peak, units);
  // BX = units >> 12 and CX = (units << 4) & 0xFFFF: units x 16 bytes.
  allocate_dpmi_block(c, units * 16);
  if (c.cf) return recomp::enter_guest_function(c, D::report_memory_error.address);
  const u32 address = bx_cx(c);
  put(c, D::memory_block_address, address);
  put(c, D::memory_block_handle_low, recomp::di(c));
  put(c, D::memory_block_handle_high, recomp::si(c));
  // Cleared dword by dword (units x 4 dwords).
  c.eax = 0;
  recomp::fill_guest(c, address, 0, recomp::u64{units} * 16);
  put(c, D::memory_block_size, units * 16);
  c.edi = address;
  c.ecx = units * 16 - 1;
  GUEST_CALL(c, D::lock_region_counted, return_point(self, 1));
  put(c, D::memory_block_locked, recomp::al(c));
  put(c, D::memory_block_count, get(c, D::memory_block_count) + 1);
  recomp::pop_all_registers(c);
  guest_return(c);
}

void allocate_main_block_dos(CpuState& c) {
  constexpr recomp::Routine self = D::allocate_main_block;
  recomp::function_entry(c, self);
  const u32 bytes = c.ebx * 16;
  put(c, D::session_lock_size, bytes);
  allocate_dpmi_block(c, bytes);
  if (c.cf) return recomp::enter_guest_function(c, D::report_memory_error.address);
  put(c, D::second_memory_block_di, recomp::di(c));
  put(c, D::second_memory_block_si, recomp::si(c));
  put(c, D::work_memory_end, bx_cx(c));
  put(c, D::session_lock_address, bx_cx(c));
  guest_return(c);
}

void check_and_allocate_memory(CpuState& c) {
  static constexpr recomp::Routine self = D::check_and_allocate_memory;
  recomp::function_entry(c, self);
  const auto at = [](u32 site) { return return_point(self, site); };
  if (const u32 extra = get(c, D::dos_extra_block_size); extra != 0) {
    allocate_dpmi_block(c, extra);
    if (c.cf) return recomp::enter_guest_function(c, D::report_memory_error.address);
    put(c, D::first_memory_block_di, recomp::di(c));
    put(c, D::first_memory_block_si, recomp::si(c));
  }
  recomp::set_al(c, get(c, D::high_resolution_flag));
  recomp::push32(c, c.eax);
  put(c, D::dos_memory_flag, 1);
  GUEST_CALL(c, D::get_free_dos_memory_kb, at(1));
  if (static_cast<i32>(c.edx) < dos_memory_threshold_kb) put(c, D::dos_memory_flag, 0);

  bool fits = false;
  if (get(c, D::force_low_resolution) == 0) {
    put(c, D::high_resolution_available, 1);
    put(c, D::high_resolution_flag, 1);
    GUEST_CALL(c, D::check_memory_budget, at(2));
    fits = !c.cf;
  }
  if (!fits) {
    put(c, D::high_resolution_available, 0);
    put(c, D::high_resolution_flag, 0);
    GUEST_CALL(c, D::check_memory_budget, at(3));
    put(c, D::graphics_detail_level, get(c, D::detail_level_low_resolution));
    if (c.cf) {
      // EAX is minus the KB missing.
      put(c, D::exit_report_code, (0u - c.eax) * 1024);
      GUEST_CALL(c, D::restore_video_mode, at(4));
      return recomp::enter_guest_function(c, D::exit_to_dos.address);
    }
  }

  c.ebx = main_block_fixed_units + (get(c, D::high_resolution_flag) != 0 ? main_block_high_resolution_units : 0) +
          (get(c, D::extra_requirement_kb) + get(c, D::image_heap_capacity_kb) + get(c, D::cache_area_kb)) * units_per_kb;
  GUEST_CALL(c, D::allocate_main_block, at(5));

  bool report = get(c, D::memory_report_flag) != 0;
  if (!report) {
    GUEST_CALL(c, D::plan_work_memory, at(6));
    report = get(c, D::memory_report_flag) != 0;
  }
  if (!report) {
    put(c, D::memory_report_byte, 0);
    GUEST_CALL(c, D::get_free_memory_kb, at(7));
    put(c, D::free_memory_after_layout, c.edx);
    report = get(c, D::memory_report_flag) != 0;
  }
  if (report) {
    print_dos_text(c, get(c, D::memory_report_message));
    GUEST_CALL(c, D::flush_keyboard_dos, at(8));
  }

  c.eax = recomp::pop32(c);
  put(c, D::high_resolution_flag, recomp::al(c));
  if (get(c, D::high_resolution_available) == 0) put(c, D::high_resolution_flag, 0);
  guest_return(c);
}

void report_memory_error(CpuState& c) {
  recomp::function_entry(c, D::report_memory_error);
  report_and_recover(c, D::report_memory_error, D::memory_error_message);
}

void report_fatal_message(CpuState& c) {
  recomp::function_entry(c, D::report_fatal_message);
  report_and_recover(c, D::report_fatal_message, D::fatal_message_text);
}

void leave_on_data_error_dos(CpuState& c) {
  constexpr recomp::Routine self = D::leave_on_data_error;
  recomp::function_entry(c, self);
  GUEST_CALL(c, D::shut_down_dos_layer, return_point(self, 1));
  put(c, D::dos_exit_reason, data_error_reason);
  recomp::enter_guest_function(c, D::exit_to_dos.address);
}

void exit_to_dos(CpuState& c) {
  constexpr recomp::Routine self = D::exit_to_dos;
  recomp::function_entry(c, self);
  put(c, D::image_heap_peak, 0);
  GUEST_CALL(c, D::save_name_buffer, return_point(self, 1));
  GUEST_CALL(c, D::write_settings_file, return_point(self, 2));
  GUEST_CALL(c, D::restore_name_buffer, return_point(self, 3));
  recomp::push32(c, c.eax);
  GUEST_CALL(c, D::shut_down_dos_layer, return_point(self, 4));
  c.eax = recomp::pop32(c);
  // Back on the start-up's stack, with its saved registers, to its caller.
  c.esp = get(c, D::startup_stack_pointer);
  c.interrupts_disabled = 1;
  recomp::pop_all_registers(c);
  guest_return(c);
}

// DOS's free-space answer for the drive of the disc folder's first letter
// (either case; 'A' is drive 1). No figure is too small: only a drive that
// DOS doesn't know stops the game, through the data-error exit. Every
// register is kept.
void check_disk_space(CpuState& c) {
  constexpr recomp::Routine self = D::check_disk_space;
  recomp::function_entry(c, self);
  const u32 eax = c.eax, ebx = c.ebx, ecx = c.ecx, edx = c.edx;
  u8 letter = recomp::rd8(c, D::disc_folder_text);
  if (letter >= 'a' && letter <= 'z') letter = static_cast<u8>(letter - ('a' - 'A'));
  recomp::set_ah(c, dos_free_space);
  recomp::set_dl(c, static_cast<u8>(letter - 'A' + 1));
  recomp::raise_software_interrupt(c, dos_interrupt);
  const bool unknown_drive = recomp::ax(c) == dos_invalid_drive;
  c.eax = eax, c.ebx = ebx, c.ecx = ecx, c.edx = edx;
  if (unknown_drive) GUEST_CALL(c, D::leave_on_data_error, return_point(self, 1));
  guest_return(c);
}

}  // namespace kolv
