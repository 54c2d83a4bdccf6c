// The mouse. The game's pointer code was written for a mouse driver: it
// calls driver functions by number and reads positions in driver units. A
// DirectInput mouse in exclusive mode gives relative motion and buttons;
// MouseState holds the position, the box, the pointer flag and the buttons,
// and the emulation answers the driver calls from it.
#include "display_win/mouse.h"

#include "display_win/directx.h"

namespace kolv {
namespace {

using L = Win;
using recomp::call_com_method;
using recomp::call_guest;
using recomp::call_guest_cdecl;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
namespace field = mouse_field;

inline constexpr u32 exclusive_foreground = 5;  // DISCL_EXCLUSIVE | DISCL_FOREGROUND
inline constexpr u32 guid_size = 16;
// The size of DIDEVCAPS, with the button count at offset 16. The mouse state below is
// DIMOUSESTATE: three 32-bit axes, then four button bytes.
inline constexpr u32 device_caps_size = 44;
inline constexpr u32 device_caps_buttons = 16;
inline constexpr u32 mouse_state_size = 16;

// Follows the same order as the keyboard's set-up: create, data format, cooperative level,
// acquire, each step only if the one before succeeded. Afterwards the button count is read from
// the device. The result in EAX is 1 once the mouse is acquired, even if the capabilities query
// fails.
bool create_mouse_device_body(CpuState& c, u32 guid) {
  const Routine self = L::create_mouse_device;
  // The capabilities lie directly behind the GUID in the one block of locals, so the size reserved
  // in create_mouse_device must cover both: 16 + 44 = 60 bytes.
  const u32 capabilities = guid + guid_size;
  recomp::move_within_guest(c, guid, L::mouse_device_guid, guid_size);
  bool ok;
  GUEST_GO_ON_OR(create_input_device(c, self, 1, guid, L::mouse_device, L::text_mouse_device_failed, ok), false);
  if (!ok) return true;
  GUEST_GO_ON_OR(device_set_up_step(c, self, 4, L::mouse_device, input_device_method::set_data_format,
                                    {L::mouse_data_format}, L::text_mouse_format_failed, ok),
                 false);
  if (ok)
    GUEST_GO_ON_OR(device_set_up_step(c, self, 7, L::mouse_device, input_device_method::set_cooperative_level,
                                      {get(c, L::main_window), exclusive_foreground}, L::text_mouse_level_failed, ok),
                   false);
  if (ok)
    GUEST_GO_ON_OR(device_set_up_step(c, self, 10, L::mouse_device, input_device_method::acquire, {},
                                      L::text_mouse_acquire_failed, ok),
                   false);
  if (!ok) {
    c.eax = 0;
    return true;
  }
  // Two buttons are assumed first; only a successful query that reports exactly 3 changes this.
  put(c, L::mouse_button_count, 2);
  // DirectInput requires the structure's size field to be filled in before the call.
  wr32(c, capabilities, device_caps_size);
  GUEST_GO_ON_OR(call_com_method(c, get(c, L::mouse_device), input_device_method::get_capabilities, {capabilities},
                                 return_point(self, 13)),
                 false);
  if (c.eax == 0 && rd32(c, capabilities + device_caps_buttons) == 3) put(c, L::mouse_button_count, 3);
  c.eax = 1;
  return true;
}

// The driver's blocks, reached through the game's tables.
bool run_driver_block(CpuState& c, u32 block, u32 cx, u32 dx) {
  const Routine self = L::emulate_mouse_driver;
  const u32 registers = L::mouse_driver_registers;
  switch (block) {
    case L::mouse_driver_hide_block: return call_guest(c, L::clear_mouse_flag, return_point(self, 1));
    case L::mouse_driver_query_block:
      // Code 0 refreshes the mouse state; the three queries after it only read that state, so it
      // has to come first. The answers to codes 3, 1 and 2 go to offsets 4, 8 and 12.
      GUEST_GO_ON_OR(call_guest_cdecl(c, L::query_mouse, {0}, return_point(self, 2)), false);
      GUEST_GO_ON_OR(call_guest_cdecl(c, L::query_mouse, {3}, return_point(self, 3)), false);
      wr32(c, registers + 4, c.eax);
      GUEST_GO_ON_OR(call_guest_cdecl(c, L::query_mouse, {1}, return_point(self, 4)), false);
      wr32(c, registers + 8, c.eax);
      GUEST_GO_ON_OR(call_guest_cdecl(c, L::query_mouse, {2}, return_point(self, 5)), false);
      wr32(c, registers + 12, c.eax);
      return true;
    case L::mouse_driver_position_block:
      return call_guest_cdecl(c, L::store_mouse_position, {cx, dx}, return_point(self, 6));
    case L::mouse_driver_x_range_block:
      // The pair 0, 0 is equal, which store_mouse_limits takes as "leave this axis alone"; the
      // vertical range below uses the same rule for x.
      return call_guest_cdecl(c, L::store_mouse_limits, {cx, dx, 0, 0}, return_point(self, 7));
    case L::mouse_driver_y_range_block:
      return call_guest_cdecl(c, L::store_mouse_limits, {0, 0, cx, dx}, return_point(self, 8));
    case L::mouse_driver_show_block: return call_guest(c, L::set_mouse_flag, return_point(self, 9));
    case L::mouse_driver_disable_block:
      GUEST_CALL_OR(c, L::clear_mouse_flag, return_point(self, 10), false);
      wr32(c, registers, 31);
      return true;
    case L::mouse_driver_enable_block:
      GUEST_CALL_OR(c, L::set_mouse_flag, return_point(self, 11), false);
      wr32(c, registers, 32);
      return true;
    // Reached by the empty block, which leaves the register block as it was.
    default: return true;
  }
}

// Must list the same blocks as run_driver_block, plus the empty one. A block handled there but
// absent here would be entered as guest code instead, and one listed only here would do nothing.
bool is_driver_block(u32 address) {
  switch (address) {
    case L::mouse_driver_hide_block:
    case L::mouse_driver_query_block:
    case L::mouse_driver_position_block:
    case L::mouse_driver_x_range_block:
    case L::mouse_driver_y_range_block:
    case L::mouse_driver_show_block:
    case L::mouse_driver_disable_block:
    case L::mouse_driver_enable_block:
    case L::mouse_driver_empty_block: return true;
    default: return false;
  }
}

// A mouse-driver call with the driver's registers set as the step says.
bool call_driver(CpuState& c, u32 site) {
  return call_guest(c, L::mouse_driver_call, return_point(L::init_mouse_for_game_screen, site));
}

}  // namespace

void create_mouse_device(CpuState& c) {
  recomp::function_entry(c, L::create_mouse_device);
  with_guest_locals(c, guid_size + device_caps_size, [&](u32 guid) { return create_mouse_device_body(c, guid); });
}

void release_mouse_device(CpuState& c) {
  const Routine self = L::release_mouse_device;
  recomp::function_entry(c, self);
  if (get(c, L::mouse_device) != 0) {
    GUEST_COM_CALL(c, get(c, L::mouse_device), input_device_method::unacquire, return_point(self, 1));
    GUEST_COM_CALL(c, get(c, L::mouse_device), com::release, return_point(self, 2));
    put(c, L::mouse_device, 0);
  }
  recomp::guest_return(c);
}

void update_mouse(CpuState& c) {
  recomp::function_entry(c, L::update_mouse);
  const u32 device = get(c, L::mouse_device);
  // With no device the result is 0 and MouseState stays as it was.
  if (device == 0) {
    c.eax = 0;
    return recomp::guest_return(c);
  }
  GUEST_COM_CALL(c, device, input_device_method::get_device_state, return_point(L::update_mouse, 1), mouse_state_size,
                 L::mouse_device_state);
  // A failed read also gives 0 and keeps the previous position, motion and buttons.
  if (c.eax != 0) {
    c.eax = 0;
    return recomp::guest_return(c);
  }
  // One count of motion is 8 driver units. The unsigned product wraps so that negative motion
  // survives: -3 is 0xFFFFFFFD, times 8 gives 0xFFFFFFE8, which is -24.
  const u32 dx = rd32(c, L::mouse_device_state) * 8;
  const u32 dy = rd32(c, L::mouse_device_state + 4) * 8;
  set_mouse_state_value(c, field::dx, dx);
  set_mouse_state_value(c, field::dy, dy);
  // Adds the motion and then clamps, reading the values back as signed so that a position below
  // zero is caught by the minimum. With x at 2548, a motion of 16 and a maximum of 2552, the sum
  // 2564 becomes 2552; the stored dx remains 16.
  const auto move = [&](u32 at, u32 by, u32 min_at, u32 max_at) {
    set_mouse_state_value(c, at, rd32(c, L::mouse_state + at) + by);
    const i32 v =
        clamp_to_mouse_box(mouse_state_value(c, at), mouse_state_value(c, min_at), mouse_state_value(c, max_at));
    set_mouse_state_value(c, at, static_cast<u32>(v));
  };
  move(field::x, dx, field::x_min, field::x_max);
  move(field::y, dy, field::y_min, field::y_max);
  u8 buttons = 0;
  // The high bit of each button byte becomes bit b of the mask: bytes 0x80, 0x00, 0x80 give 1 + 4
  // = 5. The fourth button byte is ignored.
  for (u32 b = 0; b < 3; ++b) buttons |= static_cast<u8>((rd8(c, L::mouse_device_state + 12 + b) >> 7) << b);
  recomp::wr8(c, L::mouse_state + field::buttons, buttons);
  c.eax = 1;
  recomp::guest_return(c);
}

void query_mouse(CpuState& c) {
  recomp::function_entry(c, L::query_mouse);
  const u32 code = stack_argument(c, 1);
  // Codes 1 to 6 pass. Code 0 wraps to 0xFFFFFFFF in the subtraction and so lands here with
  // everything above 6: the state is refreshed and the result is 0. The other codes do not poll,
  // so they give the values of the last update or store.
  if (code - 1 > 5) {
    GUEST_CALL(c, L::update_mouse, return_point(L::query_mouse, 1));
    c.eax = 0;
    return recomp::guest_return(c);
  }
  // The table in guest memory decides which code reads which value; the switch only recognises the
  // labels found there.
  const u32 label = rd32(c, L::query_mouse_jump_table + 4 * (code - 1));
  switch (label) {
    case L::query_mouse_x_label: c.eax = rd32(c, L::mouse_state + field::x); break;
    case L::query_mouse_y_label: c.eax = rd32(c, L::mouse_state + field::y); break;
    case L::query_mouse_buttons_label: c.eax = rd8(c, L::mouse_state + field::buttons); break;
    case L::query_mouse_shown_label: c.eax = rd32(c, L::mouse_state + field::pointer_shown); break;
    case L::query_mouse_dx_label: c.eax = rd32(c, L::mouse_state + field::dx); break;
    case L::query_mouse_dy_label: c.eax = rd32(c, L::mouse_state + field::dy); break;
    default: return recomp::call_guest_address(c, label);  // not one of the routine's labels
  }
  recomp::guest_return(c);
}

void set_mouse_flag(CpuState& c) {
  recomp::function_entry(c, L::set_mouse_flag);
  set_mouse_state_value(c, field::pointer_shown, 1);
  recomp::guest_return(c);
}

void clear_mouse_flag(CpuState& c) {
  recomp::function_entry(c, L::clear_mouse_flag);
  set_mouse_state_value(c, field::pointer_shown, 0);
  recomp::guest_return(c);
}

void store_mouse_limits(CpuState& c) {
  recomp::function_entry(c, L::store_mouse_limits);
  const u32 x_min = stack_argument(c, 1), x_max = stack_argument(c, 2);
  const u32 y_min = stack_argument(c, 3), y_max = stack_argument(c, 4);
  // Equal limits mean no change for that axis, so a range of a single point cannot be set. The
  // position is not clamped here; that happens at the next successful update_mouse.
  if (x_min != x_max) {
    set_mouse_state_value(c, field::x_min, x_min);
    set_mouse_state_value(c, field::x_max, x_max);
  }
  if (y_min != y_max) {
    set_mouse_state_value(c, field::y_min, y_min);
    set_mouse_state_value(c, field::y_max, y_max);
  }
  recomp::guest_return(c);
}

void store_mouse_position(CpuState& c) {
  recomp::function_entry(c, L::store_mouse_position);
  // Stored as given, without a check against the box; the next successful update clamps it.
  set_mouse_state_value(c, field::x, stack_argument(c, 1));
  set_mouse_state_value(c, field::y, stack_argument(c, 2));
  recomp::guest_return(c);
}

void emulate_mouse_driver(CpuState& c) {
  recomp::function_entry(c, L::emulate_mouse_driver);
  // Only the low byte of the function number and the low words of the third and fourth arguments
  // count. The second argument is not read.
  const u32 function = stack_argument(c, 1) & 0xFF;
  const u32 cx = stack_argument(c, 3) & 0xFFFF, dx = stack_argument(c, 4) & 0xFFFF;
  const u32 esi = c.esi;
  // ESI is saved on the guest stack and must be popped before the return below. It is still there
  // when an unlisted block is entered as guest code.
  recomp::push32(c, esi);
  u32 block = L::mouse_driver_empty_block;
  // Functions 2 to 32 are looked up in two steps: a byte table gives a case index, and the jump
  // table gives that case's block. Function 32 reads byte 30, the last one. Numbers 0 and 1 wrap
  // to huge values and, like those above 32, keep the empty block.
  if (function - 2 <= 30) {
    const u32 index = rd8(c, L::mouse_driver_case_table + (function - 2));
    block = rd32(c, L::mouse_driver_jump_table + 4 * index);
  }
  if (!is_driver_block(block)) return recomp::call_guest_address(c, block);
  if (!run_driver_block(c, block, cx, dx)) return;
  c.esi = recomp::pop32(c);
  // The caller receives the address of the register block, not a value, and reads the driver's
  // answers from it.
  c.eax = L::mouse_driver_registers;
  recomp::guest_return(c);
}

void open_mouse(CpuState& c) {
  const Routine self = L::open_mouse;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::create_mouse_device, return_point(self, 1));
  GUEST_CALL(c, L::init_pointer_records, return_point(self, 2));
  // Control passes to set_mouse_flag, whose return ends this call. The pointer flag is set whether
  // or not the device could be created.
  recomp::enter_guest_function(c, L::set_mouse_flag.address);
}

void mouse_driver_call(CpuState& c) {
  recomp::function_entry(c, L::mouse_driver_call);
  GUEST_CALL(c, L::call_mouse_service, return_point(L::mouse_driver_call, 1));
  recomp::guest_return(c);
}

// Each driver call takes its function number and parameters from the guest registers, so they are
// loaded anew before every call. When a call does not go on, the routine leaves at once and the
// mouse is not marked as enabled.
void init_mouse_for_game_screen(CpuState& c) {
  const Routine self = L::init_mouse_for_game_screen;
  recomp::function_entry(c, self);
  put(c, L::pointer_in_view, 0);
  put(c, L::pixel_mouse_mode, 0);
  put(c, L::pixel_mouse_ready, 0);
  recomp::set_ax(c, 2);  // hide the pointer
  if (!call_driver(c, 1)) return;
  c.eax = 7, c.ecx = 0, c.edx = 2552;  // horizontal range: 319 game pixels of 8 units
  if (!call_driver(c, 2)) return;
  c.eax = 8, c.ecx = 0, c.edx = 1592;  // vertical range: 199 x 8
  if (!call_driver(c, 3)) return;
  recomp::set_ax(c, 152);
  recomp::set_bx(c, 92);
  // This call uses return point 4, so the driver calls around it skip that number.
  GUEST_CALL(c, L::set_mouse_position, return_point(self, 4));
  c.eax = 15, c.ecx = 2, c.edx = 2;  // speed ratio
  if (!call_driver(c, 5)) return;
  c.eax = 19, c.edx = 0x5000;  // double-speed threshold
  if (!call_driver(c, 6)) return;
  // The handler is installed only once. On later runs this block is skipped, and the pointer's
  // restore address, restore word and hidden flag keep their values.
  if (get(c, L::mouse_handler_installed) == 0) {
    c.eax = 12, c.ecx = 0x7F;  // the event routine, for every event
    if (!call_driver(c, 7)) return;
    put(c, L::pointer_restore_address, 0);
    put(c, L::pointer_restore_word, 0);
    put(c, L::pointer_hidden_flag, 0);
    put(c, L::mouse_handler_installed, 1);
  }
  // The handler is unblocked and the mouse enabled only after the ranges, position and handler are
  // in place.
  put(c, L::mouse_handler_blocked, 0);
  put(c, L::mouse_enabled, 1);
  c.cf = 0;
  recomp::guest_return(c);
}

}  // namespace kolv
