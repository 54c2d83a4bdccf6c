// Sunken objects. The picture of a sunken object is one composite entry:
// its parts are moved down by the depth and cut off at the usual foot line;
// the states 67 and 68 have pictures of several parts.
#include "effects/sunken_objects.h"

#include "effects/draw_list.h"
#include "effects/effect_kinds.h"
#include "effects/object_fields.h"

namespace kolv {
namespace {

using recomp::return_point;
using recomp::rd16;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;
using Part = SpriteDrawPart;

inline constexpr u8 overlay_state = 67;
inline constexpr u8 rising_state = 68;
inline constexpr u8 city_world = 4;
inline constexpr u8 volcanic_world = 1;
inline constexpr u8 sinking_orders_world = 3;
// A depth of 16 or more counts as out of sight. Only depths 1 to 15 reach the drawing from
// step_object_terrain_depth, so `deep - depth` stays between 1 and 15 there.
inline constexpr u8 deep = 16;
// As a signed byte this is -1, which would pass the `< 9` test on labels, so it has to be ruled
// out separately.
inline constexpr u8 no_label = 255;
inline constexpr u32 level_record_size = 240;
inline constexpr u32 level_world_type = 110;
inline constexpr u8 deep_terrain_mover_type = 25;

// The world type of the current level.
template <class L>
u8 current_level_world(CpuState& c) {
  return rd8(c, L::level_records + level_record_size * get(c, L::current_level_number) + level_world_type);
}

// The picture of a state: the entry's base, plus its step times the
// direction value (an 8-bit product), plus `frame`.
template <class L>
u16 state_image(CpuState& c, u8 state, u8 direction, u16 frame) {
  // An entry is four bytes: a 16-bit base image, then the step in byte 2. With base 100, step 10,
  // direction 2 and frame 3 the result is 123.
  const u32 entry = L::state_sprite_table + 4u * state;
  return static_cast<u16>(rd16(c, entry) + rd8(c, entry + 2) * direction + frame);
}

// The object's colour byte; `take` clears bit 2 of its flags afterwards.
u8 object_colour(CpuState& c, u32 object, bool take) {
  // The flags are read before the clearing, so the taking call still returns bit 2 and later calls
  // for the same object don't: flags 13 give 5 and leave 9.
  const u8 flags = rd8(c, object + ObjectRecord::flags98);
  if (take) wr8(c, object + ObjectRecord::flags98, flags & ~4u);
  return flags & 7u;
}

// Writes the next part at the part area's end and moves the end on.
template <class L>
u32 next_part(CpuState& c, u16 x, u16 y, u16 image, u8 colour, u8 flags) {
  // There is no limit check here; add_sunken_object_sprite reserves the room beforehand through
  // parts_needed. A part flagged bottom_from_height also needs its height, which the caller stores
  // through the returned address.
  const u32 p = get(c, L::sprite_part_area_end);
  wr16(c, p + Part::x, x);
  wr16(c, p + Part::y, y);
  wr16(c, p + Part::image, image);
  wr8(c, p + Part::colour, colour);
  wr8(c, p + Part::flags, flags);
  put(c, L::sprite_part_area_end, p + Part::size);
  return p;
}

// How many parts the object's picture takes.
template <class L>
u32 parts_needed(CpuState& c, u32 object, u8 state) {
  // This count must match what draw_rising writes: the same world variable, the same signed frame
  // counter and the same thresholds.
  if (state == rising_state) {
    const u8 t1 = get(c, L::sprite_world_type) == city_world ? 5 : 3;
    return static_cast<i16>(rd16(c, object + ObjectRecord::frame_counter)) < t1 ? 2 : 1;
  }
  if (state != overlay_state || rd8(c, object + EffectObject::overlay_count) == 0) return 1;
  const u8 label = rd8(c, object + EffectObject::overlay_label);
  const bool labelled = label != no_label && static_cast<i8>(label) < 9;
  const bool closed = (rd8(c, object + EffectObject::overlay_flags) & 1u) != 0;
  // A count of 3 with label 4 and the closing flag set needs 1 + 3 + 1 + 1 = 6 parts. Any part
  // added to draw_overlaid must be counted here too, or the limit check lets the part area
  // overrun.
  return 1u + rd16(c, object + EffectObject::overlay_count) + (labelled ? 1 : 0) + (closed ? 1 : 0);
}

// Up to frame t1 the picture is two parts, the sunken picture of state 0 and the state's own
// picture; after that only the second is left. The second is neither lowered by the depth nor
// shortened.
template <class L>
void draw_rising(CpuState& c, u32 object, i16 sx, i16 sy, u8 depth) {
  const bool city = get(c, L::sprite_world_type) == city_world;
  const i16 t1 = city ? 5 : 3;
  const i16 t2 = city ? 7 : 5;
  const i16 f = static_cast<i16>(rd16(c, object + ObjectRecord::frame_counter));
  if (f < t1) {
    const u32 p = next_part<L>(c, sx, sy + depth, state_image<L>(c, 0, 4, 0), object_colour(c, object, true),
                               part_flags::bottom_from_height);
    // The height shrinks by as much as the top moves down, so the foot stays put: at depth 5 the
    // part starts at sy + 5 and is 11 high, ending at sy + 16.
    wr8(c, p + Part::height, deep - depth);
    put(c, L::sprite_anchor_x, sx);
    put(c, L::sprite_anchor_y, sy);
  }
  // In the city world frames 0 to 4 give sy - 16 to sy - 8 in steps of 2, frames 5 and 6 give sy -
  // 16 again, and from frame 7 on it is sy. Elsewhere the changes come at frames 3 and 5.
  const i16 y = f < t1 ? static_cast<i16>(sy + 2 * f - 16) : f < t2 ? static_cast<i16>(sy - 16) : sy;
  const u16 image = static_cast<u16>(
      state_image<L>(c, rising_state, rd8(c, object + ObjectRecord::direction), static_cast<u16>(f)) +
      (current_level_world<L>(c) == city_world ? 0 : 18));
  const u32 p = next_part<L>(c, sx, y, image, object_colour(c, object, false),
                             part_flags::last | part_flags::bottom_from_height);
  wr8(c, p + Part::height, 32);
}

// The world type is stored first because the choice of label images below reads it back. Exactly
// one part may end up with the `last` flag, and which one depends on the overlay count and the
// closing flag.
template <class L>
void draw_overlaid(CpuState& c, u32 object, i16 sx, i16 sy, u8 depth) {
  put(c, L::sprite_world_type, current_level_world<L>(c));
  const u16 image = state_image<L>(c, overlay_state, rd8(c, object + ObjectRecord::direction),
                                   rd16(c, object + ObjectRecord::frame_counter));
  const u32 main = next_part<L>(c, sx, sy + depth, image, object_colour(c, object, true),
                                part_flags::bottom_from_height);
  wr8(c, main + Part::height, deep - depth);
  put(c, L::sprite_anchor_x, sx);
  put(c, L::sprite_anchor_y, sy + depth);
  if (rd8(c, object + EffectObject::overlay_count) == 0) {
    // Nothing follows the main part, so it becomes the last one after all.
    wr8(c, main + Part::flags, part_flags::last | part_flags::bottom_from_height);
    return;
  }
  const u16 ox = static_cast<u16>(sx - 2);
  u16 oy = static_cast<u16>(sy + depth + 8);
  const u8 label = rd8(c, object + EffectObject::overlay_label);
  const u16 label_base = get(c, L::sprite_world_type) == volcanic_world ? L::overlay_label_base_volcanic
                                                                          : L::overlay_label_base;
  u32 last = main;
  // Each overlay part lies 4 lower than the one before: a count of 3 puts them at oy, oy + 4 and
  // oy + 8. The label is written just before the final overlay part, so that part still ends the
  // list.
  for (u32 k = rd16(c, object + EffectObject::overlay_count); k >= 1; --k) {
    recomp::service_check(c);
    if (k == 1 && label != no_label && static_cast<i8>(label) < 9)
      next_part<L>(c, ox, oy + 1, static_cast<u16>(label + label_base), 0, part_flags::restore_bottom);
    last = next_part<L>(c, ox, oy, k > 1 ? L::overlay_image : L::overlay_last_image, object_colour(c, object, false),
                        static_cast<u8>(part_flags::restore_bottom | (k == 1 ? part_flags::last : 0)));
    oy = static_cast<u16>(oy + 4);
  }
  if ((rd8(c, object + EffectObject::overlay_flags) & 1u) != 0) {
    // The closing part takes over the `last` flag. By now oy is already one step below the final
    // overlay part.
    wr8(c, last + Part::flags, rd8(c, last + Part::flags) & ~part_flags::last);
    const u32 marker = next_part<L>(c, ox, oy, L::overlay_closing_image, 0, part_flags::last | part_flags::bottom_line);
    // Adding the camera's y back turns the screen position into a level position, 16 below the
    // closing part's top.
    wr16(c, marker + Part::bottom_line, get(c, L::camera_y) + oy + 16u);
  }
}

}  // namespace

// Expects the object in EBP. The idle draw comes before the visibility test, so an object off the
// screen can change state too.
template <class L>
void add_sunken_object_sprite(CpuState& c) {
  constexpr recomp::Routine self = L::add_sunken_object_sprite;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  const u32 esi = c.esi;
  const u32 edi = c.edi;
  // Now and then an object standing in the ground goes idle.
  recomp::set_bx(c, 1);
  // States 0 and 1 draw from a range about a quarter the size, so the two values that matter come
  // up more often.
  recomp::set_cx(c, rd8(c, object + ObjectRecord::state) <= 1 ? 1023 : 4095);
  GUEST_CALL(c, L::random_between, return_point(self, 1));
  // The drawn number is kept aside because the first call may change AX; at most one of the two
  // calls is made.
  const u16 v = recomp::ax(c);
  if (v == 1) GUEST_CALL(c, L::init_object_state_from_level_b, return_point(self, 2));
  if (v == 2) GUEST_CALL(c, L::init_object_state_from_level_a, return_point(self, 3));
  c.esi = esi;
  c.edi = edi;
  const i16 sx = static_cast<i16>(rd16(c, object + ObjectRecord::x) - get(c, L::camera_x));
  const i16 sy = static_cast<i16>(rd16(c, object + ObjectRecord::y) - get(c, L::camera_y));
  // Signed 16-bit positions let an object partly off the left or top edge still be drawn: sx may
  // run from -31 to view_width + 31, sy from -47 to view_height + 31.
  if (sx <= -32 || static_cast<i16>(sx - 32) >= static_cast<i16>(get(c, L::view_width)) || sy <= -48 ||
      static_cast<i16>(sy - 32) >= static_cast<i16>(get(c, L::view_height)))
    return recomp::guest_return(c);
  // Read only now, since the idle calls above may have changed it.
  const u8 state = rd8(c, object + ObjectRecord::state);
  const u32 entry = get(c, L::sprite_draw_list_end);
  const u32 parts = get(c, L::sprite_part_area_end);
  // Both areas are checked before anything is written, so a picture without enough room is dropped
  // whole.
  if (entry >= L::sprite_draw_list_limit ||
      parts + parts_needed<L>(c, object, state) * Part::size > L::sprite_part_area_limit)
    return recomp::guest_return(c);
  wr16(c, entry + SpriteDrawEntry::attributes, composite_entry);
  // The composite entry holds the byte offset of its first part, taken from the part area's end as
  // it was before any part was added.
  wr16(c, entry + SpriteDrawEntry::image, parts - L::sprite_part_area);
  const u8 depth = rd8(c, object + EffectObject::terrain_depth);
  if (state == rising_state) {
    draw_rising<L>(c, object, sx, sy, depth);
  } else if (state == overlay_state) {
    draw_overlaid<L>(c, object, sx, sy, depth);
  } else {
    const u16 image = state_image<L>(c, state, rd8(c, object + ObjectRecord::direction),
                                     rd16(c, object + ObjectRecord::frame_counter));
    const u32 p = next_part<L>(c, sx, sy + depth, image, object_colour(c, object, true),
                               part_flags::last | part_flags::bottom_from_height);
    wr8(c, p + Part::height, deep - depth);
  }
  // The entry joins the list only once all its parts are written.
  put(c, L::sprite_draw_list_end, entry + SpriteDrawEntry::size);
  recomp::guest_return(c);
}

// Carry is the answer to the caller: clear when effects are suspended or the depth is 0, set when
// the object is sunk, whether or not a picture was added.
template <class L>
void step_object_terrain_depth(CpuState& c) {
  constexpr recomp::Routine self = L::step_object_terrain_depth;
  recomp::function_entry(c, self);
  if (get(c, L::terrain_effects_suspended) != 0) {
    c.cf = 0;
    return recomp::guest_return(c);
  }
  const u32 object = c.ebp;
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  recomp::push32(c, c.esi);
  recomp::set_ax(c, rd16(c, object + ObjectRecord::x) + 5u);
  recomp::set_bx(c, rd16(c, object + ObjectRecord::y) + 11u);
  GUEST_CALL(c, L::tile_cell_address, return_point(self, 1));
  // ESI holds the cell's address from the call, so the code must be read before the pops bring the
  // caller's ESI back.
  const u8 code = rd8(c, c.esi + effect_kinds::terrain_layer_offset) & effect_kinds::terrain_code_mask;
  c.esi = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  const u8 target = rd8(c, L::terrain_depth_classes + code);
  c.edx = target;
  u8 depth = rd8(c, object + EffectObject::terrain_depth);
  // One step a call towards the target: from depth 5 with target 8 it takes three calls. Both
  // values are compared as signed bytes.
  if (static_cast<i8>(target) > static_cast<i8>(depth)) ++depth;
  else if (static_cast<i8>(target) < static_cast<i8>(depth)) --depth;
  wr8(c, object + EffectObject::terrain_depth, depth);
  if (depth >= deep) {
    GUEST_CALL(c, L::spawn_deep_terrain_mover, return_point(self, 2));
    c.cf = 1;
    return recomp::guest_return(c);
  }
  if (depth == 0) {
    c.cf = 0;
    return recomp::guest_return(c);
  }
  // Carry set by this call means that the orders ran, and the picture is then left out.
  GUEST_CALL(c, L::run_sinking_orders_in_world_3, return_point(self, 3));
  if (!c.cf) GUEST_CALL(c, L::add_sunken_object_sprite, return_point(self, 4));
  c.cf = 1;
  recomp::guest_return(c);
}

// Called for each step an object spends deep, but a mover is created only when the low six bits of
// the random number are 0, one value in 64. All registers are restored, so the caller's EBP
// survives.
template <class L>
void spawn_deep_terrain_mover(CpuState& c) {
  constexpr recomp::Routine self = L::spawn_deep_terrain_mover;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::random_next, return_point(self, 1));
  if ((recomp::ax(c) & 63u) == 0) {
    recomp::set_ax(c, rd16(c, c.ebp + ObjectRecord::x));
    recomp::set_bx(c, rd16(c, c.ebp + ObjectRecord::y) - 16u);
    put(c, L::working_point_x, 0);
    put(c, L::working_point_y, 0);
    // Only the low byte of working_point_z is written.
    wr8(c, L::working_point_z.address, 16);
    c.ecx = deep_terrain_mover_type;
    recomp::set_dx(c, 0xFF02);
    c.esi = 0xFFFFFFFFu;
    c.edi = 0xFFFFFFFFu;
    GUEST_CALL(c, L::create_mover, return_point(self, 2));
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// The flag is 1 only while step_object_orders runs, which gets the object in EDI instead of EBP.
// Carry is set last, from the world test made beforehand, so nothing the orders do to it reaches
// the caller.
template <class L>
void run_sinking_orders_in_world_3(CpuState& c) {
  constexpr recomp::Routine self = L::run_sinking_orders_in_world_3;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const bool sinking_world = current_level_world<L>(c) == sinking_orders_world;
  if (sinking_world) {
    put(c, L::sinking_orders_flag, 1);
    recomp::push32(c, c.edi);
    c.edi = c.ebp;
    GUEST_CALL(c, L::step_object_orders, return_point(self, 1));
    c.edi = recomp::pop32(c);
    put(c, L::sinking_orders_flag, 0);
  }
  recomp::pop_all_registers(c);
  c.cf = sinking_world ? 1 : 0;
  recomp::guest_return(c);
}

// The templates are defined in this source file, so other files can link only to the versions
// instantiated here; a new public template needs its own line.
KOLV_FOR_BOTH_RELEASES(step_object_terrain_depth)
KOLV_FOR_BOTH_RELEASES(add_sunken_object_sprite)
KOLV_FOR_BOTH_RELEASES(spawn_deep_terrain_mover)
KOLV_FOR_BOTH_RELEASES(run_sinking_orders_in_world_3)

}  // namespace kolv
