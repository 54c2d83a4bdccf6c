/*
 * Answers the guest's int 33h calls and calls the handler that the guest registers for mouse
 * events. dos_mouse_call dispatches on AX and works on the MouseDriver in the machine state;
 * deliver_mouse_events compares a fresh reading with the one saved at the last delivery. Both get
 * buttons and position from read_pointer, which uses up button presses, while function 0Bh reads
 * the position alone. Positions are scaled between the 640 x 480 pointer and the range the guest
 * has set.
 */
#include "host/dos/mouse.h"

#include <algorithm>
#include <cstdio>

#include "cpu/calls.h"
#include "cpu/guest_memory.h"
#include "cpu/trace.h"
#include "host/machine_state.h"

namespace recomp {
namespace {

i32 signed16(u32 value) { return static_cast<i16>(value); }

// A pointer coordinate (0 to size - 1) in the driver's range.
i32 to_driver(i32 pointer, i32 low, i32 high, i32 size) {
  // The last pixel maps straight to high: for the range 0 to 1279 the formula below would give
  // 1280 * 639 / 640 = 1278, and the guest could never reach its limit.
  if (pointer > size - 2) return high;
  const i64 span = i64{high} - low;
  // In the range 0 to 319 of a 640 wide screen, pointer 320 becomes 320 * 320 / 640 = 160.
  return static_cast<i32>(low + std::min<i64>(span, (span + 1) * std::clamp(pointer, 0, size - 1) / size));
}

// A driver coordinate back on the pointer's scale.
u32 to_pointer(i32 value, i32 low, i32 high, i32 size) {
  if (value < low) return 0;
  const i64 span = std::max<i64>(i64{high} - low + 1, 1);
  // The reverse scaling: 160 in the range 0 to 319 becomes 160 * 640 / 320 = 320. Values above
  // high are clamped first.
  const i64 pointer = (i64{std::clamp(value, low, std::max(low, high))} - low) * size / span;
  return static_cast<u32>(std::clamp<i64>(pointer, 0, size - 1));
}

i32 driver_x(const MouseDriver& d, const PointerReading& p) { return to_driver(p.x, d.x_min, d.x_max, 640); }
i32 driver_y(const MouseDriver& d, const PointerReading& p) { return to_driver(p.y, d.y_min, d.y_max, 480); }

void reset(CpuState& c, MouseDriver& d) {
  // This also drops the handler and the motion base, and restores the default ranges and ratios.
  d = MouseDriver{};
  set_ax(c, 0xFFFF);  // a driver is there
  set_bx(c, 2);       // with two buttons
}

void set_handler(CpuState& c, MouseDriver& d) {
  if (tracing_everything(c)) {
    std::printf("  mouse handler at 0x%x, events 0x%x\n", c.edx, cx(c));
    std::fflush(stdout);
  }
  // A zero mask or a zero address turns the handler off.
  d.handler_on = cx(c) != 0 && c.edx != 0;
  d.handler = c.edx;
  d.event_mask = cx(c);
}

// The position alone: the buttons' presses stay unread for function 03h and
// the handler.
void motion_counters(CpuState& c, MouseDriver& d) {
  const i32 x = static_cast<i32>(c.machine->window.pointer_x), y = static_cast<i32>(c.machine->window.pointer_y);
  i32 dx = 0, dy = 0;
  // Without an earlier read there is nothing to measure from, so the first call reports 0, 0.
  if (d.motion_base_valid) {
    dx = x - d.motion_base[0];
    dy = y - d.motion_base[1];
  }
  d.motion_base[0] = x;
  d.motion_base[1] = y;
  d.motion_base_valid = true;
  // The ratio is unsigned; widening it to i64 keeps leftward and upward motion negative.
  set_cx(c, static_cast<u32>(dx * static_cast<i64>(d.mickey_ratio[0]) / 8));
  set_dx(c, static_cast<u32>(dy * static_cast<i64>(d.mickey_ratio[1]) / 8));
}

void call_handler(CpuState& c, const MouseDriver& d, u32 events, const PointerReading& p) {
  const SavedGuestState saved = save_guest_state(c);
  // The handler sees only the events its mask asks for.
  c.eax = events & d.event_mask;
  c.ebx = p.buttons;
  c.ecx = static_cast<u32>(driver_x(d, p)) & 0xFFFF;
  c.edx = static_cast<u32>(driver_y(d, p)) & 0xFFFF;
  c.esi = static_cast<u32>(d.mickeys[0]) & 0xFFFF;
  c.edi = static_cast<u32>(d.mickeys[1]) & 0xFFFF;
  c.df = 0;
  // The selector goes first so that the offset lies on top, where a far return pops it.
  push32(c, flat_selector);  // a far call
  push32(c, 0);
  c.interrupts_disabled = 1;
  if (++c.call_depth > c.max_call_depth) stop_runaway_recursion(c);
  call_guest_address(c, d.handler);
  --c.call_depth;
  restore_guest_state(c, saved);
  c.interrupts_disabled = 0;
}

}  // namespace

PointerReading read_pointer(MachineState& m) {
  InputState& input = m.input;
  release_unpressed_keys(input);
  const u32 buttons = (input.down(left_button_code) ? 1u : 0u) | (input.down(right_button_code) ? 2u : 0u);
  // Entries below left_button_code keep their presses for other readers.
  std::fill(input.pressed.begin() + left_button_code, input.pressed.end(), 0);
  return {static_cast<i32>(m.window.pointer_x), static_cast<i32>(m.window.pointer_y), buttons};
}

bool dos_mouse_call(CpuState& c) {
  MouseDriver& d = c.machine->mouse;
  // The whole of AX is compared, so 0x0103 is not function 03h.
  switch (ax(c)) {
    case 0x00:
    case 0x21: reset(c, d); return true;
    case 0x01:
    case 0x02:
    case 0x09:
    case 0x0A:
    case 0x10:
    case 0x13:
    case 0x1A:
    case 0x1D: return true;  // the pointer's shape, visibility and speed are the game's business
    case 0x1F:
    case 0x20: return true;  // disabling and enabling the driver around a mode change: AX stays, success
    case 0x03: {
      const PointerReading p = read_pointer(*c.machine);
      set_bx(c, p.buttons);
      set_cx(c, static_cast<u32>(driver_x(d, p)));
      set_dx(c, static_cast<u32>(driver_y(d, p)));
      return true;
    }
    case 0x04:
      warp_guest_pointer(*c.machine, to_pointer(signed16(c.ecx), d.x_min, d.x_max, 640),
                         to_pointer(signed16(c.edx), d.y_min, d.y_max, 480));
      return true;
    case 0x07:
    case 0x08: {
      // The limits may come in either order: 300 and 20 set the range 20 to 300, which keeps low
      // <= high for the scaling.
      const i32 a = signed16(c.ecx), b = signed16(c.edx);
      (ax(c) == 0x07 ? d.x_min : d.y_min) = std::min(a, b);
      (ax(c) == 0x07 ? d.x_max : d.y_max) = std::max(a, b);
      return true;
    }
    case 0x0B: motion_counters(c, d); return true;
    case 0x0C: set_handler(c, d); return true;
    case 0x0F:
      d.mickey_ratio[0] = static_cast<u32>(std::max(signed16(c.ecx), 1));
      d.mickey_ratio[1] = static_cast<u32>(std::max(signed16(c.edx), 1));
      return true;
    case 0x14: {
      const bool was_on = d.handler_on;
      // Taken before set_handler overwrites them, since the guest gets the old pair back.
      const u32 handler = d.handler, mask = d.event_mask;
      set_handler(c, d);
      c.edx = was_on ? handler : 0;
      set_cx(c, was_on ? mask : 0);
      return true;
    }
    case 0x24:
      c.ebx = 0x00000820;  // version 8.32
      set_cx(c, 0x0400);   // a PS/2 mouse on no interrupt
      return true;
    default: return false;
  }
}

void deliver_mouse_events(CpuState& c) {
  MouseDriver& d = c.machine->mouse;
  if (!d.handler_on) return;
  const PointerReading p = read_pointer(*c.machine);
  u32 events = 1;  // the first delivery after a reset or a new handler: motion
  if (d.last_valid) {
    // True when the button is now in the state `down` and was not at the last delivery.
    const auto went = [&](u32 bit, bool down) {
      return ((p.buttons & bit) != 0) == down && ((d.last_buttons & bit) != 0) != down;
    };
    events = (p.x != d.last_position[0] || p.y != d.last_position[1] ? 1u : 0u) | (went(1, true) ? 2u : 0u) |
             (went(1, false) ? 4u : 0u) | (went(2, true) ? 8u : 0u) | (went(2, false) ? 16u : 0u);
    if (events == 0) return;
    d.mickeys[0] += static_cast<i32>((i64{p.x} - d.last_position[0]) * d.mickey_ratio[0] / 8);
    d.mickeys[1] += static_cast<i32>((i64{p.y} - d.last_position[1]) * d.mickey_ratio[1] / 8);
  }
  // Saved before the mask test, so a change the mask leaves out is used up and not reported later.
  d.last_valid = true;
  d.last_position[0] = p.x;
  d.last_position[1] = p.y;
  d.last_buttons = p.buttons;
  if ((events & d.event_mask) == 0) return;
  call_handler(c, d, events, p);
}

}  // namespace recomp
