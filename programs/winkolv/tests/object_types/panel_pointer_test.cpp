// Presses on the information panel and its drag, over both releases.
#include <gtest/gtest.h>

#include <vector>

#include "object_types_fixture.h"

namespace kolv {
namespace {

// The button and drag routines are stubbed, so these tests cover only which one a press is sent
// to, not what it then does.
template <class L>
class PanelPointer : public ObjectTypesHarness<L> {
 protected:
  static constexpr u32 panel_x = 100, panel_y = 60;

  void SetUp() override {
    // The rectangle test: EAX <= ESI <= ECX and EBX <= EDI <= EDX, signed.
    this->stub(L::point_in_rectangle, {.body = [this](CpuState& c) {
                                         const auto& k = this->t.calls().back();
                                         const auto in = [](u32 low, u32 v, u32 high) {
                                           return i32(low) <= i32(v) && i32(v) <= i32(high);
                                         };
                                         // Carry set means the point is inside. All four edges
                                         // count as inside, which the corner cases below depend
                                         // on.
                                         c.cf = in(k.eax, k.esi, k.ecx) && in(k.ebx, k.edi, k.edx);
                                       }});
    for (const recomp::Routine r : {L::press_panel_main_button, L::press_panel_second_button,
                                    L::press_panel_up_arrow, L::press_panel_down_arrow, L::drag_info_panel})
      this->stub(r, keeping(kept::none));
    this->put(L::panel_screen_x, panel_x);
    this->put(L::panel_screen_y, panel_y);
  }
  // The routine a press at (dx, dy) from the panel's corner runs.
  u32 press_at(i32 dx, i32 dy) {
    this->put(L::mouse_x, static_cast<u16>(panel_x + dx));
    this->put(L::mouse_y, static_cast<u16>(panel_y + dy));
    this->t.forget_calls();
    this->run(L::handle_info_panel_pointer);
    // Rectangle tests are dropped from the call list. Exactly one routine must remain, so a press
    // can neither be lost nor reach two targets.
    std::vector<u32> run;
    for (const u32 a : this->calls())
      if (a != L::point_in_rectangle.address) run.push_back(a);
    EXPECT_EQ(run.size(), 1u);
    // The expectation above does not stop the test, so an empty list must not be indexed.
    return run.empty() ? 0 : run[0];
  }
};
TYPED_TEST_SUITE(PanelPointer, Releases);

TYPED_TEST(PanelPointer, RectanglesInOrderWithInclusiveEdges) {
  using L = TypeParam;
  struct Case {
    i32 dx, dy;
    u32 routine;
  };
  // Most rows are opposite corners of one rectangle. The main button covers 67 to 105 across and
  // 62 to 76 down, and the second button ends right above it at 61. The area from (6, 22) to (49,
  // 59) also acts as the main button. Whatever hits no rectangle, even outside the panel at (-5,
  // -5), starts a drag.
  const Case cases[] = {
      {67, 62, L::press_panel_main_button.address},   {105, 76, L::press_panel_main_button.address},
      {67, 61, L::press_panel_second_button.address}, {105, 47, L::press_panel_second_button.address},
      {53, 21, L::press_panel_up_arrow.address},      {61, 28, L::press_panel_up_arrow.address},
      {53, 65, L::press_panel_down_arrow.address},    {61, 72, L::press_panel_down_arrow.address},
      {6, 22, L::press_panel_main_button.address},    {49, 59, L::press_panel_main_button.address},
      {66, 62, L::drag_info_panel.address},           {106, 50, L::drag_info_panel.address},
      {50, 18, L::drag_info_panel.address},           {-5, -5, L::drag_info_panel.address},
      {0, 0, L::drag_info_panel.address},
  };
  for (const Case& k : cases) EXPECT_EQ(this->press_at(k.dx, k.dy), k.routine) << k.dx << ", " << k.dy;
  // The map-view point instead of the pointer while the pointer is in the view.
  this->put(L::pointer_in_view, 1);
  // The view point lies at (70, 50) in the panel, inside the second button, while the mouse is at
  // the corner. Using the mouse position would give a drag instead.
  this->put(L::view_pointer_x, this->panel_x + 70);
  this->put(L::view_pointer_y, this->panel_y + 50);
  EXPECT_EQ(this->press_at(0, 0), L::press_panel_second_button.address);
}

TYPED_TEST(PanelPointer, ArrowsWidenInHighResolutionOnWindows) {
  using L = TypeParam;
  this->put(L::high_resolution_flag, 1);
  // The DOS release ignores the flag, so the same points still drag the panel there.
  const u32 up = L::is_dos ? L::drag_info_panel.address : L::press_panel_up_arrow.address;
  const u32 down = L::is_dos ? L::drag_info_panel.address : L::press_panel_down_arrow.address;
  // At normal resolution the up arrow begins at (53, 21), and (50, 18) is a drag. The wider area
  // takes it in, but still leaves out (48, 20).
  EXPECT_EQ(this->press_at(50, 18), up);
  EXPECT_EQ(this->press_at(50, 32), up);
  EXPECT_EQ(this->press_at(65, 76), down);
  EXPECT_EQ(this->press_at(48, 20), L::drag_info_panel.address);
}

// Drag points are kept as map coordinates, the camera position plus the mouse position, so with
// the camera at 1000 a mouse x of 10 is stored as 1010.
template <class L>
class PanelDrag : public ObjectTypesHarness<L> {
 protected:
  void SetUp() override {
    // This fixed screen position makes a fold recognisable, and the call itself shows whether a
    // fold took place.
    this->stub(L::compute_panel_screen_position, keeping(kept::none, [](CpuState& c) {
                 c.eax = 150;
                 c.ebx = 70;
               }));
    this->set_dword(L::camera_x.address, 1000);
    this->set_dword(L::camera_y.address, 2000);
  }
  void drag(u16 x, u16 y) {
    this->put(L::mouse_x, x);
    this->put(L::mouse_y, y);
    // The press flag is set before each drag so that the check below proves the drag consumes it.
    this->put(L::pointer_press_flag, 1);
    this->t.forget_calls();
    this->run(L::drag_info_panel);
    EXPECT_EQ(this->get(L::pointer_press_flag), 0);
  }
};
TYPED_TEST_SUITE(PanelDrag, Releases);

TYPED_TEST(PanelDrag, DragStartsFollowsAndFoldsIntoTheOrigin) {
  using L = TypeParam;
  // Arbitrary values that no fold would produce here, so an unchanged origin is easy to tell.
  this->put(L::panel_origin_x, 7);
  this->put(L::panel_origin_y, 8);
  this->drag(10, 20);  // a first drag: nothing to fold
  EXPECT_EQ(this->get(L::panel_drag_flag), 1);
  EXPECT_EQ(this->get(L::panel_drag_start_x), 1010u);
  EXPECT_EQ(this->get(L::panel_drag_start_y), 2020u);
  EXPECT_EQ(this->get(L::panel_drag_end_x), 1010u);
  EXPECT_EQ(this->get(L::panel_origin_x), 7u);
  EXPECT_TRUE(this->calls().empty());
  this->drag(30, 25);  // the drag goes on
  EXPECT_EQ(this->get(L::panel_drag_end_x), 1030u);
  EXPECT_EQ(this->get(L::panel_drag_end_y), 2025u);
  EXPECT_EQ(this->get(L::panel_drag_start_x), 1010u);
  // The button is let go; the next drag folds the last into the origin.
  this->put(L::mouse_buttons, 0xFE);
  this->run(L::end_panel_drag);
  EXPECT_EQ(this->get(L::panel_drag_flag), 0);
  // Ending a drag clears only the flag. The end point must stay, because the fold is left to the
  // start of the next drag.
  EXPECT_EQ(this->get(L::panel_drag_end_x), 1030u);
  this->drag(50, 60);
  // The new origin is the camera plus the computed screen position: 1000 + 150 and 2000 + 70. The
  // start point then moves to the new press, 1000 + 50.
  EXPECT_EQ(this->get(L::panel_origin_x), 1150u);
  EXPECT_EQ(this->get(L::panel_origin_y), 2070u);
  EXPECT_EQ(this->get(L::panel_drag_start_x), 1050u);
  EXPECT_EQ(this->get(L::panel_drag_end_y), 2060u);
}

TYPED_TEST(PanelDrag, StartAtTheMapOriginIsNotFolded) {
  using L = TypeParam;
  this->set_dword(L::camera_x.address, 0);
  this->set_dword(L::camera_y.address, 0);
  // With the camera at 0 this drag starts at (0, 0), which is the same as having no earlier drag.
  this->drag(0, 0);
  // The flag is cleared directly, so the next call counts as a new drag and would fold if the
  // stored start were not zero.
  this->put(L::panel_drag_flag, 0);
  this->put(L::panel_origin_x, 7);
  this->drag(5, 5);
  EXPECT_EQ(this->get(L::panel_origin_x), 7u);
  EXPECT_TRUE(this->calls().empty());
}

TYPED_TEST(PanelDrag, DragEndsOnlyWhenTheLeftButtonIsUp) {
  using L = TypeParam;
  struct Case {
    u8 flag, buttons, after;
  };
  // Buttons value 2 has the lowest bit clear, so the drag ends although another button is down.
  // The last row checks that ending without a drag leaves the flag at 0.
  for (const Case k : {Case{1, 1, 1}, Case{1, 0, 0}, Case{1, 2, 0}, Case{0, 0, 0}}) {
    this->put(L::panel_drag_flag, k.flag);
    this->put(L::mouse_buttons, k.buttons);
    this->run(L::end_panel_drag);
    EXPECT_EQ(this->get(L::panel_drag_flag), k.after);
  }
}

}  // namespace
}  // namespace kolv
