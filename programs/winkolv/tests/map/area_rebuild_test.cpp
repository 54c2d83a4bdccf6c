/*
 * Starts the rebuild of a destroyed area and checks which records it makes along the span. The
 * fixture plants four templates per axis and stubs the terrain, random and free-slot routines, so
 * the template order and the number of free records are fixed by the test. A rebuild that makes at
 * least one record leaves the area destroyed and waiting; one that makes none restores the area at
 * once.
 */
#include <vector>

#include "map/area_terrain.h"
#include "map_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class AreaRebuild : public MapHarness<L> {
 public:
  static constexpr u32 templates = 0x00D00000;
  static constexpr u32 tmpl(u32 along_y, u32 i) { return templates + 0x100 * along_y + 0x20 * i; }
  static constexpr u32 record(u32 i) { return L::rebuild_record_table + 24 * i; }

  AreaRebuild() {
    // Each template carries values of its own, so a mix-up shows. Template 3 along y lies at
    // 0x00D00160, has 0x47 at byte 11 and 2003 in the word table.
    for (u32 axis = 0; axis < 2; ++axis)
      for (u32 i = 0; i < 4; ++i) {
        this->set_dword((axis ? L::rebuild_templates_along_y : L::rebuild_templates_along_x) + 4 * i, tmpl(axis, i));
        this->set_word((axis ? L::rebuild_words_along_y : L::rebuild_words_along_x) + 2 * i, 1000 * (axis + 1) + i);
        this->set_word(tmpl(axis, i), 0x0101);
        this->set_byte(tmpl(axis, i) + 11, 0x40 + 4 * axis + i);
      }
    this->stub(L::lay_area_terrain, {.body = {}, .kept = kept_registers::none});
    this->stub(L::random_next, {.body = [this](CpuState& c) { recomp::set_ax(c, random); },
                                .kept = kept_registers::all & ~kept_registers::eax});
    // The first record whose first dword is 0.
    this->stub(L::find_free_twentyfour_byte_slot,
               {.body = [](CpuState& c) {
                  // Carry set means a full table. The first free record clears it, which also ends
                  // the loop.
                  c.cf = 1;
                  for (u32 i = 0; i < 64 && c.cf; ++i)
                    if (recomp::rd32(c, record(i)) == 0) c.esi = record(i), c.cf = 0;
                },
                .kept = kept_registers::all & ~kept_registers::esi});
  }
  // Area 2, destroyed, at (320, 640).
  u32 set_destroyed(u16 extent, u16 axis) {
    // The extent is the length along the axis; the side across is fixed at 64.
    this->set_area(2, 320, 640, axis ? 64 : extent, axis ? extent : 64, axis);
    this->set_area_word(2, MapArea::strength, 0xFFFF);
    this->set_area_word(2, MapArea::full_strength, 450);
    this->set_area_byte(2, MapArea::flags, 0xFF);
    this->set_area_byte(2, MapArea::rebuild_time, 10);
    this->set_area_byte(2, MapArea::state_byte, 9);
    this->set_countdown(2, 0xFFFFFFFF);
    return area_record<L>(2);
  }
  void use_records(u32 count) {
    for (u32 i = 0; i < count; ++i) this->set_dword(record(i), 1);
  }
  // ESI names the area, and the seven registers compared must come back as they went in. The
  // terrain call must come once, before any other stubbed call.
  void rebuild(u32 area) {
    this->t.poison_registers();
    this->t.c.esi = area;
    const CpuState before = this->t.c;
    this->run(L::start_area_rebuild);
    for (auto r : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi, &CpuState::edi,
                   &CpuState::ebp})
      EXPECT_EQ(this->t.c.*r, before.*r);
    const auto laid = this->calls_of(L::lay_area_terrain);
    ASSERT_EQ(laid.size(), 1u);
    EXPECT_EQ(laid[0].esi, area);
    EXPECT_EQ(this->t.calls().front().address, L::lay_area_terrain.address);
  }
  u16 random = 6;
};
TYPED_TEST_SUITE(AreaRebuild, Releases);

TYPED_TEST(AreaRebuild, EverySpanCellGetsARecordOnTheNextTemplateInTurn) {
  using L = TypeParam;
  using F = AreaRebuild<L>;
  struct Case {
    u16 axis, extent;
    u32 anchor_x, anchor_y;  // of the terrain call
    u32 dx, dy;              // the records' step
  };
  for (const Case& k : {Case{0, 64, 336, 640, 16, 0}, Case{16, 64, 320, 640, 0, 16}}) {
    FreshMachine<F> f;
    const u32 area = f.set_destroyed(k.extent, k.axis);
    // Records 0 to 2 are taken, so the two cells land in records 3 and 4, and record 5 stays free.
    f.use_records(3);
    f.rebuild(area);
    const auto laid = f.calls_of(L::lay_area_terrain);
    EXPECT_EQ(laid[0].eax & 0xFFFF, k.anchor_x);
    EXPECT_EQ(laid[0].ebx & 0xFFFF, k.anchor_y);
    const u32 along_y = k.axis ? 1 : 0;
    // Indices (6 + 1) & 3 = 3, then 0.
    const u32 indices[2] = {3, 0};
    for (u32 n = 0; n < 2; ++n) {
      const u32 r = F::record(3 + n);
      EXPECT_EQ(f.dword(r), F::tmpl(along_y, indices[n])) << n;
      EXPECT_EQ(f.dword(r + 4), area);
      // The records start one step in from the area's corner: x 336 and 352 along x, y 656 and 672
      // along y.
      EXPECT_EQ(f.word(r + 8), 320 + k.dx * (n + 1));
      EXPECT_EQ(f.word(r + 10), 640 + k.dy * (n + 1));
      EXPECT_EQ(f.byte(r + 12), 0x40 + 4 * along_y + indices[n]);
      EXPECT_EQ(f.word(r + 20), 1000 * (along_y + 1) + indices[n]);
      // A drawn template gets bit 7 in its first word and the area's address at byte 16. Template
      // 1 is not drawn and keeps 0x0101.
      EXPECT_EQ(f.word(F::tmpl(along_y, indices[n])), 0x0181);
      EXPECT_EQ(f.dword(F::tmpl(along_y, indices[n]) + 16), area);
    }
    EXPECT_EQ(f.dword(F::record(5)), 0u);
    EXPECT_EQ(f.word(F::tmpl(along_y, 1)), 0x0101);
    EXPECT_EQ(f.area_byte(2, MapArea::rebuild_records), 2);
    EXPECT_EQ(f.get(L::working_point_x), 0);
    EXPECT_EQ(f.get(L::rebuild_records_made), 1);
    // The area waits for its records.
    EXPECT_EQ(f.area_byte(2, MapArea::flags), 0xFF);
    EXPECT_EQ(f.area_word(2, MapArea::strength), 0xFFFF);
  }
}

TYPED_TEST(AreaRebuild, APartlyMadeSetStandsAndAnEmptyOneFinishesTheRebuild) {
  using L = TypeParam;
  using F = AreaRebuild<L>;
  {
    FreshMachine<F> f;
    const u32 area = f.set_destroyed(80, 0);
    // One record is left for a span that needs more. The single record made is enough to keep the
    // area waiting.
    f.use_records(63);
    f.rebuild(area);
    EXPECT_EQ(f.area_byte(2, MapArea::rebuild_records), 1);
    EXPECT_EQ(f.area_byte(2, MapArea::flags), 0xFF);
    EXPECT_EQ(f.countdown(2), 0xFFFFFFFFu);
  }
  struct Case {
    u32 used;
    u16 extent, full, strength;
  };
  // A full table, and a span too short to have cells.
  for (const Case& k : {Case{64, 80, 450, 450}, Case{64, 80, 0, 300}, Case{0, 32, 450, 450}, Case{0, 16, 450, 450}}) {
    FreshMachine<F> f;
    const u32 area = f.set_destroyed(k.extent, 0);
    f.set_area_word(2, MapArea::full_strength, k.full);
    f.use_records(k.used);
    f.rebuild(area);
    // From 0xFF to 0xD1, bits 1, 2, 3 and 5 are cleared and the others stay.
    EXPECT_EQ(f.area_byte(2, MapArea::flags), 0xD1);
    EXPECT_EQ(f.area_byte(2, MapArea::state_byte), 0);
    // Strength comes back from the full strength, but a full strength of 0 gives 300 and itself
    // stays 0.
    EXPECT_EQ(f.area_word(2, MapArea::strength), k.strength);
    EXPECT_EQ(f.area_word(2, MapArea::full_strength), k.full);
    EXPECT_EQ(f.countdown(2), 17000u);
    EXPECT_EQ(f.get(L::route_zone_update_state), 1);
    EXPECT_EQ(f.get(L::rebuild_records_made), 0);
    EXPECT_EQ(f.area_byte(2, MapArea::rebuild_records), 0);
  }
}

}  // namespace
}  // namespace kolv::testing
