#include "mouse_bridge.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>

#include "base/panic.h"
#include "display_win/mouse.h"
#include "host/video/input_state.h"
#include "layout/layout.h"

namespace kolv::mouse_bridge {
namespace {

using L = Win;
using recomp::i32;
using recomp::rd32;
namespace field = mouse_field;

inline constexpr i32 units_per_pixel = 4;

struct Position {
  i32 x, y;
};

// The position the bridge last wrote into MouseState; none before the first
// update that read the device.
std::mutex written_lock;
std::optional<Position> written_position;

std::optional<Position> last_written() {
  const std::lock_guard guard(written_lock);
  return written_position;
}

// A bound of the box. The driver's range functions take 16-bit words, which
// the emulation stores zero-extended: a stored 32768 to 65535 is a negative
// word that the game gave (the text screen's vertical range starts at -8),
// and is taken as that negative value.
i32 box_bound(recomp::CpuState& c, u32 field) {
  const i32 stored = mouse_state_value(c, field);
  return stored >= 0x8000 && stored <= 0xFFFF ? stored - 0x10000 : stored;
}

}  // namespace

void update_mouse_from_host(recomp::CpuState& c) {
  recomp::function_entry(c, L::update_mouse);
  const Position old{mouse_state_value(c, field::x), mouse_state_value(c, field::y)};

  // A position the game set itself since the last update moves the host
  // pointer there first.
  if (const auto written = last_written(); written && (old.x != written->x || old.y != written->y))
    recomp::warp_guest_pointer(*c.machine, static_cast<u32>(std::max(old.x, 0) / units_per_pixel),
                               static_cast<u32>(std::max(old.y, 0) / units_per_pixel));

  // The game's update returns to this routine's caller.
  const u32 return_address = rd32(c, c.esp);
  update_mouse(c);
  if (c.return_check != return_address || c.eax == 0) return;

  // With its negative words taken as such, the game's code only ever sets
  // ordered boxes: one whose minimum lies above its maximum on either axis
  // is a fault of that code, and nothing is written.
  const i32 x_min = box_bound(c, field::x_min), x_max = box_bound(c, field::x_max);
  const i32 y_min = box_bound(c, field::y_min), y_max = box_bound(c, field::y_max);
  if (x_min > x_max || y_min > y_max)
    recomp::panic("the game's mouse box is disordered: x from " + std::to_string(x_min) + " to " +
                  std::to_string(x_max) + ", y from " + std::to_string(y_min) + " to " + std::to_string(y_max));

  const recomp::MachineState& m = *c.machine;
  const Position now{clamp_to_mouse_box(static_cast<i32>(m.window.pointer_x) * units_per_pixel, x_min, x_max),
                     clamp_to_mouse_box(static_cast<i32>(m.window.pointer_y) * units_per_pixel, y_min, y_max)};
  set_mouse_state_value(c, field::x, static_cast<u32>(now.x));
  set_mouse_state_value(c, field::y, static_cast<u32>(now.y));
  {
    const std::lock_guard guard(written_lock);
    written_position = now;
  }
  set_mouse_state_value(c, field::dx, static_cast<u32>(now.x) - static_cast<u32>(old.x));
  set_mouse_state_value(c, field::dy, static_cast<u32>(now.y) - static_cast<u32>(old.y));
}

void forget_written_position() {
  const std::lock_guard guard(written_lock);
  written_position.reset();
}

}  // namespace kolv::mouse_bridge
