// Stacked units pushed apart and the direction marks beside an object, as the
// frame's map logic uses them: the neighbour search over the standing-unit
// list, the free-spot search around a unit, and the two marks placed from a
// direction table.
#include <optional>
#include <vector>

#include "../effects/effects_harness.h"

namespace kolv::testing {
namespace {

// Size of one list entry: the object's address, x and y in the first three dwords, with two more
// dwords that these tests don't fill.
constexpr u32 marker_bytes = 20;
// An arbitrary terrain code that the free-spot test marks as blocking in the terrain table.
constexpr u32 blocked_code = 9;

template <class L>
class UnitSeparation : public ReleaseHarness<L> {
 protected:
  // One entry of the standing-unit list; x and y are dwords of which the
  // search reads the low words.
  void list(u32 index, u32 object, u32 x, u32 y) {
    const u32 at = L::marker_list + marker_bytes * index;
    this->set_dword(at, object);
    this->set_dword(at + 4, x);
    this->set_dword(at + 8, y);
    // The count follows the last call, so entries must be added in rising order from 0. Listing
    // entry 0 again cuts the list back to one, which the free-spot cases rely on.
    this->put(L::marker_count, index + 1);
  }
  static constexpr u32 marker(u32 index) { return L::marker_list + marker_bytes * index; }
  // Cells are 16 pixels wide and 128 to a row, and a point is shifted by 8 before the division.
  // The point (232, 216) gives column 240 / 16 = 15 and row 224 / 16 = 14, so offset 14 x 128 + 15
  // behind the map's 0x4000.
  static constexpr u32 terrain_cell(u32 x, u32 y) {
    return L::tile_map + 0x4000 + ((static_cast<u16>(y + 8) & 0xFFF0u) * 8u) + ((x + 8) >> 4);
  }
};
TYPED_TEST_SUITE(UnitSeparation, Releases);

TYPED_TEST(UnitSeparation, NeighbourSearchBySideAndDistance) {
  using L = TypeParam;
  auto& c = this->t.c;
  const u32 a = this->record(1), b = this->record(2), d = this->record(3), e = this->record(4), f = this->record(5);
  this->place_object(1, 0, 100, 100);
  this->place_object(2, 1, 100, 100);
  this->place_object(3, 0, 108, 100);
  this->place_object(4, 0, 100, 100);
  // x = 0xFFFE is -2 as a signed word, which puts this unit just across the wrap from small
  // coordinates.
  this->place_object(5, 2, 0xFFFE, 0);
  this->list(0, a, 100, 100);
  this->list(1, b, 100, 100);
  this->list(2, d, 0x00070000 | 108, 100);  // only the low words count
  this->list(3, e, 100, 100);
  this->list(4, f, 0xFFFE, 0);
  struct Case {
    const char* name;
    // The asking object, which limits the search to its side and is itself skipped. 0xFFFFFFFF
    // asks for any unit and skips none.
    u32 ebp;
    u16 x, y;
    std::optional<u32> found;
  };
  // A match needs both differences within 8 pixels. From (3, 0xFFFC), entry 4 is 3 - (-2) = 5 and
  // -4 - 0 = -4 away, so it is near. For 0x8064 the difference to x = 100 is 0x8000, the one
  // 16-bit value whose negation is itself, and it must still count as far.
  const Case cases[] = {
      {"itself skipped, other side skipped, 8 pixels is near, the first match wins", a, 100, 100, 2},
      {"any unit", 0xFFFFFFFFu, 100, 100, 0},
      {"nobody else of its side", b, 100, 100, std::nullopt},
      {"9 pixels is far, 1 is near", 0xFFFFFFFFu, 109, 100, 2},
      {"9 pixels from every entry", 0xFFFFFFFFu, 100, 109, std::nullopt},
      {"differences are signed 16-bit", 0xFFFFFFFFu, 3, 0xFFFC, 4},
      {"side 0 finds none of side 2 across the wrap", a, 3, 0xFFFC, std::nullopt},
      {"far away", 0xFFFFFFFFu, 0x8064, 100, std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The upper halves hold marks: the search must ignore them for the distance and hand both
    // registers back whole.
    c.eax = 0x12340000u | k.x;
    c.ebx = 0x56780000u | k.y;
    c.ebp = k.ebp;
    c.esi = 0x1111;
    this->run(L::find_marker_near_point);
    EXPECT_EQ(c.eax, 0x12340000u | k.x);
    EXPECT_EQ(c.ebx, 0x56780000u | k.y);
    EXPECT_EQ(c.ebp, k.ebp);
    // Carry set means found, and only then does ESI hold a marker's address.
    EXPECT_EQ(c.cf != 0, k.found.has_value());
    if (k.found) { EXPECT_EQ(c.esi, this->marker(*k.found)); }
  }
}

// The unit B at (bx, by); the spots around it are (32 (k + 1), 16) for k = 0-7.
TYPED_TEST(UnitSeparation, FreeSpotsTriedFromTheDrawnCursor) {
  using L = TypeParam;
  auto& c = this->t.c;
  const u32 unit = this->record(1);
  struct Move {
    u32 ebp, eax, ebx;
  };
  std::vector<Move> moves;
  // The move itself is not run; the stub records what it was asked to do. No register is declared
  // as kept, so the search has to save its caller's.
  this->stub(L::start_move_to_point, {.body =
                                          [&](CpuState&) {
                                            const auto& in = this->t.calls().back();
                                            moves.push_back({in.ebp, in.eax, in.ebx});
                                          },
                                      .kept = kept_registers::none});
  for (u32 k = 0; k < 8; ++k) {
    this->set_dword(L::spread_offsets + 8 * k, 32 * (k + 1));
    this->set_dword(L::spread_offsets + 8 * k + 4, 16);
  }
  // Blocking is looked up by terrain code, so one table entry makes every cell with code 9
  // blocked.
  this->set_byte(L::terrain_block_table + blocked_code, 1);
  struct Case {
    const char* name;
    // The starting cursor is the draw masked with 0x38, a multiple of 8 from 0 to 56. So 0xC7
    // starts at spot 0, 0x08 at spot 1, 0x18 at spot 3 and 0x38 at spot 7.
    u16 draw;
    u32 bx, by;
    std::vector<std::pair<u32, u32>> blocked;  // spot, cell step
    std::optional<u32> other_unit_spot;
    std::optional<u32> moved_to;
    // The cursor is a byte offset into the offset table, 8 per spot. It stays on the spot taken,
    // and after eight failures it has wrapped back to where it began.
    u32 cursor_after;
  };
  // A spot covers four cells: its own, the one to the right (1), the one below (128) and the one
  // below right (129). In the wrap case the spot's y is 0xFFF0 + 16 = 0x10000; adding 8 and
  // keeping 16 bits gives 8, so row 0 is looked up.
  const Case cases[] = {
      {"the first spot is free", 0xC7, 200, 200, {}, {}, 0, 0},
      {"the cell itself blocks", 0xC7, 200, 200, {{0, 0}}, {}, 1, 8},
      {"the cell to the right blocks", 0xC7, 200, 200, {{0, 1}}, {}, 1, 8},
      {"the cell below blocks", 0xC7, 200, 200, {{0, 128}}, {}, 1, 8},
      {"the cell below right blocks", 0xC7, 200, 200, {{0, 129}}, {}, 1, 8},
      {"no other cell counts", 0xC7, 200, 200, {{0, 2}, {0, 130}}, {}, 0, 0},
      {"a unit of any side takes a spot; the cursor wraps", 0x38, 200, 200, {}, 7, 0, 0},
      {"y + 8 is a 16-bit value", 0x08, 200, 0xFFF0, {{1, 0}}, {}, 2, 16},
      {"every spot blocked", 0x18,
       200, 200,
       {{0, 0}, {1, 1}, {2, 128}, {3, 129}, {4, 0}, {5, 1}, {6, 128}, {7, 129}},
       {}, std::nullopt, 0x18},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    moves.clear();
    std::vector<u32> written;
    this->place_object(1, 0, static_cast<u16>(k.bx), static_cast<u16>(k.by));
    this->list(0, unit, k.bx, k.by);
    const auto spot = [&](u32 s) { return std::pair{k.bx + 32 * (s + 1), k.by + 16}; };
    if (k.other_unit_spot) {
      // The object itself stands at (0, 0) and only its marker is on the spot, so the case shows
      // that the search goes by the list's positions.
      this->place_object(2, 2, 0, 0);
      this->list(1, this->record(2), spot(*k.other_unit_spot).first, spot(*k.other_unit_spot).second);
    }
    for (const auto& [s, step] : k.blocked) {
      const u32 cell = this->terrain_cell(spot(s).first, spot(s).second) + step;
      // Bit 7 is set on top of the code and must not change the lookup: the cell still blocks as
      // code 9.
      this->set_byte(cell, 0x80 | blocked_code);
      written.push_back(cell);
    }
    this->script_random({k.draw});
    this->t.poison_registers();
    c.edi = unit;
    const CpuState before = c;
    this->run(L::move_object_to_free_spot);
    // Every checked register survives, even when a move was started in between.
    this->expect_registers_kept(before);
    // Chance picks only the first spot; the others follow in table order without another draw.
    EXPECT_EQ(this->random_draws, 1u);
    EXPECT_EQ(this->get(L::spread_direction), k.cursor_after);
    if (k.moved_to) {
      const auto [x, y] = spot(*k.moved_to);
      ASSERT_EQ(moves.size(), 1u);
      EXPECT_EQ(moves[0].ebp, unit);
      EXPECT_EQ(moves[0].eax, x);
      EXPECT_EQ(moves[0].ebx, y);
      // The chosen point is also left in these two dwords, at full width: in the wrap case y is
      // 0x10000.
      EXPECT_EQ(this->dword(L::view_rectangle), x);
      EXPECT_EQ(this->dword(L::view_rectangle + 4), y);
    } else {
      EXPECT_TRUE(moves.empty());
    }
    // The map is shared by the cases, so blocked cells are cleared again or they would block spots
    // in the next one.
    for (const u32 cell : written) this->set_byte(cell, 0);
  }
}

// Direction marks: an object at (400, 600) and a table of 128 entries whose
// entry i has code i and the offset pairs (i, 20) and (-i, -30).
template <class L>
class DirectionMarks : public EffectsHarness<L> {
 protected:
  static constexpr u32 table = 0x00E00000;
  static constexpr u32 object = L::object_table;
  // A mark record has six bytes: x and y as words, then the countdown and the code.
  static constexpr u32 mark(u32 n) { return L::particle_table + 6 * n; }
  DirectionMarks() {
    // An x of 0xFFFF marks a free record, so each test starts with all 500 free.
    for (u32 n = 0; n < 500; ++n) this->set_word(mark(n), 0xFFFF);
    for (u32 i = 0; i < 128; ++i) {
      const u32 e = table + 10 * i;
      this->set_byte(e, i);
      // Byte 1 of an entry is given a value that no expected mark contains, so using it by mistake
      // would show.
      this->set_byte(e + 1, 0xEE);
      this->set_word(e + 2, i);
      this->set_word(e + 4, 20);
      this->set_word(e + 6, static_cast<u16>(-static_cast<i32>(i)));
      this->set_word(e + 8, static_cast<u16>(-30));
    }
    this->set_word(object + ObjectRecord::x, 400);
    this->set_word(object + ObjectRecord::y, 600);
    this->stub_tile_cells();
  }
};
TYPED_TEST_SUITE(DirectionMarks, Releases);

TYPED_TEST(DirectionMarks, EntryByFacingAndPlacementByChance) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Mark {
    u16 x, y;
    u8 countdown, code;
  };
  struct Case {
    const char* name;
    // Only the low seven bits choose the entry: 130 gives 2, 200 gives 72 and 255 gives 127.
    u8 facing;
    // Selects the second routine, which sets bit 6 in the code, so 5 becomes 0x45 while 127 stays
    // as it is.
    bool flagged;
    // One draw for each mark of the pair. In these cases 1, 2 and 3 place the mark and 4 refuses
    // it.
    std::vector<u16> draws;
    u32 entry;
    // Expected contents of the first two records in table order, which are not always the first
    // and second mark of the pair.
    Mark first, second;
  };
  constexpr u16 none = 0xFFFF;
  // With entry 2 the marks are at (400 + 2, 600 + 20) and (400 - 2, 600 - 30). A refused mark has
  // already written its countdown and code, but its x stays 0xFFFF and the record stays free. That
  // is why, when the first is refused, the second lands in the same record and the next one keeps
  // its 0x77 bytes.
  const Case cases[] = {
      {"facing 130 uses entry 2", 130, false, {1, 1}, 2, {402, 620, 50, 2}, {398, 570, 50, 2}},
      {"facing 255 uses entry 127; bit 6 already set", 255, true, {2, 3}, 127, {527, 620, 50, 127}, {273, 570, 50, 127}},
      {"flagged, second refused: its record keeps countdown and code", 5, true, {3, 4},
       5, {405, 620, 50, 0x45}, {none, 0, 50, 0x45}},
      {"first refused: the second takes the same record", 200, false, {4, 1},
       72, {328, 570, 50, 72}, {none, 0, 0x77, 0x77}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Three records are reset per case: two for the pair and a third to show that nothing goes
    // beyond them.
    for (u32 n = 0; n < 3; ++n) {
      this->set_word(this->mark(n), none);
      this->set_word(this->mark(n) + 2, 0);
      this->set_byte(this->mark(n) + 4, 0x77);
      this->set_byte(this->mark(n) + 5, 0x77);
    }
    this->set_byte(this->object + ObjectRecord::direction, k.facing);
    this->script_second_random(k.draws);
    this->t.poison_registers();
    c.ebp = this->object;
    c.esi = this->table;
    c.edi = 0x2468;
    this->run(k.flagged ? L::spawn_particle_pair_bank_b : L::spawn_particle_pair);
    EXPECT_EQ(c.ebp, this->object);
    EXPECT_EQ(c.esi, this->table);
    EXPECT_EQ(c.edi, 0x2468u);
    EXPECT_EQ(this->second_draws, 2u);
    // The pointer is left on the second offset pair, 6 bytes into the chosen entry, even when one
    // of the marks was refused.
    EXPECT_EQ(this->get(L::scratch_pointer), this->table + 10 * k.entry + 6);
    const Mark* expected[] = {&k.first, &k.second};
    for (u32 n = 0; n < 2; ++n) {
      const Mark& m = *expected[n];
      EXPECT_EQ(this->word(this->mark(n)), m.x) << n;
      // The y of a free record has no meaning, so it is compared only for a mark that was placed.
      if (m.x != none) { EXPECT_EQ(this->word(this->mark(n) + 2), m.y) << n; }
      EXPECT_EQ(this->byte(this->mark(n) + 4), m.countdown) << n;
      EXPECT_EQ(this->byte(this->mark(n) + 5), m.code) << n;
    }
    EXPECT_EQ(this->word(this->mark(2)), none);
  }
}

}  // namespace
}  // namespace kolv::testing
