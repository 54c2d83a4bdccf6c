// The unit marker list: its rebuild from the object table, the refresh of
// its positions, and the carry-clearing routines after it.
#include <gtest/gtest.h>

#include <vector>

#include "../core_services/release_harness.h"
#include "pictures/unit_markers.h"

namespace kolv::testing {
namespace {

// Byte offset of a flag byte in the object record. Of its bits only 0x02 matters to the list: when
// set, it keeps the object out.
constexpr u32 flags111 = 111;

template <class L>
class UnitMarkerList : public ReleaseHarness<L> {
 protected:
  u32 object(u32 index) { return L::object_table + index * OBJECT_RECORD_SIZE; }
  void set_object(u32 index, u8 side_flags, u8 mode, u8 flags, u16 x, u16 y) {
    this->set_byte(object(index) + ObjectRecord::side_flags, side_flags);
    this->set_byte(object(index) + ObjectRecord::mode, mode);
    this->set_byte(object(index) + flags111, flags);
    this->set_word(object(index) + ObjectRecord::x, x);
    this->set_word(object(index) + ObjectRecord::y, y);
  }
  // A marker is five dwords: the object's address, its x and y, and two sizes, both 32.
  std::vector<u32> marker(u32 n) {
    std::vector<u32> out;
    for (u32 k = 0; k < 5; ++k) out.push_back(this->dword(L::unit_marker_list + n * UNIT_MARKER_SIZE + 4 * k));
    return out;
  }
};

TYPED_TEST_SUITE(UnitMarkerList, Releases);

TYPED_TEST(UnitMarkerList, VisibleObjectsInModeOneAreListedInTableOrder) {
  using L = TypeParam;
  struct Case {
    u32 index;
    u8 side_flags, mode, flags;
    bool listed;
  };
  const Case cases[] = {
      {3, 0x04, 1, 0x00, true},    // visible, mode 1
      {5, 0x07, 1, 0xFD, true},    // side bits and other flags don't matter
      {8, 0x03, 1, 0x00, false},   // not visible
      {9, 0x04, 2, 0x00, false},   // another mode
      {10, 0x04, 1, 0x02, false},  // held back
      {239, 0x04, 1, 0x00, true},  // the last record
  };
  // The y values have their top bit set: object 3 gets 0xFF03. The marker must hold 0x0000FF03, so
  // a sign-extended copy would fail.
  for (const Case& k : cases) this->set_object(k.index, k.side_flags, k.mode, k.flags, 100 + k.index, 0xFF00 + k.index);
  for (u32 k = 0; k < 8 * UNIT_MARKER_SIZE; ++k) this->set_byte(L::unit_marker_list + k, 0xCC);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::reset_marker_records);

  u32 n = 0;
  for (const Case& k : cases) {
    // Objects left out leave no gap: 3, 5 and 239 become markers 0, 1 and 2.
    if (!k.listed) continue;
    SCOPED_TRACE(k.index);
    EXPECT_EQ(this->marker(n), (std::vector<u32>{this->object(k.index), 100 + k.index, 0xFF00 + k.index, 32, 32}));
    ++n;
  }
  EXPECT_EQ(this->get(L::unit_marker_count), n);
  // The list beyond the count is left as it was.
  EXPECT_EQ(this->dword(L::unit_marker_list + n * UNIT_MARKER_SIZE), 0xCCCCCCCCu);
  // The whole table is walked whatever is found: the counter ends at zero, EBP behind the last
  // record and EDI at the next free marker.
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->t.c.ebp, L::object_table + OBJECT_COUNT * OBJECT_RECORD_SIZE);
  EXPECT_EQ(this->t.c.edi, L::unit_marker_list + n * UNIT_MARKER_SIZE);
  this->expect_registers_kept(before, kept_registers::eax | kept_registers::ecx | kept_registers::ebp |
                                          kept_registers::edi);
}

TYPED_TEST(UnitMarkerList, AnEmptyOrAFullTable) {
  using L = TypeParam;
  // A count left from earlier must not survive a rebuild that finds no object.
  this->put(L::unit_marker_count, 7);
  this->set_dword(L::unit_marker_list, 0x12345678);
  this->run(L::reset_marker_records);
  EXPECT_EQ(this->get(L::unit_marker_count), 0u);
  // With nothing listed, only the count changes. The old marker contents stay, so the count alone
  // says which markers are valid.
  EXPECT_EQ(this->dword(L::unit_marker_list), 0x12345678u);

  for (u32 i = 0; i < OBJECT_COUNT; ++i) this->set_object(i, 0x04, 1, 0, i, 2 * i);
  // This guard dword lies right behind the list's room, which a full table of 240 objects fills
  // exactly.
  this->set_dword(L::unit_marker_list + UNIT_MARKER_ROOM * UNIT_MARKER_SIZE, 0xABCDEF01);
  this->run(L::reset_marker_records);
  EXPECT_EQ(this->get(L::unit_marker_count), 240u);
  EXPECT_EQ(this->marker(239), (std::vector<u32>{this->object(239), 239, 478, 32, 32}));
  EXPECT_EQ(this->dword(L::unit_marker_list + UNIT_MARKER_ROOM * UNIT_MARKER_SIZE), 0xABCDEF01u);
}

TYPED_TEST(UnitMarkerList, TheRefreshMovesListedObjectsOnly) {
  using L = TypeParam;
  this->set_object(1, 0x04, 1, 0, 10, 20);
  this->set_object(2, 0x04, 1, 0, 30, 40);
  this->run(L::reset_marker_records);
  // Object 1 leaves mode 1 and moves; object 2 moves; object 4 becomes
  // listable but isn't listed until the next rebuild.
  this->set_object(1, 0x00, 3, 0, 11, 0xFFFF);
  this->set_object(2, 0x04, 1, 0, 31, 41);
  this->set_object(4, 0x04, 1, 0, 50, 60);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::refresh_marker_positions);
  // Unlike the rebuild, the refresh gives every checked register back.
  this->expect_registers_kept(before);
  EXPECT_EQ(this->get(L::unit_marker_count), 2u);
  // Object 1 no longer qualifies, yet its marker follows it to (11, 65535). The refresh goes by
  // the stored address and doesn't test visibility or mode.
  EXPECT_EQ(this->marker(0), (std::vector<u32>{this->object(1), 11, 0xFFFF, 32, 32}));
  EXPECT_EQ(this->marker(1), (std::vector<u32>{this->object(2), 31, 41, 32, 32}));
}

TYPED_TEST(UnitMarkerList, ARefreshCountPastTheListStopsAtItsEnd) {
  using L = TypeParam;
  // Markers behind the 240th get real object addresses too, so a refresh that ran on would show as
  // a 7 in their x.
  for (u32 n = 0; n < 256; ++n) this->set_dword(L::unit_marker_list + n * UNIT_MARKER_SIZE, this->object(n % 240));
  for (u32 i = 0; i < OBJECT_COUNT; ++i) this->set_object(i, 0, 0, 0, 7, 8);
  this->put(L::unit_marker_count, 255);
  this->run(L::refresh_marker_positions);
  EXPECT_EQ(this->dword(L::unit_marker_list + 239 * UNIT_MARKER_SIZE + 4), 7u);
  // The count of 255 is cut to the list's 240 entries: marker 239 is the last to be moved, and
  // marker 240 keeps its 0.
  EXPECT_EQ(this->dword(L::unit_marker_list + 240 * UNIT_MARKER_SIZE + 4), 0u);
}

TYPED_TEST(UnitMarkerList, TheCarryClearingRoutinesClearOnlyTheCarry) {
  using L = TypeParam;
  std::vector<recomp::Routine> routines{L::clear_carry_and_return};
  // The DOS release has a second routine of this kind, which must behave the same.
  if constexpr (L::is_dos) routines.push_back(Dos::clear_carry_and_return_second);
  for (recomp::Routine r : routines) {
    this->t.poison_registers();
    // Carry and zero are both set beforehand, so a routine that cleared the flags as a whole would
    // be caught by the zero flag.
    this->t.c.cf = 1;
    this->t.c.zf = 1;
    const CpuState before = this->t.c;
    this->run(r);
    EXPECT_EQ(this->t.c.cf, 0);
    EXPECT_EQ(this->t.c.zf, 1);
    this->expect_registers_kept(before);
  }
}

}  // namespace
}  // namespace kolv::testing
