/*
 * Lays a table of structure records into memory, runs the routines that start and step the cycle,
 * and checks the list they build, the structures handed to the panel stub and the cycle's globals.
 * A test fills records with add, starts the cycle, and then either steps it directly or lets
 * count_down_panel run the countdown whose end triggers the next step. The list is a row of 4-byte
 * record addresses closed by 0xFFFFFFFF, and a cursor moves along it until it meets that mark.
 */
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "object_geometry/structure_record.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

// The Windows release's structure cycling over a structure table whose
// regions belong to the sides their index says; the panel, scroll and log
// routines are stubs that record the structure they were given.
class StructureCycle : public ReleaseHarness<Win> {
 public:
  using L = Win;
  static constexpr u32 regions = 0x700000;
  // The constructor writes each region's own index as its owner, so a record pointing at region(2)
  // belongs to side 2, the local side in these tests.
  static u32 region(u8 side) { return regions + 32 * side; }
  StructureCycle() {
    for (u32 i = 0; i < STRUCTURE_COUNT; ++i) set_byte(structure(i) + StructureRecord::type_index, free_structure);
    for (u8 s = 0; s < 4; ++s) set_byte(region(s) + Region::owner, s);
    put(L::local_player_side, 2);
    stub(L::log_event_code126);
    // The fixed target of 1000, 500 makes the later shift measurable: 1000 - 64 = 936 and 500 - 32
    // = 468.
    stub(L::start_scroll_to_point, keeping(kept::all & ~kept::ebp, [](CpuState& c) {
           recomp::put(c, L::scroll_target_x, 1000);
           recomp::put(c, L::scroll_target_y, 500);
         }));
    stub(L::select_info_panel_subject, keeping(kept::all, [this](CpuState& c) { shown.push_back(c.ebp); }));
    stub(L::deselect_current_object);
  }
  static u32 structure(u32 i) { return structure_record<L>(i); }
  void add(u32 i, u8 type, u8 side, u16 active = 100) {
    set_byte(structure(i) + StructureRecord::type_index, type);
    set_dword(structure(i) + StructureRecord::region, region(side));
    set_word(structure(i) + StructureRecord::active, active);
  }
  // One run of the panel routine's countdown, as the information panel does it.
  void count_down_panel() {
    u32 n = get(L::panel_structure_countdown);
    if (n == 0) return;
    put(L::panel_structure_countdown, --n);
    if (n == 0) {
      // The subject is cleared before the step, so it stays 0 when the step finds nothing more to
      // show.
      put(L::panel_structure_subject, 0);
      if (get(L::structure_cycle_active) != 0) run(L::step_structure_cycle);
    }
  }
  std::vector<u32> listed() {
    std::vector<u32> out;
    // The bound of ten entries ends the walk even if no end mark was written.
    for (u32 a = L::structure_cycle_list; dword(a) != 0xFFFFFFFFu && out.size() < 10; a += 4) out.push_back(dword(a));
    return out;
  }
  std::vector<u32> shown;
};

TEST_F(StructureCycle, ListsTypes4Then1Then2OfTheLocalSideAndShowsTheFirst) {
  add(0, 1, 2);
  add(1, 4, 2);
  add(2, 2, 2);
  add(3, 4, 1);      // another side's
  add(4, 1, 2, 0);   // out of use
  add(5, 3, 2);      // another type
  add(6, 4, 2);
  set_dword(structure(7) + StructureRecord::region, 0xFFFFFFFFu);
  set_byte(structure(7) + StructureRecord::type_index, 4);  // no region
  set_byte(L::keep_tracking_flag.address, 1);
  run(L::start_structure_cycle);
  // Type decides first and table index second: 1 and 6 have type 4, then comes 0 with type 1, then
  // 2 with type 2.
  EXPECT_EQ(listed(), (std::vector<u32>{structure(1), structure(6), structure(0), structure(2)}));
  EXPECT_EQ(get(L::structure_cycle_keep_view), 1);
  ASSERT_EQ(shown, std::vector<u32>{structure(1)});
  EXPECT_EQ(get(L::panel_structure_subject), structure(1));
  EXPECT_EQ(get(L::structure_cycle_active), 1);
  EXPECT_EQ(get(L::structure_cycle_cursor), L::structure_cycle_list + 4);
  // The view: 64 and 32 further than the scroll routine's target.
  EXPECT_EQ(get(L::scroll_target_x), 936);
  EXPECT_EQ(get(L::scroll_target_y), 468);
  EXPECT_EQ(get(L::structure_cycle_no_scroll), 0);
  EXPECT_EQ(calls_of(L::start_scroll_to_point).back().ebp, structure(1));
}

TEST_F(StructureCycle, CallingAgainCountsDownAndStepsOnToTheEnd) {
  add(0, 4, 2);
  add(1, 1, 2);
  run(L::start_structure_cycle);
  // A start while the cycle runs shows nothing itself and leaves the countdown at 4, so three runs
  // bring it to 1 and the fourth reaches 0 and steps.
  run(L::start_structure_cycle);
  EXPECT_EQ(get(L::panel_structure_countdown), 4u);
  for (int k = 0; k < 3; ++k) count_down_panel();
  EXPECT_EQ(shown.size(), 1u);
  count_down_panel();
  ASSERT_EQ(shown, (std::vector<u32>{structure(0), structure(1)}));
  // Once more: the list is used up and the cycle ends.
  run(L::start_structure_cycle);
  for (int k = 0; k < 4; ++k) count_down_panel();
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(get(L::structure_cycle_active), 0);
  EXPECT_EQ(get(L::panel_structure_subject), 0u);
}

TEST_F(StructureCycle, PassesOverStructuresThatChangedSinceTheListing) {
  for (u32 i = 0; i < 4; ++i) add(i, 4, 2);
  run(L::start_structure_cycle);
  // Each of the three structures still waiting fails for a different reason: a new owner, a zero
  // active word, a freed type.
  set_dword(structure(1) + StructureRecord::region, region(3));
  set_word(structure(2) + StructureRecord::active, 0);
  set_byte(structure(3) + StructureRecord::type_index, free_structure);
  // A single step passes all three, moving the cursor from list + 4 to the mark behind four
  // entries, 4 * 4 = 16.
  run(L::step_structure_cycle);
  EXPECT_EQ(shown, std::vector<u32>{structure(0)});
  EXPECT_EQ(get(L::structure_cycle_active), 0);
  // The cursor stays on the end mark.
  EXPECT_EQ(get(L::structure_cycle_cursor), L::structure_cycle_list + 16);
}

TEST_F(StructureCycle, NothingToShowEndsTheCycleAtOnce) {
  add(0, 4, 1);
  run(L::start_structure_cycle);
  EXPECT_TRUE(listed().empty());
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(calls_of(L::start_scroll_to_point).empty());
  EXPECT_EQ(get(L::structure_cycle_active), 0);
}

TEST_F(StructureCycle, TheLockEndsTheCycleWithoutShowing) {
  add(0, 4, 2);
  add(1, 4, 2);
  run(L::start_structure_cycle);
  // Structure 1 is still listed and unchanged, so only the lock can keep it from being shown.
  put(L::panel_lock_c, 1);
  run(L::step_structure_cycle);
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(get(L::structure_cycle_active), 0);
}

TEST_F(StructureCycle, TheOptionKeepsTheViewWhenTheStartStateSaysSo) {
  struct Case {
    bool option;
    u8 keep;
    bool scrolled;
    u8 no_scroll;
  };
  const Case cases[] = {{false, 1, true, 0}, {true, 0, true, 0}, {true, 1, false, 1}};
  for (const Case& k : cases) {
    shown.clear();
    // With the active flag cleared, each case builds its list anew and does not take the path of a
    // cycle already running.
    put(L::structure_cycle_active, 0);
    add(0, 4, 2);
    put(L::option_flags, k.option ? 0x40u : 0u);
    set_byte(L::keep_tracking_flag.address, k.keep);
    // 7 is a marker: a scroll would replace it with 936, so any other value means the view moved.
    put(L::scroll_target_x, 7);
    run(L::start_structure_cycle);
    EXPECT_EQ(get(L::scroll_target_x) != 7, k.scrolled) << k.option << int(k.keep);
    EXPECT_EQ(get(L::structure_cycle_no_scroll), k.no_scroll);
    EXPECT_EQ(shown.size(), 1u);
  }
}

TEST_F(StructureCycle, TheListKeepsRoomForItsEndMark) {
  // Twelve structures qualify, but nine entries fill bytes 0 to 35 and the mark takes 36 to 39.
  // All twelve would need 48 bytes and run over the active flag.
  for (u32 i = 0; i < 12; ++i) add(i, i < 6 ? 4 : 1, 2);
  set_dword(L::structure_cycle_list + 41, 0x5A5A5A5Au);  // what follows the active byte
  run(L::start_structure_cycle);
  EXPECT_EQ(listed().size(), 9u);
  EXPECT_EQ(dword(L::structure_cycle_list + 36), 0xFFFFFFFFu);
  EXPECT_EQ(get(L::structure_cycle_active), 1);
  EXPECT_EQ(dword(L::structure_cycle_list + 41), 0x5A5A5A5Au);
}

}  // namespace
}  // namespace kolv
