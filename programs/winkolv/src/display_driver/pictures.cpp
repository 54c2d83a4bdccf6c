// The decoder of the game's IFF pictures: the chunks found by a bytewise
// scan in the order FORM, form type, BMHD, CMAP, BODY, the palette as 6-bit
// levels, and 200 rows of 320 pixels, raw or ByteRun1, one byte a pixel (PBM)
// or eight bit planes (ILBM). The DOS copy draws into the planar page drawn
// into, the Windows copy into the screen buffer, which it then shows.
//
// Each chunk scan tests as many positions from where it starts as the last
// read brought bytes, so a scan that starts inside the file may run on into
// the memory behind it, as the game's does; a scan length of 0 finds
// nothing. A run that would carry a row past its 320 bytes is cut at the
// row's end.
#include "display_driver/pictures.h"

#include <algorithm>

#include "display_driver/driver.h"

namespace kolv {

using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

constexpr u32 picture_width = 320, picture_rows = 200, palette_bytes = 768;
constexpr u32 plane_row_bytes = 40;

// A chunk id as the scan takes it, BX:DX in file order.
struct ChunkId {
  u16 bx, dx;
};
constexpr ChunkId form_id{0x464F, 0x524D}, pbm_id{0x5042, 0x4D20}, ilbm_id{0x494C, 0x424D},
    bmhd_id{0x424D, 0x4844}, cmap_id{0x434D, 0x4150}, body_id{0x424F, 0x4459};

// The call sites of the decoder.
enum Site : u32 { find_form = 1, find_pbm, find_ilbm, find_bmhd, find_cmap, find_body, direct_drawing, decode_row,
                  show_picture };

// find_chunk_id from ESI with the caller's scan length; `found` = the
// carry. Whether the routine goes on.
template <class L>
[[nodiscard]] bool find_chunk(CpuState& c, ChunkId id, bool& found, Site site) {
  recomp::set_bx(c, id.bx);
  recomp::set_dx(c, id.dx);
  GUEST_CALL_OR(c, L::find_chunk_id, return_point(L::decode_ilbm_picture, site), false);
  found = c.cf != 0;
  return true;
}

// The planar page's next pixel under the map mask of its plane: EDI moves
// on after plane 3.
struct PlanarCursor {
  u32 mask = 1;
  void write(CpuState& c, u8 pixel) {
    wr8(c, c.edi, pixel);
    mask <<= 1;
    if (mask > 8) {
      mask = 1;
      ++c.edi;
    }
  }
};

// A run of the row: `count` bytes taken from ESI on, of which the first
// `stored` go to EDI on; or `stored` copies of one byte.
void copy_row_run(CpuState& c, u32 count, u32 stored) {
  for (u32 i = 0; i < count; ++i, ++c.esi)
    if (i < stored) wr8(c, c.edi + i, rd8(c, c.esi));
}
void fill_row_run(CpuState& c, u8 value, u32 stored) {
  for (u32 i = 0; i < stored; ++i) wr8(c, c.edi + i, value);
}

// One decoded row from `picture_row_buffer` to EDI: as it stands (one byte a
// pixel), or from its eight bit planes of 40 bytes each; in the DOS release
// into the unchained page under the map mask of each pixel's plane.
template <class L>
void draw_picture_row(CpuState& c, bool planar, PlanarCursor& cursor) {
  if (!planar) {
    if constexpr (L::is_dos) {
      cursor.mask = 1;
      for (u32 x = 0; x < picture_width; ++x) {
        vga::out16(c, vga::sequencer_index, vga::map_mask(cursor.mask));
        cursor.write(c, rd8(c, L::picture_row_buffer + x));
      }
    } else {
      for (u32 x = 0; x < picture_width; ++x, ++c.edi) wr8(c, c.edi, rd8(c, L::picture_row_buffer + x));
    }
    return;
  }
  // Each of a column's eight plane bytes is read once for its eight pixels,
  // unless the row is drawn over the row buffer itself (only a Windows screen
  // buffer could lie there), where each pixel's bits are read as they then
  // stand.
  const u64 row_start = c.edi, row_buffer = L::picture_row_buffer;
  const bool read_once =
      L::is_dos || row_start + picture_width <= row_buffer || row_start >= row_buffer + u64{plane_row_bytes} * 8;
  u8 plane_bytes[8] = {};
  for (u32 column = 0; column < plane_row_bytes; ++column) {
    if (read_once)
      for (u32 plane = 0; plane < 8; ++plane)
        plane_bytes[plane] = rd8(c, L::picture_row_buffer + plane_row_bytes * plane + column);
    for (int bit = 7; bit >= 0; --bit) {
      u32 colour = 0;
      for (int plane = 7; plane >= 0; --plane) {
        const u8 bits = read_once ? plane_bytes[plane]
                                  : rd8(c, L::picture_row_buffer + plane_row_bytes * static_cast<u32>(plane) + column);
        colour = colour << 1 | ((bits >> bit) & 1);
      }
      if constexpr (L::is_dos) {
        cursor.write(c, static_cast<u8>(colour));
        vga::out16(c, vga::sequencer_index, vga::map_mask(cursor.mask));
      } else {
        wr8(c, c.edi++, colour);
      }
    }
  }
}

}  // namespace

// ESI = the file's first byte, EDI = the 768-byte palette destination,
// `last_read_byte_count` = the scan length. CF set when FORM, the form
// type, BMHD, CMAP or BODY is not found.
template <class L>
void decode_ilbm_picture(CpuState& c) {
  constexpr recomp::Routine self = L::decode_ilbm_picture;
  recomp::function_entry(c, self);
  bool found = false;
  const auto fail = [&c] {
    c.cf = 1;
    recomp::guest_return(c);
  };
  if (!find_chunk<L>(c, form_id, found, find_form)) return;
  if (!found) return fail();
  put(c, L::picture_planar_flag, 0);
  put(c, L::picture_compression, 0);
  const u32 after_form = c.esi;
  if (!find_chunk<L>(c, pbm_id, found, find_pbm)) return;
  c.eax = after_form;
  if (!found) {
    c.esi = after_form;
    if (!find_chunk<L>(c, ilbm_id, found, find_ilbm)) return;
    if (!found) return fail();
    put(c, L::picture_planar_flag, 1);
  }
  if (!find_chunk<L>(c, bmhd_id, found, find_bmhd)) return;
  if (!found) return fail();
  put(c, L::picture_compression, rd8(c, c.esi + 14));
  if (!find_chunk<L>(c, cmap_id, found, find_cmap)) return;
  if (!found) return fail();
  c.esi += 4;
  for (u32 i = 0; i < palette_bytes; ++i, ++c.esi, ++c.edi) wr8(c, c.edi, rd8(c, c.esi) >> 2);
  if (!find_chunk<L>(c, body_id, found, find_body)) return;
  if (!found) return fail();
  c.esi += 4;

  if constexpr (L::is_dos) {
    c.edi = segment_address(get(c, L::draw_page_segment));
    const u32 source = c.esi, destination = c.edi;
    CALL_SLOT(L, c, slot::begin_direct_drawing, return_point(self, direct_drawing));
    c.esi = source, c.edi = destination;
  } else {
    c.edi = get(c, L::draw_page_buffer);
  }

  const bool planar = get(c, L::picture_planar_flag) != 0;
  PlanarCursor cursor;
  if (L::is_dos && planar) vga::out16(c, vga::sequencer_index, vga::map_mask(1));
  for (u32 row = 0; row < picture_rows; ++row) {
    recomp::set_bp(c, picture_width);
    const u32 destination = c.edi;
    GUEST_CALL(c, L::decode_picture_row, return_point(self, decode_row));
    c.edi = destination;
    const u32 source = c.esi;
    draw_picture_row<L>(c, planar, cursor);
    if constexpr (L::is_dos) c.edi += planar_row_bytes - picture_width / 4;
    c.esi = source;
    recomp::service_check(c);
  }

  if constexpr (!L::is_dos) {
    if (planar || get(c, L::picture_no_show_flag) != 1) {
      recomp::push_all_registers(c);
      GUEST_CALL_CDECL(c, L::blit_picture_doubled, return_point(self, show_picture), get(c, L::draw_page_buffer));
      recomp::pop_all_registers(c);
    }
  }
  c.cf = 0;
  recomp::guest_return(c);
}

// ESI = the row's data, BP = 320: one row into `picture_row_buffer`; ESI past
// the bytes taken, EDI kept.
template <class L>
void decode_picture_row(CpuState& c) {
  recomp::function_entry(c, L::decode_picture_row);
  const u32 edi = c.edi;
  c.edi = L::picture_row_buffer;
  if (get(c, L::picture_compression) == 0) {
    copy_row_run(c, picture_width, picture_width);
    c.edi += picture_width;
    c.ecx = 0;
  } else {
    c.ecx &= 0xFF;
    // A run longer than what is left of the row stops at the row's end: the
    // run's bytes are taken from the source, only those that fit are stored.
    const u32 row_end = L::picture_row_buffer + picture_width;
    while (recomp::bp(c) != 0 && c.edi < row_end) {
      const u8 control = rd8(c, c.esi++);
      recomp::set_cl(c, control);
      if (control < 128) {
        const u32 run = control + 1u;
        const u32 stored = std::min(run, row_end - c.edi);
        copy_row_run(c, run, stored);
        c.edi += stored;
        recomp::set_bp(c, run >= recomp::bp(c) ? 0 : recomp::bp(c) - run);
      } else if (control > 128) {
        const u32 run = 257u - control;
        const u8 value = rd8(c, c.esi++);
        const u32 stored = std::min(run, row_end - c.edi);
        fill_row_run(c, value, stored);
        c.edi += stored;
        recomp::set_bp(c, run >= recomp::bp(c) ? 0 : recomp::bp(c) - run);
      }
      recomp::service_check(c);
    }
    recomp::set_bp(c, 0);
  }
  c.edi = edi;
  recomp::guest_return(c);
}

// ESI = the first position, BH BL DH DL = the id's four characters in file
// order, `last_read_byte_count` = the positions to test. Found: CF set, EAX =
// the id's address, ESI just past it. Not found: CF clear, ESI = start +
// count, ECX = 0; a count of 0 tests nothing.
template <class L>
void find_chunk_id(CpuState& c) {
  recomp::function_entry(c, L::find_chunk_id);
  c.ecx = get(c, L::last_read_byte_count);
  const u8 id[4] = {recomp::bh(c), recomp::bl(c), recomp::dh(c), recomp::dl(c)};
  for (; c.ecx != 0; --c.ecx, ++c.esi) {
    u32 matched = 0;
    while (matched < 4 && rd8(c, c.esi + matched) == id[matched]) ++matched;
    if (matched == 4) {
      c.eax = c.esi;
      c.esi += 4;
      c.cf = 1;
      return recomp::guest_return(c);
    }
    recomp::service_check(c);
  }
  c.cf = 0;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(decode_ilbm_picture)
KOLV_FOR_BOTH_RELEASES(decode_picture_row)
KOLV_FOR_BOTH_RELEASES(find_chunk_id)

}  // namespace kolv
