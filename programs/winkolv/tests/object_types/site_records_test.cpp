// Site animation slots, impact marks and the structure reset, over both
// releases.
#include <gtest/gtest.h>

#include "object_types/site_records.h"
#include "object_types_fixture.h"

namespace kolv {
namespace {

// Covers three routines: the search for a free animation slot, the marking of one waiting impact
// mark, and the reset of a structure record. The first two have wrappers, find_slot() and mark(),
// that poison the registers, run the routine and check which registers survive; tests fill the
// table or the mark list beforehand. The reset tests stub the three routines it calls, and the
// first of them uses the recorded calls to check order, registers and stack depth.
template <class L>
class SiteRecords : public ObjectTypesHarness<L> {
 protected:
  static constexpr u32 marks = 0x2A00000;

  static constexpr u32 slot(u32 index) { return L::site_animation_slots + index * SITE_SLOT_SIZE; }
  // Any nonzero first dword takes a slot, and 0 frees it.
  void fill_slots(u32 taken) {
    for (u32 i = 0; i < SITE_SLOT_COUNT; ++i) this->set_dword(slot(i), i < taken ? 0x1234u : 0u);
  }
  // Finds a slot: carry, with ECX checked kept and no other register but ESI changed.
  bool find_slot() {
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(L::find_free_twentyfour_byte_slot);
    this->expect_registers_kept(before, kept::esi);
    return this->t.c.cf;
  }

  struct Mark {
    u16 first;  // 0xFFFF = free
    u16 state;
    u8 flags;
  };
  // Writes from the start of the list and adds no end mark, so records behind the new ones keep
  // what an earlier call put there.
  void write_marks(std::initializer_list<Mark> list) {
    u32 m = marks;
    for (const Mark& k : list) {
      this->set_word(m + ImpactMarkRecord::first_word, k.first);
      this->set_word(m + ImpactMarkRecord::state, k.state);
      this->set_byte(m + ImpactMarkRecord::flags, k.flags);
      m += IMPACT_MARK_SIZE;
    }
  }
  u8 mark_flags(u32 index) { return this->byte(marks + index * IMPACT_MARK_SIZE + ImpactMarkRecord::flags); }
  void mark() {
    this->t.poison_registers();
    this->t.c.edi = marks;
    const CpuState before = this->t.c;
    this->run(L::mark_waiting_impact_mark);
    this->expect_registers_kept(before);
  }
};
TYPED_TEST_SUITE(SiteRecords, Releases);

// A full table returns carry with ESI one slot past the end, so a caller must look at carry before
// it writes through ESI.
TYPED_TEST(SiteRecords, FreeSlotIsTheFirstWithAZeroFirstDword) {
  using L = TypeParam;
  struct Case {
    u32 taken;
    bool full;
    u32 esi;
  };
  const Case cases[] = {
      {0, false, L::site_animation_slots},
      {5, false, L::site_animation_slots + 5 * SITE_SLOT_SIZE},
      {63, false, L::site_animation_slots + 63 * SITE_SLOT_SIZE},
      {64, true, L::site_animation_slots + 64 * SITE_SLOT_SIZE},  // one past the table
  };
  for (const Case& k : cases) {
    this->fill_slots(k.taken);
    EXPECT_EQ(this->find_slot(), k.full) << k.taken;
    EXPECT_EQ(this->t.c.esi, k.esi) << k.taken;
  }
  // Only the first dword decides: a slot with other fields set is free.
  this->fill_slots(64);
  this->set_dword(this->slot(9), 0);
  this->set_dword(this->slot(9) + 4, 0xFFFFFFFFu);
  EXPECT_FALSE(this->find_slot());
  EXPECT_EQ(this->t.c.esi, this->slot(9));
}

// A record qualifies when its first word isn't 0xFFFF, its state is 0xFFFE, and its flags have bit
// 1 set and bit 2 clear. Marking sets bit 2 and leaves the rest: 0x82 becomes 0x86.
TYPED_TEST(SiteRecords, OneWaitingMarkIsMarkedPerCall) {
  constexpr u16 waiting = 0xFFFE;
  // The first record of a list free: nothing is marked, whatever follows.
  this->write_marks({{0xFFFF, waiting, 2}, {0, waiting, 2}});
  this->mark();
  EXPECT_EQ(this->mark_flags(1), 2);
  // Marked already (bits 1 and 2) and bit 1 clear are skipped; a record
  // that doesn't wait is skipped; the first that matches is marked, only it.
  this->write_marks({{0, waiting, 6}, {0, waiting, 0}, {0, 0, 2}, {0, waiting, 0x82}, {0, waiting, 2}});
  this->mark();
  EXPECT_EQ(this->mark_flags(0), 6);
  EXPECT_EQ(this->mark_flags(1), 0);
  EXPECT_EQ(this->mark_flags(2), 2);
  EXPECT_EQ(this->mark_flags(3), 0x86);
  EXPECT_EQ(this->mark_flags(4), 2);
  // Record 3 now has bit 2 set, so the scan passes it and reaches record 4.
  this->mark();
  EXPECT_EQ(this->mark_flags(4), 6) << "the next call marks the next";
  // A free record ends the scan: a waiting record behind it stays.
  this->write_marks({{0, 0, 2}, {0xFFFF, 0, 0}, {0, waiting, 2}});
  this->mark();
  EXPECT_EQ(this->mark_flags(2), 2);
}

TYPED_TEST(SiteRecords, MarkScanStopsAfterFiftyRecords) {
  for (u32 i = 0; i < 51; ++i) this->write_marks({});
  u32 m = this->marks;
  for (u32 i = 0; i < 51; ++i, m += IMPACT_MARK_SIZE) {
    // A first word of 0 keeps the scan from ending at a free record, so nothing but its limit of
    // 50 records can stop it before index 50, the only one that waits.
    this->set_word(m, 0);
    this->set_word(m + ImpactMarkRecord::state, 0);
    this->set_byte(m + ImpactMarkRecord::flags, 2);
  }
  this->set_word(this->marks + 50 * IMPACT_MARK_SIZE + ImpactMarkRecord::state, 0xFFFE);
  this->mark();
  EXPECT_EQ(this->mark_flags(50), 2) << "the 51st record lies past the list";
}

TYPED_TEST(SiteRecords, ResetGivesTheWorkFieldsTheirStartValues) {
  using L = TypeParam;
  constexpr u32 setup = 0x00F10000;
  constexpr u8 type = 3;
  const u32 type_record = structure_type_record<L>(type);
  this->set_dword(type_record + StructureTypeRecord::setup_routine, setup);
  // The clear is declared to keep only EBX, EDX, ESI and EBP, and the set-up below keeps nothing,
  // so the reset must itself save what it needs afterwards.
  this->stub(L::clear_impact_marks, {.body = {}, .kept = kept::ebx | kept::edx | kept::esi | kept::ebp});
  this->t.stub(setup, {.body = {}, .kept = kept::none});
  this->stub(L::link_structure_to_region);  // finds no region
  const u32 s = this->structure(4);
  // The fill makes a byte that the reset leaves alone differ from each start value checked below.
  for (u32 k = 0; k < STRUCTURE_RECORD_SIZE; ++k) this->set_byte(s + k, 0x5A);
  this->set_word(s + StructureRecord::full_condition, 900);
  this->set_word(s + StructureRecord::active, 12);
  this->set_dword(s + StructureRecord::impact_mark_list, this->marks);
  this->set_byte(s + StructureRecord::flags6, 0xFF);
  this->t.poison_registers();
  this->t.c.eax = 0x11223300 | type;
  this->t.c.ebp = s;
  const CpuState before = this->t.c;
  this->run(L::reset_structure_record);
  this->expect_registers_kept(before);

  // From 0xFF to 0xF2 means that bits 0, 2 and 3 are cleared.
  EXPECT_EQ(this->byte(s + StructureRecord::flags6), 0xF2);
  EXPECT_EQ(this->byte(s + StructureRecord::producing), 255);
  EXPECT_EQ(this->word(s + StructureRecord::production_word), 0xFFFF);
  EXPECT_EQ(this->byte(s + StructureRecord::work_byte10), 0);
  for (u32 k = 0; k < 5; ++k) EXPECT_EQ(this->byte(s + StructureRecord::work_bytes17 + k), 0);
  EXPECT_EQ(this->dword(s + StructureRecord::impact_marks), this->marks);
  EXPECT_EQ(this->word(s + StructureRecord::active), 900) << "current condition = full condition";
  EXPECT_EQ(this->dword(s + StructureRecord::region), 0xFFFFFFFFu) << "no region under its corner";
  EXPECT_EQ(this->byte(s + StructureRecord::work_byte51), 2);
  EXPECT_EQ(this->word(s + StructureRecord::work_word52), 0);
  EXPECT_EQ(this->word(s + StructureRecord::work_counter), 0);
  // One dword covers the four waiting bytes, each 255 for no unit.
  EXPECT_EQ(this->dword(s + StructureRecord::waiting), 0xFFFFFFFFu);
  EXPECT_EQ(this->byte(s + 11), 0x5A) << "bytes the reset doesn't own stay";
  EXPECT_EQ(this->byte(s + 56), 0x5A);

  const std::vector<u32> order = {L::clear_impact_marks.address, setup, L::link_structure_to_region.address};
  ASSERT_EQ(this->calls(), order);
  const auto& calls = this->t.calls();
  EXPECT_EQ(calls[0].edi, this->marks);
  EXPECT_EQ(calls[1].ebp, s);
  EXPECT_EQ(calls[1].esi, type_record);
  EXPECT_EQ(calls[2].ebp, s);
  EXPECT_EQ(calls[2].eax, before.eax) << "the link runs on the registers of the entry";
  EXPECT_EQ(calls[2].esi, before.esi);
  // 32 bytes are eight registers of 4 bytes, so the set-up runs one full save deeper than the
  // link, which sees the entry registers again.
  EXPECT_EQ(calls[2].esp - calls[1].esp, 32u) << "the set-up runs inside both saves of the registers";
  EXPECT_EQ(calls[1].esp - calls[0].esp, 4u) << "the clear runs with EDI saved";
}

// The reset has to write 0xFFFFFFFF to the region field before it calls the link routine; done
// afterwards, it would wipe out the region just found.
TYPED_TEST(SiteRecords, ResetKeepsTheRegionTheLinkFinds) {
  using L = TypeParam;
  constexpr u32 setup = 0x00F10000;
  this->set_dword(structure_type_record<L>(0) + StructureTypeRecord::setup_routine, setup);
  this->stub(L::clear_impact_marks);
  this->t.stub(setup);
  this->stub(L::link_structure_to_region, {.body = [this](CpuState& c) {
                                             this->set_dword(c.ebp + StructureRecord::region, this->region(3));
                                           }});
  const u32 s = this->structure(0);
  this->t.c.eax = 0;
  this->t.c.ebp = s;
  this->run(L::reset_structure_record);
  EXPECT_EQ(this->dword(s + StructureRecord::region), this->region(3));
}

}  // namespace
}  // namespace kolv
