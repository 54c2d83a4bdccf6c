// The candidate gather at exactly its capacity, and the sector scans on the
// ways the common cases miss: the side mask of other sides, the largest
// distance byte, the looker's limits at their edges and where ESI ends.
#include <vector>

#include "machine.h"

namespace kolv {
namespace {

constexpr u32 offsets = 0x00700000;
constexpr u32 distances = 0x00701000;  // the distance table: entry s = s / 2
constexpr u16 looker_x = 600;
constexpr u16 looker_y = 900;

template <class L>
class StatePathsGather : public ReleaseHarness<L> {};
TYPED_TEST_SUITE(StatePathsGather, Releases);

// 288 entries still fit; the cell that would make 289 and every later cell
// are left out, for each of the three gatherers.
TYPED_TEST(StatePathsGather, ExactlyTwoHundredAndEightyEightEntriesFit) {
  using L = TypeParam;
  struct Lists {
    recomp::Routine gather;
    u32 lists, counts;
  };
  const Lists kinds[] = {{L::gather_cell_objects, L::cell_object_lists, L::cell_object_counts},
                         {L::gather_cell_map_items, L::cell_map_item_lists, L::cell_map_item_counts},
                         {L::gather_cell_movers, L::cell_mover_lists, L::cell_mover_counts}};
  for (const Lists& k : kinds) {
    for (const bool over : {false, true}) {
      testing::Machine<L> h;
      // Cells 100..106 hold 40 each (280), cell 107 8 or 9, cell 108 one.
      for (u32 cell = 100; cell < 107; ++cell) h.set_byte(k.counts + cell, 40);
      h.set_byte(k.counts + 107, over ? 9 : 8);
      for (u32 i = 0; i < 9; ++i) h.set_byte(k.lists + 107 * 32 + i, 70 + i);
      h.set_byte(k.counts + 108, 1);
      h.set_byte(k.lists + 108 * 32, 99);
      for (u32 i = 0; i < 9; ++i) h.set_word(offsets + 2 * i, i);
      h.set_byte(h.record(2) + ObjectRecord::coarse_cell, 100);
      h.t.c.ebp = h.record(2);
      h.t.c.edx = 100;
      h.t.c.esi = offsets;
      h.run(k.gather);
      const u32 end = over ? 280 : 288;
      EXPECT_EQ(h.t.c.edi, L::candidate_list + end) << k.gather.address << " " << over;
      EXPECT_EQ(h.byte(L::candidate_list + end), 255) << k.gather.address << " " << over;
      if (!over) {
        EXPECT_EQ(h.byte(L::candidate_list + 280), 70);
        EXPECT_EQ(h.byte(L::candidate_list + 287), 77);
      }
      EXPECT_EQ(h.t.c.ecx, 0u);
      EXPECT_EQ(h.t.c.esi, offsets + 18);
      EXPECT_EQ(h.t.c.eax, 8u);
      EXPECT_EQ(h.t.c.edx, 100u);
    }
  }
}

template <class L>
class StatePathsScan : public ReleaseHarness<L> {
 public:
  StatePathsScan() {
    for (u32 s = 0; s < 1024; ++s) this->set_byte(distances + s, s / 2);
    put(this->t.c, L::distance_table_pointer, distances);
    put(this->t.c, L::object_pass_index, 0);
    this->place_object(1, 3, looker_x, looker_y);  // the looker, side 3
    this->set_byte(looker() + ObjectRecord::flags103, 4);
    for (const recomp::Routine r : {L::check_sight_between_objects, L::check_sight_to_map_item, L::check_sight_to_mover})
      this->stub(r);
  }
  static constexpr u32 looker() { return L::object_table; }
  void list(const std::vector<u8>& indexes) {
    for (u32 k = 0; k < indexes.size(); ++k) this->set_byte(L::candidate_list + k, indexes[k]);
    this->set_byte(L::candidate_list + static_cast<u32>(indexes.size()), 255);
  }
  u16 scan(recomp::Routine r, u32 test) {
    put(this->t.c, L::sector_test_address, test);
    put(this->t.c, L::scan_side_mask, 0x5A);
    this->t.c.ebp = looker();
    this->t.c.edx = 0x77770000;
    this->run(r);
    EXPECT_EQ(this->t.c.edx >> 16, 0x7777u);
    return recomp::dx(this->t.c);
  }
};
TYPED_TEST_SUITE(StatePathsScan, Releases);

// The side mask is the bit of the looker's side, here side 3; the mover
// scan writes it too though it never reads it.
TYPED_TEST(StatePathsScan, TheSideMaskOfALookerOfSideThree) {
  using L = TypeParam;
  const u32 item = L::map_item_records + 6 * 40u;
  this->set_word(item, looker_x + 16);
  this->set_word(item + 2, looker_y);
  this->list({6});
  struct Case {
    u8 sides;
    bool found;
  };
  for (const Case& k : {Case{0x08, true}, Case{0xFF, true}, Case{0xF7, false}, Case{0x07, false}}) {
    this->set_byte(item + 19, k.sides);
    EXPECT_EQ(this->scan(L::scan_candidates_for_map_item, L::map_item_sector_test_3) >> 8, k.found ? 6 : 255)
        << int(k.sides);
    EXPECT_EQ(this->get(L::scan_side_mask), 8);
  }
  const u32 mover = L::mover_pool + 4 * 64u;
  this->set_word(mover, looker_x + 16);
  this->set_word(mover + 2, looker_y);
  this->list({4});
  EXPECT_EQ(this->scan(L::scan_candidates_for_mover, L::mover_sector_test_3), (4 << 8) | 2);
  EXPECT_EQ(this->get(L::scan_side_mask), 8);
}

// A distance byte of 255 still wins over "none": DL starts at 255 and only
// a greater distance is passed over.
TYPED_TEST(StatePathsScan, ACandidateAtTheDistanceByte255IsStillFound) {
  using L = TypeParam;
  this->set_byte(distances + 1, 255);
  this->place_object(6, 1, looker_x + 8, looker_y);  // s = 1
  this->list({5});
  EXPECT_EQ(this->scan(L::scan_candidates_for_enemy, L::enemy_sector_test_3), (5 << 8) | 255);
  EXPECT_EQ(this->calls_of(L::check_sight_between_objects).size(), 1u);
  EXPECT_EQ(this->t.c.esi, L::candidate_list + 1);  // on the terminator
  // A nearer one after it replaces it.
  this->place_object(8, 2, looker_x + 16, looker_y);  // s = 4
  this->list({5, 7});
  EXPECT_EQ(this->scan(L::scan_candidates_for_enemy, L::enemy_sector_test_3), (7 << 8) | 2);
  EXPECT_EQ(this->t.c.esi, L::candidate_list + 2);
  // An empty list: nothing found, ESI on the first byte.
  this->list({});
  EXPECT_EQ(this->scan(L::scan_candidates_for_enemy, L::enemy_sector_test_3), 0xFFFF);
  EXPECT_EQ(this->t.c.esi, L::candidate_list);
}

// The looker's byte +147 blocks the enemy search from 16 up to 127 only.
TYPED_TEST(StatePathsScan, TheLookersByte147BlocksFrom16To127) {
  using L = TypeParam;
  this->place_object(6, 0, looker_x + 24, looker_y);
  this->list({5});
  struct Case {
    u8 value;
    bool found;
  };
  for (const Case& k : {Case{15, true}, Case{16, false}, Case{100, false}, Case{127, false}, Case{128, true},
                        Case{255, true}}) {
    this->set_byte(this->looker() + 147, k.value);
    EXPECT_EQ(this->scan(L::scan_candidates_for_enemy, L::enemy_sector_test_3) >> 8, k.found ? 5 : 255)
        << int(k.value);
  }
}

// Windows: with the game mode byte 0 an owned item is not checked against
// the side relations.
TEST(StatePathsScanWin, OwnedItemsAreCheckedOnlyWhileTheGameModeByteIsSet) {
  using L = Win;
  struct Harness : StatePathsScan<L> {
    void TestBody() override {}
  } h;
  constexpr u32 owner_record = 0x00702000;
  const u32 item = L::map_item_records + 8 * 40u;
  h.set_word(item, looker_x + 16);
  h.set_word(item + 2, looker_y);
  h.set_byte(item + 19, 0x08);
  h.set_dword(item + 4, L::owned_map_item_descriptor);
  h.set_dword(item + 8, owner_record);
  h.set_byte(owner_record + 8, 2);
  h.set_byte(L::side_relation_table + 3 * 4 + 2, 2);  // side 3 counts side 2 as its own
  h.list({8});
  put(h.t.c, L::game_mode_byte, 0);
  EXPECT_EQ(h.scan(L::scan_candidates_for_map_item, L::map_item_sector_test_3) >> 8, 8);
  put(h.t.c, L::game_mode_byte, 1);
  h.t.c.ecx = 0x12345678;
  EXPECT_EQ(h.scan(L::scan_candidates_for_map_item, L::map_item_sector_test_3), 0xFFFF);
  h.set_byte(L::side_relation_table + 3 * 4 + 2, 3);
  EXPECT_EQ(h.scan(L::scan_candidates_for_map_item, L::map_item_sector_test_3) >> 8, 8);
  // Enemies: side 3 against side 0 by the byte 3 * 4 + 0.
  h.place_object(6, 0, looker_x + 16, looker_y);
  h.list({5});
  h.set_byte(L::side_relation_table + 3 * 4 + 0, 0);
  EXPECT_EQ(h.scan(L::scan_candidates_for_enemy, L::enemy_sector_test_3), 0xFFFF);
  put(h.t.c, L::game_mode_byte, 0);
  EXPECT_EQ(h.scan(L::scan_candidates_for_enemy, L::enemy_sector_test_3) >> 8, 5);
}

}  // namespace
}  // namespace kolv
