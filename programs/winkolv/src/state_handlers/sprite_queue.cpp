// Queueing an object's picture: one entry of the sprite draw list by its
// state, direction and frame for most objects, a column for state 67, two
// entries for state 68, shifted pictures in mode 2, parts for objects in
// state 9 or mode 1, and a clip record behind a marker entry for an object
// that a structure or a fixed area hides in part.
#include "state_handlers/object_pass.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

// A state's picture for the object's direction, without its frame.
template <class L>
u16 state_direction_sprite(CpuState& c, u32 object, u8 state) {
  const u32 entry = L::state_sprite_table + 4 * state;
  return static_cast<u16>(rd16(c, entry) + rd8(c, object + 57) * rd8(c, entry + 2));
}

template <class L>
u16 state_sprite(CpuState& c, u32 object, u8 state) {
  return static_cast<u16>(state_direction_sprite<L>(c, object, state) + rd16(c, object + 50));
}

// The attribute word of an entry: the sprite flags in the low byte (bit 2
// is taken once and cleared), the negated height in the high byte.
template <class L>
u16 standard_attributes(CpuState& c, u32 object) {
  const u8 flags = rd8(c, object + 98);
  if (flags & 4) wr8(c, object + 98, flags & ~4);
  return static_cast<u16>(static_cast<u8>(-rd8(c, object + 115)) << 8 | (flags & 7));
}

template <class L>
bool draw_list_has_room(CpuState& c) {
  return static_cast<int32_t>(get(c, L::sprite_draw_list_end)) < static_cast<int32_t>(L::sprite_draw_list_limit);
}

template <class L>
void write_entry(CpuState& c, u16 x, u16 y, u16 sprite, u16 attributes) {
  const u32 entry = get(c, L::sprite_draw_list_end);
  wr16(c, entry, x);
  wr16(c, entry + 2, y);
  wr16(c, entry + 4, sprite);
  wr16(c, entry + 6, attributes);
  put(c, L::sprite_draw_list_end, entry + 8);
}

// The end of the routine: the saved ECX back, and return.
void leave(CpuState& c) {
  c.ecx = pop32(c);
  recomp::guest_return(c);
}

// Sprite numbers of the releases' sprite sets.
template <class L>
struct Sprites;
template <>
struct Sprites<Dos> {
  static constexpr u16 column = 5943, column_last = 5944, column_cap = 5945;
  static constexpr u16 mode2_base = 2412, mode2_state[3] = {2420, 2416, 2424};
};
template <>
struct Sprites<Win> {
  static constexpr u16 column = 6026, column_last = 6027, column_cap = 6028;
  static constexpr u16 mode2_base = 2423, mode2_state[3] = {2431, 2427, 2435};
};

// State 67: the object's own entry, then a column under it.
template <class L>
void column_layout(CpuState& c, u32 object, u32 entry) {
  wr16(c, entry + 4, state_sprite<L>(c, object, 67));
  wr16(c, entry + 6, standard_attributes<L>(c, object));
  put(c, L::sprite_draw_list_end, entry + 8);
  if (static_cast<int8_t>(rd8(c, object + 50)) < 2) return;
  // A count of 0 is no column; the column ends at the end of the list.
  const u16 count = rd16(c, object + 127);
  const u16 x = static_cast<u16>(get(c, L::sprite_anchor_x) - 2);
  u16 y = static_cast<u16>(get(c, L::sprite_anchor_y) + 8);
  const u16 attributes = static_cast<u16>(static_cast<u8>(-rd8(c, object + 115)) << 8);
  for (u32 left = count; left != 0 && draw_list_has_room<L>(c); --left, y += 4)
    write_entry<L>(c, x, y, left == 1 ? Sprites<L>::column_last : Sprites<L>::column, attributes);
  if ((rd8(c, object + 124) & 1) && draw_list_has_room<L>(c))
    write_entry<L>(c, x, y, Sprites<L>::column_cap, attributes);
}

// State 68: a base picture while the frame is low, and the object over it.
template <class L>
void state_68_layout(CpuState& c, u32 object, u16 x, u16 y) {
  const bool world_4 = get(c, L::sprite_world_type) == 4;
  const u16 anchor_y = static_cast<u16>(y + static_cast<int8_t>(rd8(c, object + 115)));
  put(c, L::sprite_anchor_x, x);
  put(c, L::sprite_anchor_y, anchor_y);
  const int16_t frame = static_cast<int16_t>(rd16(c, object + 50));
  // The Windows copy draws the base in the direction's first picture
  // whatever the frame; the DOS copy adds the frame.
  if (frame <= (world_4 ? 4 : 2)) {
    const u16 base = L::is_dos ? state_sprite<L>(c, object, 0) : state_direction_sprite<L>(c, object, 0);
    write_entry<L>(c, x, anchor_y, base, standard_attributes<L>(c, object));
  }
  if (!draw_list_has_room<L>(c)) return;
  const u16 sprite = static_cast<u16>(state_sprite<L>(c, object, 68) + (world_4 ? 0 : 18));
  write_entry<L>(c, x, static_cast<u16>(anchor_y - (frame < 7 ? 16 : 12)), sprite, rd8(c, object + 98));
}

// Mode 2: the picture by the object's step word +129, moved by a table.
template <class L>
u16 mode_2_sprite(CpuState& c, u32 object, u32 entry) {
  const u8 state = rd8(c, object + 53);
  const int16_t step = static_cast<int16_t>(rd16(c, object + 129));
  if (step == -1) return state_sprite<L>(c, object, state);
  const auto move = [&](int dx, int dy) {
    wr16(c, entry, static_cast<u16>(rd16(c, entry) + dx));
    wr16(c, entry + 2, static_cast<u16>(rd16(c, entry + 2) + dy));
  };
  const u16 near_sprite = static_cast<u16>(step + Sprites<L>::mode2_base);
  if (state >= 50 && state <= 52) {
    const u32 offsets = L::mode_2_offset_tables + 32 * (state - 50) + 4 * rd8(c, object + 57);
    move(static_cast<int16_t>(rd16(c, offsets)), static_cast<int16_t>(rd16(c, offsets + 2)));
    if (step >= 3) return static_cast<u16>(step + Sprites<L>::mode2_state[state - 50]);
    move(12, 12);
    return near_sprite;
  }
  if (step < 3) move(12, 8);
  return near_sprite;
}

// Steps on from the terrain test: the object's entries by its state and
// mode, or the hand-over to the parts.
template <class L>
void plain_path(CpuState& c, u32 object, u16 x, u16 y) {
  const u8 state = rd8(c, object + 53);
  if (state == 68) {
    state_68_layout<L>(c, object, x, y);
    return leave(c);
  }
  const u32 entry = get(c, L::sprite_draw_list_end);
  const u16 anchor_y = static_cast<u16>(y + static_cast<int8_t>(rd8(c, object + 115)));
  wr16(c, entry, x);
  wr16(c, entry + 2, anchor_y);
  put(c, L::sprite_anchor_x, x);
  put(c, L::sprite_anchor_y, anchor_y);
  recomp::set_ax(c, anchor_y);
  c.edi = entry + 4;
  recomp::set_bl(c, state);
  if (state == 9) return recomp::enter_guest_function(c, L::queue_multipart_sprites_body.address);
  if (state == 67) {
    column_layout<L>(c, object, entry);
    return leave(c);
  }
  if (state == 18) return leave(c);
  const u8 mode = rd8(c, object + 121);
  if (mode == 1) return recomp::enter_guest_function(c, L::queue_multipart_sprites_body.address);
  const u16 sprite = mode == 2 ? mode_2_sprite<L>(c, object, entry) : state_sprite<L>(c, object, state);
  wr16(c, entry + 4, sprite);
  wr16(c, entry + 6, standard_attributes<L>(c, object));
  put(c, L::sprite_draw_list_end, entry + 8);
  leave(c);
}

// The clip branch: the object behind a structure or a fixed area. Returns
// true when it ended the routine (the object finished, or a call came back
// elsewhere), false to go on with the plain path.
template <class L>
bool clip_branch(CpuState& c, u32 object, u16 x, u16 y, u32 return_base);

constexpr u8 clip_codes[] = {30, 31, 44, 62, 63, 64, 65, 66};
constexpr u8 clip_codes_kind_36[] = {48, 50, 47, 57, 58, 56};

template <class C>
bool contains(const C& codes, u8 code) {
  for (u8 k : codes)
    if (k == code) return true;
  return false;
}

}  // namespace

template <class L>
void queue_object_sprites(CpuState& c) {
  recomp::function_entry(c, L::queue_object_sprites);
  push32(c, c.ecx);
  queue_object_sprites_body<L>(c);
}

template <class L>
void queue_object_sprites_body(CpuState& c) {
  constexpr recomp::Routine self = L::queue_object_sprites_body;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  put(c, L::sprite_world_type, rd8(c, L::level_records + 240 * get(c, L::current_level_number) + 0x6e));
  put(c, L::working_point_y, get(c, L::working_point_y) & 0xFF00);
  GUEST_CALL(c, L::follow_terrain_depth, return_point(self, 1));
  if (c.cf) return leave(c);

  const u16 x = static_cast<u16>(rd16(c, object + 44) - get(c, L::camera_x));
  const u16 y = static_cast<u16>(rd16(c, object + 46) - get(c, L::camera_y));
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  if (static_cast<int16_t>(x) <= -32 || static_cast<int16_t>(x - 32) >= static_cast<int16_t>(get(c, L::view_width)))
    return leave(c);
  if (static_cast<int16_t>(y) <= -48 || static_cast<int16_t>(y - 32) >= static_cast<int16_t>(get(c, L::view_height)))
    return leave(c);
  if ((rd8(c, object + 103) & 4) == 0) return leave(c);
  if (get(c, L::sprite_lists_full) != 0 || !draw_list_has_room<L>(c) ||
      static_cast<int32_t>(get(c, L::sprite_clip_list_end)) >= static_cast<int32_t>(L::sprite_clip_list_limit)) {
    put(c, L::sprite_lists_full, 1);
    return leave(c);
  }

  const u8 terrain = rd8(c, rd32(c, object + 16)) & 0x7F;
  if (contains(clip_codes, terrain) || (rd8(c, object + 48) == 36 && contains(clip_codes_kind_36, terrain))) {
    if (clip_branch<L>(c, object, x, y, return_point(self, 2))) return;
  }
  plain_path<L>(c, object, x, y);
}

namespace {

// The clip line of a structure hit: below the structure's top edge the line
// is kept in +10 (mode 4), at or above it in +12 (mode 8).
template <class L>
void clip_at_structure(CpuState& c, u32 object, u32 record, u16 y) {
  const u32 structure = get(c, L::last_found_structure);
  const u32 type = L::structure_types + 74 * rd8(c, structure + 4);
  const bool kind_36 = rd8(c, object + 48) == 36;
  const u16 top = rd16(c, structure + 2);
  const u16 edge = static_cast<u16>(top - y - get(c, L::camera_y));
  u16 line;
  if (static_cast<int16_t>(edge) < 0) {
    wr8(c, record + 7, 5);
    put(c, L::working_point_y, (get(c, L::working_point_y) & 0xFF00) | 4);
    line = static_cast<u16>(top + rd16(c, type + (kind_36 ? 66 : 62)));
    wr16(c, record + 10, line);
  } else {
    wr8(c, record + 7, 9);
    put(c, L::working_point_y, (get(c, L::working_point_y) & 0xFF00) | 8);
    line = static_cast<u16>(top + rd16(c, type + (kind_36 ? 68 : 64)));
    wr16(c, record + 12, line);
  }
  put(c, L::working_point_z, line);
}

// The end of the clip branch with a clip found: objects drawn in parts go on
// with the clip left in the working point; the others get their record.
template <class L>
bool finish_clip(CpuState& c, u32 object, u32 record, u32 marker) {
  const u8 state = rd8(c, object + 53);
  if (state == 9 || state == 18 || rd8(c, object + 121) == 1) return false;
  wr16(c, record + 4, state_sprite<L>(c, object, state));
  const u8 flags = rd8(c, object + 98);
  wr8(c, record + 6, flags & 7);
  if (flags & 4) wr8(c, object + 98, flags & ~4);
  wr8(c, record + 8, 16);
  put(c, L::sprite_clip_list_end, get(c, L::sprite_clip_list_end) + 16);
  put(c, L::sprite_draw_list_end, marker + 8);
  c.edi = marker;
  leave(c);
  return true;
}

template <class L>
bool clip_branch(CpuState& c, u32 object, u16 x, u16 y, u32 return_address) {
  const u32 marker = get(c, L::sprite_draw_list_end);
  const u32 record = get(c, L::sprite_clip_list_end);
  wr16(c, marker + 6, 0xFFFF);
  wr16(c, marker + 4, record - L::sprite_clip_list);
  push32(c, marker);
  wr16(c, record, x);
  wr16(c, record + 2, y);
  put(c, L::sprite_anchor_x, x);
  put(c, L::sprite_anchor_y, y);
  put(c, L::probe_counter, 2);
  push32(c, x);
  push32(c, y);

  const bool kind_36 = rd8(c, object + 48) == 36;
  u16 probe_y = y;
  bool hit = false;
  for (;;) {
    const auto probe = [&](recomp::Routine finder, u32 call_site) {
      recomp::set_ax(c, x + get(c, L::camera_x));
      recomp::set_bx(c, probe_y + get(c, L::camera_y));
      c.edi = record;
      return recomp::call_guest(c, finder, call_site);
    };
    hit = false;
    if (kind_36) {
      GUEST_GO_ON_OR(probe(L::find_any_structure_at_point, return_address), true);
      hit = c.cf;
    }
    if (!hit) {
      GUEST_GO_ON_OR(probe(L::find_structure_at_point, return_address + 1), true);
      hit = c.cf;
    }
    c.ebp = object;
    if (hit) break;
    // After a miss the next probe looks lower when the last structure found
    // (by anyone) is of type 0.
    const u32 last = get(c, L::last_found_structure);
    if (static_cast<int32_t>(last) > 0 && rd8(c, last + 4) == 0) probe_y = static_cast<u16>(probe_y + 32);
    put(c, L::probe_counter, get(c, L::probe_counter) - 1);
    if (get(c, L::probe_counter) == 0) break;
    recomp::service_check(c);
  }

  if (hit) {
    clip_at_structure<L>(c, object, record, y);
  } else {
    recomp::set_ax(c, x);
    recomp::set_bx(c, probe_y);
    c.edi = record;
    GUEST_GO_ON_OR(recomp::call_guest(c, L::find_overlapping_fixed_area, return_address + 2), true);
    c.ebp = object;
    if (!c.cf) put(c, L::working_point_y, 0);
  }
  const bool clipped = hit || c.cf;
  c.esp += 8;  // the saved x and y
  c.edi = pop32(c);
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  return clipped && finish_clip<L>(c, object, record, marker);
}

}  // namespace

void queue_sprites_clip_entry(CpuState& c) {
  using L = Win;
  recomp::function_entry(c, L::queue_sprites_clip_entry);
  const u16 line = static_cast<u16>(rd16(c, c.edx + 2) + rd16(c, L::structure_types + c.eax + 62));
  const u32 record = c.edi;
  wr16(c, record + 10, line);
  put(c, L::working_point_z, line);
  // The branch's stack: the saved y and x above the marker entry.
  const u16 y = static_cast<u16>(pop32(c));
  const u16 x = static_cast<u16>(pop32(c));
  const u32 marker = pop32(c);
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  c.edi = marker;
  if (!finish_clip<L>(c, c.ebp, record, marker)) plain_path<L>(c, c.ebp, x, y);
}

template void queue_object_sprites<Dos>(CpuState&);
template void queue_object_sprites<Win>(CpuState&);
template void queue_object_sprites_body<Dos>(CpuState&);
template void queue_object_sprites_body<Win>(CpuState&);

}  // namespace kolv
