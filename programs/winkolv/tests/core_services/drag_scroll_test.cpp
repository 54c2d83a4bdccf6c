/*
 * Runs the drag scrolling routines of both releases on an emulated CPU state and compares the game
 * variables they leave behind. A drag starts with one frame that stores the pointer and parks the
 * mouse at (160, 100); later frames add the mouse's distance from that point to a camera target
 * and move the camera towards it in steps. The fixture's stubs stand in for the camera clamp, the
 * mouse driver and the keyboard, so the tests steer a frame through game variables, `map_limit`
 * and `shift`. Releasing the button puts the pointer back.
 */
#include <vector>

#include "core_services/mouse.h"
#include "core_services_fixture.h"

namespace kolv {
namespace {

using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
namespace kept = recomp::testing::kept_registers;

template <class L>
class DragScroll : public ReleaseHarness<L> {
 protected:
  DragScroll() {
    // The alias is needed because `t` is a member of a base class that depends on `L`, where a
    // plain name is not looked up.
    auto& t = this->t;
    // The camera clamp: the move from CX, DX, held below `map_limit`.
    t.stub(L::set_camera_clamped.address, keeping(kept::none, [this](CpuState& c) {
             const auto& entry = this->t.calls().back();
             // Both words are sign extended and added as int, so the sum cannot wrap before it is
             // clamped to 0..map_limit. From 100 with a move of 0xFFF4 (-12) the result is 88.
             // `map_limit` is read at the time of the call, so a test can change it between
             // frames.
             const auto move = [this](u32 from, u32 by) {
               const int v = static_cast<i16>(from) + static_cast<i16>(by);
               return static_cast<u16>(v < 0 ? 0 : v > map_limit ? map_limit : v);
             };
             put(c, L::camera_x, move(entry.ecx, entry.eax));
             put(c, L::camera_y, move(entry.edx, entry.ebx));
           }));
    // No handler is needed here: the recorded CX and DX of the call are what driver_calls() reads
    // back.
    t.stub(mouse_driver<L>().address);
    t.stub(L::clear_tracked_object.address, keeping(kept::none));
    t.stub(L::pointer_view_position.address, keeping(kept::none, [](CpuState& c) {
             recomp::set_ax(c, get(c, L::mouse_x));
             recomp::set_bx(c, get(c, L::mouse_y));
           }));
    if constexpr (!L::is_dos) {
      t.stub(L::set_mode_flag_bytes.address, keeping(kept::none));
      t.stub(L::is_shift_down.address, keeping(kept::none, [this](CpuState& c) { c.eax = shift; }));
    }
    auto& c = t.c;
    put(c, L::mouse_enabled, 1);
    put(c, L::mouse_buttons, 2);
    put(c, L::camera_x, 100);
    put(c, L::camera_y, 200);
    // 0xFFFFFFFF in this variable means that no hot spots are installed and ends a drag, so the
    // tests start from another value.
    wr32(c, L::active_hotspot_table, 0);
    put(c, L::screen_height, 480);
  }
  // One frame of drag scrolling.
  void frame() {
    // The branch that is not taken is never instantiated, so a release does not have to declare
    // the other one's routine.
    if constexpr (L::is_dos)
      this->run(L::update_drag_scroll);
    else
      this->run(L::handle_pointer_scrolling);
  }
  void pointer(u16 x, u16 y) {
    put(this->t.c, L::mouse_x, x);
    put(this->t.c, L::mouse_y, y);
  }
  // Packs the position of each mouse driver call into one number, CX in the high word and DX in
  // the low word, so that a whole sequence compares as a vector.
  std::vector<u32> driver_calls() {
    std::vector<u32> out;
    for (const auto& call : this->t.calls())
      if (call.address == mouse_driver<L>().address) out.push_back((call.ecx & 0xFFFF) << 16 | (call.edx & 0xFFFF));
    return out;
  }
  u16 camera_x() { return get(this->t.c, L::camera_x); }
  int map_limit = 10000;
  u32 shift = 0;
};

TYPED_TEST_SUITE(DragScroll, Releases);

TYPED_TEST(DragScroll, ADragParksThePointerMovesTheCameraAndReturnsThePointer) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->pointer(50, 60);
  this->frame();  // start
  EXPECT_EQ(get(c, L::pointer_in_view), 1);
  EXPECT_EQ(get(c, L::mouse_x), 160);
  EXPECT_EQ(get(c, L::mouse_y), 100);
  EXPECT_EQ(get(c, L::view_pointer_x), 50);
  EXPECT_EQ(get(c, L::view_pointer_y), 60);
  EXPECT_EQ(get(c, L::drag_camera_target_x), 100);
  // The driver gets the parking position in units of an eighth of a pixel: 160 * 8 = 1280 and 100
  // * 8 = 800.
  EXPECT_EQ(this->driver_calls(), std::vector<u32>{1280u << 16 | 800u});
  EXPECT_EQ(this->t.called_addresses()[0], L::pointer_view_position.address);

  // 40 pixels right: a quarter of the way, aligned to 4, then the rest.
  this->pointer(200, 100);
  // A pending scroll to a target must give way to the drag; 0xFFFF is the value for no target.
  put(c, L::scroll_target_x, 77);
  this->frame();
  EXPECT_EQ(this->camera_x(), 108);
  EXPECT_EQ(get(c, L::drag_camera_target_x), 140);
  EXPECT_EQ(get(c, L::mouse_x), 160);
  EXPECT_EQ(get(c, L::scroll_target_x), 0xFFFF);
  // The mouse stays parked, so the target remains 140 while the camera closes in. With 32 pixels
  // left a quarter is 8, giving 116; with 24 left it is 6, aligned down to 4, giving 120. From 12
  // left the quarter is below 4, yet the step stays 4, until 140 is reached and holds.
  const u16 expected[] = {116, 120, 124, 128, 132, 136, 140, 140};
  for (const u16 x : expected) {
    this->frame();
    EXPECT_EQ(this->camera_x(), x);
  }
  if constexpr (L::is_dos) {
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(rd8(c, L::frame_marks + k), 1);
  }

  // Released: the pointer goes back to where the drag began.
  put(c, L::mouse_buttons, 0);
  this->frame();
  EXPECT_EQ(get(c, L::pointer_in_view), 0);
  EXPECT_EQ(get(c, L::mouse_x), 50);
  EXPECT_EQ(get(c, L::mouse_y), 60);
  // With no drag running the stored pointer is -1000, which reads back as the unsigned word 64536.
  EXPECT_EQ(get(c, L::view_pointer_x), static_cast<u16>(-1000));
}

TYPED_TEST(DragScroll, StepsBySpeedAndFineScrolling) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    u8 speed;
    u16 fine;
    i16 move;
    int limit;
    u16 camera;
  };
  // Each case starts a new drag from camera 100 and then moves once. Aligning rounds downwards for
  // negative moves too: -40 / 4 = -10 becomes -12, giving 88, and -1 becomes -4, giving 96. Speed
  // 2 covers 10 pixels as 8 in a single frame, and fine scrolling replaces the step by 1. In the
  // last case the clamp holds the camera at 100.
  for (const Case k :
       {Case{0, 0, 3, 10000, 104}, Case{0, 1, 3, 10000, 101}, Case{1, 0, 3, 10000, 104}, Case{2, 0, 3, 10000, 104},
        Case{2, 0, 10, 10000, 108}, Case{0, 0, -40, 10000, 88}, Case{0, 0, -1, 10000, 96}, Case{0, 0, 40, 100, 100}}) {
    put(c, L::camera_x, 100);
    put(c, L::drag_scroll_speed, k.speed);
    put(c, L::fine_scroll_flag, k.fine);
    this->map_limit = k.limit;
    put(c, L::pointer_in_view, 0);
    this->pointer(50, 60);
    this->frame();
    this->pointer(160 + k.move, 100);
    this->frame();
    EXPECT_EQ(this->camera_x(), k.camera) << int{k.speed} << " " << k.fine << " " << k.move;
  }
  // Fine scrolling reaches a target 3 pixels away in three frames of 1.
  put(c, L::camera_x, 100);
  put(c, L::fine_scroll_flag, 1);
  put(c, L::drag_scroll_speed, 0);
  this->map_limit = 10000;
  // Clearing the flag makes the next frame a start again, which parks the mouse and takes the
  // target from the camera at 100.
  put(c, L::pointer_in_view, 0);
  this->frame();
  this->pointer(163, 100);
  for (const u16 x : {101, 102, 103, 103}) {
    this->frame();
    EXPECT_EQ(this->camera_x(), x);
  }
}

TYPED_TEST(DragScroll, ADragStartsOnlyInsideTheMapView) {
  using L = TypeParam;
  auto& c = this->t.c;
  // The DOS release's limits are inclusive, the Windows release's exclusive.
  const u16 edge = L::is_dos ? 272 : 271;
  struct Case {
    u8 high, full;
    u16 x, y;
    bool starts;
  };
  for (const Case k : {Case{0, 0, edge, 100, true}, Case{0, 0, static_cast<u16>(edge + 1), 100, false},
                       Case{0, 0, 300, 100, false}, Case{0, 1, 300, 100, true}, Case{1, 0, 500, 440, true},
                       Case{1, 0, 500, 460, false}, Case{1, 1, 600, 460, true}}) {
    put(c, L::high_resolution_flag, k.high);
    put(c, L::full_view_flag, k.full);
    // A drag left running by the case before would hide whether this press starts one.
    put(c, L::pointer_in_view, 0);
    this->pointer(k.x, k.y);
    this->frame();
    EXPECT_EQ(get(c, L::pointer_in_view), k.starts) << int{k.high} << int{k.full} << " " << k.x << "," << k.y;
  }
}

TYPED_TEST(DragScroll, AFollowPointTakesThePressInsteadOfADrag) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::view_follow_flag, 1);
  put(c, L::view_follow_x, 700);
  put(c, L::view_follow_y, 800);
  this->pointer(50, 60);
  this->frame();
  EXPECT_EQ(get(c, L::pointer_in_view), 0);
  EXPECT_EQ(get(c, L::scroll_target_x), 700);
  EXPECT_EQ(get(c, L::scroll_target_y), 800);
  // Letting go of the button ends the following: the flag is cleared and the scroll target goes
  // back to none.
  put(c, L::mouse_buttons, 0);
  this->frame();
  EXPECT_EQ(get(c, L::view_follow_flag), 0);
  EXPECT_EQ(get(c, L::scroll_target_x), 0xFFFF);
}

TYPED_TEST(DragScroll, ShiftSuspendsWithoutEndingTheDrag) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->pointer(50, 60);
  this->frame();
  if constexpr (L::is_dos) {
    // The key state is read relative to the keyboard block's offset, so a nonzero offset shows
    // that the routine adds it.
    put(c, L::keyboard_block_offset, 0x100);
    wr8(c, L::right_shift_state + 0x100, 1);
  } else {
    this->shift = 1;
  }
  // The button is up and the mouse has moved, which would otherwise end the drag and restore the
  // pointer. With shift held the frame does neither, and the mouse is not parked again but stays
  // at 200.
  put(c, L::mouse_buttons, 0);
  this->pointer(200, 100);
  this->frame();
  EXPECT_EQ(get(c, L::pointer_in_view), 1);
  EXPECT_EQ(this->camera_x(), 100);
  EXPECT_EQ(get(c, L::mouse_x), 200);
}

TYPED_TEST(DragScroll, GatesOfLinkedPlayAndTheMap) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    u8 link;
    u16 gate;
    u32 lock;
    u8 drag, panel;
    bool starts;
  };
  // `gate` counts only while `link` is set: 0 passes without a link, whereas with one 1 is refused
  // and 2 passes. 0xFFFF is refused too, so it does not pass as a large count. The lock, drag and
  // panel values each block a start on their own.
  for (const Case k :
       {Case{0, 0, 0, 0, 0, true}, Case{0, 0, 1, 0, 0, false}, Case{1, 1, 0, 0, 0, false}, Case{1, 2, 0, 0, 0, true},
        Case{1, 0xFFFF, 0, 0, 0, false}, Case{0, 0, 0, 1, 0, false}, Case{0, 0, 0, 0, 1, false}}) {
    put(c, L::link_play_active, k.link);
    put(c, L::players_remaining, k.gate);
    put(c, L::map_input_lock, k.lock);
    put(c, L::drag_active, k.drag);
    put(c, L::panel_pointer_mode, k.panel);
    put(c, L::pointer_in_view, 0);
    this->pointer(50, 60);
    this->frame();
    EXPECT_EQ(get(c, L::pointer_in_view), k.starts) << int{k.link} << k.gate << k.lock << int{k.drag} << int{k.panel};
  }
  // No hot spots installed: the drag ends.
  put(c, L::link_play_active, 0);
  put(c, L::map_input_lock, 0);
  put(c, L::drag_active, 0);
  put(c, L::panel_pointer_mode, 0);
  put(c, L::pointer_in_view, 1);
  wr32(c, L::active_hotspot_table, 0xFFFFFFFF);
  this->frame();
  EXPECT_EQ(get(c, L::pointer_in_view), 0);
}

// A typed suite is bound to its fixture template, so tests for a single release need a template of
// their own, even an empty one.
template <class L>
class DragScrollDos : public DragScroll<L> {};
TYPED_TEST_SUITE(DragScrollDos, ::testing::Types<Dos>);

TYPED_TEST(DragScrollDos, FollowObjectPointAsksTheObjectsRoutine) {
  using L = TypeParam;
  auto& c = this->t.c;
  const u32 object = this->record(3);
  this->t.stub(L::current_object_record.address, keeping(kept::none, [object](CpuState& c) { c.ebp = object; }));
  struct Case {
    u8 routine;
    u8 carry;
    bool follows;
  };
  // The routine number indexes a table of dwords, so number 2 is found at offset 8. Carry set on
  // return means there is no point to follow. A number with bit 7 set stands for no routine: the
  // table is not used and the record lookup is the one call made.
  for (const Case k : {Case{2, 0, true}, Case{2, 1, false}, Case{0x82, 0, false}}) {
    wr8(c, object + ObjectRecord::follow_point_routine, k.routine);
    wr32(c, L::follow_point_routines + 8, 0x402000);
    this->t.stub(0x402000, keeping(kept::none, [k](CpuState& c) {
                   recomp::set_ax(c, 1000);
                   recomp::set_bx(c, 500);
                   c.cf = k.carry;
                 }));
    put(c, L::view_follow_flag, 0);
    const std::size_t before = this->t.calls().size();
    this->run(L::follow_object_point);
    EXPECT_EQ(get(c, L::view_follow_flag), k.follows);
    EXPECT_EQ(this->t.calls().size() - before, k.routine & 0x80 ? 1u : 2u);
    if (k.follows) {
      EXPECT_EQ(this->t.calls().back().ebp, object);
      // The view's corner is stored, not the point itself: 1000 - 136 = 864 and 500 - 84 = 416.
      // The scroll start is the camera position at that moment.
      EXPECT_EQ(get(c, L::view_follow_x), 864);
      EXPECT_EQ(get(c, L::view_follow_y), 416);
      EXPECT_EQ(get(c, L::scroll_start_x), 100);
      EXPECT_EQ(get(c, L::scroll_start_y), 200);
    }
  }
}

template <class L>
class DragScrollWin : public DragScroll<L> {};
TYPED_TEST_SUITE(DragScrollWin, ::testing::Types<Win>);

TYPED_TEST(DragScrollWin, CommandsDriveTheDragWithOptionBit2) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::pointer_options, 4);
  put(c, L::drag_scroll_active, 1);  // ignored in command mode
  struct Case {
    u8 command;
    u32 called;
  };
  // The command is tested bit by bit from the lowest: 3 has bits 0 and 1 set and still takes the
  // step routine, not the start. Command 0 calls none of the three.
  for (const Case k : {Case{1, L::drag_scroll_step.address}, Case{2, L::start_drag_scroll.address},
                       Case{4, L::end_drag_scroll.address}, Case{3, L::drag_scroll_step.address}, Case{0, 0}}) {
    for (const auto r : {L::drag_scroll_step, L::start_drag_scroll, L::end_drag_scroll})
      this->t.stub(r.address, keeping(kept::none, [](CpuState& c) { c.cf = 0; }));
    put(c, L::drag_command, k.command);
    const std::size_t before = this->t.calls().size();
    this->run(L::handle_pointer_scrolling);
    EXPECT_EQ(this->t.calls().size() - before, k.called ? 1u : 0u);
    if (k.called) {
      EXPECT_EQ(this->t.calls().back().address, k.called) << int{k.command};
    }
  }
}

TYPED_TEST(DragScrollWin, TheCameraMovingFivePixelsFromThePressMarksTheDrag) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::pointer_options, 4);
  put(c, L::drag_command, 1);
  put(c, L::right_press_camera_x, 100);
  put(c, L::right_press_camera_y, 200);
  // Command 1 goes straight to the step, so the target and the anchor that a start would have
  // stored are set by hand.
  put(c, L::drag_camera_target_x, 100);
  put(c, L::drag_camera_target_y, 200);
  put(c, L::drag_anchor_x, 160);
  put(c, L::drag_anchor_y, 100);
  // One pixel moves the camera by 4, which is still too near the press position at 100 to count as
  // a drag. The next step brings it to 108, 8 pixels away, and sets the marker.
  this->pointer(161, 100);
  this->run(L::handle_pointer_scrolling);
  EXPECT_EQ(this->camera_x(), 104);
  EXPECT_EQ(get(c, L::drag_moved_marker), 0);
  this->pointer(164, 100);
  this->run(L::handle_pointer_scrolling);
  EXPECT_EQ(this->camera_x(), 108);
  EXPECT_EQ(get(c, L::drag_moved_marker), 1);
  // The marker hot spot holds the test off.
  put(c, L::drag_moved_marker, 0);
  put(c, L::hotspot_hit_marker, 1);
  this->run(L::handle_pointer_scrolling);
  EXPECT_EQ(get(c, L::drag_moved_marker), 0);
  EXPECT_EQ(this->t.calls().front().address, L::set_mode_flag_bytes.address);
  EXPECT_EQ(this->t.calls().front().eax, 0xFFFFFFFFu);
}

TYPED_TEST(DragScrollWin, TheNoScrollRectangleHoldsTheDragOff) {
  using L = TypeParam;
  auto& c = this->t.c;
  // The order is low x, low y, high x, high y. Both corners belong to the rectangle, so (60, 70)
  // is inside and (61, 70) is not; the routine answers in the carry flag.
  const i16 rect[] = {40, 50, 60, 70};
  for (u32 k = 0; k < 4; ++k) wr16(c, L::view_rect_low + 2 * k, rect[k]);
  struct Case {
    u16 x, y;
    bool inside;
  };
  for (const Case k : {Case{40, 50, true}, Case{60, 70, true}, Case{61, 70, false}, Case{40, 49, false}}) {
    this->pointer(k.x, k.y);
    this->run(L::pointer_in_view_rect);
    EXPECT_EQ(c.cf, k.inside) << k.x << "," << k.y;
    put(c, L::pointer_in_view, 0);
    this->frame();
    EXPECT_EQ(get(c, L::pointer_in_view), !k.inside);
  }
}

TYPED_TEST(DragScrollWin, EndingClearsTheViewDragBytesAndTheScrollToAPoint) {
  using L = TypeParam;
  auto& c = this->t.c;
  // The two view drag bytes are cleared only with option bit 2 set, while the scroll to a point is
  // cancelled either way.
  for (const u32 options : {0u, 4u}) {
    put(c, L::pointer_options, options);
    put(c, L::view_drag_aux_flag, 1);
    put(c, L::view_drag_flag, 1);
    put(c, L::scroll_to_point_active, 1);
    put(c, L::drag_scroll_active, 0);
    this->run(L::end_drag_scroll);
    EXPECT_EQ(get(c, L::view_drag_aux_flag), options ? 0 : 1);
    EXPECT_EQ(get(c, L::view_drag_flag), options ? 0 : 1);
    EXPECT_EQ(get(c, L::scroll_to_point_active), 0);
    EXPECT_EQ(get(c, L::scroll_target_x), 0xFFFF);
  }
}

}  // namespace
}  // namespace kolv
