// The routines the structure handlers share: the owned-territory test, the
// countdown text over a structure, the seconds of work left and the two
// lone returns. Over both releases.
#include <gtest/gtest.h>

#include "object_drawing/structure_shared.h"
#include "structure_fixture.h"

namespace kolv {
namespace {

namespace SR = StructureRecord;

// Calls the small routines shared by the structure handlers one at a time, each with record 0 in
// EBP where it takes a structure. Results come back in different ways: ownership in the carry
// flag, the seconds left in EDX, and the countdown text as two globals plus a position handed to a
// stubbed drawing routine. Registers are poisoned before a run and compared after it, so a routine
// may change only its result register.
template <class L>
class StructureShared : public StructureHarness<L> {
 protected:
  void SetUp() override { this->place(0, 1, 0, 100, 50, 1000, 2000); }
  u32 s() { return this->structure(0); }
};
TYPED_TEST_SUITE(StructureShared, testing::Releases);

TYPED_TEST(StructureShared, RegionIsOwnedByTheFourSidesOnly) {
  using L = TypeParam;
  struct Case {
    int region;
    u8 owner;
    bool owned;
  };
  // Owners 0 to 3 count as sides; 4 and 255 do not. In the last case region 0 does belong to side
  // 0, but the structure has no region (-1), so the answer must come from the missing region and
  // not from an owner.
  for (const Case k : {Case{0, 0, true}, Case{0, 1, true}, Case{0, 3, true}, Case{0, 4, false}, Case{0, 255, false},
                       Case{-1, 0, false}}) {
    SCOPED_TRACE(::testing::Message() << "region " << k.region << " owner " << int{k.owner});
    this->set_region(0, k.owner);
    this->place(0, 1, k.region, 100, 50);
    this->t.poison_registers();
    this->t.c.ebp = this->s();
    // CF starts as the opposite of the expected answer, so a routine that leaves the flag alone
    // fails in every case.
    this->t.c.cf = !k.owned;
    const CpuState before = this->t.c;
    this->run(L::structure_region_is_owned);
    EXPECT_EQ(this->t.c.cf != 0, k.owned);
    this->expect_registers_kept(before);
  }
}

TYPED_TEST(StructureShared, CountdownTextSplitsMinutesAndSecondsAtTheStructure) {
  using L = TypeParam;
  struct Shown {
    u32 minutes, seconds;
    u16 x, y;
  };
  std::vector<Shown> shown;
  // The globals are read while the call is being made, because they have to be set before the text
  // is drawn. As the stub keeps no register, the caller's registers must be restored by the
  // routine under test.
  this->stub(L::draw_minutes_seconds_text, {.body = [&](CpuState& c) {
                                              const auto& k = this->t.calls().back();
                                              shown.push_back({this->get(L::countdown_minutes),
                                                               this->get(L::countdown_seconds),
                                                               static_cast<u16>(k.eax), static_cast<u16>(k.ebx)});
                                            },
                                            .kept = kept::none});
  // The structure stands at 1000,2000, so with this camera its corner is at 100,50 on the screen.
  this->put(L::camera_x, 900);
  this->put(L::camera_y, 1950);
  struct Case {
    u32 ecx;
    u32 eax, ebx;
    u32 minutes, seconds;
    u16 x, y;
  };
  // The minutes are the low bits of an 8-bit quotient: from 15360 seconds up
  // they wrap (the callee shows 9:59 for 10 minutes and more).
  for (const Case k : {Case{0, 32, 57, 0, 0, 132, 107}, Case{59, 32, 57, 0, 59, 132, 107},
                       Case{60, 0x1234FFF0, 0xFFFF, 1, 0, 84, 49}, Case{599, 0, 0, 9, 59, 100, 50},
                       Case{600, 0, 0, 10, 0, 100, 50}, Case{15359, 0, 0, 255, 59, 100, 50},
                       Case{15360, 0, 0, 0, 0, 100, 50}, Case{0xABCD003C, 0, 0, 1, 0, 100, 50}}) {
    SCOPED_TRACE(::testing::Message() << "ECX " << k.ecx);
    shown.clear();
    this->t.poison_registers();
    this->t.c.ebp = this->s();
    this->t.c.ecx = k.ecx;
    this->t.c.eax = k.eax;
    this->t.c.ebx = k.ebx;
    const CpuState before = this->t.c;
    this->run(L::draw_countdown_text);
    this->expect_registers_kept(before);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].minutes, k.minutes);
    EXPECT_EQ(shown[0].seconds, k.seconds);
    EXPECT_EQ(shown[0].x, k.x);
    EXPECT_EQ(shown[0].y, k.y);
  }
}

TYPED_TEST(StructureShared, SecondsLeftAreWorkOverRateOverSeventeen) {
  using L = TypeParam;
  u32 rate = 0;
  // The rate of work arrives in EAX. EBX and ECX are not among the kept registers, so the caller
  // has to save them.
  this->stub(L::percent_of_capacity, {.body = [&](CpuState& c) { c.eax = rate; },
                                      .kept = kept::esi | kept::edi | kept::ebp});
  struct Case {
    u32 rate;
    i32 work;
    u32 seconds;
  };
  // A rate of 0 must give 0 without dividing. Both divisions round down: 10369 / 10 is 1036, and
  // 1036 / 17 is 60, while one more unit of work gives 1037 / 17 = 61. Work of -1 taken as
  // unsigned would give 25264513 seconds, so the sign has to be tested before dividing.
  for (const Case k : {Case{0, 5000, 0}, Case{5, 84, 0}, Case{10, 17 * 10 * 61 - 1, 60}, Case{10, 17 * 10 * 61, 61},
                       Case{1, 0x7FFFFFFF, 0x7FFFFFFF / 17}, Case{255, 0, 0},
                       // Negative work left: no steps left to go.
                       Case{10, -1, 0}, Case{26, INT32_MIN, 0}}) {
    SCOPED_TRACE(::testing::Message() << "rate " << k.rate << " work " << k.work);
    rate = k.rate;
    this->set_dword(this->s() + SR::work_left, static_cast<u32>(k.work));
    this->t.poison_registers();
    this->t.c.ebp = this->s();
    const CpuState before = this->t.c;
    this->run(L::production_seconds_left);
    EXPECT_EQ(this->t.c.edx, k.seconds);
    this->expect_registers_kept(before, kept::edx);
    // The rate is asked for exactly once, also when the work left is zero or negative. The log is
    // emptied after each case to keep this count per case.
    EXPECT_EQ(this->calls_of(L::percent_of_capacity).size(), 1u);
    this->t.forget_calls();
  }
}

TYPED_TEST(StructureShared, LoneReturnsOnlyReturn) {
  using L = TypeParam;
  // Both must leave the poisoned registers as they found them.
  for (recomp::Routine r : {L::lone_return_a, L::lone_return_b}) {
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(r);
    this->expect_registers_kept(before);
  }
}

}  // namespace
}  // namespace kolv
