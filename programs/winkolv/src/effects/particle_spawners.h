// The particle spawners: particles placed at an object's sides from a spawn
// table of its kind (one 10-byte entry per direction), and the terrain test
// that takes a just-placed particle away again.
#pragma once

#include "layout/layout.h"

namespace kolv {

// One entry of a spawn table.
struct ParticleSpawnEntry {
  static constexpr u32 size = 10;
  static constexpr u32 code = 0;
  static constexpr u32 dx1 = 2;
  static constexpr u32 dy1 = 4;
  static constexpr u32 dx2 = 6;
  static constexpr u32 dy2 = 8;
};

template <class L> void spawn_particle_pair(CpuState& c);
template <class L> void spawn_particle_pair_bank_b(CpuState& c);
template <class L> void spawn_burst_particle(CpuState& c);
template <class L> void spawn_drift_particles(CpuState& c);
template <class L> void check_particle_terrain(CpuState& c);

}  // namespace kolv
