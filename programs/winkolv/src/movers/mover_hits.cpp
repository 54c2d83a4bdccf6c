// Movers struck by impacts and shots: a struck mover's slot is freed at
// once, without its event routine or a follow-up mover, and the spot gets
// two sounds when in view and one effect with the mover's image.
#include <optional>

#include "effects/effect_kinds.h"
#include "movers/mover_hits.h"
#include "movers/mover_record.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;

// Searches the mover pool for records near the point in AX and BX, frees those that are struck and
// hands each one's position and image on to the sound and effect routine. An impact goes through
// the whole pool, while a shot stops at its first strike and reports it in CF. Both entry points
// save all registers around the shared search, so callers get their own values back.
inline constexpr u16 impact_reach = 24;
inline constexpr u16 shot_reach = 16;
inline constexpr u8 unstruck_mode = 6;
inline constexpr u8 unstruck_states = 0x30;
inline constexpr u8 struck_state = 0x10;
inline constexpr u8 no_images = 0;
inline constexpr u8 shot_proof_images = 255;
inline constexpr u32 hit_sounds[] = {7, 115};
inline constexpr u8 effect_flags = 12;
inline constexpr u16 effect_offset_x = 160;
inline constexpr u16 effect_offset_y = 92;

// Refuses free slots, movers whose delay is still running and those in an excluded mode or state.
// An image count of 0 rules out every strike, and 255 rules out shots but not impacts.
bool can_be_struck(CpuState& c, u32 m, bool by_shot) {
  const u8 images = rd8(c, m + Mover::kind_byte_3);
  return rd16(c, m + Mover::x) != free_record && rd8(c, m + Mover::delay) == 0 &&
         (rd8(c, m + Mover::state_flags) & unstruck_states) == 0 && rd8(c, m + Mover::mode) != unstruck_mode &&
         images != no_images && !(by_shot && images == shot_proof_images);
}

// Ends the movers near (AX, BX), or the first of them for a shot; each
// strike moves the test point to the struck mover. Whether one was struck,
// or nothing when a call came back elsewhere.
template <class L>
[[nodiscard]] std::optional<bool> strike_near(CpuState& c, recomp::Routine self, bool by_shot) {
  // The reach is a square and includes its edge: an impact strikes at a distance of 24 on either
  // axis but not at 25. As the point moves, strikes can chain in slot order: from x 100 a mover at
  // 120 is struck, then a later slot at 140.
  const u16 reach = by_shot ? shot_reach : impact_reach;
  c.esi = L::mover_pool;
  for (c.ecx = MOVER_COUNT; c.ecx != 0; --c.ecx, c.esi += MOVER_RECORD_SIZE) {
    const u32 m = c.esi;
    if (!can_be_struck(c, m, by_shot) || coordinate_distance(rd16(c, m + Mover::x), recomp::ax(c)) > reach ||
        coordinate_distance(rd16(c, m + Mover::y), recomp::bx(c)) > reach) {
      recomp::service_check(c);
      continue;
    }
    // ECX holds the loop count, but CX is about to carry the image number.
    recomp::push32(c, c.ecx);
    wr8(c, m + Mover::frame, 0);
    wr8(c, m + Mover::flags, 0);
    wr8(c, m + Mover::state_flags, struck_state);
    wr8(c, m + Mover::countdown, 0);
    recomp::set_ax(c, rd16(c, m + Mover::x));
    wr16(c, m + Mover::x, free_record);
    recomp::set_bx(c, rd16(c, m + Mover::y));
    const u16 image = rd16(c, m + Mover::image);
    // A negative image number is passed on as its magnitude, so 0xFFF0 becomes 16.
    recomp::set_cx(c, (image & 0x8000) ? static_cast<u16>(-image) : image);
    c.edx = rd8(c, m + Mover::frames);
    if (!recomp::call_guest(c, L::play_mover_hit_effects, recomp::return_point(self, 1))) return std::nullopt;
    c.ecx = recomp::pop32(c);
    if (by_shot) return true;
  }
  return false;
}

}  // namespace

template <class L>
void hit_movers_near_point(CpuState& c) {
  constexpr recomp::Routine self = L::hit_movers_near_point;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  if (!strike_near<L>(c, self, false)) return;
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void hit_one_mover_near_point(CpuState& c) {
  constexpr recomp::Routine self = L::hit_one_mover_near_point;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const std::optional<bool> struck = strike_near<L>(c, self, true);
  if (!struck) return;
  recomp::pop_all_registers(c);
  // Set after the registers are restored, CF is the one answer the caller gets.
  c.cf = *struck;
  recomp::guest_return(c);
}

template <class L>
void play_mover_hit_effects(CpuState& c) {
  constexpr recomp::Routine self = L::play_mover_hit_effects;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::is_on_screen, recomp::return_point(self, 1));
  if (!c.cf) {
    // Each sound uses two return points, 2 and 3, then 4 and 5. The effect call below is fixed at
    // 6, so a third sound would collide with it.
    u32 site = 2;
    for (const u32 sound : hit_sounds) {
      // AL is overwritten with the sound channel, and AX still has to supply the x of the effect.
      recomp::push32(c, c.eax);
      if (!effect_kinds::request_sound<L>(c, sound, recomp::return_point(self, site++))) return;
      recomp::set_al(c, get(c, L::last_sound_channel));
      GUEST_CALL(c, L::set_channel_sound_level, recomp::return_point(self, site++));
      c.eax = recomp::pop32(c);
    }
  }
  recomp::push_all_registers(c);
  put(c, L::effect_param_anim_delay, 0);
  put(c, L::effect_param_flags, effect_flags);
  put(c, L::effect_param_draw_flags, 0);
  put(c, L::effect_param_last_frame, 0);
  // The image must be stored before ECX is reused on the next line.
  put(c, L::effect_param_image, recomp::cx(c));
  c.ecx = 1;
  c.eax -= effect_offset_x;
  c.ebx -= effect_offset_y;
  put(c, L::effect_point_x, recomp::ax(c));
  put(c, L::effect_point_y, recomp::bx(c));
  GUEST_CALL(c, L::spawn_area_hit_debris, recomp::return_point(self, 6));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(hit_movers_near_point)
KOLV_FOR_BOTH_RELEASES(hit_one_mover_near_point)
KOLV_FOR_BOTH_RELEASES(play_mover_hit_effects)

}  // namespace kolv
