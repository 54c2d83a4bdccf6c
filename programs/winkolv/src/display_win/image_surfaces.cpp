// Image surfaces. An image is kept as four planes: plane p holds, row by
// row, the pixels of the columns p, p + 4, p + 8 and so on. A surface made
// from it is blitted with the source colour key, so colour 0 is
// transparent. In a colour set s the colours 16 to 31 are shown with 16 x s
// added; a silhouette shows every pixel other than 0 in colour 255.
#include "display_win/image_surfaces.h"

#include "display_win/directx.h"
#include "display_win/image_blits.h"

namespace kolv {
namespace {

using L = Win;
using recomp::call_com_method;
using recomp::call_guest_cdecl;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;

// Turns planar image data into off-screen surfaces, caches them by image number and draws them at
// the scale of the display mode. A draw finds the cached record or has fill_slot call a builder,
// then passes the slot number to a blit routine. Builders and recolour routines lock the surface,
// run walk_pixels over the stored data and unlock it. Surfaces wanted for a single draw go through
// the scratch slot instead and are freed afterwards. Results travel in EAX, while a false return
// from a helper means that a call unwound and the routine must stop at once.
inline constexpr i32 highest_image_number = static_cast<i32>(image_slot_count);  // the scratch slot's number
inline constexpr u32 scratch_slot = image_slot_count;
inline constexpr u32 not_loaded = 0xFFFFFFFFu;
// Marks a record in which no pixel depended on a colour set when it was built; the recolouring
// draws hand such an image to the plain draw.
inline constexpr u32 no_colour_set = 0xFFFFFFFFu;

// `doubled` writes each image pixel as a 2 x 2 block, for the low-resolution mode.
enum class Size { image, doubled };
enum class Pixels { colour, silhouette };

u32 image_address(CpuState& c, u32 image) { return rd32(c, L::image_data_table + 4 * image); }
u32 cached_record(CpuState& c, u32 image) { return rd32(c, L::image_surface_table + 4 * image); }
u32 record_colour_set(CpuState& c, u32 record) { return rd32(c, record + image_surface::colour_set); }

// The screen point of a low-resolution game point.
u32 low_x(u32 x) { return 2 * x; }
// Unsigned wrapping keeps negative coordinates right: y = -30 gives -60 + 40 = -20 once it is read
// as signed, and the clip then trims the rows above the bound.
u32 low_y(u32 y) { return 2 * y + low_resolution_top; }

struct PlanarImage {
  u32 height;
  u32 width;
  u32 pixels;  // the first byte of plane 0
};

PlanarImage planar_image(CpuState& c, u32 address) {
  const u32 height = rd8(c, address);
  // The data starts with the height in one byte and the width in units of 8 pixels in the next.
  // Then `height` more bytes are skipped, and the pixels start at the next multiple of 4: at
  // address 0x1000 with height 10 the sum is 0x100F, which is cut to 0x100C.
  return {height, 8u * rd8(c, address + 1), (address + 5 + height) & ~3u};
}

// Writes the image's pixels into the locked surface in their stored order.
// `record` receives the colour set whenever a colour-set pixel is shifted
// (0: never).
void walk_pixels(CpuState& c, const LockedSurface& surface, const PlanarImage& image, Size size, Pixels pixels,
                 u32 colour_set, u32 record) {
  const u8 shift = static_cast<u8>(16 * colour_set);
  u32 source = image.pixels;
  for (u32 plane = 0; plane < 4; ++plane) {
    for (u32 row = 0; row < image.height; ++row) {
      for (u32 i = 0; i < image.width / 4; ++i) {
        // The source advances for pixels that the surface cuts off too, so the following rows and
        // planes stay in step.
        u8 b = rd8(c, source++);
        if (pixels == Pixels::silhouette) {
          b = b != 0 ? 255 : 0;
        } else if (b >= 16 && b <= 31) {
          // In colour set 3 the shift is 48, so colour 20 becomes 68. Colours outside 16 to 31 are
          // the same in every set.
          b = static_cast<u8>(b + shift);
          // Written only when a shifted colour turns up, so an image without any keeps the
          // no_colour_set that build_surface stored and is not rewritten on a change of set.
          if (record != 0) wr32(c, record + image_surface::colour_set, colour_set);
        }
        if (size == Size::image) {
          surface.put(c, plane + 4 * i, row, b);
        } else {
          // Image column plane + 4 * i, doubled: plane 1 with i = 2 is column 9 and lands on the
          // surface columns 18 and 19.
          const i64 x = 2 * plane + 8 * i, y = 2 * row;
          surface.put(c, x, y, b);
          surface.put(c, x + 1, y, b);
          surface.put(c, x, y + 1, b);
          surface.put(c, x + 1, y + 1, b);
        }
      }
      recomp::service_check(c);
    }
  }
}

struct Builder {
  Routine self;
  Size size;
  Pixels pixels;
  // When set, image numbers above the scratch slot's are refused with EAX 0; the comparison is
  // signed. Only the high-resolution routines ask for it.
  bool number_test;
};

// Builds a new surface of the image and returns its record in EAX, or 0.
bool build_surface(CpuState& c, const Builder& b, u32 description, u32 image, u32 colour_set) {
  c.eax = 0;
  if (b.number_test && static_cast<i32>(image) > highest_image_number) return true;
  // No surface is built while the surfaces are released; the caller sees 0, as after a failed
  // build.
  if (get(c, L::surfaces_released) != 0) return true;
  GUEST_GO_ON_OR(call_guest_cdecl(c, L::global_alloc_and_lock, {image_surface::size}, return_point(b.self, 1)), false);
  const u32 record = c.eax;
  if (record == 0) return true;
  const u32 address = image_address(c, image);
  if (address == not_loaded) {
    GUEST_GO_ON_OR(hook_trace(c, return_point(b.self, 2), {L::text_image_not_loaded, image}), false);
    // The record was allocated before the image was looked up, so this exit has to give it back.
    GUEST_GO_ON_OR(call_guest_cdecl(c, L::global_unlock_and_free, {record}, return_point(b.self, 3)), false);
    c.eax = 0;
    return true;
  }
  const PlanarImage planar = planar_image(c, address);
  const u32 scale = b.size == Size::doubled ? 2 : 1;
  const u32 width = scale * planar.width, height = scale * planar.height;
  wr32(c, record + image_surface::width, width);
  wr32(c, record + image_surface::height, height);
  GUEST_GO_ON_OR(call_guest_cdecl(c, L::create_offscreen_surface, {width, height, 0, 1}, return_point(b.self, 4)),
                 false);
  const u32 surface = c.eax;
  wr32(c, record + image_surface::surface, surface);
  // Without a surface the record is useless, and callers take a non-zero EAX for a record they can
  // blit.
  if (surface == 0) {
    GUEST_GO_ON_OR(call_guest_cdecl(c, L::global_unlock_and_free, {record}, return_point(b.self, 5)), false);
    c.eax = 0;
    return true;
  }
  u32 result;
  GUEST_GO_ON_OR(lock_surface(c, surface, description, return_point(b.self, 6), result), false);
  // Stored before the walk, which replaces it when it meets a colour from 16 to 31. A silhouette
  // has no colour set, so its field is left unwritten; the draws here never put a silhouette into
  // the cache, where the field would be read.
  if (b.pixels == Pixels::colour) wr32(c, record + image_surface::colour_set, no_colour_set);
  if (result == 0) {
    walk_pixels(c, locked_surface(c, description), planar, b.size, b.pixels, colour_set,
                b.pixels == Pixels::colour ? record : 0);
    GUEST_GO_ON_OR(call_com_method(c, surface, surface_method::unlock, {0}, return_point(b.self, 7)), false);
  }
  // The calls above have overwritten EAX, so the record is put back as the result.
  c.eax = record;
  return true;
}

// Rewrites the cached surface of the image in the colour set; returns its
// record in EAX, or 0.
bool recolour_surface(CpuState& c, Routine self, Size size, bool number_test, u32 description, u32 image,
                      u32 colour_set) {
  c.eax = 0;
  if (number_test && static_cast<i32>(image) > highest_image_number) return true;
  if (get(c, L::surfaces_released) != 0) return true;
  const u32 address = image_address(c, image);
  // The slot must already hold a record, because it is used below without a test. The callers in
  // this file check the cache before they ask for a recolour.
  const u32 record = cached_record(c, image);
  if (address == not_loaded) {
    GUEST_GO_ON_OR(hook_trace(c, return_point(self, 1), {L::text_image_not_loaded, image}), false);
    c.eax = 0;
    return true;
  }
  // The set is stored here whether or not a pixel depends on it, so walk_pixels gets 0 as its
  // record and stores nothing.
  wr32(c, record + image_surface::colour_set, colour_set);
  const u32 surface = rd32(c, record + image_surface::surface);
  u32 result;
  GUEST_GO_ON_OR(lock_surface(c, surface, description, return_point(self, 2), result), false);
  if (result == 0) {
    // The pixels are taken from the stored image, not from the surface: a colour already shifted,
    // such as 68 for 20 in set 3, lies outside 16 to 31 and could not be shifted again.
    walk_pixels(c, locked_surface(c, description), planar_image(c, address), size, Pixels::colour, colour_set, 0);
    GUEST_GO_ON_OR(call_com_method(c, surface, surface_method::unlock, {0}, return_point(self, 3)), false);
  }
  c.eax = record;
  return true;
}

void builder_entry(CpuState& c, const Builder& b) {
  recomp::function_entry(c, b.self);
  const u32 image = stack_argument(c, 1), colour_set = stack_argument(c, 2);
  with_guest_locals(c, surface_description::size,
                    [&](u32 description) { return build_surface(c, b, description, image, colour_set); });
}

void recolour_entry(CpuState& c, Routine self, Size size, bool number_test) {
  recomp::function_entry(c, self);
  const u32 image = stack_argument(c, 1), colour_set = stack_argument(c, 2);
  with_guest_locals(c, surface_description::size, [&](u32 description) {
    return recolour_surface(c, self, size, number_test, description, image, colour_set);
  });
}

// The tile blits: opaque, clipped to the clip window.
void draw_tile(CpuState& c, Routine self, bool doubled) {
  recomp::function_entry(c, self);
  u32 x = stack_argument(c, 1), y = stack_argument(c, 2);
  const u32 slot = stack_argument(c, 3);
  // This exit and the next come before the locals are reserved, so a plain guest_return is enough.
  if (static_cast<i32>(slot) >= static_cast<i32>(tile_slot_count)) return recomp::guest_return(c);
  const u32 record = rd32(c, L::tile_surface_table + 4 * slot);
  if (record == 0) return recomp::guest_return(c);
  if (doubled) x = low_x(x), y = low_y(y);
  with_guest_locals(c, clipped_blit_locals, [&](u32 locals) {
    bool blitted;
    GUEST_GO_ON_OR(blit_record_clipped(c, self, locals, record, x, y, blt_fast_wait, blitted), false);
    if (blitted && c.eax != 0) GUEST_GO_ON_OR(hook_trace(c, return_point(self, 3), {L::text_tile_blit_failed}), false);
    return true;
  });
}

// The call sites of a routine, numbered in the order of the calls.
struct Sites {
  Routine self;
  u32 next = 1;
  // Calls that are skipped use up no number, so a call's return point depends on the path taken:
  // in draw_image_high_res_body the final blit is site 1 for an ordinary cached image and site 2
  // after a build. Adding or reordering a call shifts the sites after it.
  u32 operator()() { return return_point(self, next++); }
};

// A surface built for one draw: blitted from the scratch slot, then
// released and freed.
bool one_draw_blit(CpuState& c, Sites& site, Routine builder, std::initializer_list<u32> arguments, u32 x, u32 y) {
  GUEST_GO_ON_OR(call_guest_cdecl(c, builder, arguments, site()), false);
  // The blit routine takes a slot number, not a record, so the temporary record has to be placed
  // in the table. If the build failed, the slot holds 0 and nothing is drawn.
  put(c, L::scratch_image_slot, c.eax);
  if (c.eax == 0) return true;
  GUEST_GO_ON_OR(call_guest_cdecl(c, L::blit_cached_image, {x, y, scratch_slot}, site()), false);
  const u32 record = get(c, L::scratch_image_slot);
  GUEST_GO_ON_OR(call_com_method(c, rd32(c, record + image_surface::surface), com::release, {}, site()), false);
  GUEST_GO_ON_OR(call_guest_cdecl(c, L::global_unlock_and_free, {record}, site()), false);
  // Cleared because the record is now freed, and release_image_surfaces does not visit this slot.
  put(c, L::scratch_image_slot, 0);
  return true;
}

struct DrawArguments {
  u32 x, y, image, silhouette;
};

DrawArguments draw_arguments(CpuState& c) {
  return {stack_argument(c, 1), stack_argument(c, 2), stack_argument(c, 3), stack_argument(c, 4)};
}

// Builds the image's cache record in the colour set when the slot is empty;
// EAX is then the slot's record (0 when the build failed).
bool fill_slot(CpuState& c, Sites& site, Routine builder, u32 image, u32 colour_set) {
  c.eax = cached_record(c, image);
  if (c.eax != 0) return true;
  GUEST_GO_ON_OR(call_guest_cdecl(c, builder, {image, colour_set}, site()), false);
  // A failed build stores 0, which leaves the slot empty, so the next draw tries again.
  wr32(c, L::image_surface_table + 4 * image, c.eax);
  return true;
}

bool draw_image_high_res_body(CpuState& c, const DrawArguments& a) {
  Sites site{L::draw_image_high_res};
  if (static_cast<i32>(a.image) > highest_image_number) return true;
  if (a.silhouette != 0) return one_draw_blit(c, site, L::build_silhouette_surface_high_res, {a.image}, a.x, a.y);
  // Taken before fill_slot, after which a new record could not be told from an old one. A new
  // record is already in the current colour set and needs no recolouring.
  const bool cached = cached_record(c, a.image) != 0;
  GUEST_GO_ON_OR(fill_slot(c, site, L::build_image_surface_high_res, a.image, get(c, L::current_colour_set)), false);
  if (c.eax == 0) return true;
  // These two images are rewritten on every draw from the cache. Other images keep the colour set
  // they were built in until a recolouring draw changes it.
  if (cached && (a.image == 42 || a.image == 184))
    GUEST_GO_ON_OR(
        call_guest_cdecl(c, L::recolour_image_surface_high_res, {a.image, get(c, L::current_colour_set)}, site()),
        false);
  return call_guest_cdecl(c, L::blit_cached_image, {a.x, a.y, a.image}, site());
}

// The recolouring routines' common part: `plain` is the mode's plain draw
// routine, `recolour` its recolour routine and (x, y) the screen point.
struct RecolourMode {
  Routine self, plain, recolour, silhouette_builder;
  bool special_images;  // images 42 and 184 are brought to the current set first
};

// Decides between the plain draw, a rewrite of the cached pixels and a one-draw silhouette. The
// plain draw gets the game point (a.x, a.y) because it does its own scaling, while the blits get
// the screen point: in low resolution (10, 20) is (20, 80) on the screen, and passing that to the
// plain draw would double it again to (40, 200).
bool draw_recoloured(CpuState& c, const RecolourMode& m, const DrawArguments& a, u32 x, u32 y) {
  Sites site{m.self};
  const u32 record = cached_record(c, a.image);
  // With an empty slot the plain draw builds the surface in the current set; with no_colour_set
  // there is nothing to recolour.
  if (record == 0 || record_colour_set(c, record) == no_colour_set)
    return call_guest_cdecl(c, m.plain, {a.x, a.y, a.image, a.silhouette}, site());
  if (m.special_images && (a.image == 42 || a.image == 184))
    GUEST_GO_ON_OR(call_guest_cdecl(c, m.recolour, {a.image, get(c, L::current_colour_set)}, site()), false);
  // The flag asks for set 0 whatever the current set is. It is tested before the silhouette, so a
  // cached image that must be rewritten to set 0 is drawn in colour even when a silhouette was
  // asked for.
  if (get(c, L::colour_set_zero_flag) != 0) {
    if (record_colour_set(c, record) == 0)
      return call_guest_cdecl(c, m.plain, {a.x, a.y, a.image, a.silhouette}, site());
    GUEST_GO_ON_OR(call_guest_cdecl(c, m.recolour, {a.image, 0}, site()), false);
    return call_guest_cdecl(c, L::blit_cached_image, {x, y, a.image}, site());
  }
  if (a.silhouette != 0) return one_draw_blit(c, site, m.silhouette_builder, {a.image}, x, y);
  // The cached pixels already match, so the rewrite is saved. The silhouette argument is known to
  // be 0 here.
  if (record_colour_set(c, record) == get(c, L::current_colour_set))
    return call_guest_cdecl(c, m.plain, {a.x, a.y, a.image, 0}, site());
  GUEST_GO_ON_OR(call_guest_cdecl(c, m.recolour, {a.image, get(c, L::current_colour_set)}, site()), false);
  return call_guest_cdecl(c, L::blit_cached_image, {x, y, a.image}, site());
}

bool draw_image_low_res_body(CpuState& c, const DrawArguments& a) {
  Sites site{L::draw_image_low_res};
  const u32 x = low_x(a.x), y = low_y(a.y);
  if (a.silhouette != 0) return one_draw_blit(c, site, L::build_silhouette_surface_low_res, {a.image}, x, y);
  // Image 184 is built anew in the current set for each draw, so this routine never fills its
  // cache slot.
  if (a.image == 184)
    return one_draw_blit(c, site, L::build_image_surface_low_res, {184, get(c, L::current_colour_set)}, x, y);
  GUEST_GO_ON_OR(fill_slot(c, site, L::build_image_surface_low_res, a.image, get(c, L::current_colour_set)), false);
  if (c.eax == 0) return true;
  return call_guest_cdecl(c, L::blit_cached_image, {x, y, a.image}, site());
}

// The opaque low-resolution draws; the strip narrows a record it builds to
// its 8 leftmost columns.
bool draw_opaque_low_res(CpuState& c, Routine self, bool strip) {
  Sites site{self};
  const u32 x = stack_argument(c, 1), y = stack_argument(c, 2), image = stack_argument(c, 3);
  const bool cached = cached_record(c, image) != 0;
  // A new record is built in colour set 0, but a cached one is drawn in whatever set it has.
  GUEST_GO_ON_OR(fill_slot(c, site, L::build_image_surface_low_res, image, 0), false);
  if (c.eax == 0) return true;
  // Only the width in the record changes; the surface keeps all its columns. At double size 8
  // surface columns are 4 image columns. The record stays in the cache with this width, while one
  // that was cached before the call keeps its own.
  if (strip && !cached) wr32(c, c.eax + image_surface::width, 8);
  return call_guest_cdecl(c, L::blit_cached_image_opaque, {low_x(x), low_y(y), image}, site());
}

template <class Body>
void draw_entry(CpuState& c, Routine self, Body&& body) {
  recomp::function_entry(c, self);
  // False means that a call unwound, and then guest_return must not run as well.
  if (!body()) return;
  recomp::guest_return(c);
}

}  // namespace

void build_image_surface_high_res(CpuState& c) {
  builder_entry(c, {L::build_image_surface_high_res, Size::image, Pixels::colour, true});
}
void build_silhouette_surface_high_res(CpuState& c) {
  builder_entry(c, {L::build_silhouette_surface_high_res, Size::image, Pixels::silhouette, true});
}
void build_image_surface_low_res(CpuState& c) {
  builder_entry(c, {L::build_image_surface_low_res, Size::doubled, Pixels::colour, false});
}
void build_silhouette_surface_low_res(CpuState& c) {
  builder_entry(c, {L::build_silhouette_surface_low_res, Size::doubled, Pixels::silhouette, false});
}
void recolour_image_surface_high_res(CpuState& c) {
  recolour_entry(c, L::recolour_image_surface_high_res, Size::image, true);
}
void recolour_image_surface_low_res(CpuState& c) {
  recolour_entry(c, L::recolour_image_surface_low_res, Size::doubled, false);
}
void draw_tile_high_res(CpuState& c) { draw_tile(c, L::draw_tile_high_res, false); }
void draw_tile_low_res(CpuState& c) { draw_tile(c, L::draw_tile_low_res, true); }

void draw_image_high_res(CpuState& c) {
  draw_entry(c, L::draw_image_high_res, [&] { return draw_image_high_res_body(c, draw_arguments(c)); });
}

void draw_image_recoloured_high_res(CpuState& c) {
  const RecolourMode mode{L::draw_image_recoloured_high_res, L::draw_image_high_res, L::recolour_image_surface_high_res,
                          L::build_silhouette_surface_high_res, true};
  draw_entry(c, mode.self, [&] {
    const DrawArguments a = draw_arguments(c);
    // Tested here because draw_recoloured reads the cache table before the plain draw could make
    // its own test. Returning true lets draw_entry perform the normal return with nothing drawn.
    if (static_cast<i32>(a.image) > highest_image_number) return true;
    return draw_recoloured(c, mode, a, a.x, a.y);
  });
}

void draw_image_low_res(CpuState& c) {
  draw_entry(c, L::draw_image_low_res, [&] { return draw_image_low_res_body(c, draw_arguments(c)); });
}

void draw_image_recoloured_low_res(CpuState& c) {
  // No image is special in this mode: the plain low-resolution draw builds 184 afresh and treats
  // 42 like any other.
  const RecolourMode mode{L::draw_image_recoloured_low_res, L::draw_image_low_res, L::recolour_image_surface_low_res,
                          L::build_silhouette_surface_low_res, false};
  draw_entry(c, mode.self, [&] {
    const DrawArguments a = draw_arguments(c);
    return draw_recoloured(c, mode, a, low_x(a.x), low_y(a.y));
  });
}

void draw_image_opaque_low_res(CpuState& c) {
  draw_entry(c, L::draw_image_opaque_low_res,
             [&] { return draw_opaque_low_res(c, L::draw_image_opaque_low_res, false); });
}

void draw_image_strip_low_res(CpuState& c) {
  // Shares the build and the blit with the opaque draw above; the flag only affects a record built
  // during this call.
  draw_entry(c, L::draw_image_strip_low_res, [&] { return draw_opaque_low_res(c, L::draw_image_strip_low_res, true); });
}

}  // namespace kolv
