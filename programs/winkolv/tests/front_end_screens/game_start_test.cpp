// The game start's routines: the half-size terrain map (block codes, map
// sizes from 1 x 1 to 200 x 200, the Windows entry inside the frame set-up),
// the side a placed object takes from its placement record, and the
// Windows release's side start records with the slot variants after them.
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "core_services/object_record.h"
#include "front_end_screens/game_start.h"
#include "map/map_area.h"

namespace kolv::testing {
namespace {

namespace kept = recomp::testing::kept_registers;

template <class L>
class Harness : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
};

// ---------------------------------------------------------------- half map

template <class L>
class HalfMap : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  static constexpr u32 buffer = 0x00700000;
  static constexpr u32 buffer_room = 0x2000;
  static constexpr u8 untouched = 0xEE;

  HalfMap() {
    this->put(L::half_terrain_map_address, buffer);
    // Each code shows as 100 + its code, so the table entry names the code.
    for (u32 v = 0; v < 256; ++v) this->set_byte(L::overview_terrain_table + v, (100 + v) & 0xFF);
    recomp::fill_guest(this->t.c, buffer, untouched, buffer_room);
  }
  void size(u16 width, u16 height) {
    this->put(L::map_width_tiles, width);
    this->put(L::map_height_tiles, height);
  }
  static constexpr u32 cell(u32 x, u32 y) { return terrain_layer<L>() + MAP_COLUMNS * y + x; }
  void block(u32 bx, u32 by, u8 p, u8 q, u8 r, u8 t) {
    this->set_byte(cell(2 * bx, 2 * by), p);
    this->set_byte(cell(2 * bx + 1, 2 * by), q);
    this->set_byte(cell(2 * bx, 2 * by + 1), r);
    this->set_byte(cell(2 * bx + 1, 2 * by + 1), t);
  }
  // Runs the routine with poisoned registers and expects EBP back.
  void build() {
    this->t.poison_registers();
    const u32 ebp = this->t.c.ebp;
    this->run(L::build_half_size_terrain_map);
    EXPECT_EQ(this->t.c.ebp, ebp);
  }
};

template <class L>
class HalfMapTest : public ::testing::Test {};
TYPED_TEST_SUITE(HalfMapTest, Releases);

TYPED_TEST(HalfMapTest, EachBlockTakesItsCodeByTheFixedPriority) {
  using L = TypeParam;
  struct Case {
    u8 p, q, r, t, code;
  };
  const Case cases[] = {
      {3, 3, 7, 7, 3},      // the pair p = q comes first
      {3, 7, 7, 3, 7},      // q = r
      {3, 7, 5, 3, 3},      // p = t
      {3, 7, 5, 9, 3},      // no pair: p
      {4, 9, 9, 4, 9},      // q = r before p = t
      {4, 9, 7, 4, 4},      // p = t
      {4, 9, 7, 7, 7},      // r = t
      {1, 2, 3, 5, 1},      // nothing agrees
      {4, 9, 3, 9, 9},      // q = t
      {4, 9, 4, 3, 4},      // p = r
      {3, 24, 3, 3, 24},    // 24 beats the pair of threes
      {25, 11, 3, 3, 25},   // 25 beats 11
      {25, 24, 1, 2, 24},   // q is tested first
      {3, 3, 3, 25, 25},    // 25 anywhere wins
      {11, 3, 3, 3, 11},    // 11 in p beats the pair
      {3, 4, 11, 5, 11},    // 11 in r
      {3, 5, 7, 11, 3},     // 11 in t alone does not count: no pair, p
      {3, 5, 11, 11, 11},   // ... but the pair r = t leads there
      {0x98, 3, 3, 3, 24},  // the flag bit is cleared: 0x98 counts as 24
      {0x83, 3, 7, 9, 3},   // 0x83 and 3 are a pair
  };
  for (const Case& k : cases) {
    HalfMap<L> h;
    h.size(2, 2);
    h.block(0, 0, k.p, k.q, k.r, k.t);
    h.build();
    EXPECT_EQ(h.byte(HalfMap<L>::buffer), 100 + k.code)
        << +k.p << ", " << +k.q << ", " << +k.r << ", " << +k.t;
    EXPECT_EQ(h.byte(HalfMap<L>::buffer + 1), HalfMap<L>::untouched);
    EXPECT_EQ(half_map_block_code(k.p & 0x7F, k.q & 0x7F, k.r & 0x7F, k.t & 0x7F), k.code);
  }
}

TYPED_TEST(HalfMapTest, AMapNarrowerOrLowerThanTwoCellsGivesNothing) {
  using L = TypeParam;
  const std::pair<u16, u16> sizes[] = {{1, 1}, {0, 0}, {1, 128}, {128, 1}, {0, 64}};
  for (const auto& [w, h] : sizes) {
    HalfMap<L> m;
    m.size(w, h);
    m.t.poison_registers();
    const CpuState before = m.t.c;
    m.run(L::build_half_size_terrain_map);
    m.expect_registers_kept(before);
    for (u32 k = 0; k < 16; ++k) EXPECT_EQ(m.byte(HalfMap<L>::buffer + k), HalfMap<L>::untouched) << w << "x" << h;
  }
}

TYPED_TEST(HalfMapTest, FullAndOversizedMapsFillTheSixtyFourSquareBufferRowByRow) {
  using L = TypeParam;
  for (const u16 edge : {u16{128}, u16{200}}) {
    HalfMap<L> m;
    m.size(edge, edge);
    // Block (x, y) holds the code (x + 2y) mod 100 in p, and junk elsewhere.
    for (u32 y = 0; y < 64; ++y)
      for (u32 x = 0; x < 64; ++x) m.block(x, y, (x + 2 * y) % 100 + 1, 101 + (x % 3), 105 + (y % 3), 109);
    m.build();
    for (u32 y = 0; y < 64; ++y)
      for (u32 x = 0; x < 64; ++x)
        ASSERT_EQ(m.byte(HalfMap<L>::buffer + 64 * y + x), (100 + (x + 2 * y) % 100 + 1) & 0xFF)
            << edge << ": " << x << ", " << y;
    EXPECT_EQ(m.byte(HalfMap<L>::buffer + 4096), HalfMap<L>::untouched) << edge;
  }
}

TYPED_TEST(HalfMapTest, AnOddSizeDropsTheLastColumnAndRow) {
  using L = TypeParam;
  HalfMap<L> m;
  m.size(5, 3);
  m.block(0, 0, 1, 2, 3, 5);
  m.block(1, 0, 6, 7, 8, 9);
  m.block(2, 0, 20, 20, 20, 20);  // the fifth column belongs to no block
  m.block(0, 1, 30, 30, 30, 30);  // nor does the third row
  m.build();
  EXPECT_EQ(m.byte(HalfMap<L>::buffer), 101);
  EXPECT_EQ(m.byte(HalfMap<L>::buffer + 1), 106);
  EXPECT_EQ(m.byte(HalfMap<L>::buffer + 2), HalfMap<L>::untouched);
}

TEST(HalfMapInsideFrame, ReadsThePortThenRunsOnWithTheFrameItFinds) {
  using L = Win;
  HalfMap<L> m;
  m.size(128, 128);  // not read by this entry
  m.block(0, 0, 1, 2, 3, 5);
  m.block(1, 0, 6, 7, 8, 9);
  m.block(0, 1, 12, 12, 3, 4);
  m.block(1, 1, 14, 13, 14, 5);
  // A caller's frame: its EBP just below the return address, the saved EBP
  // there, its locals saying 2 columns and 2 rows.
  const u32 entry_esp = recomp::testing::initial_stack_pointer - 4;
  const u32 frame = entry_esp - 4;
  m.set_dword(frame, 0x12345678);
  m.set_dword(frame - 4, 2);
  m.set_dword(frame - 8, 2);
  m.t.c.ebp = frame;
  m.t.c.edx = 0x3C8;
  m.t.script_port(0x3C8, {0x5A});
  m.t.c.eax = 0xAABBCCDD;
  ASSERT_TRUE(m.t.run(L::build_half_size_terrain_map_inside_frame.address));
  EXPECT_EQ(m.t.c.esp, recomp::testing::initial_stack_pointer);
  EXPECT_EQ(m.t.c.ebp, 0x12345678u);
  ASSERT_EQ(m.t.ports().size(), 1u);
  EXPECT_EQ(m.t.ports()[0].port, 0x3C8);
  // Two rows of two, with no gap between the rows.
  const u8 expected[] = {101, 106, 112, 114};
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(m.byte(HalfMap<L>::buffer + k), expected[k]) << k;
  EXPECT_EQ(m.byte(HalfMap<L>::buffer + 4), HalfMap<L>::untouched);
}

// ---------------------------------------------------------- placement side

template <class L>
class PlacementSideTest : public ::testing::Test {};
TYPED_TEST_SUITE(PlacementSideTest, Releases);

TYPED_TEST(PlacementSideTest, ThePlacementRecordGivesTheSideOnlyOutsideLinkGamesForCode120) {
  using L = TypeParam;
  struct Case {
    u8 disabled, link, code;
    u32 index;
    u8 record_byte, side_flags;  // the record's byte +8; the object's +49 after
  };
  const Case cases[] = {
      {0, 0, 120, 120, 1, 0x05},  // record 0: side 1, targetable
      {0, 0, 120, 123, 6, 0x06},  // record 3: 6 gives side 2 with bit 2 (6)
      {0, 0, 120, 121, 255, 0x07},
      {0, 0, 120, 122, 0, 0x04},
      {0, 1, 120, 120, 1, 0xC4},  // link up: the side the set-up gave stays
      {1, 0, 120, 120, 1, 0xC4},  // disabled
      {0, 0, 119, 120, 1, 0xC4},  // another set-up code
  };
  constexpr u32 object = 0x00710000;
  for (const Case& k : cases) {
    Harness<L> h;
    h.put(L::placement_sides_disabled, k.disabled);
    h.put(L::link_play_active, k.link);
    h.put(L::object_setup_code, k.code);
    h.put(L::placement_index, k.index);
    // Every record's byte +8 holds 3 but the one chosen.
    for (u32 r = 0; r < 8; ++r) h.set_byte(L::placement_table + 10 * r + 8, 3);
    h.set_byte(L::placement_table + 10 * (k.index - 120) + 8, k.record_byte);
    h.set_byte(object + ObjectRecord::side_flags, 0xC4);
    h.t.poison_registers();
    h.t.c.ebp = object;
    const CpuState before = h.t.c;
    h.run(L::apply_placement_side);
    EXPECT_EQ(h.byte(object + ObjectRecord::side_flags), k.side_flags) << k.index << " " << +k.record_byte;
    h.expect_registers_kept(before);
  }
}

// --------------------------------------------------------- side start set-up

class SideStart : public ReleaseHarness<Win> {
 public:
  using L = Win;
  void TestBody() override {}
  static constexpr u32 heap_block = 0x00720000;
  static constexpr u32 positions_end = L::side_start_positions + 4 * 48;

  SideStart() {
    put(L::heap_block_address, heap_block);
    set_byte(heap_block, 0x31);
    put(L::side_start_block_id, 0x30);  // a block other than the heap's
    // Kind k maps to type 200 + k.
    for (u32 k = 0; k < 256; ++k) set_byte(L::start_kind_types + k, (200 + k) & 0xFF);
    // The level's start types, which the side records replace.
    for (u32 s = 0; s < 240; ++s) set_byte(L::slot_start_types + s, s < 12 || (s >= 120 && s < 132) ? 7 : 255);
    // What lies between the positions and the kind table (the block's
    // checksum) must stay.
    for (u32 k = 0; k < 4; ++k) set_byte(positions_end + k, 0xA0 + k);
    // The variant routines: nothing chosen.
    stub(L::pick_type_variant, keeping(kept::all & ~kept::ebx, [](CpuState& c) { recomp::set_bl(c, 255); }));
    stub(L::store_slot_variant_record, keeping(kept::all));
    stub(L::count_type_variants, keeping(kept::all));
  }
  // The block header and side `side`'s records: record i has x = 1000 +
  // 16 * side + i (or -1 where `empty` says), y = 2000 + i and kind side * 16 + i.
  void header(u8 records_per_side, u8 sides) {
    set_byte(L::side_start_block + 2, records_per_side);
    set_byte(L::side_start_block + 3, sides);
  }
  u32 record(u32 n) const { return L::side_start_block + 4 + 12 * n; }
  void fill_records(u32 count, u32 per_side) {
    for (u32 n = 0; n < count; ++n) {
      const u32 side = n / per_side, i = n % per_side;
      set_dword(record(n), 0xABCD0000u | (1000 + 16 * side + i));
      set_dword(record(n) + 4, 0x12340000u | (2000 + i));
      set_byte(record(n) + 8, side * 16 + i);
    }
  }
  u8 slot(u32 s) { return byte(L::slot_start_types + s); }
  std::pair<u16, u16> position(u32 side, u32 i) {
    const u32 at = L::side_start_positions + 48 * side + 4 * i;
    return {word(at), word(at + 2)};
  }
  void expect_behind_positions_kept() {
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(byte(positions_end + k), 0xA0 + k);
  }
};

TEST(SideStartTest, TheSameBlockAsTheHeapsLeavesTheStartTypesAndRunsOnlyTheVariants) {
  SideStart h;
  h.put(Win::side_start_block_id, 0x31);
  h.header(3, 2);
  h.fill_records(6, 3);
  h.put(Win::side_block_applied_flag, 1);
  h.run(Win::init_side_state);
  EXPECT_EQ(h.get(Win::side_block_applied_flag), 0);
  EXPECT_EQ(h.slot(0), 7);
  EXPECT_EQ(h.slot(12), 255);
  EXPECT_EQ(h.slot(120), 7);
  EXPECT_EQ(h.calls_of(Win::pick_type_variant).size(), 24u);
  // Every slot's variant row: 255 (nothing chosen or no type), row 1 zero.
  for (u32 s = 0; s < 240; ++s) EXPECT_EQ(h.byte(Win::slot_variants + s), 255) << s;
}

TEST(SideStartTest, EachSideFillsItsBlockOfSlotsWithItsValidRecordsWithoutGaps) {
  struct Case {
    u8 sides;
    u32 slots_per_side;
  };
  for (const Case& k : {Case{2, 120}, Case{1, 60}, Case{3, 60}, Case{4, 60}}) {
    SideStart h;
    h.header(4, k.sides);
    h.fill_records(4 * k.sides, 4);
    // Side 0's second record has no object: its third takes its slot.
    h.set_dword(h.record(1), 0xFFFFFFFF);
    h.run(Win::init_side_state);
    EXPECT_EQ(h.get(Win::side_block_applied_flag), 1);
    for (u32 side = 0; side < k.sides; ++side) {
      const u32 first = side * k.slots_per_side;
      std::vector<u32> records = {0, 1, 2, 3};
      if (side == 0) records = {0, 2, 3};
      for (u32 j = 0; j < records.size(); ++j) {
        EXPECT_EQ(h.slot(first + j), 200 + side * 16 + records[j]) << +k.sides << " side " << side;
        EXPECT_EQ(h.position(side, j), std::make_pair(u16(1000 + 16 * side + records[j]), u16(2000 + records[j])));
      }
      EXPECT_EQ(h.slot(first + records.size()), 255);
    }
    // Slots no record reaches are empty, the level's start types gone.
    for (u32 s = 4; s < 240; ++s)
      if (s % k.slots_per_side >= 4 || s / k.slots_per_side >= k.sides) {
        EXPECT_EQ(h.slot(s), 255) << s;
      }
    // The variants ran over the new types.
    EXPECT_EQ(h.calls_of(Win::pick_type_variant).size(), 4u * k.sides - 1);
    h.expect_behind_positions_kept();
  }
}

TEST(SideStartTest, TwelveRecordsPerSideFitAndAThirteenthIsNotWrittenPastThePositions) {
  for (const u8 per_side : {u8{12}, u8{13}}) {
    SideStart h;
    h.header(per_side, 4);
    h.fill_records(4u * per_side, per_side);
    h.run(Win::init_side_state);
    for (u32 side = 0; side < 4; ++side) {
      for (u32 i = 0; i < 12; ++i) {
        EXPECT_EQ(h.slot(60 * side + i), (200 + side * 16 + i) & 0xFF);
        EXPECT_EQ(h.position(side, i), std::make_pair(u16(1000 + 16 * side + i), u16(2000 + i)))
            << +per_side << " side " << side << " record " << i;
      }
      // The thirteenth record still takes the side's next slot.
      EXPECT_EQ(h.slot(60 * side + 12), per_side == 13 ? (200 + side * 16 + 12) & 0xFF : 255);
    }
    h.expect_behind_positions_kept();
  }
}

TEST(SideStartTest, RecordCountsAndSideCountsThatDontFitWriteNothingOutsideTheTables) {
  // 0 and 129 records per side give none; the slots stay empty.
  for (const u8 per_side : {u8{0}, u8{129}, u8{255}}) {
    SideStart h;
    h.header(per_side, 2);
    h.fill_records(4, 2);
    h.run(Win::init_side_state);
    for (u32 s = 0; s < 240; ++s) ASSERT_EQ(h.slot(s), 255) << +per_side;
    EXPECT_EQ(h.get(Win::side_block_applied_flag), 1);
  }
  // Five sides: the fifth's slots and positions would lie behind the tables.
  // A side count of 0 runs 256 sides, the records stepping on through memory.
  for (const u8 sides : {u8{5}, u8{0}}) {
    SideStart h;
    h.header(2, sides);
    h.fill_records(10, 2);
    // Where side 40's slot and side 5's position would be.
    const u32 slot_guard = Win::slot_start_types + 60 * 40, position_guard = Win::side_start_positions + 48 * 5;
    h.set_byte(slot_guard, 0x77);
    h.set_word(position_guard, 0x7777);
    h.run(Win::init_side_state);
    for (u32 side = 0; side < 4; ++side) EXPECT_EQ(h.slot(60 * side), 200 + side * 16) << +sides;
    h.expect_behind_positions_kept();
    EXPECT_EQ(h.byte(slot_guard), 0x77) << +sides;
    EXPECT_EQ(h.word(position_guard), 0x7777) << +sides;
  }
}

TEST(SideStartTest, TheSideLoopEntryRunsOnFromTheRegistersItFinds) {
  SideStart h;
  h.fill_records(6, 2);
  // Two sides left, from record 2 on, into side 2's slots and positions.
  h.t.c.esi = h.record(2);
  h.t.c.edi = Win::slot_start_types + 120;
  h.t.c.ebp = Win::side_start_positions + 96;
  h.t.c.ecx = 60;
  h.t.c.edx = 0x0202;
  h.put(Win::side_block_applied_flag, 0);
  h.run(Win::init_side_state_side_loop);
  EXPECT_EQ(h.slot(120), 200 + 16);
  EXPECT_EQ(h.slot(121), 200 + 17);
  EXPECT_EQ(h.slot(122), 7);  // the level's types after the side's records stay
  EXPECT_EQ(h.slot(180), 200 + 32);
  EXPECT_EQ(h.slot(181), 200 + 33);
  EXPECT_EQ(h.position(2, 0), std::make_pair(u16(1016), u16(2000)));
  EXPECT_EQ(h.position(3, 1), std::make_pair(u16(1033), u16(2001)));
  EXPECT_EQ(h.get(Win::side_block_applied_flag), 0);
  // The variants: slots 0-11 and 120-131 still hold types, and 180-181.
  EXPECT_EQ(h.calls_of(Win::pick_type_variant).size(), 26u);
}

}  // namespace
}  // namespace kolv::testing
