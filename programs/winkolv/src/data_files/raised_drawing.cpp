// Drawing a raised area onto the tile map: the top word of each marked cell
// by its missing neighbours (or its variant for an inner cell), the joining
// column to its right, and the face rows below it.
#include "data_files/raised_areas.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr8;
namespace field = raised_field;

// Distance from a cell's layer-1 byte, its graphic, to its layer-2 byte, which holds a flag in bit
// 7 and the terrain in the seven bits below.
constexpr u32 layer_2 = 0x4000;
constexpr u32 row_bytes = 128;
constexpr u8 face_terrain = 18;

// Offsets in the world tile words.
namespace tile {
// Byte offsets, not word indexes: inner_tops holds one word for each of 16 variants, so variant 15
// sits at 0xdc and rim_tops follows at 0xde.
inline constexpr u32 face_for_50 = 0x3e, face_for_56 = 0x44, face_for_58 = 0x46, face_for_5a = 0x48,
                     face_for_5c = 0x4a, graphic_50 = 0x50, graphic_56 = 0x56, pair_58 = 0x58, pair_5a = 0x5a,
                     graphic_5c = 0x5c, face_for_74 = 0x62, pair_74 = 0x74, inner_tops = 0xbe, rim_tops = 0xde;
inline constexpr u32 join_default = 0x7c, edge_beside_face = 0x7e, bottom_corner = 0x80,
                     join_ae = 0xae, join_b0 = 0xb0;
}  // namespace tile

template <class L>
u16 tile_word(CpuState& c, u32 offset) {
  return rd16(c, L::world_tile_words + offset);
}
template <class L>
u8 tile_byte(CpuState& c, u32 offset) {
  return rd8(c, L::world_tile_words + offset);
}

u8 terrain(CpuState& c, u32 layer_1_cell) { return rd8(c, layer_1_cell + layer_2) & 0x7F; }

void write_cell(CpuState& c, u32 layer_1_cell, u16 word) {
  wr8(c, layer_1_cell, word & 0xFF);
  wr8(c, layer_1_cell + layer_2, word >> 8);
}

// A cell's graphic with only its flag bit above it.
u16 graphic_and_flag(CpuState& c, u32 layer_1_cell) {
  // The terrain bits are dropped, so a tile word can equal the result only if its bits 8 to 14 are
  // zero. Layer-2 byte 0x92 with graphic 0x34 gives 0x8034.
  return static_cast<u16>(((rd8(c, layer_1_cell + layer_2) & 0x80) << 8) | rd8(c, layer_1_cell));
}

// test_raised_cell_bit through the function table: bit n of the record at
// ESI; gives whether the caller goes on, and the bit in `set`.
template <class L>
[[nodiscard]] bool test_bit(CpuState& c, recomp::Routine caller, u32 call_site, u32 n, bool& set) {
  // The bit number travels in AX, so EAX is saved around the call. When the result is false, the
  // bit was not stored in set and the caller has to return at once.
  const u32 eax = c.eax;
  recomp::set_ax(c, n);
  GUEST_GO_ON_OR(recomp::call_guest(c, L::test_raised_cell_bit, recomp::return_point(caller, call_site)), false);
  set = !c.zf;
  c.eax = eax;
  return true;
}

}  // namespace

// Walks the 1024 cells of the record at EBP row by row; each marked cell is recorded, then gets
// its top, its right edge and its face. The steps share registers: draw_raised_top_cell leaves the
// face word in DX and the rise in CL, and draw_right_edge_column hands both back unchanged.
template <class L>
void draw_raised_area(CpuState& c) {
  recomp::function_entry(c, L::draw_raised_area);
  auto at = [](u32 call_site) { return recomp::return_point(L::draw_raised_area, call_site); };
  // check_right_cell_covered reads this to leave out the area being drawn, so it must be set
  // before the first cell is drawn.
  put(c, L::raised_current_area, c.ebp);
  GUEST_CALL(c, L::begin_raised_cells, at(1));
  const u16 x0 = rd16(c, c.ebp + field::x), y0 = rd16(c, c.ebp + field::y);
  put(c, L::raised_area_end_x, x0 + 512);
  put(c, L::raised_area_end_y, y0 + 512);
  u32 cell = L::tile_map + static_cast<u16>((y0 >> 4) * 128 + (x0 >> 4));
  u16 n = 0, x = x0, y = y0;
  for (;;) {
    c.esi = c.ebp;
    recomp::set_ax(c, n);
    GUEST_CALL(c, L::test_raised_cell_bit, at(2));
    if (!c.zf) {
      c.edi = cell;
      // Recording comes before the top because an inner cell finds its variant by looking up its
      // own address in the cell list.
      GUEST_CALL(c, L::record_raised_cell, at(3));
      recomp::set_cx(c, n);
      c.edi = cell;
      GUEST_CALL(c, L::draw_raised_top_cell, at(4));
      c.edi = cell;
      GUEST_CALL(c, L::draw_right_edge_column, at(5));
      // The face: the face word's flag bit with terrain 18, its graphic + 20,
      // the last row + 40.
      recomp::set_dh(c, (recomp::dh(c) & 0x80) | face_terrain);
      recomp::set_dl(c, recomp::dl(c) + 20);
      u32 row = cell;
      // The count is signed, so a rise of 0, or of 128 and more, draws no face. With a rise of 3
      // and face graphic g the rows get g + 20, g + 20 and g + 40. A marked cell directly below is
      // drawn later and covers these rows with its own top and face.
      for (recomp::i8 k = static_cast<recomp::i8>(recomp::cl(c)); k >= 1; --k) {
        row += row_bytes;
        if (k == 1) recomp::set_dl(c, recomp::dl(c) + 20);
        wr8(c, row, recomp::dl(c));
        wr8(c, row + layer_2, recomp::dh(c));
        recomp::service_check(c);
      }
    }
    ++n, ++cell;
    x = static_cast<u16>(x + 16);
    if (x < get(c, L::raised_area_end_x)) {
      recomp::service_check(c);
      continue;
    }
    x = static_cast<u16>(x - 512);
    // 32 cells have moved the address by 32 bytes; 96 more reach the area's first column on the
    // next 128-byte row, while n simply runs on.
    cell += 96;
    y = static_cast<u16>(y + 16);
    if (y >= get(c, L::raised_area_end_y)) break;
    recomp::service_check(c);
  }
  c.esi = c.ebp;
  recomp::guest_return(c);
}

template <class L>
void draw_raised_top_cell(CpuState& c) {
  recomp::function_entry(c, L::draw_raised_top_cell);
  const u16 n = recomp::cx(c);
  const u32 cell = c.edi, area = c.ebp;
  const u8 rise = rd8(c, area + field::rise);
  // Bits 0 to 3 stand for the neighbours above, right, below and left, each cleared when that cell
  // is marked. Cell 0 has none tested above or to its left, so with the other two marked it ends
  // at 9 and takes the rim word at 0xde + 72.
  u32 missing = 15;
  bool set = false;
  c.esi = area;
  if (n >= 32) {
    if (!test_bit<L>(c, L::draw_raised_top_cell, 1, n - 32, set)) return;
    if (set) missing &= ~1u;
  }
  if ((n & 31) != 31) {
    if (!test_bit<L>(c, L::draw_raised_top_cell, 2, n + 1, set)) return;
    if (set) missing &= ~2u;
  }
  // n = 992 tests bit 1024, the first bit after the bitmap.
  if (n <= 992) {
    if (!test_bit<L>(c, L::draw_raised_top_cell, 3, n + 32, set)) return;
    if (set) missing &= ~4u;
  }
  if ((n & 31) != 0) {
    if (!test_bit<L>(c, L::draw_raised_top_cell, 4, n - 1, set)) return;
    if (set) missing &= ~8u;
  }

  if (missing == 0) {
    // An inner cell: the top word of its variant.
    u32 entry = get(c, L::raised_cell_list) + rd32(c, area + field::cell_slice);
    for (u32 k = 0; k < raised_cell_entries && rd32(c, entry) != cell; ++k) {
      entry += 8;
      recomp::service_check(c);
    }
    const u8 variant = rd8(c, entry + 6);
    recomp::set_dx(c, tile_word<L>(c, tile::inner_tops + 2u * variant));
    wr8(c, cell, recomp::dl(c));
    // The rise is added to the word's high byte: terrain 2 in an area of rise 3 is stored as 5.
    recomp::set_dh(c, recomp::dh(c) + rise);
    wr8(c, cell + layer_2, recomp::dh(c));
    recomp::set_cl(c, rise);
    return recomp::guest_return(c);
  }

  // A rim cell: the word for its missing neighbours; some rim graphics face
  // the rows below with a word of their own.
  c.edx = tile_word<L>(c, tile::rim_tops + 8 * missing);
  wr8(c, cell, recomp::dl(c));
  recomp::set_cl(c, rise);
  recomp::set_dh(c, recomp::dh(c) + rise);
  wr8(c, cell + layer_2, recomp::dh(c));
  const u8 flag = recomp::dh(c) & 0x80;
  // The top is already written, so these tests only change the DX handed on for the face. Each one
  // compares DL as the tests before it left it, while flag still belongs to the drawn top, so
  // their order matters.
  auto pair_matches = [&](u32 pair) {
    return recomp::dl(c) == tile_byte<L>(c, pair) && flag == tile_byte<L>(c, pair + 1);
  };
  if (pair_matches(tile::pair_74)) recomp::set_dx(c, tile_word<L>(c, tile::face_for_74));
  if (pair_matches(tile::pair_58)) recomp::set_dx(c, tile_word<L>(c, tile::face_for_58));
  if (pair_matches(tile::pair_5a)) recomp::set_dx(c, tile_word<L>(c, tile::face_for_5a));
  if (recomp::dl(c) == tile_byte<L>(c, tile::graphic_50))
    recomp::set_dx(c, tile_word<L>(c, tile::face_for_50));
  else if (recomp::dl(c) == tile_byte<L>(c, tile::graphic_56))
    recomp::set_dx(c, tile_word<L>(c, tile::face_for_56));
  else if (recomp::dl(c) == tile_byte<L>(c, tile::graphic_5c))
    recomp::set_dx(c, tile_word<L>(c, tile::face_for_5c));
  recomp::guest_return(c);
}

// Judges the cell to the right of EDI by its graphic and flag; the first matching row gives DX.
// Without a match DX keeps the caller's value, which is why join loads join_default beforehand.
template <class L>
void pick_right_edge_word(CpuState& c) {
  recomp::function_entry(c, L::pick_right_edge_word);
  const u16 v = graphic_and_flag(c, c.edi + 1);
  recomp::set_ax(c, v);
  auto w = [&](u32 offset) { return tile_word<L>(c, offset); };
  struct Row {
    u16 compared, chosen;
  };
  // Offset 0x62 is face_for_74, and + 20 and + 40 give the face graphics draw_raised_area writes
  // under such a top: a word of 100 is recognised as 120 or 140.
  const Row rows[] = {
      {w(0xae), w(0xb0)}, {w(0xb0), w(0xb0)},
      {static_cast<u16>(w(0x62) + 20), w(0xae)}, {static_cast<u16>(w(0x62) + 40), w(0xb0)},
      {w(0x82), w(0x7a)}, {w(0x84), w(0x7a)}, {w(0x86), w(0x7a)}, {w(0x88), w(0x7a)},
      {w(0x9a), w(0x7c)}, {w(0x8e), w(0xae)}, {w(0xa0), w(0xb0)}, {w(0x8a), w(0xa6)},
      {w(0x9c), w(0xaa)}, {w(0x90), w(0xae)}, {w(0xa2), w(0xb0)}, {w(0x8c), w(0xa8)},
      {w(0x9e), w(0xac)}, {w(0x92), w(0xae)}, {w(0xa4), w(0xb0)},
  };
  for (const Row& row : rows)
    if (v == row.compared) {
      recomp::set_dx(c, row.chosen);
      break;
    }
  recomp::guest_return(c);
}

// Works down the column to the right of the top cell in EDI, first beside the top and then beside
// each of the CL face rows. It has to go downwards, because a row's word can depend on the cell
// just above it.
template <class L>
void draw_right_edge_column(CpuState& c) {
  recomp::function_entry(c, L::draw_right_edge_column);
  auto at = [](u32 call_site) { return recomp::return_point(L::draw_right_edge_column, call_site); };
  const u32 eax = c.eax, ecx = c.ecx, edx = c.edx, edi = c.edi;
  const u32 top = c.edi;
  const u32 w = (u32{terrain(c, top)} << 8) | rd8(c, top);
  // The joining word of a right-hand cell that is part of a raised shape.
  auto join = [&](u32 left, u32 call_site) -> bool {
    c.edi = left;
    recomp::set_dx(c, tile_word<L>(c, tile::join_default));
    GUEST_GO_ON_OR(recomp::call_guest(c, L::pick_right_edge_word, at(call_site)), false);
    // 0x12 is terrain 18, so a joined cell still counts as face: 0x8034 is stored as 0x9234.
    recomp::set_dh(c, recomp::dh(c) | 0x12);
    return true;
  };
  if (w != 12 && w != 14 && w != 16 && terrain(c, top + 1) == face_terrain) {
    if (!join(top, 1)) return;
    write_cell(c, top + 1, recomp::dx(c));
  }

  recomp::i8 k = static_cast<recomp::i8>(recomp::cl(c));
  for (u32 left = top + row_bytes; k >= 1; left += row_bytes) {
    const u32 right = left + 1;
    c.edi = left;
    GUEST_CALL(c, L::check_right_cell_covered, at(2));
    // A covered row keeps its cell but still uses up one count; if it is the last row, no corner
    // is drawn.
    if (c.cf) {
      --k;
      recomp::service_check(c);
      continue;
    }
    if (k == 1) {
      const u16 corner = tile_word<L>(c, tile::bottom_corner);
      write_cell(c, right, corner);
      const u32 above = right - row_bytes;
      // A corner word directly above would end the edge too early, so it is turned into a straight
      // edge piece.
      if (rd8(c, above) == (corner & 0xFF) && rd8(c, above + layer_2) == (corner >> 8))
        write_cell(c, above, tile_word<L>(c, tile::edge_beside_face));
      break;
    }
    if (terrain(c, right) == face_terrain) {
      const u16 v = graphic_and_flag(c, right - row_bytes);
      if (v == tile_word<L>(c, tile::join_ae) || v == tile_word<L>(c, tile::join_b0)) {
        recomp::set_dx(c, tile_word<L>(c, tile::join_b0) | 0x1200);
      } else if (!join(left, 3)) {
        return;
      }
    } else {
      recomp::set_dx(c, tile_word<L>(c, tile::edge_beside_face));
    }
    write_cell(c, right, recomp::dx(c));
    --k;
    recomp::service_check(c);
  }
  // draw_raised_area still needs the face word in DX and the rise in CL.
  c.eax = eax, c.ecx = ecx, c.edx = edx, c.edi = edi;
  recomp::guest_return(c);
}

// Reports in CF whether the cell to the right of EDI is to be left alone: its terrain has a 0 in
// edge_terrain_table, or a marked cell of another area is found at the probe point or above it.
template <class L>
void check_right_cell_covered(CpuState& c) {
  recomp::function_entry(c, L::check_right_cell_covered);
  recomp::push_all_registers(c);
  auto leave = [&](u8 covered) {
    recomp::pop_all_registers(c);
    // CF is set after the registers are restored, as it is the only result the caller gets.
    c.cf = covered;
    recomp::guest_return(c);
  };
  const u32 right = c.edi + 1;
  if (rd8(c, L::edge_terrain_table + terrain(c, right)) == 0) return leave(1);
  c.eax = right + layer_2;
  GUEST_CALL(c, L::cell_address_to_point, recomp::return_point(L::check_right_cell_covered, 1));
  put(c, L::raised_probe_x, recomp::ax(c) - 8);
  put(c, L::raised_probe_y, recomp::bx(c) - 6);
  const u16 probe_x = get(c, L::raised_probe_x), probe_y = get(c, L::raised_probe_y);
  for (u32 k = 0; k < raised_area_count; ++k) {
    const u32 area = L::raised_area_table + k * raised_area_size;
    if (area == get(c, L::raised_current_area)) continue;
    const recomp::i16 dx = static_cast<recomp::i16>(probe_x - rd16(c, area + field::x));
    // A face hangs down as many rows as its area's rise, so the walk goes up from the probe point:
    // a rise of 3 allows four probes, at y, y - 16, y - 32 and y - 48. It ends early once the
    // point leaves the area's 512 x 512 square.
    u8 rows = static_cast<u8>(rd8(c, area + field::rise) + 1);
    for (;;) {
      const recomp::i16 dy = static_cast<recomp::i16>(get(c, L::raised_probe_y) - rd16(c, area + field::y));
      if (dx < 0 || dx >= 512 || dy < 0 || dy >= 512) break;
      c.esi = area;
      bool set = false;
      // With dy = 40 and dx = 100 this is row 2, column 6, so bit 70.
      if (!test_bit<L>(c, L::check_right_cell_covered, 2, (dy >> 4) * 32 + (dx >> 4), set)) return;
      if (set) {
        put(c, L::raised_probe_y, probe_y);
        return leave(1);
      }
      put(c, L::raised_probe_y, get(c, L::raised_probe_y) - 16);
      if (--rows == 0) break;
      recomp::service_check(c);
    }
    // The walk moves the shared probe point upwards, so the next area must start from the original
    // one again.
    put(c, L::raised_probe_x, probe_x);
    put(c, L::raised_probe_y, probe_y);
    recomp::service_check(c);
  }
  leave(0);
}

// The header only declares these templates, so both layouts are instantiated here for callers in
// other source files to link against.
template void draw_raised_area<Dos>(CpuState&);
template void draw_raised_area<Win>(CpuState&);
template void draw_raised_top_cell<Dos>(CpuState&);
template void draw_raised_top_cell<Win>(CpuState&);
template void pick_right_edge_word<Dos>(CpuState&);
template void pick_right_edge_word<Win>(CpuState&);
template void draw_right_edge_column<Dos>(CpuState&);
template void draw_right_edge_column<Win>(CpuState&);
template void check_right_cell_covered<Dos>(CpuState&);
template void check_right_cell_covered<Win>(CpuState&);

}  // namespace kolv
