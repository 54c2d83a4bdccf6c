// The overview's region-marker list, structure list and terrain image.
#include "spans/overview_lists.h"

#include <algorithm>

#include "spans/overview_layout.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;

constexpr u32 structure_record_size = 80;
constexpr u32 structure_records = 35;
constexpr u32 structure_kind = 4;
constexpr u8 structure_unused = 0xFF;

// The map's second layer: 128 rows of 128 terrain bytes after the first.
constexpr u32 map_side = 128;
constexpr u32 second_layer = map_side * map_side;
constexpr u32 tile_pixels = 16;

// Terrain classes: a cell of a higher class wins its overview pixel.
constexpr u8 class_three_codes[] = {30, 62, 63, 64, 65, 32, 20, 21, 60, 61, 31, 26, 44, 16};
constexpr u8 class_two_codes[] = {51, 7, 23, 43};

u8 terrain_class(u8 code) {
  if (std::find(std::begin(class_three_codes), std::end(class_three_codes), code) != std::end(class_three_codes))
    return 3;
  if (std::find(std::begin(class_two_codes), std::end(class_two_codes), code) != std::end(class_two_codes)) return 2;
  return 1;
}

}  // namespace

template <class L>
u32 overview_point_offset(CpuState& c, u32 x, u32 y) {
  const u32 last = overview_table_entries - 1;
  const i32 column = static_cast<i32>(rd32(c, L::overview_x_table + 4 * std::min(x, last)));
  const i32 row = static_cast<i32>(rd32(c, L::overview_y_table + 4 * std::min(y, last)));
  return static_cast<u32>(row * static_cast<i32>(get(c, L::overview_width)) + column);
}

template <class L>
void clear_overview_marker_list(CpuState& c) {
  recomp::function_entry(c, L::clear_overview_marker_list);
  for (u32 i = 0; i < 2 * overview_marker_entries; ++i) wr32(c, L::overview_marker_list + 4 * i, 0xFFFFFFFFu);
  put(c, L::overview_markers_ready, 0);
  c.eax = region_marker_terrain_code;
  c.ebx = L::overview_colour_table;
  c.eax = rd8(c, c.ebx + c.eax);
  put(c, L::overview_marker_colour, c.eax);
  c.ecx = 0;
  c.edi = L::overview_marker_list + 8 * overview_marker_entries;
  recomp::guest_return(c);
}

template <class L>
void build_overview_structure_list(CpuState& c) {
  recomp::function_entry(c, L::build_overview_structure_list);
  // Whole dwords only: the last one to three bytes of an odd-sized map keep
  // what they held.
  const u32 map = get(c, L::overview_structure_map);
  const u32 dwords = (static_cast<u32>(get(c, L::overview_width)) * static_cast<u32>(get(c, L::overview_height))) >> 2;
  c.eax = 0xFFFFFFFFu;
  for (u32 i = 0; i < dwords; ++i) wr32(c, map + 4 * i, c.eax);
  c.edi = L::overview_structure_list;
  c.edx = c.ebx = 0;
  c.esi = L::structure_records;
  for (c.ecx = structure_records; c.ecx != 0; --c.ecx, c.esi += structure_record_size) {
    if (rd8(c, c.esi + structure_kind) != structure_unused) {
      wr32(c, c.edi + 4 * overview_structure_entries, c.esi);
      c.edx = rd16(c, c.esi + 2);
      c.ebx = rd16(c, c.esi);
      c.eax = overview_point_offset<L>(c, c.ebx, c.edx);
      wr32(c, c.edi, c.eax);
      c.edi += 4;
    }
    recomp::service_check(c);
  }
  c.eax = 0xFFFFFFFFu;
  wr32(c, c.edi, c.eax);
  recomp::guest_return(c);
}

namespace {

// Where the terrain walk goes on: at a pass's set-up, at the start of a
// row, at a cell, at the class test of the cell just read (AL = its code),
// or at the store of its class (AH) and colour.
enum class Walk : u8 { pass, row, cell, class_test, class_store };

// Sets up the pass in `overview_pass`: the first goes down the top half of
// the map, the second up the bottom half from its last row. The walk stays
// inside the map's 128 x 128 cells.
template <class L>
void set_up_pass(CpuState& c) {
  const bool down = get(c, L::overview_pass) == 0;
  const u32 rows = std::min<u32>(get(c, L::map_height_tiles), map_side);
  const u32 layer = L::tile_map + second_layer;
  put(c, L::overview_row_step, down ? 128 : -128);
  put(c, L::overview_y_step, down ? 16 : -16);
  // The second pass repeats the middle row; a map one row high has no
  // middle row to repeat, and its first pass has no row at all.
  put(c, L::overview_rows_left, down ? rows >> 1 : std::min(rows - (rows >> 1) + 1, rows));
  c.esi = down ? layer : layer + rows * map_side - map_side;
  c.edx = down ? 0 : rows * tile_pixels - 1;
  c.ebx = get(c, L::overview_priority_map);
}

// The walk over the map's second layer from `at` to its end, then the
// marker list rebuilt and the registers of the routine's caller back. The
// row's first cell is on the guest stack while the row is walked.
template <class L>
void walk_terrain(CpuState& c, Walk at) {
  constexpr recomp::Routine self = L::build_map_overview_image;
  const u32 width_px = std::min<u32>(get(c, L::map_width_tiles), map_side) * tile_pixels;
  for (;;) {
    switch (at) {
      case Walk::pass:
        set_up_pass<L>(c);
        if (get(c, L::overview_rows_left) == 0) break;
        [[fallthrough]];
      case Walk::row:
        c.ecx = 0;
        recomp::push32(c, c.esi);
        [[fallthrough]];
      case Walk::cell:
        c.ebp = get(c, L::overview_terrain_image);
        c.edi = overview_point_offset<L>(c, c.ecx, c.edx);
        recomp::set_al(c, rd8(c, c.esi) & 0x7F);
        ++c.esi;
        [[fallthrough]];
      case Walk::class_test:
        recomp::set_ah(c, terrain_class(recomp::al(c)));
        [[fallthrough]];
      case Walk::class_store:
        if (recomp::ah(c) == 3) recomp::set_al(c, 0);
        if (static_cast<i8>(rd8(c, c.ebx + c.edi)) < static_cast<i8>(recomp::ah(c))) {
          wr8(c, c.ebx + c.edi, recomp::ah(c));
          c.eax = rd8(c, L::overview_colour_table + recomp::al(c));
          wr8(c, c.ebp + c.edi, c.eax);
        }
        c.ecx += tile_pixels;
        recomp::service_check(c);
        if (c.ecx < width_px) {
          at = Walk::cell;
          continue;
        }
        // The end of the row.
        c.esi = recomp::pop32(c) + static_cast<u32>(get(c, L::overview_row_step));
        c.edx += static_cast<u32>(get(c, L::overview_y_step));
        put(c, L::overview_rows_left, get(c, L::overview_rows_left) - 1);
        recomp::service_check(c);
        if (get(c, L::overview_rows_left) != 0) {
          at = Walk::row;
          continue;
        }
        break;
    }
    // The end of the pass.
    put(c, L::overview_pass, get(c, L::overview_pass) + 1);
    if (get(c, L::overview_pass) == 2) break;
    at = Walk::pass;
  }
  GUEST_CALL(c, L::lookup_entry_rectangles, recomp::return_point(self, 1));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void build_map_overview_image(CpuState& c) {
  recomp::function_entry(c, L::build_map_overview_image);
  recomp::push_all_registers(c);
  const u32 marks = get(c, L::overview_marks_image);
  const u32 marks_size = get(c, L::high_resolution_flag) != 0 ? overview_marks_size_high : overview_marks_size_low;
  for (u32 i = 0; i < marks_size; ++i) wr8(c, marks + i, 0);
  const u32 priority = get(c, L::overview_priority_map);
  const u32 pixels = static_cast<u32>(get(c, L::overview_width)) * static_cast<u32>(get(c, L::overview_height));
  for (u32 i = 0; i < pixels; ++i) wr8(c, priority + i, 0);

  const u32 w = get(c, L::map_width_tiles), h = get(c, L::map_height_tiles);
  put(c, L::overview_map_width_px, w * tile_pixels);
  put(c, L::overview_map_height_px, h * tile_pixels);
  put(c, L::overview_pass, 0);
  walk_terrain<L>(c, Walk::pass);
}

// The DOS copy's entry after the test for the region-marker code, with the
// registers of the cell loop (AL = the code, AH = 4). Before the marker list
// is ready, the cell's pixel joins the list (with the marker found near the
// cell) and takes class 4 in the marker code's colour; once it is ready, the
// cell goes through the class test like any other.
void overview_image_marker_entry(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::overview_image_marker_entry;
  recomp::function_entry(c, self);
  if (get(c, L::overview_markers_ready) != 0) return walk_terrain<L>(c, Walk::class_test);
  recomp::push32(c, c.eax);
  recomp::push32(c, c.esi);
  recomp::push32(c, c.edi);
  // The list up to its end mark (at most its 65 entries).
  u32 slot = L::overview_marker_list;
  bool at_end = false;
  for (u32 n = 0; n < overview_marker_entries; ++n, slot += 4) {
    const u32 o = rd32(c, slot);
    if (o == c.edi) break;
    if (o == 0xFFFFFFFFu) {
      at_end = true;
      break;
    }
  }
  if (at_end) {
    wr32(c, slot, c.edi);
    recomp::push_all_registers(c);
    c.eax = c.ecx;
    c.ebx = c.edx;
    GUEST_CALL(c, L::find_region_marker_near_point, recomp::return_point(self, 1));
    recomp::pop_all_registers(c);
    wr32(c, slot + 4 * overview_marker_entries, get(c, L::last_found_region_marker));
  }
  c.edi = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  walk_terrain<L>(c, Walk::class_store);
}

template u32 overview_point_offset<Dos>(CpuState&, u32, u32);
template u32 overview_point_offset<Win>(CpuState&, u32, u32);
KOLV_FOR_BOTH_RELEASES(clear_overview_marker_list)
KOLV_FOR_BOTH_RELEASES(build_overview_structure_list)
KOLV_FOR_BOTH_RELEASES(build_map_overview_image)

}  // namespace kolv
