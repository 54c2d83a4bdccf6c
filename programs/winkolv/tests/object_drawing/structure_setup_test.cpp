// The structures' set-up at a level start, over both releases.
#include <gtest/gtest.h>

#include <vector>

#include "object_drawing/structure_setup.h"
#include "structure_fixture.h"

namespace kolv {
namespace {

namespace SR = StructureRecord;

// Runs the set-up of the structure records with its callees stubbed and checks what it leaves in
// memory and registers. SetUp gives types 0 to 3 the same stub as their set-up routine, and the
// stub logs the record it was entered with; reset() then stubs the region finder and runs the
// whole pass. A used record gets its type's set-up first and its region lookup second, and takes
// the next overlay list as it is reached. The two smaller routines, list allocation and region
// assignment, are also run alone for their register contracts.
template <class L>
class StructureSetup : public StructureHarness<L> {
 protected:
  static constexpr u32 setup_routine = 0x00F10000;
  std::vector<u32> setups;  // the record each set-up saw

  void SetUp() override {
    // The set-up routine is entered with the record in EBP and its type record in ESI. No register
    // is declared kept, so the pass has to hold its own loop state across the call.
    this->t.stub(setup_routine, {.body = [this](CpuState& c) {
                                  const auto& k = this->t.calls().back();
                                  EXPECT_EQ(k.esi, this->type_record(this->byte(k.ebp + SR::type_index)));
                                  setups.push_back(k.ebp);
                                },
                                .kept = kept::none});
    for (u8 type = 0; type < 4; ++type) {
      this->set_dword(this->type_record(type) + StructureTypeRecord::setup_routine, setup_routine);
      // A different value per type, 0x30 to 0x33, so that a parameter copied from the wrong type
      // record shows up.
      this->set_byte(this->type_record(type) + StructureTypeRecord::parameter, 0x30 + type);
    }
  }
  // Runs the set-up with the region finder answering from `regions`: the
  // region of the structure at that x, or a miss.
  void reset(std::vector<std::pair<u16, u32>> regions = {}) {
    // The finder reports through the carry flag: CF 1 is a miss, CF 0 a hit with the region in
    // ESI. ESI is left out of the kept set because a hit overwrites it.
    this->stub(L::find_region_at_point, {.body = [regions](CpuState& c) {
                                            c.cf = 1;
                                            for (const auto& [x, r] : regions)
                                              if (recomp::ax(c) == x) {
                                                c.esi = r;
                                                c.cf = 0;
                                              }
                                          },
                                          .kept = kept::all & ~kept::esi});
    this->t.poison_registers();
    this->run(L::reset_structures);
  }
  static constexpr u32 list(u32 i) { return L::structure_overlay_lists + i * OVERLAY_LIST_SIZE; }
};
TYPED_TEST_SUITE(StructureSetup, testing::Releases);

TYPED_TEST(StructureSetup, ResetsTheRunTimeFieldsOfUsedRecords) {
  const u32 s = this->structure(1);
  this->place(1, 2, 3, 700, 5, 100);
  // Fills the record with 0xA5 so that a field the pass skips can be told from one it clears. The
  // first five bytes are spared because the type and the corner x are still needed from them, and
  // the full pool because the current pool is refilled from it.
  for (u32 offset = 5; offset < STRUCTURE_RECORD_SIZE; ++offset)
    if (offset != SR::pool_full && offset != SR::pool_full + 1) this->set_byte(s + offset, 0xA5);
  this->set_word(s + SR::period, 4000);
  this->reset({{100, this->region(7)}});
  EXPECT_EQ(this->dword(s + SR::region), this->region(7));
  // The 5 placed here was overwritten by the fill, so 700 can only have come from the full pool.
  EXPECT_EQ(this->word(s + SR::pool_current), 700);
  EXPECT_EQ(this->word(s + SR::held_object), 0xFFFF);
  // The record is of type 2, whose parameter is 0x30 + 2.
  EXPECT_EQ(this->byte(s + SR::type_parameter), 0x32);
  for (u32 offset : {17, 18, 19, 20, 21, 10, 55, 65}) EXPECT_EQ(this->byte(s + offset), 0) << offset;
  EXPECT_EQ(this->byte(s + 11), 0xA5);  // the high byte of the cycle counter stays
  EXPECT_EQ(this->byte(s + 51), 2);
  EXPECT_EQ(this->byte(s + SR::product_type), 255);
  EXPECT_EQ(this->word(s + 57), 0);
  EXPECT_EQ(this->word(s + SR::hold_counter), 0);
  EXPECT_EQ(this->dword(s + SR::product_history), 0xFFFFFFFFu);
  EXPECT_EQ(this->byte(s + 79), 255);
  // The fill 0xA5 turns into 0xA0: bits 0 and 2 are cleared while the high four bits stay as they
  // were.
  EXPECT_EQ(this->byte(s + SR::flags), 0xA0);
  EXPECT_EQ(this->dword(s + SR::product_time), 0u);
  EXPECT_EQ(this->dword(s + SR::work_credit), 0u);
  // 4000 x 17 is 68000; less 65536 that leaves 2464, and times 100 it gives 246400.
  EXPECT_EQ(this->dword(s + SR::countdown), 2464u * 100);  // 4000 x 17 kept to 16 bits
  // This is record 1, yet it gets list 0: lists are counted by used records, not by record index.
  // Both list pointers start at the same list.
  EXPECT_EQ(this->dword(s + SR::extra_pointer), this->list(0));
  EXPECT_EQ(this->dword(s + SR::second_overlay_list), this->list(0));
  EXPECT_EQ(this->byte(s + SR::quantity), 0xA5);  // not a run-time field
}

TYPED_TEST(StructureSetup, ListsGoToUsedRecordsInOrder) {
  using L = TypeParam;
  for (u32 i = 0; i < STRUCTURE_COUNT; ++i) this->set_word(this->list(i), 0x1234);
  // A marker just past the last list, to catch a clearing loop that runs one list too far.
  this->set_word(this->list(STRUCTURE_COUNT), 0x1234);
  this->place(0, 1, 0, 10, 0, 100);
  this->place(2, 3, 0, 10, 0, 200);
  this->set_word(this->structure(0) + SR::period, no_period);
  this->reset({{100, this->region(4)}});
  // All lists are emptied, also those that no record takes. A list is 50 entries of 18 bytes, 900
  // in all, and 0xFFFF in an entry's first word is what the pass writes to empty it.
  for (u32 i = 0; i < STRUCTURE_COUNT; ++i)
    for (u32 e = 0; e < 50; ++e) ASSERT_EQ(this->word(this->list(i) + 18 * e), 0xFFFF) << i << " " << e;
  EXPECT_EQ(this->word(this->list(STRUCTURE_COUNT)), 0x1234);
  EXPECT_EQ(this->dword(this->structure(0) + SR::extra_pointer), this->list(0));
  // Record 1 is unused and takes no list, so record 2 gets the second one.
  EXPECT_EQ(this->dword(this->structure(2) + SR::extra_pointer), this->list(1));
  EXPECT_EQ(this->get(L::overlay_list_next), this->list(2));
  EXPECT_EQ(this->dword(this->structure(0) + SR::countdown), no_countdown);
  // A corner in no territory keeps the -1 written first.
  EXPECT_EQ(this->dword(this->structure(0) + SR::region), this->region(4));
  EXPECT_EQ(this->dword(this->structure(2) + SR::region), no_region);
  EXPECT_EQ(this->setups, (std::vector<u32>{this->structure(0), this->structure(2)}));
  // The set-up of each record comes before its region.
  std::vector<u32> order;
  for (const auto& k : this->t.calls()) order.push_back(k.address);
  const std::vector<u32> expected = {this->setup_routine, L::find_region_at_point.address, this->setup_routine,
                                     L::find_region_at_point.address};
  EXPECT_EQ(order, expected);
}

TYPED_TEST(StructureSetup, AllocateAndAssignKeepTheirRegisters) {
  using L = TypeParam;
  this->put(L::overlay_list_next, 0x500000u);
  this->t.poison_registers();
  CpuState before = this->t.c;
  this->run(L::allocate_overlay_list);
  this->expect_registers_kept(before, kept::edi);
  EXPECT_EQ(this->t.c.edi, 0x500000u);
  // The caller gets the old value of the pointer, which then moves on by one list of 50 x 18
  // bytes.
  EXPECT_EQ(this->get(L::overlay_list_next), 0x500000u + 900);

  this->place(0, 1, -1, 10, 10, 300, 400);
  // The finder is declared to keep nothing here, so the registers checked below survive only if
  // the routine under test saves them itself.
  this->stub(L::find_region_at_point, {.body = [this](CpuState& c) {
                                          const auto& k = this->t.calls().back();
                                          EXPECT_EQ(k.eax & 0xFFFF, 300u);
                                          EXPECT_EQ(k.ebx & 0xFFFF, 400u);
                                          c.esi = this->region(9);
                                          c.cf = 0;
                                        },
                                        .kept = kept::none});
  this->t.poison_registers();
  this->t.c.ebp = this->structure(0);
  before = this->t.c;
  this->run(L::assign_structure_region);
  this->expect_registers_kept(before);
  EXPECT_EQ(this->dword(this->structure(0) + SR::region), this->region(9));
}

}  // namespace
}  // namespace kolv
