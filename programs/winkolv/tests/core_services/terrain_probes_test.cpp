/*
 * Checks how points are tested against the terrain map: single probes, patterns of four probes
 * around an object or point, and the lookup of special tiles. The fixture fills the map with
 * passable ground, and a test places water or a special code in one cell with set_terrain. The
 * stubbed cell routine logs its entry registers, and probed turns that log back into the list of
 * points visited, so both the result and the order of probing can be compared.
 */
#include <utility>
#include <vector>

#include "core_services_fixture.h"

namespace kolv {
namespace {

using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
namespace kept = recomp::testing::kept_registers;

constexpr u32 terrain_table = 0x330000;
constexpr u8 water = 9, grass = 1;

template <class L>
class TerrainProbes : public ReleaseHarness<L> {
 protected:
  // Rebuilds the address from the registers logged at entry. A cell is 16 pixels wide and a row
  // has 128 cells: BX & 0xFFF0 is 16 times the row, and times 8 makes 128 times the row. Point
  // (120, 180) gives column 7 and 176 * 8 + 7 = 1415.
  TerrainProbes() {
    // The cell routine, as its contract gives it.
    this->t.stub(L::tile_cell_address.address,
                 keeping(kept::all & ~(kept::eax | kept::ebx | kept::esi), [this](CpuState& c) {
                   const auto& entry = this->t.calls().back();
                   c.eax = (entry.eax >> 4) & 0xFFF;
                   c.ebx = entry.ebx & 0xFFF0;
                   c.esi = L::tile_map + c.ebx * 8 + c.eax;
                 }));
    // An entry of 255 blocks; 3 stands for ground that can be passed.
    for (u32 code = 0; code < 128; ++code) wr8(this->t.c, terrain_table + code, code == water ? 255 : 3);
    // Terrain codes lie 0x4000 bytes after the map's start, one per cell. Bit 7 is set throughout,
    // so a routine that failed to mask it would index past the 128 table entries.
    for (u32 cell = 0; cell < 0x4000; ++cell) wr8(this->t.c, L::tile_map + 0x4000 + cell, 0x80 | grass);
    put(this->t.c, L::probe_terrain_table, terrain_table);
  }
  void set_terrain(u16 x, u16 y, u8 code) { wr8(this->t.c, L::tile_map + 0x4000 + (y & 0xFFF0) * 8 + (x >> 4), code); }
  // The points the probes of the last run looked at.
  std::vector<std::pair<int, int>> probed(std::size_t from) {
    std::vector<std::pair<int, int>> out;
    for (std::size_t i = from; i < this->t.calls().size(); ++i)
      if (this->t.calls()[i].address == L::tile_cell_address.address)
        out.emplace_back(static_cast<i16>(this->t.calls()[i].eax), static_cast<i16>(this->t.calls()[i].ebx));
    return out;
  }
  void at_point(u16 x, u16 y) {
    this->t.c.eax = 0xAAAA0000u | x;
    this->t.c.ebx = 0xBBBB0000u | y;
  }
};

TYPED_TEST_SUITE(TerrainProbes, Releases);

// The offset comes in CX and DX: 0x14 is 20 and 0xFFEC is -20, so (100, 200) is probed at (120,
// 180). The flags are those of comparing the entry with 255: water gives ZF = 1 and CF = 0, while
// 3 gives a borrow, CF = 1. Carry here therefore means passable, the reverse of what it means for
// the patterns.
TYPED_TEST(TerrainProbes, ProbePointLooksUpTheTerrainCodeAtTheOffset) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->set_terrain(100 + 20, 200 - 20, 0x80 | water);  // bit 7 is not part of the code
  this->at_point(100, 200);
  c.esi = 0x12345678;
  c.ecx = 0x11110014;
  c.edx = 0x2222FFEC;
  this->run(L::probe_point);
  EXPECT_EQ(c.zf, 1);
  EXPECT_EQ(c.cf, 0);
  EXPECT_EQ(c.edx, 0x2222FFFFu);  // DL = the entry, the rest as passed
  EXPECT_EQ(c.eax, 0xAAAA0000u | 100);
  EXPECT_EQ(c.ebx, 0xBBBB0000u | 200);
  EXPECT_EQ(c.esi, 0x12345678u);
  c.ecx = 0;
  c.edx = 0;
  this->run(L::probe_point);
  EXPECT_EQ(c.zf, 0);
  EXPECT_EQ(c.cf, 1);
  EXPECT_EQ(recomp::dl(c), 3);
}

TYPED_TEST(TerrainProbes, PatternsByEntryAndKind) {
  using L = TypeParam;
  auto& c = this->t.c;
  using Points = std::vector<std::pair<int, int>>;
  // Corners 7 or 15 pixels away on each axis, or, for the footprint, the point itself and its
  // neighbours at +16. All run left to right, then top to bottom.
  const Points small = {{93, 193}, {107, 193}, {93, 207}, {107, 207}};
  const Points large = {{85, 185}, {115, 185}, {85, 215}, {115, 215}};
  const Points footprint = {{100, 200}, {116, 200}, {100, 216}, {116, 216}};
  const u32 object = this->record(4);
  wr32(c, object + ObjectRecord::terrain_table, terrain_table);
  put(c, L::current_object_id, 4);
  this->t.stub(L::current_object_record.address,
               keeping(kept::none, [object](CpuState& c) { c.ebp = c.eax = object; }));
  struct Case {
    recomp::Routine entry;
    u8 kind;
    Points points;
  };
  // The kind selects the size, with the limit between 23 and 24. probe_around_current_object uses
  // the small pattern even for kind 36.
  const Case cases[] = {
      {L::probe_around_object, 36, large},
      {L::probe_around_object, 7, small},
      {L::probe_around_current_object, 36, small},
      {L::probe_by_kind, 24, large},
      {L::probe_by_kind, 23, small},
      {L::probe_footprint, 0, footprint},
  };
  for (const Case& k : cases) {
    wr8(c, object + ObjectRecord::kind, k.kind);
    // Cleared so that the object entries must load the table address from the object's record. The
    // other two entries have it set for them below.
    put(c, L::probe_terrain_table, 0);
    const std::size_t before = this->t.calls().size();
    this->at_point(100, 200);
    c.ebp = object;
    recomp::set_cl(c, k.kind);
    if (k.entry.address == L::probe_by_kind.address || k.entry.address == L::probe_footprint.address)
      put(c, L::probe_terrain_table, terrain_table);
    this->run(k.entry);
    EXPECT_EQ(this->probed(before), k.points) << std::hex << k.entry.address << " kind " << std::dec << int{k.kind};
    EXPECT_EQ(c.cf, 0);
    EXPECT_EQ(get(c, L::probe_terrain_table), terrain_table);
  }
}

// Carry set means blocked. Around (104, 200) the large corners fall in neighbouring cells, so
// water under the point itself goes unnoticed by probe_by_kind but stops the footprint at once.
TYPED_TEST(TerrainProbes, TheFirstBlockedProbeEndsThePattern) {
  using L = TypeParam;
  auto& c = this->t.c;
  // The point's own cell is water, the four corners at 15 pixels are not.
  this->set_terrain(104, 200, water);
  this->at_point(104, 200);
  recomp::set_cl(c, 24);
  this->run(L::probe_by_kind);
  EXPECT_EQ(c.cf, 0);
  this->run(L::probe_footprint);  // its first probe is the point itself
  EXPECT_EQ(c.cf, 1);
  // A corner: the probes after it are not made.
  this->set_terrain(104, 200, grass);
  // This is the second corner, (104 + 15, 200 - 15), so two probes are expected. CX and DH still
  // hold the offset that failed.
  this->set_terrain(119, 185, water);
  const std::size_t before = this->t.calls().size();
  this->at_point(104, 200);
  recomp::set_cl(c, 24);
  this->run(L::probe_by_kind);
  EXPECT_EQ(c.cf, 1);
  EXPECT_EQ(this->probed(before).size(), 2u);
  EXPECT_EQ(c.ecx & 0xFFFF, 15u);
  EXPECT_EQ(recomp::dh(c), 0xFF);  // the high byte of the offset -15
  EXPECT_EQ(recomp::dl(c), 255);   // the table entry
}

// Water lies at (115, 215), the last corner of the large pattern for kind 30, so all four probes
// run before the block is found. Carry is the only answer; the registers come back untouched.
TYPED_TEST(TerrainProbes, ProbeAroundObjectKeepsEveryRegister) {
  using L = TypeParam;
  auto& c = this->t.c;
  const u32 object = this->record(2);
  wr32(c, object + ObjectRecord::terrain_table, terrain_table);
  wr8(c, object + ObjectRecord::kind, 30);
  this->set_terrain(115, 215, water);
  this->t.poison_registers();
  this->at_point(100, 200);
  c.ebp = object;
  const auto before = c;
  this->run(L::probe_around_object);
  EXPECT_EQ(c.cf, 1);
  for (const auto r :
       {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi, &CpuState::edi, &CpuState::ebp})
    EXPECT_EQ(c.*r, before.*r);
}

// Codes 21, 20, 60 and 61 lead to points 0 to 3 in that order, moved by 80 in x and 64 in y: 1000
// + 80 = 1080 and 2000 + 64 = 2064. Only code 21 calls delay_report, and not while
// special_tile_no_delay is set. An ordinary code such as 22 leaves the position alone, clears
// carry and stores 255 as the tile code.
TYPED_TEST(TerrainProbes, SpecialTilesLeadToTheirPoints) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->t.stub(L::delay_report.address);
  for (u32 k = 0; k < 4; ++k) {
    wr16(c, L::special_tile_points + 4 * k, 1000 + 100 * k);
    wr16(c, L::special_tile_points + 4 * k + 2, 2000 + 100 * k);
  }
  struct Case {
    u8 code, no_delay;
    bool special;
    u16 x, y;
    bool delayed;
  };
  for (const Case k : {Case{21, 0, true, 1080, 2064, true}, Case{21, 1, true, 1080, 2064, false},
                       Case{20, 0, true, 1180, 2164, false}, Case{60, 0, true, 1280, 2264, false},
                       Case{61, 0, true, 1380, 2364, false}, Case{22, 0, false, 300, 400, false}}) {
    this->set_terrain(300, 400, 0x80 | k.code);
    put(c, L::special_tile_no_delay, k.no_delay);
    const std::size_t before = this->t.calls().size();
    this->at_point(300, 400);
    c.esi = 0x77;
    this->run(L::check_tile_at_position);
    EXPECT_EQ(c.cf, k.special) << int{k.code};
    EXPECT_EQ(c.eax, 0xAAAA0000u | k.x) << int{k.code};
    EXPECT_EQ(c.ebx, 0xBBBB0000u | k.y) << int{k.code};
    EXPECT_EQ(c.esi, 0x77u);
    EXPECT_EQ(get(c, L::special_tile_code), k.special ? k.code : 255);
    EXPECT_EQ(this->t.calls().back().address == L::delay_report.address, k.delayed) << int{k.code};
    EXPECT_EQ(this->t.calls().size() - before, k.delayed ? 2u : 1u);
  }
}

}  // namespace
}  // namespace kolv
