// Image blits and the display modes. In low resolution the game's 320 x 200
// screen is shown doubled from display row 40; in high resolution the game
// uses the whole 640 x 480 display. A switch of mode releases the surfaces
// made for the other mode; the blitters make them again on demand.
#include "display_win/image_blits.h"

#include "display_win/directx.h"

namespace kolv {
namespace {

using L = Win;
using recomp::call_com_method;
using recomp::call_guest;
using recomp::call_guest_cdecl;
using recomp::rd32;
using recomp::return_point;
using recomp::wr32;

// Draws cached image surfaces with BltFast after clipping them, and keeps the state that depends
// on the display mode. A draw takes the slot's record from image_surface_table, lays out a point
// and a source RECT in guest locals, lets the guest routine clip_blit_rect trim both in place, and
// blits what is left to draw_surface. The flag display_high_resolution decides how clip_blit_rect
// scales its vertical bounds, so a mode switch releases the cached surfaces before it changes the
// flag. init_display_layer has to come first, because it clears the tables in which a non-zero
// entry counts as a live record.
inline constexpr u32 frame_buffer_size = 0x10000;

// Adds as unsigned and converts back, so an overflow wraps as in 32-bit guest arithmetic instead
// of being undefined: 0x7FFFFFFF + 1 gives -2147483648.
i32 wrapping_sum(i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) + static_cast<u32>(b)); }
i32 wrapping_difference(i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) - static_cast<u32>(b)); }

// The draws use the result without a test, so the slot must already hold a record.
u32 image_record(CpuState& c, u32 slot) { return rd32(c, L::image_surface_table + 4 * slot); }

void draw_image_opaque_at(CpuState& c, u32 slot) {
  const Routine self = L::draw_image_opaque;
  const u32 x = stack_argument(c, 1), y = stack_argument(c, 2);
  with_guest_locals(c, clipped_blit_locals, [&](u32 locals) {
    bool blitted;
    GUEST_GO_ON_OR(blit_record_clipped(c, self, locals, image_record(c, slot), x, y, blt_fast_wait, blitted), false);
    // BltFast returns 0 on success; every other value is reported, not just the negative ones that
    // failed() picks out.
    if (blitted && c.eax != 0)
      GUEST_GO_ON_OR(hook_trace(c, return_point(self, 3), {L::text_opaque_blit_failed}), false);
    return true;
  });
}

// A switch to the mode (0 low, 1 high) unless it is already set: the four
// release and clear steps, the mode, and on into the mode's clip window.
void select_display_mode(CpuState& c, Routine self, u32 mode, Routine set_clip_window) {
  if (get(c, L::display_high_resolution) == mode) return recomp::guest_return(c);
  GUEST_CALL(c, L::report_video_memory, return_point(self, 1));
  GUEST_CALL(c, L::clear_display_surfaces, return_point(self, 2));
  GUEST_CALL(c, L::release_tile_surfaces, return_point(self, 3));
  GUEST_CALL(c, L::release_image_surfaces, return_point(self, 4));
  // The flag changes after the releases, so those calls still run with the old mode in force.
  put(c, L::display_high_resolution, mode);
  // Entered in place of a return: the guest_return of the clip-window routine ends the mode
  // switch.
  recomp::enter_guest_function(c, set_clip_window.address);
}

}  // namespace

bool blit_record_clipped(CpuState& c, Routine self, u32 locals, u32 record, u32 x, u32 y, u32 flags, bool& blitted) {
  // The point takes the first 8 bytes of the locals and the RECT the other 16. The point is the
  // place on the target; the RECT is the part of the source to copy and starts as the whole image.
  const u32 point = locals, rect = locals + 8;
  wr32(c, point, x);
  wr32(c, point + 4, y);
  wr32(c, rect, 0);
  wr32(c, rect + 4, 0);
  wr32(c, rect + 8, rd32(c, record + image_surface::width));
  wr32(c, rect + 12, rd32(c, record + image_surface::height));
  blitted = false;
  GUEST_GO_ON_OR(call_guest_cdecl(c, L::clip_blit_rect, {point, rect}, return_point(self, 1)), false);
  const u32 target = get(c, L::draw_surface);
  // A missing drawing surface counts as fully clipped. EAX is then 0, the same value as a
  // successful BltFast, which is why `blitted` is needed.
  if (c.eax == 0 || target == 0) {
    c.eax = 0;
    return true;
  }
  GUEST_GO_ON_OR(
      call_com_method(c, target, surface_method::blt_fast,
                      {rd32(c, point), rd32(c, point + 4), rd32(c, record + image_surface::surface), rect, flags},
                      return_point(self, 2)),
      false);
  blitted = true;
  return true;
}

bool clip_point_and_rect(CpuState& c, u32 point, u32 rect, i32 left_bound, i32 top_bound, i32 right_bound,
                         i32 bottom_bound) {
  const auto value = [&](u32 address) { return static_cast<i32>(rd32(c, address)); };
  const auto store = [&](u32 address, i32 v) { wr32(c, address, static_cast<u32>(v)); };
  const u32 x_at = point, y_at = point + 4;
  const u32 left_at = rect, top_at = rect + 4, right_at = rect + 8, bottom_at = rect + 12;
  // The RECT is expected to start at 0, so x + right is the right edge. Clipping the left first
  // would move x and spoil this sum: x = -10 with right = 50 ends at 40, but would then read 0 +
  // 50. With x = 600, right = 100 and the bound 640, right becomes 40.
  if (wrapping_sum(value(x_at), value(right_at)) > right_bound) {
    store(right_at, wrapping_difference(right_bound, value(x_at)));
    if (value(right_at) <= 0) return false;
  }
  if (wrapping_sum(value(y_at), value(bottom_at)) > bottom_bound) {
    store(bottom_at, wrapping_difference(bottom_bound, value(y_at)));
    if (value(bottom_at) <= 0) return false;
  }
  // Columns cut off on the left are skipped in the source: x = -10 against the bound 0 gives left
  // = 10 and x = 0. Nothing remains once left reaches right.
  if (value(x_at) < left_bound) {
    store(left_at, wrapping_difference(left_bound, value(x_at)));
    store(x_at, left_bound);
    if (value(left_at) >= value(right_at)) return false;
  }
  if (value(y_at) < top_bound) {
    store(top_at, wrapping_difference(top_bound, value(y_at)));
    store(y_at, top_bound);
    if (value(top_at) >= value(bottom_at)) return false;
  }
  return true;
}

void clip_blit_rect(CpuState& c) {
  recomp::function_entry(c, L::clip_blit_rect);
  i32 top = static_cast<i32>(rd32(c, L::clip_top.address));
  i32 bottom = static_cast<i32>(rd32(c, L::view_height.address));
  // In low resolution the vertical bounds are game rows and become display rows here: a
  // view_height of 200 gives 2 x 200 + 40 = 440. The horizontal bounds are used as they stand in
  // both modes.
  if (get(c, L::display_high_resolution) == 0) {
    top = wrapping_sum(wrapping_sum(top, top), low_resolution_top);
    bottom = wrapping_sum(wrapping_sum(bottom, bottom), low_resolution_top);
  }
  const bool visible = clip_point_and_rect(c, stack_argument(c, 1), stack_argument(c, 2), get(c, L::clip_window_left),
                                           top, get(c, L::clip_window_right), bottom);
  c.eax = visible ? 1 : 0;
  recomp::guest_return(c);
}

void draw_image_keyed(CpuState& c) {
  const Routine self = L::draw_image_keyed;
  recomp::function_entry(c, self);
  const u32 x = stack_argument(c, 1), y = stack_argument(c, 2), slot = stack_argument(c, 3);
  with_guest_locals(c, clipped_blit_locals, [&](u32 locals) {
    bool blitted;
    return blit_record_clipped(c, self, locals, image_record(c, slot), x, y, blt_fast_keyed_wait, blitted);
  });
}

void draw_image_opaque(CpuState& c) {
  recomp::function_entry(c, L::draw_image_opaque);
  draw_image_opaque_at(c, stack_argument(c, 3));
}

// The second entry: the image number in EAX, x and y on the stack as for
// the first.
void draw_image_opaque_from_eax(CpuState& c) {
  recomp::function_entry(c, L::draw_image_opaque_from_eax);
  draw_image_opaque_at(c, c.eax);
}

void blit_full_screen(CpuState& c) {
  const Routine self = L::blit_full_screen;
  recomp::function_entry(c, self);
  with_guest_locals(c, 16, [&](u32 rect) {
    wr32(c, rect, 0);
    wr32(c, rect + 4, 0);
    wr32(c, rect + 8, display_columns);
    wr32(c, rect + 12, display_rows);
    // The copy goes from the primary surface to screen_surface: BltFast is called on the
    // destination and takes the source as its third argument.
    return call_com_method(c, get(c, L::screen_surface), surface_method::blt_fast,
                           {0, 0, get(c, L::primary_surface), rect, blt_fast_wait}, return_point(self, 1));
  });
}

void set_clip_window_low(CpuState& c) {
  recomp::function_entry(c, L::set_clip_window_low);
  put(c, L::clip_window_left, 0);
  put(c, L::clip_window_right, display_columns);
  put(c, L::clip_window_top, low_resolution_top);
  // 40 + 2 x 200, the row after the doubled picture.
  put(c, L::clip_window_bottom, 440);
  recomp::guest_return(c);
}

void set_clip_window_high(CpuState& c) {
  recomp::function_entry(c, L::set_clip_window_high);
  c.eax = 0;
  put(c, L::clip_window_right, display_columns);
  put(c, L::clip_window_left, 0);
  put(c, L::clip_window_top, 0);
  put(c, L::clip_window_bottom, display_rows);
  recomp::guest_return(c);
}

void allocate_frame_buffer(CpuState& c) {
  const Routine self = L::allocate_frame_buffer;
  recomp::function_entry(c, self);
  // A buffer once allocated is kept, and both globals name the same block. After an allocation
  // that gave 0 the next call tries again.
  if (get(c, L::frame_buffer) == 0) {
    GUEST_CALL_CDECL(c, L::global_alloc_and_lock, return_point(self, 1), frame_buffer_size);
    put(c, L::frame_buffer, c.eax);
    put(c, L::frame_buffer_copy, c.eax);
  }
  recomp::guest_return(c);
}

void init_display_layer(CpuState& c) {
  const Routine self = L::init_display_layer;
  recomp::function_entry(c, self);
  if (get(c, L::display_layer_ready) != 0) {
    c.eax = 0;
    return recomp::guest_return(c);
  }
  put(c, L::display_layer_ready, 1);
  put(c, L::display_suspended, 0);
  put(c, L::surfaces_released, 0);
  GUEST_CALL(c, L::start_game_timer, return_point(self, 1));
  GUEST_CALL(c, L::allocate_frame_buffer, return_point(self, 2));
  // Cleared before the mode switch, whose release step would follow leftover entries as record
  // pointers. The extra entry is the scratch slot: 4 x 7557 = 30228 bytes.
  recomp::fill_guest(c, L::image_surface_table, 0, 4 * (image_slot_count + 1));
  recomp::fill_guest(c, L::tile_surface_table, 0, 4 * tile_slot_count);
  GUEST_CALL(c, L::select_low_resolution_display, return_point(self, 3));
  recomp::guest_return(c);
}

void select_low_resolution_display(CpuState& c) {
  recomp::function_entry(c, L::select_low_resolution_display);
  select_display_mode(c, L::select_low_resolution_display, 0, L::set_clip_window_low);
}

void select_high_resolution_display(CpuState& c) {
  recomp::function_entry(c, L::select_high_resolution_display);
  select_display_mode(c, L::select_high_resolution_display, 1, L::set_clip_window_high);
}

void release_image_surfaces(CpuState& c) {
  const Routine self = L::release_image_surfaces;
  recomp::function_entry(c, self);
  // The scratch slot is left out, since the draw that fills it also releases it.
  for (u32 slot = 0; slot < image_slot_count; ++slot) {
    const u32 at = L::image_surface_table + 4 * slot;
    if (const u32 record = rd32(c, at); record != 0) {
      // A record without a surface has nothing to release.
      if (const u32 surface = rd32(c, record + image_surface::surface); surface != 0)
        GUEST_COM_CALL(c, surface, com::release, return_point(self, 1));
      GUEST_CALL_CDECL(c, L::global_unlock_and_free, return_point(self, 2), rd32(c, at));
      // Zero marks the slot as empty, so the next draw builds the surface again and a second pass
      // does not free the record twice.
      wr32(c, at, 0);
    }
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

}  // namespace kolv
