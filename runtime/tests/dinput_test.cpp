// DirectInput: the keyboard and mouse devices, their capabilities and reads
// from the shared key and button state and the guest pointer, and the host
// work a read does when the game checks no messages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "com_test_support.h"
#include "host/dinput/directinput.h"
#include "host/machine_state.h"
#include "host/video/host_input.h"
#include "user32_windows_test_support.h"
#include "video_test_support.h"

namespace recomp {
namespace {

using namespace std::chrono_literals;
using testing::call_method;

constexpr u32 create_device = 0x0C, get_capabilities = 0x0C, set_data_format = 0x2C, acquire = 0x1C,
              get_device_state = 0x24;
constexpr u32 out_slot = 0x100000, guid = 0x100100, data = 0x100200;
constexpr u32 guid_keyboard = 0x6F1D2B61, guid_mouse = 0x6F1D2B60, guid_joystick = 0x6F1D2B70;

struct DirectInputTest : ::testing::Test {
  testing::FakeDisplayClock clock;
  testing::GuestHarness t;
  u32 di = 0;

  DirectInputTest() {
    EXPECT_EQ(testing::call_entry(t, match_dinput_name("DirectInputCreateA"), {0x400000, 0x500, out_slot, 0}), 0u);
    di = rd32(t.c, out_slot);
    t.machine.script.last_input_poll = clock.now;
  }
  u32 device(u32 first_dword) {
    wr32(t.c, guid, first_dword);
    wr32(t.c, out_slot, 0);
    if (call_method(t, di, create_device, {guid, out_slot, 0}) != 0) return 0;
    return rd32(t.c, out_slot);
  }
  u32 read(u32 object, u32 size) {
    std::memset(t.c.memory + data, 0xEE, 300);
    return call_method(t, object, get_device_state, {size, data});
  }
  i32 dword(u32 offset) { return static_cast<i32>(rd32(t.c, data + offset)); }
};

TEST_F(DirectInputTest, DevicesByTheirGuids) {
  const u32 keyboard = device(guid_keyboard), mouse = device(guid_mouse);
  EXPECT_NE(keyboard, 0u);
  EXPECT_NE(mouse, 0u);
  EXPECT_EQ(rd32(t.c, keyboard), rd32(t.c, mouse));  // one device vtable
  EXPECT_EQ(t.machine.directinput.devices.at(keyboard), InputDeviceKind::keyboard);
  wr32(t.c, out_slot, 0x1234);
  wr32(t.c, guid, guid_joystick);
  EXPECT_EQ(call_method(t, di, create_device, {guid, out_slot, 0}), class_not_registered);
  EXPECT_EQ(rd32(t.c, out_slot), 0x1234u);
  // Setting a data format changes nothing of the kind; acquiring is not modelled.
  EXPECT_EQ(call_method(t, keyboard, set_data_format, {0x401000}), 0u);
  EXPECT_EQ(call_method(t, keyboard, acquire), 0u);
  EXPECT_EQ(call_method(t, di, 0x04), 1u);
  EXPECT_EQ(call_method(t, di, 0x08), 0u);
  EXPECT_EQ(t.c.imports.size(), 8u + 18u);  // the two vtables' slots
}

TEST_F(DirectInputTest, CapabilitiesFitIntoTheirSize) {
  const u32 keyboard = device(guid_keyboard), mouse = device(guid_mouse);
  struct Case {
    u32 object, size;
    std::vector<u32> dwords;  // offsets 0-24
  };
  const Case cases[] = {
      {keyboard, 24, {24, 1, 3, 0, 256, 0, 0xEEEEEEEE}},
      {mouse, 44, {44, 1, 2, 2, 2, 0, 0}},
      {mouse, 12, {12, 1, 2, 0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE}},
      {0x12340, 20, {20, 1, 3, 0, 256, 0xEEEEEEEE, 0xEEEEEEEE}},  // not a device: a keyboard
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::memset(t.c.memory + data, 0xEE, 64);
    wr32(t.c, data, c.size);
    if (c.object == 0x12340) wr32(t.c, c.object, rd32(t.c, keyboard));
    EXPECT_EQ(call_method(t, c.object, get_capabilities, {data}), 0u);
    for (u32 i = 0; i < c.dwords.size(); ++i) EXPECT_EQ(rd32(t.c, data + 4 * i), c.dwords[i]) << i;
  }
}

TEST_F(DirectInputTest, AKeyTappedBetweenReadsShowsDownThenUp) {
  const u32 keyboard = device(guid_keyboard);
  apply_input_message(t.machine.input, window_message::key_down, 'A');
  apply_input_message(t.machine.input, window_message::key_up, 'A');
  read(keyboard, 256);
  EXPECT_EQ(t.c.memory[data + 0x1E], 0x80);
  EXPECT_EQ(t.c.memory[data + 0x1F], 0);
  read(keyboard, 256);
  EXPECT_EQ(t.c.memory[data + 0x1E], 0);

  // Still held when read: its release comes through at once.
  apply_input_message(t.machine.input, window_message::key_down, 'A');
  read(keyboard, 256);
  apply_input_message(t.machine.input, window_message::key_up, 'A');
  read(keyboard, 256);
  EXPECT_EQ(t.c.memory[data + 0x1E], 0);

  // A short buffer gets only its bytes.
  apply_input_message(t.machine.input, window_message::key_down, 'A');
  read(keyboard, 0x1F);
  EXPECT_EQ(t.c.memory[data + 0x1E], 0x80);
  EXPECT_EQ(t.c.memory[data + 0x1F], 0xEE);
}

TEST_F(DirectInputTest, TheMouseReportsMotionSinceItsLastRead) {
  const u32 mouse = device(guid_mouse);
  t.machine.window.pointer_x = 100;
  t.machine.window.pointer_y = 50;
  read(mouse, 16);
  EXPECT_EQ(dword(0), 0);  // the first read: no motion, wherever the pointer is
  EXPECT_EQ(dword(4), 0);
  t.machine.window.pointer_x = 90;
  t.machine.window.pointer_y = 70;
  apply_input_message(t.machine.input, window_message::left_button_down, 1);
  apply_input_message(t.machine.input, window_message::left_button_up, 0);
  read(mouse, 16);
  EXPECT_EQ(dword(0), -10);
  EXPECT_EQ(dword(4), 20);
  EXPECT_EQ(dword(8), 0);
  EXPECT_EQ(rd32(t.c, data + 12), 0x80u);  // left down for this read, right up
  read(mouse, 16);
  EXPECT_EQ(rd32(t.c, data + 12), 0u);

  // Eight bytes: lX and lY only.
  t.machine.window.pointer_x = 95;
  read(mouse, 8);
  EXPECT_EQ(dword(0), 5);
  EXPECT_EQ(rd32(t.c, data + 8), 0xEEEEEEEEu);

  // The game's own pointer moves never show as motion.
  warp_guest_pointer(t.machine, 300, 300);
  read(mouse, 16);
  EXPECT_EQ(dword(0), 0);
  EXPECT_EQ(dword(4), 0);

  // An object that isn't a device reads as a mouse.
  wr32(t.c, 0x12340, rd32(t.c, mouse));
  t.machine.window.pointer_x = 310;
  read(0x12340, 16);
  EXPECT_EQ(dword(0), 10);
}

// With no message checks, reads keep the host going, at most every 15 ms.
TEST_F(DirectInputTest, ReadsServeTheHostAtMostEveryFifteenMilliseconds) {
  const u32 keyboard = device(guid_keyboard);
  t.machine.gamepad.axes[0] = 1.0f;  // the pointer moves while the host is served
  t.machine.gamepad.last_pointer_update = clock.now;
  int moves = 0;
  for (int i = 0; i < 30; ++i) {  // 30 reads 1 ms apart
    clock.now += 1ms;
    read(keyboard, 256);
    moves = static_cast<int>(t.machine.window.message_queue.size());
  }
  EXPECT_EQ(moves, 2);
  EXPECT_EQ(t.machine.script.last_input_poll, clock.now);
  EXPECT_EQ(t.machine.window.pointer_x, 320u + 12u);  // two updates of 15 ms at 420 pixels a second: 6 and 6
}

}  // namespace
}  // namespace recomp
