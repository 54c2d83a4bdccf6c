/*
 * Checks the searches that tell which structure lies under a point. They go through the records in
 * order, stop at the first match, set the carry flag and leave the record's address in
 * found_record; they differ in which records qualify and how tall the tested area is. A test
 * describes types with set_type, puts records down with place, and lets ask run a search for a
 * point. FrontTest covers the band below a finished type-0 structure, with one test for Windows
 * alone. The rectangle check is tested by itself.
 */
#include "object_geometry/structure_hits.h"

#include <string>
#include <vector>

#include "geometry_fixture.h"

namespace kolv::testing {
namespace {

// Adds nothing to the harness; it gives the suite its name and, as F, access to static helpers
// such as structure().
template <class L>
class StructureHits : public GeometryHarness<L> {};
TYPED_TEST_SUITE(StructureHits, Releases);

TYPED_TEST(StructureHits, PointInRectangleHasInclusiveSignedBounds) {
  using L = TypeParam;
  struct Case {
    i32 x, y, x0, x1, y0, y1;
    bool inside;
  };
  // Comparing -5 with -10 and 0 needs signed arithmetic: unsigned, 0xFFFFFFFB would lie above 0
  // and miss. Exchanged bounds such as 30 to 10 contain no point, while 20 to 20 contains one.
  const std::vector<Case> cases = {
      {10, 20, 10, 30, 20, 40, true},   {30, 40, 10, 30, 20, 40, true},  {9, 20, 10, 30, 20, 40, false},
      {31, 20, 10, 30, 20, 40, false},  {10, 19, 10, 30, 20, 40, false}, {10, 41, 10, 30, 20, 40, false},
      {-5, -5, -10, 0, -10, 0, true},   {5, 5, -10, 0, -10, 0, false},   {20, 30, 30, 10, 20, 40, false},
      {20, 30, 10, 30, 40, 20, false},  {20, 30, 20, 20, 30, 30, true},
  };
  for (const Case& k : cases) {
    auto& c = this->t.c;
    // The point goes in ESI and EDI, the x bounds in EAX and ECX, the y bounds in EBX and EDX.
    c.esi = static_cast<u32>(k.x), c.edi = static_cast<u32>(k.y);
    c.eax = static_cast<u32>(k.x0), c.ecx = static_cast<u32>(k.x1);
    c.ebx = static_cast<u32>(k.y0), c.edx = static_cast<u32>(k.y1);
    c.ebp = 0x55;
    this->run(L::point_in_rectangle);
    EXPECT_EQ(c.cf, k.inside) << k.x << "," << k.y;
    EXPECT_EQ(c.esi, static_cast<u32>(k.x));
    EXPECT_EQ(c.eax, static_cast<u32>(k.x0));
    EXPECT_EQ(c.edx, static_cast<u32>(k.y1));
    EXPECT_EQ(c.ebp, 0x55u);
  }
}

TYPED_TEST(StructureHits, AHitGivesTheAnchorTheCornerAndTheCountLeft) {
  using L = TypeParam;
  using F = StructureHits<L>;
  // Two by three tiles of 16 pixels with a full body, and an anchor (20, 36) from the corner.
  // Placed at (100, 200), the area reaches (132, 248) and the anchor is (120, 236).
  this->set_type(1, 2, 3, 1, 20, 36);
  this->place(4, 1, 100, 200);
  // The corner, the right and bottom edges hit; one pixel beyond misses.
  struct Case {
    u16 x, y;
    bool hit;
  };
  for (const Case& k : std::vector<Case>{{100, 200, true},
                                         {132, 248, true},
                                         {99, 220, false},
                                         {133, 220, false},
                                         {110, 199, false},
                                         {110, 249, false}}) {
    // A mark that a miss must leave in place. The working point, in contrast, is written on a hit
    // and on a miss.
    this->put(L::found_record, 0xABCDu);
    this->ask(L::find_structure_at_point, k.x, k.y);
    const auto& c = this->t.c;
    EXPECT_EQ(c.cf, k.hit) << k.x << "," << k.y;
    EXPECT_EQ(this->get(L::working_point_x), k.x);
    EXPECT_EQ(this->get(L::working_point_y), k.y);
    EXPECT_EQ(c.ebp, 0x11110005u);
    EXPECT_EQ(c.eax >> 16, 0x1111u);
    EXPECT_EQ(c.ebx >> 16, 0x1111u);
    if (k.hit) {
      EXPECT_EQ(c.eax & 0xFFFF, 120u);
      EXPECT_EQ(c.ebx & 0xFFFF, 236u);
      EXPECT_EQ(c.esi & 0xFFFF, 100u);
      EXPECT_EQ(c.edi & 0xFFFF, 200u);
      // The count falls by one per record: 31 at index 4 and 32 at index 3, which makes 35 at
      // index 0. A miss runs it down to 0.
      EXPECT_EQ(c.ecx, 31u);
      EXPECT_EQ(this->get(L::found_record), F::structure(4));
    } else {
      EXPECT_EQ(c.eax & 0xFFFF, k.x);
      EXPECT_EQ(c.ebx & 0xFFFF, k.y);
      EXPECT_EQ(c.ecx, 0u);
      EXPECT_EQ(this->get(L::found_record), 0xABCDu);
    }
  }
}

TYPED_TEST(StructureHits, TheFirstMatchingRecordWins) {
  using L = TypeParam;
  using F = StructureHits<L>;
  this->set_type(1, 2, 2);
  // A free record whose other fields would match, and an inactive one.
  this->place(0, 1, 100, 100);
  this->set_byte(F::structure(0) + StructureRecord::type_index, free_structure);
  // The last argument is the condition. With 0 the record is passed over by the ordinary search
  // and found by the inactive one.
  this->place(1, 1, 100, 100, 0);
  this->place(3, 1, 100, 100);
  // Bounds are inclusive, so record 3 ends at x 132 where this one begins. The lower index wins
  // there, and at 133 only this one matches.
  this->place(5, 1, 132, 100);
  this->ask(L::find_structure_at_point, 132, 110);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->get(L::found_record), F::structure(3));
  EXPECT_EQ(this->t.c.ecx, 32u);
  this->ask(L::find_inactive_structure_at_point, 132, 110);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->get(L::found_record), F::structure(1));
  this->ask(L::find_structure_at_point, 133, 110);
  EXPECT_EQ(this->get(L::found_record), F::structure(5));
}

TYPED_TEST(StructureHits, TypeTwoStructuresByRoutineAndRelease) {
  using L = TypeParam;
  using F = StructureHits<L>;
  this->set_type(2, 2, 2, 1, 16, 16);
  // Footprint (100, 200) .. (132, 232); the Windows release raises it to
  // (100, 184) .. (132, 216) for every test but the one by body height.
  struct Case {
    std::string name;
    recomp::Routine routine;
    u16 condition;
    u8 all_types_flag;
    u16 y;
    bool hit;
    u16 anchor_y;
  };
  const bool dos = L::is_dos;
  const u16 raised = dos ? 0 : 16;
  // The row 210 lies in both footprints, 190 only in the raised one and 225 only in the one not
  // raised. The anchor is 200 + 16 = 216, or 200 when raised. By height the body ends at 200 + 30
  // = 230, so that row hits; raised, it would end at 214.
  const std::vector<Case> cases = {
      {"active test skips type 2", L::find_structure_at_point, 1, 0, 210, false, 0},
      {"active test with the flag", L::find_structure_at_point, 1, 1, 210, true, static_cast<u16>(216 - raised)},
      {"all types", L::find_structure_at_point_all_types, 1, 0, 210, true, static_cast<u16>(216 - raised)},
      {"inactive", L::find_inactive_structure_at_point, 0, 0, 210, true, static_cast<u16>(216 - raised)},
      {"above the top edge", L::find_structure_at_point_all_types, 1, 0, 190, !dos, 200},
      {"lowest rows", L::find_structure_at_point_all_types, 1, 0, 225, dos, 216},
      {"by height not raised", L::find_structure_at_point_by_height, 1, 0, 230, true, 216},
  };
  for (const Case& k : cases) {
    this->place(0, 2, 100, 200, k.condition);
    this->set_byte(F::structure(0) + StructureRecord::body_height, 30);
    // Written for each case because it stays in memory between runs. When set, it lets the
    // ordinary active search accept type 2 as well.
    this->put(L::structure_search_all_types, k.all_types_flag);
    this->ask(k.routine, 110, k.y);
    EXPECT_EQ(this->t.c.cf, k.hit) << k.name;
    if (k.hit) {
      EXPECT_EQ(this->t.c.ebx & 0xFFFF, k.anchor_y) << k.name;
      EXPECT_EQ(this->t.c.eax & 0xFFFF, 116u) << k.name;
    }
  }
}

TYPED_TEST(StructureHits, TheBodyRowsOfTypesWithAFront) {
  using L = TypeParam;
  struct Case {
    // Four rows of a full body reach 200 + 64 = 264, and without the lowest two 200 + 32 = 232.
    // With one row, 1 - 2 wraps to 255, and 255 x 16 = 4080 puts the last row at 4280.
    u8 full_body, height;
    u16 y;
    bool hit;
  };
  // Without a full body the lowest two rows are left out, in 8 bits: one
  // row gives 255.
  const std::vector<Case> cases = {
      {1, 4, 264, true}, {0, 4, 232, true}, {0, 4, 233, false}, {0, 1, 4280, true}, {0, 1, 4281, false},
  };
  for (const Case& k : cases) {
    this->set_type(1, 1, k.height, k.full_body);
    this->place(0, 1, 100, 200);
    this->ask(L::find_structure_at_point, 110, k.y);
    EXPECT_EQ(this->t.c.cf, k.hit) << int(k.full_body) << " " << int(k.height) << " " << k.y;
  }
}

TYPED_TEST(StructureHits, TheHeightTestUsesTheBodyHeightInPixels) {
  using L = TypeParam;
  // Nine rows would reach y 344, but this search takes the body height of 40 pixels instead and
  // ends at 240.
  this->set_type(1, 1, 9);
  this->place(0, 1, 100, 200);
  this->set_byte(StructureHits<L>::structure(0) + StructureRecord::body_height, 40);
  this->ask(L::find_structure_at_point_by_height, 116, 240);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->get(L::structure_height_scratch), 40);
  this->ask(L::find_structure_at_point_by_height, 116, 241);
  EXPECT_FALSE(this->t.c.cf);
}

// Sets up one candidate for the front search, which the tests then vary or surround with other
// records.
template <class L>
class FrontTest : public GeometryHarness<L> {
 public:
  // A finished type-0 structure at (200, 300), 3 x 4 tiles, body 48 high:
  // the band runs from y 348 to 380, x 200 to 248.
  FrontTest() {
    this->set_type(0, 3, 4);
    this->set_type(1, 1, 1);
    // A type-1 structure at the same corner and a lower index, which the front search has to pass
    // over.
    this->place(0, 1, 200, 300);
    this->place(2, 0, 200, 300);
    this->set_byte(this->structure(2) + StructureRecord::body_height, 48);
    // The search returns this owner byte in ECX on a hit.
    this->set_byte(this->region + Region::owner, 2);
  }
};
TYPED_TEST_SUITE(FrontTest, Releases);

TYPED_TEST(FrontTest, TheBandBelowTheBody) {
  using L = TypeParam;
  using F = FrontTest<L>;
  struct Case {
    std::string name;
    u16 x, y;
    u32 work_left;
    bool hit;
  };
  const std::vector<Case> cases = {
      {"top of the band", 200, 348, 0, true},  {"far corner", 248, 380, 0, true},
      {"inside the body", 220, 340, 0, false}, {"below the band", 220, 381, 0, false},
      {"right of it", 249, 360, 0, false},     {"work left", 220, 360, 5, false},
  };
  for (const Case& k : cases) {
    // Anything other than 0 means the structure is unfinished, so a point well inside the band
    // misses.
    this->set_dword(F::structure(2) + StructureRecord::work_left, k.work_left);
    this->ask(L::find_type0_structure_front_at_point, k.x, k.y);
    const auto& c = this->t.c;
    EXPECT_EQ(c.cf, k.hit) << k.name;
    EXPECT_EQ(c.ebp, 0x11110005u) << k.name;
    if (k.hit) {
      // The anchor is the middle of the footprint less 8 pixels on each axis. Half of 3 tiles is
      // 24 and half of 4 is 32, which gives (216, 324).
      EXPECT_EQ(c.eax & 0xFFFF, 200u + 24 - 8) << k.name;
      EXPECT_EQ(c.ebx & 0xFFFF, 300u + 32 - 8) << k.name;
      EXPECT_EQ(c.ecx, 2u) << k.name;
      EXPECT_EQ(this->get(L::working_point_z), 2) << k.name;
      EXPECT_EQ(this->get(L::found_record), F::structure(2)) << k.name;
    } else {
      EXPECT_EQ(c.eax & 0xFFFF, k.x) << k.name;
      EXPECT_EQ(c.ebx & 0xFFFF, k.y) << k.name;
      // After a miss this word holds a body height rather than a coordinate, here the 48 of the
      // type-0 record.
      EXPECT_EQ(this->get(L::working_point_z), 48) << k.name;
    }
  }
}

TYPED_TEST(FrontTest, OnlyActiveFinishedTypeZeroRecordsAreExamined) {
  using L = TypeParam;
  using F = FrontTest<L>;
  // Records over the same band that are no candidates: an inactive type-0
  // one before the candidate and one with work left after it; a last
  // candidate far away, 10 high.
  this->place(1, 0, 200, 300, 0);
  // A height of 99 would put this record's band at 399 to 431, and 77 would put record 3's at 377
  // to 409. Both contain y 400, while the real candidate's band ends at 380.
  this->set_byte(F::structure(1) + StructureRecord::body_height, 99);
  this->place(3, 0, 200, 300);
  this->set_dword(F::structure(3) + StructureRecord::work_left, 1);
  this->set_byte(F::structure(3) + StructureRecord::body_height, 77);
  this->place(4, 0, 1000, 1000);
  // Record 4 is the last candidate, so its height is what working_point_z holds once the search
  // has found nothing.
  this->set_byte(F::structure(4) + StructureRecord::body_height, 10);
  struct Case {
    std::string name;
    u16 y;
    bool hit;
    u16 z;
  };
  const std::vector<Case> cases = {
      {"the candidate's band", 360, true, 2},
      {"a band only the others would have", 400, false, 10},
      {"above every band", 320, false, 10},
  };
  for (const Case& k : cases) {
    // A mark written before each case, so the value checked afterwards must come from this run.
    this->put(L::working_point_z, 0x5555);
    this->ask(L::find_type0_structure_front_at_point, 220, k.y);
    EXPECT_EQ(this->t.c.cf, k.hit) << k.name;
    EXPECT_EQ(this->get(L::working_point_z), k.z) << k.name;
    if (k.hit) {
      EXPECT_EQ(this->get(L::found_record), F::structure(2)) << k.name;
    }
  }
}

TYPED_TEST(FrontTest, TheOwnerSideByRelease) {
  using L = TypeParam;
  this->set_byte(this->region + Region::owner, 255);
  this->ask(L::find_type0_structure_front_at_point, 220, 360);
  EXPECT_TRUE(this->t.c.cf);
  // An owner byte of 255 comes back as 7 on DOS and unchanged on the other release.
  EXPECT_EQ(this->t.c.ecx, L::is_dos ? 7u : 255u);
}

using FrontTestWindows = FrontTest<Win>;

// With the option on and Shift up, the body is tested in place of the band. The row 320 is in the
// body and above the band, which starts at 348; 370 is in the band alone. With the option off the
// key is not queried, so no call is expected. Body and band return the same anchor.
TEST_F(FrontTestWindows, TheWholeBodyOptionUnlessShiftIsHeld) {
  using L = Win;
  struct Case {
    std::string name;
    u32 mode;
    u32 shift;
    u16 x, y;
    bool hit;
    std::vector<u32> calls;
  };
  const std::vector<Case> cases = {
      {"option off: the body misses", 0, 0, 220, 320, false, {}},
      {"option on: the body hits", 1, 0, 220, 320, true, {L::is_shift_down.address}},
      {"option on: the band is not the body", 1, 0, 220, 370, false, {L::is_shift_down.address}},
      {"shift held: the band hits", 1, 1, 220, 370, true, {L::is_shift_down.address}},
  };
  u32 shift = 0;
  // The stub holds shift by reference, so the value set for each case reaches it. It keeps the
  // registers other than EAX, which leaves the search itself answerable for EDX.
  stub(L::is_shift_down, keeping(kept_registers::all & ~kept_registers::eax, [&shift](CpuState& c) { c.eax = shift; }));
  for (const Case& k : cases) {
    t.forget_calls();
    shift = k.shift;
    put(L::pointer_mode_flags, k.mode);
    ask(L::find_type0_structure_front_at_point, k.x, k.y);
    EXPECT_EQ(t.c.cf, k.hit) << k.name;
    EXPECT_EQ(calls(), k.calls) << k.name;
    EXPECT_EQ(t.c.edx, 0x11110002u) << k.name;
    if (k.hit) {
      EXPECT_EQ(t.c.eax & 0xFFFF, 216u) << k.name;
      EXPECT_EQ(t.c.ebx & 0xFFFF, 324u) << k.name;
      EXPECT_EQ(t.c.ecx, 2u) << k.name;
      EXPECT_EQ(get(L::found_record), structure(2)) << k.name;
    } else {
      EXPECT_EQ(t.c.eax & 0xFFFF, k.x) << k.name;
      EXPECT_EQ(t.c.ebx & 0xFFFF, k.y) << k.name;
    }
  }
}

TYPED_TEST(StructureHits, TypeZeroTestKeepsEveryRegister) {
  using L = TypeParam;
  this->set_type(0, 2, 2);
  this->set_type(1, 2, 2);
  this->place(0, 1, 100, 100);
  this->place(1, 0, 200, 100);
  struct Case {
    u16 x;
    bool zero;
    u32 found;
  };
  // The order of the cases matters. At 110 the type-1 record is found, so found_record is written
  // although the answer is no. At 300 nothing is found, and found_record still names the record
  // from the case before.
  for (const Case& k : std::vector<Case>{{110, false, this->structure(0)}, {210, true, this->structure(1)},
                                         {300, false, this->structure(1)}}) {
    this->ask(L::is_type_zero_structure_at_point, k.x, 110);
    const auto& c = this->t.c;
    EXPECT_EQ(c.cf, k.zero) << k.x;
    // The searches replace AX and BX with the anchor on a hit, but this test gives the point back
    // even then and answers in the carry flag alone.
    EXPECT_EQ(c.eax, 0x11110000u | k.x);
    EXPECT_EQ(c.ebx, 0x11110000u | 110);
    EXPECT_EQ(c.ecx, 0x11110001u);
    EXPECT_EQ(c.esi, 0x11110006u);
    EXPECT_EQ(c.edi, 0x11110007u);
    EXPECT_EQ(this->get(L::found_record), k.found) << k.x;
  }
}

}  // namespace
}  // namespace kolv::testing
