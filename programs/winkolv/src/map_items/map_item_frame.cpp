// The map items' pass of the frame. The walk keeps the running end of the
// sprite draw list in EDI and stores it back once. Each item in use counts
// down its countdown byte; unless it is of the hidden kind, and while both
// draw lists have room, it animates every second frame (pulsing kinds run
// their own cycle), burns its fuse, and when it lies in the view draws its
// underlay image at once and queues its sprite in one of three forms.
#include "map_items/map_item_frame.h"

#include <algorithm>

#include "display_driver/driver.h"
#include "map/region_record.h"
#include "object_geometry/map_item_record.h"

namespace kolv {

using recomp::get;
using recomp::pop32;
using recomp::pop_all_registers;
using recomp::push32;
using recomp::push_all_registers;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

namespace F = MapItemFrame;
namespace E = MapItemSpriteEntry;

constexpr i32 VIEW_MARGIN = 32;  // an item this far left of or above the view is still drawn
constexpr u32 SHIFTED_UNDERLAYS = 5;
constexpr u32 SURROUND_ENTRIES = 6;
constexpr u32 MARKER_ENTRIES = 3;

enum Site : u32 {
  cycle_pulse = 1,
  fuse_tick,
  underlay,
  surround_random,
  surround_map_sprite,
  marker_region,
};

template <class L>
constexpr u32 at(Site site) {
  return return_point(L::update_and_draw_map_item, site);
}

template <class L>
bool is_pulsing(u16 id) {
  const u16 ids[] = {L::six_frame_pulse_id_1, L::six_frame_pulse_id_2, L::six_frame_pulse_id_3,
                     L::four_frame_pulse_id_1, L::four_frame_pulse_id_2, L::four_frame_pulse_id_3,
                     L::four_frame_pulse_id_4};
  return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

template <class L>
bool is_surrounded(u16 sprite) {
  const u16 sprites[] = {L::surround_sprite_1, L::lowered_surround_sprite, L::surround_sprite_3,
                         L::surround_sprite_4, L::surround_sprite_5, L::surround_sprite_6,
                         L::surround_sprite_7, L::surround_sprite_8};
  return std::find(std::begin(sprites), std::end(sprites), sprite) != std::end(sprites);
}

void write_entry(CpuState& c, u32 entry, u16 x, u16 y, u16 sprite, u8 low, u8 high) {
  wr16(c, entry + E::x, x);
  wr16(c, entry + E::y, y);
  wr16(c, entry + E::sprite, sprite);
  wr8(c, entry + E::attribute_low, low);
  wr8(c, entry + E::attribute_high, high);
}

// Whether `entries` more entries fit from EDI on; when they don't, the item
// is not queued at all and the pass stops queuing for this frame.
template <class L>
bool room_for(CpuState& c, u32 entries) {
  if (static_cast<u64>(c.edi) + E::size * entries <= L::sprite_draw_list_limit) return true;
  put(c, L::draw_list_overflow, 1);
  return false;
}

u16 camera_word(CpuState& c, u32 address) { return static_cast<u16>(rd32(c, address)); }

// The side-coloured form: the item's colour in the low attribute byte and
// its unraised y; eight sprites also get a glow, a spark and three ring
// parts around an anchor, and now and then a random map sprite above it.
template <class L>
[[nodiscard]] bool queue_side_coloured(CpuState& c, u32 item, u16 sprite) {
  const u32 entry = c.edi;
  if (!is_surrounded<L>(sprite)) {
    wr8(c, entry + E::attribute_low, (rd8(c, item + F::flags) >> 1) & 15);
    wr8(c, entry + E::attribute_high, 0);
    c.edi += E::size;
    return true;
  }
  if (!room_for<L>(c, SURROUND_ENTRIES)) return true;
  wr8(c, entry + E::attribute_low, (rd8(c, item + F::flags) >> 1) & 15);
  wr8(c, entry + E::attribute_high, 0);
  const u16 ax = rd16(c, entry + E::x);
  const u16 ay = static_cast<u16>(rd16(c, entry + E::y) + (sprite == L::lowered_surround_sprite ? 4 : 0));
  wr32(c, L::scratch_rectangle, ax);
  wr32(c, L::scratch_rectangle + 4, ay);
  const u16 phase4 = get(c, L::anim_phase_4);
  write_entry(c, entry + E::size, static_cast<u16>(ax - 1), static_cast<u16>(ay + 1),
              static_cast<u16>(L::surround_glow_base + phase4), 0x00, 0xE9);
  write_entry(c, entry + 2 * E::size, static_cast<u16>(ax + 8), static_cast<u16>(ay + 2),
              static_cast<u16>(L::surround_spark_base + get(c, L::anim_phase_6)), 0x00, 0xFF);
  const u32 offsets = rd32(c, L::ring_offset_tables + 4u * rd8(c, item + F::ring_table));
  constexpr u8 ring_high[] = {0x00, 0xFE, 0x00};
  for (u32 k = 0; k < 3; ++k) {
    const u16 dx = rd16(c, offsets + 4 * k), dy = rd16(c, offsets + 4 * k + 2);
    write_entry(c, entry + (3 + k) * E::size, static_cast<u16>(ax + dx), static_cast<u16>(ay + dy),
                static_cast<u16>(L::surround_ring_base + phase4), 0x00, ring_high[k]);
  }
  c.edi += SURROUND_ENTRIES * E::size;
  push_all_registers(c);
  GUEST_CALL_OR(c, L::random_second_stream, at<L>(surround_random), false);
  if ((c.eax & 0x7F) == 0) {
    recomp::set_ax(c, static_cast<u16>(ax + camera_word(c, L::camera_x.address) + 4));
    recomp::set_bx(c, static_cast<u16>(ay + camera_word(c, L::camera_y.address) - 16));
    GUEST_CALL_OR(c, L::spawn_random_map_sprite, at<L>(surround_map_sprite), false);
  }
  pop_all_registers(c);
  return true;
}

// The territory marker form: the marker raised by its height, its pole in
// the colour of the owner of the territory it stands in, and its cloth.
template <class L>
[[nodiscard]] bool queue_territory_marker(CpuState& c, u32 descriptor) {
  if (!room_for<L>(c, MARKER_ENTRIES)) return true;
  const u32 entry = c.edi;
  const u8 height = rd8(c, descriptor + F::height);
  const u16 x = rd16(c, entry + E::x);
  const u16 y = static_cast<u16>(rd16(c, entry + E::y) - static_cast<i8>(height));
  wr16(c, entry + E::y, y);
  wr8(c, entry + E::attribute_low, 0xFF);
  wr8(c, entry + E::attribute_high, height);
  const u8 part_high = static_cast<u8>(height + 2);
  push_all_registers(c);
  recomp::set_ax(c, static_cast<u16>(x + camera_word(c, L::camera_x.address)));
  recomp::set_bx(c, static_cast<u16>(y + camera_word(c, L::camera_y.address)));
  GUEST_CALL_OR(c, L::find_region_at_point, at<L>(marker_region), false);
  // Outside every territory the lookup leaves ESI just past the table and
  // the owner is read from there, as the game does.
  const u8 owner = rd8(c, c.esi + Region::owner);
  pop_all_registers(c);
  wr32(c, L::scratch_rectangle, owner);
  const u8 colour = (owner & 15) == 4 ? 8 : owner & 15;
  write_entry(c, entry + E::size, static_cast<u16>(x + 1), static_cast<u16>(y + 8), L::territory_marker_pole,
              colour, part_high);
  const u32 cloth = rd32(c, L::marker_flag_frames + 4 * (get(c, L::anim_phase_16) / 2));
  write_entry(c, entry + 2 * E::size, static_cast<u16>(x + 5), static_cast<u16>(y + 8),
              static_cast<u16>(L::territory_marker_cloth_base + cloth), 0, part_high);
  c.edi += MARKER_ENTRIES * E::size;
  return true;
}

// The plain form: raised by the descriptor's height.
void queue_plain(CpuState& c, u32 descriptor) {
  const u32 entry = c.edi;
  const u8 height = rd8(c, descriptor + F::height);
  wr16(c, entry + E::y, static_cast<u16>(rd16(c, entry + E::y) - static_cast<i8>(height)));
  wr8(c, entry + E::attribute_low, 0xFF);
  wr8(c, entry + E::attribute_high, height);
  c.edi += E::size;
}

}  // namespace

template <class L>
void update_and_draw_map_items(CpuState& c) {
  constexpr recomp::Routine self = L::update_and_draw_map_items;
  recomp::function_entry(c, self);
  c.edi = get(c, L::sprite_draw_list_end);
  for (u32 i = 0; i < MAP_ITEM_COUNT; ++i) {
    c.esi = L::map_item_records + i * MAP_ITEM_RECORD_SIZE;
    if ((rd16(c, c.esi + F::x) & 0x8000) == 0) {
      push32(c, c.ecx);
      push32(c, c.esi);
      GUEST_CALL(c, L::update_and_draw_map_item, return_point(self, 1));
      c.esi = pop32(c);
      c.ecx = pop32(c);
    }
    recomp::service_check(c);
  }
  put(c, L::sprite_draw_list_end, c.edi);
  recomp::guest_return(c);
}

template <class L>
void update_and_draw_map_item(CpuState& c) {
  constexpr recomp::Routine self = L::update_and_draw_map_item;
  recomp::function_entry(c, self);
  const u32 item = c.esi;
  u8 countdown = static_cast<u8>(rd8(c, item + F::countdown) - 1);
  if (countdown & 0x80) countdown = 0;
  wr8(c, item + F::countdown, countdown);

  const u32 descriptor = rd32(c, item + F::descriptor);
  c.ebp = descriptor;
  const u16 id = rd16(c, descriptor + F::descriptor_id);
  c.eax = id;
  if (id == L::hidden_map_item_id) return recomp::guest_return(c);

  if (get(c, L::draw_list_overflow) != 0 || c.edi >= L::sprite_draw_list_limit ||
      static_cast<i32>(get(c, L::secondary_draw_list_end)) >= static_cast<i32>(L::secondary_draw_list_limit)) {
    put(c, L::draw_list_overflow, 1);
    return recomp::guest_return(c);
  }

  if (get(c, L::frame_parity) == 0) {
    if (is_pulsing<L>(id)) {
      c.eax = id;
      GUEST_CALL(c, L::cycle_pulsing_map_item, at<L>(cycle_pulse));
    } else {
      const u8 frame = static_cast<u8>(rd8(c, item + F::frame) + rd8(c, item + F::step));
      wr8(c, item + F::frame, frame);
      if (frame == 0 || frame == 4) wr8(c, item + F::step, 0);
    }
  }

  GUEST_CALL(c, L::tick_map_item_fuse, at<L>(fuse_tick));
  if (c.cf) return recomp::guest_return(c);

  const i32 view_x = static_cast<i32>(rd16(c, item + F::x) - rd32(c, L::camera_x.address));
  const i32 view_y = static_cast<i32>(rd16(c, item + F::y) - rd32(c, L::camera_y.address));
  const i32 width = static_cast<i32>(rd32(c, L::view_width.address));
  const i32 height = static_cast<i32>(rd32(c, L::view_height.address));
  if (view_x <= -VIEW_MARGIN || view_x >= width || view_y <= -VIEW_MARGIN || view_y >= height)
    return recomp::guest_return(c);
  const u32 entry = c.edi;
  wr16(c, entry + E::x, static_cast<u16>(view_x));
  wr16(c, entry + E::y, static_cast<u16>(view_y));

  const u16 image = rd16(c, descriptor + F::underlay);
  if (image != F::no_underlay) {
    push_all_registers(c);
    const bool shifted = image >= L::shifted_underlay_first && image < L::shifted_underlay_first + SHIFTED_UNDERLAYS;
    recomp::set_ax(c, static_cast<u16>(view_x + (shifted ? 2 : 0)));
    recomp::set_bx(c, static_cast<u16>(view_y));
    recomp::set_cx(c, image);
    CALL_SLOT(L, c, slot::draw_image, at<L>(underlay));
    pop_all_registers(c);
  }

  const u8 frame_number = static_cast<u8>(rd8(c, item + F::frame) + rd8(c, item + F::frame_base));
  const u16 sprite = static_cast<u16>(rd16(c, descriptor + F::descriptor_id) + frame_number);
  recomp::set_ax(c, sprite);
  if (sprite == L::unqueued_map_item_sprite) return recomp::guest_return(c);
  wr16(c, entry + E::sprite, sprite);

  if (get(c, L::territory_marker_mode) == 1 && rd16(c, descriptor + F::descriptor_id) == L::territory_marker_id) {
    if (!queue_territory_marker<L>(c, descriptor)) return;
  } else if (rd8(c, item + F::flags) & F::side_coloured) {
    if (!queue_side_coloured<L>(c, item, sprite)) return;
  } else {
    queue_plain(c, descriptor);
  }
  recomp::guest_return(c);
}

template <class L>
void spawn_marker_hit_effect(CpuState& c) {
  constexpr recomp::Routine self = L::spawn_marker_hit_effect;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::spawn_region_coloured_effect, return_point(self, 1));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(update_and_draw_map_items)
KOLV_FOR_BOTH_RELEASES(update_and_draw_map_item)
KOLV_FOR_BOTH_RELEASES(spawn_marker_hit_effect)

}  // namespace kolv
