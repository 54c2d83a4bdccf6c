// The action sequence step and the target checks of an object's and a
// group's action.
#include <vector>

#include "movement_fixture.h"

namespace kolv {
namespace {

using namespace recomp::testing::kept_registers;
using testing::Movement;

// The first word of a target selects how the next two are read. After tag_group the second word is
// the byte offset of a group record, after tag_object it is a byte offset into the object table,
// and after tag_point the second and third words are the point's x and y.
inline constexpr u16 tag_group = 0xFB2E;
inline constexpr u16 tag_object = 0xEF1F;
inline constexpr u16 tag_point = 0x0D80;

// The constructor makes the object a live follower of group 3, standing at (600, 700). Tests then
// set the object's and the group's action, run one routine and look at the codes, the carry and
// the recorded calls. Loops over cases build a fresh harness each time, because the routines write
// codes and flags back into the records and the recorded calls add up.
template <class L>
class ActionSequence : public Movement<L> {
 public:
  ActionSequence() {
    this->place(600, 700);
    // The current group pointer and the object's group_index both name group 3. A case that sets
    // group_index to 255 leaves this pointer valid, so the index alone must stop the group step.
    put(this->t.c, L::current_group_record, group());
    // The low two bits are the side and bit 2 marks the object as live, so 0x05 is 4 + 1.
    this->set_field(ObjectRecord::side_flags, 0x05);  // side 1
    // 255 makes the object a follower; with another link, such as 4, the group's action isn't
    // looked at.
    this->set_field(ObjectRecord::group_link, 255);
    this->set_field(ObjectRecord::group_index, 3);
    this->stub(L::set_group_standard_sprite, keeping(eax | ebx | ebp));
    // With all registers kept, AL comes back as it went in, so a group code that is taken over
    // would be stored unchanged. GroupStep replaces this stub to tell the two values apart.
    this->stub(L::choose_action_for_mode, keeping(all));
  }
  using ReleaseHarness<L>::group;
  // This overload without arguments hides the inherited group(index), which is why the using
  // declaration above is needed for calls such as group(7).
  static constexpr u32 group() { return ReleaseHarness<L>::group(3); }
  void set_object_action(u8 code, u16 w0, u16 w1, u16 w2 = 0) {
    this->set_field(ObjectRecord::action_sequence, code);
    // The byte after the code gets a marker, so that a test can tell whether ending an action
    // clears one byte or the whole word.
    this->set_field(ObjectRecord::action_sequence + 1, 0x44);
    const u32 o = this->object();
    this->set_word(o + MoveField::saved_point, w0);
    this->set_word(o + MoveField::saved_point + 2, w1);
    this->set_word(o + MoveField::saved_point + 4, w2);
  }
  void set_group_action(u8 code, u16 w0, u16 w1, u16 w2 = 0) {
    this->set_byte(group() + GroupMove::action_code, code);
    this->set_word(group() + GroupMove::action_target, w0);
    this->set_word(group() + GroupMove::action_target + 2, w1);
    this->set_word(group() + GroupMove::action_target + 4, w2);
  }
  u8 object_code() { return this->field(ObjectRecord::action_sequence); }
  u8 group_code() { return this->byte(group() + GroupMove::action_code); }
  // Another object of `side`, live or not; returns its byte offset.
  u16 other_object(u16 index, u8 side, bool live) {
    // Side 2 and live gives 0x06, the same layout as the object's own 0x05.
    this->set_byte(L::object_table + index * OBJECT_RECORD_SIZE + ObjectRecord::side_flags, side | (live ? 4 : 0));
    // The result is an offset from the start of the object table and not an index, which is the
    // form the second word takes after tag_object.
    return static_cast<u16>(index * OBJECT_RECORD_SIZE);
  }
};
TYPED_TEST_SUITE(ActionSequence, Releases);

TYPED_TEST(ActionSequence, ObjectStep) {
  using L = TypeParam;
  struct Case {
    // Codes 1 and 0xFF end when the point equals the object's position plus 8 on both axes: 600 +
    // 8 = 608 and 700 + 8 = 708. Code 12 ends at once without a group step.
    u8 code;
    u16 x;  // the object's x; the point is (608, 708)
    // The carry that the stubbed target check returns. Set means the target still holds, and the
    // step stops there; clear lets the group step follow.
    bool check_carry;
    u8 code_after;
    // Whether control goes on to the group's action after the object's own has been dealt with.
    bool group_step;
  };
  const Case cases[] = {
      {1, 600, false, 0, true},       {0xFF, 600, false, 0, true},  // -1 is a move to a point
      {1, 601, false, 1, false},      {0x80, 601, false, 0x80, true},
      {12, 601, false, 0, false},     {5, 0, true, 5, false},
      {2, 0, false, 2, true},         {0xFB, 0, false, 0xFB, true},  // -5: checked as 5
      {0, 600, false, 0, true},       {7, 600, false, 7, true},
  };
  for (const Case& k : cases) {
    ActionSequence<L> h;
    h.stub(L::check_object_action_target, {.body = [&k](CpuState& c) { c.cf = k.check_carry; }, .kept = ebx | ebp});
    h.place(k.x, 700);
    h.set_object_action(k.code, 608, 708);
    // The group's point is where the object stands: the group's action ends
    // whenever the group step runs.
    h.set_group_action(1, k.x + 8, 708);
    h.t.poison_registers();
    h.t.c.ebp = h.object();
    const CpuState before = h.t.c;
    h.run(L::run_action_sequence);
    h.expect_registers_kept(before);
    // Code 2 stays although its check returns carry clear: clearing the code is the work of the
    // check, which is a stub here.
    EXPECT_EQ(h.object_code(), k.code_after) << int(k.code);
    // Code 0xFB is -5 and is checked like 5, while 12 never reaches the check.
    EXPECT_EQ(h.calls_of(L::check_object_action_target).size(),
              (k.code == 2 || k.code == 5 || k.code == 0xFB) ? 1u : 0u);
    // A group code of 0 is the trace of a group step; a code still at 1 shows that the step
    // returned before it.
    EXPECT_EQ(h.group_code(), k.group_step ? 0 : 1) << int(k.code);
    EXPECT_EQ(h.calls_of(L::set_group_standard_sprite).size(), k.group_step ? 1u : 0u);
  }
}

TYPED_TEST(ActionSequence, SixteenBitPointWraps) {
  using L = TypeParam;
  // The sums are cut to 16 bits before the comparison: 0xFFF8 + 8 gives 0 and 0xFFFA + 8 gives 2,
  // which is the point set below. A wider addition would not find the object there.
  this->place(0xFFF8, 0xFFFA);
  this->set_object_action(1, 0, 2);
  this->run(L::run_action_sequence);
  EXPECT_EQ(this->object_code(), 0);
}

TYPED_TEST(ActionSequence, GroupStep) {
  using L = TypeParam;
  struct Case {
    // Both a link of 255 and a group index other than 255 are needed before the group's code is
    // looked at. Codes 2, 5 and 12 are then checked first, while 251, which is -5, is neither
    // checked nor taken over, unlike the same code in the object's own action.
    u8 group_link, group_index, group_code;
    bool group_check_carry;
    // True when the object receives the group's code and all three target words. Code 1 is taken
    // over without a check, since (40, 50) is not (608, 708).
    bool takes_over;
    bool checked;
  };
  const Case cases[] = {
      {255, 3, 5, true, true, true},      {255, 3, 2, false, false, true},
      {255, 3, 12, true, true, true},     {255, 3, 251, true, false, false},
      {255, 3, 1, true, true, false},     // the group's point isn't reached
      {4, 3, 5, true, false, false},      {255, 255, 5, true, false, false},
  };
  for (const Case& k : cases) {
    ActionSequence<L> h;
    h.stub(L::check_group_action_target, {.body = [&k](CpuState& c) { c.cf = k.group_check_carry; }, .kept = ebx | ebp});
    // The stub adds 0x10, so group code 5 must end up in the object as 0x15. Storing the group's
    // code directly would leave 5 and be noticed.
    h.stub(L::choose_action_for_mode, {.body = [](CpuState& c) { recomp::set_al(c, recomp::al(c) + 0x10); }, .kept = all});
    h.set_field(ObjectRecord::group_link, k.group_link);
    h.set_field(ObjectRecord::group_index, k.group_index);
    // Own code 0 sends the step straight to the group's action. The words 1, 2 and 3 differ from
    // 40, 50 and 60, so a copy can be seen.
    h.set_object_action(0, 1, 2, 3);
    h.set_group_action(k.group_code, 40, 50, 60);
    h.run(L::run_action_sequence);
    EXPECT_EQ(h.calls_of(L::check_group_action_target).size(), k.checked ? 1u : 0u) << int(k.group_code);
    const auto choices = h.calls_of(L::choose_action_for_mode);
    ASSERT_EQ(choices.size(), k.takes_over ? 1u : 0u) << int(k.group_code);
    const u32 o = h.object();
    if (k.takes_over) {
      // The recorded EAX is from the entry of the call, before the stub's addition.
      EXPECT_EQ(choices[0].eax & 0xFF, u32{k.group_code});
      EXPECT_EQ(h.object_code(), static_cast<u8>(k.group_code + 0x10));
      EXPECT_EQ(h.word(o + MoveField::saved_point), 40);
      EXPECT_EQ(h.word(o + MoveField::saved_point + 2), 50);
      EXPECT_EQ(h.word(o + MoveField::saved_point + 4), 60);
    } else {
      EXPECT_EQ(h.object_code(), 0);
      EXPECT_EQ(h.word(o + MoveField::saved_point + 4), 3);
    }
    // Taking over copies the action and doesn't consume it, so the group keeps its code for its
    // other followers.
    EXPECT_EQ(h.group_code(), k.group_code);
  }
}

TYPED_TEST(ActionSequence, HaltedFollowerEndsItsOwnAndTheGroupsAction) {
  using L = TypeParam;
  // The fixture's position plus 8 is (608, 708), the point of both actions, so one call ends first
  // the object's and then the group's.
  this->set_object_action(1, 608, 708);
  this->set_group_action(1, 608, 708);
  // Bit 0 is cleared when the group's action ends, while bit 1 must survive: 0x03 becomes 0x02.
  this->set_field(ObjectRecord::flags177, 0x03);
  this->run(L::run_action_sequence);
  EXPECT_EQ(this->object_code(), 0);
  EXPECT_EQ(this->group_code(), 0);
  EXPECT_EQ(this->field(ObjectRecord::flags177), 0x02);
  EXPECT_EQ(this->calls_of(L::set_group_standard_sprite).at(0).ebp, this->object());
}

TYPED_TEST(ActionSequence, ObjectTargetInTagForm) {
  using L = TypeParam;
  struct Case {
    u8 mode;
    u16 w0;
    u8 member_count, leader_side;  // a target group
    u8 target_side;
    bool target_live;  // a target object
    u8 terrain_class;
    // Carry set means the target holds, and cleared means the action word was zeroed. They are
    // separate results: a point on usable terrain returns carry clear and still keeps its action.
    bool cf, cleared;
  };
  const Case cases[] = {
      {1, tag_group, 0, 2, 0, false, 0, false, true},   // no members
      {2, tag_group, 3, 1, 0, false, 0, false, true},   // leader on our side
      {1, tag_group, 3, 2, 0, false, 0, true, false},
      {2, tag_object, 0, 0, 2, false, 0, false, true},  // not live
      {1, tag_object, 0, 0, 1, true, 0, false, true},   // our side
      {2, tag_object, 0, 0, 3, true, 0, true, false},
      {1, 300, 0, 0, 0, false, 0, false, true},         // a point on unusable terrain
      {1, 300, 0, 0, 0, false, 4, false, false},        // usable: kept, yet carry clear
  };
  for (const Case& k : cases) {
    ActionSequence<L> h;
    h.stub(L::tile_class_for_object, {.body = [&k](CpuState& c) { recomp::set_al(c, k.terrain_class); }, .kept = ebp});
    h.set_field(ObjectRecord::mode, k.mode);
    u16 w1 = 310;
    if (k.w0 == tag_group) {
      // A group is judged by its first member: the check goes from this offset to the group
      // record, then to object 20, whose side is compared with the object's own.
      w1 = 7 * GROUP_RECORD_SIZE;
      h.set_byte(h.group(7) + GroupRecord::member_count, k.member_count);
      h.set_byte(h.group(7) + GroupRecord::first_member, 20);
      h.other_object(20, k.leader_side, true);
    } else if (k.w0 == tag_object) {
      w1 = h.other_object(30, k.target_side, k.target_live);
    }
    h.set_object_action(5, k.w0, w1, 320);
    h.t.c.ebx = 0x7777;
    h.run(L::check_object_action_target);
    EXPECT_EQ(h.t.c.cf, k.cf) << k.w0 << " " << int(k.mode);
    // Read as a little-endian word, code 5 and the 0x44 marker are 0x4405. A cleared action must
    // be 0 in both bytes; clearing only the code would leave 0x4400.
    EXPECT_EQ(h.word(h.object() + ObjectRecord::action_sequence), k.cleared ? 0 : 0x4405);
    EXPECT_EQ(h.t.c.ebx, 0x7777u);
    EXPECT_EQ(h.t.c.ebp, h.object());
    const auto tiles = h.calls_of(L::tile_class_for_object);
    // With a first word of 300 the point is still taken from the second and third words, so the
    // terrain lookup gets 310 in AX and 320 in BX.
    if (k.w0 == 300) {
      ASSERT_EQ(tiles.size(), 1u);
      EXPECT_EQ(tiles[0].eax & 0xFFFF, 310u);
      EXPECT_EQ(tiles[0].ebx & 0xFFFF, 320u);
    }
  }
}

// The stubs of the point searches: an area, an item, or neither, with the
// terrain class for the point.
struct PointScene {
  bool area, item;
  u8 terrain_class;
};

// Carry set from a search means that something was found there. The order matters: an area ends
// the search, then a map item does, and only when both fail does a nonzero terrain class decide.
template <class L>
void stub_point_searches(ActionSequence<L>& h, const PointScene& s) {
  h.stub(L::find_area_at_point, {.body = [s](CpuState& c) { c.cf = s.area; }, .kept = eax | ebx | ebp});
  h.stub(L::find_map_item_at_point, {.body = [s](CpuState& c) { c.cf = s.item; }, .kept = ebp});
  h.stub(L::tile_class_for_object, {.body = [s](CpuState& c) { recomp::set_al(c, s.terrain_class); }, .kept = ebp});
}

TYPED_TEST(ActionSequence, ObjectTargetOutsideTagForm) {
  using L = TypeParam;
  struct Case {
    PointScene scene;
    bool holds;
  };
  const Case cases[] = {
      {{true, false, 0}, true}, {{false, true, 0}, true}, {{false, false, 0}, false}, {{false, false, 2}, true}};
  for (const Case& k : cases) {
    ActionSequence<L> h;
    stub_point_searches(h, k.scene);
    h.set_field(ObjectRecord::mode, 0);
    h.set_object_action(2, tag_point, 500, 510);
    h.t.poison_registers();
    h.t.c.ebp = h.object();
    const CpuState before = h.t.c;
    h.run(L::check_object_action_target);
    h.expect_registers_kept(before);
    EXPECT_EQ(h.t.c.cf, k.holds);
    EXPECT_EQ(h.object_code(), k.holds ? 2 : 0);
    EXPECT_EQ(h.calls_of(L::find_map_item_at_point).size(), k.scene.area ? 0u : 1u);
    EXPECT_EQ(h.calls_of(L::find_area_at_point).at(0).eax & 0xFFFF, 500u);
  }
  // In mode 3 the enemy test decides, and its carry has the opposite sense: set means not a
  // target, whereas the check itself returns carry set when the target holds.
  for (const bool not_a_target : {false, true}) {
    ActionSequence<L> h;
    h.stub(L::is_enemy_target, {.body = [not_a_target](CpuState& c) {
                                  c.esi = 0x0BADF00D;
                                  c.cf = not_a_target;
                                }});
    h.set_field(ObjectRecord::mode, 3);
    h.set_object_action(5, 17, 0);
    h.t.poison_registers();
    h.t.c.ebp = h.object();
    const CpuState before = h.t.c;
    h.run(L::check_object_action_target);
    h.expect_registers_kept(before);
    // The object that the enemy test returns in ESI is stored in both runs, even when the target
    // is refused.
    EXPECT_EQ(h.get(L::enemy_target_object), 0x0BADF00Du);
    EXPECT_EQ(h.t.c.cf, !not_a_target);
    EXPECT_EQ(h.object_code(), not_a_target ? 0 : 5);
  }
}

TYPED_TEST(ActionSequence, GroupTargetPoints) {
  using L = TypeParam;
  struct Case {
    u8 mode;
    u8 terrain_code;  // of layer 2, with bit 7 set as noise
    // Mode 0 reads the first table and mode 15 the second, which starts 67 bytes later. For
    // terrain code 5 these are the bytes at offsets 5 and 72, and giving them opposite values
    // shows which one was used.
    u8 table0, table1;
    bool holds;
  };
  const Case cases[] = {
      {0, 23, 0, 0, true},  // always usable, whatever the tables say
      {0, 5, 0, 1, false},  {0, 5, 1, 0, true},
      {15, 5, 1, 0, false}, {15, 5, 0, 1, true},
  };
  constexpr u32 cell = 0x23000000;
  for (const Case& k : cases) {
    ActionSequence<L> h;
    // Neither an area nor an item is found, so the terrain has to decide. The stubbed class is 0
    // throughout, so a case that holds got its answer from the cell's code and the tables.
    stub_point_searches(h, {false, false, 0});
    h.stub(L::tile_cell_address, {.body = [](CpuState& c) { c.esi = cell; }, .kept = ebp});
    // The layer 2 byte lies 0x4000 past the cell address. Code 5 is stored as 0x85, and without
    // masking bit 7 the lookup would go to offset 133.
    h.set_byte(cell + 0x4000, 0x80 | k.terrain_code);
    h.set_byte(L::terrain_class_tables + k.terrain_code, k.table0);
    h.set_byte(L::terrain_class_tables + 67 + k.terrain_code, k.table1);
    h.set_field(ObjectRecord::mode, k.mode);
    h.set_field(ObjectRecord::flags177, 0x01);
    h.set_group_action(12, tag_point, 400, 410);
    h.t.c.ebx = h.group();
    h.t.c.edi = 0x4321;
    h.run(L::check_group_action_target);
    EXPECT_EQ(h.t.c.cf, k.holds);
    EXPECT_EQ(h.group_code(), k.holds ? 12 : 0);
    // A refused group target does more than return carry clear: it zeroes the group's code, clears
    // bit 0 of the object's flags177 and sets the group's standard sprite once.
    EXPECT_EQ(h.field(ObjectRecord::flags177), k.holds ? 1 : 0);
    EXPECT_EQ(h.calls_of(L::set_group_standard_sprite).size(), k.holds ? 0u : 1u);
    EXPECT_EQ(h.t.c.ebx, h.group());
    if (k.holds) {
      EXPECT_EQ(h.t.c.edi, 0x4321u);
    }
    const auto cells = h.calls_of(L::tile_cell_address);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].eax & 0xFFFF, 400u);
    EXPECT_EQ(cells[0].ebx & 0xFFFF, 410u);
  }
}

TYPED_TEST(ActionSequence, GroupTargetInTagFormAndDestinations) {
  using L = TypeParam;
  struct Case {
    u16 w0;
    u8 member_count;
    bool accepted;
    bool holds;
  };
  // With an untagged first word, 900, the result is whatever accept_destination_point returns in
  // carry, for the point in the second and third words. The tagged group holds once it has members
  // and a leader on another side.
  const Case cases[] = {
      {tag_group, 0, false, false}, {tag_group, 2, false, true}, {900, 0, true, true}, {900, 0, false, false}};
  for (const Case& k : cases) {
    ActionSequence<L> h;
    h.stub(L::accept_destination_point, {.body = [&k](CpuState& c) { c.cf = k.accepted; }, .kept = ebp});
    h.set_field(ObjectRecord::mode, 2);
    h.set_byte(h.group(8) + GroupRecord::member_count, k.member_count);
    h.set_byte(h.group(8) + GroupRecord::first_member, 21);
    h.other_object(21, 2, true);
    h.set_group_action(5, k.w0, k.w0 == tag_group ? 8 * GROUP_RECORD_SIZE : 77, 88);
    h.t.c.ebx = h.group();
    h.run(L::check_group_action_target);
    EXPECT_EQ(h.t.c.cf, k.holds);
    EXPECT_EQ(h.group_code(), k.holds ? 5 : 0);
    EXPECT_EQ(h.t.c.ebx, h.group());
    if (k.w0 == 900) {
      const auto accept = h.calls_of(L::accept_destination_point).at(0);
      EXPECT_EQ(accept.eax & 0xFFFF, 77u);
      EXPECT_EQ(accept.ebx & 0xFFFF, 88u);
    }
  }
}

TYPED_TEST(ActionSequence, GroupTargetObjectIsTestedOnTheGroupsWords) {
  using L = TypeParam;
  struct Case {
    bool not_a_target;
    // Being an enemy target is not enough: the object found must also be on another side, so the
    // second case is refused although the enemy test accepts it.
    u8 enemy_side;
    bool holds;
  };
  const Case cases[] = {{true, 2, false}, {false, 1, false}, {false, 2, true}};
  for (const Case& k : cases) {
    ActionSequence<L> h;
    constexpr u32 enemy = L::object_table + 50 * OBJECT_RECORD_SIZE;
    h.other_object(50, k.enemy_side, true);
    u32 seen = 0;
    h.stub(L::is_enemy_target, {.body = [&k, &seen](CpuState& c) {
                                  // The enemy test reads its target through EBP, from the object's
                                  // own saved words. Reading them inside the stub shows what they
                                  // hold at the moment of the call.
                                  seen = recomp::rd32(c, c.ebp + MoveField::saved_point);
                                  c.esi = enemy;
                                  c.cf = k.not_a_target;
                                }});
    h.set_field(ObjectRecord::mode, 0);
    h.set_object_action(2, 0x1111, 0x2222, 0x3333);
    h.set_group_action(5, 0xAAAA, 0xBBBB, 0xCCCC);
    h.t.c.ebx = h.group();
    h.run(L::check_group_action_target);
    // The group's words stand in the object's record during the call, 0xAAAA in the low half and
    // 0xBBBB in the high half. Afterwards the object's own 0x1111 and 0x2222 must be back, or its
    // own action would be aimed at the group's target.
    EXPECT_EQ(seen, 0xBBBBAAAAu);
    EXPECT_EQ(h.dword(h.object() + MoveField::saved_point), 0x22221111u);
    EXPECT_EQ(h.get(L::enemy_target_object), enemy);
    EXPECT_EQ(h.t.c.cf, k.holds);
    EXPECT_EQ(h.group_code(), k.holds ? 5 : 0);
  }
}

TYPED_TEST(ActionSequence, SameSideTests) {
  using L = TypeParam;
  struct Case {
    u8 own, other;
    bool same;
  };
  // Only the low two bits count: 0x05 and 0xFD both end in 01, while 0x06 ends in 10.
  const Case cases[] = {{0x05, 0x01, true}, {0x05, 0xFD, true}, {0x05, 0x06, false}, {0x07, 0x03, true}};
  for (const Case& k : cases) {
    ActionSequence<L> h;
    h.set_field(ObjectRecord::side_flags, k.own);
    h.set_byte(L::object_table + 9 * OBJECT_RECORD_SIZE + ObjectRecord::side_flags, k.other);
    h.set_byte(h.group(11) + GroupRecord::first_member, 9);
    h.t.poison_registers();
    h.t.c.ebp = h.object();
    h.t.c.edx = L::object_table + 9 * OBJECT_RECORD_SIZE;
    CpuState before = h.t.c;
    h.run(L::same_side_as_object);
    // The answer is in the zero flag, set when the sides are equal.
    EXPECT_EQ(h.t.c.zf != 0, k.same);
    h.expect_registers_kept(before);
    // EDX now holds a group record instead of an object record. Its first member is object 9
    // again, so the same result is expected, and the register snapshot is taken anew because EDX
    // changed.
    h.t.c.edx = h.group(11);
    before = h.t.c;
    h.run(L::same_side_as_group_leader);
    EXPECT_EQ(h.t.c.zf != 0, k.same);
    h.expect_registers_kept(before);
  }
}

}  // namespace
}  // namespace kolv
