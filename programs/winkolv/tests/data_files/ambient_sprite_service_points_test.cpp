// The service points of the ambient sprites' sequence chain, of the nearest
// object search and of the owned-structure test.
#include <gtest/gtest.h>

#include <vector>

#include "data_files/ambient_sprites.h"
#include "guest_harness.h"
#include "release_table.h"
#include "../core_services/service_point_counts.h"

namespace kolv {
namespace {

using testing::service_points_during;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;
namespace kept = recomp::testing::kept_registers;

constexpr u32 sequences_at = 0x00680000;

std::size_t counted(GuestHarness& t, recomp::Routine r) {
  return service_points_during(t, [&] { EXPECT_TRUE(t.run(r.address)) << std::hex << r.address; });
}

template <class L>
class AmbientSpriteServicePoints : public ::testing::Test {
 protected:
  AmbientSpriteServicePoints() {
    testing::install_release(t, L::is_dos);
    t.stub(L::add_sprite_to_draw_list.address, {.kept = kept::none});
    t.stub(L::pointer_view_position.address, {.body = [](CpuState& c) { c.eax = 0, c.ebx = 0; }});
    t.stub(L::random_next.address, {.body = [](CpuState& c) { c.eax = 0; }, .kept = kept::all & ~kept::eax});
    t.stub(L::random_between.address, {.body =
                                           [this](CpuState& c) {
                                             ++changes_by_chance;
                                             c.eax = 5;
                                             if (!next_sequences.empty()) {
                                               c.eax = next_sequences.front();
                                               next_sequences.erase(next_sequences.begin());
                                             }
                                           },
                                       .kept = kept::all & ~kept::eax});
    // Sequence k: base 100 k, duration 5 + k, frames 0, 1, 2.
    for (u32 k = 0; k < 10; ++k) {
      const u32 at = sequences_at + 0x40 * k;
      wr32(t.c, at, 100 * k);
      wr32(t.c, at + 4, 5 + k);
      for (u32 f = 0; f < 3; ++f) wr32(t.c, at + 8 + 4 * f, k == 9 ? 0xFFFFFFFFu : f);
      wr32(t.c, at + 8 + 12, 0xFFFFFFFFu);
      wr32(t.c, L::ambient_sequences_a + 4 * k, at);
    }
  }
  void sprite_a(u32 sequence, u32 step, u32 countdown = 5) {
    const u32 values[6] = {1100, 2100, step, sequence, countdown, L::ambient_sequences_a};
    for (u32 i = 0; i < 6; ++i) wr32(t.c, L::ambient_sprite_a + 4 * i, values[i]);
  }
  u32 object(u32 k) { return L::object_table + 184 * k; }
  void counting_object(u32 k, u16 x, u16 y) {
    wr8(t.c, object(k) + 49, 4 | 1);
    wr8(t.c, object(k) + 121, 0);
    wr16(t.c, object(k) + 44, x);
    wr16(t.c, object(k) + 46, y);
  }

  GuestHarness t;
  std::size_t changes_by_chance = 0;
  std::vector<u32> next_sequences;  // what the chance picks, in turn (then 5)
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(AmbientSpriteServicePoints, Releases);

TYPED_TEST(AmbientSpriteServicePoints, EachSequenceChangeGoesBackThroughTheServicePoint) {
  using L = TypeParam;
  // No object near: the proximity test answers -1.
  this->t.stub(L::nearest_object_distance_sq.address,
               {.body = [](CpuState& c) { c.eax = 0xFFFFFFFFu; }, .kept = kept::ebp | kept::esi});
  struct Case {
    u32 sequence, step;
    std::size_t changes;
  };
  // Mid-sequence: no change; at a sequence's end: one change to the next;
  // the end of the leaving sequence removes the sprite without a change.
  for (const Case& k : {Case{2, 1, 0}, Case{1, 3, 1}, Case{0, 3, 1}, Case{6, 3, 1}, Case{3, 3, 0}}) {
    this->sprite_a(k.sequence, k.step);
    EXPECT_EQ(counted(this->t, L::step_ambient_sprite), k.changes) << "sequence " << k.sequence;
  }
  // A run of empty sequences before an idle one: one service point per
  // change of the chain.
  for (u32 k : {4u, 5u}) wr32(this->t.c, L::ambient_sequences_a + 4 * k, sequences_at + 0x40 * 9);
  this->next_sequences = {4, 5, 6};
  this->changes_by_chance = 0;
  this->sprite_a(2, 3);
  EXPECT_EQ(counted(this->t, L::step_ambient_sprite), 3u);
  EXPECT_EQ(this->changes_by_chance, 3u);
  EXPECT_EQ(recomp::rd32(this->t.c, L::ambient_sprite_a + 12), 6u);
  // An absent sprite: nothing.
  wr32(this->t.c, L::ambient_sprite_a, 0);
  wr32(this->t.c, L::ambient_sprite_a + 4, 0);
  EXPECT_EQ(counted(this->t, L::step_ambient_sprite), 0u);
}

TYPED_TEST(AmbientSpriteServicePoints, TheNearestObjectSearchWalksAllRecordsThenSorts) {
  using L = TypeParam;
  // The walk passes one point per record (239 or 240); a list of c objects
  // is sorted in c passes of c - 1 comparisons, each loop passing a point
  // per turn besides.
  for (u32 c : {0u, 1u, 2u, 3u, 5u}) {
    GuestHarness& t = this->t;
    for (u32 k = 0; k < 240; ++k) wr8(t.c, this->object(k) + 49, 0);
    for (u32 k = 0; k < c; ++k) this->counting_object(10 + 7 * k, static_cast<u16>(500 - 10 * k), 100);
    t.c.eax = 100, t.c.ebx = 100;
    const std::size_t n = counted(t, L::nearest_object_distance_sq);
    const std::size_t sorting_low = c > 1 ? c * (c - 2) + (c - 1) : 0;
    const std::size_t sorting_high = c > 1 ? c * (c - 1) + c : 0;
    EXPECT_GE(n, 239 + sorting_low) << c << " objects";
    EXPECT_LE(n, 240 + sorting_high) << c << " objects";
    EXPECT_EQ(get(t.c, L::object_distance_count), c);
  }
}

TEST(AmbientSpriteServicePointsWin, TheStructureTestPassesAPointPerRecordPassed) {
  constexpr u32 region_ours = 0x00690000;
  // The first match at record k ends the scan after k records passed; no
  // match walks all 35.
  for (int match : {0, 1, 6, 34, -1}) {
    GuestHarness t;
    testing::install_release(t, false);
    wr8(t.c, region_ours + 8, 2);
    put(t.c, Win::local_player_side, 2);
    if (match >= 0) {
      const u32 at = Win::structure_table + 80 * static_cast<u32>(match);
      wr8(t.c, at + 4, 8);
      wr16(t.c, at + 28, 1);
      wr32(t.c, at + 30, region_ours);
    }
    const std::size_t n = counted(t, Win::local_side_owns_structure_type_8);
    EXPECT_EQ(t.c.cf, match >= 0 ? 1 : 0);
    if (match >= 0) {
      EXPECT_EQ(n, static_cast<std::size_t>(match));
    } else {
      EXPECT_GE(n, 34u);
      EXPECT_LE(n, 35u);
    }
  }
}

}  // namespace
}  // namespace kolv
