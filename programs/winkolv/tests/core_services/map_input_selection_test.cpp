/*
 * Tests how the map input handler turns a click into a selection, an order or a dragged box. The
 * typed tests run on the listed releases, and those on MapInputWin cover the Windows gates, its
 * left click on structures, its minimap entry and its options step. A test places records, sets in
 * hits what the stubbed searches are to find, and calls frame() to run the handler; stub calls and
 * globals then tell which branch was taken. A drag_active of 1 means the click fell through to
 * empty ground and began a box, so loops reset it between cases.
 */
#include "map_input_support.h"

namespace kolv::testing {
namespace {

template <class L>
class MapInputSelection : public MapInput<L> {
 public:
  // Object `id` of `side` under the pointer.
  u32 under_pointer(u16 id, u8 side) {
    // Placing the record isn't enough for a hit: the stubbed search reports what hits holds, so
    // both are set.
    const u32 r = this->record(id);
    this->place_object(id, side, 1100, 2050);
    this->hits.object_under_pointer = r;
    return r;
  }
  std::vector<StubCall> selections() { return this->calls_of(L::select_object); }
};
TYPED_TEST_SUITE(MapInputSelection, Releases);

TYPED_TEST(MapInputSelection, AClickOnAnOwnObjectSelectsIt) {
  using L = TypeParam;
  const u32 object = this->under_pointer(30, 1);
  this->set_byte(object + ObjectRecord::group_index, 12);
  u8 flag = 0;
  // select_object_flag is 1 only around the call and 0 again afterwards, so the stub has to sample
  // it. The flag isn't read for DOS, hence the compile-time test.
  this->stub(L::select_object, {.body = [&](CpuState& c) {
                                  if constexpr (!L::is_dos) flag = recomp::get(c, L::select_object_flag);
                                },
                                .kept = kept_registers::none});
  // The pending event names the clicked object's own group, which is what makes the handler drop
  // the event and its timer.
  this->put(L::event_group, this->group(12));
  this->put(L::event_jump_timer, 99);
  this->frame();
  ASSERT_EQ(this->selections().size(), 1u);
  EXPECT_EQ(recomp::u16(this->selections()[0].eax), 30);
  EXPECT_EQ(this->get(L::selection_group), this->group(12));
  EXPECT_EQ(this->get(L::event_jump_timer), 0u);  // the event's group was selected by hand
  EXPECT_EQ(this->get(L::event_group), 0u);
  if constexpr (!L::is_dos) {
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(this->get(L::select_object_flag), 0);
  }
  EXPECT_EQ(this->get(L::drag_active), 0);
}

// The click lands on object 30, but the link sends the selection to the group's first member.
// first_member counts from zero and ids from one, so 40 selects object 41.
TYPED_TEST(MapInputSelection, AGroupLinkSelectsTheGroupsFirstMember) {
  using L = TypeParam;
  const u32 object = this->under_pointer(30, 1);
  this->set_byte(object + ObjectRecord::group_link, 1);
  this->set_byte(object + ObjectRecord::group_index, 12);
  this->set_byte(this->group(12) + GroupRecord::first_member, 40);
  this->frame();
  ASSERT_EQ(this->selections().size(), 1u);
  EXPECT_EQ(recomp::u16(this->selections()[0].eax), 41);
  // The leader routine gets the clicked object's record in EBP.
  EXPECT_EQ(this->calls_of(L::group_leader_id).at(0).ebp, object);
}

// State 18 alone would pass the object over. Bit 0x20 of flags98, together with a linked object
// whose side_flags hold 4, overrides that.
TYPED_TEST(MapInputSelection, ALinkedLeaderWinsEvenInStateEighteen) {
  using L = TypeParam;
  const u32 object = this->under_pointer(30, 1);
  this->set_byte(object + ObjectRecord::state, 18);
  this->set_byte(object + ObjectRecord::flags98, 0x20);
  // The link is a byte offset into the object records, not an id: 9 record sizes lead to record
  // 10, since ids start at 1.
  this->set_word(object + ObjectRecord::linked_object_offset, 9 * OBJECT_RECORD_SIZE);
  this->set_byte(this->record(10) + ObjectRecord::side_flags, 4);
  this->frame();
  EXPECT_EQ(this->calls_of(L::group_leader_id).size(), 1u);
  EXPECT_EQ(this->selections().size(), 1u);
  // Without the linked object, state 18 passes the object over: the click
  // goes on as on empty ground (a box).
  this->set_byte(this->record(10) + ObjectRecord::side_flags, 0);
  this->frame();
  EXPECT_EQ(this->selections().size(), 1u);
  EXPECT_EQ(this->get(L::drag_active), 1);
}

TYPED_TEST(MapInputSelection, ObjectsThatArePassedOver) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u32 offset;
    u8 value;
  };
  const Case cases[] = {{"not selectable", ObjectRecord::not_selectable, 1},
                        {"refuses selection", ObjectRecord::flags103, 0x40},
                        {"state 18", ObjectRecord::state, 18}};
  for (const Case& k : cases) {
    const u32 object = this->under_pointer(30, 1);
    // All cases share record 30, so the three fields go back to harmless values before the one
    // under test is set; otherwise an earlier case would cause the refusal.
    this->set_byte(object + ObjectRecord::not_selectable, 0);
    this->set_byte(object + ObjectRecord::flags103, 0);
    this->set_byte(object + ObjectRecord::state, 1);
    this->set_byte(object + k.offset, k.value);
    this->put(L::drag_active, 0);
    this->frame();
    EXPECT_TRUE(this->selections().empty()) << k.what;
    EXPECT_EQ(this->get(L::drag_active), 1) << k.what;
  }
}

// Only object_at_point is set, so the first search misses and the handler has to go on to the
// second, which takes the map point in AX and BX.
TYPED_TEST(MapInputSelection, TheSecondSearchFindsAnObjectAtTheMapPoint) {
  using L = TypeParam;
  this->place_object(30, 1, 1100, 2050);
  this->hits.object_at_point = this->record(30);
  this->frame();
  ASSERT_EQ(this->selections().size(), 1u);
  EXPECT_EQ(recomp::u16(this->selections()[0].eax), 30);
  const auto searches = this->calls_of(L::find_object_at_point_in_view);
  ASSERT_EQ(searches.size(), 1u);
  EXPECT_EQ(recomp::u16(searches[0].eax), this->map_x);
  EXPECT_EQ(recomp::u16(searches[0].ebx), this->map_y);
  if constexpr (!L::is_dos) {
    EXPECT_EQ(this->get(L::object_probe_flag), 0);
  }
}

// Another side's object takes the click even without a current object: no box starts, unlike on
// empty ground. With one, the click becomes an order.
TYPED_TEST(MapInputSelection, AnotherSidesObjectIsATargetForTheCurrentObject) {
  using L = TypeParam;
  this->under_pointer(30, 2);
  this->frame();  // no current object: nothing at all
  EXPECT_TRUE(this->selections().empty());
  EXPECT_EQ(this->get(L::drag_active), 0);
  this->current(5, 3);
  this->frame();
  EXPECT_TRUE(this->selections().empty());
  EXPECT_EQ(this->calls_of(L::order_current_object_at_pointer).size(), 1u);
}

TYPED_TEST(MapInputSelection, ABusyOwnObjectIsATargetToo) {
  using L = TypeParam;
  const u32 object = this->under_pointer(30, 1);
  // A target_hold of 254 makes the player's own object count as busy, so it is treated as a target
  // and not selected.
  this->set_byte(object + ObjectRecord::target_hold, 254);
  this->current(5, 3);
  this->frame();
  EXPECT_TRUE(this->selections().empty());
  EXPECT_EQ(this->calls_of(L::order_current_object_at_pointer).size(), 1u);
}

// Side 3 and a hold of 254 would each prevent the selection; select_any_side lifts both. With a
// current object the override no longer applies, so the count stays at 1.
TYPED_TEST(MapInputSelection, SelectingAnySideSkipsTheBusyAndSideTests) {
  using L = TypeParam;
  const u32 object = this->under_pointer(30, 3);
  this->set_byte(object + ObjectRecord::target_hold, 254);
  this->put(L::select_any_side, 1);
  this->frame();
  EXPECT_EQ(this->selections().size(), 1u);
  // Not with a current object, nor in a linked game.
  this->current(5, 3);
  this->frame();
  EXPECT_EQ(this->selections().size(), 1u);
}

// A taken structure click sets the followed structure, passes the record in EBP to the panel and
// to the log, and starts no box. For a structure built with 500 and 300 the scroll target comes to
// 340 and 220.
TYPED_TEST(MapInputSelection, AnOwnStructureClickLetsThePanelFollowIt) {
  using L = TypeParam;
  const u32 s = this->structure(0, 1, 3, 500, 300);
  this->hits.structure_for_object = s;
  this->frame();
  EXPECT_EQ(this->get(L::followed_structure), s);
  // The releases differ here: the click timer ends at 500 on Windows and at 0 in DOS.
  EXPECT_EQ(this->get(L::structure_click_timer), L::is_dos ? 0u : 500u);
  EXPECT_EQ(this->get(L::scroll_target_x), 404 - 64);
  EXPECT_EQ(this->get(L::scroll_target_y), 252 - 32);
  EXPECT_EQ(this->calls_of(L::select_info_panel_subject).at(0).ebp, s);
  EXPECT_EQ(this->calls_of(L::log_structure_selection).at(0).ebp, s);
  const auto searches = this->calls_of(L::find_structure_at_point_for_object);
  EXPECT_EQ(recomp::u16(searches.back().eax), this->map_x);
  EXPECT_EQ(this->get(L::drag_active), 0);
}

TYPED_TEST(MapInputSelection, StructureClicksThatAreRefused) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u8 side, type;
    u32 timer;  // structure_click_timer afterwards
  };
  // The tables differ because the timer does. On Windows a type 3 click ends with 500 even when
  // the side is refused, while types 8 and 0 end with 0. In DOS another side's type 8 ends with
  // 500 and its type 3 with 0.
  const std::vector<Case> cases =
      L::is_dos ? std::vector<Case>{{"another side", 2, 3, 0}, {"another side's type 8", 2, 8, 500}}
                : std::vector<Case>{{"another side", 2, 3, 500}, {"type 8", 1, 8, 0}, {"type 0", 1, 0, 0}};
  for (const Case& k : cases) {
    this->hits.structure_for_object = this->structure(0, k.side, k.type);
    this->put(L::drag_active, 0);
    this->frame();
    EXPECT_EQ(this->get(L::followed_structure), 0u) << k.what;
    EXPECT_EQ(this->get(L::structure_click_timer), k.timer) << k.what;
    EXPECT_EQ(this->get(L::drag_active), 1) << k.what;  // the click starts a box instead
  }
  // In a linked game the test needs the gate word at 2 or more.
  this->hits.structure_for_object = this->structure(0, 1, 3);
  this->put(L::link_play_active, 1);
  this->put(L::players_remaining, 1);
  // The count is taken first so that the frame with the gate at 1 can be shown to make no search
  // at all, rather than a search that fails.
  const std::size_t searches = this->calls_of(L::find_structure_at_point_for_object).size();
  this->put(L::drag_active, 0);
  this->frame();
  EXPECT_EQ(this->calls_of(L::find_structure_at_point_for_object).size(), searches);
  this->put(L::players_remaining, 2);
  this->put(L::drag_active, 0);
  this->frame();
  EXPECT_EQ(this->get(L::followed_structure), this->structures);
}

using MapInputWin = MapInputSelection<Win>;

// Byte 0 of frame_marks stays 0 when a gate stops the handler early. drag_clear_flag tells the
// gates apart: a box that just ended stops the handler before the flag is cleared, the two click
// blocks after.
TEST_F(MapInputWin, TheWindowsGates) {
  struct Case {
    const char* what;
    recomp::Global<u8> byte_gate;
    bool clears_drag_flag;
  };
  const Case cases[] = {{"a box just ended", Win::box_release_block, false},
                        {"click block a", Win::map_click_block_a, true},
                        {"click block b", Win::map_click_block_b, true}};
  for (const Case& k : cases) {
    put(k.byte_gate, 1);
    put(Win::drag_clear_flag, 1);
    frame();
    EXPECT_EQ(byte(Win::frame_marks), 0) << k.what;
    EXPECT_EQ(get(Win::drag_clear_flag), k.clears_drag_flag ? 0 : 1) << k.what;
    // The gate is opened again so that the next case is stopped by its own gate alone.
    put(k.byte_gate, 0);
  }
  put(Win::map_input_hold, 1);
  frame();
  EXPECT_EQ(byte(Win::frame_marks), 0);
  put(Win::map_input_hold, 0);
  // With this pair set, a held Shift stops the handler. shift_held is stored first, so it reads 1
  // although no mark is made.
  put(Win::map_input_pair_dword, 1);
  put(Win::map_input_pair_byte, 1);
  stub(Win::is_shift_down, {.body = [](CpuState& c) { c.eax = 1; }, .kept = kept_registers::all & ~kept_registers::eax});
  frame();
  EXPECT_EQ(get(Win::shift_held), 1);
  EXPECT_EQ(byte(Win::frame_marks), 0);
  EXPECT_EQ(get(Win::drag_clear_flag), 0);
}

// With a box active, bit two finishes it, clears the press and drag flags and ends the frame
// before the first mark. Without one the frame goes on to the mark, but still starts no box.
TEST_F(MapInputWin, BitTwoOfTheMapButtonsEndsADraggedBox) {
  stub(Win::finish_drag_box_selection);
  put(Win::map_buttons, 4);
  put(Win::drag_active, 1);
  put(Win::drag_press_pending, 1);
  put(Win::view_drag_flag, 1);
  put(Win::view_drag_aux_flag, 1);
  frame();
  EXPECT_EQ(get(Win::drag_active), 0);
  EXPECT_EQ(get(Win::drag_press_pending), 0);
  EXPECT_EQ(get(Win::view_drag_flag), 0);
  EXPECT_EQ(get(Win::view_drag_aux_flag), 0);
  EXPECT_EQ(calls_of(Win::finish_drag_box_selection).size(), 1u);
  EXPECT_EQ(byte(Win::frame_marks), 0);
  // Without a box it only drops the pending press, and no box starts.
  put(Win::drag_press_pending, 1);
  frame();
  EXPECT_EQ(get(Win::drag_press_pending), 0);
  EXPECT_EQ(byte(Win::frame_marks), 1);
  EXPECT_EQ(get(Win::drag_active), 0);
}

TEST_F(MapInputWin, AnAlliedObjectInALinkedGameCountsAsEmptyGround) {
  under_pointer(30, 2);
  put(Win::link_play_active, 1);
  put(Win::players_remaining, 2);
  // The table has four bytes per side, so 4 * 1 + 2 is side 1's entry for side 2. The value 2
  // there makes them allied and 255 doesn't.
  set_byte(Win::alliance_table + 4 * 1 + 2, 2);
  frame();
  EXPECT_TRUE(selections().empty());
  EXPECT_EQ(get(Win::drag_active), 1);
  // Not allied: a target.
  set_byte(Win::alliance_table + 4 * 1 + 2, 255);
  put(Win::drag_active, 0);
  // As a target without a current object to order, the click does nothing, so drag_active stays 0.
  frame();
  EXPECT_EQ(get(Win::drag_active), 0);
}

// The object under the pointer is the player's own and would be selected in another mode; the
// search not being called shows that the mode is tested first.
TEST_F(MapInputWin, PointerModeSixStopsBeforeTheSearches) {
  put(Win::pointer_mode, 6);
  under_pointer(30, 1);
  frame();
  EXPECT_TRUE(selections().empty());
  EXPECT_FALSE(called(Win::find_object_under_pointer));
}

TEST_F(MapInputWin, ALeftClickSelectsAnOwnStructure) {
  put(Win::map_buttons, 1);
  struct Case {
    const char* what;
    u8 side, type;
    // Goes into hits.object_at_point. It matters for type 2, which is taken only when no object
    // lies at the point.
    u32 object_there;
    bool taken;
  };
  const Case cases[] = {
      {"own type 3", 1, 3, 0, true},       {"another side", 2, 3, 0, false}, {"type 8", 1, 8, 0, false},
      {"type 0", 1, 0, 0, false},          {"type 2, no object", 1, 2, 0, true},
      {"type 2 over an object", 1, 2, 0x500000, false},
  };
  for (const Case& k : cases) {
    hits.structure_for_object = structure(0, k.side, k.type);
    hits.object_at_point = k.object_there;
    put(Win::followed_structure, 0);
    // Starts at 1 so that the clearing done by a taken click can be seen.
    put(Win::structure_select_byte, 1);
    put(Win::current_object_id, 0);
    const std::size_t logs = calls_of(Win::log_structure_selection).size();
    frame();
    EXPECT_EQ(calls_of(Win::log_structure_selection).size(), logs + (k.taken ? 1 : 0)) << k.what;
    if (k.taken) {
      EXPECT_EQ(get(Win::followed_structure), structures) << k.what;
      EXPECT_EQ(get(Win::structure_select_byte), 0) << k.what;
    }
    EXPECT_EQ(get(Win::structure_probe_flag), 0);
    EXPECT_EQ(get(Win::object_probe_flag), 0);
    // A refused click can leave a box active, which would send the next frame down another branch.
    put(Win::drag_active, 0);
  }
  // Shift held: no structure select.
  stub(Win::is_shift_down, {.body = [](CpuState& c) { c.eax = 1; }, .kept = kept_registers::all & ~kept_registers::eax});
  hits.structure_for_object = structure(0, 1, 3);
  // The linked game with players_remaining at 0 also shuts the ordinary structure test, which
  // needs 2. An unchanged count then means that Shift stopped the left click's own search.
  const std::size_t searches = calls_of(Win::find_structure_at_point_for_object).size();
  put(Win::map_input_lock, 0);
  put(Win::link_play_active, 1);
  put(Win::players_remaining, 0);
  frame();
  EXPECT_EQ(calls_of(Win::find_structure_at_point_for_object).size(), searches);
}

// Button value 2 with a current object sends the minimap's map point through the normal handler
// body. The entry overwrites the pointer's map position with 700 and 800, and the body must use
// these: the structure search gets them in ESI and EDI.
TEST_F(MapInputWin, TheMinimapEntryOrdersTheCurrentObjectThroughTheBody) {
  // A point on the minimap: see the minimap's own tests for the mapping.
  stub(Win::minimap_point_to_map, {.body = [](CpuState& c) {
                                     c.eax = 700;
                                     c.ebx = 800;
                                     c.cf = 0;
                                   },
                                   .kept = kept_registers::none});
  stub(Win::center_view_on_minimap_point);
  put(Win::minimap_click_gate, 1);
  put(Win::map_buttons, 2);
  current(5, 3);
  run(Win::handle_map_input_minimap);
  EXPECT_EQ(get(Win::pointer_map_x), 700);
  EXPECT_EQ(get(Win::pointer_map_y), 800);
  EXPECT_EQ(get(Win::handled_pointer_x), 700);
  // The camera stands at 1000, 2000, so 700 and 800 become 1700 and 2800.
  EXPECT_EQ(get(Win::pointer_view_x), 1700);  // map point plus camera, as the game stores it
  EXPECT_EQ(get(Win::pointer_view_y), 2800);
  // Five marks of 1 show that the body ran on past its gates and wasn't stopped on the way.
  for (u32 mark = 0; mark < 5; ++mark) EXPECT_EQ(byte(Win::frame_marks + mark), 1) << mark;
  EXPECT_EQ(calls_of(Win::is_shift_down).size(), 2u);  // the entry's own test and the body's
  // The orders look at the minimap's map point.
  const auto ground = calls_of(Win::find_structure_test_windows);
  ASSERT_EQ(ground.size(), 1u);
  EXPECT_EQ(ground[0].esi, 700u);
  EXPECT_EQ(ground[0].edi, 800u);
  EXPECT_EQ(calls_of(Win::order_current_object_at_pointer).size(), 1u);
  EXPECT_FALSE(called(Win::center_view_on_minimap_point));
}

// An order needs both button value 2 and a current object. Each case lacks one of them, so the
// view is centred and the point isn't even converted to a map position.
TEST_F(MapInputWin, TheMinimapEntryMovesTheViewOtherwise) {
  stub(Win::minimap_point_to_map);
  stub(Win::center_view_on_minimap_point);
  put(Win::minimap_click_gate, 1);
  struct Case {
    u32 buttons;
    u16 current;
  };
  for (const Case& k : {Case{2, 0}, Case{1, 5}}) {
    put(Win::map_buttons, k.buttons);
    put(Win::current_object_id, k.current);
    put(Win::drag_clear_flag, 1);
    run(Win::handle_map_input_minimap);
    EXPECT_EQ(get(Win::drag_clear_flag), 0);
  }
  EXPECT_EQ(calls_of(Win::center_view_on_minimap_point).size(), 2u);
  EXPECT_FALSE(called(Win::minimap_point_to_map));
  EXPECT_FALSE(called(Win::order_move_current_object));
  // Its gates.
  put(Win::minimap_click_gate, 0);
  put(Win::drag_clear_flag, 1);
  run(Win::handle_map_input_minimap);
  EXPECT_EQ(get(Win::drag_clear_flag), 0);
  put(Win::minimap_click_gate, 1);
  put(Win::map_input_lock, 1);
  set_byte(Win::frame_marks, 0);
  run(Win::handle_map_input_minimap);
  EXPECT_EQ(byte(Win::frame_marks), 0);
  EXPECT_EQ(calls_of(Win::center_view_on_minimap_point).size(), 2u);
}

// Options of 1 and 0 give the handler keep flags of 0 and 1, after which the caller's 7 and 9
// return.
TEST_F(MapInputWin, TheOptionsStepPutsItsFlagsBack) {
  put(Win::keep_tracking_flag, 7);
  put(Win::keep_view_flag, 9);
  put(Win::select_follow_option, 1);
  put(Win::event_scroll_option, 0);
  u8 tracking = 0, view = 0;
  stub(Win::handle_map_input, {.body = [&](CpuState& c) {
                                 tracking = recomp::get(c, Win::keep_tracking_flag);
                                 view = recomp::get(c, Win::keep_view_flag);
                                 // Changes the flag during the call, so that getting 7 back proves
                                 // a restore from a saved copy and not merely a flag left alone.
                                 recomp::put(c, Win::keep_tracking_flag, 0x55);
                               },
                               .kept = kept_registers::none});
  run(Win::run_map_input_with_options);
  EXPECT_EQ(tracking, 0);
  EXPECT_EQ(view, 1);
  EXPECT_EQ(get(Win::keep_tracking_flag), 7);
  EXPECT_EQ(get(Win::keep_view_flag), 9);
  // Locked outside a linked game: nothing; in a linked game the handler runs.
  put(Win::map_input_lock, 1);
  run(Win::run_map_input_with_options);
  EXPECT_EQ(calls_of(Win::handle_map_input).size(), 1u);
  put(Win::link_play_active, 1);
  run(Win::run_map_input_with_options);
  EXPECT_EQ(calls_of(Win::handle_map_input).size(), 2u);
}

}  // namespace
}  // namespace kolv::testing
