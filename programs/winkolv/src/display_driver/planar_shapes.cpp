// The planar driver's rectangles and lines, written straight into the draw
// page: a rectangle is a masked left column, whole 4-pixel bytes in the
// middle and a masked right column; a line steps its plane mask pixel by
// pixel. Rectangles are half-open, [AX, CX) x [BX, DX).
//
// The callers clip first. A rectangle with no rows, more rows than a byte
// counts or a right edge left of its left edge draws nothing, and no byte
// lands outside the draw page whatever the coordinates.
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

// The rows of a rectangle, or 0 when it has none or more than the byte
// count of the middle part takes.
u32 rectangle_rows(CpuState& c) {
  const i32 rows = signed16(recomp::dx(c) - recomp::bx(c));
  return rows > 0 && rows <= static_cast<i32>(max_rows) ? static_cast<u32>(rows) : 0;
}

// The left column's planes: from AX's plane to plane 3.
u32 left_planes(u16 left) { return (0xFFu << (left & 3)) & 0x0F; }

}  // namespace

namespace {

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

// The masked left column when AX lies inside a 4-pixel group, in `planes`;
// EDI and AX then stand on the next group. Whether the rectangle goes on
// past it.
bool fill_left_column(CpuState& c, const DrawPage& page, u32 rows, const RowColours& colours, u32 planes) {
  const u32 edi = c.edi;
  write_map_mask(c, planes);
  for (u32 row = 0; row < rows; ++row, c.edi += planar_row_bytes) page.store(c, c.edi, colours.at(c, row, true));
  c.edi = edi + 1;
  recomp::set_ax(c, (recomp::ax(c) + 4) & 0xFFFC);
  return signed16(recomp::ax(c)) < signed16(recomp::cx(c));
}

// The whole bytes from EDI (x = AX) and the masked right column up to CX.
// After a right column DX is 0x3C4 and a table's EBP has passed its rows.
void fill_middle_and_right(CpuState& c, const DrawPage& page, u32 rows, const RowColours& colours) {
  const i32 bytes = signed16(recomp::cx(c) - recomp::ax(c)) >> 2;
  if (bytes > 0) {
    write_map_mask(c, 0x0F);
    for (u32 row = 0; row < rows; ++row) {
      c.esi = c.edi + row * planar_row_bytes;
      const u8 colour = colours.at(c, row);
      for (i32 b = 0; b < bytes; ++b) page.store(c, c.esi + b, colour);
    }
  }
  if (recomp::cx(c) & 3) {
    c.edi += static_cast<u32>(bytes);
    write_map_mask(c, 15u >> (4 - (recomp::cx(c) & 3)));
    recomp::set_dx(c, vga::sequencer_index);
    for (u32 row = 0; row < rows; ++row, c.edi += planar_row_bytes) page.store(c, c.edi, colours.at(c, row));
    if (colours.per_row) c.ebp += rows;
  }
  c.ecx = 0;
}

}  // namespace

// [AX, CX) x [BX, DX) in colour BP. EBX and EBP kept; after a right column
// DX is 0x3C4. A rectangle narrower than its left group ends with that
// group.
void fill_exact_rectangle_planar(CpuState& c) {
  constexpr recomp::Routine self = D::fill_exact_rectangle_planar;
  recomp::function_entry(c, self);
  if (!locate_rectangle(c, self, &CpuState::esi)) return;
  const u32 rows = rectangle_rows(c);
  if (rows == 0 || signed16(recomp::cx(c)) <= signed16(recomp::ax(c))) return recomp::guest_return(c);
  const DrawPage page = draw_page(c);
  const RowColours colours{0, static_cast<u8>(c.ebp), false};
  if ((recomp::ax(c) & 3) && !fill_left_column(c, page, rows, colours, left_planes(recomp::ax(c))))
    return recomp::guest_return(c);
  fill_middle_and_right(c, page, rows, colours);
  recomp::set_al(c, colours.solid);
  recomp::guest_return(c);
}

// [AX, CX) x [BX, DX), row i in the colour at EBP + i. EBX kept; EBP
// advanced by the rows when the right column was drawn. A narrow left
// column covers its width + 1 pixels, cut at the end of its group.
void fill_row_coloured_rectangle_planar(CpuState& c) {
  constexpr recomp::Routine self = D::fill_row_coloured_rectangle_planar;
  recomp::function_entry(c, self);
  if (!locate_rectangle(c, self, &CpuState::ebp)) return;
  const u32 rows = rectangle_rows(c);
  if (rows == 0 || signed16(recomp::cx(c)) <= signed16(recomp::ax(c))) return recomp::guest_return(c);
  const DrawPage page = draw_page(c);
  const RowColours colours{c.ebp, 0, true};
  if (recomp::ax(c) & 3) {
    const i32 width = signed16(recomp::cx(c) - recomp::ax(c));
    const u32 planes = width > 3 ? left_planes(recomp::ax(c)) : ((15u >> (3 - width)) << (recomp::ax(c) & 3)) & 0x0F;
    if (!fill_left_column(c, page, rows, colours, planes)) return recomp::guest_return(c);
  }
  fill_middle_and_right(c, page, rows, colours);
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
  do {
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
  } while (!(left & 0x8000));
  recomp::wr16(c, D::line_pixel_counter.address, left);
  recomp::set_bp(c, error);
  c.eax = (c.eax & 0xFFFF0000u) | vga::map_mask(planes);
  recomp::guest_return(c);
}

}  // namespace kolv
