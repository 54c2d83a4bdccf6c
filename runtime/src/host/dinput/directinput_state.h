// What DirectInput keeps in the machine: its two vtables, the devices made
// so far and the mouse's last reported position.
#pragma once

#include <unordered_map>

#include "cpu/types.h"

namespace recomp {

enum class InputDeviceKind : u8 { keyboard, mouse };

struct DirectInputState {
  u32 directinput_vtable = 0;  // 0 until the first DirectInputCreateA
  u32 device_vtable = 0;
  std::unordered_map<u32, InputDeviceKind> devices;  // guest object -> kind
  // The mouse's reference: set by the first mouse read, then the pointer
  // position that read reported.
  bool mouse_read = false;
  i32 mouse_x = 0;
  i32 mouse_y = 0;
};

}  // namespace recomp
