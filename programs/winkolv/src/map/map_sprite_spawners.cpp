// The spawners of the fixed kinds of map sprite. Three of them make a
// rising chain: a stage that ends at its rise limit hands its first image
// and origin to its routine, which starts the next stage there.
#include "map/map_sprite.h"

namespace kolv {
namespace {

// The spawn parameter words and the handoff mode of one spawn.
struct SpawnWords {
  u16 first, delay, count, rise;
};

template <class L>
void set_words(CpuState& c, SpawnWords w) {
  put(c, L::working_point_x, w.first);
  put(c, L::working_point_y, w.delay);
  put(c, L::working_point_z, w.count);
  put(c, L::working_point_w, w.rise);
}

inline constexpr u16 for_ever = 0xFFFF;  // a frame count of -1: one image for ever
inline constexpr u8 duplicate_test = 1;
inline constexpr u8 handed_origin = 2;
inline constexpr u16 chain_registers_cx = 0xEC7F;  // shading 0xEC, routine at the end
inline constexpr u16 chain_registers_dx = 0x101;   // one frame per step, rise count from 1

// A random variant 0-3 from the second stream, AX kept.
template <class L>
[[nodiscard]] bool random_variant(CpuState& c, recomp::Routine self, u32 site, u16& variant) {
  const u32 saved = c.eax;
  GUEST_CALL_OR(c, L::random_second_stream, recomp::return_point(self, site), false);
  variant = recomp::ax(c) & 3;
  c.eax = saved;
  return true;
}

// The spawn of a spawner that saved every register: the registers come
// back, the spawn's carry goes on to the caller.
template <class L>
void spawn_and_restore(CpuState& c, recomp::Routine self, u32 site) {
  GUEST_CALL(c, L::spawn_map_sprite, recomp::return_point(self, site));
  const u8 carry = c.cf;
  recomp::pop_all_registers(c);
  c.cf = carry;
  recomp::guest_return(c);
}

// The first stage of the chain, and the DOS copy's twin of it.
template <class L>
void spawn_chain_start(CpuState& c, recomp::Routine self, bool clear_upper) {
  recomp::push_all_registers(c);
  if (clear_upper) {
    c.eax &= 0xFFFF, c.ebx &= 0xFFFF;
    c.ecx = 0, c.edx = chain_registers_dx;
  }
  u16 variant = 0;
  if (!random_variant<L>(c, self, 1, variant)) return;
  set_words<L>(c, {static_cast<u16>(L::rising_sprite_image + variant), 1, for_ever, 10});
  recomp::set_cx(c, chain_registers_cx);
  recomp::set_dx(c, chain_registers_dx);
  recomp::set_bx(c, recomp::bx(c) + 24);
  put(c, L::parameter_dword, L::spawn_chain_stage_two.address);
  put(c, L::map_sprite_handoff_mode, duplicate_test);
  spawn_and_restore<L>(c, self, 2);
}

}  // namespace

template <class L>
void spawn_four_frame_map_sprite(CpuState& c) {
  constexpr recomp::Routine self = L::spawn_four_frame_map_sprite;
  recomp::function_entry(c, self);
  recomp::set_cx(c, 0);
  recomp::set_dx(c, 2);
  set_words<L>(c, {static_cast<u16>(L::four_frame_sprite_image), 0, 4, 0});
  GUEST_CALL(c, L::spawn_map_sprite, recomp::return_point(self, 1));
  recomp::guest_return(c);
}

void spawn_raised_rising_map_sprite(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::spawn_raised_rising_map_sprite;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  recomp::set_dx(c, 2);
  u16 variant = 0;
  if (!random_variant<L>(c, self, 1, variant)) return;
  set_words<L>(c, {static_cast<u16>(L::raised_sprite_image + variant), 1, for_ever, 10});
  recomp::set_cx(c, 0x4000);
  recomp::set_bx(c, recomp::bx(c) - 64);
  put(c, L::map_sprite_handoff_mode, duplicate_test);
  spawn_and_restore<L>(c, self, 2);
}

template <class L>
void spawn_random_map_sprite(CpuState& c) {
  recomp::function_entry(c, L::spawn_random_map_sprite);
  spawn_chain_start<L>(c, L::spawn_random_map_sprite, true);
}

void spawn_random_map_sprite_alt(CpuState& c) {
  recomp::function_entry(c, Dos::spawn_random_map_sprite_alt);
  spawn_chain_start<Dos>(c, Dos::spawn_random_map_sprite_alt, false);
}

template <class L>
void spawn_chain_stage_two(CpuState& c) {
  constexpr recomp::Routine self = L::spawn_chain_stage_two;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  recomp::set_ax(c, recomp::ax(c) - 8);
  recomp::set_bx(c, recomp::bx(c) - 16);
  recomp::set_cx(c, chain_registers_cx);
  recomp::set_dx(c, chain_registers_dx);
  const u16 handed = recomp::rd16(c, L::map_sprite_handoff + SpriteHandoff::first_image);
  set_words<L>(c, {static_cast<u16>(handed - L::rising_sprite_image + L::raised_sprite_image), 0, for_ever, 4});
  put(c, L::parameter_dword, L::spawn_chain_stage_three.address);
  put(c, L::map_sprite_handoff_mode, handed_origin);
  spawn_and_restore<L>(c, self, 1);
}

template <class L>
void spawn_chain_stage_three(CpuState& c) {
  constexpr recomp::Routine self = L::spawn_chain_stage_three;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u8 rise_start = recomp::dl(c);
  recomp::set_ch(c, 0xE2);
  recomp::set_dh(c, rise_start);
  recomp::set_dl(c, 1);
  set_words<L>(c, {static_cast<u16>(L::chain_top_image), 0, 12, static_cast<u16>((rise_start + 16) & 0xFF)});
  recomp::set_cl(c, 0);
  put(c, L::map_sprite_handoff_mode, handed_origin);
  spawn_and_restore<L>(c, self, 1);
}

KOLV_FOR_BOTH_RELEASES(spawn_four_frame_map_sprite)
KOLV_FOR_BOTH_RELEASES(spawn_random_map_sprite)
KOLV_FOR_BOTH_RELEASES(spawn_chain_stage_two)
KOLV_FOR_BOTH_RELEASES(spawn_chain_stage_three)

}  // namespace kolv
