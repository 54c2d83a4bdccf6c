// The DOS release builds route zones from the tile map in three passes over
// seed tiles: 8 x 8 patterns around seeds of codes 7 and 51, then runs of
// like tiles around seeds of code 23 and of codes 7 and 51. A zone is a
// rectangle of tiles (edges in pixels) with its centre tile; no pass adds a
// zone over a tile that a zone holds. The module is compiled code: its
// routines keep a frame in EBP and take arguments in EAX, EDX, EBX, ECX.
#include "object_geometry/route_zone_builder.h"

#include "map/map_area.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using D = Dos;

namespace {

constexpr u32 ZONE_COUNT = 96;
constexpr u32 ZONE_RECORD_SIZE = 136;
constexpr u32 PATTERN_COUNT = 9;
constexpr u32 PATTERN_SIDE = 8;
constexpr i32 MAP_SIDE = 128;

namespace Zone {
constexpr u32 x1 = 0;  // 0: the record is free
constexpr u32 y1 = 2;
constexpr u32 x2 = 4;
constexpr u32 y2 = 6;
constexpr u32 centre = 8;
}  // namespace Zone

namespace PatternCell {
constexpr u8 other_code = 0;
constexpr u8 code_7 = 1;
constexpr u8 any = 2;
}  // namespace PatternCell

constexpr u32 layer = terrain_layer<D>();

// The registers a routine of the module hands back as it got them.
struct Saved {
  u32 ebx, ecx, edx, esi, edi, ebp;
  explicit Saved(const CpuState& c) : ebx(c.ebx), ecx(c.ecx), edx(c.edx), esi(c.esi), edi(c.edi), ebp(c.ebp) {}
  void restore_all_but_edx(CpuState& c) const { c.ebx = ebx, c.ecx = ecx, c.esi = esi, c.edi = edi, c.ebp = ebp; }
  void restore(CpuState& c) const {
    restore_all_but_edx(c);
    c.edx = edx;
  }
};

i32 scan_column(CpuState& c) { return static_cast<i32>(get(c, D::route_zone_scan_column)); }
i32 scan_row(CpuState& c) { return static_cast<i32>(get(c, D::route_zone_scan_row)); }

// Column + 1, or column 0 of the next row after column 127.
void advance_scan(CpuState& c) {
  const i32 column = scan_column(c) + 1;
  if (column < MAP_SIDE) {
    put(c, D::route_zone_scan_column, column);
  } else {
    put(c, D::route_zone_scan_column, 0);
    put(c, D::route_zone_scan_row, scan_row(c) + 1);
  }
}

// Cells outside the terrain layer hold no terrain: runs and patterns stop
// at them instead of reading the memory beside the map.
bool in_layer(u32 cell) { return cell - layer < MAP_LAYER_SIZE; }

// The first free record of the table, or 0 when all 96 are used.
u32 free_zone(CpuState& c) {
  const u32 table = get(c, D::route_zone_table);
  for (u32 k = 0; k < ZONE_COUNT; ++k) {
    const u32 r = table + k * ZONE_RECORD_SIZE;
    if (rd16(c, r + Zone::x1) == 0) return r;
  }
  return 0;
}

// Stores the zone of tiles (left, top) .. (right, bottom), its centre and
// the hook after it; whether the routine goes on.
[[nodiscard]] bool store_zone(CpuState& c, recomp::Routine self, u32 site, u32 r, i32 left, i32 top, i32 right,
                              i32 bottom) {
  recomp::wr16(c, r + Zone::x1, static_cast<u32>(left * 16));
  recomp::wr16(c, r + Zone::y1, static_cast<u32>(top * 16));
  recomp::wr16(c, r + Zone::x2, static_cast<u32>(right * 16));
  recomp::wr16(c, r + Zone::y2, static_cast<u32>(bottom * 16));
  c.eax = r;
  GUEST_CALL_OR(c, D::set_zone_centre_tile_dos, return_point(self, site), false);
  GUEST_CALL_OR(c, D::after_zone_added, return_point(self, site + 1), false);
  return true;
}

// One pass of the builder: from `seed`, each seed is handed to `handler` in
// the local at EBP-4 and EAX and the scan moves on by one cell.
[[nodiscard]] bool run_pass(CpuState& c, u32 seed, u32 first_code, u32 second_code, recomp::Routine handler,
                            u32 site) {
  constexpr recomp::Routine self = D::build_route_zones;
  while (seed != 0) {
    recomp::wr32(c, c.ebp - 4, seed);
    c.eax = seed;
    GUEST_CALL_OR(c, handler, return_point(self, site), false);
    advance_scan(c);
    recomp::service_check(c);
    c.eax = first_code;
    c.edx = second_code;
    GUEST_CALL_OR(c, D::find_next_zone_seed_tile, return_point(self, site + 1), false);
    seed = c.eax;
  }
  return true;
}

// A run zone around the seed at the scan position: the box of the runs
// widened by one tile on every side.
void add_run_zone(CpuState& c, recomp::Routine self, u32 first_code, u32 second_code) {
  recomp::function_entry(c, self);
  const Saved saved(c);
  const u32 seed = c.eax;
  c.eax = static_cast<u32>(scan_column(c));
  c.edx = static_cast<u32>(scan_row(c));
  c.ebx = seed;
  c.ecx = first_code;
  recomp::push32(c, second_code);
  GUEST_CALL(c, D::measure_tile_runs, return_point(self, 1));
  const i32 left = static_cast<i32>(get(c, D::run_box_left)) - 1;
  const i32 top = static_cast<i32>(get(c, D::run_box_top)) - 1;
  const i32 right = static_cast<i32>(get(c, D::run_box_right)) + 1;
  const i32 bottom = static_cast<i32>(get(c, D::run_box_bottom)) + 1;
  put(c, D::run_box_left, left);
  put(c, D::run_box_top, top);
  put(c, D::run_box_right, right);
  put(c, D::run_box_bottom, bottom);
  const u32 r = free_zone(c);
  u32 stored = 0;
  if (r != 0) {
    if (!store_zone(c, self, 2, r, left, top, right, bottom)) return;
    stored = 1;
  }
  saved.restore(c);
  c.eax = stored;
  recomp::guest_return(c);
}

}  // namespace

void build_route_zones(CpuState& c) {
  constexpr recomp::Routine self = D::build_route_zones;
  recomp::function_entry(c, self);
  if (!run_pass(c, c.eax, 7, 51, D::fit_zone_pattern, 1)) return;
  put(c, D::route_zone_scan_column, 0);
  put(c, D::route_zone_scan_row, 0);
  c.eax = 23;
  c.edx = 23;
  GUEST_CALL(c, D::find_next_zone_seed_tile, return_point(self, 3));
  if (!run_pass(c, c.eax, 23, 23, D::add_run_zone_23, 4)) return;
  put(c, D::route_zone_scan_column, 0);
  put(c, D::route_zone_scan_row, 0);
  c.eax = 7;
  c.edx = 51;
  GUEST_CALL(c, D::find_next_zone_seed_tile, return_point(self, 6));
  if (!run_pass(c, c.eax, 7, 51, D::add_run_zone_7_51, 7)) return;
  // The frame: EBX, ECX, EDX, ESI, EDI and EBP saved above the locals.
  c.esp = c.ebp;
  c.ebp = recomp::pop32(c);
  c.edi = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  c.edx = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  recomp::guest_return(c);
}

// The head of the first pass: its seed scan, then on into the builder.
void build_route_zones_loop_head(CpuState& c) {
  recomp::function_entry(c, D::build_route_zones_loop_head);
  c.eax = 7;
  c.edx = 51;
  GUEST_CALL(c, D::find_next_zone_seed_tile, D::build_route_zones.address);
  build_route_zones(c);
}

void find_next_zone_seed_tile(CpuState& c) {
  constexpr recomp::Routine self = D::find_next_zone_seed_tile;
  recomp::function_entry(c, self);
  const Saved saved(c);
  const u32 first = c.eax, second = c.edx;
  for (;; recomp::service_check(c)) {
    c.eax = static_cast<u32>(scan_column(c));
    c.edx = static_cast<u32>(scan_row(c));
    GUEST_CALL(c, D::tile_terrain_cell_address, return_point(self, 1));
    const u32 cell = c.eax;
    const u32 code = rd8(c, cell) & 0x7F;
    if (code == first || code == second) {
      c.eax = static_cast<u32>(scan_column(c));
      c.edx = static_cast<u32>(scan_row(c));
      GUEST_CALL(c, D::is_tile_in_route_zone, return_point(self, 2));
      if (c.eax == 0) {
        saved.restore_all_but_edx(c);
        c.eax = cell;
        return recomp::guest_return(c);
      }
    }
    const i32 column = scan_column(c) + 1;
    if (column < MAP_SIDE) {
      put(c, D::route_zone_scan_column, column);
      continue;
    }
    put(c, D::route_zone_scan_column, 0);
    const i32 row = scan_row(c) + 1;
    put(c, D::route_zone_scan_row, row);
    if (row >= MAP_SIDE) break;
  }
  saved.restore_all_but_edx(c);
  c.eax = 0;
  recomp::guest_return(c);
}

void is_tile_in_route_zone(CpuState& c) {
  recomp::function_entry(c, D::is_tile_in_route_zone);
  const i32 column = static_cast<i32>(c.eax), row = static_cast<i32>(c.edx);
  const u32 table = get(c, D::route_zone_table);
  const auto tile = [&c](u32 at) { return static_cast<i16>(rd16(c, at)) / 16; };
  c.eax = 0;
  for (u32 k = 0; k < ZONE_COUNT; ++k) {
    const u32 r = table + k * ZONE_RECORD_SIZE;
    if (rd16(c, r + Zone::x1) == 0) continue;
    if (tile(r + Zone::x1) <= column && tile(r + Zone::x2) >= column && tile(r + Zone::y1) <= row &&
        tile(r + Zone::y2) >= row) {
      c.eax = 1;
      break;
    }
  }
  recomp::guest_return(c);
}

void tile_terrain_cell_address(CpuState& c) {
  recomp::function_entry(c, D::tile_terrain_cell_address);
  c.eax = layer + c.eax + c.edx * MAP_COLUMNS;
  recomp::guest_return(c);
}

void fit_zone_pattern(CpuState& c) {
  constexpr recomp::Routine self = D::fit_zone_pattern;
  recomp::function_entry(c, self);
  const Saved saved(c);
  const u32 seed = c.eax;
  const i32 x = scan_column(c), y = scan_row(c);
  for (u32 k = 0; k < 3; ++k) {
    const u32 block = seed - 2 + k;
    for (u32 i = 0; i < PATTERN_COUNT; ++i) {
      c.eax = block;
      c.edx = rd32(c, D::zone_pattern_pointers + 4 * i);
      GUEST_CALL(c, D::match_zone_pattern_dos, return_point(self, 1));
      if (recomp::al(c) != 1) continue;
      c.eax = static_cast<u32>(x - 2 + static_cast<i32>(k));
      c.edx = static_cast<u32>(y);
      c.ebx = i;
      GUEST_CALL(c, D::add_pattern_zone_dos, return_point(self, 2));
      saved.restore(c);
      c.eax = 1;
      return recomp::guest_return(c);
    }
  }
  saved.restore(c);
  c.eax = 0;
  recomp::guest_return(c);
}

void match_zone_pattern_dos(CpuState& c) {
  constexpr recomp::Routine self = D::match_zone_pattern_dos;
  recomp::function_entry(c, self);
  const Saved saved(c);
  const u32 block = c.eax, pattern = c.edx;
  u32 matched = 1;
  for (u32 row = 0; row < PATTERN_SIDE && matched; ++row) {
    for (u32 column = 0; column < PATTERN_SIDE; ++column) {
      c.eax = block + row * MAP_COLUMNS + column;
      c.edx = pattern + row * PATTERN_SIDE + column;
      GUEST_CALL(c, D::match_zone_pattern_cell, return_point(self, 1));
      if (recomp::al(c) != 1) {
        matched = 0;
        break;
      }
    }
  }
  saved.restore_all_but_edx(c);
  c.eax = matched;
  recomp::guest_return(c);
}

void match_zone_pattern_cell(CpuState& c) {
  constexpr recomp::Routine self = D::match_zone_pattern_cell;
  recomp::function_entry(c, self);
  const Saved saved(c);
  const u32 cell = c.eax;
  const u8 wanted = rd8(c, c.edx);
  u32 matched = 0;
  if (in_layer(cell)) {
    const u32 index = cell - layer;
    c.eax = index & (MAP_COLUMNS - 1);
    c.edx = index >> 7;
    GUEST_CALL(c, D::is_tile_in_route_zone, return_point(self, 1));
    if (c.eax == 0) {
      if (wanted == PatternCell::any)
        matched = 1;
      else if ((rd8(c, cell) & 0x7F) == 7)
        matched = wanted == PatternCell::code_7;
      else
        matched = wanted == PatternCell::other_code;
    }
  }
  saved.restore_all_but_edx(c);
  c.eax = matched;
  recomp::guest_return(c);
}

void add_pattern_zone_dos(CpuState& c) {
  constexpr recomp::Routine self = D::add_pattern_zone_dos;
  recomp::function_entry(c, self);
  const Saved saved(c);
  const u32 offset = D::zone_pattern_offsets + 8 * c.ebx;
  const i32 tx = static_cast<i32>(c.eax + rd32(c, offset));
  const i32 ty = static_cast<i32>(c.edx + rd32(c, offset + 4));
  const u32 r = free_zone(c);
  u32 stored = 0;
  if (r != 0) {
    if (!store_zone(c, self, 1, r, tx - 1, ty - 1, tx + 6, ty + 6)) return;
    stored = 1;
  }
  saved.restore_all_but_edx(c);
  c.eax = stored;
  recomp::guest_return(c);
}

void add_run_zone_7_51(CpuState& c) { add_run_zone(c, D::add_run_zone_7_51, 7, 51); }
void add_run_zone_23(CpuState& c) { add_run_zone(c, D::add_run_zone_23, 23, 23); }

void measure_tile_runs(CpuState& c) {
  constexpr recomp::Routine self = D::measure_tile_runs;
  recomp::function_entry(c, self);
  const Saved saved(c);
  const i32 x = static_cast<i32>(c.eax), y = static_cast<i32>(c.edx);
  const u32 seed = c.ebx;
  const u32 first = c.ecx, second = recomp::rd32(c, c.esp + 4);
  const auto qualifies = [&c, first, second](u32 cell) {
    if (!in_layer(cell)) return false;
    const u32 code = rd8(c, cell) & 0x7F;
    return code == first || code == second;
  };
  // Whether tile (column, row) lies in no zone, through the guest routine;
  // whether the routine goes on.
  bool free_tile = false;
  const auto tile_is_free = [&](i32 column, i32 row, u32 site) {
    c.eax = static_cast<u32>(column);
    c.edx = static_cast<u32>(row);
    if (!recomp::call_guest(c, D::is_tile_in_route_zone, return_point(self, site))) return false;
    free_tile = c.eax == 0;
    return true;
  };
  struct Run {
    recomp::Global<u32> box;
    i32 step;       // cell step
    bool vertical;  // the run moves the row
    bool far;       // right or down: tested from the far box edges
  };
  const Run runs[] = {{D::run_box_left, -1, false, false},
                      {D::run_box_top, -static_cast<i32>(MAP_COLUMNS), true, false},
                      {D::run_box_right, 1, false, true},
                      {D::run_box_bottom, static_cast<i32>(MAP_COLUMNS), true, true}};
  put(c, D::run_box_left, x);
  put(c, D::run_box_top, y);
  for (u32 k = 0; k < 4; ++k) {
    const Run& run = runs[k];
    if (run.far && !run.vertical) {
      put(c, D::run_box_right, x);
      put(c, D::run_box_bottom, y);
    }
    const i32 dir = run.step < 0 ? -1 : 1;
    for (u32 p = seed; qualifies(p + run.step); p += run.step, recomp::service_check(c)) {
      const i32 edge = static_cast<i32>(get(c, run.box)) + dir;
      // The vertical runs test the column their horizontal run reached.
      const i32 column = run.vertical ? static_cast<i32>(get(c, run.far ? D::run_box_right : D::run_box_left)) : edge;
      const i32 row = run.vertical ? edge : y;
      if (!tile_is_free(column, row, 1 + k)) return;
      if (!free_tile) break;
      put(c, run.box, edge);
    }
  }
  saved.restore(c);
  recomp::guest_return(c, 4);
}

void set_zone_centre_tile_dos(CpuState& c) {
  recomp::function_entry(c, D::set_zone_centre_tile_dos);
  const u32 r = c.eax;
  const auto word = [&c, r](u32 field) { return static_cast<i32>(static_cast<i16>(rd16(c, r + field))); };
  const i32 x1 = word(Zone::x1), y1 = word(Zone::y1);
  const i32 cx = x1 + (word(Zone::x2) - x1) / 2;
  const i32 cy = y1 + (word(Zone::y2) - y1) / 2;
  recomp::wr16(c, r + Zone::centre, static_cast<u32>((cy / 16) * static_cast<i32>(MAP_COLUMNS) + cx / 16));
  recomp::guest_return(c);
}

void clear_route_zones(CpuState& c) {
  constexpr recomp::Routine self = D::clear_route_zones;
  recomp::function_entry(c, self);
  const Saved saved(c);
  const u32 table = get(c, D::route_zone_table);
  for (u32 k = 0; k < ZONE_COUNT; ++k) {
    c.eax = table + k * ZONE_RECORD_SIZE;
    c.edx = 0;
    c.ebx = ZONE_RECORD_SIZE;
    GUEST_CALL(c, D::fill_memory_dos, return_point(self, 1));
  }
  saved.restore(c);
  recomp::guest_return(c);
}

}  // namespace kolv
