/*
 * Runs the side routines on prepared guest memory and checks the relation bytes of the step
 * records, the structure and terrain at a home, the scroll targets and the group counts per side.
 * Many of the tests fill an area with a marker value, run a routine and compare the whole area, so
 * a stray write shows up as well as a missing one. relation_bytes flattens the three runs into one
 * vector and relation_index computes positions in it, so both must keep the same order of run,
 * record and byte.
 */
#include <set>
#include <vector>

#include "object_actions/group_record.h"
#include "orders/sides.h"
#include "orders_fixture.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// The relation bytes of every record of the three runs: (run, record, byte
// 62-66) -> value.
template <class L>
std::vector<u8> relation_bytes(CpuState& c) {
  std::vector<u8> out;
  for (const u32 run : {L::step_record_run_1, L::step_record_run_2, L::step_record_run_3})
    for (u32 record = 0; record < 14; ++record)
      for (u32 b = 62; b <= 66; ++b) out.push_back(rd8(c, run + STEP_RECORD_SIZE * record + b));
  return out;
}
// The index in relation_bytes of byte `b` of record `record` of run `run`
// (1-3).
constexpr u32 relation_index(u32 run, u32 record, u32 b) { return ((run - 1) * 14 + record) * 5 + (b - 62); }

class SideRelations : public OrdersHarness<Win> {
 protected:
  using L = Win;
  SideRelations() {
    auto& c = t.c;
    const recomp::Routine members[] = {L::set_side_relation_bytes_0, L::set_side_relation_bytes_1,
                                       L::set_side_relation_bytes_2, L::set_side_relation_bytes_3};
    // The table holds 4-byte guest addresses in side order, so an indirect call through entry s
    // reaches the member of side s.
    for (u32 s = 0; s < 4; ++s) wr32(c, L::side_relation_handlers + 4 * s, members[s].address);
    for (const u32 run : {L::step_record_run_1, L::step_record_run_2, L::step_record_run_3})
      recomp::fill_guest(c, run, 0x11, 14 * STEP_RECORD_SIZE);
  }
  // The bytes a member of side s writes for target t, by (run, record, byte).
  static std::set<u32> written(u32 s, u32 t) {
    std::set<u32> out;
    // Besides the side's own record, targets 0 and 2 use a record from 5 on, targets 1 and 3 one
    // from 10 on. Side 2 with target 3 writes byte 65 of records 2 and 12 in each run, six bytes
    // in all.
    const u32 group = t == 0 || t == 2 ? 5 + s : 10 + s;
    for (u32 run = 1; run <= 3; ++run) {
      out.insert(relation_index(run, s, 62 + t));
      out.insert(relation_index(run, group, 62 + t));
    }
    return out;
  }
  void expect_bytes(const std::set<u32>& set_to, u8 value) {
    const auto bytes = relation_bytes<L>(t.c);
    // A byte outside the set must still hold the fill, so the value under test has to differ from
    // 0x11.
    for (u32 k = 0; k < bytes.size(); ++k) EXPECT_EQ(bytes[k], set_to.count(k) ? value : 0x11) << k;
  }
};

TEST_F(SideRelations, EachMemberWritesItsRecordsForTheTarget) {
  auto& c = t.c;
  const recomp::Routine members[] = {L::set_side_relation_bytes_0, L::set_side_relation_bytes_1,
                                     L::set_side_relation_bytes_2, L::set_side_relation_bytes_3};
  struct Case {
    u8 al;
    u32 target;
  };
  // AL 4-128 works as side 3, 129-255 as side 0.
  for (const Case k : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 3}, Case{128, 3}, Case{129, 0},
                       Case{255, 0}}) {
    for (u32 s = 0; s < 4; ++s) {
      for (const u32 run : {L::step_record_run_1, L::step_record_run_2, L::step_record_run_3})
        recomp::fill_guest(c, run, 0x11, 14 * STEP_RECORD_SIZE);
      // Junk above AL shows that the low byte alone picks the target. EAX comes back as the offset
      // of the byte written, 62 to 65.
      c.eax = 0xABCDEF00u | k.al;
      c.ebx = 0x77;
      run(members[s]);
      EXPECT_EQ(c.eax, 62 + k.target);
      expect_bytes(written(s, k.target), 0x77);
    }
  }
  // The records of the example of side 0.
  c.eax = 2;
  c.ebx = 0x55;
  run(L::set_side_relation_bytes_0);
  // These are records 0 and 5 of each run: 0x4e8e2e - 0x4e8cda is 340, five records of 68 bytes.
  // Byte 64 belongs to target 2.
  for (const u32 record : {0x4e8cda, 0x4e9a94, 0x4e93fa, 0x4e9be8, 0x4e954e, 0x4e8e2e}) EXPECT_EQ(rd8(c, record + 64), 0x55);
}

TEST_F(SideRelations, PairsSetAndClearKeepingTheRegisters) {
  auto& c = t.c;
  c.eax = 1;
  c.ecx = 3;
  c.ebx = 0x1234;
  c.edx = 0x5678;
  run(L::set_side_pair_relation);
  EXPECT_EQ(c.eax, 1u);
  EXPECT_EQ(c.ecx, 3u);
  EXPECT_EQ(c.ebx, 0x1234u);
  // A pair is written in both directions, side 3's bytes for target 1 and side 1's bytes for
  // target 3.
  std::set<u32> both = written(3, 1);
  for (const u32 k : written(1, 3)) both.insert(k);
  expect_bytes(both, 0xFF);
  // Clearing skips the side that is out of play: side 1's bytes for 3 stay.
  wr8(c, L::side_out_flags + 3, 0xFF);
  // EAX and ECX still hold 1 and 3, because setting the pair kept them, so clearing works on the
  // same two sides.
  run(L::clear_side_pair_relation);
  const auto bytes = relation_bytes<L>(c);
  for (const u32 k : written(1, 3)) EXPECT_EQ(bytes[k], 0xFF);
  for (const u32 k : written(3, 1)) EXPECT_EQ(bytes[k], 0);
  // a = b writes its own bytes twice.
  c.eax = c.ecx = 2;
  run(L::set_side_pair_relation);
  EXPECT_EQ(rd8(c, L::step_record_run_2 + STEP_RECORD_SIZE * 2 + 64), 0xFF);
  EXPECT_EQ(c.eax, 2u);
}

template <class L>
class HomeSite : public OrdersHarness<L> {};
TYPED_TEST_SUITE(HomeSite, Releases);

TYPED_TEST(HomeSite, TheStructureAtTheHomeLosesItsType) {
  using L = TypeParam;
  auto& c = this->t.c;
  constexpr u32 structure = 0x00950000;
  u8 flag_during = 0;
  bool found = true;
  // The flag is 1 only during the search and 0 again on return, so it has to be sampled from
  // inside the stub. Here a set carry means found, the reverse of find_region_at_point.
  this->stub(L::find_structure_at_point, keeping(kept::none, [&](CpuState& c) {
               flag_during = get(c, L::structure_search_flag);
               c.cf = found;
               if (found) put(c, L::saved_record_pointer, structure);
             }));
  for (const bool hit : {true, false}) {
    found = hit;
    // A hit overwrites this byte with 0xFF, so each pass has to set it afresh.
    wr8(c, structure + 4, 7);
    this->t.poison_registers();
    const CpuState before = c;
    // The search point lies 16 further in both directions. 0xFFF0 + 16 would become 0 if the sum
    // were cut to 16 bits.
    c.eax = 0xFFF0;
    c.ebx = 0x100;
    this->run(L::remove_home_structure);
    EXPECT_EQ(this->t.calls().back().eax, 0x10000u);  // 32-bit additions
    EXPECT_EQ(this->t.calls().back().ebx, 0x110u);
    EXPECT_EQ(flag_during, 1);
    EXPECT_EQ(get(c, L::structure_search_flag), 0);
    EXPECT_EQ(c.cf, hit ? 1 : 0);
    EXPECT_EQ(rd8(c, structure + 4), hit ? 0xFF : 7);
    EXPECT_EQ(c.esi, before.esi);
    EXPECT_EQ(c.ebp, before.ebp);
  }
}

TYPED_TEST(HomeSite, TheHomeBlocksTerrain16Becomes19) {
  using L = TypeParam;
  auto& c = this->t.c;
  // 0x4000 is 128 * 128, so this layer starts one full map of bytes after tile_map.
  const u32 layer = L::tile_map + 0x4000;
  // The cell address as tile_cell_address forms it.
  this->stub(L::tile_cell_address, keeping(kept::all & ~(kept::eax | kept::ebx | kept::esi), [this](CpuState& c) {
               // The call is already logged when the stub's body runs, so the last entry is the
               // current call.
               const auto& in = this->t.calls().back();
               c.eax = (in.eax >> 4) & 0xFFF;
               c.ebx = in.ebx & 0xFFF0;
               // EBX is the row times 16, and times 8 more makes 128 bytes a row. For the first
               // call below, x 325 gives column 20 and y 163 gives 160, so the offset is 20 + 160
               // * 8 = 1300, row 10, column 20.
               c.esi = c.eax + c.ebx * 8 + L::tile_map;
             }));
  recomp::fill_guest(c, layer, 16, 128 * 128);
  // 0x90 is 16 with the top bit set and has to become 0x93: the bit survives while the terrain
  // below it changes. The 17 placed next is another terrain and must stay.
  wr8(c, layer + 128 * 10 + 20, 0x90);
  wr8(c, layer + 128 * 11 + 21, 17);
  c.eax = 20 * 16 + 5;
  c.ebx = 12 * 16 + 3;  // y - 32: row 10
  this->run(L::convert_home_terrain);
  // The block covers 11 rows and 10 columns. The loop looks two cells beyond it on each side to
  // catch an overrun.
  for (u32 row = 8; row < 23; ++row)
    for (u32 col = 18; col < 32; ++col) {
      const bool inside = row >= 10 && row < 21 && col >= 20 && col < 30;
      const u8 byte = rd8(c, layer + 128 * row + col);
      if (row == 10 && col == 20) EXPECT_EQ(byte, 0x93);
      else if (row == 11 && col == 21) EXPECT_EQ(byte, 17);
      else EXPECT_EQ(byte, inside ? 19 : 16) << row << " " << col;
    }
  // A block at the right edge goes on in the next row; one above the map
  // touches nothing outside it.
  recomp::fill_guest(c, layer, 16, 128 * 128);
  // Ten cells from column 125 fill columns 125 to 127 of row 0 and then columns 0 to 6 of row 1,
  // so column 7 is the first left alone.
  c.eax = 125 * 16;
  c.ebx = 2 + 32;
  this->run(L::convert_home_terrain);
  EXPECT_EQ(rd8(c, layer + 127), 19);
  EXPECT_EQ(rd8(c, layer + 128 + 6), 19);
  EXPECT_EQ(rd8(c, layer + 128 + 7), 16);
  // The sixteen rows before the layer get terrain 16, the kind that is converted, so a write above
  // the map would be seen.
  recomp::fill_guest(c, layer - 128 * 16, 16, 128 * 16);
  c.eax = 0;
  c.ebx = 16;  // y - 32 lies above the map
  this->run(L::convert_home_terrain);
  for (u32 k = 0; k < 128 * 16; ++k) ASSERT_EQ(rd8(c, layer - 128 * 16 + k), 16);
}

TYPED_TEST(HomeSite, SequenceStepsCloseForEveryTargetRecord) {
  using L = TypeParam;
  auto& c = this->t.c;
  // offset is the byte closed in each record and from the first of the second group of records. AL
  // 5 separates the releases: DOS treats it as side 3 and returns 65, Windows takes 5 modulo 4 = 1
  // and returns 63.
  struct Case {
    u32 al, offset, from;
    u8 out_flag;
  };
  // Windows takes the side modulo 4 and marks it out of play.
  for (const Case k : {Case{0, 62, 5, 0}, Case{1, 63, 10, 1}, Case{2, 64, 5, 2}, Case{3, 65, 10, 3},
                       Case{5, L::is_dos ? 65u : 63u, 10, 1}, Case{6, L::is_dos ? 65u : 64u, L::is_dos ? 10u : 5u, 2}}) {
    for (const u32 run : {L::step_record_run_1, L::step_record_run_2, L::step_record_run_3})
      recomp::fill_guest(c, run, 0, 14 * STEP_RECORD_SIZE);
    // The branch is dropped at compile time for DOS, so that layout needn't have the flags at all.
    if constexpr (!L::is_dos) recomp::fill_guest(c, L::side_out_flags, 0, 4);
    c.eax = k.al;
    this->run(L::close_side_sequence_steps);
    EXPECT_EQ(c.eax, k.offset);
    std::set<u32> expected;
    for (u32 run = 1; run <= 3; ++run)
      for (u32 r = 0; r < 4; ++r) {
        expected.insert(relation_index(run, r, k.offset));
        expected.insert(relation_index(run, k.from + r, k.offset));
      }
    const auto bytes = relation_bytes<L>(c);
    for (u32 i = 0; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], expected.count(i) ? 0xFF : 0) << k.al << " " << i;
    if constexpr (!L::is_dos) {
      for (u32 s = 0; s < 4; ++s) EXPECT_EQ(rd8(c, L::side_out_flags + s), s == k.out_flag ? 0xFF : 0);
    }
  }
  // The five entries of the level loading.
  const recomp::Routine marks[] = {L::mark_step_record_byte, L::mark_step_record_byte_62, L::mark_step_record_byte_63,
                                   L::mark_step_record_byte_64, L::mark_step_record_byte_65};
  // The order follows marks, whose first entry, the one without a number in its name, sets byte
  // 66.
  const u32 bytes[] = {66, 62, 63, 64, 65};
  for (u32 k = 0; k < 5; ++k) {
    recomp::fill_guest(c, 0x00960000, 0, 68);
    this->t.poison_registers();
    const CpuState before = c;
    c.edi = 0x00960000;
    this->run(marks[k]);
    for (u32 b = 0; b < 68; ++b) EXPECT_EQ(rd8(c, 0x00960000 + b), b == bytes[k] ? 0xFF : 0);
    EXPECT_EQ(c.eax, before.eax);
    EXPECT_EQ(c.edi, 0x00960000u);
  }
}

template <class L>
class ViewPositions : public OrdersHarness<L> {};
TYPED_TEST_SUITE(ViewPositions, Releases);

TYPED_TEST(ViewPositions, ScrollToTheLocalHomeAndTheMapCentre) {
  using L = TypeParam;
  auto& c = this->t.c;
  for (u32 k = 0; k < 4; ++k) {
    wr16(c, L::side_home_points + 4 * k, 1000 + 100 * k);
    wr16(c, L::side_home_points + 4 * k + 2, 2000 + 100 * k);
  }
  put(c, L::camera_x, 11);
  put(c, L::camera_y, 22);
  struct Case {
    u8 side, high;
    u32 entry;
  };
  // Sides 0 and 1 use each other's entries, and a side above 3 falls back to entry 0.
  for (const Case k : {Case{0, 0, 1}, Case{1, 0, 0}, Case{2, 1, 2}, Case{3, 0, 3}, Case{4, 1, 0}, Case{255, 0, 0}}) {
    put(c, L::local_player_side, k.side);
    put(c, L::high_resolution_flag, k.high);
    c.eax = 0xAAAA0000u;
    c.ebx = 0xBBBB0000u;
    this->run(L::start_scroll_to_position);
    // Side 2 in high resolution gives 1200 - 64 - 160 = 976 and 2200 - 32 - 100 = 2068. The u16
    // wraps just as the stored word does.
    const u16 x = 1000 + 100 * k.entry - 64 - (k.high ? 160 : 0);
    const u16 y = 2000 + 100 * k.entry - 32 - (k.high ? 100 : 0);
    EXPECT_EQ(get(c, L::scroll_target_x), x) << int{k.side};
    EXPECT_EQ(get(c, L::scroll_target_y), y);
    EXPECT_EQ(get(c, L::scroll_start_x), 11);
    EXPECT_EQ(get(c, L::scroll_start_y), 22);
    // AX and BX alone are replaced; the upper halves stay as the caller left them.
    EXPECT_EQ(c.eax, 0xAAAA0000u | x);
    EXPECT_EQ(c.ebx, 0xBBBB0000u | y);
  }
  // A home near the left edge wraps below 0.
  put(c, L::local_player_side, 1);
  put(c, L::high_resolution_flag, 0);
  // Side 1 reads entry 0, and 10 - 64 = -54 is 0xFFCA as a 16-bit word.
  wr16(c, L::side_home_points, 10);
  this->run(L::start_scroll_to_position);
  EXPECT_EQ(get(c, L::scroll_target_x), 0xFFCA);

  put(c, L::map_tile_columns, 128);
  put(c, L::map_tile_rows, 128);
  for (const u8 high : {0, 1}) {
    put(c, L::high_resolution_flag, high);
    this->run(L::map_centre_view_position);
    // 128 tiles of 16 pixels have their middle at 1024. Low resolution takes off 160 and 100, high
    // resolution 320 and 200.
    EXPECT_EQ(recomp::ax(c), high ? 704 : 864);
    EXPECT_EQ(recomp::bx(c), high ? 824 : 924);
  }
}

template <class L>
class GroupCounts : public OrdersHarness<L> {};
TYPED_TEST_SUITE(GroupCounts, Releases);

TYPED_TEST(GroupCounts, OnlyTheFirstMemberDecides) {
  using L = TypeParam;
  auto& c = this->t.c;
  // Four tables of four counts each. Filling them with 9 shows that the routine clears them before
  // it counts.
  recomp::fill_guest(c, L::group_count_tables, 9, 16);
  const auto group = [&](u32 g, u8 count, u8 first, u8 second = 255) {
    wr8(c, this->group(g) + GroupRecord::member_count, count);
    wr8(c, this->group(g) + GroupRecord::first_member, first);
    wr8(c, this->group(g) + GroupRecord::first_member + 1, second);
  };
  for (u32 g = 0; g < GROUP_COUNT; ++g) group(g, 0, 255);
  // The low two bits of side_flags are the side, and 4 marks a live object.
  const auto object = [&](u32 index, u8 side_flags, u8 mode) {
    wr8(c, L::object_table + OBJECT_RECORD_SIZE * index + ObjectRecord::side_flags, side_flags);
    wr8(c, L::object_table + OBJECT_RECORD_SIZE * index + ObjectRecord::mode, mode);
  };
  object(0, 4 | 1, 1);
  object(1, 4 | 1, 2);
  object(2, 4 | 3, 7);
  object(3, 1, 1);  // not live
  object(4, 4 | 2, 1);
  object(239, 4 | 0, 0);
  // The second member, object 3, isn't live, but the group still counts because its first member
  // is.
  group(0, 2, 0, 3);
  group(5, 1, 1);
  group(6, 3, 2);
  group(7, 2, 3, 4);   // a first member not live: counted nowhere
  group(8, 0, 4);      // no members
  group(9, 3, 255, 4);  // first entry empty
  group(239, 1, 239);
  this->run(L::count_units_per_side);
  // Groups 0 and 5 count for side 1 with modes 1 and 2, group 6 for side 3 with mode 7, and group
  // 239 for side 0 with mode 0. The last row takes the modes other than 1 and 2.
  const u8 expected[16] = {1, 2, 0, 1,  // groups per side
                           0, 1, 0, 0,  // mode 1
                           0, 1, 0, 0,  // mode 2
                           1, 0, 0, 1};
  for (u32 k = 0; k < 16; ++k) EXPECT_EQ(rd8(c, L::group_count_tables + k), expected[k]) << k;
  EXPECT_EQ(recomp::cl(c), 0);
  EXPECT_EQ(c.esi, L::group_table + GROUP_COUNT * GROUP_RECORD_SIZE);
}

}  // namespace
}  // namespace kolv
