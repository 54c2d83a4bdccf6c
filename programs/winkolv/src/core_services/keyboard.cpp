// The Windows release's key reads over the platform's key buffer.
#include "core_services/keyboard.h"

namespace kolv {

using recomp::guest_return;
using recomp::return_point;

namespace {

using W = Win;

constexpr u32 exit_by_menu_key = 32;

}  // namespace

void read_waiting_key(CpuState& c) {
  recomp::function_entry(c, W::read_waiting_key);
  if (get(c, W::skip_menu_key_check) == 0) {
    // The code 32 goes into exit_path_code whether or not the check asks to leave; carry is read
    // only after that. With carry set, control goes to return_to_front_end and no key is read.
    GUEST_CALL(c, W::check_menu_keys, return_point(W::read_waiting_key, 1));
    put(c, W::exit_path_code, exit_by_menu_key);
    if (c.cf) return recomp::enter_guest_function(c, W::return_to_front_end.address);
  }
  // A nonzero skip flag spares one check of the menu keys, since each read that gets this far
  // clears it.
  put(c, W::skip_menu_key_check, 0);
  recomp::push_all_registers(c);
  GUEST_CALL(c, W::read_key_and_char, return_point(W::read_waiting_key, 2));
  // last_key carries the key past pop_all_registers, which would otherwise overwrite EAX with the
  // caller's value.
  put(c, W::last_key, c.eax);
  recomp::pop_all_registers(c);
  c.eax = get(c, W::last_key);
  // Carry tells the caller that a key came: it is set when the low 16 bits are nonzero.
  c.cf = recomp::ax(c) != 0;
  guest_return(c);
}

void wait_release_and_read_key(CpuState& c) {
  recomp::function_entry(c, W::wait_release_and_read_key);
  const auto at = [](u32 site) { return return_point(W::wait_release_and_read_key, site); };
  // Waits for the player to let go of every button.
  do {
    GUEST_CALL(c, W::read_mouse_state, at(1));
    recomp::service_check(c);
  } while (get(c, W::mouse_buttons) & 7);
  GUEST_CALL(c, W::read_mouse_state, at(2));
  // A button pressed again since the loop ended skips the key read.
  if ((get(c, W::mouse_buttons) & 7) == 0) GUEST_CALL(c, W::read_waiting_key, at(3));
  guest_return(c);
}

void flush_keyboard(CpuState& c) {
  recomp::function_entry(c, W::flush_keyboard);
  const auto at = [](u32 site) { return return_point(W::flush_keyboard, site); };
  recomp::push32(c, c.ebx);
  recomp::push32(c, c.ecx);
  recomp::push32(c, c.edx);
  for (;; recomp::service_check(c)) {
    GUEST_CALL(c, W::key_pending_shim, at(1));
    if (c.zf) break;
    GUEST_CALL(c, W::read_key_shim, at(2));
  }
  c.edx = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  guest_return(c);
}

}  // namespace kolv
