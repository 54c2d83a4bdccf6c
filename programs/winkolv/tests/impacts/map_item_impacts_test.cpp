// Impacts on map items over a synthetic map: the probes, the hit value, the
// destruction with its particles, blasts and terrain, and the objects tied
// to an item. Over both releases.
#include <gtest/gtest.h>

#include <vector>

#include "../core_services/release_harness.h"
#include "impacts/craters.h"
#include "impacts/map_item_impacts.h"
#include "map/map_area.h"
#include "object_geometry/map_item_record.h"

namespace kolv {
namespace {

// Runs the map-item impact routine of each release against one item placed at cell (20, 30), with
// the point lookup and the spawning calls stubbed. An impact probes for an item, takes the
// strength off its hit value and, when that destroys it, frees the record, changes terrain, sets
// off effects and releases tied objects. Tests prepare the record, its descriptor and the terrain
// cells, then check memory and the recorded calls. Destruction overwrites the record's first word,
// so a test that destroys the item repeatedly writes its x position again each time.
constexpr u32 source = 0x00300000;
constexpr u16 item_x = 16 * 20, item_y = 16 * 30;  // cell (20, 30)

template <class L>
class MapItemImpacts : public testing::ReleaseHarness<L> {
 protected:
  // Compared with the number of lookups recorded so far, so a test making several impacts calls
  // forget_calls before each one.
  int hit_probe = 0;  // the probe (0-3) that finds the item; -1 none
  // Sampled inside the blast stub, because both flags are back to 0 once the impact routine
  // returns.
  std::vector<u32> flags_during_blast;  // impacts_off << 8 | without_attacker

  void SetUp() override {
    this->stub(L::find_map_item_at_point_again, {.body = [this](CpuState& c) {
                 // The running call is already in the list, so subtracting 1 gives a zero-based
                 // probe number.
                 const int call = static_cast<int>(this->calls_of(L::find_map_item_at_point_again).size()) - 1;
                 c.cf = call == hit_probe;
                 // A miss leaves ESI one record past the end of the table, which a later test
                 // expects to find in scratch_pointer.
                 c.esi = c.cf ? item() : L::map_item_records + MAP_ITEM_COUNT * MAP_ITEM_RECORD_SIZE;
               }});
    for (const recomp::Routine r : {L::spawn_small_pieces, L::spawn_effects_forced, L::spawn_sounded_impact_debris,
                                    L::spawn_item_burst, L::spawn_blast_chunks, L::step_object_orders_saving_registers})
      this->stub(r);
    this->stub(L::apply_impact_at_point, {.body = [this](CpuState& c) {
                 flags_during_blast.push_back(recomp::get(c, L::map_item_impacts_off) << 8 |
                                              recomp::get(c, L::impact_without_attacker));
               }});
    // The record holds x at +0, y at +2, the descriptor pointer at +4 and the hit value at +15.
    // The descriptor's first word is the image number, and 1000 serves as a plain one.
    this->set_word(item(), item_x);
    this->set_word(item() + 2, item_y);
    this->set_dword(item() + 4, descriptor(0));
    this->set_byte(item() + 15, 100);
    this->set_word(descriptor(0), 1000);
  }
  // Index 12 matters: tied objects name their item by this number in byte +175.
  static constexpr u32 item() { return L::map_item_records + 12 * MAP_ITEM_RECORD_SIZE; }
  static constexpr u32 descriptor(u32 type) { return L::map_item_descriptors + type * MAP_ITEM_DESCRIPTOR_SIZE; }
  // One byte per cell, row after row. The tests treat the low seven bits as the terrain code and
  // bit 7 as a separate flag that must survive changes.
  static constexpr u32 cell(u32 column, u32 row) { return terrain_layer<L>() + row * MAP_COLUMNS + column; }
  // The default point lies 4 left of and 16 above the item, so the first probe, at +4 and +16,
  // lands exactly on the item's position.
  void impact(u8 strength, u16 x = item_x - 4, u16 y = item_y - 16) {
    this->t.poison_registers();
    // The marked upper halves show whether the routine works on the low words only; the strength
    // travels in DL.
    this->t.c.eax = 0xAAAA0000u | x;
    this->t.c.ebx = 0xBBBB0000u | y;
    this->t.c.edx = 0x12345600u | strength;
    this->t.c.ebp = source;
    before = this->t.c;
    this->run(L::apply_impact_to_tile);
  }
  // After a full run EAX and EBX come back as the bare 16-bit coordinates, their upper halves
  // cleared, while the other registers must be as before.
  void expect_registers() {
    EXPECT_EQ(this->t.c.eax, before.eax & 0xFFFF);
    EXPECT_EQ(this->t.c.ebx, before.ebx & 0xFFFF);
    this->expect_registers_kept(before, testing::kept_registers::eax | testing::kept_registers::ebx);
  }
  bool destroyed() { return this->word(item()) == free_map_item; }
  // An impact that takes the item's last hit points.
  void kill() {
    this->set_byte(item() + 15, 100);
    impact(100);
  }
  CpuState before;
};
TYPED_TEST_SUITE(MapItemImpacts, testing::Releases);

TYPED_TEST(MapItemImpacts, NothingWhileMapItemImpactsAreOff) {
  using L = TypeParam;
  this->put(L::map_item_impacts_off, 1);
  this->impact(200);
  // The early exit comes before the first probe, so here even the upper halves of EAX and EBX are
  // kept, unlike in expect_registers.
  this->expect_registers_kept(this->before);
  EXPECT_TRUE(this->t.calls().empty());
  EXPECT_EQ(this->byte(TestFixture::item() + 15), 100u);
}

TYPED_TEST(MapItemImpacts, ProbesInOrderUntilOneHits) {
  using L = TypeParam;
  // The probes form a 2 by 2 square with a 16-unit step, x changing first.
  const u32 points[][2] = {{4, 16}, {20, 16}, {4, 32}, {20, 32}};
  for (const int hit : {0, 2, 3, -1}) {
    this->t.forget_calls();
    this->hit_probe = hit;
    // Strength 10 takes the value from 100 to 70 over the three hits, so the item lasts through
    // the loop.
    this->impact(10, 500, 600);
    const auto probes = this->calls_of(L::find_map_item_at_point_again);
    // A hit ends the search: hit 2 means three lookups, while no hit means all four.
    ASSERT_EQ(probes.size(), hit < 0 ? 4u : static_cast<u32>(hit + 1));
    for (u32 i = 0; i < probes.size(); ++i) {
      EXPECT_EQ(probes[i].eax & 0xFFFF, 500 + points[i][0]);
      EXPECT_EQ(probes[i].ebx & 0xFFFF, 600 + points[i][1]);
    }
    EXPECT_EQ(this->calls_of(L::spawn_small_pieces).size(), hit < 0 ? 0u : 1u);
    // The pointer is stored even when nothing was found, and is then the address past the last
    // record.
    EXPECT_EQ(this->get(L::scratch_pointer),
              hit < 0 ? L::map_item_records + MAP_ITEM_COUNT * MAP_ITEM_RECORD_SIZE : TestFixture::item());
    this->expect_registers();
  }
}

TYPED_TEST(MapItemImpacts, HitValueByteDecidesDestruction) {
  using L = TypeParam;
  struct Case {
    u8 value, strength;
    bool outright;
    u8 left;
    bool destroyed;
  };
  // The subtraction wraps as a byte, and a result of zero or with bit 7 set destroys the item. 100
  // - 101 gives 255, destroyed; 5 - 250 gives 11, so the item survives a much stronger hit. The
  // outright flag destroys without touching the value, which stays 100.
  const Case cases[] = {{100, 30, false, 70, false}, {100, 100, false, 0, true}, {100, 101, false, 255, true},
                        {5, 250, false, 11, false},  {0, 0, false, 0, true},     {100, 1, true, 100, true}};
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->set_word(TestFixture::item(), item_x);
    this->set_byte(TestFixture::item() + 15, k.value);
    this->put(L::destroy_map_item_outright, k.outright);
    this->impact(k.strength);
    EXPECT_EQ(this->byte(TestFixture::item() + 15), k.left) << int{k.value} << "-" << int{k.strength};
    EXPECT_EQ(this->destroyed(), k.destroyed);
    // The small pieces appear for any hit, the forced effects only on destruction.
    EXPECT_EQ(this->calls_of(L::spawn_small_pieces).size(), 1u);
    EXPECT_EQ(this->calls_of(L::spawn_effects_forced).size(), k.destroyed ? 1u : 0u);
    this->expect_registers();
  }
}

TYPED_TEST(MapItemImpacts, ParticlesByDetailLevel) {
  using L = TypeParam;
  struct Case {
    u8 level;
    u32 count;
  };
  // Of 0xFE only the low bits may reach the draw flags, giving 2.
  this->set_byte(source + 98, 0xFE);
  // The count doubles with each level, 8, 16, 32, 64, and levels above 3 are held at 64.
  for (const Case& k : {Case{0, 8}, Case{1, 16}, Case{2, 32}, Case{3, 64}, Case{200, 64}}) {
    this->t.forget_calls();
    this->set_word(TestFixture::item(), item_x);
    this->put(L::effects_detail_level, k.level);
    this->kill();
    const auto hits = this->calls_of(L::spawn_small_pieces);
    const auto pieces = this->calls_of(L::spawn_effects_forced);
    ASSERT_EQ(hits.size(), 1u);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(hits[0].ecx, k.count);
    EXPECT_EQ(pieces[0].ecx, k.count);
  }
  EXPECT_EQ(this->get(L::effect_param_image), L::map_item_destruction_particles);
  EXPECT_EQ(this->get(L::effect_param_flags), 12);
  EXPECT_EQ(this->get(L::effect_param_draw_flags), 2) << "low bits of the caller's +98";
  EXPECT_EQ(this->get(L::effect_param_last_frame), 5);
  // With the default impact point (316, 464) the effect point comes to (162, 384).
  EXPECT_EQ(this->get(L::effect_point_x), static_cast<u16>(item_x - 4 - 154));
  EXPECT_EQ(this->get(L::effect_point_y), static_cast<u16>(item_y - 16 - 80));
}

TYPED_TEST(MapItemImpacts, BlastKindsExplodeWithMapItemImpactsOff) {
  using L = TypeParam;
  struct Case {
    u16 image;
    u32 count;
  };
  // Image 999 is the control: the item is destroyed, but there is no blast, no chunks and no
  // terrain change.
  for (const Case& k : {Case{L::small_blast_item_image, 10}, Case{L::large_blast_item_image, 20}, Case{999, 0}}) {
    this->t.forget_calls();
    this->flags_during_blast.clear();
    this->set_word(TestFixture::item(), item_x);
    this->set_word(TestFixture::descriptor(0), k.image);
    // Bit 7 is set beforehand to prove that writing rubble replaces only the terrain code.
    this->set_byte(TestFixture::cell(20, 30), 0x80 | 3);
    this->kill();
    const auto blasts = this->calls_of(L::apply_impact_at_point);
    const auto chunks = this->calls_of(L::spawn_blast_chunks);
    ASSERT_EQ(blasts.size(), k.count ? 1u : 0u);
    ASSERT_EQ(chunks.size(), k.count ? 1u : 0u);
    EXPECT_EQ(this->byte(TestFixture::cell(20, 30)), k.count ? 0x80 | TERRAIN_RUBBLE : 0x80 | 3);
    if (k.count == 0) continue;
    // The blast is centred 16 up and left of the item's position, at (304, 464), not on the point
    // of impact.
    EXPECT_EQ(blasts[0].eax & 0xFFFF, item_x - 16u);
    EXPECT_EQ(blasts[0].ebx & 0xFFFF, item_y - 16u);
    // DL is replaced by 0x7F for the blast, while the upper 24 bits are still the caller's.
    EXPECT_EQ(blasts[0].edx, 0x1234567Fu);
    EXPECT_EQ(blasts[0].ecx, k.count);
    EXPECT_EQ(blasts[0].esi, TestFixture::item());
    EXPECT_EQ(blasts[0].ebp, source);
    // Both flags are 1 during the single blast. With map_item_impacts_off set, an impact routine
    // entered from the blast returns at once, so a blast cannot start another through this path.
    EXPECT_EQ(this->flags_during_blast, std::vector<u32>{0x0101});
    EXPECT_EQ(this->get(L::map_item_impacts_off), 0);
    EXPECT_EQ(this->get(L::impact_without_attacker), 0);
    EXPECT_EQ(chunks[0].ecx, k.count);
    const auto order = this->calls();
    // The blast must be applied before its chunks are spawned.
    EXPECT_LT(std::find(order.begin(), order.end(), L::apply_impact_at_point.address),
              std::find(order.begin(), order.end(), L::spawn_blast_chunks.address));
    this->expect_registers();
  }
}

TYPED_TEST(MapItemImpacts, SingleCellKindsLeaveRubbleAndTheirExtraEffect) {
  using L = TypeParam;
  struct Case {
    u8 kind;
    u8 rule;
    u16 image;
    u32 rubble_row;
    bool extra, burst;
  };
  // Bit 2 of the kind leaves rubble in one cell, bit 1 moves that cell one row down, and bit 3
  // adds the sounded debris. The burst needs bit 3, the rule byte and the burst image together:
  // the third case lacks the image, the last one the rule.
  const Case cases[] = {{4, 0, 1000, 30, false, false},
                        {4 | 2, 0, 1000, 31, false, false},
                        {4 | 8, 1, 1000, 30, true, false},
                        {4 | 8 | 2, 1, L::burst_item_image, 31, true, true},
                        {4 | 8, 0, L::burst_item_image, 30, true, false}};
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->set_word(TestFixture::item(), item_x);
    this->set_word(TestFixture::item() + 32, 0x4321);
    this->set_byte(TestFixture::descriptor(0) + 18, k.kind);
    this->set_word(TestFixture::descriptor(0), k.image);
    this->put(L::level_rule_byte, k.rule);
    // The two candidate cells start with the same code but differ in bit 7, so the untouched one
    // must still read 5.
    this->set_byte(TestFixture::cell(20, 30), 0x80 | 5);
    this->set_byte(TestFixture::cell(20, 31), 5);
    this->kill();
    const u32 other = k.rubble_row == 30 ? 31 : 30;
    EXPECT_EQ(this->byte(TestFixture::cell(20, k.rubble_row)) & 0x7F, TERRAIN_RUBBLE) << int{k.kind};
    EXPECT_EQ(this->byte(TestFixture::cell(20, other)) & 0x7F, 5u) << int{k.kind};
    EXPECT_EQ(this->byte(TestFixture::cell(20, 30)) & 0x80, 0x80u);
    EXPECT_EQ(this->get(L::working_point_z), k.image);
    // The word at +32 of the record is copied out during destruction.
    EXPECT_EQ(this->get(L::destroyed_map_item_word32), 0x4321);
    const auto extra = this->calls_of(L::spawn_sounded_impact_debris);
    ASSERT_EQ(extra.size(), k.extra ? 1u : 0u);
    EXPECT_EQ(this->calls_of(L::spawn_item_burst).size(), k.burst ? 1u : 0u);
    if (!k.extra) continue;
    EXPECT_EQ(extra[0].ecx, 1u);
    // The working point follows the rubble row: 16 * 30 - 8 = 472, or 488 for row 31.
    EXPECT_EQ(this->get(L::working_point_y), 16 * k.rubble_row - 8);
    // The effect point does not follow the rubble row; it is (160, 388) for both rows.
    EXPECT_EQ(this->get(L::effect_point_x), static_cast<u16>(item_x - 160));
    EXPECT_EQ(this->get(L::effect_point_y), static_cast<u16>(item_y - 92));
  }
}

TYPED_TEST(MapItemImpacts, RestoringTypesPutTheirSavedCodesBack) {
  using L = TypeParam;
  // Code 28 comes back as 22, with or without bit 7. Bit 7 of a saved byte is ignored, so 0x85
  // restores as 5.
  const u8 saved[] = {28, 0x85, 3, 0x1C | 0x80};
  for (u32 i = 0; i < 4; ++i) this->set_byte(TestFixture::item() + 20 + i, saved[i]);
  this->set_dword(TestFixture::item() + 4, TestFixture::descriptor(24));
  // The four saved bytes belong to these cells in this order: left to right, then the next row.
  const u32 cells[] = {TestFixture::cell(20, 30), TestFixture::cell(21, 30), TestFixture::cell(20, 31),
                       TestFixture::cell(21, 31)};
  for (const bool keep : {true, false}) {
    this->t.forget_calls();
    this->set_word(TestFixture::item(), item_x);
    for (const u32 at : cells) this->set_byte(at, 0x80 | 9);
    // This cell alone lacks bit 7, which shows that the restored cell takes that bit from the map
    // and not from the saved byte.
    this->set_byte(cells[1], 9);
    // With the keep flag on, the item is still destroyed but the four cells stay as they were.
    this->put(L::keep_map_item_terrain, keep);
    this->kill();
    const u8 expected[] = {0x80 | 22, 5, 0x80 | 3, 0x80 | 22};
    for (u32 i = 0; i < 4; ++i)
      EXPECT_EQ(this->byte(cells[i]), keep ? (i == 1 ? 9 : 0x80 | 9) : expected[i]) << keep << i;
  }
}

TYPED_TEST(MapItemImpacts, DestroyedItemReleasesItsTiedObjects) {
  using L = TypeParam;
  this->set_dword(TestFixture::item() + 4, TestFixture::descriptor(31));
  struct Object {
    u16 id;
    u8 item, state, flags135;
    bool released;
  };
  // An object is released when byte +175 names item 12 and either its state is 62 or bit 0x20 of
  // flags135 is set. 0xDF has every bit but that one, so object 3 stays. Object 4 meets both
  // conditions but names item 11.
  const Object objects[] = {{1, 12, 62, 0, true}, {2, 12, 5, 0x20, true}, {3, 12, 5, 0xDF, false},
                            {4, 11, 62, 0x20, false}, {240, 12, 62, 0, true}};
  for (const Object& o : objects) {
    this->set_byte(this->record(o.id) + 175, o.item);
    this->set_byte(this->record(o.id) + ObjectRecord::state, o.state);
    this->set_byte(this->record(o.id) + ObjectRecord::flags135, o.flags135);
  }
  this->kill();
  const auto steps = this->calls_of(L::step_object_orders_saving_registers);
  std::vector<u32> released;
  for (const auto& s : steps) released.push_back(s.ebp);
  std::vector<u32> expected;
  for (const Object& o : objects)
    if (o.released) expected.push_back(this->record(o.id));
  // Comparing whole lists also fixes the order, by rising object id, and allows one step call for
  // each released object.
  EXPECT_EQ(released, expected);
  // A released object's kind becomes 255; the others keep the 0 they had.
  for (const Object& o : objects) EXPECT_EQ(this->byte(this->record(o.id) + ObjectRecord::kind), o.released ? 255 : 0);
  this->expect_registers();
}

TYPED_TEST(MapItemImpacts, BlockedCellsAroundTheItemTurnToRubbleAndCount) {
  using L = TypeParam;
  // Starting from 7 shows that the counter is added to, not set: three blocked cells make 10.
  this->put(L::cleared_blocked_cells, 7);
  this->set_byte(TestFixture::cell(20, 30), 0x80 | 28);
  // Code 27 is a near miss inside the item's 2 by 2 square and must be neither changed nor
  // counted.
  this->set_byte(TestFixture::cell(21, 30), 27);
  this->set_byte(TestFixture::cell(20, 31), 28);
  this->set_byte(TestFixture::cell(21, 31), 0x80 | 28);
  // This cell is blocked too, but one column outside the square, so it stays 28.
  this->set_byte(TestFixture::cell(22, 30), 28);
  this->kill();
  EXPECT_EQ(this->get(L::cleared_blocked_cells), 10u);
  EXPECT_EQ(this->byte(TestFixture::cell(20, 30)), 0x80 | 22);
  EXPECT_EQ(this->byte(TestFixture::cell(21, 30)), 27);
  EXPECT_EQ(this->byte(TestFixture::cell(20, 31)), 22);
  EXPECT_EQ(this->byte(TestFixture::cell(21, 31)), 0x80 | 22);
  EXPECT_EQ(this->byte(TestFixture::cell(22, 30)), 28);
  // The position is kept in these fields because freeing the record overwrites its x word.
  EXPECT_EQ(this->get(L::destroyed_map_item_x), item_x);
  EXPECT_EQ(this->get(L::destroyed_map_item_y), item_y);
}

TYPED_TEST(MapItemImpacts, RestoreSavedTerrainCell) {
  using L = TypeParam;
  struct Case {
    u8 saved, cell, after, al;
  };
  // The new cell is the saved code without bit 7, 28 turned into 22, joined with the cell's own
  // bit 7. Saved 4 over 0xFF gives 0x84, while AL returns the bare code 4.
  const Case cases[] = {{28, 0x80, 0x80 | 22, 22}, {0x9C, 0, 22, 22}, {0x85, 0x17, 5, 5}, {4, 0xFF, 0x84, 4}};
  const u32 at = TestFixture::cell(1, 1);
  for (const Case& k : cases) {
    this->set_byte(0x00320000, k.saved);
    this->set_byte(at, k.cell);
    this->t.poison_registers();
    this->t.c.edx = 0x00320000;
    this->t.c.esi = at;
    const CpuState before = this->t.c;
    this->run(L::restore_saved_terrain_cell);
    EXPECT_EQ(this->byte(at), k.after);
    // ESI moves on to the next cell, but EDX is kept, so a caller restoring several cells must
    // advance the saved pointer itself.
    EXPECT_EQ(this->t.c.esi, at + 1);
    EXPECT_EQ(this->t.c.eax, (before.eax & 0xFFFFFF00u) | k.al);
    this->expect_registers_kept(before, testing::kept_registers::eax | testing::kept_registers::esi);
  }
}

}  // namespace
}  // namespace kolv
