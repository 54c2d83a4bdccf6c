// The particle table and its per-frame pass.
#pragma once

#include "layout/layout.h"

namespace kolv {

struct ParticleRecord {
  static constexpr u32 size = 6;
  static constexpr u32 x = 0;  // 0xFFFF: free
  static constexpr u32 y = 2;  // negated (bit 15 set) for a drifting particle
  static constexpr u32 life = 4;  // of a drifting particle: bit 7 the image set, bits 0-6 its counter
  static constexpr u32 code = 5;
};
inline constexpr u32 particle_records = 500;
inline constexpr u16 particle_free = 0xFFFF;

template <class L> void find_free_particle(CpuState& c);
template <class L> void update_particles(CpuState& c);

}  // namespace kolv
