/*
 * Checks the steps a map pointer frame goes through before an object gets an order: the playback,
 * lock and link gates, the frame marks, the pointer positions, and then the panel, the screen
 * messages, the hot spots and the pointer modes. A test sets up one condition, runs a frame and
 * looks at what was written or called, and mostly at what was not. drag_active serves as the end
 * marker, because a click that nothing takes starts a selection box. The tests run for each
 * release in Releases, with branches where the DOS and Windows handlers differ.
 */
#include "map_input_support.h"

namespace kolv::testing {
namespace {

// The base class depends on the release L, so the tests have to reach its members through this->.
template <class L>
class MapInputGates : public MapInput<L> {};
TYPED_TEST_SUITE(MapInputGates, Releases);

TYPED_TEST(MapInputGates, PlaybackDoesNothingAtAll) {
  using L = TypeParam;
  // State 2 is playback. The timer at 7 and the first frame mark show that the frame ends before
  // either is touched, earlier than for the right button.
  this->put(L::event_log_state, 2);
  this->put(L::structure_click_timer, 7);
  this->frame();
  EXPECT_EQ(this->byte(L::frame_marks), 0);
  EXPECT_EQ(this->get(L::structure_click_timer), 7u);
  EXPECT_EQ(this->get(L::drag_active), 0);
}

TYPED_TEST(MapInputGates, TheRightButtonStopsAfterTheFrameMarks) {
  using L = TypeParam;
  this->put(L::mouse_buttons, 2);
  this->put(L::structure_click_timer, 7);
  // The positions step clears this flag, so finding it still at 1 proves that the frame ended
  // before that step.
  this->put(L::map_pointer_flag, 1);
  this->frame();
  // Four marks are set and the fifth is not, which places the right button's exit between them.
  for (u32 mark = 0; mark < 4; ++mark) EXPECT_EQ(this->byte(L::frame_marks + mark), 1) << mark;
  EXPECT_EQ(this->byte(L::frame_marks + 4), 0);
  EXPECT_EQ(this->get(L::structure_click_timer), 0u);
  EXPECT_EQ(this->get(L::map_pointer_flag), 1);  // the positions step isn't reached
  EXPECT_EQ(this->get(L::drag_active), 0);
  EXPECT_FALSE(this->called(L::find_panel_hotspot_at_pointer));
}

TYPED_TEST(MapInputGates, LockAndLinkGates) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u8 link, hold, pending;
    u32 lock;
  };
  const Case cases[] = {
      {"locked", 0, 0, 255, 1},
      {"a linked game held", 1, 1, 255, 0},
      {"a linked order pending", 1, 0, 3, 0},
      {"locked in a linked game", 1, 0, 255, 1},
  };
  // The cases share one machine, so each writes all four variables and inherits nothing from the
  // case before. Since no case starts a box, drag_active needs no reset.
  for (const Case& k : cases) {
    this->put(L::link_play_active, k.link);
    this->put(L::link_hold, k.hold);
    this->put(L::link_order_pending, k.pending);
    this->put(L::map_input_lock, k.lock);
    this->frame();
    EXPECT_EQ(this->byte(L::frame_marks), 0) << k.what;
    EXPECT_EQ(this->get(L::drag_active), 0) << k.what;
  }
}

TYPED_TEST(MapInputGates, TheFramesPositionsComeFromTheViewPointerWhileItIsInTheView) {
  using L = TypeParam;
  this->put(L::pointer_in_view, 1);
  this->put(L::view_pointer_x, 70);
  this->put(L::view_pointer_y, 30);
  // The sum is kept to 16 bits: 0xFFF0 counts as -16, so 70 + 0xFFF0 wraps to 54.
  this->put(L::camera_x, 0xFFF0);
  this->put(L::map_pointer_flag, 1);
  this->frame();
  EXPECT_EQ(this->get(L::pointer_view_x), 70);
  EXPECT_EQ(this->get(L::pointer_view_y), 30);
  EXPECT_EQ(this->get(L::pointer_map_x), 70 - 16);
  EXPECT_EQ(this->get(L::pointer_map_y), 2030);
  EXPECT_EQ(this->get(L::map_pointer_flag), 0);
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->get(L::handled_pointer_x), 70);
    EXPECT_EQ(this->get(L::handled_pointer_y), 30);
  }
  // Nothing under the pointer and no current object: a selection box starts
  // with both corners at the pointer's view position.
  EXPECT_EQ(this->get(L::drag_active), 1);
  // The rectangle is four dwords in the order x, y, x, y, so even k holds 70 and odd k holds 30.
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(this->dword(L::drag_rect + 4 * k), k % 2 ? 30u : 70u);
}

TYPED_TEST(MapInputGates, ABoxThatIsDraggedOnlyMovesItsEndCorner) {
  using L = TypeParam;
  this->frame();
  ASSERT_EQ(this->get(L::drag_active), 1);
  EXPECT_EQ(this->dword(L::drag_rect), 100u);
  // The camera stays put; the box is kept in view positions, so the mouse values appear in it
  // unchanged.
  this->put(L::mouse_x, 140);
  this->put(L::mouse_y, 90);
  const std::size_t before = this->calls().size();
  this->frame();
  EXPECT_EQ(this->dword(L::drag_rect), 100u);
  EXPECT_EQ(this->dword(L::drag_rect + 4), 50u);
  EXPECT_EQ(this->dword(L::drag_rect + 8), 140u);
  EXPECT_EQ(this->dword(L::drag_rect + 12), 90u);
  // Nothing else ran (the Windows copy still asks for Shift).
  EXPECT_EQ(this->calls().size(), before + (L::is_dos ? 0 : 1));
}

TYPED_TEST(MapInputGates, PanelPointerAndScreenMessagesTakeTheClick) {
  using L = TypeParam;
  this->put(L::panel_pointer_mode, 1);
  this->frame();
  EXPECT_TRUE(this->called(L::handle_panel_pointer_mode));
  // Has to be checked before the next frame, since recorded calls are kept for the whole test.
  EXPECT_FALSE(this->called(L::find_panel_hotspot_at_pointer));
  this->put(L::panel_pointer_mode, 0);
  this->hits.screen_message = true;
  this->frame();
  const auto messages = this->calls_of(L::handle_screen_message_click);
  // One call after two frames: the first frame, in panel pointer mode, never got to the messages.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(recomp::u16(messages[0].eax), 100);
  EXPECT_EQ(recomp::u16(messages[0].ebx), 50);
  EXPECT_EQ(this->get(L::drag_active), 0);
  // A followed structure gives the panel the first look.
  this->hits.screen_message = false;
  // The stub of stop_following_structure answers with carry set, and the frame then ends without a
  // box.
  this->put(L::followed_structure, 0x700000);
  this->frame();
  EXPECT_TRUE(this->called(L::stop_following_structure));
  EXPECT_EQ(this->get(L::drag_active), 0);
}

TYPED_TEST(MapInputGates, AHotSpotScrollsToItsStructure) {
  using L = TypeParam;
  const u32 s = this->structure(0, 1, 3, 500, 300);
  this->hits.hotspot = s;
  this->put(L::event_jump_timer, 50);
  this->put(L::current_object_id, 0);
  this->frame();
  EXPECT_EQ(this->get(L::event_jump_timer), 0u);
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->get(L::followed_structure), s);
    // The scroll target is 96 left of the structure and 48 above it: 500 - 96 = 404 and 300 - 48 =
    // 252. Following the structure takes off another 64 and 32, giving (340, 220).
    EXPECT_EQ(this->get(L::scroll_target_x), 404 - 64);
    EXPECT_EQ(this->get(L::scroll_target_y), 252 - 32);
    EXPECT_EQ(this->calls_of(L::log_structure_selection).at(0).ebp, s);
    EXPECT_EQ(this->calls_of(L::select_info_panel_subject).at(0).ebp, s);
    // A structure the panel doesn't follow only scrolls.
    this->set_byte(s + StructureRecord::waiting, 255);
    // The first frame left s here, so it must be cleared to show that the second frame doesn't
    // follow the structure.
    this->put(L::followed_structure, 0);
    this->frame();
    EXPECT_EQ(this->get(L::followed_structure), 0u);
    EXPECT_EQ(this->get(L::scroll_target_x), 404);
  } else {
    EXPECT_EQ(this->get(L::followed_structure), 0u);
    EXPECT_EQ(this->get(L::scroll_target_x), 404);
    EXPECT_EQ(this->calls_of(L::info_panel_structure_step_windows).at(0).ebp, s);
    EXPECT_TRUE(this->called(L::set_mouse_position));  // the pointer is centred
  }
  EXPECT_EQ(this->get(L::drag_active), 0);
}

TYPED_TEST(MapInputGates, PointerModeFiveCancelsTheCurrentObjectsOrder) {
  using L = TypeParam;
  // EBP is the one register kept, because the handler passes the same object on to
  // set_group_sprite afterwards.
  this->stub(L::cancel_object_order, {.body = {}, .kept = kept_registers::ebp});
  const u32 object = this->current(5, 3);
  this->put(L::pointer_mode, 0x0105);  // the low byte counts
  // With EAX 0 on entry, the 0xFFFF seen at the sprite call can't be left over from the caller.
  this->t.c.eax = 0;
  this->frame();
  ASSERT_EQ(this->calls_of(L::cancel_object_order).size(), 1u);
  EXPECT_EQ(this->calls_of(L::cancel_object_order)[0].ebp, object);
  const auto sprites = this->calls_of(L::set_group_sprite);
  ASSERT_EQ(sprites.size(), 1u);
  EXPECT_EQ(recomp::u16(sprites[0].eax), 0xFFFF);
  EXPECT_EQ(sprites[0].ebp, object);
  // Not for an object that refuses selection or isn't present.
  this->set_byte(object + ObjectRecord::flags103, 0x40);
  this->frame();
  // The count is still the one from the first frame, so the second added nothing.
  EXPECT_EQ(this->calls_of(L::cancel_object_order).size(), 1u);
}

TYPED_TEST(MapInputGates, RegionMarkersSendTheCurrentObjectInPointerModeTwo) {
  using L = TypeParam;
  this->put(L::pointer_mode, 2);
  this->put(L::pointer_image, 1);
  this->hits.region_marker = true;
  this->frame();
  // The Windows copy asks for markers only with a current object.
  EXPECT_EQ(this->called(L::find_region_marker_near_point), L::is_dos);
  // A box started by the first frame would otherwise take the second frame as a drag, and the
  // marker step would not be reached.
  this->put(L::drag_active, 0);
  const u32 object = this->current(5, 3);
  this->frame();
  const auto markers = this->calls_of(L::find_region_marker_near_point);
  ASSERT_FALSE(markers.empty());
  EXPECT_EQ(recomp::u16(markers.back().eax), this->map_x);
  EXPECT_EQ(recomp::u16(markers.back().ebx), this->map_y);
  const auto sprites = this->calls_of(L::set_group_sprite);
  ASSERT_FALSE(sprites.empty());
  // The image for a move in pointer mode 2, eight above the plain move's image in either release.
  EXPECT_EQ(recomp::u16(sprites.back().eax), L::is_dos ? 2755 : 2766);
  EXPECT_EQ(sprites.back().ebp, object);
  EXPECT_EQ(this->get(L::order_mode2_flag), 0);
}

}  // namespace
}  // namespace kolv::testing
