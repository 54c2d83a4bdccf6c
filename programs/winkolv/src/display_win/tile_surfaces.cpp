// Tile surfaces. A tile picture is 320 bytes wide and 192 rows high: 20
// tiles across and 12 down, numbered row by row from the picture's first
// slot.
#include "display_win/tile_surfaces.h"

#include "display_win/directx.h"

namespace kolv {
namespace {

using L = Win;
using recomp::call_com_method;
using recomp::call_guest_cdecl;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;

inline constexpr u32 picture_width = 320;
inline constexpr u32 tiles_across = 20;
inline constexpr u32 tiles_down = 12;
inline constexpr u32 tile_size = 16;
inline constexpr u32 last_slot_address = L::tile_surface_table + 4 * (tile_slot_count - 1);

// The loop of release_tile_surfaces from the slot at `slot_address`, whose
// value is `value`, to the table's end.
bool release_tiles_from(CpuState& c, Routine self, u32 slot_address, u32 value) {
  for (;;) {
    if (value != 0) {
      if (const u32 surface = rd32(c, value + image_surface::surface); surface != 0)
        GUEST_GO_ON_OR(call_com_method(c, surface, com::release, {}, return_point(self, 1)), false);
      GUEST_GO_ON_OR(call_guest_cdecl(c, L::global_unlock_and_free, {value}, return_point(self, 2)), false);
      wr32(c, slot_address, 0);
    }
    slot_address += 4;
    if (slot_address > last_slot_address) return true;
    value = rd32(c, slot_address);
    recomp::service_check(c);
  }
}

// Copies one tile from the picture into the locked surface: as it is in
// high resolution, each byte as a 2 x 2 square in low resolution.
void copy_tile(CpuState& c, const LockedSurface& surface, u32 source) {
  const bool high = get(c, L::display_high_resolution) != 0;
  for (u32 y = 0; y < tile_size; ++y) {
    for (u32 x = 0; x < tile_size; ++x) {
      const u8 b = rd8(c, source + x);
      if (high) {
        surface.put(c, x, y, b);
      } else {
        surface.put(c, 2 * x, 2 * y, b);
        surface.put(c, 2 * x + 1, 2 * y, b);
        surface.put(c, 2 * x, 2 * y + 1, b);
        surface.put(c, 2 * x + 1, 2 * y + 1, b);
      }
    }
    source += picture_width;
  }
}

bool build_tile_surfaces_body(CpuState& c, u32 description, u32 picture, u32 first_slot) {
  const Routine self = L::build_tile_surfaces;
  u32 slot = first_slot;
  for (u32 row = 0; row < tiles_down; ++row) {
    u32 source = picture + row * tile_size * picture_width;
    for (u32 column = 0; column < tiles_across; ++column, ++slot, source += tile_size) {
      const u32 slot_address = L::tile_surface_table + 4 * slot;
      u32 block = rd32(c, slot_address);
      if (block == 0) {
        GUEST_GO_ON_OR(call_guest_cdecl(c, L::global_alloc_and_lock, {image_surface::size}, return_point(self, 1)),
                       false);
        block = c.eax;
        if (block == 0) return true;  // EAX is 0
        wr32(c, slot_address, block);
        const u32 size = get(c, L::display_high_resolution) != 0 ? tile_size : 2 * tile_size;
        GUEST_GO_ON_OR(call_guest_cdecl(c, L::create_offscreen_surface, {size, size, 0, 0}, return_point(self, 2)),
                       false);
        wr32(c, block + image_surface::surface, c.eax);
        if (c.eax == 0) {
          GUEST_GO_ON_OR(call_guest_cdecl(c, L::global_unlock_and_free, {block}, return_point(self, 3)), false);
          wr32(c, slot_address, 0);
          c.eax = 0;
          return true;
        }
        wr32(c, block + image_surface::width, size);
        wr32(c, block + image_surface::height, size);
      }
      const u32 surface = rd32(c, block + image_surface::surface);
      u32 result;
      GUEST_GO_ON_OR(lock_surface(c, surface, description, return_point(self, 4), result), false);
      if (result == 0) {
        copy_tile(c, locked_surface(c, description), source);
        GUEST_GO_ON_OR(call_com_method(c, surface, surface_method::unlock, {0}, return_point(self, 5)), false);
      }
      recomp::service_check(c);
    }
  }
  c.eax = 1;
  return true;
}

}  // namespace

void release_tile_surfaces(CpuState& c) {
  const Routine self = L::release_tile_surfaces;
  recomp::function_entry(c, self);
  recomp::push32(c, c.esi);
  recomp::push32(c, c.edi);
  if (!release_tiles_from(c, self, L::tile_surface_table, rd32(c, L::tile_surface_table))) return;
  c.edi = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  recomp::guest_return(c);
}

// The loop's test as an entry: EDI holds a slot's address, ESI its value,
// and the saved ESI and EDI lie on the stack. Slots outside the table are
// not walked.
void release_tile_surfaces_loop(CpuState& c) {
  const Routine self = L::release_tile_surfaces_loop;
  recomp::function_entry(c, self);
  const u32 slot_address = c.edi;
  if (slot_address >= L::tile_surface_table && slot_address <= last_slot_address &&
      (slot_address - L::tile_surface_table) % 4 == 0) {
    if (!release_tiles_from(c, self, slot_address, c.esi)) return;
  }
  c.edi = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  recomp::guest_return(c);
}

void build_tile_surfaces(CpuState& c) {
  recomp::function_entry(c, L::build_tile_surfaces);
  const u32 picture = stack_argument(c, 1), first_slot = stack_argument(c, 2);
  with_guest_locals(c, 140, [&](u32 locals) { return build_tile_surfaces_body(c, locals, picture, first_slot); });
}

}  // namespace kolv
