// The map items shown as looping animations: at level set-up every live
// map item whose descriptor's first word is listed is taken off the map and
// replaced by a looping map sprite at its point, two kinds with a second
// sprite beside it.
#include "map/map_sprite.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;

inline constexpr u32 ANIMATED_KINDS = 16;
inline constexpr u32 MAP_ITEM_COUNT = 200;
inline constexpr u32 MAP_ITEM_SIZE = 40;
inline constexpr u32 item_descriptor = 4;
inline constexpr u16 free_item_bit = 0x8000;
inline constexpr u16 random_delay_mask = 127;

enum Site : u32 { find_kind = 1, random_delay, spawn, spawn_extra };

}  // namespace

template <class L>
void find_animated_item_kind(CpuState& c) {
  recomp::function_entry(c, L::find_animated_item_kind);
  const u16 key = recomp::ax(c);
  c.cf = 0;
  for (u32 i = 0; i < ANIMATED_KINDS; ++i) {
    const u32 entry = L::animated_item_keys + 4 * i;
    if (rd16(c, entry) == key) {
      put(c, L::working_point_z, i);
      recomp::set_dx(c, rd16(c, entry + 2));
      put(c, L::working_point_w, recomp::dx(c));
      c.cf = 1;
      break;
    }
  }
  recomp::guest_return(c);
}

template <class L>
void animate_map_items(CpuState& c) {
  constexpr recomp::Routine self = L::animate_map_items;
  recomp::function_entry(c, self);
  if (get(c, L::map_item_animation_option) == 0) return recomp::guest_return(c);
  c.esi = L::map_item_records;
  for (c.ecx = MAP_ITEM_COUNT; c.ecx != 0; --c.ecx, c.esi += MAP_ITEM_SIZE) {
    recomp::service_check(c);
    const u32 item = c.esi;
    if (rd16(c, item) & free_item_bit) continue;
    c.ebp = rd32(c, item + item_descriptor);
    recomp::set_ax(c, rd16(c, c.ebp));
    GUEST_CALL(c, L::find_animated_item_kind, recomp::return_point(self, find_kind));
    if (!c.cf) continue;
    const u32 index = get(c, L::working_point_z) & 0xF;
    i16 step = static_cast<i16>(get(c, L::working_point_w));
    const u16 saved_cx = recomp::cx(c);
    const u16 x = rd16(c, item), y = rd16(c, item + 2);
    recomp::set_ax(c, x);
    recomp::set_bx(c, y);
    recomp::wr16(c, item, 0xFFFF);
    recomp::set_cx(c, index);
    recomp::set_dx(c, static_cast<u16>(step));
    put(c, L::working_point_y, 1);
    if (step < 0) {
      step = static_cast<i16>(-step);
      recomp::set_dx(c, static_cast<u16>(step));
      GUEST_CALL(c, L::random_next, recomp::return_point(self, random_delay));
      put(c, L::working_point_y, static_cast<u16>(-(recomp::ax(c) & random_delay_mask)));
      recomp::set_ax(c, x);
    }
    const u32 frames = L::animated_item_frames + 4 * index;
    const u16 first = rd16(c, frames);
    put(c, L::working_point_x, first);
    put(c, L::working_point_z, static_cast<u16>(-rd16(c, frames + 2)));
    put(c, L::working_point_w, 0);
    recomp::set_dh(c, 0);
    recomp::set_cx(c, 0);
    GUEST_CALL(c, L::spawn_map_sprite, recomp::return_point(self, spawn));
    recomp::set_ax(c, x);
    recomp::set_bx(c, y);
    if (first == L::paired_item_image_1 || first == L::paired_item_image_2) {
      recomp::set_ax(c, x + 16);
      recomp::set_bx(c, y + 16);
      recomp::set_cx(c, 0);
      recomp::set_dx(c, 1);
      put(c, L::working_point_x,
          first == L::paired_item_image_1 ? L::paired_item_extra_image_1 : L::paired_item_extra_image_2);
      put(c, L::working_point_z, 0xFFFF);
      put(c, L::working_point_w, 0);
      GUEST_CALL(c, L::spawn_map_sprite, recomp::return_point(self, spawn_extra));
    }
    recomp::set_cx(c, saved_cx);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(find_animated_item_kind)
KOLV_FOR_BOTH_RELEASES(animate_map_items)

}  // namespace kolv
