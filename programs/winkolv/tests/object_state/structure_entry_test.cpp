// Structure entry cells, the terrain byte and map items placed on the grid.
#include <memory>
#include <string_view>
#include <vector>

#include "machine.h"

namespace kolv {
namespace {

using testing::addresses;


// The blocks lie 0x1000 apart, but the marker table is longer than that and runs on over the
// addresses after it. See `item` below before moving any of them.
inline constexpr u32 region = 0x30000000;
inline constexpr u32 queued = 0x30001000;
inline constexpr u32 markers = 0x30002000;
inline constexpr u32 terrain_table = 0x30003000;

// The level's anchor records: 96 of 136 bytes in the DOS release, 215 of
// 255 bytes in the Windows release; the tile word at +8.
template <class L>
inline constexpr u32 anchor_count = L::is_dos ? 96 : 215;
template <class L>
inline constexpr u32 anchor_size = L::is_dos ? 136 : 255;
// Gives the address of the tile word, not of the record. The word holds the column in its low 7
// bits and the row in the next 7.
template <class L>
u32 anchor(u32 i) {
  return markers + i * anchor_size<L> + 8;
}
// Every anchor at tile (127, 127), far from the points of the tests.
template <class L>
void far_anchors(ReleaseHarness<L>& h) {
  put(h.t.c, L::tile_marker_table_ptr, markers);
  for (u32 i = 0; i < anchor_count<L>; ++i) h.set_word(anchor<L>(i), 127 | (127 << 7));
}

// (y & 0xFFF0) * 8 equals (y >> 4) * 128, one row of 128 cells for every 16 pixels. For (320, 480)
// that is 3840 + 20 = 3860 bytes into the layer.
template <class L>
u32 second_layer_cell(u32 x, u32 y) {
  return L::tile_map + 0x4000 + (y & 0xFFF0) * 8 + ((x >> 4) & 0xFFF);
}

template <class L>
class StructureEntry : public ReleaseHarness<L> {
 public:
  static constexpr u32 o = ReleaseHarness<L>::record(21);
  static constexpr u32 structure(u32 i) { return L::structure_records + i * 80; }
  StructureEntry() { prepare(*this); }
  // Structure 6 at (320, 480) in a region of side 2; object 21 of side 1 on
  // its entry cell, group 5, queued record at `queued`.
  static void prepare(ReleaseHarness<L>& h) {
    // An x of 0xFFFF marks a record as free. With all 35 set this way, structure 6 is the one the
    // tests mean to find.
    for (u32 i = 0; i < 35; ++i) h.set_word(structure(i), 0xFFFF);
    h.set_word(structure(6), 320);
    h.set_word(structure(6) + 2, 480);
    h.set_dword(structure(6) + 30, region);
    // The bits above the side number are set as well, so a comparison of the whole byte would not
    // give side 2.
    h.set_byte(region + 8, 0xFA);  // side 2
    h.set_byte(o + ObjectRecord::side_flags, present_on_map | 1);
    // One row and one column past the corner: 128 + 1. The lookup compares this stored cell
    // address, not the object's x and y.
    h.set_dword(o + 16, second_layer_cell<L>(320, 480) + 129);
    h.set_word(o + ObjectRecord::x, 400);
    h.set_word(o + ObjectRecord::y, 500);
    h.set_byte(o + ObjectRecord::group_index, 5);
    h.set_dword(o + ObjectRecord::queued_record, queued);
    // Stubbed routines are recorded instead of run, which lets the tests compare the order of
    // calls and the registers passed.
    for (const recomp::Routine r : {L::halt_object_in_place, L::release_object_paths, L::set_group_sprite,
                                    L::start_sound_cue_6, L::set_structure_work_time, L::deselect_object_if_current,
                                    L::update_linked_object_slots, L::apply_impact_to_tile})
      h.stub(r);
    h.t.c.ebp = o;
  }
};

TYPED_TEST_SUITE(StructureEntry, Releases);

// The lookup adds the offset in `placement_scratch` to each structure's corner cell and looks for
// the sum in the object's record. A hit sets carry and returns the structure in ESI.
TYPED_TEST(StructureEntry, EntryCellIsOneRowAndColumnIntoTheCorner) {
  using L = TypeParam;
  const u32 o = this->o;
  const u32 corner = second_layer_cell<L>(320, 480);
  struct Case {
    u32 cell;
    bool found;
  };
  // The neighbours on both sides, the cell above and the corner itself must all miss, so only an
  // exact match counts.
  for (const Case& k : {Case{corner + 129, true}, Case{corner + 128, false}, Case{corner + 130, false},
                        Case{corner + 1, false}, Case{corner, false}}) {
    this->set_dword(o + 16, k.cell);
    put(this->t.c, L::placement_scratch, 129);
    this->run(L::find_structure_at_object_cell);
    EXPECT_EQ(this->t.c.cf != 0, k.found) << k.cell - corner;
    if (k.found) {
      EXPECT_EQ(this->t.c.esi, this->structure(6));
    }
  }
  // A free record is not skipped: its corner at (0xFFFF, 32) counts too.
  this->set_word(this->structure(2), 0xFFFF);
  this->set_word(this->structure(2) + 2, 32);
  // An x of 0xFFFF gives column 0xFFF, far beyond a row of 128 cells, and the sum simply runs on:
  // 32 * 8 + 4095 + 5 = 4356. The offset is 5 here to show that it comes from `placement_scratch`
  // and is not fixed at 129.
  this->set_dword(o + 16, second_layer_cell<L>(0xFFFF, 32) + 5);
  put(this->t.c, L::placement_scratch, 5);
  this->run(L::find_structure_at_object_cell);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->t.c.esi, this->structure(2));
}

// The object has side 1 and the structure side 2, so the handler halts the object, releases its
// paths, changes the group's sprite and submits an order with the capture flag up.
TYPED_TEST(StructureEntry, CaptureOfAnotherSidesStructure) {
  using L = TypeParam;
  const u32 o = this->o;
  this->set_byte(o + ObjectRecord::action_sequence, 7);
  this->set_byte(o + ObjectRecord::flags177, 0xFF);
  u8 capture_flag_seen = 0;
  u32 order_object_seen = 0;
  // The flag is raised only around the call and is 0 again afterwards, so it has to be read from
  // inside the stub. The stub also wipes EBP, which makes the later check on EBP prove that the
  // handler restores it.
  this->stub(L::submit_order, {.body =
                                   [&capture_flag_seen, &order_object_seen](CpuState& c) {
                                     capture_flag_seen = get(c, L::capture_order_flag);
                                     order_object_seen = get(c, L::order_object_ptr);
                                     c.ebp = 0;
                                   },
                               .kept = 0});
  this->t.c.eax = 0xAAAA5555;
  this->t.c.edx = 0x12345678;
  this->run(L::handle_object_at_structure_entry);
  EXPECT_EQ(this->calls(), addresses({L::halt_object_in_place, L::release_object_paths, L::set_group_sprite,
                                            L::submit_order}));
  // The halt takes the object's group in EAX, here the group 5 that prepare() stored in the
  // record.
  EXPECT_EQ(this->calls_of(L::halt_object_in_place)[0].eax, this->group(5));
  EXPECT_EQ(this->calls_of(L::set_group_sprite)[0].eax, L::is_dos ? 2747u : 2758u);
  // The releases clear different bits of 0xFF: DOS only bit 0, Windows bits 0, 1 and 3.
  EXPECT_EQ(this->byte(o + ObjectRecord::flags177), L::is_dos ? 0xFE : 0xF4);
  EXPECT_EQ(capture_flag_seen, 1);
  EXPECT_EQ(order_object_seen, o);
  EXPECT_EQ(this->get(L::capture_order_flag), 0);
  EXPECT_EQ(this->get(L::order_target_set), 1);
  // The order goes to a point 84 pixels right of and 76 below the structure's corner at (320,
  // 480).
  EXPECT_EQ(this->word(L::order_point), 404);
  EXPECT_EQ(this->word(L::order_point + 2), 556);
  EXPECT_EQ(this->word(L::order_point + 4), 0);
  EXPECT_EQ(this->byte(o + ObjectRecord::action_sequence), 0);
  EXPECT_EQ(this->byte(o + ObjectRecord::flags152), 0x10);
  // EAX and EDX come back whole, although EAX is used to pass arguments on the way.
  EXPECT_EQ(this->t.c.eax, 0xAAAA5555u);
  EXPECT_EQ(this->t.c.edx, 0x12345678u);
  EXPECT_EQ(this->t.c.ebp, o);

  // Off the entry cell nothing happens.
  testing::Machine<L> h;
  TestFixture::prepare(h);
  // One column too far to the right, so the lookup misses and the handler must leave without a
  // single call.
  h.set_dword(o + 16, second_layer_cell<L>(320, 480) + 130);
  h.run(L::handle_object_at_structure_entry);
  EXPECT_TRUE(h.calls().empty());
}

// With equal sides the object is taken in: the structure notes the occupant and its side, and the
// work time is computed from the queued record's start and end words.
TYPED_TEST(StructureEntry, OccupantOfItsOwnSidesStructure) {
  using L = TypeParam;
  const u32 o = this->o;
  struct Case {
    u8 game_mode, local_side;
    u16 start, end;
    bool cue;
    u16 work;
  };
  // The work time is the span divided by 20, rounded down, but at least 1: 200 gives 10, while 19
  // and 0 both give 1. An end before the start wraps in 16 bits: 100 - 300 becomes 65336, and
  // 65336 / 20 is 3266. The cue sounds in mode 0 for any local side tried, in mode 1 only when the
  // local side is the structure's side 2.
  const Case cases[] = {
      {0, 3, 100, 300, true, 10},  {1, 2, 100, 300, true, 10},  {1, 3, 100, 300, false, 10},
      {0, 0, 100, 119, true, 1},   {0, 0, 100, 100, true, 1},   {0, 0, 300, 100, true, 3266},
  };
  for (const Case& k : cases) {
    testing::Machine<L> h;
    TestFixture::prepare(h);
    h.set_byte(region + 8, 0x02);
    h.set_byte(o + ObjectRecord::side_flags, present_on_map | 2);
    h.set_byte(o + ObjectRecord::flags98, 0xFE);
    h.set_byte(o + 3, 77);
    h.set_byte(TestFixture::structure(6) + 59, 9);
    put(h.t.c, L::game_mode_byte, k.game_mode);
    put(h.t.c, L::local_player_side, k.local_side);
    h.set_byte(queued + 12, 0x42);
    h.set_word(queued + 8, k.start);
    h.set_word(queued + 10, k.end);
    h.t.c.edx = 0x0D0D;
    h.run(L::handle_object_at_structure_entry);
    std::vector<recomp::Routine> calls = {L::set_structure_work_time, L::deselect_object_if_current};
    // The cue comes before the other two calls, so it goes in at the front of the expected list.
    if (k.cue) calls.insert(calls.begin(), L::start_sound_cue_6);
    EXPECT_EQ(h.calls(), addresses(calls)) << k.start << "-" << k.end;
    const auto work = h.calls_of(L::set_structure_work_time);
    ASSERT_EQ(work.size(), 1u);
    EXPECT_EQ(work[0].eax & 0xFFFF, k.work) << k.start << "-" << k.end;
    EXPECT_EQ(work[0].ebp, TestFixture::structure(6));
    // The occupant is stored as a byte offset counted from record 1, so object 21 is 20 records
    // in.
    EXPECT_EQ(h.word(TestFixture::structure(6) + 8), 20 * OBJECT_RECORD_SIZE);
    EXPECT_EQ(h.byte(TestFixture::structure(6) + 5), 2);
    EXPECT_EQ(h.byte(TestFixture::structure(6) + 59), 0);
    // Byte 12 of the queued record is copied to byte 7.
    EXPECT_EQ(h.byte(queued + 7), 0x42);
    EXPECT_EQ(h.get(L::working_point_x), static_cast<u16>(k.end - k.start));
    EXPECT_EQ(h.byte(o + ObjectRecord::flags103), 0x40);
    // Byte 3 of the object's record is copied to byte 2.
    EXPECT_EQ(h.byte(o + 2), 77);
    EXPECT_EQ(h.t.c.edx, 0x0D0Du);
    EXPECT_EQ(h.t.c.ebp, o);
  }
}

TEST(StructureEntryWindows, MissingQueuedRecordTakesTheDefault) {
  // Both 0 and 0xFFFFFFFF count as no record.
  for (const u32 missing : {0u, 0xFFFFFFFFu}) {
    testing::Machine<Win> h;
    StructureEntry<Win>::prepare(h);
    const u32 o = StructureEntry<Win>::o;
    // Side 1 matches the object's own side, which leads to the occupant path rather than the
    // capture.
    h.set_byte(region + 8, 0x01);
    h.set_dword(o + ObjectRecord::queued_record, missing);
    h.set_byte(Win::default_queued_record + 12, 0x33);
    // Only the end word is set. With a start of 0 the span is 60, and 60 / 20 gives the 3 expected
    // below.
    h.set_word(Win::default_queued_record + 10, 60);
    h.run(Win::handle_object_at_structure_entry);
    EXPECT_EQ(h.byte(Win::default_queued_record + 7), 0x33);
    EXPECT_EQ(h.calls_of(Win::set_structure_work_time)[0].eax & 0xFFFF, 3u);
  }
}

// This release has no default record to fall back on: the copy to byte 7 is skipped and the work
// time drops to its minimum of 1.
TEST(StructureEntryDos, MissingQueuedRecordTakesNoWrite) {
  for (const u32 missing : {0u, 0xFFFFFFFFu}) {
    testing::Machine<Dos> h;
    StructureEntry<Dos>::prepare(h);
    const u32 o = StructureEntry<Dos>::o;
    h.set_byte(region + 8, 0x01);
    h.set_dword(o + ObjectRecord::queued_record, missing);
    // For 0xFFFFFFFF the u32 sum wraps, so these bytes land at address 6 and up, just where an
    // unchecked access would go.
    h.set_byte(missing + 7, 0x5A);
    h.set_byte(missing + 12, 0x33);
    // Nothing is read through the missing pointer either: the work span
    // counts as 0.
    h.set_word(missing + 8, 100);
    // Reading these words would give a span of 60 and a work time of 3, so the 1 expected below
    // tells the two behaviours apart.
    h.set_word(missing + 10, 160);
    // Starts nonzero to show that the zero span is really stored.
    put(h.t.c, Dos::working_point_x, 0x77);
    h.run(Dos::handle_object_at_structure_entry);
    EXPECT_EQ(h.byte(missing + 7), 0x5A);
    const auto work = h.calls_of(Dos::set_structure_work_time);
    ASSERT_EQ(work.size(), 1u);
    EXPECT_EQ(work[0].eax & 0xFFFF, 1u);
    EXPECT_EQ(get(h.t.c, Dos::working_point_x), 0);
  }
}

// The low 7 bits of the tile pick a table entry, which is stored at byte 97 of the object and
// returned in AL.
TYPED_TEST(StructureEntry, TerrainByteFromTheTileUnderTheObject) {
  using L = TypeParam;
  const u32 o = this->o;
  const u32 cell = second_layer_cell<L>(64, 64);
  this->set_dword(o + 16, cell);
  this->set_dword(o + ObjectRecord::terrain_table, terrain_table);
  struct Case {
    u8 tile, value, result;
  };
  // Tiles 5 and 0x85 share entry 5. Entries up to 0x7F are kept as they are; from 0x80 on the
  // result is 0.
  for (const Case& k : {Case{5, 3, 3}, Case{0x85, 3, 3}, Case{9, 0x7F, 0x7F}, Case{9, 0x80, 0}, Case{127, 0xFF, 0}}) {
    this->set_byte(cell, k.tile);
    this->set_byte(terrain_table + (k.tile & 0x7F), k.value);
    // The machine is shared by the cases, so the calls recorded earlier have to go, or the list
    // would grow past the one call expected.
    this->t.forget_calls();
    this->run(L::refresh_object_byte97);
    EXPECT_EQ(this->byte(o + 97), k.result) << int(k.tile);
    EXPECT_EQ(this->t.c.eax & 0xFF, k.result);
    EXPECT_EQ(this->t.c.ebx, cell);
    EXPECT_EQ(this->calls(), addresses({L::update_linked_object_slots}));
  }
}

// A point hits when it lies 0 to 32 pixels left of the centre and 0 to 32 above it, both ends
// included. The centre is the tile number times 16 plus 8, so tile (10, 20) gives (168, 328).
TYPED_TEST(StructureEntry, PointNearTileMarkerCoversTheSquareUpAndLeftOfTheCentre) {
  using L = TypeParam;
  put(this->t.c, L::tile_marker_table_ptr, markers);
  for (u32 i = 0; i < anchor_count<L>; ++i) this->set_word(anchor<L>(i), 0);  // centre (8, 8)
  // Placing it in the last record makes a hit depend on the scan going through the whole table.
  this->set_word(anchor<L>(anchor_count<L> - 1), 10 | (20 << 7));  // the last: centre (168, 328)
  struct Case {
    i32 x, y;
    bool hit;
  };
  // For centre (168, 328) the square runs from (136, 296) to (168, 328), and one pixel outside on
  // any side misses. The other records reach from (-24, -24) to (8, 8), so the comparison has to
  // be signed: -24 hits and -25 does not.
  const Case cases[] = {
      {168, 328, true}, {136, 296, true}, {135, 300, false}, {169, 300, false}, {150, 329, false},
      {150, 295, false}, {-24, -24, true}, {-25, 0, false}, {8, 8, true},
  };
  for (const Case& k : cases) {
    this->t.c.eax = static_cast<u32>(k.x);
    this->t.c.ebx = static_cast<u32>(k.y);
    this->t.c.ecx = 0xC;
    this->t.c.esi = 0x5;
    this->run(L::point_near_tile_marker);
    EXPECT_EQ(this->t.c.cf != 0, k.hit) << k.x << "," << k.y;
    EXPECT_EQ(this->t.c.eax, static_cast<u32>(k.x));
    EXPECT_EQ(this->t.c.ecx, 0xCu);
    EXPECT_EQ(this->t.c.esi, 0x5u);
  }
}

TYPED_TEST(StructureEntry, EveryAnchorOfTheReleasesTableIsTestedAndNoMore) {
  using L = TypeParam;
  // Centre (1016, 1048); the point (1000, 1040) lies in its square.
  constexpr u16 near_word = (1008 >> 4) | ((1040 >> 4) << 7);
  // The record number is the only thing that varies. DOS must stop after 96 records and Windows
  // after 215, so the same word one record further on must not be seen.
  struct Case {
    const char* what;
    u32 record;
    bool hit;
  };
  const Case cases[] = {
      {"record 50", 50, true},
      {"the last record", anchor_count<L> - 1, true},
      {"the first word past the table", anchor_count<L>, false},
  };
  for (const Case& k : cases) {
    // A new machine each time, because a near word left over from an earlier case would make the
    // last one hit.
    testing::Machine<L> h;
    far_anchors<L>(h);
    h.set_word(anchor<L>(k.record), near_word);
    h.t.c.eax = 1000;
    h.t.c.ebx = 1040;
    h.run(L::point_near_tile_marker);
    EXPECT_EQ(h.t.c.cf != 0, k.hit) << k.what;
  }
}

// Map items placed on the grid.
template <class L>
class MapItemPlacement : public ReleaseHarness<L> {
 public:
  // The marker table spans this address in both releases. far_anchors() writes only the tile
  // words, which fall at 0x30003FE8 and then at 0x30004070 (DOS) or 0x300040E7 (Windows), so the
  // item's first 24 bytes are spared. Check this again if an address or record size changes.
  static constexpr u32 item = 0x30004000;
  // Record 3 places the item, which is why the "acting object" case further down uses id 3.
  static constexpr u32 acting = ReleaseHarness<L>::record(3);
  MapItemPlacement() {
    far_anchors<L>(*this);
    this->stub(L::apply_impact_to_tile);
    this->set_dword(acting + ObjectRecord::queued_record, queued);
    this->t.c.esi = item;
    this->t.c.edi = acting;
  }
};

TYPED_TEST_SUITE(MapItemPlacement, Releases);

// A coordinate goes to the nearest multiple of 16, with the exact half going down: 8 becomes 0 but
// 9 becomes 16, and 200 becomes 192 but 201 becomes 208.
TYPED_TEST(MapItemPlacement, SnapsAndMarksTheFourTiles) {
  using L = TypeParam;
  struct Case {
    u16 x, y, snapped_x, snapped_y;
  };
  for (const Case& k : {Case{8, 200, 0, 192}, Case{9, 201, 16, 208}, Case{0x123, 0x123, 0x120, 0x120}}) {
    testing::Machine<L> h;
    far_anchors<L>(h);
    h.set_word(TestFixture::item, k.x);
    h.set_word(TestFixture::item + 2, k.y);
    // The queued record does not have the 0x04 bit at byte 23 set, so the tiles are saved from the
    // map itself.
    h.set_dword(TestFixture::acting + ObjectRecord::queued_record, queued);
    const u32 cell = second_layer_cell<L>(k.snapped_x, k.snapped_y);
    const u8 before[4] = {0x81, 0x05, 0x99, 0x00};
    // The 2 by 2 square at the snapped point, in the order in which the tiles are saved at item +
    // 20 to + 23.
    const u32 offsets[4] = {0, 1, 128, 129};
    for (u32 i = 0; i < 4; ++i) h.set_byte(cell + offsets[i], before[i]);
    h.t.c.esi = TestFixture::item;
    h.t.c.edi = TestFixture::acting;
    h.t.c.eax = 0xEEEE;
    h.run(L::place_map_item_on_grid);
    EXPECT_EQ(h.word(TestFixture::item), k.snapped_x);
    EXPECT_EQ(h.word(TestFixture::item + 2), k.snapped_y);
    for (u32 i = 0; i < 4; ++i) {
      // Bit 7 of the tile survives and the low 7 bits become 0x1C, so 0x81 turns into 0x9C and
      // 0x05 into 0x1C. The saved copy keeps the old byte whole.
      EXPECT_EQ(h.byte(cell + offsets[i]), (before[i] & 0x80) | 0x1C) << i;
      EXPECT_EQ(h.byte(TestFixture::item + 20 + i), before[i]) << i;
    }
    EXPECT_EQ(h.t.c.eax, 0xEEEEu);
    EXPECT_EQ(h.t.c.esi, TestFixture::item);
    EXPECT_EQ(h.get(L::placement_scratch), TestFixture::acting);
    EXPECT_TRUE(h.calls().empty());
  }
}

// The item at (1001, 1034) snaps to (1008, 1040) whether or not it is blocked. Terrain, another
// object or a marker there turns the placement into four impacts, and the map is left unmarked.
TYPED_TEST(MapItemPlacement, BlockersMakeFourImpactsAroundThePoint) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u16 id;  // an object at the item's point, 0 = none
    u8 state, side_flags;
    bool terrain, marker, blocked;
  };
  const Case cases[] = {
      {"free", 0, 0, 0, false, false, false},
      {"blocking terrain", 0, 0, 0, true, false, true},
      {"object", 9, 0, present_on_map, false, false, true},
      {"acting object", 3, 0, present_on_map, false, false, false},
      {"object in state 18", 9, 18, present_on_map, false, false, false},
      {"object off the map", 9, 0, 0, false, false, false},
      {"marker", 0, 0, 0, false, true, true},
      {"marker in record 50", 0, 0, 0, false, true, true},
  };
  for (const Case& k : cases) {
    testing::Machine<L> h;
    h.stub(L::apply_impact_to_tile);
    far_anchors<L>(h);
    // The case is recognised by its text, so renaming it in the table would quietly move the
    // marker to record 0. The string_view compares characters; plain pointers would compare
    // addresses.
    const u32 marker_record = std::string_view(k.what) == "marker in record 50" ? 50 : 0;
    if (k.marker) h.set_word(anchor<L>(marker_record), (1008 >> 4) | ((1040 >> 4) << 7));  // centre (1016, 1048)
    h.set_word(TestFixture::item, 1001);
    h.set_word(TestFixture::item + 2, 1034);
    const u32 cell = second_layer_cell<L>(1008, 1040);
    // The blocking tile is the last of the four, so all of them have to be looked at. Its low 7
    // bits, 0x33, index the terrain list.
    h.set_byte(cell + 129, 0x80 | 0x33);
    h.set_byte(L::placement_blocking_terrain + 0x33, k.terrain ? 1 : 0);
    if (k.id != 0) {
      h.set_byte(h.record(k.id) + ObjectRecord::side_flags, k.side_flags);
      h.set_byte(h.record(k.id) + ObjectRecord::state, k.state);
      h.set_word(h.record(k.id) + ObjectRecord::x, 1000);
      h.set_word(h.record(k.id) + ObjectRecord::y, 1040);
    }
    h.t.c.esi = TestFixture::item;
    h.t.c.edi = TestFixture::acting;
    h.t.c.edx = 0x0D;
    h.run(L::place_map_item_on_grid);
    EXPECT_EQ(h.word(TestFixture::item), 1008) << k.what;
    EXPECT_EQ(h.word(TestFixture::item + 2), 1040) << k.what;
    const auto impacts = h.calls_of(L::apply_impact_to_tile);
    ASSERT_EQ(impacts.size(), k.blocked ? 4u : 0u) << k.what;
    // Blocked, the tile keeps its 0x80 | 0x33 = 0xB3; free, it becomes 0x80 | 0x1C = 0x9C.
    EXPECT_EQ(h.byte(cell + 129), k.blocked ? 0xB3 : 0x9C) << k.what;
    if (k.blocked) {
      // Around the snapped point (1008, 1040) these are x - 12 and x + 12 with y - 20 and y + 4,
      // going from the upper left to the upper right, lower right and lower left.
      const u32 expected[4][2] = {{996, 1020}, {1020, 1020}, {1020, 1044}, {996, 1044}};
      for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(impacts[i].eax, expected[i][0]) << k.what << " " << i;
        EXPECT_EQ(impacts[i].ebx, expected[i][1]) << k.what << " " << i;
        EXPECT_EQ(impacts[i].edx, 127u);
      }
      EXPECT_EQ(h.get(L::impact_series_flag), 0);
    }
    // EDX is restored even after the impacts, which receive 127 in it.
    EXPECT_EQ(h.t.c.edx, 0x0Du);
  }
}

TYPED_TEST(MapItemPlacement, ObjectHitBoxGrowsWithItsKind) {
  using L = TypeParam;
  // The square (AX..AX+16, BX..BX+16) against (x..x+size, y..y+size),
  // size = class * 8 + 16.
  struct Case {
    u16 object_x;
    u8 hit_class;
    bool blocks;
  };
  // Touching edges count as a hit. At class 0 the size is 16, so 992 + 16 = 1008 just reaches the
  // item and 991 misses; on the other side 1024 = 1008 + 16 still blocks and 1025 does not. Class
  // 31 gives 31 * 8 + 16 = 264, and 744 + 264 is again 1008.
  for (const Case& k : {Case{1024, 0, true}, Case{1025, 0, false}, Case{992, 0, true}, Case{991, 0, false},
                        Case{984, 1, true}, Case{983, 1, false}, Case{960, 5, true},
                        // The class times 8 is a byte: class 32 is as small as class 0.
                        Case{992, 32, true}, Case{991, 32, false},
                        // The 16 is added beyond the byte: class 30 reaches 256 pixels.
                        Case{752, 30, true}, Case{751, 30, false}, Case{744, 31, true}, Case{743, 31, false}}) {
    testing::Machine<L> h;
    h.stub(L::apply_impact_to_tile);
    far_anchors<L>(h);
    h.set_word(TestFixture::item, 1008);
    h.set_word(TestFixture::item + 2, 1040);
    const u32 other = h.record(30);
    h.set_byte(other + ObjectRecord::side_flags, present_on_map);
    h.set_byte(other + ObjectRecord::kind, 44);
    // The class is looked up by the object's kind, so the entry for kind 44 sets the size of this
    // one object.
    h.set_byte(L::kind_hit_box_class + 44, k.hit_class);
    h.set_word(other + ObjectRecord::x, k.object_x);
    // The same y as the item, so that x alone decides.
    h.set_word(other + ObjectRecord::y, 1040);
    h.t.c.esi = TestFixture::item;
    h.t.c.edi = TestFixture::acting;
    h.run(L::place_map_item_on_grid);
    EXPECT_EQ(h.calls_of(L::apply_impact_to_tile).size(), k.blocks ? 4u : 0u) << k.object_x << " " << int(k.hit_class);
  }
}

// When bit 0x04 is set at byte 23 of the queued record, the dword at its byte 28 is taken as the
// saved tiles in place of the bytes on the map. The map is marked with 0x1C in either case.
TYPED_TEST(MapItemPlacement, SavedTilesComeFromTheQueuedRecordWhenItKeepsThem) {
  using L = TypeParam;
  const u32 cell = second_layer_cell<L>(1008, 1040);
  // Builds a fresh machine for each pair of pointers and hands it back after the run, so the
  // checks can read its memory.
  const auto place = [&](u32 queued_pointer, u32 fallback) {
    auto h = std::make_unique<testing::Machine<L>>();
    far_anchors<L>(*h);
    h->set_word(TestFixture::item, 1008);
    h->set_word(TestFixture::item + 2, 1040);
    h->set_dword(TestFixture::acting + ObjectRecord::queued_record, queued_pointer);
    put(h->t.c, L::fallback_item_record_ptr, fallback);
    h->set_byte(cell, 0x11);
    h->set_byte(queued + 23, 0x04);
    h->set_dword(queued + 28, 0xA1B2C3D4);
    h->t.c.esi = TestFixture::item;
    h->t.c.edi = TestFixture::acting;
    h->run(L::place_map_item_on_grid);
    return h;
  };
  auto h = place(queued, 0);
  EXPECT_EQ(h->dword(TestFixture::item + 20), 0xA1B2C3D4u);
  EXPECT_EQ(h->byte(cell), 0x1C);
  h = place(0xFFFFFFFF, queued);  // the fallback record
  EXPECT_EQ(h->dword(TestFixture::item + 20), 0xA1B2C3D4u);
  EXPECT_EQ(h->get(L::fallback_item_missing), 0);
  // With no record on either path, the map's own 0x11 is saved and the missing flag goes to 1.
  h = place(0xFFFFFFFF, 0xFFFFFFFF);  // neither: the tiles are saved
  EXPECT_EQ(h->byte(TestFixture::item + 20), 0x11);
  EXPECT_EQ(h->get(L::fallback_item_missing), 1);
  EXPECT_EQ(h->byte(cell), 0x1C);
}

TEST(MapItemPlacementDos, ARecordAddressOf0NamesNoRecord) {
  const u32 cell = second_layer_cell<Dos>(1008, 1040);
  struct Case {
    u32 queued_pointer, fallback;
  };
  // The first pair has 0 as the queued pointer, the second reaches a fallback of 0 after the
  // queued pointer is ruled out.
  for (const Case& k : {Case{0, 0}, Case{0xFFFFFFFF, 0}}) {
    testing::Machine<Dos> h;
    far_anchors<Dos>(h);
    h.set_word(MapItemPlacement<Dos>::item, 1008);
    h.set_word(MapItemPlacement<Dos>::item + 2, 1040);
    h.set_dword(MapItemPlacement<Dos>::acting + ObjectRecord::queued_record, k.queued_pointer);
    put(h.t.c, Dos::fallback_item_record_ptr, k.fallback);
    // Had address 0 been taken for a record, this bit would lead to 0xA1B2C3D4 being saved. The
    // 0x11 expected at item + 20 comes from the map instead.
    h.set_byte(23, 0x04);  // what a read through address 0 would find
    h.set_dword(28, 0xA1B2C3D4);
    h.set_byte(cell, 0x11);
    h.t.c.esi = MapItemPlacement<Dos>::item;
    h.t.c.edi = MapItemPlacement<Dos>::acting;
    h.run(Dos::place_map_item_on_grid);
    EXPECT_EQ(h.byte(MapItemPlacement<Dos>::item + 20), 0x11) << k.queued_pointer;
    EXPECT_EQ(h.byte(cell), 0x1C);
  }
}

}  // namespace
}  // namespace kolv
