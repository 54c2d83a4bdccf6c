/*
 * Checks the pulse rings drawn on the minimap for structures of the local side. Byte 51 of a
 * structure record holds the ring's current size, and byte 50 the limit worked out from the
 * percentage that the percent_of_capacity stub returns. A test places structures with add, runs
 * the routine, then compares those bytes and the draws recorded by the driver stub. The bytes stay
 * in guest memory between runs, so consecutive runs in a test continue the same pulse and their
 * order matters.
 */
#include <map>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "display_driver/driver.h"
#include "object_geometry/structure_record.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

// Coverage pulses over a structure table with regions of sides 0-3, the
// minimap tables mapping map pixel i to minimap pixel i / 16 across and
// i / 32 down, and the driver's shape slot as a stub recording each draw
// with the clip rectangle it saw.
template <class L>
class CoveragePulses : public ReleaseHarness<L> {
 public:
  static constexpr u32 regions = L::is_dos ? 0x1300000 : 0x700000;
  static constexpr u32 shape_stub = L::is_dos ? 0x1fff000 : 0x4fff00;
  static constexpr u32 clip = L::clip_left.address;
  static u32 region(u8 side) { return regions + 32 * side; }
  static u32 structure(u32 i) { return structure_record<L>(i); }
  struct Draw {
    u16 size, x, y;
    u32 clip[4];
  };
  CoveragePulses() {
    // Every record starts out free, so a run handles just the structures a test adds.
    for (u32 i = 0; i < STRUCTURE_COUNT; ++i) this->set_byte(structure(i) + StructureRecord::type_index, free_structure);
    for (u8 s = 0; s < 4; ++s) this->set_byte(region(s) + Region::owner, s);
    for (u32 i = 0; i <= 2048; ++i) {
      this->set_dword(L::overview_x_table + 4 * i, i / 16);
      this->set_dword(L::overview_y_table + 4 * i, i / 32);
    }
    this->put(L::local_player_side, 1);
    this->put(L::minimap_left, 10);
    this->put(L::minimap_top, 150);
    this->put(L::minimap_width, 128);
    this->put(L::minimap_height, 96);
    this->put(L::minimap_top_margin, 4);
    this->put(L::frame_phase_byte, 0xFF);
    // The four values differ from one another and from the minimap's edges, so a clip dword left
    // changed or put back in the wrong place shows up.
    for (u32 k = 0; k < 4; ++k) this->set_dword(clip + 4 * k, 1000 + k);
    this->set_dword(L::render_driver_table + 4 * slot::draw_pulse_shape, shape_stub);
    // The size is read from BP and the point from AX and BX. The stub promises to keep no
    // register, so a caller that needs one afterwards has to save it.
    this->t.stub(shape_stub, {.body =
                                  [this](CpuState& c) {
                                    const auto& k = this->t.calls().back();
                                    Draw d{static_cast<u16>(k.ebp), static_cast<u16>(k.eax), static_cast<u16>(k.ebx), {}};
                                    for (u32 j = 0; j < 4; ++j) d.clip[j] = recomp::rd32(c, clip + 4 * j);
                                    draws.push_back(d);
                                    recomp::wr32(c, clip, 5);  // the driver may change it
                                  },
                              .kept = kept::none});
    // The structure's address in EBP selects the percentage; an address that was not given to add
    // yields 0, because the map creates the entry.
    this->stub(L::percent_of_capacity, keeping(kept::none, [this](CpuState& c) {
                 c.eax = percent[this->t.calls().back().ebp];
               }));
  }
  // Byte 50 is left for the routine to write. Adding the same index again replaces its size and
  // percentage, which sets up a new case on the same record.
  void add(u32 i, u8 side, u16 x, u16 y, u8 capacity, u8 size = 2, u8 type = 8) {
    this->set_byte(structure(i) + StructureRecord::type_index, type);
    this->set_dword(structure(i) + StructureRecord::region, region(side));
    this->set_word(structure(i) + StructureRecord::x, x);
    this->set_word(structure(i) + StructureRecord::y, y);
    this->set_byte(structure(i) + 51, size);
    percent[structure(i)] = capacity;
  }
  std::map<u32, u32> percent;
  std::vector<Draw> draws;
};

TYPED_TEST_SUITE(CoveragePulses, Releases);

TYPED_TEST(CoveragePulses, GrowsToTheRangeAndStartsAgain) {
  using L = TypeParam;
  const u32 s = TestFixture::structure(3);
  // 5 % is 400 map pixels: 25 across, 12 down, so the limit is 25 + 13 / 2 = 31.
  this->add(3, 1, 320, 640, 5, 30);
  this->run(L::draw_coverage_pulses_if_allowed);
  EXPECT_EQ(this->byte(s + 50), 31);
  EXPECT_EQ(this->get(L::working_point_x), 31);
  EXPECT_EQ(this->byte(s + 51), 31);
  ASSERT_EQ(this->draws.size(), 1u);
  const auto& d = this->draws[0];
  EXPECT_EQ(d.size, 31);
  EXPECT_EQ(d.x, 320 / 16 + 10 + 288);
  EXPECT_EQ(d.y, 640 / 32 + 4 - 2 + 146);
  // The driver drew clipped to the minimap; the rectangle is back after it.
  EXPECT_EQ(d.clip[0], 298u);
  EXPECT_EQ(d.clip[1], 150u);
  EXPECT_EQ(d.clip[2], 298u + 128);
  EXPECT_EQ(d.clip[3], 150u + 96);
  // The stub wrote 5 over the left edge, so finding 1000 there means the routine put back a copy
  // taken before the call.
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(this->dword(TestFixture::clip + 4 * k), 1000 + k);
  // One more than the limit restarts at 2; the size only moves on phase frames.
  this->run(L::draw_coverage_pulses);
  EXPECT_EQ(this->byte(s + 51), 32);
  EXPECT_EQ(this->draws.size(), 1u);  // above the limit: not drawn
  this->run(L::draw_coverage_pulses);
  EXPECT_EQ(this->byte(s + 51), 2);
  // With phase 0 the size holds at 2, but the ring is still drawn, which makes the third draw.
  this->put(L::frame_phase_byte, 0);
  this->run(L::draw_coverage_pulses);
  EXPECT_EQ(this->byte(s + 51), 2);
  ASSERT_EQ(this->draws.size(), 3u);
  EXPECT_EQ(this->draws[2].size, 2);
}

TYPED_TEST(CoveragePulses, RangesAtTheirEnds) {
  using L = TypeParam;
  // At 0 % the limit is 0, so even the restart size of 2 is above it and nothing is drawn.
  const u32 s = TestFixture::structure(0);
  this->add(0, 1, 0, 0, 0, 2);
  this->run(L::draw_coverage_pulses);
  EXPECT_EQ(this->byte(s + 50), 0);
  EXPECT_EQ(this->byte(s + 51), 2);  // 3 is above 0 + 1
  EXPECT_TRUE(this->draws.empty());
  // 26 % would be 2080 pixels: 2047 is the most, 127 across and 63 down.
  this->add(0, 1, 0, 0, 26, 2);
  this->run(L::draw_coverage_pulses);
  // 2047 / 16 is 127 and 2047 / 32 is 63; half of 63 + 1 adds 32, for a limit of 159.
  EXPECT_EQ(this->get(L::working_point_x), 127 + 32);
  this->put(L::high_resolution_flag, 1);
  // 1 % is 80 pixels, 5 across and 2 down, so the limit is 5 + 3 / 2 = 6 and size 3 is drawn. High
  // resolution moves the point 320 right and 146 down.
  this->add(0, 1, 0, 0, 1, 2);
  this->run(L::draw_coverage_pulses);
  ASSERT_FALSE(this->draws.empty());
  EXPECT_EQ(this->draws.back().x, 10 + 288 + 320);
  EXPECT_EQ(this->draws.back().y, 4 - 2 + 146 + 146);
}

TYPED_TEST(CoveragePulses, OtherSidesTypesAndTheLockAreLeftAlone) {
  using L = TypeParam;
  // Structure 0 belongs to side 2 while the local side is 1; structure 1 has the right side but
  // type 3.
  this->add(0, 2, 100, 100, 5, 7);
  this->add(1, 1, 100, 100, 5, 7, 3);
  this->run(L::draw_coverage_pulses);
  for (u32 i : {0u, 1u}) {
    EXPECT_EQ(this->byte(TestFixture::structure(i) + 51), 7);
    EXPECT_EQ(this->byte(TestFixture::structure(i) + 50), 0);
  }
  // This one would qualify: its size would go from 7 to 8, well under the limit of 31. Staying at
  // 7 shows that the lock stops the growth as well as the drawing.
  this->add(2, 1, 100, 100, 5, 7);
  this->put(L::panel_lock_c, 1);
  this->run(L::draw_coverage_pulses_if_allowed);
  EXPECT_EQ(this->byte(TestFixture::structure(2) + 51), 7);
  EXPECT_TRUE(this->draws.empty());
}

TYPED_TEST(CoveragePulses, TheRingKeepsItsRegisters) {
  using L = TypeParam;
  // The ring routine takes its limit from working_point_x. The upper half of EBP is a marker: it
  // must not count in the size comparison, yet it reaches the driver unchanged.
  this->put(L::working_point_x, 10);
  this->t.c.eax = 50;
  this->t.c.ebx = 60;
  this->t.c.ebp = 0xABCD0004;
  const CpuState before = this->t.c;
  this->run(L::draw_pulse_ring);
  this->expect_registers_kept(before);
  ASSERT_EQ(this->draws.size(), 1u);
  EXPECT_EQ(this->t.calls().back().ecx, 7u);
  EXPECT_EQ(this->t.calls().back().ebp, 0xABCD0004u);
  // 11 is one above the limit and 1 is below the smallest size, 2, so neither run adds a draw.
  this->t.c.ebp = 11;
  this->run(L::draw_pulse_ring);
  this->t.c.ebp = 1;
  this->run(L::draw_pulse_ring);
  EXPECT_EQ(this->draws.size(), 1u);
}

}  // namespace
}  // namespace kolv
