// The Windows release's image-drawing wrappers. Each makes sure the image is
// loaded, then hands x, y, the image number and the silhouette choice to a
// drawing primitive of the display layer; every register comes back as it
// was given.
#include "text/image_wrappers.h"

namespace kolv {
namespace {

using W = Win;

enum class Bound { drawable, cache };

void draw_image(CpuState& c, recomp::Routine self, recomp::Routine primitive, Bound bound, bool forced_flag) {
  // The bounded wrappers draw only the game's drawable images; the two
  // unbounded ones still stop at the end of the converted-image cache,
  // past which no image record exists.
  const u32 limit = bound == Bound::drawable ? W::drawable_image_limit : W::converted_image_entries;
  recomp::set_compare_flags(c, recomp::cx(c), limit, 2);
  if (recomp::cx(c) >= limit) return recomp::guest_return(c);
  recomp::push_all_registers(c);
  const u32 x = static_cast<u32>(static_cast<i32>(static_cast<i16>(recomp::ax(c))));
  const u32 y = static_cast<u32>(static_cast<i32>(static_cast<i16>(recomp::bx(c))));
  const u32 image = recomp::cx(c);
  c.eax = x;
  c.ebx = y;
  c.ecx = image;
  recomp::push32(c, x);
  recomp::push32(c, y);
  recomp::push32(c, image);
  GUEST_CALL(c, W::ensure_image_loaded, recomp::return_point(self, 1));
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  const u32 flag = forced_flag || get(c, W::silhouette_flag) != 0 ? 1 : 0;
  GUEST_CALL_CDECL(c, primitive, recomp::return_point(self, 2), c.eax, c.ebx, c.ecx, flag);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

}  // namespace

void draw_image_forced_flag(CpuState& c) {
  recomp::function_entry(c, W::draw_image_forced_flag);
  draw_image(c, W::draw_image_forced_flag, W::draw_image_low_res, Bound::cache, true);
}

void draw_cached_image_unbounded(CpuState& c) {
  recomp::function_entry(c, W::draw_cached_image_unbounded);
  draw_image(c, W::draw_cached_image_unbounded, W::draw_image_recoloured_low_res, Bound::cache, false);
}

// Records x, y and the image number before the bound test, so refused calls
// are recorded too.
void draw_cached_image_recorded(CpuState& c) {
  recomp::function_entry(c, W::draw_cached_image_recorded);
  put(c, W::last_drawn_image_x, recomp::ax(c));
  put(c, W::last_drawn_image_y, recomp::bx(c));
  put(c, W::last_drawn_image_number, recomp::cx(c));
  draw_image(c, W::draw_cached_image_recorded, W::draw_image_recoloured_low_res, Bound::drawable, false);
}

void draw_cached_image(CpuState& c) {
  recomp::function_entry(c, W::draw_cached_image);
  draw_image(c, W::draw_cached_image, W::draw_image_recoloured_low_res, Bound::drawable, false);
}

void draw_converted_image(CpuState& c) {
  recomp::function_entry(c, W::draw_converted_image);
  draw_image(c, W::draw_converted_image, W::draw_image_opaque_low_res, Bound::drawable, false);
}

void draw_clipped_image(CpuState& c) {
  recomp::function_entry(c, W::draw_clipped_image);
  draw_image(c, W::draw_clipped_image, W::draw_image_low_res, Bound::drawable, false);
}

void draw_converted_image_marked(CpuState& c) {
  recomp::function_entry(c, W::draw_converted_image_marked);
  draw_image(c, W::draw_converted_image_marked, W::draw_image_strip_low_res, Bound::drawable, false);
}

}  // namespace kolv
