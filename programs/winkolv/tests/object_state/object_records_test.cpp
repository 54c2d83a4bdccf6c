// Small services on object records: group sums, side counts, coarse cells,
// and the DOS release's free records and new objects at the pointer.
#include <tuple>
#include <vector>

#include "../core_services/core_services_fixture.h"

namespace kolv {
namespace {

// Runs small routines on guest object tables filled in by hand and compares the records, counters
// and registers they leave. The typed suite covers routines present in each release, while
// DosRecords covers the DOS-only ones: the search for a free record, the new object at the
// pointer, which takes the first free record, and a routine that returns past its caller. Objects
// are numbered from 1 in record(), but group member slots hold the number less 1, so slot value
// 239 means record(240). Tests keep a reference to the CPU state, so registers set before a run
// are read back from the same variable afterwards.
template <class L>
class ObjectRecords : public ReleaseHarness<L> {};

TYPED_TEST_SUITE(ObjectRecords, Releases);

TYPED_TEST(ObjectRecords, SumsTheGroupValueOfTheListedMembersOnly) {
  using L = TypeParam;
  auto& c = this->t.c;
  const u32 g = this->group(17);
  // A zeroed slot would name object 0, that is record 1, so the slots have to be emptied
  // explicitly before the empty group can sum to 0.
  for (u32 k = 0; k < GROUP_MEMBER_SLOTS; ++k) this->set_byte(g + GroupRecord::first_member + k, empty_member);
  this->set_byte(this->record(1) + ObjectRecord::group_index, 17);
  c.ebp = this->record(1);
  c.ebx = 0x11;
  c.ecx = 0x22;
  c.edx = 0x33;
  c.esi = 0x44;
  this->run(L::sum_group_member_values);
  EXPECT_EQ(c.eax, 0u);

  // Members at the first and last slots, one of 255 (no wrap in 32 bits).
  this->set_byte(g + GroupRecord::first_member + 0, 0);
  this->set_byte(g + GroupRecord::first_member + 20, 239);
  this->set_byte(g + GroupRecord::first_member + 7, 5);
  this->set_byte(this->record(1) + ObjectRecord::group_value, 255);
  this->set_byte(this->record(240) + ObjectRecord::group_value, 200);
  this->set_byte(this->record(6) + ObjectRecord::group_value, 3);
  this->run(L::sum_group_member_values);
  // 255 + 200 + 3 = 458, which needs more than a byte; a sum kept in 8 bits would give 202.
  EXPECT_EQ(c.eax, 458u);
  EXPECT_EQ(c.ebx, 0x11u);
  EXPECT_EQ(c.ecx, 0x22u);
  EXPECT_EQ(c.edx, 0x33u);
  EXPECT_EQ(c.esi, 0x44u);

  // Without a group the sum is 0 and nothing past the tables is read.
  this->set_byte(this->record(1) + ObjectRecord::group_index, 255);
  this->run(L::sum_group_member_values);
  EXPECT_EQ(c.eax, 0u);
}

// The low two bits of EAX pick the counter, so 0xFFFFFF06 lowers counter 2 from 5 to 4. A counter
// at 0 stays there instead of wrapping to 255.
TYPED_TEST(ObjectRecords, SideCountStopsAtZeroAndTakesTheSideFromTheLowTwoBits) {
  using L = TypeParam;
  auto& c = this->t.c;
  for (const auto& [eax, before, after] : std::vector<std::tuple<u32, u8, u8>>{
           {0x00000002, 0, 0}, {0x00000002, 1, 0}, {0xFFFFFF06, 5, 4}, {0x12345603, 255, 254}}) {
    const u32 counter = L::side_counters + (eax & 3);
    this->set_byte(counter, before);
    c.eax = eax;
    this->run(L::decrement_side_count);
    EXPECT_EQ(this->byte(counter), after) << std::hex << eax;
    EXPECT_EQ(c.eax, eax);
  }
}

// The cell is (x >> 7) + ((y >> 7) << 4): x 0x80 and y 0x100 give 1 + 2 * 16 = 0x21. The column is
// not limited to 15, so x 4095 gives 31 and runs into the row bits.
TYPED_TEST(ObjectRecords, CoarseCellIsRowTimesSixteenPlusColumnOf128PixelCells) {
  using L = TypeParam;
  auto& c = this->t.c;
  for (const auto& [x, y, cell] : std::vector<std::tuple<u16, u16, u8>>{
           {0, 128, 16}, {127, 255, 16}, {2047, 2047, 255}, {0x80, 0x100, 0x21}, {0, 0, 0}, {4095, 0, 31}}) {
    this->place_object(2, 0, x, y);
    c.ebp = this->record(2);
    c.ebx = 0xABCD0000;
    this->run(L::update_object_coarse_cell);
    EXPECT_EQ(this->byte(this->record(2) + ObjectRecord::coarse_cell), cell) << x << "," << y;
    EXPECT_EQ(recomp::ax(c), static_cast<u16>((x >> 7) + ((y >> 7) << 4)));
    // BX is left holding the row part alone; the cell itself is in AX.
    EXPECT_EQ(recomp::bx(c), static_cast<u16>((y >> 7) << 4));
  }
}

class DosRecords : public ReleaseHarness<Dos> {
 protected:
  // Marks all records as in use by setting just the presence bit; a test then frees single records
  // again.
  void fill_objects() {
    for (u16 id = 1; id <= OBJECT_COUNT; ++id) set_byte(record(id) + ObjectRecord::side_flags, present_on_map);
  }
};

TEST_F(DosRecords, FreeSlotSearchCoversTheWholeTableOrAHundredRecordsFromTheStartOffset) {
  auto& c = t.c;
  fill_objects();
  // Every bit except 0x04 is set and the record still counts as free, so the other bits do not
  // matter to the search.
  set_byte(record(240) + ObjectRecord::side_flags, 0xFB);
  c.eax = 0x1234;
  c.ecx = 0x5678;
  run(Dos::find_free_object_slot);
  EXPECT_EQ(c.cf, 0);
  EXPECT_EQ(c.ebp, record(240));
  EXPECT_EQ(c.eax, 0x1234u);
  EXPECT_EQ(c.ecx, 0x5678u);

  // From record 141 (0-based 140) on, record 240 is the 100th: found; a
  // free record before the start is not.
  set_byte(record(2) + ObjectRecord::side_flags, 0);
  // The start is a byte offset, not an index. A value of 0 selects the search through the whole
  // table, as above, where record 240 was reached from the beginning.
  put(Dos::free_slot_start_offset, OBJECT_RECORD_SIZE * 140);
  run(Dos::find_free_object_slot);
  EXPECT_EQ(c.ebp, record(240));

  fill_objects();
  run(Dos::find_free_object_slot);
  EXPECT_EQ(c.cf, 1);
  // On failure EBP stops just past the last record examined: 140 + 100 = 240 records from the
  // table's start.
  EXPECT_EQ(c.ebp, Dos::object_table + OBJECT_COUNT * OBJECT_RECORD_SIZE);
  put(Dos::free_slot_start_offset, 0);
  run(Dos::find_free_object_slot);
  EXPECT_EQ(c.cf, 1);
}

// The position is the pointer plus the camera: 100 + 1000 = 1100 and 60 + 500 = 560. The two rows
// cover both facings, 4 for side 0 and 0 for side 2.
TEST_F(DosRecords, NewObjectAtThePointerTakesItsSideCountsItAndFacesBySide) {
  auto& c = t.c;
  put(Dos::mouse_x, 100);
  put(Dos::mouse_y, 60);
  put(Dos::view_pointer_x, 1);  // the map-view position is not used
  put(Dos::pointer_in_view, 1);
  put(Dos::camera_x, 1000);
  put(Dos::camera_y, 500);
  stub(Dos::update_object_coarse_cell);
  stub(Dos::refresh_object_byte97);
  for (const auto& [side, direction] : std::vector<std::tuple<u8, u8>>{{0, 4}, {2, 0}}) {
    put(Dos::placement_side, side);
    set_byte(Dos::side_counters + side, 7);
    // The object made in the first pass occupies record 1, so the second pass has to move on to
    // record 2.
    const u32 o = record(side == 0 ? 1 : 2);  // the first free record each time
    // The low byte, 0xEF, goes to bytes 64 and 91 and the low word, 0xBEEF, to word 78; the upper
    // half is not used by them.
    c.ecx = 0xAA01BEEF;
    run(Dos::place_object_at_pointer);
    EXPECT_EQ(c.cf, 0);
    EXPECT_EQ(c.ebp, o);
    EXPECT_EQ(word(o + ObjectRecord::x), 1100);
    EXPECT_EQ(word(o + ObjectRecord::y), 560);
    EXPECT_EQ(byte(o + ObjectRecord::side_flags), side | present_on_map);
    EXPECT_EQ(byte(o + ObjectRecord::flags98), side);
    EXPECT_EQ(byte(o + ObjectRecord::direction), direction);
    EXPECT_EQ(byte(Dos::side_counters + side), 8);
    EXPECT_EQ(byte(o + 64), 0xEF);
    EXPECT_EQ(byte(o + 91), 0xEF);
    EXPECT_EQ(word(o + 78), 0xBEEF);
    EXPECT_EQ(byte(o + 6), 40);
    EXPECT_EQ(byte(o + ObjectRecord::kind), 255);
    EXPECT_EQ(dword(o + ObjectRecord::queued_record), 0xFFFFFFFFu);
    EXPECT_EQ(dword(o + ObjectRecord::terrain_table), Dos::new_object_table_24);
    EXPECT_EQ(dword(o + ObjectRecord::step_table), Dos::new_object_table_28);
    EXPECT_EQ(byte(o + 148), 7);
  }
  EXPECT_EQ(calls(), (std::vector<u32>{Dos::update_object_coarse_cell.address, Dos::refresh_object_byte97.address,
                                       Dos::update_object_coarse_cell.address, Dos::refresh_object_byte97.address}));
  EXPECT_EQ(calls_of(Dos::refresh_object_byte97)[1].ebp, record(2));
}

// A failed search must come before any side effect: the side's count stays 3 and neither follow-up
// routine is called.
TEST_F(DosRecords, NoNewObjectWhenTheTableIsFull) {
  fill_objects();
  put(Dos::placement_side, 1);
  set_byte(Dos::side_counters + 1, 3);
  run(Dos::place_object_at_pointer);
  EXPECT_EQ(t.c.cf, 1);
  EXPECT_EQ(byte(Dos::side_counters + 1), 3);
  EXPECT_TRUE(calls().empty());
}

// Kept at file scope because the guest routine installed below is a lambda without captures.
bool caller_went_on = false;

TEST_F(DosRecords, PopEbxAndReturnGoesBackToTheCallersCaller) {
  // A caller of our own that calls it and would go on afterwards.
  constexpr u32 caller = 0x1ff0000;
  caller_went_on = false;
  t.install(caller, [](CpuState& c) {
    // The call pushes caller + 1 as its return address. The routine pops that into EBX and then
    // returns through the next address on the stack, which is the one the caller itself should
    // have used.
    GUEST_CALL(c, Dos::pop_ebx_and_return, caller + 1);
    caller_went_on = true;
    recomp::guest_return(c);
  });
  ASSERT_TRUE(t.run(caller));
  EXPECT_FALSE(caller_went_on);
  EXPECT_EQ(t.c.ebx, caller + 1);
  // Both return addresses have been consumed, so the stack pointer is back where the run began.
  EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
}

}  // namespace
}  // namespace kolv
