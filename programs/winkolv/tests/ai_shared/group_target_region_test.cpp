// The region of a group's order target: points, group and object
// references, by the mode of the group's first member.
#include "ai_units_fixture.h"

namespace kolv {
namespace {

using testing::AiUnits;
namespace kept = testing::kept;

// Checks how a group's order target is turned into a region, with carry set meaning that there is
// none. Each case builds a fresh machine with two regions, three units and several groups, then
// gives group 20 a target and its first member a mode. The same coordinate words mean a point, a
// group or an object depending on that mode.
template <class L>
using GroupTargetRegion = AiUnits<L>;
TYPED_TEST_SUITE(GroupTargetRegion, Releases);

TYPED_TEST(GroupTargetRegion, ResolvesTheTargetByTheFirstMembersMode) {
  using L = TypeParam;
  // Region 1 holds column 1-2 (x 16-47); region 2 columns 216-219 (x 3456-3519).
  // Unit 40 at x 20 (region 1), unit 41 at x 30 (region 1), unit 42 at x 200 (none).
  struct Case {
    const char* what;
    u8 mode, kind;
    u16 x, y;
    int region;  // -1 = carry set
  };
  // Mode 1 takes kind 2 and carries the reference in y as a byte offset into the table. Modes 0
  // and 15 take kind 3 with the reference in x: 0xFFFF minus x is the group, so 0xFF10 gives 239,
  // and 0x0129 gives object 0x29, which is 41.
  const Case cases[] = {
      {"mode 1, a point", 1, 2, 40, 5, 1},
      {"mode 1, a point in no region", 1, 2, 3000, 5, -1},
      {"mode 1, kind 3", 1, 3, 40, 5, -1},
      {"mode 1, kind 1", 1, 1, 40, 5, -1},
      {"mode 1, group 5 led by unit 40", 1, 2, 0xFB2E, 5 * GROUP_RECORD_SIZE, 1},
      {"mode 1, group 6 led by unit 42", 1, 2, 0xFB2E, 6 * GROUP_RECORD_SIZE, -1},
      {"mode 1, group 7 of no members", 1, 2, 0xFB2E, 7 * GROUP_RECORD_SIZE, -1},
      {"mode 1, group 8 of no first member", 1, 2, 0xFB2E, 8 * GROUP_RECORD_SIZE, -1},
      {"mode 1, object 41", 1, 2, 0xEF1F, 41 * OBJECT_RECORD_SIZE, 1},
      {"mode 1, object 42", 1, 2, 0xEF1F, 42 * OBJECT_RECORD_SIZE, -1},
      {"mode 0, kind 2", 0, 2, 40, 5, -1},
      {"mode 0, the point 3456", 0, 3, 3456, 5, 2},
      {"mode 0, group 0 led by unit 41", 0, 3, 0xFFFF, 0, 1},
      {"mode 0, group 239 led by unit 40", 0, 3, 0xFF10, 0, 1},
      {"mode 0, group 8 of no first member", 0, 3, 0xFFF7, 0, -1},
      {"mode 0, group 7 of no members but a first member", 0, 3, 0xFFF8, 0, 1},
      {"mode 0, object 41 by the low byte", 0, 3, 0x0129, 0, 1},
      {"mode 0, object 42", 0, 3, 42, 0, -1},
      {"mode 15, object 40", 15, 3, 40, 0, 1},
  };
  for (const Case& k : cases) {
    AiUnits<L> h;
    h.set_region(1, 1, 0, 3, 10);
    h.set_region(2, 216, 0, 220, 10);
    h.set_unit(40, 1, 20, 5);
    h.set_unit(41, 1, 30, 5);
    h.set_unit(42, 1, 200, 5);
    h.set_group(5, 40);
    h.set_group(6, 42);
    h.set_group(7, 41);
    // Group 7 has a first member but a count of 0, and group 8 the reverse. Mode 1 refuses both,
    // while mode 0 still resolves group 7.
    h.set_byte(h.group_at(7) + GroupRecord::member_count, 0);
    h.set_group(8, 255);
    h.set_byte(h.group_at(8) + GroupRecord::member_count, 2);
    h.set_group(0, 41);
    h.set_group(239, 40);
    // Group 20 with its first member, unit 10.
    h.set_group(20, 10);
    h.set_unit(10, 1, 1000, 1000, 20);
    h.set_byte(h.unit(10) + ObjectRecord::mode, k.mode);
    h.set_group_target(20, k.kind, k.x, k.y);
    h.run_keeping(L::find_group_target_region, kept::eax, [&](CpuState& c) {
      c.esi = h.group_at(20);
      // Carry starts as the opposite of the expected answer, so a routine that leaves it alone
      // fails.
      c.cf = k.region >= 0;
    });
    EXPECT_EQ(h.t.c.cf, k.region < 0 ? 1 : 0) << k.what;
    if (k.region >= 0) {
      EXPECT_EQ(h.t.c.eax, h.region(k.region)) << k.what;
    }
  }
}

TYPED_TEST(GroupTargetRegion, AGroupWithoutAFirstMemberHasNoTarget) {
  using L = TypeParam;
  AiUnits<L> h;
  h.set_region(1, 0, 0, 100, 100);
  h.set_group(20, 255);
  h.set_group_target(20, 2, 40, 5);
  // Kind 2 with mode 1 would resolve (40, 5) to region 1, so carry set shows that index 255 was
  // not followed.
  h.set_byte(object_record<L>(255) + ObjectRecord::mode, 1);  // would pass if read
  h.run_keeping(L::find_group_target_region, kept::eax, [&](CpuState& c) { c.esi = h.group_at(20); });
  EXPECT_EQ(h.t.c.cf, 1);
}

}  // namespace
}  // namespace kolv
