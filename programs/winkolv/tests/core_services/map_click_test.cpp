/*
 * Runs the Windows release's map click routine, and the routine that picks the map pointer mode,
 * on a CPU state whose callees are stubs. The fixture's constructor installs the stubs, its plain
 * fields decide what the stubbed searches answer, and click() runs the click routine with poisoned
 * registers. Results are read from the list of stub calls, from the game's globals, and from
 * handler_runs, which records what the map input handler saw. Globals and recorded calls carry
 * over from one click to the next within a test, so loops compare call counts with those taken
 * before the click.
 */
#include "core_services/map_click.h"
#include "object_geometry/structure_record.h"
#include "release_harness.h"

namespace kolv::testing {
namespace {

class MapClickWin : public ReleaseHarness<Win> {
 public:
  // Answers of the stubbed searches, where false or 0 means nothing is found. The stubs read them
  // when they run, so a test can change them between clicks.
  bool on_minimap = false;
  bool hotspot = false;
  u32 structure = 0;
  u32 object = 0;
  // The two keep flags as they stand while the map input handler runs, which differ from their
  // values after the click.
  struct Flags {
    u8 tracking, view;
  };
  std::vector<Flags> handler_runs;

  MapClickWin() {
    // With this value a stub promises its caller no register, so the routine can't count on one
    // surviving these calls.
    const unsigned none = kept_registers::none;
    // Carry clear means a hit here, the reverse of the hot spot and structure searches below.
    stub(Win::minimap_point_to_map, {.body = [this](CpuState& c) { c.cf = !on_minimap; }, .kept = none});
    stub(Win::center_view_on_minimap_point, {.body = {}, .kept = none});
    stub(Win::end_view_drag_windows, {.body = {}, .kept = none});
    stub(Win::find_panel_hotspot_at_pointer, {.body = [this](CpuState& c) { c.cf = hotspot; }, .kept = none});
    // A hit sets carry and leaves the record's address in found_record, not in a register.
    stub(Win::find_structure_3d_windows, {.body = [this](CpuState& c) {
                                            c.cf = structure != 0;
                                            if (structure) recomp::put(c, Win::found_record, structure);
                                          },
                                          .kept = none});
    // A hit clears carry and returns the record in EBP; on a miss EBP is left alone.
    stub(Win::find_object_at_view_point_if_visible, {.body = [this](CpuState& c) {
                                                       c.cf = object == 0;
                                                       if (object) c.ebp = object;
                                                     },
                                                     .kept = none});
    // Clearing the current object is the effect the click routine depends on: after the jump it
    // goes on as with nothing selected.
    stub(Win::scroll_view_to_side, {.body = [](CpuState& c) { recomp::put(c, Win::current_object_id, 0); },
                                    .kept = none});
    // The flags must be copied during the call, because the click routine restores them before it
    // returns.
    stub(Win::handle_map_input, {.body = [this](CpuState& c) {
                                   handler_runs.push_back({recomp::get(c, Win::keep_tracking_flag),
                                                           recomp::get(c, Win::keep_view_flag)});
                                 },
                                 .kept = none});
    stub(Win::is_shift_down, {.body = [](CpuState& c) { c.eax = 0; }, .kept = none});
    // Bit two has the value 4; without it the click routine does nothing.
    put(Win::map_buttons, 4);
    put(Win::local_player_side, 1);
    // 0x11 and 0x22 differ from each other and from the 0 and 1 the handler is given, so a missing
    // or swapped restore shows.
    put(Win::keep_tracking_flag, 0x11);
    put(Win::keep_view_flag, 0x22);
  }
  void click() {
    t.poison_registers();
    // Registers and drag flags are read before the run. The routine clears press_moved_view_flag,
    // so a later read would take a skipped minimap test for one that was made.
    const CpuState before = t.c;
    // The registers are saved after the minimap test: they come back whole
    // when the test is left out.
    const bool minimap_tested = get(Win::view_drag_flag) == 0 && get(Win::press_moved_view_flag) == 0;
    run(Win::handle_map_click_windows);
    if (!minimap_tested) {
      EXPECT_EQ(t.c.eax, before.eax);
      EXPECT_EQ(t.c.ecx, before.ecx);
      EXPECT_EQ(t.c.ebx, before.ebx);
      EXPECT_EQ(t.c.ebp, before.ebp);
      EXPECT_EQ(t.c.esi, before.esi);
    }
  }
  // Builds a structure at a fixed address, so a second call overwrites the first. The side is
  // stored in the region record the structure points to, and passing a side other than 1 makes it
  // another player's.
  u32 own_structure(u8 type, u8 side = 1) {
    const u32 s = 0x700000, region = 0x710000;
    set_byte(s + StructureRecord::type_index, type);
    set_dword(s + StructureRecord::region, region);
    set_byte(region + Region::owner, side);
    return s;
  }
};

// 3 sets bits zero and one only. The press flag staying at 1 shows that the button test comes
// before any clearing.
TEST_F(MapClickWin, WithoutBitTwoNothingHappens) {
  put(Win::map_buttons, 3);
  put(Win::press_moved_view_flag, 1);
  click();
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(get(Win::press_moved_view_flag), 1);
}

// The minimap test comes before the lock test, and its exit leaves view_drag_aux_flag at 1.
TEST_F(MapClickWin, AMinimapClickMovesTheViewEvenWhileLocked) {
  on_minimap = true;
  put(Win::map_input_lock, 1);
  put(Win::view_drag_aux_flag, 1);
  click();
  EXPECT_EQ(calls(), (std::vector<u32>{Win::minimap_point_to_map.address, Win::center_view_on_minimap_point.address}));
  EXPECT_EQ(get(Win::view_drag_aux_flag), 1);
}

// The press flag skips the minimap test, so on_minimap has no effect although it is true.
TEST_F(MapClickWin, APressThatMovedTheViewOnlyClearsItsFlags) {
  on_minimap = true;
  put(Win::press_moved_view_flag, 1);
  put(Win::view_drag_aux_flag, 1);
  click();
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(get(Win::press_moved_view_flag), 0);
  EXPECT_EQ(get(Win::view_drag_aux_flag), 0);
  // The lock has the same end.
  on_minimap = false;
  // The press flag is 0 by now, so this click does make the minimap test, misses, and is then
  // ended by the lock.
  put(Win::map_input_lock, 1);
  put(Win::view_drag_aux_flag, 1);
  click();
  EXPECT_EQ(get(Win::view_drag_aux_flag), 0);
  EXPECT_TRUE(handler_runs.empty());
}

// The drag branch calls only the end routine, drops the follow flag and changes scroll_target_x
// from 300 to 0xFFFF. It returns before the step that clears view_drag_aux_flag.
TEST_F(MapClickWin, AClickThatEndsADragOfTheView) {
  put(Win::view_drag_flag, 1);
  put(Win::view_follow_flag, 1);
  put(Win::view_drag_aux_flag, 1);
  put(Win::scroll_target_x, 300);
  click();
  EXPECT_EQ(calls(), std::vector<u32>{Win::end_view_drag_windows.address});
  EXPECT_EQ(get(Win::view_follow_flag), 0);
  EXPECT_EQ(get(Win::scroll_target_x), 0xFFFF);
  EXPECT_EQ(get(Win::view_drag_aux_flag), 1);  // the last step isn't done
}

TEST_F(MapClickWin, WhatRunsTheHandlerWithoutACurrentObject) {
  struct Case {
    const char* what;
    bool hotspot;
    // The message bar counts only while this timer runs: with 50, x 100 lies in the bar and x 233
    // is beside it.
    u32 timer;
    u16 x;
    // A type of 255 means no structure. An own structure of type 8 doesn't count as a target but
    // doesn't end the search either, so an own object over it still runs the handler.
    u8 structure_type, structure_side;
    u8 object_side;  // 255 = no object
    bool runs;
  };
  const Case cases[] = {
      {"a hot spot", true, 0, 0, 255, 0, 255, true},
      {"the message bar", false, 50, 100, 255, 0, 255, true},
      {"beside the message bar", false, 50, 233, 255, 0, 255, false},
      {"an own structure", false, 0, 0, 3, 1, 255, true},
      {"an own structure of type 8", false, 0, 0, 8, 1, 255, false},
      {"an own structure of type 8 over an own object", false, 0, 0, 8, 1, 1, true},
      {"another side's structure", false, 0, 0, 3, 2, 255, false},
      {"an own object", false, 0, 0, 255, 0, 1, true},
      {"another side's object", false, 0, 0, 255, 0, 2, false},
      {"empty ground", false, 0, 0, 255, 0, 255, false},
  };
  for (const Case& k : cases) {
    hotspot = k.hotspot;
    put(Win::event_jump_timer, k.timer);
    put(Win::mouse_x, k.x);
    put(Win::mouse_y, 10);
    structure = k.structure_type == 255 ? 0 : own_structure(k.structure_type, k.structure_side);
    object = 0;
    if (k.object_side != 255) {
      object = record(20);
      place_object(20, k.object_side, 0, 0);
    }
    // Both lists grow through the whole loop, so one click is judged by the difference.
    const std::size_t runs = handler_runs.size(), jumps = calls_of(Win::scroll_view_to_side).size();
    click();
    EXPECT_EQ(handler_runs.size(), runs + (k.runs ? 1 : 0)) << k.what;
    // A click that doesn't run the handler jumps to the side's view.
    EXPECT_EQ(calls_of(Win::scroll_view_to_side).size(), jumps + (k.runs ? 0 : 1)) << k.what;
    // The probe flags have to be 0 again whichever test decided the click.
    EXPECT_EQ(get(Win::structure_probe_flag), 0);
    EXPECT_EQ(get(Win::object_probe_flag), 0);
  }
}

// A current object skips the target tests: the view jump gets its id, 5, in AX, and the handler
// then runs although nothing lies under the pointer. Options of 1 and 0 reach the handler as keep
// flags of 0 and 1.
TEST_F(MapClickWin, ACurrentObjectIsDeselectedByTheViewJumpAndTheHandlerStillRuns) {
  put(Win::current_object_id, 5);
  put(Win::alt_select_follow_option, 1);
  put(Win::alt_event_scroll_option, 0);
  click();
  EXPECT_EQ(calls_of(Win::scroll_view_to_side).size(), 1u);
  EXPECT_EQ(recomp::u16(calls_of(Win::scroll_view_to_side)[0].eax), 5);
  ASSERT_EQ(handler_runs.size(), 1u);
  EXPECT_EQ(handler_runs[0].tracking, 0);
  EXPECT_EQ(handler_runs[0].view, 1);
  EXPECT_EQ(get(Win::keep_tracking_flag), 0x11);
  EXPECT_EQ(get(Win::keep_view_flag), 0x22);
  EXPECT_TRUE(calls_of(Win::find_panel_hotspot_at_pointer).empty());
  // A followed structure or the panel's pointer runs the handler at once.
  put(Win::followed_structure, 0x700000);
  click();
  EXPECT_EQ(handler_runs.size(), 2u);
  EXPECT_EQ(calls_of(Win::scroll_view_to_side).size(), 1u);
}

// The minimap stub is replaced by one without the none setting, since that call comes before the
// registers are saved and would spoil the comparison.
TEST_F(MapClickWin, RegistersComeBackWholeAfterTheMinimapTest) {
  stub(Win::minimap_point_to_map, {.body = [](CpuState& c) { c.cf = 1; }});
  for (bool hot : {true, false}) {
    hotspot = hot;
    t.poison_registers();
    const CpuState before = t.c;
    // Called directly because click() leaves out the register checks when the minimap test is
    // made. The hot spot round runs the handler and the other jumps, hence one handler run in all.
    run(Win::handle_map_click_windows);
    EXPECT_EQ(t.c.eax, before.eax);
    EXPECT_EQ(t.c.ecx, before.ecx);
    EXPECT_EQ(t.c.edx, before.edx);
    EXPECT_EQ(t.c.ebx, before.ebx);
    EXPECT_EQ(t.c.ebp, before.ebp);
    EXPECT_EQ(t.c.esi, before.esi);
    EXPECT_EQ(t.c.edi, before.edi);
  }
  EXPECT_EQ(handler_runs.size(), 1u);
}

TEST_F(MapClickWin, TheMapPointerModeFollowsThePointersPlace) {
  struct Case {
    const char* what;
    u8 block, drag, panel, shift, link;
    // Goes into players_remaining. In a linked game a gate of 1 gives mode 0, while a gate of 2
    // lets the mode follow the pointer even with the lock set.
    i16 gate;
    u32 lock;
    u8 in_view;
    u8 mode;
  };
  const Case cases[] = {
      {"in the view", 0, 0, 0, 0, 0, 0, 0, 1, 1},
      {"elsewhere", 0, 0, 0, 0, 0, 0, 0, 0, 2},
      {"blocked this poll: kept", 1, 0, 0, 0, 0, 0, 0, 1, 7},
      {"a box", 0, 1, 0, 0, 0, 0, 0, 1, 0},
      {"the panel", 0, 0, 1, 0, 0, 0, 0, 1, 0},
      {"Shift", 0, 0, 0, 1, 0, 0, 0, 1, 0},
      {"locked", 0, 0, 0, 0, 0, 0, 1, 1, 0},
      {"a linked game with the gate at 1", 0, 0, 0, 0, 1, 1, 0, 1, 0},
      {"a linked game with the gate at 2, locked", 0, 0, 0, 0, 1, 2, 1, 0, 2},
  };
  for (const Case& k : cases) {
    // 7 is a mode the routine doesn't produce in these cases, so finding it afterwards proves the
    // old mode was kept.
    put(Win::map_pointer_mode, 7);
    put(Win::map_mode_block_flag, k.block);
    put(Win::drag_active, k.drag);
    put(Win::panel_pointer_mode, k.panel);
    const u8 shift = k.shift;
    stub(Win::is_shift_down, {.body = [shift](CpuState& c) { c.eax = shift; }, .kept = kept_registers::none});
    put(Win::link_play_active, k.link);
    put(Win::players_remaining, k.gate);
    put(Win::map_input_lock, k.lock);
    put(Win::pointer_in_view, k.in_view);
    t.poison_registers();
    const CpuState before = t.c;
    run(Win::update_map_pointer_mode);
    EXPECT_EQ(get(Win::map_pointer_mode), k.mode) << k.what;
    EXPECT_EQ(t.c.eax, before.eax) << k.what;
    EXPECT_EQ(t.c.edi, before.edi) << k.what;
  }
}

// press_moved_view_flag must outlive this clearing, because the click routine still reads it to
// tell a press that moved the view from a plain click.
TEST_F(MapClickWin, PressFlagsAndTheModeBlock) {
  put(Win::view_drag_flag, 1);
  put(Win::view_drag_aux_flag, 1);
  put(Win::press_moved_view_flag, 1);
  run(Win::clear_pointer_press_flags);
  EXPECT_EQ(get(Win::view_drag_flag), 0);
  EXPECT_EQ(get(Win::view_drag_aux_flag), 0);
  EXPECT_EQ(get(Win::press_moved_view_flag), 1);
  run(Win::set_map_mode_block);
  EXPECT_EQ(get(Win::map_mode_block_flag), 1);
}

}  // namespace
}  // namespace kolv::testing
