// The nearest-first cycle lists: the builders, the group markers, the
// Windows marking routine and the steps through the lists, over both
// releases.
#include <gtest/gtest.h>

#include "../core_services/release_harness.h"
#include "object_geometry/structure_record.h"
#include "player_control/cycle_list_slots.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// Cursor value of an empty list. The tests also use it as a structure's region that can't be
// listed and as a list number outside 1 to 6.
constexpr u32 none = 0xFFFFFFFFu;

// Fixture for both releases. It starts with no object or structure that a builder would list, so
// each test adds just the records it needs. The local side is 2 and the reference point is (1000,
// 1000), from which the expected distances are worked out.
template <class L>
class CycleLists : public ReleaseHarness<L> {
 protected:
  CycleLists() {
    for (u32 n = 0; n < OBJECT_COUNT; ++n) {
      // Clearing the side flags takes the object off the map. The group index is reset as well, so
      // that no leftover group takes a marker.
      this->set_byte(object_record<L>(n) + ObjectRecord::side_flags, 0);
      this->set_byte(object_record<L>(n) + ObjectRecord::group_index, no_group);
    }
    for (u32 n = 0; n < STRUCTURE_COUNT; ++n) this->set_byte(structure(n) + StructureRecord::type_index, 255);
    this->put(L::local_player_side, 2);
    this->put(L::distance_reference_x, 0x12340000u + 1000);  // only the low 16 bits count
    this->put(L::distance_reference_y, 1000);
    this->put(L::game_end_flag, 0);
    this->put(L::pointer_input_disabled, 0);
    if constexpr (L::is_dos) {
      this->put(L::keyboard_block_offset, 0);
      this->set_byte(L::keyboard_left_shift, 0);
      this->set_byte(L::keyboard_right_shift, 0);
    } else {
      // The stub reads `shift` at the time of the call, so hold_shift can change the answer after
      // construction. It gives up only eax, which carries the result. The DOS release has no such
      // call here and reads the two key bytes instead.
      this->stub(L::is_shift_down, {.body = [this](CpuState& c) { c.eax = shift ? 1 : 0; },
                                    .kept = kept_registers::all & ~kept_registers::eax});
    }
    // Declared as keeping no registers, so a step routine can't count on a register value
    // surviving the selection.
    this->stub(L::select_object, {.body = {}, .kept = kept_registers::none});
    // With all lists stale, the first step through a list has to build it, and a test needn't run
    // the builder first.
    for (u32 list = 1; list <= CYCLE_LIST_COUNT; ++list) this->put(slot(static_cast<CycleList>(list)).stale, 1);
  }
  static constexpr CycleListSlot slot(CycleList list) { return cycle_list_slot<L>(list); }
  static constexpr u32 structure(u32 n) { return L::structure_records + n * STRUCTURE_RECORD_SIZE; }

  // An own unit standing for its group, in `mode`, at the given distance in x.
  void own_unit(u16 id, u8 mode, u16 dx, u8 group = no_group) {
    // The unit shares the reference's y, so its squared distance is simply dx * dx: dx = 30 gives
    // 900.
    this->place_object(id, 2, static_cast<u16>(1000 + dx), 1000);
    // A unit stands for its group when bit 7 of this byte is set: 0x80 and 0xFF are listed, 0x7F
    // and 0 are not. Without it the mode lists and the marked lists pass the unit over.
    this->set_byte(this->record(id) + ObjectRecord::group_link, 0x80);
    this->set_byte(this->record(id) + ObjectRecord::mode, mode);
    this->set_byte(this->record(id) + ObjectRecord::group_index, group);
  }
  // Places an own unit that the engaged-group routines accept, which needs bit 7 of flags103; 0x40
  // alone isn't enough. The group link and the mode are not set here, because those routines find
  // the unit without them.
  void engaged_unit(u16 id, u16 dx, u8 group) {
    this->place_object(id, 2, static_cast<u16>(1000 + dx), 1000);
    this->set_byte(this->record(id) + ObjectRecord::group_index, group);
    this->set_byte(this->record(id) + ObjectRecord::flags103, 0x80);
  }
  // The list's records in order, or nothing for an empty list.
  std::vector<u32> records(CycleList list) {
    // Entries are 8 bytes: the record's address, then its distance. The end field points just past
    // the last entry. The limit of 300 is above the 240 units a full list holds and keeps a bad
    // end address from turning a failure into an endless loop.
    const CycleListSlot s = slot(list);
    std::vector<u32> out;
    if (this->get(s.cursor) == none) return out;
    for (u32 e = s.storage; e != this->get(s.end) && out.size() < 300; e += 8) out.push_back(this->dword(e));
    return out;
  }
  // Reads the second dword of each entry. There is no test of the cursor as in records(): an empty
  // list has its end at its start, so the loop doesn't run.
  std::vector<u32> distances(CycleList list) {
    const CycleListSlot s = slot(list);
    std::vector<u32> out;
    for (u32 e = s.storage; e != this->get(s.end) && out.size() < 300; e += 8) out.push_back(this->dword(e + 4));
    return out;
  }
  // Object numbers passed to select_object, oldest first, from the low 16 bits of eax. They add up
  // over several runs until forget_calls, so later expectations in a test include earlier
  // selections.
  std::vector<u16> selected() {
    std::vector<u16> out;
    for (const StubCall& call : this->calls_of(L::select_object)) out.push_back(static_cast<u16>(call.eax));
    return out;
  }
  // One value per list in the order of the CycleList numbers, so position i belongs to list i + 1.
  // Mode list A is the fourth and the shared structure list the third.
  std::vector<int> stale_bytes() {
    std::vector<int> out;
    for (u32 list = 1; list <= CYCLE_LIST_COUNT; ++list) out.push_back(this->get(slot(static_cast<CycleList>(list)).stale));
    return out;
  }
  // Serves both releases: the member feeds the Windows stub, the key byte feeds the DOS code. On
  // DOS just the right key is pressed, with the left one staying 0 from the constructor.
  void hold_shift(bool held) {
    shift = held;
    if constexpr (L::is_dos) this->set_byte(L::keyboard_right_shift, held ? 1 : 0);
  }
  bool shift = false;
};
TYPED_TEST_SUITE(CycleLists, Releases);

TYPED_TEST(CycleLists, ModeListsHoldOwnUnitsNearestFirst) {
  using L = TypeParam;
  // Modes 0, 3, 15 and 16 go to list A, mode 1 to list B and mode 2 to list C. Units 8 to 10 have
  // dx = 1, so if one of them were let in by mistake it would come first in list A.
  this->own_unit(1, 0, 30);   // distance 900
  this->own_unit(2, 3, 10);   // 100
  this->own_unit(3, 15, 20);  // 400
  this->own_unit(4, 16, 20);  // 400, after unit 3 in table order
  this->own_unit(5, 1, 5);
  this->own_unit(6, 2, 6);
  this->own_unit(7, 4, 1);  // mode 4: in no list
  this->own_unit(8, 0, 1);
  this->set_byte(this->record(8) + ObjectRecord::group_link, 0x7F);  // doesn't stand for a group
  this->own_unit(9, 0, 1);
  this->set_byte(this->record(9) + ObjectRecord::side_flags, 2);  // not on the map
  this->own_unit(10, 0, 1);
  this->set_byte(this->record(10) + ObjectRecord::side_flags, 4 | 1);  // another side
  this->run(L::build_mode_list_a);
  // The two at 400 are exchanged on every pass that compares them: four
  // passes leave unit 4 before unit 3.
  EXPECT_EQ(this->records(CycleList::mode_a),
            (std::vector<u32>{this->record(2), this->record(4), this->record(3), this->record(1)}));
  EXPECT_EQ(this->distances(CycleList::mode_a), (std::vector<u32>{100, 400, 400, 900}));
  // The count is shared by the builders, each of which overwrites it. It describes the list built
  // last, as the 1 after list B shows.
  EXPECT_EQ(this->get(L::cycle_list_count), 4);
  // A build leaves the cursor on the first entry, the nearest unit, and clears the list's stale
  // byte. The byte is cleared for an empty list too, as list C shows below.
  EXPECT_EQ(this->get(L::mode_list_a_cursor), L::mode_list_a + 0u);
  EXPECT_EQ(this->get(L::mode_list_a_stale), 0);
  this->run(L::build_mode_list_b);
  EXPECT_EQ(this->records(CycleList::mode_b), (std::vector<u32>{this->record(5)}));
  EXPECT_EQ(this->get(L::cycle_list_count), 1);
  this->run(L::build_mode_list_c);
  EXPECT_EQ(this->records(CycleList::mode_c), (std::vector<u32>{this->record(6)}));
  // An empty list: count 0, cursor -1, the end at the start.
  this->set_byte(this->record(6) + ObjectRecord::mode, 4);
  this->run(L::build_mode_list_c);
  EXPECT_EQ(this->get(L::mode_list_c_cursor), none);
  EXPECT_EQ(this->get(L::mode_list_c_end), L::mode_list_c + 0u);
  EXPECT_EQ(this->get(L::mode_list_c_stale), 0);
  EXPECT_EQ(this->get(L::cycle_list_count), 0);
}

TYPED_TEST(CycleLists, DistancesAreTakenIn16BitsAndSortedAsSigned) {
  using L = TypeParam;
  // The reference x is 1000 (0x3E8): a unit at x = 8 from a reference of
  // 2040 gives dx = -2032.
  this->put(L::distance_reference_x, 2040);
  // 8 - 2040 = -2032, and its square is 4129024. Taken as an unsigned 16-bit value, the difference
  // would be 63504 and the distance far larger.
  this->place_object(1, 2, 8, 1000);
  this->set_byte(this->record(1) + ObjectRecord::group_link, 0xFF);
  this->set_byte(this->record(1) + ObjectRecord::mode, 0);
  // dx = dy = -32768: the sum 2^31 is negative as a signed value.
  this->place_object(2, 2, static_cast<u16>(2040 + 32768), static_cast<u16>(1000 + 32768));
  this->set_byte(this->record(2) + ObjectRecord::group_link, 0x80);
  this->set_byte(this->record(2) + ObjectRecord::mode, 0);
  this->run(L::build_mode_list_a);
  // Unit 2 is the farther one, yet it comes first: 0x80000000 compares as -2147483648, which is
  // less than 4129024. An unsigned comparison would reverse the two.
  EXPECT_EQ(this->records(CycleList::mode_a), (std::vector<u32>{this->record(2), this->record(1)}));
  EXPECT_EQ(this->distances(CycleList::mode_a), (std::vector<u32>{0x80000000u, 4129024u}));
}

TYPED_TEST(CycleLists, EqualDistancesKeepTheirScanOrder) {
  using L = TypeParam;
  // Five units at distance 49 come out in table order. Don't take this as a general promise for
  // ties: in the list A test above, two equal units among four come out reversed.
  for (u16 id = 1; id <= 5; ++id) this->own_unit(id, 1, 7);
  this->run(L::build_mode_list_b);
  EXPECT_EQ(this->records(CycleList::mode_b), (std::vector<u32>{this->record(1), this->record(2), this->record(3),
                                                                this->record(4), this->record(5)}));
  // All 240 records: the list fills without running into the next one.
  for (u16 id = 1; id <= 240; ++id) this->own_unit(id, 1, static_cast<u16>(240 - id));
  this->run(L::build_mode_list_b);
  const std::vector<u32> all = this->records(CycleList::mode_b);
  ASSERT_EQ(all.size(), 240u);
  EXPECT_EQ(all.front(), this->record(240));
  EXPECT_EQ(all.back(), this->record(1));
  EXPECT_EQ(this->get(L::cycle_list_count), 240);
}

TYPED_TEST(CycleLists, TheEngagedGroupListHoldsEachGroupOnce) {
  using L = TypeParam;
  this->engaged_unit(1, 50, 7);
  // At distance 100 this unit is nearer than unit 1 at 2500, but the scan runs in table order and
  // unit 1 has already taken group 7's marker. A group is thus represented by its first engaged
  // unit, not its nearest.
  this->engaged_unit(2, 10, 7);   // same group, later in the table
  this->engaged_unit(3, 20, 9);
  this->engaged_unit(4, 5, no_group);
  this->engaged_unit(5, 1, 11);
  // The engaged test has to come before the marker is taken. Otherwise this unit would use up
  // group 11, and unit 6 couldn't be listed for it.
  this->set_byte(this->record(5) + ObjectRecord::flags103, 0x40);  // not engaged: group 11 stays free
  this->engaged_unit(6, 2, 11);
  this->run(L::build_engaged_group_list);
  EXPECT_EQ(this->records(CycleList::engaged_groups),
            (std::vector<u32>{this->record(6), this->record(3), this->record(1)}));
  EXPECT_EQ(this->get(L::engaged_group_count), 3u);
  EXPECT_EQ(this->get(L::cycle_list_count), 3);
  // A marker byte is 255 while its group is unlisted and 0 once the group is in the list.
  for (u32 g = 0; g < 240; ++g) EXPECT_EQ(this->byte(L::group_marker_table + g), g == 7 || g == 9 || g == 11 ? 0 : 255);
  // The marker tests.
  struct Case {
    u8 group;
    bool free_cf, listed_cf;
  };
  // Group 7 was listed by the build above and group 8 was not; 255 is no group at all. CF comes
  // back set for both 7 and 255, so a caller that skips on CF passes over units without a group as
  // well.
  for (const Case k : {Case{7, true, true}, Case{8, false, false}, Case{255, true, true}}) {
    SCOPED_TRACE(int{k.group});
    // The upper bits are filled to show what happens to eax: for a real group it becomes the
    // zero-extended number, 0xABCDEF07 turning into 7, while for 255 it comes back unchanged.
    this->t.c.eax = 0xABCDEF00u | k.group;
    this->t.c.edi = 0x1234;
    this->run(L::is_group_marker_free);
    EXPECT_EQ(this->t.c.cf, k.free_cf);
    EXPECT_EQ(this->t.c.eax, k.group == 255 ? 0xABCDEFFFu : k.group);
    EXPECT_EQ(this->t.c.edi, 0x1234u);
    this->set_byte(this->record(20) + ObjectRecord::group_index, k.group);
    // This variant takes the object's record in ebp, looks up the group itself and keeps eax,
    // unlike the routine above.
    this->t.c.ebp = this->record(20);
    this->t.c.eax = 0x55AA55AAu;
    this->run(L::is_object_group_listed);
    EXPECT_EQ(this->t.c.cf, k.listed_cf);
    EXPECT_EQ(this->t.c.eax, 0x55AA55AAu);
    EXPECT_EQ(this->t.c.edi, 0x1234u);
  }
  this->run(L::reset_group_markers);
  for (u32 g = 0; g < 240; ++g) ASSERT_EQ(this->byte(L::group_marker_table + g), 255);
}

TYPED_TEST(CycleLists, TheFirstEngagedOwnUnitIsFound) {
  using L = TypeParam;
  // A sentinel: when no unit is found, just the found flag is cleared and this field keeps its old
  // value. Callers have to test the flag before they use the record.
  this->put(L::first_engaged_unit, 0x777u);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::find_first_engaged_own_unit);
  this->expect_registers_kept(before);
  EXPECT_EQ(this->get(L::engaged_unit_found), 0);
  EXPECT_EQ(this->get(L::first_engaged_unit), 0x777u);
  this->engaged_unit(9, 0, 3);
  this->engaged_unit(4, 0, 3);
  // Unit 4 comes before unit 9 in the table and is engaged, but now belongs to another side, so
  // the search must go past it.
  this->set_byte(this->record(4) + ObjectRecord::side_flags, 4 | 1);
  this->run(L::find_first_engaged_own_unit);
  EXPECT_EQ(this->get(L::engaged_unit_found), 1);
  EXPECT_EQ(this->get(L::first_engaged_unit), this->record(9));
}

TYPED_TEST(CycleLists, OwnStructuresAreListedByTheirTests) {
  using L = TypeParam;
  // A structure has no owner byte of its own in this test; its region field points to a record
  // whose byte at +8 names the owner. The space just before the structure table serves as two such
  // records.
  const u32 region = L::structure_records - 0x100;  // any record's +8 owner byte
  this->set_byte(region + 8, 2);
  const u32 other_region = region + 0x40;
  this->set_byte(other_region + 8, 4);
  struct Case {
    u8 type;
    u32 work;
    u32 region;
    u16 active;
    bool listed;
  };
  // Row 0 is the plain listed case. Type 0 is listed only with work left, as rows 1 and 2 show.
  // The remaining rows each fail: type 8 even with work left, no region, a region of side 4, and
  // an inactive structure.
  const Case cases[] = {
      {1, 0, region, 1, true},          {0, 0, region, 1, false},     {0, 5, region, 1, true},
      {8, 5, region, 1, false},         {2, 0, none, 1, false},       {2, 0, other_region, 1, false},
      {2, 0, region, 0, false},
  };
  std::vector<u32> expected;
  for (u32 n = 0; n < std::size(cases); ++n) {
    const Case& k = cases[n];
    const u32 s = this->structure(n);
    this->set_byte(s + StructureRecord::type_index, k.type);
    this->set_dword(s + StructureRecord::work_left, k.work);
    this->set_dword(s + StructureRecord::region, k.region);
    this->set_word(s + StructureRecord::active, k.active);
    // Later rows lie nearer: row 0 is at x = 1070 and row 2 at 1050, giving distances 4900 and
    // 2500. That is why expected structures are inserted at the front below.
    this->set_word(s + StructureRecord::x, 1000 + 10 * (7 - n));
    this->set_word(s + StructureRecord::y, 1000);
    if (k.listed) expected.insert(expected.begin(), s);
  }
  this->run(L::build_own_structure_list);
  EXPECT_EQ(this->records(CycleList::structures), expected);
  EXPECT_EQ(this->get(L::cycle_list_count), expected.size());
  // Owner 6: the DOS copy masks it to side 2, the Windows copy compares it whole.
  this->set_byte(other_region + 8, 6);
  this->run(L::build_own_structure_list);
  // The extra structure on DOS is row 5, the one row whose region is other_region.
  EXPECT_EQ(this->records(CycleList::structures).size(), expected.size() + (L::is_dos ? 1 : 0));
  // All 35 structures fit the list's room.
  for (u32 n = 0; n < STRUCTURE_COUNT; ++n) {
    this->set_byte(this->structure(n) + StructureRecord::type_index, 1);
    this->set_dword(this->structure(n) + StructureRecord::region, region);
    this->set_word(this->structure(n) + StructureRecord::active, 1);
  }
  this->run(L::build_own_structure_list);
  EXPECT_EQ(this->records(CycleList::structures).size(), 35u);
}

TYPED_TEST(CycleLists, MarkedListsTakeTheirUnitsFromTheMarkedPoints) {
  using L = TypeParam;
  // The tile probe gives a cell whose layer-2 code is the point's x / 100.
  const u32 cells = L::tile_map + 0x100;
  // The cell address is made from the x passed in eax, so a point chooses its own terrain code: x
  // = 1800 gives cell 18.
  this->stub(L::tile_cell_address, {.body = [this](CpuState& c) {
                                       c.esi = cells + (this->t.calls().back().eax & 0xFFFF) / 100;
                                     },
                                     .kept = kept_registers::all & ~kept_registers::esi});
  // Bit 7 is set on each code, so the builder has to ignore that bit to recognise code 18 in 0x92.
  for (u32 i = 0; i < 64; ++i) this->set_byte(cells + 0x4000 + i, i | 0x80);
  // Reports a structure through CF for points with y = 77. Entries 0, 3 and 4 pass for units that
  // stand for a group, which gives units 1, 2 and 1 before sorting.
  this->stub(L::find_structure_at_point,
             {.body = [this](CpuState& c) { c.cf = (this->t.calls().back().ebx & 0xFFFF) == 77; }, .kept = kept_registers::none});
  // A marked entry is 8 bytes: the object's record, then x and y as words. A zero record ends the
  // table, and the same unit may appear more than once.
  const auto mark = [this](u32 i, u32 object, u16 x, u16 y) {
    this->set_dword(L::marked_point_table + 8 * i, object);
    this->set_word(L::marked_point_table + 8 * i + 4, x);
    this->set_word(L::marked_point_table + 8 * i + 6, y);
  };
  this->own_unit(1, 0, 30);
  this->own_unit(2, 0, 10);
  this->own_unit(3, 0, 20);
  this->set_byte(this->record(3) + ObjectRecord::group_link, 0);
  mark(0, this->record(1), 1800, 77);  // code 18
  mark(1, this->record(2), 200, 5);    // code 2
  mark(2, this->record(3), 1800, 77);  // not standing for a group
  mark(3, this->record(2), 300, 77);   // code 3
  mark(4, this->record(1), 1800, 77);  // listed twice
  mark(5, 0, 0, 0);
  mark(6, this->record(2), 1800, 77);  // after the end
  this->run(L::build_marked_terrain_list);
  EXPECT_EQ(this->records(CycleList::marked_terrain),
            (std::vector<u32>{this->record(2), this->record(1), this->record(1)}));
  EXPECT_EQ(this->get(L::marked_terrain_list_count), 3);
  EXPECT_EQ(this->get(L::marked_terrain_list_cursor), L::marked_terrain_list_room + 0u);
  this->run(L::build_marked_structure_list);
  EXPECT_EQ(this->records(CycleList::structures),
            (std::vector<u32>{this->record(2), this->record(1), this->record(1)}));
  // The marked structure builder keeps its own count, but it fills the same list as the
  // own-structure builder.
  EXPECT_EQ(this->get(L::marked_structure_list_count), 3);
  // 128 marked units: every one is listed, in the lists' own rooms, and the
  // game's data after its own short rooms is left alone.
  const u32 guards[] = {L::game_marked_terrain_list, L::game_structure_list};
  for (const u32 guard : guards) this->set_dword(guard, 0x5A5A5A5Au);
  for (u32 i = 0; i < 128; ++i) mark(i, this->record(1), 1800, 77);
  // All 128 entries are in use, so no zero record ends the table. A unit in the next slot would
  // make the list 129 long if the scan were not also limited by number.
  this->set_dword(L::marked_point_table + 8 * 128, this->record(1));  // past the table: not read
  this->run(L::build_marked_terrain_list);
  EXPECT_EQ(this->records(CycleList::marked_terrain).size(), 128u);
  this->run(L::build_marked_structure_list);
  EXPECT_EQ(this->records(CycleList::structures).size(), 128u);
  for (const u32 guard : guards) EXPECT_EQ(this->dword(guard), 0x5A5A5A5Au);
  // An empty table gives an empty list.
  mark(0, 0, 0, 0);
  // The 127 units after entry 0 are still in the table, so this also shows that the scan stops at
  // the first zero record.
  this->run(L::build_marked_terrain_list);
  EXPECT_EQ(this->get(L::marked_terrain_list_cursor), none);
}

TYPED_TEST(CycleLists, StepsWalkTheListAndWrap) {
  using L = TypeParam;
  this->own_unit(5, 0, 30);
  this->own_unit(1, 0, 10);
  this->own_unit(9, 3, 20);
  // Three units at distances 100, 400 and 900 give the order 1, 9, 5, and the fourth step wraps to
  // unit 1. The first step also builds the list.
  for (int i = 0; i < 4; ++i) {
    this->run(L::select_next_mode_a_object);
    EXPECT_FALSE(this->t.c.cf);
  }
  EXPECT_EQ(this->selected(), (std::vector<u16>{1, 9, 5, 1}));
  EXPECT_EQ(this->calls_of(L::select_object).size(), 4u);
  // The other lists are marked stale; list A's own byte is cleared by its build.
  EXPECT_EQ(this->stale_bytes(), (std::vector<int>{1, 1, 1, 0, 1, 1}));
  if constexpr (!L::is_dos) {
    EXPECT_EQ(this->get(L::select_object_flag), 0);
  }
  // Switching lists and back starts list A again at its nearest unit.
  this->own_unit(2, 1, 3);
  this->run(L::select_next_mode_b_object);
  // The step through list B marked list A stale, so this one rebuilds it and selects unit 1. Had
  // the old cursor been used, unit 9 would have come next.
  this->run(L::select_next_mode_a_object);
  EXPECT_EQ(this->selected().back(), 1);
  // Mode list C, empty: CF set, nothing selected, no other list marked.
  this->put(L::mode_list_b_stale, 0);
  this->t.forget_calls();
  this->run(L::select_next_mode_c_object);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_TRUE(this->selected().empty());
  EXPECT_EQ(this->get(L::mode_list_b_stale), 0);
}

TYPED_TEST(CycleLists, ShiftAndTheGameEndStopTheKeySteps) {
  using L = TypeParam;
  this->own_unit(1, 0, 10);
  const u32 marked = L::marked_point_table;
  // Unit 1 on terrain code 18 gives the marked-terrain step something to select, so that its
  // disregard for Shift shows below.
  this->set_dword(marked, this->record(1));
  this->set_dword(marked + 8, 0);
  this->stub(L::tile_cell_address, {.body = [](CpuState& c) { c.esi = L::tile_map; }});
  this->set_byte(L::tile_map + 0x4000, 18);
  this->hold_shift(true);
  for (const recomp::Routine r : {L::select_next_mode_a_object, L::select_next_mode_b_object,
                                  L::select_next_mode_c_object, L::select_next_engaged_group}) {
    // CF is set beforehand, so a clear flag afterwards must come from the routine and not from a
    // leftover value.
    this->t.c.cf = true;
    this->run(r);
    EXPECT_FALSE(this->t.c.cf);
  }
  this->run(L::jump_to_next_own_structure);
  // All bytes are still 1: with Shift held, the steps return before they build a list or mark the
  // others.
  EXPECT_EQ(this->stale_bytes(), (std::vector<int>{1, 1, 1, 1, 1, 1}));
  EXPECT_TRUE(this->selected().empty());
  // The marked-list steps ignore Shift.
  this->run(L::select_next_marked_terrain_object);
  EXPECT_EQ(this->selected(), (std::vector<u16>{1}));
  // The engaged group step skips the test while pointer input is off.
  this->engaged_unit(3, 0, 4);
  this->put(L::pointer_input_disabled, 1);
  this->run(L::select_next_engaged_group);
  EXPECT_EQ(this->selected(), (std::vector<u16>{1, 3}));
  // With the game ended nothing is touched.
  this->hold_shift(false);
  this->put(L::game_end_flag, 1);
  // The value 7 is neither the 0 of a build nor the 1 of a marking, so a write of either kind
  // would show.
  for (u32 list = 1; list <= CYCLE_LIST_COUNT; ++list) this->put(this->slot(static_cast<CycleList>(list)).stale, 7);
  this->t.forget_calls();
  for (const recomp::Routine r :
       {L::select_next_mode_a_object, L::select_next_mode_b_object, L::select_next_mode_c_object,
        L::select_next_engaged_group, L::select_next_marked_terrain_object, L::select_next_marked_structure_object,
        L::jump_to_next_own_structure}) {
    this->run(r);
    EXPECT_FALSE(this->t.c.cf);
  }
  EXPECT_EQ(this->stale_bytes(), (std::vector<int>{7, 7, 7, 7, 7, 7}));
  // On Windows this includes is_shift_down, so the game-end test comes before the Shift test.
  EXPECT_TRUE(this->calls().empty());
}

TYPED_TEST(CycleLists, TheEngagedGroupStepPassesOverUnitsNoLongerEngaged) {
  using L = TypeParam;
  this->engaged_unit(1, 10, 1);
  this->engaged_unit(2, 20, 2);
  this->engaged_unit(3, 30, 3);
  this->run(L::select_next_engaged_group);  // builds, selects unit 1
  this->set_byte(this->record(2) + ObjectRecord::flags103, 0);
  this->run(L::select_next_engaged_group);
  EXPECT_FALSE(this->t.c.cf);
  // The DOS copy passes over unit 2 without a selection; the Windows copy
  // goes on to unit 3 in the same call.
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->selected(), (std::vector<u16>{1}));
    this->run(L::select_next_engaged_group);
  }
  EXPECT_EQ(this->selected(), (std::vector<u16>{1, 3}));
  // The cursor names the entry to try next, so after the last of three entries it's already back
  // at the start.
  EXPECT_EQ(this->get(L::engaged_group_list_cursor), L::engaged_group_list + 0u);
  // None qualifies any more: one pass round the list, CF clear, the cursor
  // back where it started.
  for (u16 id = 1; id <= 3; ++id) this->set_byte(this->record(id) + ObjectRecord::flags103, 0);
  this->t.forget_calls();
  this->run(L::select_next_engaged_group);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_TRUE(this->selected().empty());
  // One DOS call tries a single entry and moves the cursor on by its 8 bytes. One Windows call
  // tries all three and wraps to the start.
  EXPECT_EQ(this->get(L::engaged_group_list_cursor), L::is_dos ? L::engaged_group_list + 8u : L::engaged_group_list + 0u);
  if constexpr (!L::is_dos) {
    // An empty list is rebuilt on every call while its cursor is -1.
    this->put(L::engaged_group_list_stale, 0);
    this->put(L::engaged_group_list_cursor, none);
    this->run(L::select_next_engaged_group);
    EXPECT_TRUE(this->t.c.cf);
    EXPECT_EQ(this->get(L::engaged_group_count), 0u);
  }
}

TYPED_TEST(CycleLists, TheStructureJumpShowsEachStructureInTurn) {
  using L = TypeParam;
  const u32 region = L::structure_records - 0x100;
  this->set_byte(region + 8, 2);
  for (u32 n : {3u, 6u}) {
    this->set_byte(this->structure(n) + StructureRecord::type_index, 1);
    this->set_dword(this->structure(n) + StructureRecord::region, region);
    this->set_word(this->structure(n) + StructureRecord::active, 1);
    this->set_word(this->structure(n) + StructureRecord::x, n == 3 ? 1500 : 1100);
    this->set_word(this->structure(n) + StructureRecord::y, 1000);
  }
  // The stub sets a scroll target from the structure's position, as the jump expects to find one
  // after this call. The jump then moves it by a further -64 and -32: 1100 - 96 - 64 = 940 and
  // 1000 - 48 - 32 = 920.
  this->stub(L::start_scroll_to_point, {.body = [this](CpuState&) {
                                           const u32 s = this->t.calls().back().ebp;
                                           this->put(L::scroll_target_x, this->word(s) - 96);
                                           this->put(L::scroll_target_y, this->word(s + 2) - 48);
                                         },
                                         .kept = kept_registers::none});
  for (const recomp::Routine r : {L::log_event_code126, L::select_info_panel_subject, L::deselect_current_object})
    this->stub(r, {.body = {}, .kept = kept_registers::none});
  if constexpr (!L::is_dos) this->put(L::pointer_mode_flags, 0);
  this->put(L::second_button_highlight, 1);
  this->put(L::main_button_highlight, 1);
  this->run(L::jump_to_next_own_structure);
  // Structure 6 at x = 1100 is nearer than structure 3 at 1500, so it is shown first despite its
  // later place in the table.
  EXPECT_EQ(this->get(L::info_panel_subject), this->structure(6));
  EXPECT_EQ(this->get(L::second_button_highlight), 0);
  EXPECT_EQ(this->get(L::main_button_highlight), 0);
  EXPECT_EQ(this->get(L::scroll_target_x), 1100 - 96 - 64);
  EXPECT_EQ(this->get(L::scroll_target_y), 1000 - 48 - 32);
  std::vector<u32> order = {L::log_event_code126.address, L::start_scroll_to_point.address,
                            L::select_info_panel_subject.address, L::deselect_current_object.address};
  if constexpr (!L::is_dos) order.insert(order.begin(), L::is_shift_down.address);
  EXPECT_EQ(this->calls(), order);
  EXPECT_EQ(this->calls_of(L::select_info_panel_subject)[0].ebp, this->structure(6));
  EXPECT_EQ(this->stale_bytes(), (std::vector<int>{1, 1, 0, 1, 1, 1}));
  this->run(L::jump_to_next_own_structure);
  EXPECT_EQ(this->get(L::info_panel_subject), this->structure(3));
  this->run(L::jump_to_next_own_structure);
  EXPECT_EQ(this->get(L::info_panel_subject), this->structure(6));
  if constexpr (!L::is_dos) {
    // The view is kept where it is in the tracking variant.
    this->put(L::pointer_mode_flags, 0x40);
    this->put(L::keep_tracking_flag, 1);
    this->t.forget_calls();
    this->run(L::jump_to_next_own_structure);
    EXPECT_EQ(this->get(L::structure_select_byte), 1);
    EXPECT_TRUE(this->calls_of(L::start_scroll_to_point).empty());
    // The pointer mode still holds 0x40, so the change in the select byte comes from this flag
    // alone.
    this->put(L::keep_tracking_flag, 0);
    this->run(L::jump_to_next_own_structure);
    EXPECT_EQ(this->get(L::structure_select_byte), 0);
  }
}

TYPED_TEST(CycleLists, TheSharedStructureListNeverPassesTheOtherKindOfRecord) {
  using L = TypeParam;
  this->own_unit(4, 0, 10);
  this->set_dword(L::marked_point_table, this->record(4));
  this->set_dword(L::marked_point_table + 8, 0);
  // Accepts any point as lying on a structure, so unit 4 enters the shared list wherever its mark
  // is.
  this->stub(L::find_structure_at_point, {.body = [](CpuState& c) { c.cf = true; }, .kept = kept_registers::none});
  for (const recomp::Routine r : {L::log_event_code126, L::select_info_panel_subject, L::deselect_current_object,
                                  L::start_scroll_to_point})
    this->stub(r, {.body = {}, .kept = kept_registers::none});
  // The marked builder fills the list with a unit; the structure jump finds it
  // without a rebuild and passes it over.
  this->run(L::select_next_marked_structure_object);
  EXPECT_EQ(this->selected(), (std::vector<u16>{4}));
  EXPECT_EQ(this->get(L::structure_list_stale), 0);
  this->t.forget_calls();
  this->run(L::jump_to_next_own_structure);
  EXPECT_TRUE(this->calls_of(L::select_info_panel_subject).empty());
  EXPECT_TRUE(this->calls_of(L::log_event_code126).empty());
  // A structure left by the own-structure builder is not selected as a unit.
  const u32 region = L::structure_records - 0x100;
  this->set_byte(region + 8, 2);
  this->set_byte(this->structure(0) + StructureRecord::type_index, 1);
  this->set_dword(this->structure(0) + StructureRecord::region, region);
  this->set_word(this->structure(0) + StructureRecord::active, 1);
  // Without this the jump would go on using the list that holds the unit, and structure 0 wouldn't
  // be found.
  this->put(L::structure_list_stale, 1);
  this->run(L::jump_to_next_own_structure);
  EXPECT_EQ(this->calls_of(L::select_info_panel_subject).size(), 1u);
  this->t.forget_calls();
  this->run(L::select_next_marked_structure_object);
  // CF stays clear because the list isn't empty; its one entry is just of the wrong kind. CF set
  // is kept for an empty list.
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_TRUE(this->selected().empty());
}

// The Windows marking routine and the deadline that calls it.
class WindowsListMarks : public ReleaseHarness<Win> {};

TEST_F(WindowsListMarks, EachNumberLeavesItsOwnListAlone) {
  using L = Win;
  const auto stale = [this] {
    std::vector<int> out;
    for (u32 list = 1; list <= CYCLE_LIST_COUNT; ++list)
      out.push_back(get(cycle_list_slot<L>(static_cast<CycleList>(list)).stale));
    return out;
  };
  const auto clear = [this] {
    for (u32 list = 1; list <= CYCLE_LIST_COUNT; ++list) put(cycle_list_slot<L>(static_cast<CycleList>(list)).stale, 0);
  };
  // The number in eax is the list being used: its byte stays 0 and the other five become 1. For
  // number 4, mode list A, the result is 1, 1, 1, 0, 1, 1.
  for (u32 number = 1; number <= 6; ++number) {
    clear();
    t.poison_registers();
    t.c.eax = number;
    const CpuState before = t.c;
    run(L::set_mode_flag_bytes);
    expect_registers_kept(before);
    std::vector<int> expected(6, 1);
    expected[number - 1] = 0;
    EXPECT_EQ(stale(), expected) << number;
  }
  // Numbers that name no list mark all six, with 10 as the exception below: it marks none.
  for (const u32 number : {0u, 7u, 9u, 11u, none}) {
    clear();
    t.c.eax = number;
    run(L::set_mode_flag_bytes);
    EXPECT_EQ(stale(), std::vector<int>(6, 1)) << number;
  }
  clear();
  t.c.eax = 10;
  run(L::set_mode_flag_bytes);
  EXPECT_EQ(stale(), std::vector<int>(6, 0));
  // The deadline marks all six, at its tick only.
  put(L::current_tick, 500);
  // The deadline is one tick in the past and still nothing is marked, so the test is for equality
  // and a tick that is skipped doesn't fire later.
  put(L::list_rebuild_deadline, 499);
  run(L::check_periodic_trigger);
  EXPECT_EQ(stale(), std::vector<int>(6, 0));
  put(L::list_rebuild_deadline, 500);
  run(L::check_periodic_trigger);
  EXPECT_EQ(stale(), std::vector<int>(6, 1));
  // The next deadline is set 170 ticks after the one that fired: 500 + 170.
  EXPECT_EQ(get(L::list_rebuild_deadline), 670u);
}

}  // namespace
}  // namespace kolv
