// The Windows release's platform services: brought up once at the game's
// initialisation (memory, pointer, keyboard) and taken down once; the two
// session exits, which leave through the stack mark of the session entry;
// and a few routines of the module that only call empty routines.
#include "core_services/platform.h"

namespace kolv {

using recomp::guest_return;
using recomp::pop32;
using recomp::push32;
using recomp::return_point;

namespace {

using W = Win;

constexpr u16 platform_start_value = 43;
constexpr u8 keyboard_interrupt = 9;

// Calls the empty lock or unlock routine for the display block (when there
// is one) and the main block.
[[nodiscard]] bool lock_or_unlock_blocks(CpuState& c, recomp::Routine routine, recomp::Routine self, u32 site) {
  if (get(c, W::display_block_address) != 0) {
    c.edi = get(c, W::display_block_address);
    c.ecx = get(c, W::display_block_size);
    GUEST_CALL_OR(c, routine, return_point(self, site), false);
  }
  c.edi = get(c, W::main_block_address);
  c.ecx = get(c, W::main_block_size);
  return recomp::call_guest(c, routine, return_point(self, site + 1));
}

// The last steps of both exits: back on the stack mark of the session entry,
// the DirectX devices released, the entry's registers restored, and a
// return to the entry's caller with EAX = 0.
void leave_session(CpuState& c, recomp::Routine self, u32 site) {
  c.esp = get(c, W::session_stack_pointer);
  GUEST_CALL(c, W::release_directx_devices, return_point(self, site));
  recomp::pop_all_registers(c);
  c.cf = 0, c.zf = 1, c.sf = 0, c.of = 0;
  c.eax = 0;
  guest_return(c);
}

}  // namespace

void start_game_platform(CpuState& c) {
  recomp::function_entry(c, W::start_game_platform);
  const auto at = [](u32 site) { return return_point(W::start_game_platform, site); };
  recomp::set_ax(c, platform_start_value);
  put(c, W::platform_start_word, platform_start_value);
  put(c, W::memory_message_flag, 0);
  GUEST_CALL(c, W::set_up_game_memory, at(1));
  GUEST_CALL(c, W::platform_hook_1, at(2));
  c.eax = c.ebx = c.ecx = c.edx = c.esi = c.edi = c.ebp = 0;
  GUEST_CALL(c, W::init_mouse_for_game_screen, at(3));
  GUEST_CALL(c, W::enable_keyboard_handler, at(4));
  GUEST_CALL(c, W::reset_marker_table, at(5));
  put(c, W::platform_started, 1);
  if (!lock_or_unlock_blocks(c, W::lock_memory_region, W::start_game_platform, 6)) return;
  guest_return(c);
}

void stop_game_platform(CpuState& c) {
  recomp::function_entry(c, W::stop_game_platform);
  const auto at = [](u32 site) { return return_point(W::stop_game_platform, site); };
  if (get(c, W::platform_stopped) != 0 || get(c, W::platform_started) == 0) return guest_return(c);
  GUEST_CALL(c, W::stop_all_sound_effects_win, at(1));
  if (!lock_or_unlock_blocks(c, W::unlock_memory_region_win, W::stop_game_platform, 2)) return;
  GUEST_CALL(c, W::close_data_module, at(4));
  GUEST_CALL(c, W::disable_keyboard_handler, at(5));
  GUEST_CALL(c, W::clear_mouse_present_flag, at(6));
  GUEST_CALL(c, W::restore_video_mode, at(7));
  GUEST_CALL(c, W::empty_hook, at(8));
  GUEST_CALL(c, W::release_game_memory, at(9));
  c.eax = 1;
  GUEST_CALL(c, W::link_session_tick, at(10));
  GUEST_CALL(c, W::platform_hook_2, at(11));
  put(c, W::platform_stopped, 1);
  guest_return(c);
}

void enable_keyboard_handler(CpuState& c) {
  recomp::function_entry(c, W::enable_keyboard_handler);
  recomp::set_al(c, keyboard_interrupt);
  c.edx = 1;
  GUEST_CALL(c, W::interrupt_handler_shim, return_point(W::enable_keyboard_handler, 1));
  guest_return(c);
}

void disable_keyboard_handler(CpuState& c) {
  recomp::function_entry(c, W::disable_keyboard_handler);
  c.edx = 0;  // XOR EDX, EDX
  c.zf = 1, c.cf = 0, c.sf = 0, c.of = 0;
  c.last_result = 0;
  recomp::set_al(c, keyboard_interrupt);
  GUEST_CALL(c, W::interrupt_handler_shim, return_point(W::disable_keyboard_handler, 1));
  guest_return(c);
}

void quit_game_session(CpuState& c) {
  recomp::function_entry(c, W::quit_game_session);
  const auto at = [](u32 site) { return return_point(W::quit_game_session, site); };
  put(c, W::image_heap_peak, 0);
  recomp::push_all_registers(c);
  GUEST_CALL(c, W::save_shell_text, at(1));
  recomp::pop_all_registers(c);
  GUEST_CALL(c, W::window_layer_call, at(2));
  recomp::push_all_registers(c);
  GUEST_CALL(c, W::restore_shell_text, at(3));
  recomp::pop_all_registers(c);
  leave_session(c, W::quit_game_session, 4);
}

void abort_game_session(CpuState& c) {
  recomp::function_entry(c, W::abort_game_session);
  push32(c, c.eax);
  GUEST_CALL(c, W::stop_game_platform, return_point(W::abort_game_session, 1));
  c.eax = pop32(c);
  leave_session(c, W::abort_game_session, 2);
}

void clear_mouse_present_flag(CpuState& c) {
  recomp::function_entry(c, W::clear_mouse_present_flag);
  put(c, W::mouse_present_flag, 0);
  guest_return(c);
}

void display_stub_pair(CpuState& c) {
  recomp::function_entry(c, W::display_stub_pair);
  push32(c, c.eax);
  push32(c, get(c, W::display_stub_value));
  put(c, W::display_stub_value, get(c, W::display_stub_source));
  GUEST_CALL(c, W::empty_display_routine, return_point(W::display_stub_pair, 1));
  put(c, W::display_stub_value, pop32(c));
  GUEST_CALL(c, W::empty_display_routine, return_point(W::display_stub_pair, 2));
  c.eax = pop32(c);
  guest_return(c);
}

}  // namespace kolv
