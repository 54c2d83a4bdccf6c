// The watch structure has no work of its own. While the local player owns
// it, every side's watch flag is set; 50 calls after the local player has
// taken it, the player's cue 9 plays once. In view it draws its image, the
// owner's marker, a sprite that rises and falls over eight frames (with a
// sound at the start of each cycle for the owning player), two lamps and a
// twelve-frame cycle; in view or not, its overlays follow its pool.
#include "object_drawing/watch_structure.h"

#include "object_drawing/structure_drawing.h"

namespace kolv {

using recomp::get;
using recomp::pop32;
using recomp::push32;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

namespace SR = StructureRecord;
using structure_drawing::draw_image;

constexpr u8 cue_delay = 50;
constexpr u16 unpowered_level = 0xFFFE;
constexpr u8 sprite_frames = 8;
constexpr u16 sprite_dx = 16;
constexpr u16 sprite_dy = static_cast<u16>(-18);
constexpr u16 sprite_entry_dy = 50;
constexpr u16 sprite_shading = 0xCE00;
constexpr u32 cycle_sound = 16;
constexpr u8 no_channel = 255;

enum Site : u32 {
  cue = 1,
  unpowered_image,
  base_image,
  player_type,
  marker,
  sprite_cycle,
  status_lamp,
  blink_lamp,
  cycle_animation,
  overlays,
  unpowered_overlays,
};

enum SpriteSite : u32 { owned_test = 1, on_screen, sound, sound_level };

// The owner's cue: armed when the local player's side is first seen owning
// the structure, played when the countdown runs out.
template <class L>
[[nodiscard]] bool follow_ownership(CpuState& c, u32 s, u8 owner) {
  if (owner == no_side) return true;
  const u8 flags = rd8(c, s + SR::flags);
  if ((owner & 3u) != get(c, L::local_player_side)) {
    wr8(c, s + SR::flags, flags & ~ownership_seen);
    return true;
  }
  if ((flags & ownership_seen) == 0) {
    wr8(c, s + SR::flags, flags | ownership_seen);
    wr8(c, s + SR::cue_countdown, cue_delay);
    return true;
  }
  const u8 countdown = rd8(c, s + SR::cue_countdown);
  if (countdown == 0) return true;
  wr8(c, s + SR::cue_countdown, countdown - 1u);
  if (countdown == 1) GUEST_CALL_OR(c, L::start_player_cue_9, return_point(L::update_watch_structure, cue), false);
  return true;
}

template <class L>
[[nodiscard]] bool draw_in_view(CpuState& c, u32 s, u8 owner) {
  constexpr recomp::Routine self = L::update_watch_structure;
  const u16 x = recomp::ax(c);
  const u16 y = recomp::bx(c);
  if (rd16(c, s + SR::pool_current) == 0) {
    // The unpowered image, with ESI at the image table during the draw.
    recomp::push_all_registers(c);
    c.esi = L::watch_image_table;
    recomp::set_cx(c, structure_drawing::pair_image<L>(c, L::watch_image_table, true));
    GUEST_GO_ON_OR(recomp::call_guest_indirect(c, rd32(c, L::render_driver_table + driver_slot::draw_image),
                                               return_point(self, unpowered_image)),
                   false);
    recomp::pop_all_registers(c);
    return true;
  }
  put(c, L::structure_view_x, x);
  put(c, L::structure_view_y, y);
  GUEST_CALL_OR(c, L::draw_watch_base_image, return_point(self, base_image), false);
  recomp::push_all_registers(c);
  if (owner < no_side) {
    c.ebx = rd8(c, L::side_player_type + owner);
    GUEST_GO_ON_OR(recomp::call_guest_indirect(c, rd32(c, L::player_routine_table + 4 * c.ebx),
                                               return_point(self, player_type)),
                   false);
    if (!draw_image<L>(c, get(c, L::watch_marker_image), get(c, L::structure_view_x),
                       static_cast<u16>(get(c, L::structure_view_y) + 32), return_point(self, marker)))
      return false;
  }
  recomp::pop_all_registers(c);
  c.edx = 0;
  GUEST_CALL_OR(c, L::draw_watch_sprite_cycle, return_point(self, sprite_cycle), false);
  GUEST_CALL_OR(c, L::draw_watch_status_lamp, return_point(self, status_lamp), false);
  GUEST_CALL_OR(c, L::draw_watch_blink_lamp, return_point(self, blink_lamp), false);
  GUEST_CALL_OR(c, L::draw_watch_cycle_animation, return_point(self, cycle_animation), false);
  return true;
}

// Sound effect 16 for the owning player at the start of each sprite cycle,
// panned by the structure's screen x.
template <class L>
[[nodiscard]] bool play_cycle_sound(CpuState& c, u32 s) {
  constexpr recomp::Routine self = L::draw_watch_sprite_cycle;
  push32(c, c.eax);
  push32(c, c.ebx);
  recomp::set_ax(c, rd16(c, s + SR::x));
  GUEST_CALL_OR(c, L::is_on_screen, return_point(self, on_screen), false);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  put(c, L::sound_effect_channel, no_channel);
  if (get(c, L::sound_effects_on) != 0) {
    recomp::push_all_registers(c);
    constexpr recomp::Routine play = L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win;
    // The effect number goes on the stack; the DOS copy finds it in EAX as well.
    c.eax = cycle_sound;
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, play, {cycle_sound}, return_point(self, sound)), false);
    put(c, L::sound_effect_channel, recomp::al(c));
    recomp::pop_all_registers(c);
  }
  push32(c, c.eax);
  recomp::set_al(c, get(c, L::sound_effect_channel));
  GUEST_CALL_OR(c, L::set_channel_sound_level, return_point(self, sound_level), false);
  c.eax = pop32(c);
  return true;
}

}  // namespace

template <class L>
void update_watch_structure(CpuState& c) {
  constexpr recomp::Routine self = L::update_watch_structure;
  recomp::function_entry(c, self);
  const u32 s = c.ebp;
  const u8 owner = structure_side(c, s);
  if (owner == get(c, L::local_player_side))
    for (u32 side = 0; side < 4; ++side) wr8(c, L::watch_side_flags + side, 1);
  if (!follow_ownership<L>(c, s, owner)) return;
  recomp::set_ax(c, rd16(c, s + SR::x) - get(c, L::camera_x));
  recomp::set_bx(c, rd16(c, s + SR::y) - get(c, L::camera_y));
  if (structure_drawing::in_view<L>(c, recomp::ax(c), recomp::bx(c), -64, -48) && !draw_in_view<L>(c, s, owner))
    return;
  c.edi = rd32(c, s + SR::extra_pointer);
  recomp::set_bx(c, rd16(c, s + SR::pool_current));
  if (rd16(c, s + SR::pool_current) == 0) {
    recomp::set_ax(c, unpowered_level);
    GUEST_CALL(c, L::run_structure_overlays, return_point(self, unpowered_overlays));
  } else {
    recomp::set_ax(c, rd16(c, s + SR::pool_full) - rd16(c, s + SR::pool_current));
    GUEST_CALL(c, L::run_structure_overlays, return_point(self, overlays));
  }
  recomp::guest_return(c);
}

namespace {

// The sprite-store block: one draw-list entry at EDI for the sprite of
// `frame` at (x, y + 50) with the shading and DL, the list end past it.
template <class L>
void store_watch_sprite(CpuState& c, u32 frame, u16 x, u16 y) {
  wr16(c, c.edi, x);
  wr16(c, c.edi + 2, static_cast<u16>(y + sprite_entry_dy));
  wr16(c, c.edi + 4, static_cast<u16>(L::watch_sprite_image + frame));
  wr16(c, c.edi + 6, static_cast<u16>(sprite_shading | (c.edx & 0xFFu)));
  put(c, L::sprite_draw_list_end, c.edi + 8);
}

// After the sprite: the frame steps on for an owned structure in good
// repair on every second frame, with the sound when the cycle wraps for the
// local side. Says whether the routine goes on.
template <class L>
[[nodiscard]] bool step_watch_sprite(CpuState& c, recomp::Routine self, u32 s) {
  GUEST_CALL_OR(c, L::structure_region_is_owned, return_point(self, owned_test), false);
  if (c.cf != 0 && structure_drawing::pool_above_threshold(c, s, 4) && get(c, L::alternate_frame_flag) != 0) {
    const u8 next = (rd8(c, s + SR::sprite_frame) + 1u) & (sprite_frames - 1u);
    wr8(c, s + SR::sprite_frame, next);
    if (next == 0 && structure_side(c, s) == get(c, L::local_player_side) && get(c, L::sound_effects_on) != 0 &&
        !play_cycle_sound<L>(c, s))
      return false;
  }
  return true;
}

}  // namespace

template <class L>
void draw_watch_sprite_cycle(CpuState& c) {
  constexpr recomp::Routine self = L::draw_watch_sprite_cycle;
  recomp::function_entry(c, self);
  const u32 s = c.ebp;
  push32(c, c.eax);
  push32(c, c.ebx);
  push32(c, c.edx);
  const u8 frame = rd8(c, s + SR::sprite_frame);
  const u16 x = static_cast<u16>(recomp::ax(c) + sprite_dx);
  const u16 lift = static_cast<u16>(static_cast<i8>(rd8(c, L::watch_lift_table + frame)));
  const u16 y = static_cast<u16>(recomp::bx(c) + sprite_dy + lift);
  recomp::set_si(c, x);
  recomp::set_di(c, y);
  if (get(c, L::draw_list_full_flag) != 0 ||
      static_cast<i32>(get(c, L::sprite_draw_list_end)) >= static_cast<i32>(L::sprite_draw_list_limit) ||
      static_cast<i32>(get(c, L::sprite_part_area_end)) >= static_cast<i32>(L::sprite_part_area_limit)) {
    put(c, L::draw_list_full_flag, 1);
  } else {
    c.edi = get(c, L::sprite_draw_list_end);
    store_watch_sprite<L>(c, frame, x, y);
  }
  if (!step_watch_sprite<L>(c, self, s)) return;
  c.edx = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  recomp::guest_return(c);
}

// One byte into the sprite store's load of the list end: the bytes read as
// CMP EAX with that global's address, and the block stores the sprite at
// the caller's EDI with AX, BX as the position. What the routine keeps on
// the guest stack at that point lies above the return address: the frame,
// then the saved EDX, EBX and EAX, which the way out restores and removes.
void watch_sprite_inside_store(CpuState& c) {
  using L = Win;
  constexpr recomp::Routine self = L::watch_sprite_inside_store;
  recomp::function_entry(c, self);
  recomp::set_compare_flags(c, c.eax, L::sprite_draw_list_end.address, 4);
  const u32 frame = rd32(c, c.esp + 4);
  store_watch_sprite<L>(c, frame, recomp::ax(c), recomp::bx(c));
  if (!step_watch_sprite<L>(c, self, c.ebp)) return;
  c.edx = rd32(c, c.esp + 8);
  c.ebx = rd32(c, c.esp + 12);
  c.eax = rd32(c, c.esp + 16);
  recomp::guest_return(c, 16);
}

KOLV_FOR_BOTH_RELEASES(update_watch_structure)
KOLV_FOR_BOTH_RELEASES(draw_watch_sprite_cycle)

}  // namespace kolv
