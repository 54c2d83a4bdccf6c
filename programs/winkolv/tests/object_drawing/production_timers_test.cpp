// A product's production time and the work left on it, and the Windows
// release's re-timing of every producing structure. Over both releases.
#include <gtest/gtest.h>

#include "object_drawing/production_timers.h"
#include "object_types/type_records.h"
#include "panic_message.h"
#include "structure_fixture.h"

namespace kolv {
namespace {

namespace SR = StructureRecord;

// The cost sum is stubbed and the divisor fixed at 10, so each expected time follows from `cost`
// alone. product() lays out a record, time() runs a timer routine on record 0, and the two readers
// fetch what it wrote.
template <class L>
class ProductionTimers : public StructureHarness<L> {
 protected:
  static constexpr u32 type_data = 0x00600000;
  u32 cost = 0;

  void SetUp() override {
    this->put(L::object_type_data, type_data);
    this->put(L::build_time_divisor, 10u);
    // The stub reads `cost` when it is called, so a test can change it between runs. It may spoil
    // eax and ebp, which means the routine under test has to save its record pointer across the
    // call.
    this->stub(L::scan_record28_table, {.body = [this](CpuState& c) { c.eax = cost; },
                                        .kept = kept::all & ~kept::eax & ~kept::ebp});
  }
  void product(u32 i, u8 type, u32 credit) {
    this->place(i, 1, 0, 10, 10);
    this->set_byte(this->structure(i) + SR::product_type, type);
    this->set_dword(this->structure(i) + SR::work_credit, credit);
    // A junk counter makes the reset to 0 visible.
    this->set_word(this->structure(i) + SR::cycle_counter, 0x7777);
  }
  // Runs a timer routine on record 0, expecting every register kept.
  void time(recomp::Routine r) {
    this->t.poison_registers();
    this->t.c.ebp = this->structure(0);
    const CpuState before = this->t.c;
    this->run(r);
    this->expect_registers_kept(before);
  }
  u32 product_time() { return this->dword(this->structure(0) + SR::product_time); }
  u32 work_left(u32 i = 0) { return this->dword(this->structure(i) + SR::work_left); }
};
TYPED_TEST_SUITE(ProductionTimers, testing::Releases);

TYPED_TEST(ProductionTimers, TimeFromTheCostAndWorkLeftFromTheCredit) {
  using L = TypeParam;
  struct Case {
    u8 type;
    u32 cost, credit, time, left;
  };
  for (recomp::Routine r : {L::compute_record_timer_a, L::compute_record_timer_b}) {
    // The time is cost * 221 / 10, and the work left is the distance between time and credit, but
    // at least 1: credit 3000 against 2210 leaves 790, credit 2210 leaves 1. The product wraps at
    // 32 bits, so 19434242 * 221 becomes 186 and the time 18. Without a product the cost is
    // ignored and a fixed dividend is used.
    for (const Case k : {Case{5, 100, 0, 2210, 2210}, Case{5, 0, 0, 0, 1}, Case{5, 100, 3000, 2210, 790},
                         Case{5, 100, 2209, 2210, 1}, Case{5, 100, 2210, 2210, 1},
                         Case{no_type, 7, 0, 0xBBBBBBADu / 10, 0xBBBBBBADu / 10},
                         Case{5, 19434242, 0, static_cast<u32>(19434242u * 221u) / 10,
                              static_cast<u32>(19434242u * 221u) / 10}}) {
      SCOPED_TRACE(::testing::Message() << int{k.type} << " cost " << k.cost << " credit " << k.credit);
      this->cost = k.cost;
      this->product(0, k.type, k.credit);
      // The call count below is per case, so calls from earlier rounds must go first.
      this->t.forget_calls();
      this->time(r);
      EXPECT_EQ(this->product_time(), k.time);
      EXPECT_EQ(this->work_left(), k.left);
      EXPECT_EQ(this->word(this->structure(0) + SR::cycle_counter), 0);
      const auto sums = this->calls_of(L::scan_record28_table);
      ASSERT_EQ(sums.size(), k.type == no_type ? 0u : 1u);
      if (!sums.empty()) {
        // The sum starts at the product's own 82-byte record: type 5 lies 18410 bytes into the
        // type data.
        EXPECT_EQ(sums[0].eax, this->type_data + 18000 + 82 * k.type);
      }
    }
  }
}

TYPED_TEST(ProductionTimers, WorkLeftFromACount) {
  using L = TypeParam;
  this->product(0, 5, 0);
  this->t.poison_registers();
  this->t.c.ebp = this->structure(0);
  this->t.c.eax = 3;
  const CpuState before = this->t.c;
  this->run(L::set_record_timer_from_count);
  this->expect_registers_kept(before, kept::edx);
  // One is added to the count before scaling: 3 gives 4 * 880 / 10 = 352. The remainder, 0 here,
  // stays in edx, the one register allowed to change.
  EXPECT_EQ(this->work_left(), 4u * 880 / 10);
  EXPECT_EQ(this->t.c.edx, 4u * 880 % 10);
  EXPECT_EQ(this->word(this->structure(0) + SR::cycle_counter), 0);
}

TYPED_TEST(ProductionTimers, ZeroDivisorStops) {
  using L = TypeParam;
  this->put(L::build_time_divisor, 0u);
  this->product(0, 5, 0);
  this->t.c.ebp = this->structure(0);
  // A zero divisor must end in a panic that carries a message, not in a stored time.
  EXPECT_NE(recomp::testing::panic_message([&] { this->t.run(L::compute_record_timer_a.address); }), "");
}

TYPED_TEST(ProductionTimers, WindowsRescaleKeepsTheWorkDone) {
  using L = TypeParam;
  if constexpr (L::is_dos) {
    // On DOS the counterpart is a place inside the divide that cannot be entered, so running it
    // must panic.
    EXPECT_NE(recomp::testing::panic_message([&] { this->t.run(L::set_record_timer_inside_divide.address); }), "");
  } else {
    this->cost = 100;  // 2,210 at divisor 10
    struct Record {
      u8 type, product;
      u32 time, left, credit;
    };
    // The work done is the old time less the old work left, and the new work left is its distance
    // from the new time. The first record has done 2210 - 1105 = 1105, which leaves 1105 of the
    // new 2210.
    const Record records[] = {
        {1, 5, 2210, 1105, 7},   // half done, same divisor: unchanged
        {2, 5, 4000, 1000, 0},   // more done than the new time: |2210 - 3000| = 790
        {0, 5, 2210, 5, 0},      // skipped types
        {3, 5, 2210, 5, 0},
        {8, 5, 2210, 5, 0},
        {4, no_type, 2210, 5, 9},  // no product
    };
    for (u32 i = 0; i < std::size(records); ++i) {
      const Record& k = records[i];
      this->product(i, k.product, k.credit);
      this->set_byte(this->structure(i) + SR::type_index, k.type);
      this->set_dword(this->structure(i) + SR::product_time, k.time);
      this->set_dword(this->structure(i) + SR::work_left, k.left);
    }
    // The remaining records get no product, so that they add no cost sums to the count checked at
    // the end.
    for (u32 i = std::size(records); i < STRUCTURE_COUNT; ++i)
      this->set_byte(this->structure(i) + SR::product_type, no_type);
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(L::rescale_production_work);
    this->expect_registers_kept(before);
    EXPECT_EQ(this->work_left(0), 1105u);
    EXPECT_EQ(this->work_left(1), 790u);
    for (u32 i = 2; i < 6; ++i) EXPECT_EQ(this->work_left(i), 5u) << i;
    // A re-timed record loses its credit, while a skipped one keeps it.
    EXPECT_EQ(this->dword(this->structure(0) + SR::work_credit), 0u);
    EXPECT_EQ(this->dword(this->structure(5) + SR::work_credit), 9u);
    // Only the first two records are re-timed, with one cost sum each.
    EXPECT_EQ(this->calls_of(L::scan_record28_table).size(), 2u);
  }
}

}  // namespace
}  // namespace kolv
