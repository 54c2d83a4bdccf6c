/*
 * Checks how a dragged box picks groups: starting it, following the pointer, searching for groups,
 * drawing, and selecting the whole view. The box is kept in drag_rect as two corners in view
 * coordinates, in any order. The search adds the camera, sorts the corners into check_rectangle
 * and lists the groups whose leader's point lies inside. Windows widens that rectangle and cuts it
 * to the map, so several expectations differ between the releases. Tests place groups and a box,
 * run one routine, then read the guest variables or the calls to the stubbed drawing and finishing
 * routines.
 */
#include "core_services/drag_box.h"
#include "release_harness.h"

namespace kolv::testing {
namespace {

template <class L>
class DragBox : public ReleaseHarness<L> {
 public:
  // The search cuts to the map size and compares sides, so both need a value before any group can
  // be found.
  DragBox() {
    this->put(L::map_pixel_width, 2048);
    this->put(L::map_pixel_height, 2048);
    this->put(L::local_player_side, 1);
  }
  // Group `index` led by object `member` (0-based) of `side` at (x, y).
  void group_at(u32 index, u8 member, u8 side, u16 x, u16 y, u8 kind = 255) {
    // The group names its leader by the 0-based index, while place_object and record() take the
    // id, one higher: member 20 is record 21.
    this->set_byte(this->group(index) + GroupRecord::first_member, member);
    this->set_byte(this->group(index) + GroupRecord::member_count, 1);
    const u16 id = member + 1;
    this->place_object(id, side, x, y);
    this->set_byte(this->record(id) + ObjectRecord::kind, kind);
    // Mode and flags135 are zeroed since some of their values keep a leader from being taken. A
    // test that wants another mode must set it after this call.
    this->set_byte(this->record(id) + ObjectRecord::mode, 0);
    this->set_byte(this->record(id) + ObjectRecord::flags135, 0);
  }
  void box(u32 x1, u32 y1, u32 x2, u32 y2) {
    // Start corner first, then end corner, stored just as given; a box dragged up or left has the
    // larger number first.
    this->set_dword(L::drag_rect, x1);
    this->set_dword(L::drag_rect + 4, y1);
    this->set_dword(L::drag_rect + 8, x2);
    this->set_dword(L::drag_rect + 12, y2);
  }
  std::vector<u32> collected() {
    this->run(L::collect_groups_in_drag_box);
    std::vector<u32> out;
    // The list holds addresses of group records, one dword each, and only the first
    // drag_group_count entries belong to this search.
    for (u32 k = 0; k < this->get(L::drag_group_count); ++k) out.push_back(this->dword(L::drag_group_list + 4 * k));
    return out;
  }
};
TYPED_TEST_SUITE(DragBox, Releases);

TYPED_TEST(DragBox, TheBoxTakesTheSameGroupsDraggedEitherWay) {
  using L = TypeParam;
  this->group_at(3, 10, 1, 1100, 1100);
  this->group_at(4, 11, 1, 1140, 1140);
  // With no kind the leader's point is 8 further on, at 1178, 1158. That is just inside the far
  // corner 1180, 1160, which is the camera's 1000 plus 180 and 160.
  this->group_at(200, 12, 1, 1170, 1150);
  this->group_at(5, 13, 1, 1300, 1100);  // outside
  this->set_dword(L::camera_x.address, 1000);
  this->set_dword(L::camera_y.address, 1000);
  this->box(90, 90, 180, 160);
  const auto forward = this->collected();
  this->box(180, 160, 90, 90);
  EXPECT_EQ(this->collected(), forward);
  // Here just one axis runs backwards, so x and y have to be sorted separately; swapping the
  // corners as a whole wouldn't do.
  this->box(90, 160, 180, 90);
  EXPECT_EQ(this->collected(), forward);
  // Comparing with fixed groups also rules out three equal but empty results. The list follows the
  // group index, not the position.
  EXPECT_EQ(forward, (std::vector<u32>{this->group(3), this->group(4), this->group(200)}));
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->dword(L::check_rectangle), 1090u);
    EXPECT_EQ(this->dword(L::check_rectangle + 12), 1160u);
  } else {
    // 1000 + 90 - 8 is 1082 and 1000 + 160 + 16 is 1176, while DOS keeps 1090 and 1160.
    EXPECT_EQ(this->dword(L::check_rectangle), 1082u);
    EXPECT_EQ(this->dword(L::check_rectangle + 12), 1176u);
  }
}

TYPED_TEST(DragBox, TheLeadersPointDependsOnItsKindAndModeAndTheEdgesCount) {
  using L = TypeParam;
  // The DOS box is searched as it is; the Windows box 8 less at the start
  // and 16 more at the end: this box reaches 116 in DOS and 132 in Windows.
  const u32 far_edge = L::is_dos ? 116 : 132;
  // The camera isn't put, so view and map coordinates agree. Starting at 108 in Windows makes the
  // near x edge 100 after the widening, the same as in DOS, so one near-edge case serves both.
  this->box(L::is_dos ? 100 : 108, 100, 116, 116);
  struct Case {
    u8 kind, mode;
    u16 at;  // the leader's x and y
    bool taken;
  };
  // The cases sit in pairs on either side of the edge. For kind 5 in mode 1 in Windows, 116 + 16 =
  // 132 is still taken and 117 + 16 = 133 is not.
  const Case cases[] = {
      {255, 0, static_cast<u16>(far_edge - 8), true},  // point at + 8, on the edge
      {255, 0, static_cast<u16>(far_edge - 7), false},
      {5, 0, static_cast<u16>(far_edge - 12), true},  // + 12
      {5, 0, static_cast<u16>(far_edge - 11), false},
      {5, 1, static_cast<u16>(far_edge - 16), true},  // + 16 in mode 1
      {5, 1, static_cast<u16>(far_edge - 15), false},
      {255, 1, static_cast<u16>(far_edge - 8), true},  // mode 1 only counts with a kind
      {255, 0, 100 - 8, true},                         // the near edge
  };
  for (const Case& k : cases) {
    this->group_at(7, 20, 1, k.at, k.at, k.kind);
    // This has to follow group_at, which puts the mode back to 0.
    this->set_byte(this->record(21) + ObjectRecord::mode, k.mode);
    EXPECT_EQ(this->collected().size(), k.taken ? 1u : 0u) << int{k.kind} << " " << int{k.mode} << " " << k.at;
  }
}

TYPED_TEST(DragBox, LeadersThatAreNeverTaken) {
  using L = TypeParam;
  this->box(0, 0, 500, 500);
  const u32 leader = this->record(21);
  struct Case {
    const char* what;
    // 1 means the offset lies in the leader's object record, 0 in the group record.
    u8 field;
    u32 offset, value;
  };
  // Each case spoils one byte of a group that would otherwise be taken, so an empty list can be
  // put down to that byte. In the side case, 4 | 2 is a present object of side 2, while the local
  // player is side 1.
  const Case cases[] = {
      {"mode 2", 1, ObjectRecord::mode, 2},
      {"kind 36", 1, ObjectRecord::kind, 36},
      {"flag 135 bit 4", 1, ObjectRecord::flags135, 0x10},
      {"another side", 1, ObjectRecord::side_flags, 4 | 2},
      {"no members", 0, GroupRecord::member_count, 0},
      {"no first member", 0, GroupRecord::first_member, 255},
  };
  for (const Case& k : cases) {
    // Placing the group again repairs what the case before has spoiled.
    this->group_at(7, 20, 1, 100, 100, 5);
    this->set_byte(k.field ? leader + k.offset : this->group(7) + k.offset, k.value);
    EXPECT_TRUE(this->collected().empty()) << k.what;
  }
  // Groups of every side with `select_any_side`.
  this->group_at(7, 20, 3, 100, 100, 5);
  this->put(L::select_any_side, 1);
  EXPECT_EQ(this->collected().size(), 1u);
}

TYPED_TEST(DragBox, TrackingFollowsThePointerPastTheViewsEdgesAndEndsOnRelease) {
  using L = TypeParam;
  this->put(L::view_width, 272);
  this->put(L::view_height, 184);
  this->put(L::drag_active, 1);
  this->put(L::mouse_buttons, 1);
  this->box(10, 10, 50, 60);
  this->put(L::mouse_x, 200);
  this->put(L::mouse_y, 100);
  this->run(L::track_drag_box);  // inside the view: nothing
  EXPECT_EQ(this->dword(L::drag_rect + 8), 50u);
  this->put(L::mouse_x, 300);
  this->run(L::track_drag_box);
  // The pointer at 300 is cut to the view's width, 272, while y is taken as it is.
  EXPECT_EQ(this->dword(L::drag_rect + 8), 272u);
  EXPECT_EQ(this->dword(L::drag_rect + 12), 100u);
  // The pointer's x is still past the edge, so the box keeps following; y equals the view's height
  // and needs no cut.
  this->put(L::mouse_y, 184);
  this->run(L::track_drag_box);
  EXPECT_EQ(this->dword(L::drag_rect + 12), 184u);

  this->stub(L::finish_drag_box_selection, {.body = {}, .kept = kept_registers::none});
  // Button value 2 has bit 0 clear, which counts as the release even though another button is
  // down.
  this->put(L::mouse_buttons, 2);
  if constexpr (!L::is_dos) {
    this->put(L::drag_press_pending, 1);
    this->put(L::view_drag_flag, 1);
    this->put(L::view_drag_aux_flag, 1);
  }
  this->run(L::track_drag_box);
  EXPECT_EQ(this->get(L::drag_active), 0);
  EXPECT_EQ(this->calls(), std::vector<u32>{L::finish_drag_box_selection.address});
  if constexpr (!L::is_dos) {
    EXPECT_EQ(this->get(L::drag_press_pending), 0);
    EXPECT_EQ(this->get(L::view_drag_flag), 0);
    EXPECT_EQ(this->get(L::view_drag_aux_flag), 0);
    // In Windows the release also sets a block flag while the press and view-drag flags are
    // cleared.
    EXPECT_EQ(this->get(L::box_release_block), 1);
  }
  // No box: nothing.
  this->run(L::track_drag_box);
  // The drag is over, so a further run mustn't finish the same box a second time.
  EXPECT_EQ(this->calls().size(), 1u);
}

TYPED_TEST(DragBox, TheEndCornerFollowsTheViewPosition) {
  using L = TypeParam;
  this->put(L::pointer_in_view, 1);
  this->put(L::view_pointer_x, 77);
  this->put(L::view_pointer_y, 88);
  this->put(L::drag_clear_flag, 1);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::update_drag_box_end);
  EXPECT_EQ(this->dword(L::drag_rect + 8), 77u);
  EXPECT_EQ(this->dword(L::drag_rect + 12), 88u);
  EXPECT_EQ(this->get(L::drag_clear_flag), 0);
  EXPECT_EQ(this->t.c.ecx, before.ecx);
  EXPECT_EQ(this->t.c.ebp, before.ebp);
}

TYPED_TEST(DragBox, DrawingOutlinesTheBoxAndMarksEveryGroupItWouldTake) {
  using L = TypeParam;
  this->stub(L::draw_polyline, {.body = {}, .kept = kept_registers::none});
  this->stub(L::draw_selection_marker, {.body = {}, .kept = kept_registers::none});
  this->put(L::drag_active, 1);
  this->put(L::local_player_side, 2);
  this->set_dword(L::camera_x.address, 100);
  this->set_dword(L::camera_y.address, 200);
  // The corners are given backwards to show that drawing sorts them too: with the camera at 100,
  // 200 the box covers 110 to 150 and 220 to 260.
  this->box(50, 60, 10, 20);
  this->group_at(9, 30, 2, 120, 230);
  this->group_at(19, 40, 2, 130, 240);
  this->run(L::draw_drag_box);
  const auto lines = this->calls_of(L::draw_polyline);
  ASSERT_EQ(lines.size(), 1u);
  // The low byte of EAX depends on the local side: 16 * 2 + 21 = 53. The upper bits are left out
  // of the check.
  EXPECT_EQ(lines[0].eax & 0xFF, 16u * 2 + 21);
  EXPECT_EQ(lines[0].esi, L::line_scratch);
  // Five points, the first repeated to close the outline, then a pair of -1 to end the list.
  const u32 outline[] = {110, 220, 150, 220, 150, 260, 110, 260, 110, 220, 0xFFFFFFFFu, 0xFFFFFFFFu};
  for (u32 k = 0; k < 12; ++k) EXPECT_EQ(this->dword(L::line_scratch + 4 * k), outline[k]) << k;
  const auto marks = this->calls_of(L::draw_selection_marker);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].ebp, this->record(31));
  EXPECT_EQ(marks[1].ebp, this->record(41));
  // No box: nothing is drawn.
  this->put(L::drag_active, 0);
  this->run(L::draw_drag_box);
  // The three calls are the outline and two markers from the first drawing.
  EXPECT_EQ(this->calls().size(), 3u);
}

TYPED_TEST(DragBox, SelectingTheWholeViewRetriesADeferredOrder) {
  using L = TypeParam;
  u8 deferred = 0;
  // The stub captures `deferred` by reference, so a change to it below takes effect at the next
  // call.
  this->stub(L::finish_drag_box_selection, {.body = [&](CpuState& c) { put(c, L::order_deferred_flag, deferred); },
                                            .kept = kept_registers::none});
  struct Case {
    u8 high;
    u32 lines, right, bottom;
  };
  // In high resolution the bottom is the screen height less 36: 480 gives 444 and 400 gives 364.
  // Without it the corner is fixed at 270, 182, whatever the height.
  for (const Case& k : {Case{0, 0, 270, 182}, Case{1, 480, 540, 444}, Case{1, 400, 540, 364}}) {
    this->put(L::high_resolution_flag, k.high);
    this->put(L::screen_height, k.lines);
    this->put(L::select_all_request, 1);
    this->run(L::select_all_groups_in_view);
    EXPECT_EQ(this->dword(L::drag_rect), 2u);
    EXPECT_EQ(this->dword(L::drag_rect + 4), 2u);
    EXPECT_EQ(this->dword(L::drag_rect + 8), k.right);
    EXPECT_EQ(this->dword(L::drag_rect + 12), k.bottom);
    EXPECT_EQ(this->get(L::select_all_request), 0);
  }
  this->put(L::link_play_active, 1);
  deferred = 1;
  this->put(L::select_all_request, 1);
  this->run(L::select_all_groups_in_view);
  // In link play a deferred order leaves the request standing, so the next run tries again; it is
  // cleared once the order goes through.
  EXPECT_EQ(this->get(L::select_all_request), 1);
  deferred = 0;
  this->run(L::select_all_groups_in_view);
  EXPECT_EQ(this->get(L::select_all_request), 0);
  this->run(L::select_all_groups_in_view);
  // Three from the loop, one deferred and one retried; the last run finds no request and adds
  // none.
  EXPECT_EQ(this->calls_of(L::finish_drag_box_selection).size(), 5u);
}

using DragBoxWin = DragBox<Win>;

TEST_F(DragBoxWin, TheSearchIsWidenedButStaysOnTheMap) {
  put(Win::map_pixel_width, 50);
  put(Win::map_pixel_height, 600);
  box(10, 5, 40, 30);
  // The returned list doesn't matter here; the run is for the rectangle it leaves behind.
  collected();
  EXPECT_EQ(dword(Win::check_rectangle), 2u);
  // 5 - 8 would be -3, so the start is raised to 0; the bottom, 30 + 16 = 46, is far from the
  // map's 600 and stays.
  EXPECT_EQ(dword(Win::check_rectangle + 4), 0u);
  EXPECT_EQ(dword(Win::check_rectangle + 8), 50u);  // 56, cut to the map
  EXPECT_EQ(dword(Win::check_rectangle + 12), 46u);
}

TEST_F(DragBoxWin, ABoxStartsWhenTheHeldPointerMovesMoreThanSixteenPixels) {
  stub(Win::handle_panel_pointer_mode);
  put(Win::map_buttons, 4);
  put(Win::mouse_x, 100);
  put(Win::mouse_y, 100);
  t.poison_registers();
  const CpuState before = t.c;
  run(Win::start_drag_box_after_move);  // the press
  EXPECT_EQ(get(Win::drag_press_pending), 1);
  EXPECT_EQ(dword(Win::drag_rect + 8), 100u);
  EXPECT_EQ(t.c.eax, before.eax);
  EXPECT_EQ(t.c.ebp, before.ebp);
  struct Case {
    i16 dx, dy;
    bool starts;
  };
  // Distances count from the press at 100, 100, which the loop doesn't renew. One axis is enough,
  // in either direction, and it must exceed 16: 16 on both axes starts nothing.
  const Case cases[] = {{16, 16, false}, {-16, -16, false}, {17, 0, true}, {0, -17, true}, {-17, 3, true}};
  for (const Case& k : cases) {
    put(Win::drag_active, 0);
    put(Win::press_event_bits, 0xFF);
    put(Win::mouse_x, static_cast<u16>(100 + k.dx));
    put(Win::mouse_y, static_cast<u16>(100 + k.dy));
    run(Win::start_drag_box_after_move);
    EXPECT_EQ(get(Win::drag_active), k.starts) << k.dx << "," << k.dy;
    // Starting a box clears bit 0 of the press events and leaves the others; without a start all
    // bits stay.
    EXPECT_EQ(get(Win::press_event_bits), k.starts ? 0xFE : 0xFF) << k.dx << "," << k.dy;
  }
  // The second entry negates AX and goes on, with the routine's saved
  // registers on the stack.
  put(Win::drag_active, 0);
  put(Win::mouse_y, 100);
  // This entry lies past the routine's own register saves, so the test has to push the return
  // address and the registers itself, in that order, for the exit to pop.
  recomp::push32(t.c, recomp::testing::sentinel_return_address);
  recomp::push_all_registers(t.c);
  // Negating -20 gives 20, above the limit of 16, so the box starts.
  t.c.eax = static_cast<u16>(-20);
  recomp::enter_guest_function(t.c, Win::start_drag_box_after_move_negated.address);
  EXPECT_EQ(t.c.return_check, recomp::testing::sentinel_return_address);
  // The stack pointer is back where it began only if the exit pops exactly what was pushed by
  // hand.
  EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
  EXPECT_EQ(get(Win::drag_active), 1);
}

TEST_F(DragBoxWin, NoBoxStartsThroughItsGates) {
  stub(Win::handle_panel_pointer_mode);
  struct Case {
    const char* what;
    u32 buttons, lock;
    u8 drag, panel, block;
    u32 followed;
  };
  const Case cases[] = {
      {"without bit 2", 1, 0, 0, 0, 0, 0},   {"locked", 4, 1, 0, 0, 0, 0},
      {"a box already", 4, 0, 1, 0, 0, 0},   {"the panel's pointer", 4, 0, 0, 1, 0, 0},
      {"blocked", 4, 0, 0, 0, 1, 0},         {"a followed structure", 4, 0, 0, 0, 0, 0x500},
  };
  // All six values are put in each pass, so a gate closed by one case can't linger and hide a
  // failure in the next.
  for (const Case& k : cases) {
    put(Win::map_buttons, k.buttons);
    put(Win::map_input_lock, k.lock);
    put(Win::drag_active, k.drag);
    put(Win::panel_pointer_mode, k.panel);
    put(Win::drag_block_flag, k.block);
    put(Win::followed_structure, k.followed);
    run(Win::start_drag_box_after_move);
    EXPECT_EQ(get(Win::drag_press_pending), 0) << k.what;
  }
  // Of the six cases, the panel's pointer mode alone passes control to its handler, and does so
  // once.
  EXPECT_EQ(calls(), std::vector<u32>{Win::handle_panel_pointer_mode.address});
}

}  // namespace
}  // namespace kolv::testing
