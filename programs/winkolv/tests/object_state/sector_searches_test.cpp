// The sector searches: which sector, the refusals, and what comes back.
#include <tuple>
#include <vector>

#include "../core_services/core_services_fixture.h"

namespace kolv {
namespace {

using recomp::testing::kept_registers::all;
using recomp::testing::kept_registers::eax;
using recomp::testing::kept_registers::edx;

// Checks how the enemy and map-item searches choose a sector, when they refuse to search and what
// they do with the scan's answer. Gatherers and scans are stubs here: the gatherer's recorded ESI
// tells which sector was chosen, and the scan returns whatever DX the test has set. The object's
// direction, mode and rotating sector bytes steer the choice and carry over from one search to the
// next, so the order of searches within a test matters. The last test covers the acceptance of a
// found map item by itself.
constexpr u32 offsets_base = 0x00701000;  // sector s: its nine offsets at base + 32 * s

template <class L>
class SectorSearches : public ReleaseHarness<L> {
 public:
  SectorSearches() {
    for (u32 s = 0; s < 8; ++s) {
      this->set_dword(L::sector_cell_offsets + 4 * s, offsets_base + 32 * s);
      // Markers in place of code addresses, different for each table and sector. The stubbed scans
      // never jump to them, so they only show which entry was picked.
      this->set_dword(L::enemy_sector_tests + 4 * s, 0x100 + s);
      this->set_dword(L::map_item_sector_tests + 4 * s, 0x200 + s);
    }
    put(this->t.c, L::current_group_record, this->group(3));
    this->set_byte(object() + ObjectRecord::coarse_cell, 0x57);
    this->set_byte(object() + ObjectRecord::direction, 6);
    // EAX is left out of the kept registers, so a search that needs its sector after gathering has
    // to save it.
    for (const recomp::Routine r : {L::gather_cell_objects, L::gather_cell_map_items})
      this->stub(r, {.body = {}, .kept = all & ~eax});
    for (const recomp::Routine r : {L::scan_candidates_for_enemy, L::scan_candidates_for_map_item})
      this->stub(r, {.body = [this](CpuState& c) { recomp::set_dx(c, found); }, .kept = all & ~eax & ~edx});
  }
  static constexpr u32 object() { return ReleaseHarness<L>::record(4); }
  // Runs a search with AL = `offset`; the sector it gathered (from the
  // offsets pointer it passed), or -1 when it gathered nothing.
  int search(recomp::Routine r, u8 offset) {
    const auto before = this->t.calls().size();
    this->t.c.ebp = object();
    this->t.c.eax = offset;
    this->run(r);
    if (this->t.calls().size() == before) return -1;
    // The first call a search makes is taken to be the gatherer's. Its ESI gives the sector back:
    // base + 96 is sector 3.
    const auto& gather = this->t.calls()[before];
    return static_cast<int>((gather.esi - offsets_base) / 32);
  }
  // DX as the scan stubs return it, read when they run; 0xFFFF means nothing found.
  u16 found = 0xFFFF;
};

TYPED_TEST_SUITE(SectorSearches, Releases);

TYPED_TEST(SectorSearches, EnemySearchAlternatesTheFacingSectorAndTheRotatingOneOutsideModes1And2) {
  using L = TypeParam;
  const u32 o = this->object();
  // The byte at +116 is the enemy search's rotating sector, and bit 8 of +111 tells whose turn it
  // is. The first and third searches advance the rotating sector, 7 to 0 and 0 to 1; the second
  // and fourth use the facing one, 1.
  this->set_byte(o + 116, 7);
  std::vector<int> sectors;
  for (int k = 0; k < 4; ++k) sectors.push_back(this->search(L::find_enemy_in_sector, 3));
  // facing 6 + 3 = 1; the rotating sector 7 turns to 0, then 1.
  EXPECT_EQ(sectors, (std::vector<int>{0, 1, 1, 1}));
  EXPECT_EQ(this->byte(o + 116), 1);
  EXPECT_EQ(this->byte(o + 111) & 8, 0);
  EXPECT_EQ(this->get(L::sector_test_address), 0x100u + 1);
  const auto gather = this->calls_of(L::gather_cell_objects).back();
  EXPECT_EQ(gather.edx, 0x57u);

  for (const u8 mode : {1, 2}) {
    this->set_byte(o + ObjectRecord::mode, mode);
    // Modes 1 and 2 use the facing sector each time, (6 + 5) & 7 = 3, and leave both the turn bit
    // and the rotating sector as they were.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(this->search(L::find_enemy_in_sector, 5), 3);
    EXPECT_EQ(this->byte(o + 111) & 8, 0);
    EXPECT_EQ(this->byte(o + 116), 1);
  }
}

TYPED_TEST(SectorSearches, EnemySearchRefusalsLeaveDlAndANothingFoundGives127) {
  using L = TypeParam;
  const u32 o = this->object();
  const u32 g = this->group(3);
  for (const auto& [at, value] : std::vector<std::tuple<u32, u8>>{{o + ObjectRecord::flags103, 0x40},
                                                                {o + 165, 1},
                                                                {o + ObjectRecord::flags135, 0x10},
                                                                {o + ObjectRecord::flags98, 0x20},
                                                                {g + 9, 0x20}}) {
    this->set_byte(at, value);
    // A refusal sets only DH to 255, so the caller's 0x34 stays in DL. That tells it apart from a
    // search that ran and found nothing, which returns 127 there.
    this->t.c.edx = 0x1234;
    EXPECT_EQ(this->search(L::find_enemy_in_sector, 0), -1);
    EXPECT_EQ(recomp::dx(this->t.c), 0xFF34);
    this->set_byte(at, 0);
  }
  this->t.c.ecx = 0x11;
  this->t.c.edi = 0x22;
  this->found = 0xFFFF;
  this->search(L::find_enemy_in_sector, 0);
  EXPECT_EQ(recomp::dx(this->t.c), 0xFF7F);
  EXPECT_EQ(this->t.c.ecx, 0x11u);
  EXPECT_EQ(this->t.c.edi, 0x22u);
  this->found = 0x0912;
  this->search(L::find_enemy_in_sector, 0);
  EXPECT_EQ(recomp::dx(this->t.c), 0x0912);
}

TYPED_TEST(SectorSearches, TheEnemyScanStartsWithItsSectorTestInEax) {
  using L = TypeParam;
  // Mode 1 keeps the enemy search on the facing sector, (6 + 3) & 7 = 1, so both searches can be
  // compared on the same one.
  this->set_byte(this->object() + ObjectRecord::mode, 1);
  EXPECT_EQ(this->search(L::find_enemy_in_sector, 3), 1);
  EXPECT_EQ(this->calls_of(L::scan_candidates_for_enemy).back().eax, 0x100u + 1);
  // The map-item scan keeps the sector in EAX.
  EXPECT_EQ(this->search(L::find_map_item_in_sector, 3), 1);
  EXPECT_EQ(this->calls_of(L::scan_candidates_for_map_item).back().eax, 1u);
}

TYPED_TEST(SectorSearches, MapItemSearchFollowsTheRotatingSectorWhileTheEnemySearchLeftItsBit) {
  using L = TypeParam;
  const u32 o = this->object();
  // The map-item search has a rotating sector of its own at +160. It starts at 2, the facing
  // sector of this test, so only a later 3 shows that it has advanced.
  this->set_byte(o + 160, 2);
  this->set_byte(o + ObjectRecord::mode, 1);  // any mode
  EXPECT_EQ(this->search(L::find_map_item_in_sector, 4), 2);  // facing 6 + 4
  EXPECT_EQ(this->byte(o + ObjectRecord::flags152) & 0x40, 0x40);
  // Set by hand, as an enemy search leaves it after a rotating turn. The map-item search reads the
  // bit without clearing it, so two searches in a row advance, to 3 and then 4.
  this->set_byte(o + 111, 8);
  EXPECT_EQ(this->search(L::find_map_item_in_sector, 4), 3);
  EXPECT_EQ(this->search(L::find_map_item_in_sector, 4), 4);
  EXPECT_EQ(this->byte(o + ObjectRecord::flags152) & 0x40, 0x40);
  EXPECT_EQ(this->get(L::sector_test_address), 0x200u + 4);
  this->found = 0x05FF;
  this->search(L::find_map_item_in_sector, 4);
  EXPECT_EQ(recomp::dx(this->t.c), 0x05FF);  // DL as the scan leaves it

  this->set_byte(o + ObjectRecord::flags98, 0x20);
  this->t.c.edx = 0x1234;
  EXPECT_EQ(this->search(L::find_map_item_in_sector, 4), -1);
  EXPECT_EQ(recomp::dx(this->t.c), 0xFF34);
}

TYPED_TEST(SectorSearches, FoundMapItemIsRefusedWhenLastUsedUnlessItIsTheGroupsDestination) {
  using L = TypeParam;
  const u32 o = this->object();
  struct Case {
    u8 link;
    bool dest_cf;
    u32 dest_eax;
    u8 item;
    u8 last;
    bool refused;
  };
  // A link below 0x80 accepts at once. Otherwise a carry from the destination check means EAX
  // names something: a region marker refuses any item, and the item itself is accepted even if it
  // was the last one used. In the remaining cases the item is refused when it equals the byte at
  // +153.
  for (const Case& k : std::vector<Case>{
           {0x7F, true, 0xFFFFFFFF, 9, 9, false},  // not standing for its group: never refused
           {0x80, false, 0, 9, 9, true},
           {0x80, false, 0, 9, 8, false},
           {0x80, true, 0x80000000, 9, 8, true},   // a region marker at the destination
           {0x80, true, 9, 9, 9, false},           // the destination's own item
           {0x80, true, 7, 9, 9, true},
           {0x80, true, 7, 9, 8, false}}) {
    // The case is captured by value, so the stub holds its own copy and doesn't depend on the loop
    // variable.
    this->stub(L::check_group_destination, {.body = [k](CpuState& c) {
                                              c.cf = k.dest_cf;
                                              c.eax = k.dest_eax;
                                            },
                                            .kept = all & ~eax});
    this->set_byte(o + ObjectRecord::group_link, k.link);
    this->set_byte(o + 153, k.last);
    this->t.c.ebp = o;
    this->t.c.edx = k.item << 8;
    const auto before = this->calls_of(L::check_group_destination).size();
    this->run(L::accept_found_map_item);
    EXPECT_EQ(this->t.c.cf, k.refused) << int(k.link) << " " << k.dest_cf << " " << k.dest_eax;
    // The destination is asked for exactly once when the link has its top bit set, and not at all
    // otherwise.
    EXPECT_EQ(this->calls_of(L::check_group_destination).size() - before, k.link >= 0x80 ? 1u : 0u);
  }
}

}  // namespace
}  // namespace kolv
