/*
 * Tests the bridge that replaces the game's mouse update and makes the game's position follow the
 * host window's pointer. One host pixel is four game units, and the result is clamped to the box
 * in MouseState. The bridge remembers the position it last wrote: if the game's position differs
 * at the next update, the game has moved it and the host pointer is moved to match; otherwise the
 * host pointer decides. That memory lies outside the CpuState, so the fixture clears it before and
 * after each test.
 */
#include "mouse_bridge.h"

#include <string>
#include <vector>

#include "display_fixture.h"
#include "display_win/mouse.h"
#include "function_tables.h"
#include "panic_message.h"

namespace kolv::testing {
namespace {

using L = Win;
using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
namespace field = mouse_field;

i32 state(CpuState& c, u32 offset) { return mouse_state_value(c, offset); }
void set_state(CpuState& c, u32 offset, i32 value) { set_mouse_state_value(c, offset, static_cast<u32>(value)); }

class MouseBridge : public DisplayTest {
 public:
  MouseBridge() {
    // Without this, a position recorded by an earlier test would make the first update here look
    // like a move by the game.
    mouse_bridge::forget_written_position();
    put(c, L::mouse_device, input_device.object(0x32F00010));
    // The default range: 2552 is reached at host x 638 and 1592 at host y 398.
    box(0, 2552, 0, 1592);
  }
  ~MouseBridge() override { mouse_bridge::forget_written_position(); }
  void box(i32 x_min, i32 x_max, i32 y_min, i32 y_max) {
    set_state(c, field::x_min, x_min);
    set_state(c, field::x_max, x_max);
    set_state(c, field::y_min, y_min);
    set_state(c, field::y_max, y_max);
  }
  void host(u32 x, u32 y) {
    c.machine->window.pointer_x = x;
    c.machine->window.pointer_y = y;
  }
  std::vector<u32> host_pointer() const { return {c.machine->window.pointer_x, c.machine->window.pointer_y}; }
  std::vector<i32> position() { return {state(c, field::x), state(c, field::y)}; }
  std::vector<i32> motion() { return {state(c, field::dx), state(c, field::dy)}; }
  u32 update() { return call(L::update_mouse); }
};

TEST(MouseBridgeEntry, TheBridgeOwnsTheMouseUpdatesEntry) {
  int entries = 0;
  for (const recomp::FunctionEntry& e : windows_function_table())
    if (e.address == L::update_mouse.address) {
      ++entries;
      EXPECT_EQ(e.function, &mouse_bridge::update_mouse_from_host);
    }
  // Exactly one entry, so no second one can compete for the same address.
  EXPECT_EQ(entries, 1);
  for (const recomp::FunctionEntry& e : dos_function_table())
    EXPECT_NE(e.function, &mouse_bridge::update_mouse_from_host);
}

TEST_F(MouseBridge, TheFirstUpdateTakesTheHostPointerWithoutMovingIt) {
  set_state(c, field::x, 100);
  set_state(c, field::y, 40);
  mouse_motion_x = 7;  // DirectInput's motion is replaced
  mouse_buttons[0] = 0x80;
  // Gives the registers known odd values, so that the callee-saved checks below can't pass by
  // chance.
  t.poison_registers();
  const CpuState before = c;
  EXPECT_EQ(update(), 1u);
  // The host pointer starts at (320, 240), and four units a pixel give (1280, 960).
  EXPECT_EQ(position(), (std::vector<i32>{1280, 960}));
  // Motion is counted from the position before the call: 1280 - 100 and 960 - 40. The 7 counts
  // from DirectInput leave no trace in it.
  EXPECT_EQ(motion(), (std::vector<i32>{1180, 920}));
  EXPECT_EQ(host_pointer(), (std::vector<u32>{320, 240}));
  EXPECT_EQ(rd8(c, L::mouse_state + field::buttons), 1) << "the game's buttons stand";
  EXPECT_EQ(c.ebx, before.ebx);
  EXPECT_EQ(c.esi, before.esi);
  EXPECT_EQ(c.edi, before.edi);
  EXPECT_EQ(c.ebp, before.ebp);
}

TEST_F(MouseBridge, ThePositionIsClampedToTheBox) {
  host(639, 479);
  update();
  // 639 * 4 = 2556 and 479 * 4 = 1916, both beyond the box.
  EXPECT_EQ(position(), (std::vector<i32>{2552, 1592}));
  host(0, 0);
  box(8, 2552, 16, 1592);
  update();
  EXPECT_EQ(position(), (std::vector<i32>{8, 16}));
}

TEST_F(MouseBridge, APositionTheGameSetsMovesTheHostPointerAndSurvives) {
  // Records (1280, 960). Without a recorded position the next update would take the host pointer
  // and overwrite what the game stored.
  update();
  call(L::store_mouse_position, {1216, 736});
  EXPECT_EQ(update(), 1u);
  // 1216 / 4 = 304 and 736 / 4 = 184. Multiplied back they give the same position, hence no
  // motion.
  EXPECT_EQ(host_pointer(), (std::vector<u32>{304, 184}));
  EXPECT_EQ(position(), (std::vector<i32>{1216, 736}));
  EXPECT_EQ(motion(), (std::vector<i32>{0, 0}));
}

TEST_F(MouseBridge, TheHostMoveTakesWholePixelsAndTheScreensEdges) {
  struct Case {
    i32 x, y;
    u32 host_x, host_y;
    i32 new_x;
  };
  const Case cases[] = {
      {1219, 739, 304, 184, 1216},  // rounded down
      {-20, 100, 0, 25, 0},         // negative as 0; then the box
      {4000, 100, 639, 25, 2552},   // 1000 capped at 639; then the box
  };
  for (const Case& k : cases) {
    Fresh<MouseBridge> f;
    f.update();
    set_state(f.c, field::x, k.x);
    set_state(f.c, field::y, k.y);
    // The position is read back from the moved host pointer, so 1219 becomes 304 * 4 = 1216 and
    // loses its remainder.
    f.update();
    EXPECT_EQ(f.host_pointer(), (std::vector<u32>{k.host_x, k.host_y})) << k.x;
    EXPECT_EQ(state(f.c, field::x), k.new_x) << k.x;
  }
}

TEST_F(MouseBridge, AnUnchangedPositionLeavesTheHostPointerToThePlayer) {
  update();
  host(100, 50);  // the player moved the mouse
  update();
  EXPECT_EQ(host_pointer(), (std::vector<u32>{100, 50}));
  EXPECT_EQ(position(), (std::vector<i32>{400, 200}));
  EXPECT_EQ(motion(), (std::vector<i32>{400 - 1280, 200 - 960}));
}

TEST_F(MouseBridge, WithoutADeviceTheGamesPositionStays) {
  put(c, L::mouse_device, 0);
  // The first update has not recorded anything yet, so this store can't be recognised as a move by
  // the game.
  call(L::store_mouse_position, {1216, 736});
  EXPECT_EQ(update(), 0u);
  EXPECT_EQ(update(), 0u);
  EXPECT_EQ(position(), (std::vector<i32>{1216, 736}));
  EXPECT_EQ(host_pointer(), (std::vector<u32>{320, 240})) << "nothing recorded, nothing moved";
  // A device that cannot be read gives the same.
  put(c, L::mouse_device, input_device.object(0x32F00010));
  answer(input_device, 0x24, 0x8007001E);
  EXPECT_EQ(update(), 0u);
  EXPECT_EQ(position(), (std::vector<i32>{1216, 736}));
}

TEST_F(MouseBridge, ARecordedPositionStaysWhileTheDeviceCannotBeRead) {
  update();  // records (1280, 960)
  // The value 1 is a success code by COM's sign rule, yet the update treats it as a failed read.
  answer(input_device, 0x24, 1);
  call(L::store_mouse_position, {400, 400});
  EXPECT_EQ(update(), 0u);
  // 400 / 4 = 100: the move is passed on even though the update then returns 0.
  EXPECT_EQ(host_pointer(), (std::vector<u32>{100, 100})) << "the game's move still reaches the host";
  EXPECT_EQ(position(), (std::vector<i32>{400, 400}));
}

TEST_F(MouseBridge, ABoundGivenAsANegativeWordIsThatNegativeValue) {
  struct Case {
    const char* what;
    i32 y_min, y_max;
    u32 host_y;
    i32 y;
  };
  // The driver's range functions store their words zero-extended: 65528 is
  // the word -8, 65520 the word -16.
  const Case cases[] = {
      {"-8 to 392, the top", 65528, 392, 0, 0},
      {"-8 to 392, the bottom", 65528, 392, 479, 392},
      {"-16 to -8", 65520, 65528, 240, -8},
      {"0 to 32767", 0, 32767, 479, 1916},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Fresh<MouseBridge> f;
    f.box(0, 2552, k.y_min, k.y_max);
    f.host(100, k.host_y);
    // An empty message means no panic. Compared as plain numbers, 65528 to 392 would be a
    // disordered box.
    EXPECT_EQ(recomp::testing::panic_message([&] { EXPECT_EQ(f.update(), 1u); }), "");
    // In the third case host y 240 gives 960, which is clamped to the upper bound and stored as
    // -8, not as 65528.
    EXPECT_EQ(f.position(), (std::vector<i32>{400, k.y}));
  }
}

// The Windows error screen's pointer set-up, through the mouse-driver
// emulation: its vertical range -8 to 392 reaches MouseState as 65528 to
// 392, and the pointer then moves over the whole text screen.
TEST_F(MouseBridge, TheErrorScreensPointerMovesOverTheWholeTextScreen) {
  fill_mouse_driver_tables();
  t.stub(L::open_mouse.address, {});  // the device is open already
  // Zero marks the set-up as still to be done.
  put(c, L::text_pointer_ready, 0);
  call(L::init_mouse_for_text_screen);
  EXPECT_EQ(state(c, field::y_min), 65528);
  EXPECT_EQ(state(c, field::y_max), 392);
  EXPECT_EQ(state(c, field::x_max), 632);
  struct Case {
    u32 host_x, host_y;
    i32 x, y;
  };
  const Case cases[] = {{0, 0, 0, 0}, {639, 479, 632, 392}, {100, 50, 400, 200}, {158, 98, 632, 392}, {0, 479, 0, 392}};
  for (const Case& k : cases) {
    host(k.host_x, k.host_y);
    EXPECT_EQ(recomp::testing::panic_message([&] { EXPECT_EQ(update(), 1u); }), "") << k.host_x << ", " << k.host_y;
    EXPECT_EQ(position(), (std::vector<i32>{k.x, k.y})) << k.host_x << ", " << k.host_y;
    // The remembered position has to be the clamped one. After (639, 479) the game holds (632,
    // 392); had (2556, 1916) been remembered, the next update would take that for a move by the
    // game and pull the host pointer to (158, 98).
    EXPECT_EQ(host_pointer(), (std::vector<u32>{k.host_x, k.host_y})) << "the player's pointer stays";
  }
}

TEST_F(MouseBridge, ADisorderedBoxStopsTheGameBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    i32 x_min, x_max, y_min, y_max;
    i32 x, y;  // as the game's own update clamped the position
    const char* shown;
  };
  // The game's update raises to the minimum first and then lowers to the maximum, on the plain
  // numbers. With y from 65528 to 65520, 960 becomes 65528 and then 65520.
  const Case cases[] = {
      {"x", 2552, 0, 0, 1592, 0, 960, "x from 2552 to 0"},
      // 65528 is the word -8, 65520 the word -16: disordered even so.
      {"y up to -8", 0, 2552, 0, 65528, 1280, 960, "y from 0 to -8"},
      {"y from -8 to -16", 0, 2552, 65528, 65520, 1280, 65520, "y from -8 to -16"},
      {"both", 10, 9, 10, 9, 9, 9, "x from 10 to 9"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Fresh<MouseBridge> f;
    f.update();  // records (1280, 960)
    f.box(k.x_min, k.x_max, k.y_min, k.y_max);
    // Would give (400, 200) if the bridge went on to use it.
    f.host(100, 50);
    // The game's own update has moved and clamped the position; the bridge
    // writes nothing over it.
    const std::string message = recomp::testing::panic_message([&] { f.update(); });
    EXPECT_NE(message.find("mouse box"), std::string::npos) << message;
    EXPECT_NE(message.find(k.shown), std::string::npos) << message;
    EXPECT_EQ(f.position(), (std::vector<i32>{k.x, k.y}));
    EXPECT_EQ(f.motion(), (std::vector<i32>{0, 0}));
    // The recorded position is still the first update's: a game position
    // of (400, 200) then reaches the host pointer.
    f.box(0, 2552, 0, 1592);
    // Deliberately the position that host (100, 50) stands for: had it been recorded during the
    // panic, this would look unchanged and host (10, 10) would win.
    set_state(f.c, field::x, 400);
    set_state(f.c, field::y, 200);
    f.host(10, 10);
    EXPECT_EQ(f.update(), 1u);
    EXPECT_EQ(f.host_pointer(), (std::vector<u32>{100, 50}));
    EXPECT_EQ(f.position(), (std::vector<i32>{400, 200}));
  }
}

// The box is checked only once the device has been read, so a disordered one goes unnoticed until
// then.
TEST_F(MouseBridge, ADisorderedBoxIsNoFaultWhileTheDeviceCannotBeRead) {
  box(2552, 0, 1592, 0);
  put(c, L::mouse_device, 0);
  EXPECT_EQ(recomp::testing::panic_message([&] { EXPECT_EQ(update(), 0u); }), "");
  put(c, L::mouse_device, input_device.object(0x32F00010));
  answer(input_device, 0x24, 1);
  EXPECT_EQ(recomp::testing::panic_message([&] { EXPECT_EQ(update(), 0u); }), "");
}

TEST_F(MouseBridge, TheQueryReachesTheBridge) {
  host(10, 20);
  // Code 0 runs the update through its table entry and returns 0 whatever the update gave.
  EXPECT_EQ(call(L::query_mouse, {0}), 0u);
  EXPECT_EQ(position(), (std::vector<i32>{40, 80}));
}

}  // namespace
}  // namespace kolv::testing
