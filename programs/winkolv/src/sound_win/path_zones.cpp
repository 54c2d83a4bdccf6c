// The rebuild of the level's path zones. Map data whose zone section has
// the DOS release's layout bring no table that this release can use, so
// the level-map loader discards it and runs this builder over the terrain
// codes of the tile map's layer 2. Every zone goes into the first free
// record (a record whose left word is 0 is free).
#include "sound_win/path_zones.h"

#include <initializer_list>
#include <utility>

namespace kolv {
namespace {

using L = Win;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::stack_argument;
using recomp::wr16;
using recomp::wr8;

// The table's base is itself read from a guest global on each call, so it must be set before the
// build starts. The index isn't checked. Records are 255 bytes, so record 2 begins at base + 510
// and neighbouring records differ in alignment.
u32 record_address(CpuState& c, u32 index) { return get(c, L::path_zone_table) + index * path_zone_record_size; }

// The word is sign-extended, so that a stored 0xFFF0 reads as -16 and the signed divisions and
// comparisons of the callers hold for edges left of or above the map's origin.
i32 edge(CpuState& c, u32 record, u32 field) { return static_cast<i16>(rd16(c, record + field)); }

bool record_used(CpuState& c, u32 record) { return rd16(c, record + path_zone::left) != 0; }

// The cell (guest address of the layer-2 byte) of tile (x, y), computed in
// 32 bits as the game does: no range check.
u32 cell_of(i32 x, i32 y) {
  // The cell's offset is y * 128 + x: tile (3, 2) lies at 259. The unsigned casts let a negative
  // coordinate wrap, so (-1, 2) gives 255, the last tile of row 1.
  return L::tile_map_layer_2 + static_cast<u32>(y) * path_zone_map_tiles + static_cast<u32>(x);
}

// The mask drops bit 7 of the byte, so 0x87 and 0x07 both count as code 7.
u32 terrain_code(CpuState& c, u32 cell) { return rd8(c, cell) & zone_terrain_code_mask; }

// The lowest-indexed free record, or 0 when all are in use.
u32 first_free_record(CpuState& c) {
  for (u32 i = 0; i < path_zone_record_count; ++i) {
    const u32 record = record_address(c, i);
    if (!record_used(c, record)) return record;
  }
  // Address 0 stands for a full table. The routines that store zones turn it into AL = 0, which
  // rebuild_path_zones passes up at once, ending the build with the zones stored so far.
  return 0;
}

// Takes pixels, keeps the low 16 bits of each and leaves the centre cell alone. The callers
// therefore run set_zone_centre_tile on the record afterwards.
void store_zone(CpuState& c, u32 record, i32 left, i32 top, i32 right, i32 bottom) {
  wr16(c, record + path_zone::left, static_cast<u16>(left));
  wr16(c, record + path_zone::top, static_cast<u16>(top));
  wr16(c, record + path_zone::right, static_cast<u16>(right));
  wr16(c, record + path_zone::bottom, static_cast<u16>(bottom));
}

// AL answers as a whole EAX of 0 or 1.
void answer(CpuState& c, bool yes) { c.eax = yes ? 1 : 0; }
bool al_set(const CpuState& c) { return (c.eax & 0xFF) != 0; }

// A cdecl call that leaves its answer in EAX; `goes_on` as the call helpers.
[[nodiscard]] bool call(CpuState& c, recomp::Routine callee, std::initializer_list<u32> arguments, u32 return_address) {
  // On false the caller has to return at once, without a guest_return of its own and without
  // touching the guest's state further.
  return recomp::call_guest_cdecl(c, callee, arguments, return_address);
}

// The rectangle being built, in tiles.
struct Rect {
  // Both ends are inclusive: a rectangle with left 9 and right 11 is three tiles wide, though
  // right - left is 2.
  i32 left, top, right, bottom;
};
Rect zone_rect(CpuState& c) {
  return {get(c, L::zone_rect_left), get(c, L::zone_rect_top), get(c, L::zone_rect_right),
          get(c, L::zone_rect_bottom)};
}

// Stores the rectangle of the globals (in tiles) in the first free record,
// with its centre tile, and tells the hook; AL = 0 when the table is full.
void store_rect_zone(CpuState& c, recomp::Routine self, u32 site) {
  const u32 record = first_free_record(c);
  if (record == 0) {
    answer(c, false);
    return recomp::guest_return(c);
  }
  const Rect r = zone_rect(c);
  // A tile is 16 pixels, so tiles 9 to 11 become 144 and 176. The right and bottom words hold the
  // first pixel of the last tile, not the pixel behind it, and dividing by 16 gives back the
  // inclusive tile. The centre routine reads these words from the record, so they're stored before
  // its call.
  store_zone(c, record, r.left * 16, r.top * 16, r.right * 16, r.bottom * 16);
  if (!call(c, L::set_zone_centre_tile, {record}, return_point(self, site))) return;
  GUEST_CALL(c, L::empty_hook, return_point(self, site + 1));
  // The answer comes after both calls because a called routine may leave its own value in EAX.
  answer(c, true);
  recomp::guest_return(c);
}

// Adds the ring of tiles around the measured run: a single tile at (10, 20) becomes columns 9 to
// 11 and rows 19 to 21.
void grow_rect_by_one(CpuState& c) {
  put(c, L::zone_rect_left, get(c, L::zone_rect_left) - 1);
  put(c, L::zone_rect_top, get(c, L::zone_rect_top) - 1);
  put(c, L::zone_rect_right, get(c, L::zone_rect_right) + 1);
  put(c, L::zone_rect_bottom, get(c, L::zone_rect_bottom) + 1);
}

// One walk of the cross: steps while the tile's code matches and the
// position next to the rectangle's edge lies in no zone, at most the walk
// limit of steps.
template <class Matches, class ZoneTest, class Step>
[[nodiscard]] bool walk(CpuState& c, recomp::Routine self, u32 site, u32 cell, i32 cell_step, Matches matches,
                        ZoneTest zone_test, Step step) {
  // The cell address and the rectangle's edge move separately, one tile per round, and the limit
  // ends the walk even where the codes go on matching. The result true says only that the guest
  // call returned normally; why the walk stopped isn't reported.
  for (u32 steps = 0; steps < path_zone_walk_limit; ++steps) {
    // Stepping comes before the test, so the seed tile itself is never examined.
    cell += static_cast<u32>(cell_step);
    if (!matches(terrain_code(c, cell))) return true;
    const auto [x, y] = zone_test();
    if (!call(c, L::tile_in_any_zone, {static_cast<u32>(x), static_cast<u32>(y)}, return_point(self, site)))
      return false;
    // The edge moves only after this test, so the position that was found inside a zone stays
    // outside the rectangle.
    if (c.eax != 0) return true;
    step();
    recomp::service_check(c);
  }
  return true;
}

}  // namespace

// The guest-callable form of cell_of: x is the first argument, y the second, and EAX returns an
// address, not a terrain code.
void terrain_cell_address(CpuState& c) {
  recomp::function_entry(c, L::terrain_cell_address);
  c.eax = cell_of(static_cast<i32>(stack_argument(c, 1)), static_cast<i32>(stack_argument(c, 2)));
  recomp::guest_return(c);
}

void clear_path_zones(CpuState& c) {
  recomp::function_entry(c, L::clear_path_zones);
  for (u32 i = 0; i < path_zone_record_count; ++i) {
    const u32 record = record_address(c, i);
    // The whole record is zeroed, not just the left word that marks it free, so no centre cell or
    // other byte of an earlier level stays behind.
    for (u32 b = 0; b < path_zone_record_size; ++b) wr8(c, record + b, 0);
  }
  recomp::guest_return(c);
}

// Compares in tiles with both ends included: a zone stored as 144 to 176 holds columns 9, 10 and
// 11. EAX is 1 at the first hit and 0 when no used record holds the tile.
void tile_in_any_zone(CpuState& c) {
  recomp::function_entry(c, L::tile_in_any_zone);
  const i32 x = static_cast<i32>(stack_argument(c, 1));
  const i32 y = static_cast<i32>(stack_argument(c, 2));
  c.eax = 0;
  for (u32 i = 0; i < path_zone_record_count; ++i) {
    const u32 record = record_address(c, i);
    if (!record_used(c, record)) continue;
    if (edge(c, record, path_zone::left) / 16 <= x && x <= edge(c, record, path_zone::right) / 16 &&
        edge(c, record, path_zone::top) / 16 <= y && y <= edge(c, record, path_zone::bottom) / 16) {
      c.eax = 1;
      break;
    }
  }
  recomp::guest_return(c);
}

// Unlike tile_in_any_zone this asks only for a zone whose top left tile is exactly (x, y). Pattern
// and junction zones use it to avoid storing a zone where one already starts.
void zone_starts_at_tile(CpuState& c) {
  recomp::function_entry(c, L::zone_starts_at_tile);
  const i32 x = static_cast<i32>(stack_argument(c, 1));
  const i32 y = static_cast<i32>(stack_argument(c, 2));
  c.eax = 0;
  for (u32 i = 0; i < path_zone_record_count; ++i) {
    const u32 record = record_address(c, i);
    if (!record_used(c, record)) continue;
    if (edge(c, record, path_zone::left) / 16 == x && edge(c, record, path_zone::top) / 16 == y) {
      c.eax = 1;
      break;
    }
  }
  recomp::guest_return(c);
}

// Searches row by row from the scan position in the globals, which the caller must set first. On a
// hit EAX is the cell's address and the globals stay on that tile, because the add routines take
// their seed coordinates from them; the caller has to step past it. EAX is 0 when the map is
// exhausted.
void find_next_unzoned_cell(CpuState& c) {
  constexpr recomp::Routine self = L::find_next_unzoned_cell;
  recomp::function_entry(c, self);
  const u32 a = stack_argument(c, 1);
  const u32 b = stack_argument(c, 2);
  while (get(c, L::zone_scan_y) < static_cast<i32>(path_zone_map_tiles)) {
    const i32 x = get(c, L::zone_scan_x);
    const i32 y = get(c, L::zone_scan_y);
    const u32 code = terrain_code(c, cell_of(x, y));
    // The cheap code test comes first, since the zone test may run through all 215 records.
    if (code == a || code == b) {
      GUEST_CALL_CDECL(c, L::tile_in_any_zone, return_point(self, 1), static_cast<u32>(x), static_cast<u32>(y));
      if (c.eax == 0) {
        GUEST_CALL_CDECL(c, L::terrain_cell_address, return_point(self, 2), static_cast<u32>(x), static_cast<u32>(y));
        return recomp::guest_return(c);
      }
    }
    put(c, L::zone_scan_x, x + 1);
    if (x + 1 >= static_cast<i32>(path_zone_map_tiles)) {
      put(c, L::zone_scan_x, 0);
      put(c, L::zone_scan_y, y + 1);
    }
    recomp::service_check(c);
  }
  c.eax = 0;
  recomp::guest_return(c);
}

// Measures a cross, not a filled area: from the seed it walks left, up, right and down and leaves
// the extents in the zone_rect globals, in tiles. Tiles off the two arms aren't checked for their
// code.
void measure_terrain_cross(CpuState& c) {
  constexpr recomp::Routine self = L::measure_terrain_cross;
  recomp::function_entry(c, self);
  const i32 x = static_cast<i32>(stack_argument(c, 1));
  const i32 y = static_cast<i32>(stack_argument(c, 2));
  const u32 cell = stack_argument(c, 3);
  const u32 a = stack_argument(c, 4);
  const u32 b = stack_argument(c, 5);
  const auto code_b = [b](u32 code) { return code == b; };
  const auto code_a_or_b = [a, b](u32 code) { return code == a || code == b; };
  constexpr i32 row = static_cast<i32>(path_zone_map_tiles);

  put(c, L::zone_rect_left, x);
  put(c, L::zone_rect_top, y);
  // The walk to the left accepts code b alone, while the other three accept a or b. This matters
  // only to add_code7_51_zone, where it follows 51 but stops at 7; add_code23_zone passes the same
  // code twice.
  if (!walk(c, self, 1, cell, -1, code_b,
            [&] { return std::pair{get(c, L::zone_rect_left) - 1, get(c, L::zone_rect_top)}; },
            [&] { put(c, L::zone_rect_left, get(c, L::zone_rect_left) - 1); }))
    return;
  // The codes are read in the seed's column, but the zone test uses the left edge as already
  // moved. With a seed at (10, 20) and left moved to 8, the first step reads the code at (10, 19)
  // and asks for a zone at (8, 19). The order of the walks thus affects the result.
  if (!walk(c, self, 2, cell, -row, code_a_or_b,
            [&] { return std::pair{get(c, L::zone_rect_left), get(c, L::zone_rect_top) - 1}; },
            [&] { put(c, L::zone_rect_top, get(c, L::zone_rect_top) - 1); }))
    return;
  put(c, L::zone_rect_right, x);
  put(c, L::zone_rect_bottom, y);
  if (!walk(c, self, 3, cell, 1, code_a_or_b,
            [&] { return std::pair{get(c, L::zone_rect_right) + 1, get(c, L::zone_rect_bottom)}; },
            [&] { put(c, L::zone_rect_right, get(c, L::zone_rect_right) + 1); }))
    return;
  // As in the upward walk, the zone test uses the moved edge, here the right one, and so depends
  // on the third walk having finished.
  if (!walk(c, self, 4, cell, row, code_a_or_b,
            [&] { return std::pair{get(c, L::zone_rect_right), get(c, L::zone_rect_bottom) + 1}; },
            [&] { put(c, L::zone_rect_bottom, get(c, L::zone_rect_bottom) + 1); }))
    return;
  recomp::guest_return(c);
}

void add_code23_zone(CpuState& c) {
  constexpr recomp::Routine self = L::add_code23_zone;
  recomp::function_entry(c, self);
  const u32 cell = stack_argument(c, 1);
  GUEST_CALL_CDECL(c, L::measure_terrain_cross, return_point(self, 1), static_cast<u32>(get(c, L::zone_scan_x)),
                   static_cast<u32>(get(c, L::zone_scan_y)), cell, zone_code_run, zone_code_run);
  grow_rect_by_one(c);
  const Rect r = zone_rect(c);
  bool widen = false;
  // Chooses the direction in which the zone grows by one more tile at both ends. A single tile
  // gives a square of 3 by 3, and the tile above the run decides: code 7 there widens it, else it
  // gets taller. A run two tiles wide and one high spans columns 9 to 12, a difference of 3, and
  // becomes 8 to 13, six tiles by three.
  if (r.right - r.left == r.bottom - r.top)
    widen = terrain_code(c, cell_of(r.left + 1, r.top)) == zone_code_open;
  else
    widen = r.right - r.left == 3;
  if (widen) {
    put(c, L::zone_rect_left, r.left - 1);
    put(c, L::zone_rect_right, r.right + 1);
  } else {
    put(c, L::zone_rect_top, r.top - 1);
    put(c, L::zone_rect_bottom, r.bottom + 1);
  }
  // store_rect_zone does the guest return and sets AL itself, so nothing may follow it. It uses
  // call sites 2 and 3.
  store_rect_zone(c, self, 2);
}

void add_code7_51_zone(CpuState& c) {
  constexpr recomp::Routine self = L::add_code7_51_zone;
  recomp::function_entry(c, self);
  const u32 cell = stack_argument(c, 1);
  // The seed's code is 7 or 51, and the finished rectangle gets just the ring of one tile, without
  // the second growth of the code-23 zones.
  GUEST_CALL_CDECL(c, L::measure_terrain_cross, return_point(self, 1), static_cast<u32>(get(c, L::zone_scan_x)),
                   static_cast<u32>(get(c, L::zone_scan_y)), cell, zone_code_open, zone_code_edge);
  grow_rect_by_one(c);
  store_rect_zone(c, self, 2);
}

void try_zone_patterns(CpuState& c) {
  constexpr recomp::Routine self = L::try_zone_patterns;
  recomp::function_entry(c, self);
  const u32 cell = stack_argument(c, 1);
  // For a tile at (20, 30) this looks for a zone that starts at (18, 29). If there is one, the
  // tile counts as done and no pattern is tried.
  GUEST_CALL_CDECL(c, L::zone_starts_at_tile, return_point(self, 1), static_cast<u32>(get(c, L::zone_scan_x) - 2),
                   static_cast<u32>(get(c, L::zone_scan_y) - 1));
  if (c.eax == 1) {
    answer(c, true);
    return recomp::guest_return(c);
  }
  // The window's top left is three tiles left of the cell and two rows up, 259 bytes back. The
  // coordinates handed to add_pattern_zone use the same 3 and 2, so the two must change together.
  const u32 window = cell - (2 * path_zone_map_tiles + 3);
  // The first of the nine patterns that matches wins, so their order in the table matters. Each
  // has its own pair of call sites, 2 and 3 for the first, 18 and 19 for the last.
  for (u32 i = 0; i < 9; ++i) {
    GUEST_CALL_CDECL(c, L::match_zone_pattern, return_point(self, 2 + 2 * i), window,
                     rd32(c, L::zone_pattern_table + 4 * i));
    if ((c.eax & 0xFF) == 1) {
      GUEST_CALL_CDECL(c, L::add_pattern_zone, return_point(self, 3 + 2 * i),
                       static_cast<u32>(get(c, L::zone_scan_x) - 3), static_cast<u32>(get(c, L::zone_scan_y) - 2), i);
      answer(c, al_set(c));
      return recomp::guest_return(c);
    }
  }
  // No match is still a success. AL = 0 is kept for a full table, since rebuild_path_zones gives
  // up on it.
  answer(c, true);
  recomp::guest_return(c);
}

void add_pattern_zone(CpuState& c) {
  constexpr recomp::Routine self = L::add_pattern_zone;
  recomp::function_entry(c, self);
  const u32 index = stack_argument(c, 3);
  // Each pattern has a pair of dwords, x then y, that moves the zone from the window's corner. The
  // addition is unsigned and wraps, so negative offsets work too.
  const i32 x = static_cast<i32>(stack_argument(c, 1) + rd32(c, L::zone_pattern_offsets_win + 8 * index));
  const i32 y = static_cast<i32>(stack_argument(c, 2) + rd32(c, L::zone_pattern_offsets_win + 8 * index + 4));
  const u32 record = first_free_record(c);
  if (record == 0) {
    answer(c, false);
    return recomp::guest_return(c);
  }
  // The ends are inclusive, so + 5 makes a zone of 6 by 6 tiles: x = 17 covers columns 17 to 22,
  // stored as 272 and 352.
  store_zone(c, record, x * 16, y * 16, (x + 5) * 16, (y + 5) * 16);
  GUEST_CALL_CDECL(c, L::set_zone_centre_tile, return_point(self, 1), record);
  GUEST_CALL(c, L::empty_hook, return_point(self, 2));
  answer(c, true);
  recomp::guest_return(c);
}

// Compares 8 by 8 tiles and stops at the first mismatch. A row further down is 128 bytes on in the
// map but only 8 in the pattern.
void match_zone_pattern(CpuState& c) {
  constexpr recomp::Routine self = L::match_zone_pattern;
  recomp::function_entry(c, self);
  const u32 window = stack_argument(c, 1);
  const u32 pattern = stack_argument(c, 2);
  for (u32 row = 0; row < 8; ++row) {
    for (u32 column = 0; column < 8; ++column) {
      GUEST_CALL_CDECL(c, L::match_pattern_tile, return_point(self, 1), window + row * path_zone_map_tiles + column,
                       pattern + row * 8 + column);
      if (!al_set(c)) {
        answer(c, false);
        return recomp::guest_return(c);
      }
    }
  }
  answer(c, true);
  recomp::guest_return(c);
}

void match_pattern_tile(CpuState& c) {
  recomp::function_entry(c, L::match_pattern_tile);
  const u32 cell = stack_argument(c, 1);
  const u32 p = rd8(c, stack_argument(c, 2));
  // Pattern byte 2 accepts any tile, 1 demands code 7 and 0 demands any other code. A byte above 2
  // matches nothing.
  if (p == 2)
    answer(c, true);
  else if (terrain_code(c, cell) == zone_code_open)
    answer(c, p == 1);
  else
    answer(c, p == 0);
  recomp::guest_return(c);
}

void set_zone_centre_tile(CpuState& c) {
  recomp::function_entry(c, L::set_zone_centre_tile);
  const u32 record = stack_argument(c, 1);
  const i32 left = edge(c, record, path_zone::left);
  const i32 top = edge(c, record, path_zone::top);
  const i32 cx = left + (edge(c, record, path_zone::right) - left) / 2;
  const i32 cy = top + (edge(c, record, path_zone::bottom) - top) / 2;
  // The centre is a cell index within the layer, not an address. Edges 144 to 176 and 304 to 336
  // give the pixel (160, 320), tile (10, 20) and cell 20 * 128 + 10 = 2570. With an even number of
  // tiles the left or upper of the two middle ones is taken.
  wr16(c, record + path_zone::centre_cell,
       static_cast<u16>((cy / 16) * static_cast<i32>(path_zone_map_tiles) + cx / 16));
  recomp::guest_return(c);
}

void add_zone_junctions(CpuState& c) {
  constexpr recomp::Routine self = L::add_zone_junctions;
  recomp::function_entry(c, self);
  // Each pair of records is looked at once. Junctions go into the same table while the loops run,
  // so later rounds can meet them as zones.
  for (u32 i = 0; i < path_zone_record_count; ++i) {
    for (u32 j = i + 1; j < path_zone_record_count; ++j) {
      recomp::service_check(c);
      const u32 first = record_address(c, i);
      const u32 second = record_address(c, j);
      if (!record_used(c, first) || !record_used(c, second)) continue;
      const auto e1 = [&](u32 field) { return edge(c, first, field); };
      const auto e2 = [&](u32 field) { return edge(c, second, field); };
      i32 left = 0, top = 0, right = 0, bottom = 0;
      // A difference of 16 means touching tiles, because the right word is the last tile's first
      // pixel. Zones over columns 9 to 11 and 12 to 14 have 176 + 16 = 192, and the junction spans
      // 176 to 192, the two columns along the shared edge.
      if (e1(path_zone::right) + 16 == e2(path_zone::left)) {
        left = e1(path_zone::right), right = e2(path_zone::left);
      } else if (e1(path_zone::left) - 16 == e2(path_zone::right)) {
        left = e2(path_zone::right), right = e1(path_zone::left);
      }
      bool junction = false;
      // A left of 0 means that the pair isn't side by side, and only then is it tested for lying
      // one above the other. Either way the other two edges must be equal, so zones that share
      // just part of an edge get no junction.
      if (left != 0) {
        junction = e1(path_zone::top) == e2(path_zone::top) && e1(path_zone::bottom) == e2(path_zone::bottom);
        top = e1(path_zone::top), bottom = e1(path_zone::bottom);
      } else {
        if (e1(path_zone::bottom) + 16 == e2(path_zone::top)) {
          top = e1(path_zone::bottom), bottom = e2(path_zone::top);
        } else if (e1(path_zone::top) - 16 == e2(path_zone::bottom)) {
          top = e2(path_zone::bottom), bottom = e1(path_zone::top);
        }
        junction = top != 0 && e1(path_zone::left) == e2(path_zone::left) &&
                   e1(path_zone::right) == e2(path_zone::right);
        left = e1(path_zone::left), right = e1(path_zone::right);
      }
      if (!junction) continue;
      // The two samples lie on opposite sides of the shared edge. For a junction over columns 11
      // to 12 and rows 19 to 21 they are (12, 20) and (11, 20). Equal codes pass, as does 7 with
      // 43 in either order.
      const u32 code_a = terrain_code(c, cell_of(left / 16 + 1, top / 16 + 1));
      const u32 code_b = terrain_code(c, cell_of(right / 16 - 1, bottom / 16 - 1));
      const bool open_pair = (code_a == zone_code_open && code_b == zone_code_joinable) ||
                             (code_a == zone_code_joinable && code_b == zone_code_open);
      if (code_a != code_b && !open_pair) continue;
      GUEST_CALL_CDECL(c, L::zone_starts_at_tile, return_point(self, 1), static_cast<u32>(left / 16),
                       static_cast<u32>(top / 16));
      if (c.eax != 0) continue;
      const u32 record = first_free_record(c);
      if (record == 0) {
        answer(c, false);
        return recomp::guest_return(c);
      }
      store_zone(c, record, left, top, right, bottom);
      GUEST_CALL_CDECL(c, L::set_zone_centre_tile, return_point(self, 2), record);
    }
  }
  answer(c, true);
  recomp::guest_return(c);
}

// Runs the passes in a fixed order over one shared table: patterns, code-23 runs, code-7/51 runs,
// junctions. The run passes skip tiles that an earlier zone holds, and the junctions need the
// other zones in place, so reordering changes the result. AL = 0 means that the table filled up.
void rebuild_path_zones(CpuState& c) {
  constexpr recomp::Routine self = L::rebuild_path_zones;
  recomp::function_entry(c, self);
  constexpr i32 tiles = static_cast<i32>(path_zone_map_tiles);
  GUEST_CALL(c, L::clear_path_zones, return_point(self, 1));

  // Pass 1: pattern zones around every code-7 tile.
  for (put(c, L::zone_scan_y, 0); get(c, L::zone_scan_y) < tiles; put(c, L::zone_scan_y, get(c, L::zone_scan_y) + 1)) {
    // The loop counters live in guest globals because try_zone_patterns reads the tile's
    // coordinates from them.
    for (put(c, L::zone_scan_x, 0); get(c, L::zone_scan_x) < tiles;
         put(c, L::zone_scan_x, get(c, L::zone_scan_x) + 1)) {
      const u32 cell = cell_of(get(c, L::zone_scan_x), get(c, L::zone_scan_y));
      if (terrain_code(c, cell) == zone_code_open) {
        GUEST_CALL_CDECL(c, L::try_zone_patterns, return_point(self, 2), cell);
        if (!al_set(c)) {
          answer(c, false);
          return recomp::guest_return(c);
        }
      }
      recomp::service_check(c);
    }
  }

  // Passes 2 and 3: zones over the runs through each tile that no zone
  // holds yet.
  struct RunPass {
    u32 a, b;
    recomp::Routine add;
  };
  const RunPass passes[] = {{zone_code_run, zone_code_run, L::add_code23_zone},
                            {zone_code_open, zone_code_edge, L::add_code7_51_zone}};
  // Each run pass takes two call sites, 3 and 4, then 5 and 6, which leaves 7 for the junctions.
  u32 site = 3;
  for (const RunPass& pass : passes) {
    // The scan must restart here: the pass before has left y at 128, where find_next_unzoned_cell
    // would return 0 at once.
    put(c, L::zone_scan_x, 0);
    put(c, L::zone_scan_y, 0);
    for (;;) {
      GUEST_CALL_CDECL(c, L::find_next_unzoned_cell, return_point(self, site), pass.a, pass.b);
      if (c.eax == 0) break;
      GUEST_CALL_CDECL(c, pass.add, return_point(self, site + 1), c.eax);
      if (!al_set(c)) {
        answer(c, false);
        return recomp::guest_return(c);
      }
      // The search has stopped on the seed tile, so the scan steps past it, with the same wrap to
      // the next row as in the search.
      put(c, L::zone_scan_x, get(c, L::zone_scan_x) + 1);
      if (get(c, L::zone_scan_x) >= tiles) {
        put(c, L::zone_scan_x, 0);
        put(c, L::zone_scan_y, get(c, L::zone_scan_y) + 1);
      }
      recomp::service_check(c);
    }
    site += 2;
  }

  // Pass 4: junctions between zones that share a whole edge.
  GUEST_CALL(c, L::add_zone_junctions, return_point(self, site));
  answer(c, al_set(c));
  recomp::guest_return(c);
}

}  // namespace kolv
