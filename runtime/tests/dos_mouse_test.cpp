// The int 33h mouse driver: ranges, position and buttons, motion counters
// and the user handler the device tick calls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/guest_memory.h"
#include "dos_test_support.h"
#include "host/dos/mouse.h"
#include "host/machine_state.h"

namespace recomp {
namespace {

constexpr u32 handler_address = 0x1005000;

struct HandlerCall {
  u32 eax, ebx, ecx, edx, esi, edi, selector, return_address;
  u8 interrupts_disabled;
};
std::vector<HandlerCall> handler_calls;

void mouse_handler(CpuState& c) {
  handler_calls.push_back({c.eax, c.ebx, c.ecx, c.edx, c.esi, c.edi, rd32(c, c.esp + 4), rd32(c, c.esp),
                           c.interrupts_disabled});
  c.eax = c.ebx = 0xDEAD;
  guest_return(c);  // a far return: the selector stays for the host to drop
}

class DosMouse : public ::testing::Test {
 protected:
  DosMouse() {
    handler_calls.clear();
    t.install(handler_address, mouse_handler);
    mouse(0x00);
  }
  std::string mouse(u32 ax) { return t.interrupt(0x33, ax); }
  void pointer(u32 x, u32 y) {
    t.machine.window.pointer_x = x;
    t.machine.window.pointer_y = y;
  }
  void range(u32 function, i16 a, i16 b) {
    t.c.ecx = static_cast<u16>(a), t.c.edx = static_cast<u16>(b);
    mouse(function);
  }
  std::pair<u32, u32> position() {
    mouse(0x03);
    return {t.c.ecx & 0xFFFF, t.c.edx & 0xFFFF};
  }

  testing::DosHarness t;
};

TEST_F(DosMouse, ResetAndVersion) {
  t.c.eax = 0;
  EXPECT_EQ(mouse(0x21), "");
  EXPECT_EQ(t.c.eax & 0xFFFF, 0xFFFFu);
  EXPECT_EQ(t.c.ebx & 0xFFFF, 2u);
  mouse(0x24);
  EXPECT_EQ(t.c.ebx, 0x0820u);
  EXPECT_EQ(t.c.ecx & 0xFFFF, 0x0400u);
  for (const u32 function : {0x01u, 0x02u, 0x09u, 0x0Au, 0x10u, 0x13u, 0x1Au, 0x1Du}) EXPECT_EQ(mouse(function), "");
  // Disabling and enabling the driver, as the game does around its text screen.
  for (const u32 function : {0x1Fu, 0x20u}) {
    EXPECT_EQ(mouse(function), "");
    EXPECT_EQ(t.c.eax & 0xFFFF, function);
  }
  EXPECT_EQ(mouse(0x05), "the runtime doesn't have int 33h with ah=00 (ax=0005) yet");
}

TEST_F(DosMouse, PositionsScaleToTheRanges) {
  pointer(320, 240);
  EXPECT_EQ(position(), std::pair(320u, 240u));
  range(0x07, 319, 0);  // stored sorted
  range(0x08, 0, 199);
  EXPECT_EQ(t.machine.mouse.x_min, 0);
  EXPECT_EQ(t.machine.mouse.x_max, 319);
  EXPECT_EQ(position(), std::pair(160u, 100u));
  pointer(639, 479);
  EXPECT_EQ(position(), std::pair(319u, 199u));
  pointer(0, 0);
  EXPECT_EQ(position(), std::pair(0u, 0u));

  press_input_code(t.machine.input, left_button_code);
  press_input_code(t.machine.input, right_button_code);
  mouse(0x03);
  EXPECT_EQ(t.c.ebx & 0xFFFF, 3u);

  // Setting the position moves the guest pointer.
  range(0x04, 160, 50);
  EXPECT_EQ(t.machine.window.pointer_x, 320u);
  EXPECT_EQ(t.machine.window.pointer_y, 120u);
  range(0x04, -5, 500);
  EXPECT_EQ(t.machine.window.pointer_x, 0u);
  EXPECT_EQ(t.machine.window.pointer_y, 477u);
}

TEST_F(DosMouse, AClickBetweenTwoReadsIsSeenOnce) {
  InputState& input = t.machine.input;
  press_input_code(input, left_button_code);
  release_input_code(input, left_button_code);
  mouse(0x0B);  // the motion counters leave the click unread
  mouse(0x03);
  EXPECT_EQ(t.c.ebx & 0xFFFF, 1u);
  EXPECT_EQ(input.pressed[left_button_code], 0);
  mouse(0x03);
  EXPECT_EQ(t.c.ebx & 0xFFFF, 0u);

  // A button held across reads stays down until it is let go.
  press_input_code(input, right_button_code);
  mouse(0x03);
  mouse(0x03);
  EXPECT_EQ(t.c.ebx & 0xFFFF, 2u);
  release_input_code(input, right_button_code);
  mouse(0x03);
  EXPECT_EQ(t.c.ebx & 0xFFFF, 0u);
}

TEST_F(DosMouse, MotionCountersSinceTheLastRead) {
  pointer(100, 100);
  mouse(0x0B);
  EXPECT_EQ(t.c.ecx & 0xFFFF, 0u);  // the first read after a reset
  EXPECT_EQ(t.c.edx & 0xFFFF, 0u);
  mouse(0x0B);
  EXPECT_EQ(t.c.ecx & 0xFFFF, 0u);
  pointer(90, 104);
  mouse(0x0B);
  EXPECT_EQ(static_cast<i16>(t.c.ecx), -10);
  EXPECT_EQ(static_cast<i16>(t.c.edx), 8);  // 16 mickeys per 8 pixels
  range(0x0F, 4, 0);  // at least 1
  pointer(93, 105);
  mouse(0x0B);
  EXPECT_EQ(static_cast<i16>(t.c.ecx), 1);  // 3 x 4 / 8
  EXPECT_EQ(static_cast<i16>(t.c.edx), 0);
}

TEST_F(DosMouse, TheHandlerIsCalledForTheEventsItAsksFor) {
  pointer(320, 240);
  t.c.edx = handler_address;
  range(0x0C, 2, 0);  // left press only
  t.c.edx = handler_address;
  t.c.ecx = 2;
  mouse(0x0C);
  dos_pc_tick(t.c);  // the first delivery: motion, not asked for
  pointer(330, 240);
  dos_pc_tick(t.c);
  EXPECT_TRUE(handler_calls.empty());
  press_input_code(t.machine.input, left_button_code);
  t.c.eax = 0x1111, t.c.ebx = 0x2222;
  dos_pc_tick(t.c);
  ASSERT_EQ(handler_calls.size(), 1u);
  const HandlerCall& call = handler_calls[0];
  EXPECT_EQ(call.eax, 2u);
  EXPECT_EQ(call.ebx, 1u);
  EXPECT_EQ(call.ecx, 330u);
  EXPECT_EQ(call.edx, 240u);
  EXPECT_EQ(call.esi, 10u);  // mickeys since the first delivery
  EXPECT_EQ(call.selector, 0x2Bu);
  EXPECT_EQ(call.return_address, 0u);
  EXPECT_EQ(call.interrupts_disabled, 1);
  EXPECT_EQ(t.c.eax, 0x1111u);  // kept around the call
  EXPECT_EQ(t.c.ebx, 0x2222u);
  EXPECT_EQ(t.c.interrupts_disabled, 0);
  dos_pc_tick(t.c);
  EXPECT_EQ(handler_calls.size(), 1u);  // nothing new

  // Swapping answers the handler that was on.
  t.c.edx = 0, t.c.ecx = 0;
  mouse(0x14);
  EXPECT_EQ(t.c.edx, handler_address);
  EXPECT_EQ(t.c.ecx & 0xFFFF, 2u);
  EXPECT_FALSE(t.machine.mouse.handler_on);
  mouse(0x14);
  EXPECT_EQ(t.c.edx, 0u);
}

}  // namespace
}  // namespace recomp
