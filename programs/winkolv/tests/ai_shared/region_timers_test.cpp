// The territories' countdowns and the sweep of the units' task flags.
#include "region_steps_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class RegionTimersTest : public RegionStepsFixture<L> {};
TYPED_TEST_SUITE(RegionTimersTest, Releases);

TYPED_TEST(RegionTimersTest, CountdownsRunDownToZeroAndStay) {
  using L = TypeParam;
  this->clear_world();
  // The seeds cover a plain step, the step onto zero, and a value with its top bit set, which a
  // signed test for "above zero" would leave alone.
  this->set_word(this->region(0) + Region::capture_timer, 510);
  this->set_word(this->region(1) + Region::capture_timer, 1);
  this->set_word(this->region(63) + Region::capture_timer, 0xFFFF);  // not in use: counted too
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::count_down_region_timers);
  EXPECT_EQ(this->word(this->region(0) + Region::capture_timer), 509);
  EXPECT_EQ(this->word(this->region(1) + Region::capture_timer), 0);
  // This timer was zero from the start; a decrement without a zero test would wrap it to 0xFFFF.
  EXPECT_EQ(this->word(this->region(2) + Region::capture_timer), 0);
  EXPECT_EQ(this->word(this->region(63) + Region::capture_timer), 0xFFFE);
  EXPECT_EQ(this->t.c.eax, 0u);
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->t.c.edi, TestFixture::region_table_end);
  this->expect_registers_kept(before, kept_registers::eax | kept_registers::ecx | kept_registers::edi);
  this->run(L::count_down_region_timers);
  EXPECT_EQ(this->word(this->region(1) + Region::capture_timer), 0);
}

// One live group in an otherwise empty world, so any lookup recorded during a sweep belongs to
// group 17. A test calls scene, adjusts a field or two, sweeps, then reads the group's flags.
template <class L>
class FlagSweepTest : public RegionStepsFixture<L> {
 protected:
  static constexpr u32 home = 5;
  static constexpr u32 other = 6;
  static constexpr u32 g = 17;
  static constexpr u32 member = 70;

  // Group 17 (unit 70) live, bound to territory 5 of side 1, with `flags`.
  void scene(u8 flags) {
    // The cases of a test share one fixture, so each scene starts from a cleared world.
    this->clear_world();
    this->territory(home, 1, 0, 0, 8, 8);
    this->territory(other, 1, 8, 0, 16, 8);
    this->unit_at(member, 0x05, 40, 40);
    this->group_unit(member, g, this->region(home), flags);
    // With no entry for the unit, the lookup answers CF set; a test adds an entry to give the
    // group point a region.
    this->group_points.clear();
    this->stub_group_points();
  }
  void sweep() {
    this->t.poison_registers();
    this->t.c.edx = 0x0ED0ED0Eu;
    this->run(L::sweep_ai_unit_flags);
    // EDI walks the computer-player records and EBX the group records in step, so both must stand
    // at the end of their tables.
    EXPECT_EQ(this->t.c.edi, RegionStepsFixture<L>::ai_table_end);
    EXPECT_EQ(this->t.c.ebx, RegionStepsFixture<L>::group_table_end);
    // Only CL is checked, as the rest of ECX is left open.
    EXPECT_EQ(this->t.c.ecx & 0xFF, 0u);
    EXPECT_EQ(this->t.c.edx, 0x0ED0ED0Eu);
  }
  u8 flags() { return this->byte(this->ai(g) + AiGroupRecord::flags); }
};
TYPED_TEST_SUITE(FlagSweepTest, Releases);

TYPED_TEST(FlagSweepTest, IdleFlagClearsOnceTheGroupPointLiesInNoTerritory) {
  using L = TypeParam;
  struct Case {
    const char* what;
    bool has_point;
    u8 side_flags;
    u32 bound;
    bool cleared;
  };
  // Side flags 0x45 differ from 0x05 by bit 6, and that bit keeps the idle flag even when the
  // lookup finds no region.
  const Case cases[] = {
      {"no group point region", false, 0x05, TestFixture::region(TestFixture::home), true},
      {"a group point region", true, 0x05, TestFixture::region(TestFixture::home), false},
      {"kept in place", false, 0x45, TestFixture::region(TestFixture::home), false},
      {"not bound", false, 0x05, ai_none, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    this->scene(ai_group_bound | ai_group_errand);
    const u32 u = this->unit(TestFixture::member);
    this->set_byte(u + ObjectRecord::side_flags, k.side_flags);
    // The scene's bound flag stays set even when the region becomes ai_none, so it is the region
    // field that decides the last case.
    this->set_dword(this->ai(TestFixture::g) + AiGroupRecord::region, k.bound);
    // The region given is not the bound one: for the idle flag any region at all is enough to keep
    // it.
    if (k.has_point) this->group_points[u] = this->region(TestFixture::other);
    this->sweep();
    EXPECT_EQ(this->flags(), k.cleared ? ai_group_bound : (ai_group_bound | ai_group_errand));
    const auto asked = this->calls_of(L::region_of_ready_group);
    // An unbound record is passed over before the lookup, while the unit with bit 6 set is still
    // asked about.
    ASSERT_EQ(asked.size(), k.bound == ai_none ? 0u : 1u);
    if (!asked.empty()) {
      EXPECT_EQ(asked[0].ebp, u);
      EXPECT_EQ(asked[0].edi, this->ai(TestFixture::g));
    }
    // Without this the next case would count this case's lookups as well.
    this->t.forget_calls();
  }
}

TYPED_TEST(FlagSweepTest, TaskFlagClearsOnceTheGroupPointLiesInItsOwnTerritoryOfSideOne) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u8 owner;
    int point;  // 0 none, 1 in the bound territory, 2 in another
    bool cleared;
  };
  const Case cases[] = {
      {"arrived", 1, 1, true},
      {"no group point", 1, 0, false},
      {"elsewhere", 1, 2, false},
      {"territory of side 0", 0, 1, false},
      {"territory of side 2", 2, 1, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    this->scene(ai_group_bound | ai_group_ready);
    // The scene gives the territory to side 1, so the owner is changed after it and before the
    // sweep.
    this->set_byte(this->region(TestFixture::home) + Region::owner, k.owner);
    const u32 u = this->unit(TestFixture::member);
    if (k.point == 1) this->group_points[u] = this->region(TestFixture::home);
    if (k.point == 2) this->group_points[u] = this->region(TestFixture::other);
    this->sweep();
    EXPECT_EQ(this->flags(), k.cleared ? ai_group_bound : (ai_group_bound | ai_group_ready));
    // The owner is tested first: a territory of side 0 or 2 costs no lookup, even with the group
    // point inside it.
    EXPECT_EQ(this->calls_of(L::region_of_ready_group).size(), k.owner == 1 ? 1u : 0u);
    this->t.forget_calls();
  }
  // Without a bound territory the record keeps the flag.
  this->scene(ai_group_bound | ai_group_ready);
  this->set_dword(this->ai(TestFixture::g) + AiGroupRecord::region, ai_none);
  this->sweep();
  EXPECT_EQ(this->flags(), ai_group_bound | ai_group_ready);
}

TYPED_TEST(FlagSweepTest, BothFlagsInOneCallAndRecordsLeftAlone) {
  using L = TypeParam;
  // The idle flag is handled first: with no group point region it clears,
  // then the task flag's lookup answers the bound territory and it clears.
  this->scene(ai_group_bound | ai_group_errand | ai_group_ready);
  u32 asked = 0;
  this->stub(L::region_of_ready_group, {.body =
                                            [this, &asked](CpuState& c) {
                                              // The first call fails and later ones succeed. EAX
                                              // holds the bound territory both times, so the idle
                                              // flag clears only if the sweep goes by CF and not
                                              // by EAX.
                                              c.cf = asked++ == 0;
                                              c.eax = this->region(TestFixture::home);
                                            },
                                        .kept = kept_registers::all & ~kept_registers::eax});
  this->sweep();
  EXPECT_EQ(asked, 2u);
  EXPECT_EQ(this->flags(), ai_group_bound);
  // Not live, or without a first member: both flags stay, nothing asked.
  for (const bool live : {false, true}) {
    // Setting the scene again also puts back the usual group point stub in place of the counting
    // one, which refers to a local variable.
    this->scene(ai_group_bound | ai_group_errand | ai_group_ready);
    // Each round breaks one condition and leaves the other intact: first a dead record with a
    // member, then a live record whose first member slot is empty (255).
    if (!live) this->set_byte(this->ai(TestFixture::g) + AiGroupRecord::active, 0);
    if (live) this->set_byte(this->group(TestFixture::g) + GroupRecord::first_member, 255);
    this->t.forget_calls();
    this->sweep();
    EXPECT_EQ(this->flags(), ai_group_bound | ai_group_errand | ai_group_ready);
    EXPECT_TRUE(this->calls().empty());
  }
}

TYPED_TEST(FlagSweepTest, ClearIdleUnitFlagKeepsTheRegistersItSaves) {
  using L = TypeParam;
  this->scene(ai_group_bound | ai_group_errand);
  this->t.poison_registers();
  // The routine takes the computer-player record in EDI and its unit in EBP. Both are set before
  // the snapshot, so the comparison covers them too.
  this->t.c.edi = this->ai(TestFixture::g);
  this->t.c.ebp = this->unit(TestFixture::member);
  const CpuState before = this->t.c;
  this->run(L::clear_idle_unit_flag);
  EXPECT_EQ(this->flags(), ai_group_bound);
  // ESI comes back holding the bound territory's address, so a caller can't keep a value there
  // across the call; EAX is left open as well.
  EXPECT_EQ(this->t.c.esi, this->region(TestFixture::home));
  this->expect_registers_kept(before, kept_registers::esi | kept_registers::eax);
}

}  // namespace
}  // namespace kolv::testing
