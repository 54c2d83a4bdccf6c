/*
 * Gives the game keyboard and mouse devices through emulated DirectInput objects.
 * DirectInputCreateA builds the method tables on first use and returns an object whose
 * create_device makes devices and records each one's kind under its guest address. Reading a
 * device first lets the host side catch up, then copies key states from the shared InputState or
 * works out how far the pointer moved since the last mouse read. Each handler passes finish_import
 * its count of stdcall arguments, which must agree with the count in the method tables.
 */
#include "host/dinput/directinput.h"

#include <algorithm>
#include <chrono>

#include "cpu/import_rule.h"
#include "cpu/name_table.h"
#include "host/audio/audio_services.h"
#include "host/com/guest_com.h"
#include "host/machine_state.h"
#include "host/script/script_player.h"
#include "host/video/display_clock.h"
#include "host/video/host_input.h"
#include "host/video/presentation.h"

namespace recomp {
namespace {

constexpr u32 di_ok = 0;
constexpr u32 guid_sys_keyboard = 0x6F1D2B61;
constexpr u32 guid_sys_mouse = 0x6F1D2B60;
constexpr auto pump_interval = std::chrono::milliseconds(15);
constexpr u32 keyboard_state_size = 256;
// Three 4-byte axes, then four button bytes: 12 + 4.
constexpr u32 mouse_state_size = 16;

u32 arg(CpuState& c, unsigned number) { return stdcall_argument(c, number); }

// An object missing from the map answers as a keyboard.
InputDeviceKind device_kind(const MachineState& m, u32 object) {
  const auto found = m.directinput.devices.find(object);
  return found == m.directinput.devices.end() ? InputDeviceKind::keyboard : found->second;
}

void build_directinput_vtables(CpuState& c);

// Any requested interface is answered with the object itself. No reference is counted, as Release
// frees nothing.
void same_object_query_interface(CpuState& c) {
  wr32(c, arg(c, 3), arg(c, 1));
  finish_import(c, 3, di_ok);
}

void create_device(CpuState& c) {
  MachineState& m = *c.machine;
  const u32 guid = arg(c, 2), out = arg(c, 3);
  // The first four bytes are enough to tell the two accepted GUIDs apart. Any other value fails
  // before an object is made, leaving `out` unwritten.
  const u32 first = rd32(c, guid);
  if (first != guid_sys_keyboard && first != guid_sys_mouse) return finish_import(c, 4, class_not_registered);
  const u32 device = new_guest_com_object(c, m.directinput.device_vtable);
  m.directinput.devices[device] = first == guid_sys_keyboard ? InputDeviceKind::keyboard : InputDeviceKind::mouse;
  wr32(c, out, device);
  finish_import(c, 4, di_ok);
}

// DIDEVCAPS: the fields after dwSize that fit in it.
void get_capabilities(CpuState& c) {
  const u32 caps = arg(c, 2);
  const bool mouse = device_kind(*c.machine, arg(c, 1)) == InputDeviceKind::mouse;
  const u32 size = rd32(c, caps);
  // The test also keeps size - 4 from wrapping round when the caller's size is below 4.
  if (size > 4) fill_guest(c, caps + 4, 0, size - 4);
  const u32 fields[] = {1, mouse ? 2u : 3u, mouse ? 2u : 0u, mouse ? 2u : 256u};  // attached, type, axes, buttons
  // Field i ends at byte 8 + 4 * i and is written only if that lies within the size: a size of 16
  // gets the first three fields but not the buttons.
  for (u32 i = 0; i < 4; ++i)
    if (u64{8} + 4 * i <= size) wr32(c, caps + 4 + 4 * i, fields[i]);
  finish_import(c, 2, di_ok);
}

// A poll keeps the host side going when the game doesn't check its messages.
void serve_host(CpuState& c) {
  MachineState& m = *c.machine;
  const MonotonicClock::time_point now = display_clock.now();
  // However often the game polls, the work below runs at most about once in 15 ms.
  if (now - m.script.last_input_poll < pump_interval) return;
  step_automation_script(c);
  present_and_pump_events(c);
  update_gamepad_pointer(c);
  pump_audio(c);
  // `now` was read before the calls above; if one of them stored a later time, max keeps it.
  m.script.last_input_poll = std::max(m.script.last_input_poll, now);
}

void get_device_state(CpuState& c) {
  MachineState& m = *c.machine;
  const u32 self = arg(c, 1), size = arg(c, 2), data = arg(c, 3);
  // This must come before the state is read, so that input pumped now reaches the game in this
  // same call.
  serve_host(c);
  InputState& input = m.input;
  release_unpressed_keys(input);
  // An object missing from the map reads as a mouse.
  const auto found = m.directinput.devices.find(self);
  if (found != m.directinput.devices.end() && found->second == InputDeviceKind::keyboard) {
    // A smaller buffer gets just the first keys; in a larger one the bytes after 256 are left as
    // they were.
    copy_to_guest(c, data, input.state.data(), std::min(size, keyboard_state_size));
    std::fill(input.pressed.begin(), input.pressed.begin() + keyboard_state_size, 0);
    return finish_import(c, 3, di_ok);
  }

  DirectInputState& dinput = m.directinput;
  const i32 x = static_cast<i32>(m.window.pointer_x), y = static_cast<i32>(m.window.pointer_y);
  // The first read has no earlier position and reports no movement: reads at x 100, 130 and 125
  // give 0, 30 and -5. The position is kept once for all mouse objects, so a read through one uses
  // up the movement for the others.
  const i32 moved_x = dinput.mouse_read ? x - dinput.mouse_x : 0;
  const i32 moved_y = dinput.mouse_read ? y - dinput.mouse_y : 0;
  dinput.mouse_read = true;
  dinput.mouse_x = x;
  dinput.mouse_y = y;
  // The third axis, at offset 8, is never written afterwards and so reads as 0.
  fill_guest(c, data, 0, size);
  if (size >= 4) wr32(c, data, static_cast<u32>(moved_x));
  if (size >= 8) wr32(c, data + 4, static_cast<u32>(moved_y));
  if (size >= mouse_state_size) {
    for (u32 i = 0; i < 4; ++i) wr8(c, data + 12 + i, input.state[left_button_code + i]);
    // The marks are cleared only when the buttons were delivered; a read of 8 bytes leaves them
    // for a later, full one.
    std::fill(input.pressed.begin() + left_button_code, input.pressed.end(), 0);
  }
  finish_import(c, 3, di_ok);
}

// The tables must exist before the object, which is created with the table's address.
void DirectInputCreateA(CpuState& c) {
  build_directinput_vtables(c);
  wr32(c, arg(c, 3), new_guest_com_object(c, c.machine->directinput.directinput_vtable));
  finish_import(c, 4, di_ok);
}

// Each entry holds the method's byte offset in the table, four per slot, its argument count
// including the object, and its handler.
constexpr ComMethod directinput_methods[] = {
    {0x00, 3, same_object_query_interface},
    {0x04, 1, constant_stub<1, 1>},  // AddRef
    {0x08, 1, constant_stub<0, 1>},  // Release: nothing is freed
    {0x0C, 4, create_device},
};

constexpr ComMethod device_methods[] = {
    {0x00, 3, same_object_query_interface},
    {0x04, 1, constant_stub<1, 1>},
    {0x08, 1, constant_stub<0, 1>},
    {0x0C, 2, get_capabilities},
    {0x18, 3, constant_stub<di_ok, 3>},  // SetProperty: nothing is stored
    {0x1C, 1, constant_stub<di_ok, 1>},  // Acquire: devices deliver either way
    {0x20, 1, constant_stub<di_ok, 1>},  // Unacquire
    {0x24, 3, get_device_state},
    {0x2C, 2, constant_stub<di_ok, 2>},  // SetDataFormat: the kind decides the format
    {0x34, 3, constant_stub<di_ok, 3>},  // SetCooperativeLevel
};

void build_directinput_vtables(CpuState& c) {
  DirectInputState& dinput = c.machine->directinput;
  // Both tables are built together, so a nonzero first one stands for both.
  if (dinput.directinput_vtable != 0) return;
  dinput.directinput_vtable = build_com_vtable(c, "IDirectInput", directinput_slots, directinput_methods);
  dinput.device_vtable = build_com_vtable(c, "IDirectInputDevice", directinput_device_slots, device_methods);
}

constexpr NameTableEntry table[] = {
    {"DirectInputCreateA", DirectInputCreateA},
};
// Derived from the table, so the listed names and those that can be matched stay the same.
constexpr auto names = names_of(table);

}  // namespace

HostFunction match_dinput_name(std::string_view name) { return find_named_handler(table, name); }
std::span<const std::string_view> dinput_function_names() { return names; }

}  // namespace recomp
