// The territories' border posts. A trace walks the border cells of every
// territory's tile rectangle and hands out one pool record per cell whose
// terrain takes a post; a tile that already has a post leaves its record
// empty. The drawing pass walks the whole pool and bobs the animated posts.
#include "map/border_posts.h"

#include "map/map_area.h"
#include "map/region_record.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// Stored in a record's x; the bit test and the drawing pass look at x alone to tell that a record
// is empty.
inline constexpr u16 empty_post = 0xFFFF;
inline constexpr u8 static_post_kind = 1;
// One bit for each map tile: 128 x 128 / 8 = 2048 bytes, 16 bytes to a row.
inline constexpr u32 BORDER_BITMAP_SIZE = 2048;
// Byte offsets of the render driver's slots the posts are drawn through.
inline constexpr u32 animated_post_slot = 0;
inline constexpr u32 static_post_slot = 16;

template <class L>
constexpr u32 pool_end() {
  // One past the last record, where the pool loops and the allocator stop.
  return L::border_post_pool + L::border_post_count * BORDER_POST_SIZE;
}

// The bitmap byte and bit of a record's tile.
template <class L>
u32 bit_byte(CpuState& c, u32 record) {
  // A row takes 16 bytes, so y with its low four bits cleared is already the row's offset, and x
  // >> 7 picks the byte of eight tiles. The point (166, 54), in column 10 of row 3, gives byte 48
  // + 1 = 49; bit_mask gives bit 10 & 7 = 2, mask 4.
  return L::border_cell_bitmap + (rd16(c, record + BorderPost::x) >> 7) + (rd16(c, record + BorderPost::y) & 0xFFF0);
}
inline u8 bit_mask(CpuState& c, u32 record) { return static_cast<u8>(1u << ((rd16(c, record + BorderPost::x) >> 4) & 7)); }

}  // namespace

// Rebuilds the whole pool, so earlier posts and their phases are lost. Territories go in table
// order and the first post on a tile stays, so where two borders share a tile the lower index
// gives the colour.
template <class L>
void trace_region_borders(CpuState& c) {
  constexpr recomp::Routine self = L::trace_region_borders;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::reset_border_posts, recomp::return_point(self, 1));
  for (u32 i = 0; i < L::region_count; ++i) {
    const u32 region = region_record<L>(i);
    recomp::service_check(c);
    const u16 left = rd16(c, region + Region::left);
    if (left == 0xFFFF) continue;
    const u16 top = rd16(c, region + Region::top), right = rd16(c, region + Region::right),
              bottom = rd16(c, region + Region::bottom);
    const u8 colour = rd8(c, L::side_colour_table + rd8(c, region + Region::owner));
    const u32 width = static_cast<u16>(right - left), height = static_cast<u16>(bottom - top);
    struct Line {
      u16 column, row;
      u32 cells, step;
    };
    // The cell count leaves out the far end: left 10 and right 14 give 4 cells, columns 10 to 13.
    // The top and left lines both begin at (left, top); the bitmap keeps that tile to one post.
    const Line lines[4] = {{left, top, width, 1},
                           {left, top, height, MAP_COLUMNS},
                           {right, top, height, MAP_COLUMNS},
                           {left, bottom, width, 1}};
    for (u32 k = 0; k < 4; ++k) {
      c.edi = L::tile_map + u32{lines[k].row} * MAP_COLUMNS + lines[k].column;
      c.ecx = lines[k].cells;
      c.edx = lines[k].step;
      recomp::set_al(c, colour);
      GUEST_CALL(c, L::walk_border_line, recomp::return_point(self, 2 + k));
    }
  }
  recomp::guest_return(c);
}

// Walks ECX cells from the layer-1 cell in EDI in steps of EDX, with the colour in AL. EBX, ECX
// and EDI come back as they were.
template <class L>
void walk_border_line(CpuState& c) {
  constexpr recomp::Routine self = L::walk_border_line;
  recomp::function_entry(c, self);
  if (c.ecx == 0) return recomp::guest_return(c);
  const u32 first = c.edi, count = c.ecx, saved_ebx = c.ebx;
  c.ebx = 0;
  put(c, L::working_point_x, 0);
  for (u32 n = count; n != 0; --n) {
    // A cell outside layer 1 is passed over and the walk goes on. The check also keeps the terrain
    // read, one layer further on, inside layer 2.
    if (c.edi >= L::tile_map && c.edi < L::tile_map + MAP_LAYER_SIZE) {
      c.ebx = terrain_code(c, c.edi + MAP_LAYER_SIZE);
      if (rd8(c, L::terrain_post_kind + c.ebx) != 0) {
        // Placing a post changes several registers; the colour in AL and the step in EDX must
        // survive for the next cell.
        recomp::push_all_registers(c);
        recomp::set_cl(c, c.eax & 0xFF);
        GUEST_CALL(c, L::place_border_post, recomp::return_point(self, 1));
        recomp::pop_all_registers(c);
      }
    }
    c.edi += c.edx;
    recomp::service_check(c);
  }
  c.ebx = saved_ebx;
  c.ecx = count;
  c.edi = first;
  recomp::guest_return(c);
}

// Pool, cursor and bitmap have to be reset together: a bit left set would keep its tile from
// getting a post in the next trace.
template <class L>
void reset_border_posts(CpuState& c) {
  constexpr recomp::Routine self = L::reset_border_posts;
  recomp::function_entry(c, self);
  for (u32 record = L::border_post_pool; record < pool_end<L>(); record += BORDER_POST_SIZE)
    wr16(c, record + BorderPost::x, empty_post);
  put(c, L::border_post_next, L::border_post_pool);
  c.eax = 0xFFFF;
  GUEST_CALL(c, L::clear_border_bitmap, recomp::return_point(self, 1));
  recomp::guest_return(c);
}

template <class L>
void clear_border_bitmap(CpuState& c) {
  recomp::function_entry(c, L::clear_border_bitmap);
  for (u32 k = 0; k < BORDER_BITMAP_SIZE; k += 4) wr32(c, L::border_cell_bitmap + k, 0);
  c.eax = 0;
  c.ecx = 0;
  c.edi = L::border_cell_bitmap + BORDER_BITMAP_SIZE;
  recomp::guest_return(c);
}

// ZF set means that the tile has no post yet. An empty record also gives ZF, before the bitmap is
// read, since its 0xFFFF coordinates would point far past the 2048 bytes.
template <class L>
void test_border_bit(CpuState& c) {
  recomp::function_entry(c, L::test_border_bit);
  const u32 record = c.edi;
  c.zf = rd16(c, record + BorderPost::x) == empty_post || (rd8(c, bit_byte<L>(c, record)) & bit_mask(c, record)) == 0;
  recomp::guest_return(c);
}

// Has no check for an empty record, unlike the test, so x and y must hold the tile's point before
// the call.
template <class L>
void set_border_bit(CpuState& c) {
  recomp::function_entry(c, L::set_border_bit);
  const u32 record = c.edi;
  const u32 at = bit_byte<L>(c, record);
  wr8(c, at, rd8(c, at) | bit_mask(c, record));
  recomp::guest_return(c);
}

// Returns the record at the cursor in EDI. With the pool used up, CF is set and the cursor stays,
// so later calls fail too until reset_border_posts.
template <class L>
void alloc_border_post(CpuState& c) {
  recomp::function_entry(c, L::alloc_border_post);
  c.edi = get(c, L::border_post_next);
  c.cf = c.edi >= pool_end<L>();
  if (!c.cf) put(c, L::border_post_next, c.edi + BORDER_POST_SIZE);
  recomp::guest_return(c);
}

// Takes the layer-1 cell in EDI, its terrain code in EBX and the colour in CL. The record is taken
// before the tile is tested, so a tile met twice uses up two records.
template <class L>
void place_border_post(CpuState& c) {
  constexpr recomp::Routine self = L::place_border_post;
  recomp::function_entry(c, self);
  const u32 saved_esi = c.esi;
  put(c, L::border_saved_cell, c.edi);
  const u32 kind_code = c.ebx;
  const u8 colour_number = c.ecx & 0xFF;
  GUEST_CALL(c, L::alloc_border_post, recomp::return_point(self, 1));
  if (!c.cf) {
    const u32 record = c.edi;
    u8 phase = 0;
    if (rd8(c, L::terrain_post_kind + (kind_code & 0x7F)) != static_post_kind) {
      GUEST_CALL(c, L::random_next, recomp::return_point(self, 2));
      // Gives 1 to 16, as 0 is kept for static posts.
      phase = static_cast<u8>((c.eax & 0x0F) + 1);
    }
    const u32 index = get(c, L::border_saved_cell) - L::tile_map;
    // Cell index 394 is row 3, column 10, so x = 10 * 16 + 6 = 166 and y = 3 * 16 + 6 = 54.
    const u16 x = static_cast<u16>((index & 0x7F) * 16 + 6);
    const u16 y = static_cast<u16>((index >> 7) * 16 + 6);
    u8 colour = colour_number & 7;
    if (colour >= 4) colour = 4;
    c.edi = record;
    recomp::set_ax(c, x);
    recomp::set_bx(c, y);
    GUEST_CALL(c, L::probe_border_bit, recomp::return_point(self, 3));
    if (c.zf) {
      // The probe left the record empty, so the point is written again before set_border_bit,
      // which finds the tile through it.
      wr16(c, record + BorderPost::x, x);
      wr16(c, record + BorderPost::y, y);
      wr8(c, record + BorderPost::colour, colour);
      wr8(c, record + BorderPost::phase, phase);
      c.edi = record;
      GUEST_CALL(c, L::set_border_bit, recomp::return_point(self, 4));
    }
  }
  c.edi = get(c, L::border_saved_cell);
  c.esi = saved_esi;
  recomp::guest_return(c);
}

// Lends the point in AX and BX to the record, because test_border_bit reads its tile from there.
// The record is empty again afterwards whatever the answer in ZF.
template <class L>
void probe_border_bit(CpuState& c) {
  constexpr recomp::Routine self = L::probe_border_bit;
  recomp::function_entry(c, self);
  const u32 record = c.edi;
  wr16(c, record + BorderPost::x, recomp::ax(c));
  wr16(c, record + BorderPost::y, recomp::bx(c));
  GUEST_CALL(c, L::test_border_bit, recomp::return_point(self, 1));
  wr16(c, record + BorderPost::x, empty_post);
  wr16(c, record + BorderPost::y, empty_post);
  recomp::guest_return(c);
}

// ESI, EBP and EDX carry camera x, view width and camera y through the pass, so draw_border_post
// must preserve them. ESI and EBP are not restored for the caller.
template <class L>
void draw_border_posts(CpuState& c) {
  constexpr recomp::Routine self = L::draw_border_posts;
  recomp::function_entry(c, self);
  put(c, L::post_draw_flag, 1);
  const u32 saved[5] = {c.edi, c.eax, c.ebx, c.ecx, c.edx};
  for (const u32 r : saved) recomp::push32(c, r);
  // The camera and the view lie in 32-bit words whose upper halves are 0.
  c.esi = rd32(c, L::camera_x.address);
  c.ebp = rd32(c, L::view_width.address);
  c.edx = rd32(c, L::camera_y.address);
  for (u32 record = L::border_post_pool; record < pool_end<L>(); record += BORDER_POST_SIZE) {
    recomp::service_check(c);
    if (rd16(c, record + BorderPost::x) == empty_post) continue;
    c.edi = record;
    GUEST_CALL(c, L::draw_border_post, recomp::return_point(self, 1));
  }
  c.edx = recomp::pop32(c), c.ecx = recomp::pop32(c), c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c), c.edi = recomp::pop32(c);
  put(c, L::post_draw_flag, 0);
  recomp::guest_return(c);
}

template <class L>
void draw_border_post(CpuState& c) {
  constexpr recomp::Routine self = L::draw_border_post;
  recomp::function_entry(c, self);
  const u32 record = c.edi;
  const i32 sx = static_cast<i32>(rd16(c, record + BorderPost::x) - c.esi);
  i32 sy = static_cast<i32>(rd16(c, record + BorderPost::y) - c.edx);
  const i32 view_height = static_cast<i32>(rd32(c, L::view_height.address));
  // A post may hang over the left or top edge by up to 7 pixels: -7 is drawn, -8 is not. A post
  // out of view returns here, so its phase stands still.
  if (sx > static_cast<i32>(c.ebp) || sx <= -8 || sy > view_height || sy <= -8) return recomp::guest_return(c);
  const u32 saved_ecx = c.ecx;
  const u8 phase = rd8(c, record + BorderPost::phase);
  const u8 colour = rd8(c, record + BorderPost::colour);
  u32 slot = static_post_slot, image = L::static_post_image + colour;
  if (phase != 0) {
    // Phases 8 to 15 are drawn one pixel lower than 1 to 7 and 16.
    sy += (phase >> 3) & 1;
    slot = animated_post_slot;
    image = L::animated_post_image + colour;
  }
  // Kept across the driver call: the pass needs the view registers for the next post, and EDI is
  // used below to store the phase.
  const u32 saved[4] = {c.esi, c.edi, c.ebp, c.edx};
  for (const u32 r : saved) recomp::push32(c, r);
  recomp::set_cx(c, image);
  c.eax = static_cast<u32>(sx);
  c.ebx = static_cast<u32>(sy);
  GUEST_CALL_INDIRECT(c, rd32(c, L::render_driver_table + slot), recomp::return_point(self, 1));
  c.edx = recomp::pop32(c), c.ebp = recomp::pop32(c), c.edi = recomp::pop32(c), c.esi = recomp::pop32(c);
  if (phase != 0) {
    // Runs from 1 to 15 and back to 1: 15 + 1 masks to 0, which would turn the post static. A
    // start phase of 16 goes to 17 & 15 = 1 and does not return.
    const u8 next = static_cast<u8>((phase + 1) & 0x0F);
    wr8(c, c.edi + BorderPost::phase, next == 0 ? 1 : next);
  }
  c.ecx = saved_ecx;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(trace_region_borders)
KOLV_FOR_BOTH_RELEASES(walk_border_line)
KOLV_FOR_BOTH_RELEASES(reset_border_posts)
KOLV_FOR_BOTH_RELEASES(clear_border_bitmap)
KOLV_FOR_BOTH_RELEASES(test_border_bit)
KOLV_FOR_BOTH_RELEASES(set_border_bit)
KOLV_FOR_BOTH_RELEASES(alloc_border_post)
KOLV_FOR_BOTH_RELEASES(place_border_post)
KOLV_FOR_BOTH_RELEASES(probe_border_bit)
KOLV_FOR_BOTH_RELEASES(draw_border_posts)
KOLV_FOR_BOTH_RELEASES(draw_border_post)

}  // namespace kolv
