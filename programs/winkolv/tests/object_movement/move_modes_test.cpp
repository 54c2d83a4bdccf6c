// The move-mode setters and backing away from a group's target.
#include "movement_fixture.h"

namespace kolv {
namespace {

using recomp::testing::kept_registers::all;
using testing::Movement;

// Runs the routines that write the object's move mode, on each release. The setters start from
// poisoned registers and must hand them all back. Backing off gets its target index in the second
// byte of EDX and the group in EBX; the path routines are stubbed, so the way point is read from
// the registers recorded at the call. The fixture adds nothing to Movement beyond a suite name.
template <class L>
class MoveModes : public Movement<L> {};
TYPED_TEST_SUITE(MoveModes, Releases);

TYPED_TEST(MoveModes, SettersKeepEveryRegister) {
  using L = TypeParam;
  struct Case {
    recomp::Routine routine;
    u8 flags152;
    u8 mode_after;
  };
  // The setters ignore bit 0x10, but the clearing routine is blocked by it. 0xEF sets every other
  // bit to show that only 0x10 counts, and the blocked case keeps the starting mode 9.
  const Case cases[] = {
      {L::set_object_substate_4, 0x10, 4},
      {L::set_object_substate_2, 0x10, 2},
      {L::clear_object_substate_unless_flag, 0xEF, 0},
      {L::clear_object_substate_unless_flag, 0x10, 9},
  };
  for (const Case& k : cases) {
    MoveModes<L> h;
    h.set_field(MoveField::move_mode, 9);
    h.set_field(ObjectRecord::flags152, k.flags152);
    h.t.poison_registers();
    // Poisoning overwrote the object pointer, so it is set again, and only then are the registers
    // saved for comparison.
    h.t.c.ebp = h.object();
    const CpuState before = h.t.c;
    h.run(k.routine);
    EXPECT_EQ(h.field(MoveField::move_mode), k.mode_after);
    h.expect_registers_kept(before);
  }
}

TYPED_TEST(MoveModes, BackOffGoesHalfTheDistanceAwayFromTheTarget) {
  using L = TypeParam;
  constexpr u8 target = 30;  // 0-based
  struct Case {
    u16 target_x, target_y;
    u16 to_x, to_y;
  };
  // The way point is own + (own - target) / 2 on each axis, rounded down. On the target itself it
  // is the object's own position, and the path is still replaced and started.
  const Case cases[] = {
      {980, 500, 1010, 500},  // left at 20: 10 further right
      {1021, 500, 989, 500},  // a difference of -21 halves to -11
      {1000, 480, 1000, 510},
      {1000, 521, 1000, 489},
      {1000, 500, 1000, 500},
  };
  for (const Case& k : cases) {
    MoveModes<L> h;
    h.stub(L::replace_object_path_with_point, keeping(all));
    h.stub(L::start_object_path);
    h.place(1000, 500);
    h.set_field(ObjectRecord::group_link, 255);
    const u32 target_record = L::object_table + target * OBJECT_RECORD_SIZE;
    h.set_word(target_record + ObjectRecord::x, k.target_x);
    h.set_word(target_record + ObjectRecord::y, k.target_y);
    const u32 group = h.group(4);
    h.set_byte(group + GroupMove::target, target);
    h.t.c.edx = target << 8;
    h.t.c.ebx = group;
    h.run(L::back_off_from_target);
    EXPECT_EQ(h.calls(), (std::vector<u32>{L::replace_object_path_with_point.address, L::start_object_path.address}));
    const auto replace = h.calls_of(L::replace_object_path_with_point).at(0);
    EXPECT_EQ(replace.eax & 0xFFFF, u32{k.to_x});
    EXPECT_EQ(replace.ebx & 0xFFFF, u32{k.to_y});
    EXPECT_EQ(replace.esi, target_record);
    EXPECT_EQ(h.field(MoveField::move_mode), 4);
    // EBX carried the way point's y into the path call, so the routine has to bring the group
    // pointer back before it returns.
    EXPECT_EQ(h.t.c.ebx, group);
    EXPECT_EQ(h.byte(group + GroupMove::target), 255);
  }
}

TYPED_TEST(MoveModes, BackOffOfAMemberDoesNothing) {
  using L = TypeParam;
  // The stubs stay in place so that an unwanted call would be recorded.
  this->stub(L::replace_object_path_with_point, keeping(all));
  this->stub(L::start_object_path);
  // Link 2 in place of 255 is what stops the routine. Target 7 and mode 1 differ from the 255 and
  // 4 a full run leaves behind.
  this->set_field(ObjectRecord::group_link, 2);
  this->set_field(MoveField::move_mode, 1);
  const u32 group = this->group(4);
  this->set_byte(group + GroupMove::target, 7);
  this->t.c.edx = 7 << 8;
  this->t.c.ebx = group;
  this->run(L::back_off_from_target);
  EXPECT_TRUE(this->calls().empty());
  EXPECT_EQ(this->byte(group + GroupMove::target), 7);
  EXPECT_EQ(this->field(MoveField::move_mode), 1);
}

}  // namespace
}  // namespace kolv
