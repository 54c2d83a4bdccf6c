// The panel's unit scene, over both releases.
#include <gtest/gtest.h>

#include <vector>

#include "object_types_fixture.h"

namespace kolv {
namespace {

// Runs draw_panel_unit_scene for one unit kind at a time and checks the scene object, its order
// record and the draw list it leaves in memory. SetUp replaces the three drawing routines with
// stubs that take a Seen snapshot during the call, because the shade flag, the scene flag and the
// list ends are put back before the routine returns. Each show call makes one run and checks what
// holds for every kind; the tests then read seen and memory. Memory persists between show calls,
// so animation steps carry over unless a test resets them.
template <class L>
class UnitScene : public ObjectTypesHarness<L> {
 protected:
  static constexpr u32 o = L::scene_object;
  static constexpr u32 order = L::scene_order_record;

  void SetUp() override {
    // The drawing routines record the state they see.
    this->stub(L::draw_object_picture, keeping(kept::none, [this](CpuState& c) { seen.push_back(see(c)); }));
    this->stub(L::draw_object_to_sprite_list, keeping(kept::none, [this](CpuState& c) { seen.push_back(see(c)); }));
    this->stub(L::draw_sprite_draw_list, keeping(kept::none, [this](CpuState& c) { seen.push_back(see(c)); }));
    // Some entries left in both lists.
    this->put(L::sprite_draw_list_end, L::sprite_draw_list + 40);
    // Both ends start 40 bytes in, so that the check for emptied lists in show has something to
    // prove. Only the first show of a test starts this way, since its run empties them.
    this->put(L::sprite_part_area_end, L::sprite_part_area + 40);
    this->put(L::local_player_side, 6);  // drawn as side 2
    for (u32 kind = 0; kind < 40; ++kind) {
      this->set_dword(L::scene_offset_table + 8 * kind, 10);
      this->set_dword(L::scene_offset_table + 8 * kind + 4, static_cast<u32>(-4));
    }
  }
  struct Seen {
    u32 address, edi, ebp, esi;
    u8 shade, scene_flag;
    u32 list_end;
  };
  Seen see(CpuState& c) {
    // Relies on a call being recorded before its stub body runs: the last record is then the
    // drawing call in progress.
    const auto& call = this->t.calls().back();
    return {call.address, call.edi, call.ebp, call.esi, recomp::get(c, L::fixed_shade_flag),
            recomp::get(c, L::panel_scene_flag), recomp::get(c, L::sprite_draw_list_end)};
  }
  void show(u8 kind, u8 producing = 3) {
    const u32 s = this->place_structure(0, 2, 0, producing);
    seen.clear();
    this->t.c.eax = 100;
    this->t.c.ebx = 50;
    this->t.c.ebp = s;
    // The upper half holds junk: kind 9 arrives as 0xAAAA0009, so a routine that indexed by the
    // whole register would miss the offset table.
    this->t.c.edx = 0xAAAA0000 | kind;
    this->run(L::draw_panel_unit_scene);
    EXPECT_EQ(this->t.c.eax, 100u);
    EXPECT_EQ(this->t.c.ebx, 50u);
    EXPECT_EQ(this->t.c.ebp, s);
    EXPECT_EQ(this->get(L::fixed_shade_flag), 0);
    EXPECT_EQ(this->get(L::sprite_draw_list_end), L::sprite_draw_list);
    EXPECT_EQ(this->get(L::sprite_part_area_end), L::sprite_part_area);
  }
  std::vector<Seen> seen;
};
TYPED_TEST_SUITE(UnitScene, Releases);

TYPED_TEST(UnitScene, StandingUnitIsPreparedAtThePanelPoint) {
  using L = TypeParam;
  this->show(9);
  ASSERT_EQ(this->seen.size(), 2u);
  EXPECT_EQ(this->seen[0].address, L::draw_object_picture.address);
  EXPECT_EQ(this->seen[0].edi, L::sprite_draw_list + 4);
  EXPECT_EQ(this->seen[0].ebp, this->o);
  EXPECT_EQ(this->seen[0].esi, this->o);
  EXPECT_EQ(this->seen[0].list_end, L::sprite_draw_list) << "the lists are emptied first";
  EXPECT_EQ(this->seen[1].address, L::draw_sprite_draw_list.address);
  // The point passed in was (100, 50), so the entry lands 29 to the right and 25 below it. These
  // two words fill the first 4 bytes of the list, which is why edi above points at list + 4.
  EXPECT_EQ(this->word(L::sprite_draw_list), 129);
  EXPECT_EQ(this->word(L::sprite_draw_list + 2), 75);
  EXPECT_EQ(this->dword(this->o + ObjectRecord::queued_record), this->order);
  EXPECT_EQ(this->byte(this->o + ObjectRecord::kind), 9);
  EXPECT_EQ(this->byte(this->o + ObjectRecord::flags98), 2);
  EXPECT_EQ(this->byte(this->o + 57), 6);
  EXPECT_EQ(this->word(this->order + 8), 100);
  EXPECT_EQ(this->byte(this->order + 25), 255);
}

TYPED_TEST(UnitScene, StandingFramesRunZeroOneTwo) {
  using L = TypeParam;
  // 5 lies outside the cycle and the first run brings it back to 0; each later run continues from
  // the counter the previous one left.
  this->set_byte(this->o + ObjectRecord::frame_counter, 5);
  std::vector<u8> frames;
  for (int i = 0; i < 5; ++i) {
    this->show(9);
    frames.push_back(this->byte(this->o + ObjectRecord::frame_counter));
  }
  EXPECT_EQ(frames, (std::vector<u8>{0, 1, 2, 0, 1}));
  // Other standing kinds turn their order record only in phase 0 of an odd frame.
  struct Case {
    u16 phase;
    u8 parity, facing;
  };
  for (const Case k : {Case{0, 1, 7}, Case{0, 0, 0}, Case{1, 1, 0}}) {
    // Cleared for each case, or the 7 that the first case leaves would show up in the two that
    // expect no turn.
    this->set_byte(this->order + 21, 0);
    this->put(L::frame_phase_word, k.phase);
    this->put(L::frame_parity_toggle, k.parity);
    this->show(9);
    EXPECT_EQ(this->byte(this->order + 21), k.facing) << k.phase << " " << int(k.parity);
  }
}

TYPED_TEST(UnitScene, WorkerAnimationRunsUpAndDown) {
  using L = TypeParam;
  struct Case {
    u8 before, after;
  };
  // Bit 0x40 marks the downward run: the count climbs 1 to 6, becomes 7 with the bit set (0x47),
  // then falls to 0x41, where the bit is dropped and 1 starts the climb again.
  for (const Case k : {Case{6, 0x47}, Case{0x47, 0x46}, Case{0x41, 1}, Case{1, 2}}) {
    this->set_byte(this->o + 150, k.before);
    this->show(36);
    EXPECT_EQ(this->byte(this->o + 150), k.after) << int(k.before);
    EXPECT_EQ(this->byte(this->order + 21), 2);
  }
  this->put(L::frame_parity_toggle, 1);
  this->set_byte(this->o + 150, 3);
  this->show(36);
  EXPECT_EQ(this->byte(this->o + 150), 3) << "held in odd frames";
}

TYPED_TEST(UnitScene, MovingUnitsTurnAndRunTheirState) {
  using L = TypeParam;
  this->put(L::camera_x, 1000);
  this->put(L::camera_y, 2000);
  struct Case {
    u8 kind, state;
  };
  for (const Case k : {Case{5, 4}, Case{21, 50}, Case{22, 51}, Case{23, 52}}) {
    // Each kind starts again from 0, and one turn steps it back to 7. The second show below does
    // not reset it, so a turn in the odd frame would be seen as a change from 7.
    this->set_byte(this->o + 57, 0);
    this->put(L::frame_phase_word, 0);
    this->put(L::frame_parity_toggle, 0);
    this->show(k.kind);
    ASSERT_EQ(this->seen.size(), 2u);
    EXPECT_EQ(this->seen[0].address, L::draw_object_to_sprite_list.address);
    EXPECT_EQ(this->seen[0].scene_flag, 1);
    EXPECT_EQ(this->get(L::panel_scene_flag), 0);
    EXPECT_EQ(this->byte(this->o + ObjectRecord::state), k.state);
    // Moving units are placed in map coordinates: the panel point (129, 75) of the standing case
    // plus the camera at (1000, 2000).
    EXPECT_EQ(this->word(this->o + ObjectRecord::x), 1129);
    EXPECT_EQ(this->word(this->o + ObjectRecord::y), 2075);
    EXPECT_EQ(this->byte(this->o + 57), 7);
    EXPECT_EQ(this->dword(this->o + 16), L::panel_scene_cell);
    EXPECT_EQ(this->byte(this->o + ObjectRecord::mode), 2);
    EXPECT_NE(this->byte(this->o + ObjectRecord::flags103) & 4, 0);
    // No turn in an odd frame.
    this->put(L::frame_parity_toggle, 1);
    this->show(k.kind);
    EXPECT_EQ(this->byte(this->o + 57), 7);
  }
}

TYPED_TEST(UnitScene, NothingInProductionDrawsInTheFixedShade) {
  this->show(9, no_type);
  ASSERT_EQ(this->seen.size(), 2u);
  EXPECT_EQ(this->seen[0].shade, 1);
  EXPECT_EQ(this->seen[1].shade, 1);
  this->show(9, 4);
  // The same kind with something in production draws unshaded, so the shade depends on the
  // structure and not on the kind.
  EXPECT_EQ(this->seen[1].shade, 0);
}

}  // namespace
}  // namespace kolv
