/*
 * Checks how spawners fill free particle records from an object's position and a table indexed by
 * its direction. A spawner looks for a free record, spends its draws, writes the particle and, for
 * pairs and drifting ones, lets the terrain test free it again. A record refused by chance or
 * terrain is therefore available to the second particle of the same call. Expected positions
 * follow from the fixture's object and offsets, so direction 3 gives x 403 and 397.
 */
#include "effects/particle_spawners.h"

#include "effects/object_fields.h"
#include "effects/particles.h"
#include "effects_harness.h"

namespace kolv::testing {
namespace {

using P = ParticleRecord;
using E = ParticleSpawnEntry;

// An object at (400, 600) and a spawn table whose entry for direction d has
// code 10 + d and the offset pairs (d, 20) and (-d, -30).
template <class L>
class ParticleSpawners : public EffectsHarness<L> {
 protected:
  static constexpr u32 table = 0x00E00000;
  static constexpr u32 object = L::object_table;
  ParticleSpawners() {
    // The first word of a record is the particle's x, and particle_free in it marks the record as
    // unused. The whole table starts free, so spawners fill it from record 0.
    for (u32 n = 0; n < particle_records; ++n) this->set_word(particle(n), particle_free);
    for (u32 d = 0; d < 8; ++d) {
      const u32 e = table + d * E::size;
      this->set_byte(e + E::code, 10 + d);
      this->set_word(e + E::dx1, d);
      this->set_word(e + E::dy1, 20);
      this->set_word(e + E::dx2, static_cast<u16>(-static_cast<i32>(d)));
      this->set_word(e + E::dy2, static_cast<u16>(-30));
    }
    this->set_word(object + ObjectRecord::x, 400);
    this->set_word(object + ObjectRecord::y, 600);
    this->set_byte(object + ObjectRecord::direction, 3);
    this->stub_tile_cells();
    this->script_second_random({});
  }
  static constexpr u32 particle(u32 n) { return L::particle_table + n * P::size; }
  void spawn(recomp::Routine r, std::vector<u16> draws) {
    this->script_second_random(std::move(draws));
    this->t.c.ebp = object;
    this->t.c.esi = table;
    this->run(r);
  }
  // Runs a spawner that keeps every register.
  void poison_and_spawn(recomp::Routine r, std::vector<u16> draws) {
    // `spawn` loads EBP and ESI after the snapshot, which is why these two are compared with the
    // object and the table rather than with `before`.
    this->t.poison_registers();
    const CpuState before = this->t.c;
    spawn(r, std::move(draws));
    for (u32 CpuState::*reg : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::edi})
      EXPECT_EQ(this->t.c.*reg, before.*reg);
    EXPECT_EQ(this->t.c.esi, table);
    EXPECT_EQ(this->t.c.ebp, object);
  }
  void expect_particle(u32 n, u16 x, u16 y, u8 life, u8 code) {
    EXPECT_EQ(this->word(particle(n) + P::x), x) << n;
    EXPECT_EQ(this->word(particle(n) + P::y), y) << n;
    EXPECT_EQ(this->byte(particle(n) + P::life), life) << n;
    EXPECT_EQ(this->byte(particle(n) + P::code), code) << n;
  }
};
TYPED_TEST_SUITE(ParticleSpawners, Releases);

// Both draws are made whatever becomes of the first particle. Draws 4 and 8 drop a particle, while
// 1, 2 and 3 keep it. Direction 128 must land on entry 0 rather than 128 entries into the table,
// and bank b differs only by bit 0x40 in the code.
TYPED_TEST(ParticleSpawners, PairsPlaceByChanceAndTerrain) {
  using L = TypeParam;
  const u16 free = particle_free;
  struct Case {
    const char* name;
    bool bank_b;
    u8 direction;
    std::vector<u16> draws;
    u8 first_terrain;  // under the first point
    std::array<u16, 2> x, y;  // of records 0 and 1
  };
  const Case cases[] = {
      {"both placed", false, 3, {1, 2}, 0, {403, 397}, {620, 570}},
      {"first fails: the second takes its record", false, 3, {4, 3}, 0, {397, free}, {570, 0}},
      {"second fails", false, 3, {3, 8}, 0, {403, free}, {620, 0}},
      {"bank b", true, 3, {1, 1}, 0, {403, 397}, {620, 570}},
      {"direction 7", false, 7, {1, 1}, 0, {407, 393}, {620, 570}},
      {"direction 128 wraps to entry 0", false, 128, {1, 1}, 0, {400, 400}, {620, 570}},
      {"first on refusing terrain", false, 3, {1, 1}, 1, {397, free}, {570, 0}},
      {"first on terrain code 0", false, 3, {1, 1}, 0, {403, 397}, {620, 570}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    for (u32 n = 0; n < 2; ++n) this->set_word(this->particle(n), free);
    const u8 entry = k.direction == 128 ? 0 : k.direction;
    // Terrain is looked up 4 right of and 4 below the particle, so the first one at (403, 620) is
    // judged at (407, 624).
    this->set_terrain(static_cast<u16>(404 + entry), 624, k.first_terrain);
    this->set_byte(this->object + ObjectRecord::direction, k.direction);
    const u8 code = static_cast<u8>((10 + entry) | (k.bank_b ? 0x40 : 0));
    this->t.c.edi = 0x1234;
    this->spawn(k.bank_b ? L::spawn_particle_pair_bank_b : L::spawn_particle_pair, k.draws);
    EXPECT_EQ(this->second_draws, 2u);
    EXPECT_EQ(this->t.c.ebp, this->object);
    EXPECT_EQ(this->t.c.esi, this->table);
    EXPECT_EQ(this->t.c.edi, 0x1234u);
    // The scratch pointer is left at the second offset pair of the entry used, which shows that
    // the direction chose the right entry.
    EXPECT_EQ(this->get(L::scratch_pointer), this->table + entry * E::size + E::dx2);
    for (u32 n = 0; n < 2; ++n) {
      EXPECT_EQ(this->word(this->particle(n)), k.x[n]) << n;
      if (k.x[n] != free) this->expect_particle(n, k.x[n], k.y[n], 50, code);
    }
  }
}

// The search for a free record comes before the draw, so a full table uses no random numbers. With
// only record 499 free, the pair draws once, fills it, and finds no room before its second draw.
TYPED_TEST(ParticleSpawners, AFullTableStopsTheDraws) {
  using L = TypeParam;
  for (u32 n = 0; n < particle_records; ++n) this->set_word(this->particle(n), 7);
  this->spawn(L::spawn_particle_pair, {1, 1});
  EXPECT_EQ(this->second_draws, 0u);
  this->spawn(L::spawn_drift_particles, {1, 1, 1, 1});
  EXPECT_EQ(this->second_draws, 0u);
  this->spawn(L::spawn_burst_particle, {1});
  EXPECT_EQ(this->second_draws, 0u);
  // Room for one: the pair places its first particle and stops.
  this->set_word(this->particle(499), particle_free);
  this->spawn(L::spawn_particle_pair, {1, 1});
  EXPECT_EQ(this->second_draws, 1u);
  this->expect_particle(499, 403, 620, 50, 13);
}

// A drifting particle stores its y negated, 620 as -620. The first draw of each particle decides
// whether it is placed, 0 dropping it, and a placed one draws again for its life, of which only
// the top bit is kept: 0xFF becomes 0x80 and 0x7F becomes 0. Dropping one thus saves a draw, three
// instead of four.
TYPED_TEST(ParticleSpawners, DriftingParticles) {
  using L = TypeParam;
  struct Case {
    const char* name;
    std::vector<u16> draws;
    u32 draws_made;
    u16 y_object;
    std::vector<std::array<u16, 3>> placed;  // x, y, life of records 0 and 1
  };
  const u16 free = particle_free;
  const Case cases[] = {
      {"both", {1, 0x80, 1, 0x7F}, 4, 600, {{403, static_cast<u16>(-620), 0x80}, {397, static_cast<u16>(-570), 0}}},
      {"first test fails", {0, 1, 0xFF}, 3, 600, {{397, static_cast<u16>(-570), 0x80}, {free, 0, 0}}},
      {"second test fails", {1, 0, 0}, 3, 600, {{403, static_cast<u16>(-620), 0}, {free, 0, 0}}},
      {"y 0 stays 0", {1, 0, 0}, 3, static_cast<u16>(-20), {{403, 0, 0}, {free, 0, 0}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    for (u32 n = 0; n < 2; ++n) this->set_word(this->particle(n), particle_free);
    this->set_word(this->object + ObjectRecord::y, k.y_object);
    // The terrain is judged at the true y, before the negation: 600 + 20 + 4 = 624 for the first
    // particle and 600 - 30 + 4 = 574 for the second.
    this->set_terrain(407, static_cast<u16>(k.y_object + 24), 0);
    this->set_terrain(401, static_cast<u16>(k.y_object - 26), 0);
    this->poison_and_spawn(L::spawn_drift_particles, k.draws);
    EXPECT_EQ(this->second_draws, k.draws_made);
    for (u32 n = 0; n < 2; ++n) {
      EXPECT_EQ(this->word(this->particle(n) + P::x), k.placed[n][0]) << n;
      if (k.placed[n][0] == free) continue;
      this->expect_particle(n, k.placed[n][0], k.placed[n][1], static_cast<u8>(k.placed[n][2]), 13);
    }
  }
  // A rejected drifting particle is negated all the same and stays free.
  this->set_word(this->object + ObjectRecord::y, 600);
  this->set_word(this->particle(0), particle_free);
  this->set_terrain(407, 624, 1);
  // The zeros after the first draw keep a second particle from being placed, which would overwrite
  // the y left in record 0.
  this->spawn(L::spawn_drift_particles, {1, 0, 0});
  EXPECT_EQ(this->word(this->particle(0) + P::x), particle_free);
  EXPECT_EQ(this->word(this->particle(0) + P::y), static_cast<u16>(-620));
}

// The position is the object's plus the working point: 400 + 12 = 412 and 600 - 5 = 595. Terrain
// that refuses other particles is set at (416, 599), the place the test would look at, and the
// burst must still appear. Only bit 1 of the draw reaches the code, so 0xFFFD gives 0x80 and 2
// gives 0x82.
TYPED_TEST(ParticleSpawners, BurstParticlesIgnoreTheTerrain) {
  using L = TypeParam;
  this->put(L::working_point_x, 12);
  this->put(L::working_point_y, static_cast<u16>(-5));
  this->set_terrain(416, 599, 1);
  for (u16 draw : {0xFFFD, 0x0002}) {
    this->set_word(this->particle(0), particle_free);
    this->spawn(L::spawn_burst_particle, {draw});
    EXPECT_EQ(this->second_draws, 1u);
    this->expect_particle(0, 412, 595, 124, static_cast<u8>(0x80 | (draw & 2)));
  }
}

// The accepted codes are 0, 8, 22, 35, 36, 45, 53, 54 and 55. The top bit is ignored, so 0x80 | 36
// passes like 36, while the neighbours 1, 9 and 56 free the record by writing particle_free over
// its x.
TYPED_TEST(ParticleSpawners, TheTerrainTestKeepsNineCodes) {
  using L = TypeParam;
  struct Case {
    u8 layer2;
    bool stays;
  };
  for (const Case& k : {Case{0, true}, Case{8, true}, Case{22, true}, Case{35, true}, Case{36, true}, Case{45, true},
                        Case{53, true}, Case{54, true}, Case{55, true}, Case{0x80 | 36, true}, Case{1, false},
                        Case{9, false}, Case{56, false}, Case{0x7F, false}}) {
    SCOPED_TRACE(static_cast<int>(k.layer2));
    this->set_word(this->particle(5), 120);
    this->set_word(this->particle(5) + P::y, 200);
    this->set_terrain(124, 204, k.layer2);
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->t.c.ebp = this->particle(5);
    const u32 ebp = this->t.c.ebp;
    this->run(L::check_particle_terrain);
    EXPECT_EQ(this->word(this->particle(5)), k.stays ? 120 : particle_free);
    EXPECT_EQ(this->t.c.eax, before.eax);
    EXPECT_EQ(this->t.c.ebx, before.ebx);
    EXPECT_EQ(this->t.c.esi, before.esi);
    EXPECT_EQ(this->t.c.ebp, ebp);
  }
}

}  // namespace
}  // namespace kolv::testing
