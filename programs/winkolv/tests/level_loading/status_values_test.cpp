/*
 * Checks how the status panel's record is filled from the selected object, its group, the type
 * data and the play time. The first fixture covers the two scans that store the largest used part
 * and detail values; the second writes such maxima directly and runs the update routine that reads
 * them. Most cases build a fresh fixture, so nothing carries over from one row to the next. Typed
 * tests run over both releases, and the queued record's default is tested on Windows alone.
 */
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "level_loading/status_values.h"
#include "object_types/type_records.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

// Guest address where both fixtures place the type data; the routines reach it through the
// object_type_data pointer.
constexpr u32 type_block = 0x200000;

// The maxima over the type data's tables.
template <class L>
class TypeDataMaxima : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  TypeDataMaxima() { this->put(L::object_type_data, type_block); }
  // Byte 0 of a part record marks it as used and byte 32 holds the value that the scan compares.
  void part(u32 n, u8 used, u8 value) {
    this->set_byte(type_block + n * PART_RECORD_SIZE, used);
    this->set_byte(type_block + n * PART_RECORD_SIZE + 32, value);
  }
  // Detail records lie behind the part records in the same block, with their compared value at
  // byte 5.
  void detail(u32 n, u8 used, u8 value) {
    this->set_byte(type_block + DETAIL_RECORDS_OFFSET + n * DETAIL_RECORD_SIZE, used);
    this->set_byte(type_block + DETAIL_RECORDS_OFFSET + n * DETAIL_RECORD_SIZE + 5, value);
  }
};

TYPED_TEST_SUITE(TypeDataMaxima, Releases);

TYPED_TEST(TypeDataMaxima, TheLargestFieldOfTheUsedEntries) {
  using L = TypeParam;
  struct Entry {
    u32 n;
    u8 used, value;
  };
  struct Case {
    std::vector<Entry> parts, details;
    u16 part_max, detail_max;
  };
  // The detail maximum is stored times 25: a largest value of 2 gives 50, and 255 gives 6375,
  // which needs the 16-bit result. Indexes 255 and 63 check that the scans reach that far.
  const Case cases[] = {
      {{}, {}, 0, 0},
      {{{0, 1, 9}, {5, 1, 3}}, {{0, 1, 2}, {7, 1, 1}}, 9, 50},          // entry 0 counts
      {{{3, 0, 200}, {4, 1, 0}}, {{3, 0, 200}, {4, 1, 0}}, 0, 0},       // unused entries and zero fields
      {{{255, 1, 255}, {1, 1, 254}}, {{63, 1, 255}, {1, 1, 7}}, 255, 6375},
  };
  for (const Case& k : cases) {
    TypeDataMaxima<L> s;
    for (const Entry& e : k.parts) s.part(e.n, e.used, e.value);
    for (const Entry& e : k.details) s.detail(e.n, e.used, e.value);
    // A nonzero start value proves that the routines store 0 when no used entry has a value,
    // instead of leaving the old maximum.
    s.put(L::largest_entry44_byte32, 777);
    s.put(L::largest_entry42_byte5_x25, 777);
    s.t.poison_registers();
    const CpuState before = s.t.c;
    s.run(L::find_largest_entry44_value);
    EXPECT_EQ(s.get(L::largest_entry44_byte32), k.part_max);
    EXPECT_EQ(s.t.c.ecx, 0u);
    s.expect_registers_kept(before, kept::eax | kept::ecx | kept::esi | kept::edi);
    s.run(L::find_largest_entry42_value);
    EXPECT_EQ(s.get(L::largest_entry42_byte5_x25), k.detail_max);
    EXPECT_EQ(s.t.c.ecx, 0u);
    // The last entry visited is entry 0.
    EXPECT_EQ(s.t.c.esi, type_block + DETAIL_RECORDS_OFFSET);
    // Compared with the snapshot taken before the first scan, so this covers both routines
    // together.
    s.expect_registers_kept(before, kept::eax | kept::ecx | kept::esi | kept::edi);
  }
}

// The status panel's subject: object 12 (record index 11) of group 6 whose
// first member is object index 20; the time and the group sum come from the
// game's own routines, the sum is a stand-in.
template <class L>
class StatusValuesOfSubject : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  static constexpr u32 values = L::status_values_record;
  StatusValuesOfSubject() {
    this->put(L::object_type_data, type_block);
    this->put(L::largest_entry44_byte32, 140);
    this->put(L::largest_entry42_byte5_x25, 275);
    // The sum has a nonzero high byte, so the tests can tell that the record takes just its low
    // byte, 0x34.
    this->stub(L::sum_group_member_values,
               keeping(kept::ebx | kept::ecx | kept::edx | kept::esi | kept::ebp, [](CpuState& c) { c.eax = 0x1234; }));
    subject = this->record(12);
    this->set_byte(subject + ObjectRecord::group_index, 6);
    this->set_byte(this->group(6) + GroupRecord::first_member, 20);
    this->set_byte(this->group(6) + GroupRecord::member_count, 5);
    // Byte 94 of the group's first member selects the part record: 7 here, which the tests expect
    // back as the address of part record 7 plus 2.
    this->set_byte(object_record<L>(20) + 94, 7);
    this->put(L::status_subject, subject);
    // Nonzero patterns make it visible whether an update clears these three dwords or leaves them
    // alone.
    for (u32 k = 0; k < 3; ++k) this->set_dword(L::status_cleared_dwords + 4 * k, 0xAAAA0000u + k);
  }
  void kind(u8 k) { this->set_byte(subject + ObjectRecord::kind, k); }
  // Expects at least four totals in the vector, since four are read without a size check.
  void totals(std::vector<u32> t, u32 largest) {
    for (u32 k = 0; k < 4; ++k) this->set_dword(L::side_strength_totals + 4 * k, t[k]);
    this->put(L::largest_side_total, largest);
  }
  u16 value16(u32 offset) { return this->word(values + offset); }
  u8 value8(u32 offset) { return this->byte(values + offset); }
  u32 subject = 0;
};

TYPED_TEST_SUITE(StatusValuesOfSubject, Releases);

TYPED_TEST(StatusValuesOfSubject, WithoutASubjectOnlyTheKindAndTheTimeChange) {
  using L = TypeParam;
  // Distinct bytes throughout the 14-byte record expose a stray write at any offset.
  std::vector<u8> before(14);
  for (u32 k = 0; k < 14; ++k) {
    this->set_byte(this->values + k, 0x40 + k);
    before[k] = static_cast<u8>(0x40 + k);
  }
  this->put(L::status_subject, 0);
  // 35999 seconds is 9 * 3600 + 59 * 60 + 59, one second short of ten hours, so all three time
  // fields are at a limit or close to a carry.
  this->put(L::play_time_seconds, 35999);
  this->run(L::update_status_values);
  before[StatusValues::kind] = 0;
  before[StatusValues::hours] = 9;
  before[StatusValues::minutes] = 59;
  before[StatusValues::seconds] = 59;
  for (u32 k = 0; k < 14; ++k) EXPECT_EQ(this->value8(k), before[k]) << k;
  // The clearing belongs to the path with a subject; without one the old values must survive.
  EXPECT_EQ(this->dword(L::status_cleared_dwords), 0xAAAA0000u);
  EXPECT_TRUE(this->calls().empty());
}

TYPED_TEST(StatusValuesOfSubject, AMemberKindTakesItsBarAndModeFromItself) {
  using L = TypeParam;
  struct Case {
    u8 mode, readiness, maximum;
    u8 shown_mode;
    u16 shown_maximum;
  };
  // Mode 0 is shown as 18 once readiness reaches 92, while 91 still shows 0. Readiness is compared
  // signed, so 0x80 counts as -128 and shows 0 as well. A nonzero mode is shown unchanged even at
  // readiness 100, and a maximum of 0 is raised to 1.
  const Case cases[] = {{0, 100, 0, 18, 1}, {0, 92, 9, 18, 9}, {0, 91, 9, 0, 9},
                        {0, 0x80, 9, 0, 9},  {3, 100, 9, 3, 9}};
  for (const Case& k : cases) {
    StatusValuesOfSubject<L> s;
    s.kind(4);
    s.set_byte(s.subject + ObjectRecord::mode, k.mode);
    s.set_byte(s.subject + 117, k.readiness);
    s.set_byte(s.subject + 59, k.maximum);
    s.set_byte(s.subject + 58, 6);
    // 3725 seconds splits into 1 hour, 2 minutes and 5 seconds.
    s.put(L::play_time_seconds, 3725);
    s.run(L::update_status_values);
    EXPECT_EQ(s.value8(StatusValues::kind), 4);
    EXPECT_EQ(s.value8(StatusValues::mode), k.shown_mode) << int(k.mode) << " " << int(k.readiness);
    EXPECT_EQ(s.value16(StatusValues::maximum), k.shown_maximum);
    EXPECT_EQ(s.value16(StatusValues::current), 6);
    // DOS takes the scale from the stored part maximum, 140 in this fixture; the Windows release
    // gives 300 despite the same stored value.
    EXPECT_EQ(s.value16(StatusValues::scale), L::is_dos ? 140 : 300);
    EXPECT_EQ(s.value8(StatusValues::member_sum), 0x34);
    EXPECT_EQ(s.value16(StatusValues::member_count), 5);
    EXPECT_EQ(s.value8(StatusValues::hours), 1);
    EXPECT_EQ(s.value8(StatusValues::minutes), 2);
    EXPECT_EQ(s.value8(StatusValues::seconds), 5);
    const auto summed = s.calls_of(L::sum_group_member_values);
    ASSERT_EQ(summed.size(), 1u);
    // The sum routine receives the subject in ebp, which must also still hold it after the update.
    EXPECT_EQ(summed[0].ebp, s.subject);
    for (u32 k2 = 0; k2 < 3; ++k2) EXPECT_EQ(s.dword(L::status_cleared_dwords + 4 * k2), 0u);
    EXPECT_EQ(s.get(L::status_subject_extra), s.subject + 161);
    EXPECT_EQ(s.get(L::status_group_entry), type_block + 7 * PART_RECORD_SIZE + 2);
    EXPECT_EQ(s.t.c.ebp, s.subject);
    EXPECT_EQ(s.t.c.esi, s.group(6));
  }
}

TYPED_TEST(StatusValuesOfSubject, OtherKindsTakeTheirBarFromTheQueuedRecord) {
  using L = TypeParam;
  struct Case {
    i16 current, maximum;
    u16 shown_maximum;
  };
  // The shown maximum is the larger of the two words, compared signed, so a bar cannot exceed its
  // scale: 7 of 5 becomes 7 of 7. If that leaves 0 it becomes 1, but a negative result stays: -3
  // against -9 gives 0xFFFD.
  const Case cases[] = {{7, 5, 7}, {5, 7, 7}, {0, 0, 1}, {-3, -9, 0xFFFD}, {-3, 4, 4}};
  for (const Case& k : cases) {
    StatusValuesOfSubject<L> s;
    s.kind(9);
    // These two fields belong to the member kinds' path, so the marker values must come through
    // untouched.
    s.set_byte(s.values + StatusValues::mode, 0x66);
    s.set_byte(s.values + StatusValues::member_sum, 0x77);
    s.set_dword(s.subject + ObjectRecord::queued_record, 0x345600);
    s.set_word(0x345600 + 8, static_cast<u16>(k.current));
    s.set_word(0x345600 + 10, static_cast<u16>(k.maximum));
    s.run(L::update_status_values);
    EXPECT_EQ(s.value16(StatusValues::current), static_cast<u16>(k.current));
    EXPECT_EQ(s.value16(StatusValues::maximum), k.shown_maximum) << k.current << " " << k.maximum;
    // For this kind the scale is the stored detail maximum on both releases, not the part maximum.
    EXPECT_EQ(s.value16(StatusValues::scale), 275);
    EXPECT_EQ(s.value8(StatusValues::mode), 0x66);
    EXPECT_EQ(s.value8(StatusValues::member_sum), 0x77);
    EXPECT_TRUE(s.calls_of(L::sum_group_member_values).empty());
  }
}

TEST(StatusValuesOfSubjectWin, ANoneQueuedRecordReadsTheDefaultRecord) {
  // Both 0 and 0xFFFFFFFF mean that no record is queued, and neither may be used as an address.
  for (u32 none : {0u, 0xFFFFFFFFu}) {
    StatusValuesOfSubject<Win> s;
    s.kind(9);
    s.set_dword(s.subject + ObjectRecord::queued_record, none);
    s.set_word(Win::default_queued_record + 8, 12);
    s.set_word(Win::default_queued_record + 10, 30);
    s.run(Win::update_status_values);
    EXPECT_EQ(s.value16(StatusValues::current), 12);
    EXPECT_EQ(s.value16(StatusValues::maximum), 30);
  }
  // The kind's part is a routine of its own that the panel code calls too.
  StatusValuesOfSubject<Win> s;
  s.kind(9);
  s.set_dword(s.subject + ObjectRecord::queued_record, 0x345600);
  s.set_word(0x345600 + 8, 4);
  s.set_word(0x345600 + 10, 8);
  // Called directly, the routine needs the subject in ebp, since here the update routine has not
  // loaded it.
  s.t.c.ebp = s.subject;
  s.run(Win::fill_subject_kind_values);
  EXPECT_EQ(s.value8(StatusValues::kind), 9);
  EXPECT_EQ(s.value16(StatusValues::maximum), 8);
  EXPECT_EQ(s.t.c.edi, 0x345600u);
  // The pointer to the subject's byte 161 is not set by this routine; it appears after a full
  // update.
  EXPECT_NE(s.get(Win::status_subject_extra), s.subject + 161);
}

TYPED_TEST(StatusValuesOfSubject, TheLargestSideTotalNeverDecreases) {
  using L = TypeParam;
  struct Case {
    std::vector<u32> totals;
    u32 previous, largest;
  };
  // The stored largest value is replaced when one of the four totals exceeds it: 9 replaces 3 but
  // not 12. The third row puts the largest total last, so the fourth side must be compared too. As
  // a signed number 0xFFFFFFFF is -1 and does not replace 0.
  const Case cases[] = {{{5, 9, 2, 0}, 12, 12},
                        {{5, 9, 2, 0}, 3, 9},
                        {{1, 2, 3, 40}, 0, 40},
                        {{0xFFFFFFFFu, 0, 0, 0}, 0, 0}};  // compared signed
  for (const Case& k : cases) {
    StatusValuesOfSubject<L> s;
    s.kind(4);
    s.totals(k.totals, k.previous);
    s.run(L::update_status_values);
    EXPECT_EQ(s.get(L::largest_side_total), k.largest);
    // The panel's third dword carries the largest total, not the third side's own; the first two
    // carry the totals of sides 0 and 1.
    EXPECT_EQ(s.dword(L::status_side_totals + 8), k.largest);
    EXPECT_EQ(s.dword(L::status_side_totals + 0), k.totals[0]);
    EXPECT_EQ(s.dword(L::status_side_totals + 4), k.totals[1]);
  }
}

}  // namespace
}  // namespace kolv
