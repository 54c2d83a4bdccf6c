// The particle spawners. Every draw comes from the second random stream, one
// per placement test and one per image bit, in the order below: linked play
// and replays depend on the count.
#include "effects/particle_spawners.h"

#include "effects/object_fields.h"
#include "effects/effect_kinds.h"
#include "effects/particles.h"

namespace kolv {
namespace {

using recomp::return_point;
using recomp::rd16;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;
using P = ParticleRecord;
using E = ParticleSpawnEntry;

inline constexpr u8 flat_life = 50;
inline constexpr u8 burst_life = 124;
inline constexpr u8 burst_code = 0x80;
inline constexpr u8 second_base_bit = 0x40;
// Terrain codes on which a placed particle stays.
inline constexpr u8 particle_terrain_codes[] = {0, 8, 22, 35, 36, 45, 53, 54, 55};

// The entry of the table at `table` for the object's direction: the 8-bit
// product of the direction and 2, times 5.
template <class L>
u32 spawn_entry(CpuState& c, u32 table, u32 object) {
  const u8 twice = static_cast<u8>(rd8(c, object + ObjectRecord::direction) * 2u);
  return table + twice * 5u;
}

// Places the particle at EBP at the object's position plus the offset pair
// at `pair`.
void place_at(CpuState& c, u32 object, u32 pair) {
  wr16(c, c.ebp + P::x, rd16(c, object + ObjectRecord::x) + rd16(c, pair));
  wr16(c, c.ebp + P::y, rd16(c, object + ObjectRecord::y) + rd16(c, pair + 2));
}

// The frame of the pair and burst spawners: ESI, EDI and EBP kept around
// a body that runs with EBP = a free particle and EDI = the object, and
// returns whether the routine goes on.
template <class L, class Body>
void on_free_particle(CpuState& c, recomp::Routine self, Body body) {
  recomp::function_entry(c, self);
  recomp::push32(c, c.esi);
  recomp::push32(c, c.edi);
  recomp::push32(c, c.ebp);
  const u32 object = c.ebp;
  GUEST_CALL(c, L::find_free_particle, return_point(self, 1));
  if (!c.cf) {
    c.edi = object;
    if (!body(object)) return;
  }
  c.ebp = recomp::pop32(c);
  c.edi = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  recomp::guest_return(c);
}

// The two flat particles of a pair spawner; `bank` is ORed into the code.
template <class L>
void particle_pair(CpuState& c, recomp::Routine self, u8 bank) {
  on_free_particle<L>(c, self, [&](u32 object) {
    const u32 entry = spawn_entry<L>(c, c.esi, object);
    const u8 code = static_cast<u8>(rd8(c, entry + E::code) | bank);
    wr8(c, c.ebp + P::code, code);
    recomp::set_dl(c, code);
    c.esi = entry + E::dx1;
    put(c, L::scratch_pointer, entry + E::dx2);
    GUEST_CALL_OR(c, L::random_second_stream, return_point(self, 2), false);
    if ((recomp::ax(c) & 3u) != 0) {
      place_at(c, object, entry + E::dx1);
      wr8(c, c.ebp + P::life, flat_life);
      GUEST_CALL_OR(c, L::check_particle_terrain, return_point(self, 3), false);
    }
    GUEST_CALL_OR(c, L::find_free_particle, return_point(self, 4), false);
    if (c.cf) return true;
    wr8(c, c.ebp + P::life, flat_life);
    wr8(c, c.ebp + P::code, code);
    GUEST_CALL_OR(c, L::random_second_stream, return_point(self, 5), false);
    if ((recomp::ax(c) & 3u) != 0) {
      c.esi = get(c, L::scratch_pointer);
      place_at(c, object, c.esi);
      GUEST_CALL_OR(c, L::check_particle_terrain, return_point(self, 6), false);
    }
    return true;
  });
}

// The image bit of a drifting particle from a fresh draw, the terrain test,
// then the negated y that marks it drifting (also when the test freed it).
template <class L>
[[nodiscard]] bool finish_drifting(CpuState& c, recomp::Routine self, u32 call_site) {
  GUEST_CALL_OR(c, L::random_second_stream, return_point(self, call_site), false);
  wr8(c, c.ebp + P::life, recomp::al(c) & 0x80u);
  GUEST_CALL_OR(c, L::check_particle_terrain, return_point(self, call_site + 1), false);
  wr16(c, c.ebp + P::y, static_cast<u16>(-rd16(c, c.ebp + P::y)));
  return true;
}

}  // namespace

template <class L>
void spawn_particle_pair(CpuState& c) {
  particle_pair<L>(c, L::spawn_particle_pair, 0);
}

template <class L>
void spawn_particle_pair_bank_b(CpuState& c) {
  particle_pair<L>(c, L::spawn_particle_pair_bank_b, second_base_bit);
}

template <class L>
void spawn_drift_particles(CpuState& c) {
  constexpr recomp::Routine self = L::spawn_drift_particles;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 object = c.ebp;
  c.edi = object;
  GUEST_CALL(c, L::find_free_particle, return_point(self, 1));
  if (!c.cf) {
    const u32 entry = spawn_entry<L>(c, c.esi, object);
    const u8 code = rd8(c, entry + E::code);
    wr8(c, c.ebp + P::code, code);
    recomp::set_dl(c, code);
    c.esi = entry + E::dx1;
    put(c, L::scratch_pointer, entry + E::dx2);
    GUEST_CALL(c, L::random_second_stream, return_point(self, 2));
    if ((recomp::ax(c) & 1u) != 0) {
      place_at(c, object, entry + E::dx1);
      if (!finish_drifting<L>(c, self, 3)) return;
    }
    GUEST_CALL(c, L::random_second_stream, return_point(self, 5));
    if ((recomp::ax(c) & 1u) != 0) {
      GUEST_CALL(c, L::find_free_particle, return_point(self, 6));
      if (!c.cf) {
        c.esi = get(c, L::scratch_pointer);
        wr8(c, c.ebp + P::code, code);
        place_at(c, object, c.esi);
        if (!finish_drifting<L>(c, self, 7)) return;
      }
    }
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void spawn_burst_particle(CpuState& c) {
  constexpr recomp::Routine self = L::spawn_burst_particle;
  on_free_particle<L>(c, self, [&](u32 object) {
    GUEST_CALL_OR(c, L::random_second_stream, return_point(self, 2), false);
    wr8(c, c.ebp + P::code, (recomp::ax(c) & 2u) | burst_code);
    wr16(c, c.ebp + P::x, rd16(c, object + ObjectRecord::x) + get(c, L::working_point_x));
    wr16(c, c.ebp + P::y, rd16(c, object + ObjectRecord::y) + get(c, L::working_point_y));
    wr8(c, c.ebp + P::life, burst_life);
    return true;
  });
}

template <class L>
void check_particle_terrain(CpuState& c) {
  constexpr recomp::Routine self = L::check_particle_terrain;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 r = c.ebp;
  recomp::set_ax(c, rd16(c, r + P::x) + 4u);
  recomp::set_bx(c, rd16(c, r + P::y) + 4u);
  GUEST_CALL(c, L::tile_cell_address, return_point(self, 1));
  const u8 code = rd8(c, c.esi + effect_kinds::terrain_layer_offset) & effect_kinds::terrain_code_mask;
  bool stays = false;
  for (u8 allowed : particle_terrain_codes) stays = stays || code == allowed;
  if (!stays) wr16(c, r + P::x, particle_free);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(spawn_particle_pair)
KOLV_FOR_BOTH_RELEASES(spawn_particle_pair_bank_b)
KOLV_FOR_BOTH_RELEASES(spawn_burst_particle)
KOLV_FOR_BOTH_RELEASES(spawn_drift_particles)
KOLV_FOR_BOTH_RELEASES(check_particle_terrain)

}  // namespace kolv
