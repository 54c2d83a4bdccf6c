// The sector scans over the candidate list and the mover search.
#include <set>
#include <tuple>
#include <vector>

#include "../core_services/core_services_fixture.h"

namespace kolv {
namespace {

using recomp::testing::kept_registers::all;

// Runs the three candidate scans, for enemies, map items and movers, over lists and records
// written by hand. The fixture sets up the looker and a distance table, and its helpers place a
// candidate, write the list and run a scan with one of eight sector tests. The answer comes back
// in DX: the index found in DH, or 255 for none, and the distance byte in DL. Stubbed sight tests
// refuse the indexes in a shared set. The last test runs the mover search, which fills the list
// itself before scanning.
constexpr u32 distances = 0x00700000;  // the distance table: entry s = s / 2
constexpr u32 sector_offsets = 0x00701000;
constexpr u16 looker_x = 1000;
constexpr u16 looker_y = 1000;

enum class Scan { enemy, map_item, mover };

template <class L>
class SectorScans : public ReleaseHarness<L> {
 public:
  SectorScans() {
    // The entries are bytes, so s / 2 wraps from s = 512 on: entry 512 is 0 again. A larger sum
    // can therefore give a smaller distance, which matters when picking offsets for a new case.
    for (u32 s = 0; s < 1024; ++s) this->set_byte(distances + s, s / 2);
    put(this->t.c, L::distance_table_pointer, distances);
    put(this->t.c, L::object_pass_index, 0);
    // The looker: object 1 of side 1, looking for enemies.
    this->place_object(1, 1, looker_x, looker_y);
    // Without bit 0x04 here the enemy scan finds nothing; the filter test below clears it to show
    // that.
    this->set_byte(looker() + ObjectRecord::flags103, 4);
    // The sight tests get the candidate's index in AH and answer with the carry set when the view
    // is blocked. The set is read at each call, so a test can change it between two scans.
    for (const recomp::Routine r : {L::check_sight_between_objects, L::check_sight_to_map_item, L::check_sight_to_mover})
      this->stub(r, {.body = [this](CpuState& c) { c.cf = blocked.count(recomp::ah(c)) != 0; }});
  }
  static constexpr u32 looker() { return L::object_table; }
  // Indexes count from 0 while objects count from 1: the looker, object 1, is index 0 at the start
  // of the table, and enemy index 5 is object 6.
  static u32 record(Scan scan, u8 index) {
    switch (scan) {
      case Scan::enemy: return L::object_table + index * 184u;
      case Scan::map_item: return L::map_item_records + index * 40u;
      default: return L::mover_pool + index * 64u;
    }
  }
  static recomp::Routine routine(Scan scan) {
    return scan == Scan::enemy ? L::scan_candidates_for_enemy
           : scan == Scan::map_item ? L::scan_candidates_for_map_item : L::scan_candidates_for_mover;
  }
  // `test` must be 1 to 8, since the label is taken at test - 1. The order of the labels has to
  // match the sector numbers used in the cases below.
  static u32 test_label(Scan scan, int test) {
    constexpr u32 enemy[] = {L::enemy_sector_test_1, L::enemy_sector_test_2, L::enemy_sector_test_3,
                             L::enemy_sector_test_4, L::enemy_sector_test_5, L::enemy_sector_test_6,
                             L::enemy_sector_test_7, L::enemy_sector_test_8};
    constexpr u32 item[] = {L::map_item_sector_test_1, L::map_item_sector_test_2, L::map_item_sector_test_3,
                            L::map_item_sector_test_4, L::map_item_sector_test_5, L::map_item_sector_test_6,
                            L::map_item_sector_test_7, L::map_item_sector_test_8};
    constexpr u32 mover[] = {L::mover_sector_test_1, L::mover_sector_test_2, L::mover_sector_test_3,
                             L::mover_sector_test_4, L::mover_sector_test_5, L::mover_sector_test_6,
                             L::mover_sector_test_7, L::mover_sector_test_8};
    return (scan == Scan::enemy ? enemy : scan == Scan::map_item ? item : mover)[test - 1];
  }
  // Candidate `index` of the scan's kind at the offset (dx, dy) from the
  // looker, passing every filter.
  void candidate(Scan scan, u8 index, i16 dx, i16 dy) {
    const u32 r = record(scan, index);
    // Object records hold x at a field of their own, map items and movers at offset 0; y follows
    // two bytes later in all three.
    const u32 x_at = scan == Scan::enemy ? ObjectRecord::x : 0;
    // The sum wraps to 16 bits, and the scan's subtraction undoes it: 1000 - 32768 is stored as
    // 33768, and 33768 - 1000 read as a signed word is -32768 again.
    this->set_word(r + x_at, static_cast<u16>(looker_x + dx));
    this->set_word(r + x_at + 2, static_cast<u16>(looker_y + dy));
    // Side 2 differs from the looker's side 1, as an enemy must. A map item instead carries a mask
    // of sides, where bit 1 stands for the looker.
    if (scan == Scan::enemy) this->set_byte(r + ObjectRecord::side_flags, present_on_map | 2);
    if (scan == Scan::map_item) this->set_byte(r + 19, 1u << 1);
  }
  void list(const std::vector<u8>& indexes) {
    for (u32 k = 0; k < indexes.size(); ++k) this->set_byte(L::candidate_list + k, indexes[k]);
    // 255 ends the list, so it can't be used as a candidate's index.
    this->set_byte(L::candidate_list + static_cast<u32>(indexes.size()), 255);
  }
  // Runs the scan with sector test `test` (1-8); DX as it comes back.
  u16 scan_with(Scan scan, int test) {
    put(this->t.c, L::sector_test_address, test_label(scan, test));
    this->t.c.ebp = looker();
    // The scan may write DX only, so a marker in the upper half of EDX has to come back unchanged.
    this->t.c.edx = 0xABCD0000;
    this->run(routine(scan));
    EXPECT_EQ(this->t.c.edx >> 16, 0xABCDu);
    EXPECT_EQ(this->t.c.ebp, looker());
    return recomp::dx(this->t.c);
  }
  // Indexes whose sight test fails, whatever the kind of candidate.
  std::set<u8> blocked;
};

TYPED_TEST_SUITE(SectorScans, Releases);

constexpr Scan all_scans[] = {Scan::enemy, Scan::map_item, Scan::mover};

TYPED_TEST(SectorScans, EachTestAcceptsItsSectorWithDiagonalsInTheQuarters) {
  struct Case {
    int test;
    i16 dx, dy;
    bool accepted;
  };
  // Tests 1 to 4 are quarters bounded by the diagonals, which belong to both neighbours, and all
  // four take the looker's own position. Tests 5 to 8 split the plane by the signs of dx and dy
  // with zero counted as positive, so (0, 0) passes test 6 but not test 5.
  const std::vector<Case> cases = {
      {1, 10, -10, true},  {1, 11, -10, false}, {1, -10, -10, true}, {1, 0, 0, true},    {1, 0, 5, false},
      {2, -10, 10, true},  {2, 10, 9, false},   {2, 0, 0, true},     {3, 10, 10, true},  {3, 10, -11, false},
      {3, 0, 0, true},     {3, -1, 0, false},   {4, -10, -10, true}, {4, -10, 11, false}, {4, 0, 0, true},
      {5, 0, -1, true},    {5, 0, 0, false},    {5, -1, -1, false},  {6, 0, 0, true},    {6, 5, -1, false},
      {7, -1, -1, true},   {7, -1, 0, false},   {8, -1, 0, true},    {8, 0, 3, false},
  };
  for (const Scan scan : all_scans) {
    for (const Case& k : cases) {
      this->candidate(scan, 7, k.dx, k.dy);
      this->list({7});
      // This is the register DX, not the offset k.dx.
      const u16 dx = this->scan_with(scan, k.test);
      EXPECT_EQ(dx >> 8, k.accepted ? 7 : 255) << int(scan) << " test " << k.test << " " << k.dx << "," << k.dy;
      if (!k.accepted) {
        EXPECT_EQ(dx & 0xFF, 255);
      }
      // ESI stops on the terminator, one byte past the single entry, whether or not the candidate
      // was taken.
      EXPECT_EQ(this->t.c.esi, TypeParam::candidate_list + 1);
    }
  }
}

TYPED_TEST(SectorScans, DistanceIsTheTableEntryOfTheSumOfSquaredEighthsOr48FromSum1024) {
  // Entries are s / 2 in bytes; check a few exactly.
  const std::vector<std::tuple<int, i16, i16, u8>> exact = {
      {3, 8, 0, 0},            // s = 1
      {3, 80, 16, 52},         // 100 + 4
      {3, 248, 0, 224},        // 961 / 2 = 480, as a byte 224
      {3, 256, 0, 48},         // 1024
      {3, 1024, 0, 48},        // (-128)^2 = 16384
      {8, -1, 0, 0},           // (-1)^2 = 1
      {4, -9, 0, 0},           // AX = -dx = 9: 1
      {8, -9, 0, 2},           // AX = dx = -9: (-2)^2 = 4
      {6, 24, 40, 17},         // 9 + 25 = 34
      {1, -32768, -32768, 0},  // |dx| stays -32768; both eighths end in a low byte of 0
  };
  for (const auto& [test, dx, dy, distance] : exact) {
    this->candidate(Scan::mover, 3, dx, dy);
    this->list({3});
    const u16 result = this->scan_with(Scan::mover, test);
    EXPECT_EQ(result, (3 << 8) | distance) << test << " " << dx << "," << dy;
  }
}

TYPED_TEST(SectorScans, TiesGoToTheLaterCandidateAndABlockedNearOneDoesNotHideAFarOne) {
  for (const Scan scan : all_scans) {
    this->blocked.clear();
    // Offset 40 is 5 eighths, 25 squared, entry 12. Offset 200 is 25 eighths, 625 squared, and 312
    // as a byte is 56, so candidate 2 is the far one.
    this->candidate(scan, 4, 40, 0);
    this->candidate(scan, 9, 40, 0);
    this->candidate(scan, 2, 200, 0);
    this->list({4, 9, 2});
    EXPECT_EQ(this->scan_with(scan, 3), (9 << 8) | 12);
    this->list({2, 4, 9});
    EXPECT_EQ(this->scan_with(scan, 3), (9 << 8) | 12);
    this->list({4, 9, 2});
    // A blocked candidate must not lower the best distance. If it did, 12 would remain the limit
    // and candidate 2 at 56 would be passed over.
    this->blocked = {4, 9};
    EXPECT_EQ(this->scan_with(scan, 3), (2 << 8) | (625 / 2 & 0xFF));
    this->blocked = {4, 9, 2};
    EXPECT_EQ(this->scan_with(scan, 3), 0xFFFF);
    // The sight test runs only for candidates at least as near as the best.
    this->blocked.clear();
    // Candidate 4 sets the best distance to 12, and 56 is then dropped before its sight test,
    // which leaves one call. The difference is taken because calls add up over the scans of a
    // test.
    this->list({4, 2});
    const auto before = this->t.calls().size();
    this->scan_with(scan, 3);
    EXPECT_EQ(this->t.calls().size() - before, 1u);
  }
}

TYPED_TEST(SectorScans, SightTestGetsTheLookersPassIndexAndTheCandidate) {
  using L = TypeParam;
  put(this->t.c, L::object_pass_index, 0);
  this->candidate(Scan::map_item, 12, 30, 0);
  this->list({12});
  this->scan_with(Scan::map_item, 3);
  const auto calls = this->calls_of(L::check_sight_to_map_item);
  ASSERT_EQ(calls.size(), 1u);
  // AH holds the candidate and AL the pass index, put as 0 above, so AX is 0x0C00. The cast drops
  // the upper half of EAX, which is not checked.
  EXPECT_EQ(static_cast<u16>(calls[0].eax), 12 << 8);
  // The scan writes the bit of the looker's side: 1 << 1 for side 1.
  EXPECT_EQ(this->get(L::scan_side_mask), 2);
}

TYPED_TEST(SectorScans, EnemyFiltersOfTheCandidateAndTheLooker) {
  using L = TypeParam;
  const u32 r = this->record(Scan::enemy, 5);
  struct Case {
    u32 at;
    u8 value;
    bool found;
  };
  const u32 looker = this->looker();
  // Each case changes one byte of a setup that otherwise finds candidate 5. The pairs pin down
  // single bits and limits: 0x40 refuses while 0xBF, every other bit, does not; state 18 refuses
  // while 17 does not.
  for (const Case& k : std::vector<Case>{{r + ObjectRecord::side_flags, present_on_map | 1, false},
                                         {r + 165, 1, false},
                                         {r + ObjectRecord::flags103, 0x40, false},
                                         {r + ObjectRecord::flags103, 0xBF, true},
                                         {looker + 147, 16, false},
                                         {looker + 147, 127, false},
                                         {looker + 147, 128, true},
                                         {looker + ObjectRecord::flags103, 0xFB, false},
                                         {r + ObjectRecord::state, 18, false},
                                         {r + ObjectRecord::state, 17, true}}) {
    this->candidate(Scan::enemy, 5, 20, 0);
    this->set_byte(looker + ObjectRecord::flags103, 4);
    this->set_byte(looker + 147, 0);
    // Bytes from earlier cases stay in memory, so they are reset here, and k.value must be written
    // after this or the reset would wipe it.
    for (const u32 clear : {r + 165, r + ObjectRecord::flags103, r + ObjectRecord::state}) this->set_byte(clear, 0);
    this->set_byte(k.at, k.value);
    this->list({5});
    EXPECT_EQ(this->scan_with(Scan::enemy, 3) >> 8, k.found ? 5 : 255) << std::hex << k.at - L::object_table << " " << int(k.value);
  }
}

TYPED_TEST(SectorScans, MapItemsNeedTheLookersSideBitAndMoversTheirFlagsClear) {
  const u32 item = this->record(Scan::map_item, 6);
  this->candidate(Scan::map_item, 6, 20, 0);
  this->list({6});
  this->set_byte(item + 19, 0xFD);  // every side but the looker's
  EXPECT_EQ(this->scan_with(Scan::map_item, 3), 0xFFFF);
  this->set_byte(item + 19, 2);
  EXPECT_EQ(this->scan_with(Scan::map_item, 3) >> 8, 6);

  const u32 mover = this->record(Scan::mover, 6);
  this->candidate(Scan::mover, 6, 20, 0);
  // At +53 the bits 0x02 and 0x08 refuse, and 0xF5 is all the others; at +54 it is 0x04, 0x10 and
  // 0x20 against 0xCB. The byte at +61 is judged by value and not by bit: 4 to 6 refuse, yet 7,
  // which contains all their bits, passes.
  for (const auto& [at, value, found] : std::vector<std::tuple<u32, u8, bool>>{
           {53, 0x02, false}, {53, 0x08, false}, {53, 0xF5, true}, {54, 0x04, false}, {54, 0x10, false},
           {54, 0x20, false}, {54, 0xCB, true}, {61, 4, false}, {61, 5, false}, {61, 6, false}, {61, 7, true}, {61, 3, true}}) {
    for (const u32 clear : {53, 54, 61}) this->set_byte(mover + clear, 0);
    this->set_byte(mover + at, value);
    EXPECT_EQ(this->scan_with(Scan::mover, 3) >> 8, found ? 6 : 255) << at << " " << int(value);
  }
}

TYPED_TEST(SectorScans, AnUnknownTestAddressIsJumpedTo) {
  using L = TypeParam;
  this->candidate(Scan::enemy, 5, 20, 0);
  this->list({5});
  // The table's address is none of the sector test labels. The scan must end in a panic with a
  // message rather than treat the candidate as accepted or refused.
  put(this->t.c, L::sector_test_address, L::object_table);
  this->t.c.ebp = this->looker();
  EXPECT_NE(panic_message([&] { this->t.run(L::scan_candidates_for_enemy.address); }), "");
}

// The Windows release's side relations while the game mode byte is set.
TEST(WindowsSectorScans, SideRelationsSkipAlliedEnemiesAndOwnedItems) {
  using L = Win;
  // A plain TEST can't use the typed fixture directly. The fixture is abstract until TestBody is
  // defined, so an empty one makes it an ordinary object.
  struct Harness : SectorScans<L> {
    void TestBody() override {}
  } h;
  h.candidate(Scan::enemy, 5, 20, 0);  // side 2
  h.list({5});
  // The byte is at the looker's side times 4 plus the other side. An entry equal to the other
  // side's own number refuses the candidate: 2 for side 2 here, while the 1 written further down
  // lets it through.
  h.set_byte(L::side_relation_table + 1 * 4 + 2, 2);
  EXPECT_EQ(h.scan_with(Scan::enemy, 3) >> 8, 5);  // the mode byte is 0: not read
  put(h.t.c, L::game_mode_byte, 1);
  EXPECT_EQ(h.scan_with(Scan::enemy, 3), 0xFFFF);
  h.set_byte(L::side_relation_table + 1 * 4 + 2, 1);
  EXPECT_EQ(h.scan_with(Scan::enemy, 3) >> 8, 5);

  // An item of the owned kind whose owner (byte +8 of the record at +8) is
  // side 3, and side 1 relates to side 3 by 3.
  constexpr u32 owner_record = 0x00702000;
  const u32 item = h.record(Scan::map_item, 8);
  h.candidate(Scan::map_item, 8, 20, 0);
  h.list({8});
  h.set_dword(item + 4, L::owned_map_item_descriptor);
  h.set_dword(item + 8, owner_record);
  h.set_byte(owner_record + 8, 3);
  h.set_byte(L::side_relation_table + 1 * 4 + 3, 3);
  EXPECT_EQ(h.scan_with(Scan::map_item, 3), 0xFFFF);
  h.set_byte(owner_record + 8, 4);  // not a side: no relation check
  EXPECT_EQ(h.scan_with(Scan::map_item, 3) >> 8, 8);
  h.set_byte(owner_record + 8, 0xFF);  // -1 counts as side 3
  EXPECT_EQ(h.scan_with(Scan::map_item, 3), 0xFFFF);
  // Without the owned kind's descriptor the owner isn't looked at, though its byte still says 0xFF
  // and the mode byte is still 1.
  h.set_dword(item + 4, 0);
  EXPECT_EQ(h.scan_with(Scan::map_item, 3) >> 8, 8);
}

TYPED_TEST(SectorScans, MoverSearchGathersTheFacingSectorAndRunsItsTest) {
  using L = TypeParam;
  auto& c = this->t.c;
  // Facing 6, offset 3: sector 1, whose test is test 3 (right quarter).
  this->set_byte(this->looker() + ObjectRecord::direction, 6);
  this->set_dword(L::sector_cell_offsets + 4 * 1, sector_offsets);
  // Offset 0 is the looker's own cell, the only one given a mover; the eight entries of 0x8000 add
  // no candidate.
  for (u32 k = 0; k < 9; ++k) this->set_word(sector_offsets + 2 * k, k == 0 ? 0 : 0x8000);
  this->set_dword(L::mover_sector_tests + 4 * 1, L::mover_sector_test_3);
  this->set_byte(this->looker() + ObjectRecord::coarse_cell, (looker_y >> 7) * 16 + (looker_x >> 7));
  // Cells are 128 units wide, 16 to a row: 1000 >> 7 is 7, so the cell is 7 * 16 + 7 = 119. The
  // mover at x 1016 is in the same one.
  const u32 cell = (looker_y >> 7) * 16 + (looker_x >> 7);
  this->set_byte(L::cell_mover_lists + cell * 32, 11);
  this->set_byte(L::cell_mover_counts + cell, 1);
  this->candidate(Scan::mover, 11, 16, 0);
  c.eax = 3;
  c.ebp = this->looker();
  this->run(L::find_mover_in_sector);
  EXPECT_EQ(recomp::dx(c), (11 << 8) | 2);
  EXPECT_EQ(this->get(L::sector_test_address), L::mover_sector_test_3);

  // Either bit in the looker's record makes the search give up before any sight test. DH becomes
  // 255 and DL keeps what the caller had, so 0x1234 turns into 0xFF34.
  for (const auto& [at, bit] : std::vector<std::tuple<u32, u8>>{{ObjectRecord::flags135, 0x10}, {ObjectRecord::flags98, 0x20}}) {
    this->set_byte(this->looker() + ObjectRecord::flags135, 0);
    this->set_byte(this->looker() + ObjectRecord::flags98, 0);
    this->set_byte(this->looker() + at, bit);
    c.eax = 3;
    c.edx = 0x1234;
    const auto before = this->t.calls().size();
    this->run(L::find_mover_in_sector);
    EXPECT_EQ(recomp::dx(c), 0xFF34);
    EXPECT_EQ(this->t.calls().size(), before);
  }
}

}  // namespace
}  // namespace kolv
