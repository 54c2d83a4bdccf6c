/*
 * Checks the code that moves the camera: the clamp to the map, the glide to a target, key
 * scrolling with a velocity, following an object, and bookmarks. They meet in scroll_target_x,
 * where 0xFFFF means that no scroll is running. continue_view_scroll advances a running scroll,
 * while update_view_scroll applies the key velocity or, for a tracked object, sets a new target. A
 * key push sets the flag of its axis, which blocks a further push and the decay until it is
 * cleared, so tests over several frames call next_frame in between.
 */
#include "core_services/view_scroll.h"
#include "release_harness.h"

namespace kolv::testing {
namespace {

template <class L>
class ViewScroll : public ReleaseHarness<L> {
 protected:
  ViewScroll() {
    this->put(L::map_pixel_width, 2048);
    this->put(L::map_pixel_height, 2048);
    this->put(L::view_width, 272);
    this->put(L::view_height, 184);
    this->put(L::scroll_target_x, 0xFFFF);
    this->put(L::key_scroll_limit, 6);
    this->put(L::key_scroll_step, 2);
    // The branch not taken isn't instantiated, so it may name members that this release's layout
    // lacks.
    if constexpr (L::is_dos) {
      this->stub(L::view_move_hook);
    } else {
      this->stub(L::set_mode_flag_bytes);
      shift(false);
    }
  }
  // Whether a Shift key is held, in the release's own way.
  void shift(bool held) {
    // DOS finds the key byte through the block offset, so both are set; on Windows the key state
    // is the answer of a call, in EAX.
    if constexpr (L::is_dos) {
      this->put(L::keyboard_block_offset, 0x100);
      this->set_byte(L::keyboard_right_shift + 0x100, held ? 0x36 : 0);
    } else {
      this->stub(L::is_shift_down, {.body = [held](CpuState& c) { c.eax = held; },
                                    .kept = kept_registers::all & ~kept_registers::eax});
    }
  }
  // One frame of key scrolling: the frame code clears the push flags.
  void next_frame() {
    this->put(L::key_scroll_x_flag, 0);
    this->put(L::key_scroll_y_flag, 0);
  }
  // A speed table whose displacement is three times the velocity.
  void linear_speed_table() {
    // The index is signed: the address wraps modulo 2^32, so entry -2 lies two bytes below the
    // label and holds -6 as 0xFA.
    for (int v = -8; v <= 8; ++v) this->set_byte(L::scroll_speed_table + static_cast<u32>(v), static_cast<u32>(3 * v));
  }
  // Start and camera get the same position, as at the beginning of a scroll. The glide then counts
  // from the start fields, which aren't rounded.
  void scroll(u16 from_x, u16 from_y, u16 to_x, u16 to_y) {
    this->put(L::camera_x, from_x);
    this->put(L::camera_y, from_y);
    this->put(L::scroll_start_x, from_x);
    this->put(L::scroll_start_y, from_y);
    this->put(L::scroll_target_x, to_x);
    this->put(L::scroll_target_y, to_y);
  }
};
TYPED_TEST_SUITE(ViewScroll, Releases);

TYPED_TEST(ViewScroll, CameraIsClampedToTheMapAndRoundedUnlessFine) {
  using L = TypeParam;
  struct Case {
    u16 from, move, fine;
    u16 start, camera;
  };
  // x: the limit is 2048 - 272 = 1776; y: 2048 - 184 = 1864.
  const Case cases[] = {
      {10, static_cast<u16>(-15), 0, 0, 0},  // -5 gives 0
      {1700, 100, 0, 1776, 1776},
      {1700, 99, 1, 1776, 1776},
      {101, 2, 0, 103, 100},
      {101, 2, 1, 103, 103},
  };
  // CX, DX hold the old position and AX, BX the move, here the same for both axes. The sum 101 + 2
  // = 103 goes unrounded to the start field; the camera gets 100, the multiple of 4 below it,
  // unless the fine flag is set.
  for (const Case& k : cases) {
    this->put(L::fine_scroll_flag, k.fine);
    this->t.c.ecx = 0xAAAA0000u | k.from;
    this->t.c.edx = 0xBBBB0000u | k.from;
    this->t.c.eax = k.move;
    this->t.c.ebx = k.move;
    this->t.c.esi = 0xCCCC0000u;
    this->run(L::set_camera_clamped);
    EXPECT_EQ(this->get(L::scroll_start_x), k.start) << k.from << "+" << k.move;
    EXPECT_EQ(this->get(L::camera_x), k.camera) << k.from << "+" << k.move;
    EXPECT_EQ(this->t.c.ecx, 0xAAAA0000u | k.camera);
    EXPECT_EQ(this->t.c.edx >> 16, 0xBBBBu);
    EXPECT_EQ(this->t.c.esi, 0xCCCC0000u | 1864u);  // SI = map height - view height
  }
  // y has its own limit.
  this->t.c.ecx = 0;
  this->t.c.edx = 1860;
  this->t.c.eax = 0;
  // 1860 + 40 = 1900 is cut to 1864; the limit of x would give 1776.
  this->t.c.ebx = 40;
  this->run(L::set_camera_clamped);
  EXPECT_EQ(this->get(L::scroll_start_y), 1864);
  EXPECT_EQ(this->get(L::camera_y), 1864);
}

TYPED_TEST(ViewScroll, AScrollTowardALargerCoordinateStallsShortOfItsTarget) {
  using L = TypeParam;
  this->scroll(100, 40, 180, 40);
  this->put(L::drag_clear_flag, 1);
  this->put(L::minimap_refresh_flag, 1);
  // A frame moves the start by a quarter of the distance, rounded down. At 177 the remaining 3
  // give a step of 0, so further frames change nothing, and the camera shows 176, the multiple of
  // 4 below. As that isn't the target, the scroll doesn't end and both flags stay set.
  for (int frame = 0; frame < 40; ++frame) this->run(L::continue_view_scroll);
  EXPECT_EQ(this->get(L::scroll_start_x), 177);
  EXPECT_EQ(this->get(L::camera_x), 176);
  EXPECT_EQ(this->get(L::scroll_target_x), 180);  // still running
  EXPECT_EQ(this->get(L::camera_y), 40);
  EXPECT_EQ(this->get(L::drag_clear_flag), 1);
  EXPECT_EQ(this->get(L::minimap_refresh_flag), 1);
}

TYPED_TEST(ViewScroll, AScrollTowardASmallerCoordinateArrives) {
  using L = TypeParam;
  this->scroll(180, 40, 100, 40);
  std::vector<u16> starts;
  // The bound of 40 frames ends the loop if the target is never cleared.
  while (this->get(L::scroll_target_x) != 0xFFFF && starts.size() < 40) {
    this->run(L::continue_view_scroll);
    starts.push_back(this->get(L::scroll_start_x));
  }
  // Negative steps round away from zero: at 145 the distance is -45, a quarter of it rounds down
  // to -12, and the next start is 133. The last step, 104 to 103, puts the rounded camera on 100,
  // and there the scroll ends with the start field still at 103.
  EXPECT_EQ(starts, (std::vector<u16>{160, 145, 133, 124, 118, 113, 109, 106, 104, 103}));
  EXPECT_EQ(this->get(L::camera_x), 100);
  // No scroll: nothing moves.
  this->run(L::continue_view_scroll);
  EXPECT_EQ(this->get(L::scroll_start_x), 103);
}

TYPED_TEST(ViewScroll, KeyPushesRaiseTheVelocityToItsLimitAndItDecays) {
  using L = TypeParam;
  this->linear_speed_table();
  this->put(L::camera_x, 1000);
  this->put(L::camera_y, 1000);
  std::vector<i16> velocities;
  for (int frame = 0; frame < 4; ++frame) {
    // The push comes before the update, because its flag has to be up by then; otherwise the
    // velocity would decay in the same frame.
    this->run(L::key_scroll_right);
    velocities.push_back(this->get(L::scroll_velocity_x));
    this->run(L::update_view_scroll);  // the flag is set: no decay this frame
    this->next_frame();
  }
  EXPECT_EQ(velocities, (std::vector<i16>{2, 4, 6, 6}));
  EXPECT_EQ(this->get(L::camera_x), 1000 + 3 * (2 + 4 + 6 + 6));

  struct Case {
    i16 velocity;
    u8 fast;
    std::vector<i16> decay;
  };
  // Decay is a signed shift right, by 1 normally and by 2 when fast, with a result of -1 taken as
  // 0: -6 gives -3, then -2, then 0. A plain shift would keep -1 for ever.
  const Case cases[] = {
      {6, 0, {3, 1, 0, 0}},
      {-6, 0, {-3, -2, 0, 0}},
      {6, 1, {1, 0, 0, 0}},
      {-6, 1, {-2, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    this->put(L::scroll_decay_fast, k.fast);
    // The fast decay takes its displacements from the table chosen by the
    // scroll speed setting.
    this->set_dword(L::scroll_speed_tables + 4 * 3, L::scroll_speed_table);
    this->put(L::drag_scroll_speed, 3);
    this->put(L::scroll_velocity_y, k.velocity);
    std::vector<i16> seen;
    for (int frame = 0; frame < 4; ++frame) {
      this->run(L::update_view_scroll);
      seen.push_back(this->get(L::scroll_velocity_y));
    }
    EXPECT_EQ(seen, k.decay) << k.velocity << (k.fast ? " fast" : "");
  }
}

TYPED_TEST(ViewScroll, KeyScrollingIsClampedToTheMapWithoutRounding) {
  using L = TypeParam;
  this->linear_speed_table();
  this->put(L::camera_x, 1775);
  this->put(L::camera_y, 5);
  this->put(L::scroll_velocity_x, 6);
  this->put(L::scroll_velocity_y, -6);
  // The flags hold the velocities, so the displacements are 18 and -18: 1775 + 18 = 1793 is cut to
  // 1776, and 5 - 18 = -13 to 0.
  this->put(L::key_scroll_x_flag, 1);
  this->put(L::key_scroll_y_flag, 1);
  this->run(L::update_view_scroll);
  EXPECT_EQ(this->get(L::camera_x), 1776);
  EXPECT_EQ(this->get(L::camera_y), 0);
  this->put(L::camera_x, 1001);
  this->put(L::scroll_velocity_x, -2);
  this->run(L::update_view_scroll);
  // 1001 - 6 = 995 isn't a multiple of 4, so set_camera_clamped would have rounded it with the
  // fine flag at 0.
  EXPECT_EQ(this->get(L::camera_x), 995);
  EXPECT_EQ(this->get(L::scroll_start_x), 0);  // untouched
}

TYPED_TEST(ViewScroll, AScrollInProgressStopsVelocityAndDecay) {
  using L = TypeParam;
  this->linear_speed_table();
  this->scroll(500, 500, 600, 500);
  this->put(L::scroll_velocity_x, 4);
  // The axis flags are clear, so only the running scroll holds back the decay. The camera doesn't
  // glide here either, since continue_view_scroll does that.
  this->run(L::update_view_scroll);
  EXPECT_EQ(this->get(L::camera_x), 500);
  EXPECT_EQ(this->get(L::scroll_velocity_x), 4);
}

TYPED_TEST(ViewScroll, KeyPushEndsFollowingAndTheScrollOncePerFrame) {
  using L = TypeParam;
  this->put(L::tracked_object_id, 5);
  this->put(L::scroll_target_x, 300);
  this->run(L::key_scroll_up);
  EXPECT_EQ(this->get(L::tracked_object_id), 0);
  EXPECT_EQ(this->get(L::scroll_target_x), 0xFFFF);
  EXPECT_EQ(this->get(L::scroll_velocity_y), -2);
  EXPECT_EQ(this->get(L::key_scroll_y_flag), 1);
  // A second push of the axis in the same frame only ends following and the
  // scroll.
  this->put(L::tracked_object_id, 5);
  this->put(L::last_selected_object_id, 0);
  this->put(L::scroll_target_x, 300);
  this->put(L::drag_clear_flag, 1);
  this->run(L::key_scroll_down);
  EXPECT_EQ(this->get(L::tracked_object_id), 0);
  EXPECT_EQ(this->get(L::scroll_target_x), 0xFFFF);
  // Had the second push counted, the velocity would be back at 0.
  EXPECT_EQ(this->get(L::scroll_velocity_y), -2);
  EXPECT_EQ(this->get(L::drag_clear_flag), 1);
  // The other axis still takes its push.
  this->run(L::key_scroll_left);
  EXPECT_EQ(this->get(L::scroll_velocity_x), -2);
  EXPECT_EQ(this->get(L::drag_clear_flag), 0);
  if constexpr (L::is_dos) {
    // One call for each of the three pushes, including the one that left the velocity alone.
    EXPECT_EQ(this->calls_of(L::view_move_hook).size(), 3u);
  } else {
    const auto mode = this->calls_of(L::set_mode_flag_bytes);
    ASSERT_EQ(mode.size(), 3u);
    EXPECT_EQ(mode[0].eax, 10u);
  }
}

TYPED_TEST(ViewScroll, KeyPushesThatAreRefusedChangeNothing) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u8 drag, panel, lock, buttons;
    bool shift;
  };
  // Each row closes a single gate, so a push that gets through points to that gate.
  std::vector<Case> cases = {
      {"a box is dragged", 1, 0, 0, 0, false},
      {"the panel has the pointer", 0, 1, 0, 0, false},
      {"the map input is locked", 0, 0, 1, 0, false},
      {"a Shift key is held", 0, 0, 0, 0, true},
  };
  if (!L::is_dos) cases.push_back({"the right button is held", 0, 0, 0, 2, false});
  for (const Case& k : cases) {
    this->put(L::drag_active, k.drag);
    this->put(L::panel_pointer_mode, k.panel);
    this->put(L::map_input_lock, k.lock);
    this->put(L::mouse_buttons, k.buttons);
    this->shift(k.shift);
    this->put(L::tracked_object_id, 5);
    this->put(L::scroll_target_x, 300);
    // A flag left set would hold back the push by itself and hide the gate under test.
    this->next_frame();
    this->run(L::key_scroll_right);
    EXPECT_EQ(this->get(L::tracked_object_id), 5) << k.what;
    // Unlike a second push of an axis in one frame, a push refused here leaves following and the
    // scroll alone.
    EXPECT_EQ(this->get(L::scroll_target_x), 300) << k.what;
    EXPECT_EQ(this->get(L::scroll_velocity_x), 0) << k.what;
    EXPECT_EQ(this->get(L::key_scroll_x_flag), 0) << k.what;
  }
}

TYPED_TEST(ViewScroll, FollowingRetargetsPastThirtyTwoPixelsUnlessAtTheEdge) {
  using L = TypeParam;
  this->put(L::tracked_object_id, 9);
  // Places the object so that the wanted camera is dx, dy away from the present one, and tells
  // whether update_view_scroll set a target. The target is cleared first, so an earlier result
  // can't be taken for a new one.
  auto follow = [&](u16 camera_x, u16 camera_y, i16 dx, i16 dy) {
    // The centred camera position of an object at (x, y) is (x - 136, y - 84).
    this->put(L::camera_x, camera_x);
    this->put(L::camera_y, camera_y);
    this->place_object(9, 0, static_cast<u16>(camera_x + 136 + dx), static_cast<u16>(camera_y + 84 + dy));
    this->put(L::scroll_target_x, 0xFFFF);
    this->run(L::update_view_scroll);
    return this->get(L::scroll_target_x) != 0xFFFF;
  };
  EXPECT_FALSE(follow(400, 400, 32, 0));
  EXPECT_TRUE(follow(400, 400, 33, 0));
  // The target is the full wanted position, 400 + 33, not just the part beyond the 32 tolerated
  // pixels.
  EXPECT_EQ(this->get(L::scroll_target_x), 433);
  EXPECT_EQ(this->get(L::scroll_target_y), 400);
  EXPECT_EQ(this->get(L::scroll_start_x), 400);
  EXPECT_FALSE(follow(400, 400, -32, 0));
  EXPECT_TRUE(follow(400, 400, -33, 0));
  // The x tested here is 1760, 16 less than the clamp limit of 1776, whereas the y for the bottom
  // edge is the limit 1864 itself.
  EXPECT_FALSE(follow(2048 - 288, 400, 33, 0));  // the right edge
  EXPECT_FALSE(follow(0, 400, -33, 0));          // the left edge
  EXPECT_TRUE(follow(400, 400, 0, 33));
  EXPECT_FALSE(follow(400, 2048 - 184, 0, 33));  // the bottom edge
  EXPECT_FALSE(follow(400, 0, 0, -33));          // the top edge
  // A wanted position left of the map becomes 0.
  EXPECT_TRUE(follow(40, 400, -80, 0));
  // 40 - 80 = -40 is cut to 0.
  EXPECT_EQ(this->get(L::scroll_target_x), 0);
  // A scroll in progress is replaced.
  this->put(L::camera_x, 400);
  this->place_object(9, 0, 400 + 136 + 50, 400 + 84);
  this->put(L::scroll_target_x, 1000);
  this->run(L::update_view_scroll);
  EXPECT_EQ(this->get(L::scroll_target_x), 450);
}

TYPED_TEST(ViewScroll, FollowingAtHighResolutionAndItsGates) {
  using L = TypeParam;
  this->put(L::tracked_object_id, 9);
  this->put(L::high_resolution_flag, 1);
  this->put(L::camera_x, 400);
  this->put(L::camera_y, 400);
  // The centring offsets are 296, 184 in this mode, so the object is 40 pixels too far right and
  // the target becomes 440.
  this->place_object(9, 0, 400 + 296 + 40, 400 + 184);
  this->run(L::update_view_scroll);
  EXPECT_EQ(this->get(L::scroll_target_x), 440);
  EXPECT_EQ(this->get(L::scroll_target_y), 400);

  struct Case {
    const char* what;
    u8 group_state, follow_point, minimap, buttons;
  };
  const Case refused[] = {
      {"group state 8", 8, 0, 0, 0},
      {"a follow point", 0, 1, 0, 0},
      {"a minimap click held", 2, 0, 1, 1},
  };
  // The object is still 40 pixels off, so a target would appear if the gate under test were open.
  for (const Case& k : refused) {
    this->put(L::scroll_target_x, 0xFFFF);
    this->put(L::selected_group_state, k.group_state);
    this->put(L::view_follow_flag, k.follow_point);
    this->put(L::minimap_refresh_flag, k.minimap);
    this->put(L::mouse_buttons, k.buttons);
    this->run(L::update_view_scroll);
    EXPECT_EQ(this->get(L::scroll_target_x), 0xFFFF) << k.what;
  }
}

using ViewScrollWin = ReleaseHarness<Win>;

TEST_F(ViewScrollWin, BookmarksStoreTheViewCentreAndScrollBackToIt) {
  // The empty body leaves AX and BX as they came in, so the recalled position becomes the target
  // unclamped and can be compared exactly.
  stub(Win::clamp_view_position, {.body = {}, .kept = kept_registers::all & ~(kept_registers::ecx | kept_registers::edx)});
  struct Case {
    u8 high_resolution;
    u32 screen_height;
    u16 centre_x, centre_y;
  };
  const Case cases[] = {{0, 0, 300 + 136, 200 + 92}, {1, 480, 300 + 272, 200 + 224}};
  for (const Case& k : cases) {
    put(Win::high_resolution_flag, k.high_resolution);
    put(Win::screen_height, k.screen_height);
    put(Win::camera_x, 300);
    put(Win::camera_y, 200);
    // The slot number comes in AH, raised by 64: 66 picks slot 2, which lies 2 x 4 = 8 bytes into
    // the table.
    t.c.eax = (64 + 2) << 8;
    run(Win::store_view_bookmark);
    EXPECT_EQ(word(Win::view_bookmarks + 8), k.centre_x);
    EXPECT_EQ(word(Win::view_bookmarks + 10), k.centre_y);
    // With the camera moved away, the target can only come from the slot and the start from the
    // present camera. Recall takes the centre offset off again: 436 - 136 = 300.
    put(Win::camera_x, 40);
    put(Win::camera_y, 50);
    t.c.eax = (64 + 2) << 8;
    run(Win::recall_view_bookmark);
    EXPECT_EQ(get(Win::scroll_target_x), 300);
    EXPECT_EQ(get(Win::scroll_target_y), 200);
    EXPECT_EQ(get(Win::scroll_start_x), 40);
    EXPECT_EQ(get(Win::scroll_start_y), 50);
  }
  const auto clamps = calls_of(Win::clamp_view_position);
  ASSERT_EQ(clamps.size(), 2u);
  EXPECT_EQ(recomp::u16(clamps[1].eax), 300);
  EXPECT_EQ(recomp::u16(clamps[1].ebx), 200);

  // An empty slot changes nothing.
  set_word(Win::view_bookmarks + 12, 0xFFFF);
  put(Win::scroll_target_x, 0xFFFF);
  t.c.eax = (64 + 3) << 8;
  run(Win::recall_view_bookmark);
  EXPECT_EQ(get(Win::scroll_target_x), 0xFFFF);
  EXPECT_EQ(calls_of(Win::clamp_view_position).size(), 2u);
}

using ViewScrollDos = ReleaseHarness<Dos>;

TEST_F(ViewScrollDos, MinimapRefreshRequest) {
  run(Dos::request_minimap_refresh);
  EXPECT_EQ(get(Dos::minimap_refresh_flag), 1);
}

}  // namespace
}  // namespace kolv::testing
