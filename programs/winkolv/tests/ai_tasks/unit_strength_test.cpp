// The strength of a unit from its weighted bytes, the sum over a group kept
// in its computer-player record, and the reaction-rate jitter, over both
// releases.
#include <gtest/gtest.h>

#include <array>

#include "unit_tasks_fixture.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// Scratch addresses the fixture fills itself. The 0x100 spacing keeps the 7 bytes written to the
// first descriptor, the 11 of the second and the queued record from overlapping.
constexpr u32 first_descriptor = 0x07000000;
constexpr u32 second_descriptor = 0x07000100;
constexpr u32 queued_record = 0x07000200;
constexpr u32 strength_class_offset = 157;

// Rates object 30 with descriptors that each test fills in. The unit's class byte, the two pointer
// tables and the queued record pointer must all be in place before the routine runs, so the
// constructor sets them.
template <class L>
class UnitStrength : public UnitTaskHarness<L> {
 protected:
  static constexpr u32 unit = UnitTaskHarness<L>::object(30);
  UnitStrength() {
    this->set_byte(unit + strength_class_offset, 4);
    // The class byte 4 picks entry 4 of each pointer table, and at 4 bytes per entry that is +16.
    this->set_dword(L::first_strength_descriptors + 4 * 4, first_descriptor);
    this->set_dword(L::second_strength_descriptors + 4 * 4, second_descriptor);
    this->set_dword(unit + ObjectRecord::queued_record, queued_record);
    descriptors({}, {});
  }
  // Weights of the two descriptors, 255 (left out) where not given; the
  // second's +10 is the final multiplier.
  void descriptors(std::initializer_list<std::pair<u32, u8>> first, std::initializer_list<std::pair<u32, u8>> second,
                   u8 multiplier = 1) {
    // Every weight goes back to 255 first, so a second call within one test doesn't inherit
    // weights from the first.
    for (u32 k = 0; k < 7; ++k) this->set_byte(first_descriptor + k, 255);
    for (u32 k = 0; k < 10; ++k) this->set_byte(second_descriptor + k, 255);
    this->set_byte(second_descriptor + 10, multiplier);
    for (const auto& [k, w] : first) this->set_byte(first_descriptor + k, w);
    for (const auto& [k, w] : second) this->set_byte(second_descriptor + k, w);
  }
  u32 strength(u8 mode) {
    this->set_byte(unit + ObjectRecord::mode, mode);
    this->t.poison_registers();
    // The snapshot comes before EBP is set, so EBP is compared with the unit instead. The other
    // registers are not checked, because the routine may change them: EDI, for one, comes back as
    // the queued record in a test below.
    const CpuState before = this->t.c;
    this->t.c.ebp = unit;
    this->run(L::compute_unit_strength);
    EXPECT_EQ(this->t.c.ecx, before.ecx);
    EXPECT_EQ(this->t.c.esi, before.esi);
    EXPECT_EQ(this->t.c.ebp, unit);
    return this->t.c.eax;
  }
};
TYPED_TEST_SUITE(UnitStrength, Releases);

// With all weights at 255 both averages have no terms and must come out as 0, not as a division by
// zero. What remains is 25 x 7 = 175, and the 99 in byte +0 has no effect. Mode 1 takes the queued
// record's path, the other three the unit's own.
TYPED_TEST(UnitStrength, WeightsLeftOutLeaveTheGroupValue) {
  using L = TypeParam;
  this->set_byte(this->unit + ObjectRecord::group_value, 7);
  this->set_byte(this->unit + 0, 99);
  for (const u8 mode : {0, 1, 3, 16}) EXPECT_EQ(this->strength(mode), 175u);
  EXPECT_EQ(this->get(L::strength_result), 175u);
}

TYPED_TEST(UnitStrength, OwnRecordTermsInTheRestingModes) {
  using L = TypeParam;
  this->set_byte(this->unit + 0, 10);
  this->set_byte(this->unit + 4, 20);
  this->set_byte(this->unit + 99, 5);
  this->set_byte(this->unit + 113, 3);
  this->set_byte(this->unit + ObjectRecord::group_value, 2);
  // Part one: (2 x 10 + 3 x 20) / 2 = 40. Part two: (4 x 5 + 2 x 3 x 8) over
  // three terms (+1 only counts) times 3 = 68. Plus 25 x 2.
  this->descriptors({{0, 2}, {2, 3}}, {{3, 4}, {1, 1}, {0, 2}}, 3);
  for (const u8 mode : {0, 3, 15, 16}) {
    SCOPED_TRACE(int{mode});
    EXPECT_EQ(this->strength(mode), 40u + 68u + 50u);
  }
  EXPECT_EQ(this->get(L::strength_sum), 68u);
  EXPECT_EQ(this->get(L::strength_term_count), 3u);
  // Weights that only count lower the average: five more count-only terms.
  this->descriptors({{0, 2}, {2, 3}}, {{3, 4}, {1, 1}, {0, 2}, {2, 0}, {6, 9}, {7, 1}, {8, 1}, {9, 1}}, 3);
  // Eight terms now, since a weight of 0 still counts and 255 alone leaves a term out. The
  // multiplier comes before the division: 68 x 3 / 8 = 25, where dividing first would give 24. The
  // total is 40 + 25 + 50 = 115.
  EXPECT_EQ(this->strength(0), 40u + 68u * 3 / 8 + 50u);
}

TYPED_TEST(UnitStrength, QueuedRecordTermsInTheOtherModes) {
  const u8 bytes[][2] = {{7, 1}, {6, 2}, {32, 3}, {33, 4}, {35, 5}, {36, 6}, {37, 7}, {5, 8}, {38, 9}};
  // Different values from 1 to 9 make a wrong offset show in the sum. Bytes +5 and +38 are the two
  // that are scaled by 8.
  for (const auto& b : bytes) this->set_byte(queued_record + b[0], b[1]);
  this->set_word(queued_record + 8, 1000);
  this->descriptors({}, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}}, 2);
  // 1 + 2 + ... + 7 + 8 x 8 + 9 x 8 + 1000 over ten terms, times 2.
  EXPECT_EQ(this->strength(1), (28u + 64u + 72u + 1000u) * 2 / 10);
  EXPECT_EQ(this->t.c.edi, queued_record);
  // The own-record bytes don't count here.
  this->set_byte(this->unit + 99, 200);
  EXPECT_EQ(this->strength(2), (28u + 64u + 72u + 1000u) * 2 / 10);
}

TYPED_TEST(UnitStrength, TheMultiplierTakesA64BitProduct) {
  for (const u32 k : {7u, 6u, 32u, 33u, 35u}) this->set_byte(queued_record + k, 255);
  this->set_word(queued_record + 8, 0xFFFF);
  // 254 is the largest weight that still counts. Six terms are used: the five bytes set to 255 and
  // the word at +8.
  this->descriptors({}, {{1, 254}, {2, 254}, {3, 254}, {4, 254}, {5, 254}, {7, 254}}, 254);
  const u64 sum = 254u * 255u * 5u + 254u * 0xFFFFu;
  const u64 expected = sum * 254u / 6u;
  // Makes sure the inputs really pass 32 bits: 16969740 x 254 = 4310313960. A product cut to 32
  // bits would give 2557777 after the division by 6 instead of 718385660.
  ASSERT_GT(sum * 254u, u64{0xFFFFFFFF});
  EXPECT_EQ(this->strength(1), static_cast<u32>(expected));
}

template <class L>
class GroupStrength : public UnitTaskHarness<L> {
 protected:
  GroupStrength() {
    this->stub(L::compute_unit_strength, keeping(kept::ecx | kept::esi | kept::ebp, [](CpuState& c) {
                 c.eax = (c.ebp - L::object_table) / OBJECT_RECORD_SIZE * 10 + 1;
               }));
    answer(this->ai(12));
  }
  void answer(u32 record) {
    this->stub(L::get_ai_unit_record, keeping(kept::all & ~kept::eax, [record](CpuState& c) { c.eax = record; }));
  }
  // The group's slots: member or 255.
  void slots(std::array<u8, GROUP_MEMBER_SLOTS> members) {
    for (u32 s = 0; s < GROUP_MEMBER_SLOTS; ++s) this->set_byte(this->group(12) + GroupRecord::first_member + s, members[s]);
  }
  u32 refresh() {
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->t.c.eax = this->group(12);
    this->t.forget_calls();
    this->run(L::refresh_unit_record);
    this->expect_registers_kept(before, kept::eax);
    return this->t.c.eax;
  }
};
TYPED_TEST_SUITE(GroupStrength, Releases);

// The empty slots between members must not end the walk. The record is looked up once, through the
// first member, while the rating runs for each member in slot order.
TYPED_TEST(GroupStrength, SumsEveryMemberAndKeepsItInTheRecord) {
  using L = TypeParam;
  std::array<u8, GROUP_MEMBER_SLOTS> members;
  members.fill(255);
  members[0] = 3;
  members[2] = 7;
  members[20] = 9;
  this->slots(members);
  EXPECT_EQ(this->refresh(), 31u + 71u + 91u);
  EXPECT_EQ(this->dword(this->ai(12) + AiGroupRecord::strength), 193u);
  EXPECT_EQ(this->get(L::found_record), this->ai(12));
  const auto lookups = this->calls_of(L::get_ai_unit_record);
  ASSERT_EQ(lookups.size(), 1u);
  EXPECT_EQ(lookups[0].ebp, this->object(3));
  std::vector<u32> rated;
  for (const auto& call : this->calls_of(L::compute_unit_strength)) rated.push_back(call.ebp);
  EXPECT_EQ(rated, (std::vector<u32>{this->object(3), this->object(7), this->object(9)}));
}

// The first slot decides whether the group exists: member 4 in slot 1 is ignored, no routine is
// called and the stored 555 stays.
TYPED_TEST(GroupStrength, AnEmptyFirstSlotGivesNothing) {
  std::array<u8, GROUP_MEMBER_SLOTS> members;
  members.fill(255);
  members[1] = 4;
  this->slots(members);
  this->set_dword(this->ai(12) + AiGroupRecord::strength, 555);
  EXPECT_EQ(this->refresh(), 0u);
  EXPECT_TRUE(this->calls().empty());
  EXPECT_EQ(this->dword(this->ai(12) + AiGroupRecord::strength), 555u);
}

TYPED_TEST(GroupStrength, NoRecordOfSideOneKeepsTheTotalToItself) {
  using L = TypeParam;
  std::array<u8, GROUP_MEMBER_SLOTS> members;
  members.fill(255);
  members[0] = 2;
  this->slots(members);
  // Both 0xFFFFFFFF and 0 mean that there is no record. The sum 2 x 10 + 1 = 21 is still returned
  // and the raw answer kept in found_record, but no strength is written.
  for (const u32 answer : {0xFFFFFFFFu, 0u}) {
    this->answer(answer);
    this->set_dword(this->ai(12) + AiGroupRecord::strength, 555);
    EXPECT_EQ(this->refresh(), 21u);
    EXPECT_EQ(this->get(L::found_record), answer);
    EXPECT_EQ(this->dword(this->ai(12) + AiGroupRecord::strength), 555u);
  }
}

template <class L>
class Jitter : public UnitTaskHarness<L> {
 protected:
  u32 jitter(u32 value) {
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->t.c.eax = value;
    this->run(L::jitter_by_reaction_rate);
    this->expect_registers_kept(before, kept::eax);
    // The side-draw flag must be 1 during the first draw, as the script checks, and 0 again on
    // return.
    EXPECT_EQ(this->get(L::random_side_draw), 0);
    return this->t.c.eax;
  }
  // Scripted draws: the first value, then the scaled one; each call notes
  // the seed it found.
  std::vector<u16> seeds;
  void script(u16 first, u16 scaled) {
    this->stub(L::random_next, keeping(kept::all & ~kept::eax, [this, first](CpuState& c) {
                 seeds.push_back(recomp::get(c, L::random_seed));
                 EXPECT_EQ(recomp::get(c, L::random_side_draw), 1);
                 // The junk in the upper halves of both answers shows that the routine uses just
                 // the low 16 bits of a draw.
                 c.eax = 0xABCD0000u | first;
               }));
    this->stub(L::random_between, keeping(kept::all & ~kept::eax, [scaled](CpuState& c) { c.eax = 0x55550000u | scaled; }));
  }
};
TYPED_TEST_SUITE(Jitter, Releases);

// The range of the scaled draw is the rate XOR 127, which is 0 here, so the routine returns before
// drawing.
TYPED_TEST(Jitter, TheSharpestRateLeavesTheValueAlone) {
  using L = TypeParam;
  this->put(L::ai_rate, 127);
  this->script(0, 0);
  EXPECT_EQ(this->jitter(1000), 1000u);
  EXPECT_TRUE(this->calls().empty());
}

TYPED_TEST(Jitter, TheDrawsAreSeededWithTheValue) {
  using L = TypeParam;
  this->put(L::ai_rate, 27);
  this->put(L::random_seed, 0x4321);
  struct Case {
    u32 value;
    u16 first, scaled;
    u32 result;
  };
  const u32 big = 0xFFFFFFF0u;
  // Bit 8 of the first draw picks the direction: 0x0100 subtracts, 0x00FF and 0xFEFF add. The
  // amount is value x scaled / 128, so 1000 x 64 / 128 = 500 and 1000 x 100 / 128 = 781. The last
  // case needs a 64-bit product, and its final addition wraps at 32 bits.
  for (const Case k : {Case{1000, 0x0100, 64, 500}, Case{1000, 0x00FF, 64, 1500}, Case{1000, 0xFEFF, 100, 1781},
                       Case{big, 0, 100, big + static_cast<u32>((u64{100} * big) >> 7)}}) {
    SCOPED_TRACE(k.value);
    this->seeds.clear();
    this->script(k.first, k.scaled);
    this->t.forget_calls();
    EXPECT_EQ(this->jitter(k.value), k.result);
    // The seed is 16 bits wide, so the large value seeds with 0xFFF0. The earlier seed must be
    // back afterwards, so that the jitter doesn't disturb the sequence of other draws.
    EXPECT_EQ(this->seeds, std::vector<u16>{static_cast<u16>(k.value)});
    EXPECT_EQ(this->get(L::random_seed), 0x4321);
    const auto ranges = this->calls_of(L::random_between);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].ebx, 0u);
    // Rate 27 gives 27 XOR 127 = 100 as the upper bound.
    EXPECT_EQ(ranges[0].ecx, 100u);
  }
}

TYPED_TEST(Jitter, OneValueAlwaysMovesTheSameWay) {
  using L = TypeParam;
  for (const u8 rate : {0, 64, 126}) {
    this->put(L::ai_rate, rate);
    this->put(L::random_seed, 0x1357);
    const u32 once = this->jitter(1000);
    EXPECT_EQ(this->get(L::random_seed), 0x1357);
    EXPECT_EQ(this->jitter(1000), once);
    // The widest possible move for each rate: 992 at rate 0, 492 at rate 64 and 7 at rate 126.
    const u32 spread = 1000u * (rate ^ 127u) / 128u;
    EXPECT_LE(once, 1000u + spread);
    EXPECT_GE(once, 1000u - spread);
  }
}

TYPED_TEST(Jitter, AnExemptTerritoryKeepsTheValue) {
  using L = TypeParam;
  this->stub(L::jitter_by_reaction_rate,
             keeping(kept::all & ~kept::eax, [this](CpuState& c) { c.eax = this->t.calls().back().eax + 3; }));
  const u32 territory = this->region(5);
  // Bit 0 alone exempts a territory: 0xFE has all the other bits set and is still jittered.
  for (const u8 flags : {0x01, 0xFF, 0x00, 0xFE}) {
    this->set_byte(territory + Region::mark, flags);
    this->t.c.esi = territory;
    this->t.c.eax = 50;
    this->t.forget_calls();
    this->run(L::jitter_outside_exempt_region);
    const bool exempt = (flags & 1) != 0;
    EXPECT_EQ(this->t.c.eax, exempt ? 50u : 53u);
    EXPECT_EQ(this->calls_of(L::jitter_by_reaction_rate).size(), exempt ? 0u : 1u);
  }
}

}  // namespace
}  // namespace kolv
