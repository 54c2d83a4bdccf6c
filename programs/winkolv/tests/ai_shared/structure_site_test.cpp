// The site of a new structure in a side-1 region: the level's lettered
// sites first where the region uses them, else the site marker tiles of the
// region with a random acceptance between their codes; and the placement at
// the site on behalf of side 1.
#include <set>
#include <utility>
#include <vector>

#include "production_fixture.h"

namespace kolv {
namespace {

using testing::ProductionHarness;
using testing::Releases;
namespace kept = recomp::testing::kept_registers;

// Runs the choice of a structure site and the placement itself on one small region. Stubs stand in
// for the site checks and the creation of the object: the checks answer from the occupied and
// refused sets, and the creation stub logs the state it sees in placements. Tests set the region's
// flags and marker tiles, script the random draws and call choose, which reports success from the
// carry flag. The scan changes the tiles it finds, so a second run in the same test has to lay
// them again.
constexpr u8 pending_type = 6;
constexpr u32 placed_object_slot = 5;

// The state at the moment of creation. It has to be copied then, because the two placement flags
// are cleared again before the routine returns.
struct Placement {
  u16 x, y;
  u32 eax, esi;
  u8 side, side_offset, placing, automatic, class_entry;
};

template <class L>
class StructureSite : public ProductionHarness<L> {
 public:
  static constexpr u32 r = ProductionHarness<L>::region;
  // The second tile layer follows the first, which takes 128 * 128 = 0x4000 bytes.
  static constexpr u32 layer2 = L::tile_map + 0x4000;
  static constexpr u32 placed = L::object_table + placed_object_slot * OBJECT_RECORD_SIZE;
  std::set<std::pair<u32, u32>> occupied;  // level sites overlapped (points)
  std::set<std::pair<u32, u32>> refused;   // marker tiles the site check refuses
  std::vector<Placement> placements;

  StructureSite() {
    this->stub(L::structure_site_occupied, {.body = [this](CpuState& c) {
                                              const auto& call = this->t.calls().back();
                                              c.cf = occupied.count({call.eax, call.ebx}) != 0;
                                            }});
    // Keyed by tile, unlike the occupied set, which is keyed by exact point: the point in EAX and
    // EBX is divided by 16. No register is kept, so the caller must save what it needs across the
    // check.
    this->stub(L::check_structure_site, {.body =
                                             [this](CpuState& c) {
                                               const auto& call = this->t.calls().back();
                                               EXPECT_EQ(this->get(L::computer_placement_flag), 1);
                                               EXPECT_EQ(this->dword(L::placement_region_slots), r);
                                               c.cf = refused.count({call.eax / 16, call.ebx / 16}) != 0;
                                             },
                                         .kept = kept::none});
    this->stub(L::describe_object_name, {.body =
                                             [this](CpuState& c) {
                                               const auto& call = this->t.calls().back();
                                               placements.push_back(
                                                   {this->get(L::creation_point_x), this->get(L::creation_point_y),
                                                    call.eax, call.esi, this->get(L::creation_side),
                                                    this->get(L::side_dependent_byte),
                                                    this->get(L::placing_structure_flag),
                                                    this->get(L::auto_placement_flag),
                                                    this->byte(L::placement_class_by_type + pending_type)});
                                               // The caller reads the new object's address from
                                               // here and clears the word at offset 129 in its
                                               // record.
                                               this->put(L::placed_object, placed);
                                             },
                                         .kept = kept::none});
    this->set_byte(L::pending_structure_types, pending_type);
    this->define_type(pending_type, ObjectTypeRecord::threshold_type1, 1, 3);
    // Markers: a placement must turn both this word and the side-dependent byte below to 0.
    this->set_word(placed + 129, 0xBEEF);
    this->put(L::side_dependent_byte, 0x78);
    rect(10, 20, 14, 23, 0);
  }
  void rect(u16 left, u16 top, u16 right, u16 bottom, u8 flags) {
    this->set_word(r + Region::left, left), this->set_word(r + Region::top, top);
    this->set_word(r + Region::right, right), this->set_word(r + Region::bottom, bottom);
    this->set_byte(r + Region::flags24, flags);
  }
  // A row is 128 bytes, so tile (11, 20) is byte 20 * 128 + 11 = 2571 of the layer.
  void set_tile(u32 x, u32 y, u8 v) { this->set_byte(layer2 + y * 128 + x, v); }
  u8 tile(u32 x, u32 y) { return this->byte(layer2 + y * 128 + x); }
  void set_type_class(u8 type_class) {
    this->define_type(pending_type, ObjectTypeRecord::threshold_type1, 1, type_class);
  }
  // Runs the choice; true when a structure was placed (CF clear).
  bool choose(u8 al = 0x5C) {
    this->t.poison_registers();
    this->t.c.esi = r;
    recomp::set_al(this->t.c, al);
    this->run(L::choose_structure_site);
    // The AL given on entry must end up in this count, whatever the choice comes to.
    EXPECT_EQ(this->byte(L::type_list_count.address), al);
    return this->t.c.cf == 0;
  }
};
TYPED_TEST_SUITE(StructureSite, Releases);

TYPED_TEST(StructureSite, PlacementStandsBackByTheTypesClass) {
  using L = TypeParam;
  auto& c = this->t.c;
  for (const u8 type_class : {2, 3}) {
    this->set_type_class(type_class);
    this->placements.clear();
    this->set_word(this->placed + 129, 0xBEEF);
    c.eax = 200, c.ebx = 300;
    // CF is set beforehand, so finding it clear proves that the routine cleared it.
    c.cf = 1;
    this->run(L::place_pending_structure);
    EXPECT_EQ(c.cf, 0);
    ASSERT_EQ(this->placements.size(), 1u);
    const Placement& p = this->placements[0];
    // For the point (200, 300), class 2 gives (188, 288) and class 3 gives (184, 284).
    const u16 back = type_class == 2 ? 12 : 16;
    EXPECT_EQ(p.x, 200 - back);
    EXPECT_EQ(p.y, 300 - back);
    EXPECT_EQ(p.eax & 0xFF, pending_type);
    EXPECT_EQ(p.esi, 0u);
    EXPECT_EQ(p.side, 1);
    EXPECT_EQ(p.side_offset, 0);
    EXPECT_EQ(p.placing, 1);
    EXPECT_EQ(p.automatic, 1);
    EXPECT_EQ(p.class_entry, type_class);
    EXPECT_EQ(this->get(L::placing_structure_flag), 0);
    EXPECT_EQ(this->get(L::auto_placement_flag), 0);
    EXPECT_EQ(this->word(this->placed + 129), 0);
  }
}

TYPED_TEST(StructureSite, LevelSitesTakeTheFirstUnoccupied) {
  using L = TypeParam;
  // Bit 0 of the flags turns the level's lettered sites on; it is set in 0x81 here and in the 1 of
  // the next test.
  this->rect(10, 20, 14, 23, 0x81);
  this->set_type_class(2);
  this->put(L::current_level_number, 2);
  this->put(L::computer_placement_flag, 9);
  const char letters[] = "DBFAAA";
  // A level has six letters, so level 2 starts at 2 * 6 = 12. D is letter 3 and maps to C, the
  // point at index 2; B is letter 1 and maps to E, the point at index 4.
  for (u32 k = 0; k < 6; ++k) this->set_byte(L::site_letter_table + 12 + k, letters[k]);
  this->set_byte(L::site_letter_map + 3, 'C');  // D: the third site point
  this->set_byte(L::site_letter_map + 1, 'E');  // B: the fifth
  this->set_word(L::site_point_table + 4 * 2, 300), this->set_word(L::site_point_table + 4 * 2 + 2, 400);
  this->set_word(L::site_point_table + 4 * 4, 20), this->set_word(L::site_point_table + 4 * 4 + 2, 30);
  this->set_word(L::map_point_table, 100), this->set_word(L::map_point_table + 2, 50);
  // The tested point is site point + map point 0 + 12, the distance class 2 stands back: 300 + 100
  // + 12 = 412 and 400 + 50 + 12 = 462. With that one taken, B gives 20 + 100 + 12 = 132 and 30 +
  // 50 + 12 = 92. Placement takes the 12 off again, which leaves (120, 80).
  this->occupied = {{412, 462}};
  EXPECT_TRUE(this->choose());
  const auto tried = this->calls_of(L::structure_site_occupied);
  ASSERT_EQ(tried.size(), 2u);
  EXPECT_EQ(tried[0].eax, 412u);
  EXPECT_EQ(tried[0].ebx, 462u);
  EXPECT_EQ(tried[1].eax, 132u);
  EXPECT_EQ(tried[1].ebx, 92u);
  ASSERT_EQ(this->placements.size(), 1u);
  EXPECT_EQ(this->placements[0].x, 120) << "the site point itself";
  EXPECT_EQ(this->placements[0].y, 80);
  EXPECT_EQ(this->dword(L::placement_region_slots), this->r);
  EXPECT_EQ(this->get(L::computer_placement_flag), 0);
  EXPECT_TRUE(this->calls_of(L::check_structure_site).empty());
  EXPECT_EQ(this->random_draws, 0u);
}

TYPED_TEST(StructureSite, SitesAreSkippedWithoutTheFlagOrWhenAllAreOccupied) {
  using L = TypeParam;
  this->set_tile(12, 21, 45);
  this->script_random({0});
  this->put(L::ai_activity_rate, 100);
  EXPECT_TRUE(this->choose());
  EXPECT_TRUE(this->calls_of(L::structure_site_occupied).empty()) << "flag clear: no site tables";
  ASSERT_EQ(this->placements.size(), 1u);
  EXPECT_EQ(this->placements[0].x, 12 * 16 - 16);

  this->rect(10, 20, 14, 23, 1);
  this->placements.clear();
  // The first choice has cleared the code of tile (12, 21), so this is the one marker left to
  // find.
  this->set_tile(13, 22, 45);
  this->t.stub(L::structure_site_occupied.address, {.body = [](CpuState& c) { c.cf = 1; }});
  this->script_random({0});
  EXPECT_TRUE(this->choose());
  // All six letters are tried before the marker tiles get their turn.
  EXPECT_EQ(this->calls_of(L::structure_site_occupied).size(), 6u);
  ASSERT_EQ(this->placements.size(), 1u);
  EXPECT_EQ(this->placements[0].x, 13 * 16 - 16);
  EXPECT_EQ(this->placements[0].y, 22 * 16 - 16);
}

TYPED_TEST(StructureSite, MarkerCodesWithARandomAcceptance) {
  using L = TypeParam;
  struct Case {
    u8 rate;
    std::vector<u16> draws;
    u32 draws_made;
    std::pair<u32, u32> used;
    bool tile_55_found;
  };
  // A draw passes when its low 7 bits are below the rate: at rate 3, 0x1003 gives 3 and 0x22 gives
  // 34, which fail, and 2 passes. Rate 0 accepts nothing, so the last tile found is used. The scan
  // goes column by column: (12, 22) comes before (13, 21).
  const Case cases[] = {
      {0, {0, 0}, 2, {12, 22}, false},      // nothing accepted: the last found
      {127, {0}, 1, {11, 20}, false},       // the first found
      {127, {0x7F, 0x85}, 2, {12, 22}, false},  // 127 fails, 0x85 & 0x7F = 5 passes
      {0, {0, 0, 0}, 3, {13, 21}, true},    // code 55 draws too
      {3, {0x1003, 0x22, 0x2}, 3, {13, 21}, true},
  };
  for (const Case& k : cases) {
    this->set_tile(11, 20, 45);
    // The code is in the low 7 bits. The high bit does not hide it and survives when the code is
    // cleared.
    this->set_tile(12, 22, 0x80 | 54);
    this->set_tile(13, 21, k.tile_55_found ? 55 : 0);
    this->placements.clear();
    this->put(L::ai_activity_rate, k.rate);
    this->script_random(k.draws);
    EXPECT_TRUE(this->choose()) << int{k.rate};
    EXPECT_EQ(this->random_draws, k.draws_made) << int{k.rate};
    EXPECT_EQ(this->get(L::site_accept_threshold), k.rate);
    // Candidates are kept in points, 16 to a tile: tile 12 gives 192, and the placement then
    // stands back 16 to 176.
    EXPECT_EQ(this->get(L::site_candidate_x), k.used.first * 16);
    EXPECT_EQ(this->get(L::site_candidate_y), k.used.second * 16);
    ASSERT_EQ(this->placements.size(), 1u);
    EXPECT_EQ(this->placements[0].x, k.used.first * 16 - 16);
    EXPECT_EQ(this->placements[0].y, k.used.second * 16 - 16);
    // Every tile found has lost its code, also one passed over.
    EXPECT_EQ(this->tile(11, 20), 0);
    // With a single draw the scan stopped at (11, 20) and never reached this tile.
    EXPECT_EQ(this->tile(12, 22), k.draws_made >= 2 ? 0x80 : 0x80 | 54);
  }
}

TYPED_TEST(StructureSite, NoAcceptedMarkerTilePlacesNothing) {
  using L = TypeParam;
  this->set_tile(11, 20, 45);
  this->set_tile(13, 22, 0x80 | 55);
  // Code 7 is no site marker, so this tile never reaches the site check, which is called just
  // twice.
  this->set_tile(10, 21, 7);
  this->refused = {{11, 20}, {13, 22}};
  this->put(L::ai_activity_rate, 127);
  // No draws are scripted: a refused tile is dropped before the random acceptance.
  this->script_random({});
  EXPECT_FALSE(this->choose());
  EXPECT_TRUE(this->placements.empty());
  EXPECT_EQ(this->random_draws, 0u);
  EXPECT_EQ(this->tile(11, 20), 45) << "a refused tile keeps its code";
  EXPECT_EQ(this->tile(13, 22), 0x80 | 55);
  // 0xFFFF in both coordinates means that no candidate was found.
  EXPECT_EQ(this->get(L::site_candidate_x), 0xFFFF);
  EXPECT_EQ(this->get(L::site_candidate_y), 0xFFFF);
  EXPECT_EQ(this->calls_of(L::check_structure_site).size(), 2u);
}

}  // namespace
}  // namespace kolv
