// The planar driver's rectangles and lines, written straight into the draw
// page: a rectangle is a masked left column, whole 4-pixel bytes in the
// middle and a masked right column; a line steps its plane mask pixel by
// pixel. Rectangles are half-open, [AX, CX) x [BX, DX).
//
// The callers clip first. A rectangle with no rows, more rows than a byte
// counts or a right edge left of its left edge stores nothing, and neither
// do the middle and right parts of one narrower than its left group, whose
// counts would run past it; no byte lands outside the draw page whatever
// the coordinates. Their map-mask writes are made all the same, so the mask
// is left as the rectangle's steps leave it.
#include "display_driver/planar_shapes.h"

#include "display_driver/driver.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::return_point;

namespace {
using D = Dos;

constexpr u32 max_rows = 255;

// Stores through the window that never leave the draw page.
struct DrawPage {
  u32 base;
  void store(CpuState& c, u32 address, u8 value) const {
    if (address - base < planar_page_bytes) recomp::wr8(c, address, value);
  }
};

DrawPage draw_page(CpuState& c) { return {segment_address(get(c, D::draw_page_segment))}; }

// The page address of (x, y), x with the page's shift already added.
u32 pixel_address(CpuState& c, u16 x, u16 y) {
  return segment_address(get(c, D::draw_page_segment)) + static_cast<u16>(static_cast<i16>(x) >> 2) +
         recomp::rd32(c, D::planar_row_offsets + static_cast<u16>(4 * y));
}

void write_map_mask(CpuState& c, u32 planes) { vga::out16(c, vga::sequencer_index, vga::map_mask(planes)); }

i32 signed16(u32 v) { return static_cast<i16>(static_cast<u16>(v)); }

// Where the rectangle's byte address comes from: the registers of the call
// with the page's shift added to x, after slot 32; the registers come back
// as they were (the masks come from the unshifted x).
template <class Saved>
bool locate_rectangle(CpuState& c, recomp::Routine self, Saved saved) {
  const u32 eax = c.eax, ebx = c.ebx, ecx = c.ecx, edx = c.edx, kept = c.*saved;
  recomp::set_ax(c, recomp::ax(c) + get(c, D::drawing_x_shift));
  if (!call_slot<D>(c, slot::begin_direct_drawing, return_point(self, 1))) return false;
  c.edi = pixel_address(c, recomp::ax(c), recomp::bx(c));
  c.eax = eax, c.ebx = ebx, c.ecx = ecx, c.edx = edx, c.*saved = kept;
  return true;
}

// The whole 4-pixel groups from AX (on a group) to CX: negative when CX lies
// left of AX.
i32 whole_groups(CpuState& c) { return signed16(recomp::cx(c) - recomp::ax(c)) >> 2; }

// The left column's planes: from AX's plane to plane 3.
u32 left_planes(u16 left) { return (0xFFu << (left & 3)) & 0x0F; }

// The colours of a rectangle's rows: one colour, or one byte per row from a
// table at EBP.
struct RowColours {
  u32 table;
  u8 solid;
  bool per_row;
  // Row `row`'s colour; the left column steps only BP (16 bits).
  u8 at(CpuState& c, u32 row, bool sixteen_bit_step = false) const {
    if (!per_row) return solid;
    return recomp::rd8(c, sixteen_bit_step ? (table & 0xFFFF0000u) | static_cast<u16>(table + row) : table + row);
  }
};

// A rectangle as its parts see it: the row count the columns take (DX - BX
// in 16 bits), the page, the colours, and whether the rectangle is one that
// stores (1 to 255 rows, its right edge right of its left edge).
struct Fill {
  u32 rows;
  bool stores;
  DrawPage page;
  RowColours colours;
};

Fill fill_of(CpuState& c, RowColours colours) {
  const u32 rows = static_cast<u16>(recomp::dx(c) - recomp::bx(c));
  const bool stores = rows != 0 && rows <= max_rows && signed16(recomp::cx(c)) > signed16(recomp::ax(c));
  return {rows, stores, draw_page(c), colours};
}

// One masked column of the rectangle's rows from EDI down, when it
// `stores`; EDI ends below the rows either way (a count of 0 turns the
// processor's loop 2^32 times, which brings EDI back where it was).
void fill_column(CpuState& c, const Fill& fill, bool stores, bool sixteen_bit_step) {
  if (!stores) {
    c.edi += fill.rows * planar_row_bytes;
    return;
  }
  for (u32 row = 0; row < fill.rows; ++row, c.edi += planar_row_bytes) {
    if (row != 0) recomp::service_check(c);
    fill.page.store(c, c.edi, fill.colours.at(c, row, sixteen_bit_step));
  }
}

// The masked left column when AX lies inside a 4-pixel group, in `planes`;
// EDI and AX then stand on the next group, the other registers as they were.
void fill_left_column(CpuState& c, const Fill& fill, u32 planes) {
  const u32 eax = c.eax, ecx = c.ecx, edx = c.edx, edi = c.edi;
  write_map_mask(c, planes);
  fill_column(c, fill, fill.stores, true);
  c.eax = eax, c.ecx = ecx, c.edx = edx, c.edi = edi + 1;
  recomp::set_ax(c, (recomp::ax(c) + 4) & 0xFFFC);
}

// The whole 4-pixel bytes from EDI (x = AX) up to CX, under the mask of all
// four planes, for the low byte of the row count (0 counting 256). Only ESI
// is left changed: SI the row count, or the last row's address once a row
// was filled.
void fill_middle(CpuState& c, const Fill& fill) {
  const i32 bytes = whole_groups(c);
  recomp::set_si(c, fill.rows);
  write_map_mask(c, 0x0F);
  if (bytes == 0) return;
  const u32 rows = (fill.rows & 0xFF) != 0 ? fill.rows & 0xFF : 256;
  if (fill.stores && bytes > 0) {
    for (u32 row = 0; row < rows; ++row) {
      if (row != 0) recomp::service_check(c);
      const u32 start = c.edi + row * planar_row_bytes;
      const u8 colour = fill.colours.at(c, row);
      for (i32 b = 0; b < bytes; ++b) fill.page.store(c, start + static_cast<u32>(b), colour);
    }
  }
  c.esi = c.edi + (rows - 1) * planar_row_bytes;
}

// The masked right column when CX lies inside a 4-pixel group, from the
// byte that follows the middle; DX is then 0x3C4, ECX 0, and a table's EBP
// has passed the rows. One narrower than its left group would land left of
// the rectangle, so it stores nothing.
void fill_right_column(CpuState& c, const Fill& fill) {
  const i32 bytes = whole_groups(c);
  c.edi += static_cast<u32>(bytes);
  recomp::set_dx(c, vga::sequencer_index);
  write_map_mask(c, 15u >> (4 - (recomp::cx(c) & 3)));
  fill_column(c, fill, fill.stores && bytes >= 0, false);
  c.ecx = 0;
  if (fill.colours.per_row) c.ebp += fill.rows;
}

}  // namespace

// [AX, CX) x [BX, DX) in colour BP. EBX and EBP kept; after a right column
// DX is 0x3C4. A rectangle narrower than its left group ends with that
// group.
void fill_exact_rectangle_planar(CpuState& c) {
  constexpr recomp::Routine self = D::fill_exact_rectangle_planar;
  recomp::function_entry(c, self);
  if (!locate_rectangle(c, self, &CpuState::esi)) return;
  const Fill fill = fill_of(c, {0, static_cast<u8>(c.ebp), false});
  if (recomp::ax(c) & 3) fill_left_column(c, fill, left_planes(recomp::ax(c)));
  fill_middle(c, fill);
  if (recomp::cx(c) & 3) {
    fill_right_column(c, fill);
    recomp::set_al(c, fill.colours.solid);
  }
  recomp::guest_return(c);
}

// [AX, CX) x [BX, DX), row i in the colour at EBP + i. EBX kept; EBP
// advanced by the rows when the right column was drawn. A narrow left
// column covers its width + 1 pixels, cut at the end of its group, and the
// rectangle ends with it.
void fill_row_coloured_rectangle_planar(CpuState& c) {
  constexpr recomp::Routine self = D::fill_row_coloured_rectangle_planar;
  recomp::function_entry(c, self);
  if (!locate_rectangle(c, self, &CpuState::ebp)) return;
  const Fill fill = fill_of(c, {c.ebp, 0, true});
  if (const u16 left = recomp::ax(c); left & 3) {
    // A shift count as the processor takes it, of 5 bits.
    const i32 width = signed16(recomp::cx(c) - left);
    const u32 narrow = ((15u >> (static_cast<u32>(3 - width) & 31)) << (left & 3)) & 0x0F;
    fill_left_column(c, fill, width > 3 ? left_planes(left) : narrow);
    if (signed16(recomp::ax(c)) >= signed16(recomp::cx(c))) return recomp::guest_return(c);
  }
  fill_middle(c, fill);
  if (recomp::cx(c) & 3) fill_right_column(c, fill);
  recomp::guest_return(c);
}

// [AX, CX) x [BX, DX) in colour BP by whole words, eight pixels a store,
// from the byte that holds the shifted left edge: (CX - AX) rounded down to
// 8 pixels per row, for the low byte of DX - BX rows. EBP kept.
void fill_rectangle_planar(CpuState& c) {
  constexpr recomp::Routine self = D::fill_rectangle_planar;
  recomp::function_entry(c, self);
  const u32 eax = c.eax, ebx = c.ebx, ecx = c.ecx, edx = c.edx;
  recomp::set_ax(c, recomp::ax(c) + get(c, D::drawing_x_shift));
  CALL_SLOT(D, c, slot::begin_direct_drawing, return_point(self, 1));
  c.edi = pixel_address(c, recomp::ax(c), recomp::bx(c));
  write_map_mask(c, 0x0F);
  c.eax = eax, c.ebx = ebx, c.ecx = ecx, c.edx = edx;
  const i32 words = signed16(recomp::cx(c) - recomp::ax(c)) >> 3;
  recomp::set_dx(c, recomp::dx(c) - recomp::bx(c));
  const u8 colour = static_cast<u8>(c.ebp);
  recomp::set_ax(c, colour * 0x0101u);
  // No rows (a count of 0 or a multiple of 256) or a right edge left of
  // the left one: nothing.
  const u32 rows = recomp::dl(c);
  c.ecx = words > 0 ? static_cast<u32>(words) : 0;
  if (rows == 0 || words <= 0) return recomp::guest_return(c);
  const DrawPage page = draw_page(c);
  for (u32 row = 0; row < rows; ++row) {
    c.esi = c.edi;
    for (u32 b = 0; b < 2 * c.ecx; ++b) page.store(c, c.esi + b, colour);
    c.edi = c.esi + planar_row_bytes;
    recomp::service_check(c);
  }
  recomp::set_dl(c, 0);
  recomp::set_bx(c, c.ecx);
  recomp::guest_return(c);
}

// The line AX, BX - CX, DX with both ends, colour BP; a single point goes
// to slot 14. Any register may change.
void draw_line_planar(CpuState& c) {
  constexpr recomp::Routine self = D::draw_line_planar;
  recomp::function_entry(c, self);
  const u16 shift = get(c, D::drawing_x_shift);
  recomp::set_ax(c, recomp::ax(c) + shift);
  recomp::set_cx(c, recomp::cx(c) + shift);
  CALL_SLOT(D, c, slot::begin_direct_drawing, return_point(self, 1));
  if (recomp::ax(c) == recomp::cx(c) && recomp::bx(c) == recomp::dx(c)) {
    recomp::set_dx(c, recomp::bp(c));
    CALL_SLOT(D, c, slot::plot_point_dl, return_point(self, 2));
    return recomp::guest_return(c);
  }
  if (signed16(recomp::ax(c)) > signed16(recomp::cx(c))) {
    const u16 x = recomp::ax(c), y = recomp::bx(c);
    recomp::set_ax(c, recomp::cx(c));
    recomp::set_bx(c, recomp::dx(c));
    recomp::set_cx(c, x);
    recomp::set_dx(c, y);
  }
  recomp::set_cx(c, recomp::cx(c) - recomp::ax(c));
  c.esi = planar_row_bytes;
  recomp::set_dx(c, recomp::dx(c) - recomp::bx(c));
  if (recomp::dx(c) & 0x8000) {
    recomp::set_dx(c, -recomp::dx(c));
    c.esi = static_cast<u32>(-static_cast<i32>(planar_row_bytes));
  }
  c.edi = pixel_address(c, recomp::ax(c), recomp::bx(c));
  const DrawPage page = draw_page(c);
  u32 planes = 1u << (recomp::ax(c) & 3);
  const u16 dx = recomp::dx(c), cx = recomp::cx(c);
  const bool x_major = cx >= dx;
  const u16 major = x_major ? cx : dx, minor = x_major ? dx : cx;
  recomp::set_bx(c, recomp::bp(c));
  const u8 colour = recomp::bl(c);
  u16 error = major >> 1;
  u16 left = major;
  write_map_mask(c, planes);
  // The plane mask one pixel to the right.
  const auto step_right = [&] {
    planes <<= 1;
    if (planes > 8) {
      planes = 1;
      return true;
    }
    return false;
  };
  for (;;) {
    page.store(c, c.edi, colour);
    if (x_major) {
      if (step_right()) ++c.edi;
      write_map_mask(c, planes);
      error = static_cast<u16>(error - minor);
      if (error & 0x8000) {
        error = static_cast<u16>(error + major);
        c.edi += c.esi;
      }
    } else {
      c.edi += c.esi;
      error = static_cast<u16>(error - minor);
      if (error & 0x8000) {
        error = static_cast<u16>(error + major);
        if (step_right()) recomp::set_di(c, recomp::di(c) + 1);
        write_map_mask(c, planes);
      }
    }
    left = static_cast<u16>(left - 1);
    if (left & 0x8000) break;
    recomp::service_check(c);
  }
  recomp::wr16(c, D::line_pixel_counter.address, left);
  recomp::set_bp(c, error);
  c.eax = (c.eax & 0xFFFF0000u) | vga::map_mask(planes);
  recomp::guest_return(c);
}

}  // namespace kolv
