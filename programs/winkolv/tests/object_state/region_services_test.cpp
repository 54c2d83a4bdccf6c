// Services over the objects and structures of a region.
#include <vector>

#include "machine.h"

namespace kolv {
namespace {

using recomp::testing::kept_registers::all;

// Runs the region routines on an emulated CPU with the routines they call replaced by stubs, then
// checks the bytes they changed, the calls they made and the registers they gave back. The typed
// tests run for each release and share a fixture whose stub turns an object's x into a region.
// They write object records first, put the caller's record in EBP and then run the routine. The
// last two tests use one release each: structure records on Dos, and hand-written machine code on
// Win.
inline constexpr u32 west = 0x30000000;  // x below 1000
inline constexpr u32 east = 0x3000001E;  // x from 1000 to 1999; none beyond

template <class L>
class RegionServices : public ReleaseHarness<L> {
 public:
  RegionServices() {
    // The carry flag is the answer "in no region". ESI still gets a value then, east + 30, the
    // same for every x from 2000 up, so a routine that compared ESI without looking at the carry
    // would take two objects outside all regions for neighbours.
    this->stub(L::find_region_at_point, {.body =
                                             [](CpuState& c) {
                                               const u16 x = recomp::ax(c);
                                               c.cf = x >= 2000;
                                               c.esi = x < 1000 ? west : x < 2000 ? east : east + 30;
                                             },
                                         .kept = all});
    // Zeroing EAX, ESI and EDI here means the caller's values survive only if the routine under
    // test saves them around this call.
    this->stub(L::flag_unit_record, {.body = [](CpuState& c) { c.eax = c.esi = c.edi = 0; }, .kept = 0});
  }
  // Object `id` at x, of `side`, with the flags given.
  void put_object(u16 id, u16 x, u8 side_flags, u8 flags135) {
    this->set_byte(this->record(id) + ObjectRecord::side_flags, side_flags);
    this->set_byte(this->record(id) + ObjectRecord::flags135, flags135);
    this->set_word(this->record(id) + ObjectRecord::x, x);
  }
};

TYPED_TEST_SUITE(RegionServices, Releases);

// The caller at x 500 is in the west region and of side 2. Only bit 0x04 may go, which the mixed
// values show: 0x05 becomes 0x01 and 0xFF becomes 0xFB. The other objects each miss one condition.
TYPED_TEST(RegionServices, SideObjectsInTheCallersRegionLoseTheirFlag) {
  using L = TypeParam;
  const u32 caller = this->record(1);
  this->put_object(1, 500, present_on_map | 2, 0x04);
  this->put_object(2, 900, present_on_map | 2, 0x05);   // same side, same region
  this->put_object(3, 900, present_on_map | 1, 0x04);   // another side
  this->put_object(4, 900, 2, 0x04);                    // not on the map
  this->put_object(5, 1500, present_on_map | 2, 0x04);  // another region
  this->put_object(6, 2500, present_on_map | 2, 0x04);  // in no region
  this->put_object(7, 100, present_on_map | 2, 0x00);  // without the flag
  this->put_object(240, 10, present_on_map | 2, 0xFF);
  this->t.c.ebp = caller;
  // Three different marker values, so that a lost or swapped register shows up in the checks at
  // the end.
  this->t.c.eax = 0xA;
  this->t.c.esi = 0x5;
  this->t.c.edi = 0xD;
  this->run(L::release_side_objects_in_region);
  EXPECT_EQ(this->byte(this->record(1) + ObjectRecord::flags135), 0x00);
  EXPECT_EQ(this->byte(this->record(2) + ObjectRecord::flags135), 0x01);
  EXPECT_EQ(this->byte(this->record(3) + ObjectRecord::flags135), 0x04);
  EXPECT_EQ(this->byte(this->record(4) + ObjectRecord::flags135), 0x04);
  EXPECT_EQ(this->byte(this->record(5) + ObjectRecord::flags135), 0x04);
  EXPECT_EQ(this->byte(this->record(6) + ObjectRecord::flags135), 0x04);
  EXPECT_EQ(this->byte(this->record(240) + ObjectRecord::flags135), 0xFB);
  std::vector<u32> flagged;
  for (const auto& call : this->calls_of(L::flag_unit_record)) flagged.push_back(call.ebp);
  // The caller itself is among the flagged objects, and the order is that of ascending records.
  // Object 7 matches by side and region but had no flag to lose, so it gets no call.
  EXPECT_EQ(flagged, (std::vector<u32>{this->record(1), this->record(2), this->record(240)}));
  EXPECT_EQ(this->t.c.eax, 0xAu);
  EXPECT_EQ(this->t.c.esi, 0x5u);
  EXPECT_EQ(this->t.c.edi, 0xDu);
  EXPECT_EQ(this->t.c.ebp, caller);
}

TYPED_TEST(RegionServices, ModeTwoCallerAndCallerOutsideEveryRegion) {
  using L = TypeParam;
  const u32 caller = this->record(1);
  this->put_object(1, 500, present_on_map | 2, 0x04);
  this->put_object(2, 900, present_on_map | 2, 0x04);
  // With mode 2 in the caller's record the flags are still cleared, but flag_unit_record is not
  // called.
  this->set_byte(caller + ObjectRecord::mode, 2);
  this->t.c.ebp = caller;
  this->run(L::release_side_objects_in_region);
  EXPECT_EQ(this->byte(this->record(2) + ObjectRecord::flags135), 0x00);
  EXPECT_TRUE(this->calls_of(L::flag_unit_record).empty());

  // Both objects now get the same ESI, with the carry set, from the lookup. Object 2 keeps its
  // 0x04 only because the routine stops at the caller's failed lookup. EBP is not set again, so
  // this run relies on the first one having left the caller there.
  this->put_object(1, 3000, present_on_map | 2, 0x04);
  this->put_object(2, 3000, present_on_map | 2, 0x04);
  this->t.forget_calls();
  this->run(L::release_side_objects_in_region);
  EXPECT_EQ(this->calls().size(), 1u);  // the caller's own lookup only
  EXPECT_EQ(this->byte(this->record(2) + ObjectRecord::flags135), 0x04);
}

TEST(RegionStructures, StageFiveStructuresOfTheRegionAreDemoted) {
  testing::Machine<Dos> h;
  h.stub(Dos::update_structure_drawing, {.body = [](CpuState& c) { c.esi = c.ecx = 0; }, .kept = 0});
  struct Structure {
    u8 type;
    u32 region;
    u16 active;
    u8 stage;
    bool demoted;
  };
  // A structure drops from stage 5 to 4 when its type is 0, its region is the one in ESI and its
  // active word is not zero; 0xFFFF counts as active as well. Rows two to five each break one of
  // these conditions.
  const Structure structures[] = {
      {0, west, 1, 5, true},  {1, west, 1, 5, false}, {0, east, 1, 5, false},
      {0, west, 0, 5, false}, {0, west, 1, 4, false}, {0, west, 0xFFFF, 5, true},
  };
  // Clears the region of all 35 records, 80 bytes each, so that none but the six written below can
  // match. Those six land at indexes 1, 7, 13, 19, 25 and 31.
  for (u32 i = 0; i < 35; ++i) h.set_dword(Dos::structure_records + i * 80 + 30, 0);
  for (u32 i = 0; i < 6; ++i) {
    const u32 s = Dos::structure_records + (i * 6 + 1) * 80;
    h.set_byte(s + 4, structures[i].type);
    h.set_dword(s + 30, structures[i].region);
    h.set_word(s + 28, structures[i].active);
    h.set_byte(s + 65, structures[i].stage);
  }
  h.t.c.esi = west;
  h.t.c.ecx = 0xC;
  h.run(Dos::demote_region_structures);
  for (u32 i = 0; i < 6; ++i) {
    const u32 s = Dos::structure_records + (i * 6 + 1) * 80;
    EXPECT_EQ(h.byte(s + 65), structures[i].demoted ? 4 : structures[i].stage) << i;
  }
  EXPECT_EQ(h.calls().size(), 2u);
  EXPECT_EQ(h.t.c.esi, west);
  EXPECT_EQ(h.t.c.ecx, 0xCu);
}

// Inside an instruction of the Windows routine's scan loop: the routine's
// own bytes run from there (a pop of EDI, then the loop's region lookup)
// until its return.
TEST(RegionStructures, TheEntryInsideTheWindowsRoutineRunsItsBytesFromThere) {
  testing::Machine<Win> h;
  h.stub(Win::find_region_at_point, {.body = [](CpuState& c) { c.esi = west; }, .kept = all});
  // POP EDI; CALL find_region_at_point; RET.
  const u32 at = Win::inside_release_side_objects.address;
  // A near call counts from the end of its own instruction: one byte of POP plus five of CALL, so
  // at + 6. The unsigned difference may wrap for a target below, which the CPU's 32-bit addition
  // undoes.
  const u32 d = Win::find_region_at_point.address - (at + 1 + 5);
  const u8 bytes[] = {0x5F, 0xE8, u8(d), u8(d >> 8), u8(d >> 16), u8(d >> 24), 0xC3};
  for (u32 i = 0; i < sizeof bytes; ++i) h.set_byte(at + i, bytes[i]);
  // The pop takes the entry's return address, so the return goes to the
  // dword above it.
  recomp::push32(h.t.c, recomp::testing::sentinel_return_address);
  h.t.poison_registers();
  ASSERT_TRUE(h.t.run(at));
  EXPECT_EQ(h.t.c.esp, recomp::testing::initial_stack_pointer);
  EXPECT_EQ(h.t.c.edi, recomp::testing::sentinel_return_address);
  EXPECT_EQ(h.t.c.esi, west);
  ASSERT_EQ(h.calls().size(), 1u);
  EXPECT_EQ(h.t.calls()[0].return_address, at + 6);
}

}  // namespace
}  // namespace kolv
