// The keyboard through DirectInput: the DirectInput object, the keyboard
// device, the key-state table and the one-key buffer of newly pressed keys.
#pragma once

#include "layout/layout.h"

namespace kolv {

void create_direct_input(CpuState& c);
void release_direct_input(CpuState& c);
void create_keyboard_device(CpuState& c);
void release_keyboard_device(CpuState& c);
void set_keyboard_input(CpuState& c);
void poll_keyboard(CpuState& c);  // runs on into the comparison of the key states
void read_key(CpuState& c);
void is_key_pending(CpuState& c);

}  // namespace kolv
