/*
 * Checks the pointer code: conversion between screen and driver units, button latches, clamps,
 * double-click detection and DOS driver events. `Mouse` replaces the driver with a stub, so a test
 * can choose a position or button state and see what the read routine stores. `DoubleClick` feeds
 * button states straight to the detector, where a release after a recorded press stores a point
 * and restarts a timer, and the next press is judged against both.
 */
#include "core_services/mouse.h"

#include <vector>

#include "core_services_fixture.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

// A mouse driver that keeps the position given by function 4 in driver units
// and reports it, with the buttons, to function 3.
template <class L>
class Mouse : public ReleaseHarness<L> {
 protected:
  Mouse() {
    // All registers survive the call except those set here: function 3 returns the buttons in BX
    // and the position in CX and DX.
    this->t.stub(mouse_driver<L>().address, keeping(kept::all, [this](CpuState& c) {
                   const u16 function = recomp::ax(c);
                   if (function == 4) {
                     driver_x = recomp::cx(c);
                     driver_y = recomp::dx(c);
                   } else if (function == 3) {
                     recomp::set_bx(c, driver_buttons);
                     recomp::set_cx(c, driver_x);
                     recomp::set_dx(c, driver_y);
                   }
                 }));
    // With this at 0, setting the position does nothing and never reaches the driver.
    put(this->t.c, L::mouse_enabled, 1);
  }
  void set_position(u16 x, u16 y) {
    recomp::set_ax(this->t.c, x);
    recomp::set_bx(this->t.c, y);
    this->run(L::set_mouse_position);
  }
  u16 driver_x = 0, driver_y = 0, driver_buttons = 0;
};

TYPED_TEST_SUITE(Mouse, Releases);

TYPED_TEST(Mouse, SetPositionSendsDriverUnits) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    u8 mode;
    u16 x, y, driver_x, driver_y;
  };
  // Modes 0 and 1 use 8 driver units a pixel (100 becomes 800), mode 2 uses 4 (100 becomes 400).
  for (const Case k : {Case{0, 100, 50, 800, 400}, Case{1, 100, 50, 800, 400}, Case{2, 100, 50, 400, 200},
                       Case{0, 160, 100, 1280, 800}}) {
    put(c, L::high_resolution_flag, k.mode);
    this->set_position(k.x, k.y);
    EXPECT_EQ(this->driver_x, k.driver_x);
    EXPECT_EQ(this->driver_y, k.driver_y);
    EXPECT_EQ(c.eax, 4u);
    EXPECT_EQ(recomp::cx(c), k.driver_x);
    EXPECT_EQ(get(c, L::mouse_x), k.x);
    EXPECT_EQ(get(c, L::mouse_y), k.y);
  }
}

TYPED_TEST(Mouse, SetPositionDoesNothingWhileTheMouseIsOff) {
  using L = TypeParam;
  put(this->t.c, L::mouse_enabled, 0);
  put(this->t.c, L::mouse_x, 7);
  this->set_position(100, 50);
  EXPECT_TRUE(this->t.calls().empty());
  EXPECT_EQ(get(this->t.c, L::mouse_x), 7);
}

TYPED_TEST(Mouse, ReadGivesBackThePositionThatWasSet) {
  using L = TypeParam;
  auto& c = this->t.c;
  for (const u8 mode : {0, 1, 2}) {
    put(c, L::high_resolution_flag, mode);
    this->set_position(160, 100);
    put(c, L::mouse_x, 0);
    put(c, L::mouse_y, 0);
    this->run(L::read_mouse_state);
    EXPECT_EQ(get(c, L::mouse_x), 160) << int{mode};
    EXPECT_EQ(get(c, L::mouse_y), 100) << int{mode};
  }
}

TYPED_TEST(Mouse, ReadConvertsByModeAndClearsTheLatchesOfReleasedButtons) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    u8 mode, pixel_mode;
    u16 driver_x, driver_y, x, y;
  };
  // Modes 0 and 1 divide by 8 and round down, so 7 gives 0 and 15 gives 1. Mode 2 doubles first:
  // 1276 * 2 / 8 = 319.
  std::vector<Case> cases = {
      {0, 0, 2552, 1592, 319, 199}, {0, 1, 2552, 1592, 319, 199}, {2, 0, 1276, 796, 319, 199}, {1, 0, 7, 15, 0, 1}};
  // In mode 2 with the pixel-unit set-up, the Windows release takes the
  // position unconverted; the DOS release converts it without doubling.
  cases.push_back(L::is_dos ? Case{2, 1, 800, 400, 100, 50} : Case{2, 1, 300, 200, 300, 200});
  for (const Case& k : cases) {
    put(c, L::high_resolution_flag, k.mode);
    put(c, L::pixel_mouse_mode, k.pixel_mode);
    this->driver_x = k.driver_x;
    this->driver_y = k.driver_y;
    this->run(L::read_mouse_state);
    EXPECT_EQ(get(c, L::mouse_x), k.x) << int{k.mode} << " " << int{k.pixel_mode};
    EXPECT_EQ(get(c, L::mouse_y), k.y) << int{k.mode} << " " << int{k.pixel_mode};
  }
  struct Buttons {
    u16 buttons;
    u8 left_latch, right_latch;
  };
  for (const Buttons k : {Buttons{0, 0, 0}, Buttons{1, 1, 0}, Buttons{2, 0, 1}, Buttons{3, 1, 1}}) {
    // Both latches start set; a read clears the latch of a button that is up and leaves that of a
    // held one. `drag_clear_flag` serves as the left latch.
    put(c, L::drag_clear_flag, 1);
    put(c, L::right_press_latch, 1);
    this->driver_buttons = k.buttons;
    this->run(L::read_mouse_state);
    EXPECT_EQ(get(c, L::mouse_buttons), k.buttons);
    EXPECT_EQ(get(c, L::drag_clear_flag), k.left_latch);
    EXPECT_EQ(get(c, L::right_press_latch), k.right_latch);
  }
}

TYPED_TEST(Mouse, WindowsReadRecordsReleasesAndTheRightPress) {
  using L = TypeParam;
  if constexpr (!L::is_dos) {
    auto& c = this->t.c;
    // Bit 2 turns on the recording of presses and releases; the last part of the test clears it.
    put(c, L::pointer_options, 4);
    put(c, L::camera_x, 320);
    put(c, L::camera_y, 64);
    // Right press at (40, 30): the press position and the camera are kept.
    this->driver_buttons = 3;
    this->driver_x = 40 * 8;
    this->driver_y = 30 * 8;
    this->run(L::read_mouse_state);
    EXPECT_EQ(get(c, L::right_drag_pending), 1);
    EXPECT_EQ(get(c, L::right_press_x), 40);
    EXPECT_EQ(get(c, L::right_press_y), 30);
    EXPECT_EQ(get(c, L::right_press_camera_x), 320);
    EXPECT_EQ(get(c, L::right_press_camera_y), 64);
    EXPECT_EQ(get(c, L::button_release_events), 0);
    // Held and moved: the press stays where it was.
    this->driver_x = 90 * 8;
    put(c, L::camera_x, 400);
    this->run(L::read_mouse_state);
    EXPECT_EQ(get(c, L::right_press_x), 40);
    EXPECT_EQ(get(c, L::right_press_camera_x), 320);
    EXPECT_EQ(get(c, L::previous_mouse_buttons), 3);
    // Both released: two release events, the drag no longer pending.
    this->driver_buttons = 0;
    this->run(L::read_mouse_state);
    EXPECT_EQ(get(c, L::button_release_events), 3);
    EXPECT_EQ(get(c, L::right_drag_pending), 0);
    // This field holds the state from before the read, so it lags `mouse_buttons` by one read.
    EXPECT_EQ(get(c, L::previous_mouse_buttons), 3);
    EXPECT_EQ(get(c, L::mouse_buttons), 0);
    // Without option bit 2 the buttons make no events.
    put(c, L::pointer_options, 0);
    put(c, L::button_release_events, 0);
    this->driver_buttons = 3;
    this->run(L::read_mouse_state);
    this->driver_buttons = 0;
    this->run(L::read_mouse_state);
    EXPECT_EQ(get(c, L::button_release_events), 0);
    EXPECT_EQ(get(c, L::right_drag_pending), 0);
  }
}

TYPED_TEST(Mouse, ClampsActOnlyWhileTheirOwnerHoldsThePointer) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    bool panel;
    u8 owner;
    u32 structure;
    u8 mode;
    u32 height;
    u16 x, y, out_x, out_y;
  };
  // Low resolution limits x to 2..270 and y to 2..182. High resolution allows x up to 540 and y up
  // to the screen height less 36: 480 gives 444, 400 gives 364.
  const Case cases[] = {
      {false, 0, 0, 0, 480, 300, 1, 300, 1},       // no drag: unchanged
      {false, 1, 0, 0, 480, 300, 1, 270, 2},       // low resolution
      {false, 1, 0, 0, 480, 0xFFF0, 190, 2, 182},  // negative x is below 2
      {false, 1, 0, 1, 480, 600, 470, 540, 444},   // high resolution: height - 36
      {false, 1, 0, 1, 400, 100, 370, 100, 364},
      {true, 1, 0, 0, 480, 300, 1, 300, 1},       // panel without a followed structure
      {true, 0, 0x1234, 0, 480, 300, 1, 300, 1},  // followed structure, panel not active
      {true, 1, 0x1234, 0, 480, 300, 1, 270, 2},
      {true, 1, 0x1234, 1, 480, 1, 500, 2, 444},
  };
  for (const Case& k : cases) {
    put(c, L::drag_active, k.panel ? 0 : k.owner);
    put(c, L::panel_pointer_mode, k.panel ? k.owner : 0);
    put(c, L::followed_structure, k.structure);
    put(c, L::high_resolution_flag, k.mode);
    put(c, L::screen_height, k.height);
    // The marks in the upper halves show that only CX and DX are changed.
    c.ecx = 0xABCD0000u | k.x;
    c.edx = 0xDCBA0000u | k.y;
    this->run(k.panel ? L::clamp_pointer_for_panel : L::clamp_pointer_for_drag);
    EXPECT_EQ(c.ecx, 0xABCD0000u | k.out_x) << k.panel << " " << k.x;
    EXPECT_EQ(c.edx, 0xDCBA0000u | k.out_y) << k.panel << " " << k.y;
  }
  // An active clamp writes its own limits, so the 9 is replaced by 2. The followed structure is
  // still set from the last case, and the panel clamp needs it.
  put(c, L::pointer_clamp_min_x, 9);
  put(c, L::panel_pointer_mode, 1);
  this->run(L::clamp_pointer_for_panel);
  EXPECT_EQ(get(c, L::pointer_clamp_min_x), 2);
  EXPECT_EQ(get(c, L::pointer_clamp_min_y), 2);
}

// Presses and releases given to detect_double_click.
template <class L>
class DoubleClick : public ReleaseHarness<L> {
 protected:
  // Buttons go in BL and the point in CX and DX. The upper bits carry marks, because the routine
  // must hand back all three registers unchanged.
  void button(u8 buttons, u16 x, u16 y) {
    auto& c = this->t.c;
    c.ebx = 0x55555500u | buttons;
    c.ecx = 0x66660000u | x;
    c.edx = 0x77770000u | y;
    const auto before = c;
    this->run(L::detect_double_click);
    EXPECT_EQ(c.ebx, before.ebx);
    EXPECT_EQ(c.ecx, before.ecx);
    EXPECT_EQ(c.edx, before.edx);
  }
  // A recorded release sets the timer to 0, so this counts the ticks since then.
  void wait(u32 ticks) { put(this->t.c, L::click_timer, get(this->t.c, L::click_timer) + ticks); }
  // A double click stamps `click_time` with the current tick, so a test must set that tick to 1000
  // first. Clearing the stamp makes each double click count once.
  bool double_clicked() {
    const bool seen = get(this->t.c, L::click_time) == 1000;
    put(this->t.c, L::click_time, 0);
    return seen;
  }
};

TYPED_TEST_SUITE(DoubleClick, Releases);

TYPED_TEST(DoubleClick, ASecondPressNearTheReleaseSoonAfterIsADoubleClick) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::current_tick, 1000);
  struct Case {
    u32 ticks;
    u16 x, y;
    bool double_click;
  };
  // Up to 20 ticks and up to 8 pixels on each axis still count: 108 and 92 are 8 away from 100,
  // while 21 ticks, 109 or 91 are too much.
  for (const Case k : {Case{20, 108, 92, true}, Case{21, 100, 100, false}, Case{0, 109, 100, false},
                       Case{0, 100, 91, false}, Case{3, 92, 108, true}}) {
    this->button(1, 100, 100);
    this->double_clicked();  // with the release of the round before
    this->button(0, 100, 100);
    EXPECT_EQ(get(c, L::release_x), 100);
    EXPECT_EQ(get(c, L::click_timer), 0u);
    put(c, L::mouse_x, 55);
    put(c, L::mouse_y, 66);
    this->wait(k.ticks);
    this->button(1, k.x, k.y);
    EXPECT_EQ(this->double_clicked(), k.double_click) << k.ticks << " " << k.x << " " << k.y;
    // -1000 lies far off the screen, so no press can be near it until a release records a new
    // point.
    EXPECT_EQ(get(c, L::release_x), static_cast<u16>(-1000));
    if (k.double_click) {
      // The click point comes from the stored pointer position, not from the point passed in.
      EXPECT_EQ(get(c, L::click_x), 55);
      EXPECT_EQ(get(c, L::click_y), 66);
    }
    this->button(0, 100, 100);
  }
}

TYPED_TEST(DoubleClick, HeldButtonsAndThirdPressesDoNotCount) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::current_tick, 1000);
  this->button(1, 100, 100);
  this->button(0, 100, 100);
  this->button(1, 100, 100);
  EXPECT_TRUE(this->double_clicked());
  this->button(1, 100, 100);  // still held
  this->button(3, 100, 100);
  EXPECT_FALSE(this->double_clicked());
  // A release without a recorded press keeps the old release point.
  put(c, L::click_buttons, 0);
  put(c, L::release_x, 5);
  this->button(0, 100, 100);
  EXPECT_EQ(get(c, L::release_x), 5);
  // Every press clears the release point, so a press whose release was
  // missed never counts; a third press counts only with the release before
  // it, as a new pair.
  put(c, L::click_buttons, 0);
  // The release point is still x = 5, which is 95 away and too far to pair with.
  this->button(1, 100, 100);
  EXPECT_FALSE(this->double_clicked());
  this->button(0, 100, 100);
  // 25 ticks exceed the limit of 20; the next release restarts the timer and makes a new pair
  // possible.
  this->wait(25);
  this->button(1, 100, 100);
  EXPECT_FALSE(this->double_clicked());
  this->button(0, 100, 100);
  this->button(1, 100, 100);
  EXPECT_TRUE(this->double_clicked());
}

template <class L>
class MouseEvents : public Mouse<L> {};
TYPED_TEST_SUITE(MouseEvents, ::testing::Types<Dos>);

TYPED_TEST(MouseEvents, MoveEventsAreConvertedAndClamped) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::drag_active, 1);
  put(c, L::mouse_event_mask, 1);
  put(c, L::mouse_event_buttons, 0);
  // 2600 / 8 = 325 is cut to 270 by the drag clamp, and 8 / 8 = 1 is raised to 2.
  put(c, L::mouse_event_x, 2600);
  put(c, L::mouse_event_y, 8);
  put(c, L::middle_press_latch, 1);
  this->run(L::handle_mouse_event);
  EXPECT_EQ(get(c, L::mouse_x), 270);
  EXPECT_EQ(get(c, L::mouse_y), 2);
  EXPECT_EQ(get(c, L::middle_press_latch), 0);
  // With the pixel-unit set-up the clamps are not run.
  put(c, L::pixel_mouse_mode, 1);
  this->run(L::handle_mouse_event);
  // The drag is still active, yet 325 and 1 come through unclamped.
  EXPECT_EQ(get(c, L::mouse_x), 325);
  EXPECT_EQ(get(c, L::mouse_y), 1);
}

TYPED_TEST(MouseEvents, ButtonEventsKeepThePositionAndPassDriverUnits) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->t.stub(L::detect_double_click.address);
  put(c, L::mouse_x, 11);
  put(c, L::mouse_y, 12);
  put(c, L::high_resolution_flag, 2);
  put(c, L::mouse_event_mask, 2);  // left press, no move
  put(c, L::mouse_event_buttons, 1);
  put(c, L::mouse_event_x, 400);
  put(c, L::mouse_event_y, 300);
  this->run(L::handle_mouse_event);
  // The mask has no move bit, so the event's 400 and 300 reach the detector, doubled, but not the
  // stored position.
  EXPECT_EQ(get(c, L::mouse_x), 11);
  EXPECT_EQ(get(c, L::mouse_y), 12);
  EXPECT_EQ(get(c, L::mouse_buttons), 1);
  ASSERT_EQ(this->t.calls().size(), 1u);
  EXPECT_EQ(this->t.calls()[0].ecx & 0xFFFF, 800u);  // doubled, not shifted
  EXPECT_EQ(this->t.calls()[0].edx & 0xFFFF, 600u);
  EXPECT_EQ(this->t.calls()[0].ebx & 0xFF, 1u);
}

}  // namespace
}  // namespace kolv
