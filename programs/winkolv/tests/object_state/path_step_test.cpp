// The fallback path step and the group places of the members.
#include <vector>

#include "machine.h"

namespace kolv {
namespace {

using testing::addresses;

using recomp::testing::kept_registers::all;
using recomp::testing::kept_registers::eax;

// Checks how a group member finds its place in the formation and how the fallback path step uses
// that place. compute_group_place turns the member's formation offset by the group's heading and
// adds the first member's position; follow_path_step then sends the member there directly or by a
// new path, depending on the distance. The formation tables are small arrays written at free guest
// addresses. prepare() sets the common state on the fixture or on a machine built for one case,
// and must run before the case's own values are written, since it sets some of the same fields.
inline constexpr u32 rotation_table = 0x30000000;
inline constexpr u32 offsets_a = 0x30001000;  // formation entry 0
inline constexpr u32 offsets_b = 0x30002000;  // formation entry 4
// A byte offset into the rotation table; the second factor of the turn is read 256 bytes after the
// first.
inline constexpr u32 heading = 0x40;

template <class L>
class PathStep : public ReleaseHarness<L> {
 public:
  PathStep() { prepare(*this); }
  // A member (slot 2) of group 6, whose first member is object 20 at
  // (500, 700); formation 3 (table entry 4), keeping formation.
  static void prepare(ReleaseHarness<L>& h) {
    // Stands in for the shift with the same register use: the signed product comes in as DX:AX and
    // goes out shifted right by 10. The shift is arithmetic, so it rounds down and -1 becomes -1,
    // not 0.
    h.stub(L::shift_product_right_10, {.body = [](CpuState& c) {
                                          const i32 product = static_cast<i32>((c.edx << 16) | (c.eax & 0xFFFF));
                                          c.edx = static_cast<u32>(product >> 10);
                                          recomp::set_ax(c, c.edx);
                                        },
                                        .kept = all});
    h.t.c.ebp = object();
    put(h.t.c, L::current_group_record, group());
    put(h.t.c, L::rotation_table_ptr, rotation_table);
    h.set_dword(L::formation_list_table, offsets_a);
    // The table is indexed by the formation number plus 1 as a byte: formation 3 reads entry 4,
    // and 255 wraps round to entry 0.
    h.set_dword(L::formation_list_table + 4 * 4, offsets_b);
    h.set_byte(group() + 8, 3);
    h.set_word(group() + 10, heading);
    // Bit 0 means the group keeps formation; without it a member gets a place only if
    // formation_by_path_flag is set.
    h.set_byte(group() + 9, 1);
    // Member slots count objects from 0, so 19 is record 20.
    h.set_byte(group() + GroupRecord::first_member, 19);
    h.set_word(h.record(20) + ObjectRecord::x, 500);
    h.set_word(h.record(20) + ObjectRecord::y, 700);
    // A link of 3 means slot 2, whose offset pair starts 4 bytes into the formation's array.
    h.set_byte(object() + ObjectRecord::group_link, 3);
  }
  static constexpr u32 object() { return ReleaseHarness<L>::record(12); }
  static constexpr u32 group() { return ReleaseHarness<L>::group(6); }
  void set_turn(i16 a, i16 b) {
    this->set_word(rotation_table + heading, static_cast<u16>(a));
    this->set_word(rotation_table + heading + 256, static_cast<u16>(b));
  }
  // Writes the x and y offsets of slot 2 as signed bytes, at 2 * 2 = 4 and the byte after it.
  void set_offset(u32 array, i8 dx, i8 dy) {
    this->set_byte(array + 4, static_cast<u8>(dx));
    this->set_byte(array + 5, static_cast<u8>(dy));
  }
};

TYPED_TEST_SUITE(PathStep, Releases);

// Floors each product before the sums: -1 * 1 / 1024 is -1, not 0.
int floor_div_1024(int v) { return v >= 0 ? v / 1024 : -((-v + 1023) / 1024); }

// The place is (500 + dx*b + dy*a, 700 + dy*b - dx*a), each product divided by 1024 and floored
// before the sums. Offset (10, -20) with a = 1024 and b = 0 gives (480, 690). With (-1, 1) and
// both factors 1 the floored products are -1 and 0, so the place is (499, 701).
TYPED_TEST(PathStep, FormationPlaceTurnsTheOffsetAndFloorsEachProduct) {
  using L = TypeParam;
  struct Case {
    i8 dx, dy;
    i16 a, b;
  };
  const Case cases[] = {
      {10, -20, 0, 1024},  {10, -20, 1024, 0}, {-1, 1, 1, 1},        {-128, 127, 724, -724},
      {5, 7, -1024, 1024}, {0, 0, 1024, 1024}, {127, -128, 32767, -32768}, {-3, -3, 1000, 1000},
  };
  for (const Case& k : cases) {
    this->set_turn(k.a, k.b);
    this->set_offset(offsets_b, k.dx, k.dy);
    this->t.c.eax = 0xAAAA0000;
    this->run(L::compute_group_place);
    const int p = floor_div_1024(k.dx * k.b) + floor_div_1024(k.dy * k.a);
    const int q = floor_div_1024(k.dy * k.b) - floor_div_1024(k.dx * k.a);
    EXPECT_FALSE(this->t.c.cf);
    EXPECT_EQ(this->t.c.eax & 0xFFFF, static_cast<u16>(500 + p)) << int(k.dx) << "," << int(k.dy) << " " << k.a;
    EXPECT_EQ(this->t.c.ebx & 0xFFFF, static_cast<u16>(700 + q)) << int(k.dx) << "," << int(k.dy) << " " << k.a;
    EXPECT_EQ(this->t.c.ebp, this->object());
  }
  // Formation 255 takes the first entry of the table.
  this->set_byte(this->group() + 8, 255);
  this->set_turn(0, 1024);
  // The other array still holds the last case's (-3, -3), so reading the wrong formation entry
  // would give a different place.
  this->set_offset(offsets_a, 4, 8);
  this->run(L::compute_group_place);
  EXPECT_EQ(this->t.c.eax & 0xFFFF, 504u);
  EXPECT_EQ(this->t.c.ebx & 0xFFFF, 708u);
}

// A link from 1 to 127 makes a member; 0 and anything from 128 up do not. Side flag 0x08 also
// rules out a place, and a group out of formation gives one only with the path flag set.
TYPED_TEST(PathStep, NoPlaceForNonMembersClaimHoldersAndLooseGroups) {
  using L = TypeParam;
  struct Case {
    u8 group_link, side_flags, group_flags, path_flag;
    bool place;
  };
  const Case cases[] = {
      {0, 0, 1, 0, false},   {128, 0, 1, 0, false}, {255, 0, 1, 0, false}, {3, 0x08, 1, 0, false},
      {3, 0, 0, 0, false},   {3, 0, 0, 1, true},    {1, 0, 1, 0, true},    {127, 0, 1, 0, true},
  };
  this->set_turn(0, 1024);
  for (const Case& k : cases) {
    this->set_byte(this->object() + ObjectRecord::group_link, k.group_link);
    this->set_byte(this->object() + ObjectRecord::side_flags, k.side_flags);
    this->set_byte(this->group() + 9, k.group_flags);
    put(this->t.c, L::formation_by_path_flag, k.path_flag);
    this->t.c.eax = 0x12345678;
    this->t.c.ebx = 0x9ABCDEF0;
    this->run(L::compute_group_place);
    EXPECT_EQ(this->t.c.cf, !k.place) << int(k.group_link);
    if (!k.place) {
      // A refusal clears AX and BX as well as setting carry, so the caller's old values do not
      // pass for a point.
      EXPECT_EQ(this->t.c.eax & 0xFFFF, 0u);
      EXPECT_EQ(this->t.c.ebx & 0xFFFF, 0u);
    }
  }
}

// Bit 0x10 of flags135 sends the member to the point in the group's words 50 and 56 instead of a
// formation place. One pixel off, it is told to walk there; exactly on it, the item is entered and
// carry reports that no place is left to walk to.
TYPED_TEST(PathStep, GatheringMemberWalksToThePointOrTakesTheMapItemThere) {
  using L = TypeParam;
  const u32 o = this->object();
  this->set_byte(o + ObjectRecord::flags135, 0x10);
  this->set_word(this->group() + 50, 1234);
  this->set_word(this->group() + 56, 321);
  this->set_word(o + ObjectRecord::x, 1234);
  this->set_word(o + ObjectRecord::y, 320);
  this->set_byte(this->group() + 9, 0);  // gathering needs no formation
  this->t.c.esi = 0x5150;
  this->run(L::compute_group_place);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->t.c.eax, 1234u);
  EXPECT_EQ(this->t.c.ebx, 321u);
  EXPECT_EQ(this->t.c.esi, 0x5150u);
  // Not even the product shift is called, so the gathering point is used as stored, without any
  // turning.
  EXPECT_TRUE(this->calls().empty());

  for (const bool refused : {false, true}) {
    testing::Machine<L> h;
    for (const recomp::Routine r : {L::for_each_group_member_object, L::step_object_if_grouped}) h.stub(r);
    // Promises to keep no register, so the ESI, EAX, EBX and EBP checked below survive only
    // because the routine saves them.
    h.stub(L::enter_map_item_state, {.body = [refused](CpuState& c) { c.cf = refused; }, .kept = 0});
    TestFixture::prepare(h);
    h.set_byte(o + ObjectRecord::flags135, 0x10);
    h.set_word(this->group() + 50, 1234);
    h.set_word(this->group() + 56, 321);
    h.set_word(o + ObjectRecord::x, 1234);
    h.set_word(o + ObjectRecord::y, 321);
    h.t.c.esi = 0x5150;
    h.t.c.ecx = 0x77;
    h.run(L::compute_group_place);
    EXPECT_TRUE(h.t.c.cf);
    EXPECT_EQ(h.t.c.esi, 0x5150u);
    EXPECT_EQ(h.t.c.eax, 1234u);
    EXPECT_EQ(h.t.c.ebx, 321u);
    EXPECT_EQ(h.t.c.ebp, o);
    // A refused entry is followed by a pass over the group's members and a step of this object; a
    // successful one calls nothing more.
    EXPECT_EQ(h.calls(), refused ? addresses({L::enter_map_item_state, L::for_each_group_member_object,
                                                   L::step_object_if_grouped})
                                 : addresses({L::enter_map_item_state}));
  }
}

// Carry set means far, and equality counts as far. (22, 22) gives 968 and is near, (31, 31) gives
// 1922 and is far, and (32, 0) gives exactly 1024, which sets the zero flag too.
TYPED_TEST(PathStep, PointAtLeast32AwayComparesTheSquaredDistanceWith1024) {
  using L = TypeParam;
  struct Case {
    i16 dx, dy;
    bool far, exact;
  };
  const Case cases[] = {
      {31, 31, true, false}, {22, 22, false, false}, {32, 0, true, true},     {0, -32, true, true},
      {-31, 5, false, false}, {0, 0, false, false},  {-300, 0, true, false}, {-22, -22, false, false},
  };
  const u32 o = this->object();
  this->set_word(o + ObjectRecord::x, 10);
  this->set_word(o + ObjectRecord::y, 2000);
  for (const Case& k : cases) {
    this->t.c.eax = 0xABCD0000u | static_cast<u16>(10 + k.dx);  // below 0 wraps to a negative delta
    this->t.c.ebx = 0x12340000u | static_cast<u16>(2000 + k.dy);
    this->t.c.ecx = 0x1111;
    this->t.c.edx = 0x2222;
    const u32 eax_before = this->t.c.eax;
    const u32 ebx_before = this->t.c.ebx;
    this->run(L::point_at_least_32_away);
    EXPECT_EQ(this->t.c.cf != 0, k.far) << k.dx << "," << k.dy;
    EXPECT_EQ(this->t.c.zf != 0, k.exact) << k.dx << "," << k.dy;
    EXPECT_EQ(this->t.c.eax, eax_before);
    EXPECT_EQ(this->t.c.ebx, ebx_before);
    EXPECT_EQ(this->t.c.ecx, 0x1111u);
    EXPECT_EQ(this->t.c.edx, 0x2222u);
  }
}

// The step stops at the first thing that decides it: side flag 0x40, a next waypoint, the group's
// hold byte, or the lack of a place. Only then does the distance to the place choose between
// walking straight there, which sets state 7, and replacing the path.
TYPED_TEST(PathStep, FollowPathStepGoesOnAlongThePathOrToTheGroupPlace) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u8 side_flags;
    u8 next_waypoint;
    u8 members_hold;
    u8 group_flags;
    u8 group_link;
    u8 path_flag;
    i16 place_dx;
    bool on_point;
    // For a direct walk, 5 steps or fewer set side flag 0x80, while 6 leave it clear. The
    // comparison is signed, so -300 counts as short, and being on the point sets the flag whatever
    // the count.
    i16 steps_left;
    std::vector<recomp::Routine> calls;
    u8 state;
    u8 side_flags_after;
  };
  // The far row uses 32 pixels, the smallest distance that counts as far. The last row is only 1
  // pixel away but still goes by path, because the path flag overrides the distance.
  const std::vector<Case> cases = {
      {"held", 0x40, 1, 0, 1, 3, 0, 0, false, 0, {}, 0, 0x40},
      {"path goes on", 0, 1, 0, 1, 3, 0, 0, false, 0, {L::advance_path_waypoint, L::start_object_path}, 0, 0},
      {"members hold", 0, 0, 1, 1, 3, 0, 0, false, 0, {L::advance_path_waypoint}, 0, 0},
      {"no member",
       0x80,
       0,
       0,
       0,
       0,
       0,
       0,
       false,
       0,
       {L::advance_path_waypoint, L::set_object_substate_4, L::clear_object_substate_unless_flag},
       0,
       0x80},
      {"near, long walk",
       0,
       0,
       0,
       1,
       3,
       0,
       20,
       false,
       6,
       {L::advance_path_waypoint, L::set_object_substate_4, L::start_move_to_point},
       7,
       0},
      {"near, short walk",
       0,
       0,
       0,
       1,
       3,
       0,
       20,
       false,
       5,
       {L::advance_path_waypoint, L::set_object_substate_4, L::start_move_to_point},
       7,
       0x80},
      {"near, on the point",
       0,
       0,
       0,
       1,
       3,
       0,
       20,
       true,
       100,
       {L::advance_path_waypoint, L::set_object_substate_4, L::start_move_to_point},
       7,
       0x80},
      {"near, negative steps",
       0,
       0,
       0,
       1,
       3,
       0,
       20,
       false,
       -300,
       {L::advance_path_waypoint, L::set_object_substate_4, L::start_move_to_point},
       7,
       0x80},
      {"far",
       0x80,
       0,
       0,
       1,
       3,
       0,
       32,
       false,
       0,
       {L::advance_path_waypoint, L::set_object_substate_4, L::replace_object_path_with_point,
        L::start_object_path, L::set_object_substate_4},
       0,
       0},
      {"always by path",
       0x80,
       0,
       0,
       1,
       3,
       1,
       1,
       false,
       0,
       {L::advance_path_waypoint, L::set_object_substate_4, L::replace_object_path_with_point,
        L::start_object_path, L::set_object_substate_4},
       0,
       0},
  };
  for (const Case& k : cases) {
    testing::Machine<L> h;
    for (const recomp::Routine r : {L::start_object_path, L::set_object_substate_4,
                                    L::clear_object_substate_unless_flag, L::replace_object_path_with_point})
      h.stub(r);
    h.stub(L::advance_path_waypoint,
           {.body = [k](CpuState& c) { recomp::set_al(c, k.next_waypoint); }, .kept = all & ~eax});
    const u32 o = this->object();
    // Reports through carry whether the object is already on the point, and writes the step count
    // to word 72 of its record, where the routine reads it after the call.
    h.stub(L::start_move_to_point, {.body = [k, o](CpuState& c) {
                                      c.cf = k.on_point;
                                      recomp::wr16(c, o + 72, static_cast<u16>(k.steps_left));
                                    }});
    // Has to come before the writes below, because it sets the group's flags and the object's
    // link, which the case then replaces.
    TestFixture::prepare(h);
    h.set_byte(o + ObjectRecord::side_flags, k.side_flags);
    h.set_byte(o + ObjectRecord::group_link, k.group_link);
    h.set_byte(this->group() + 63, k.members_hold);
    h.set_byte(this->group() + 9, k.group_flags);
    put(h.t.c, L::formation_by_path_flag, k.path_flag);
    // The place is the first member's position plus (place_dx, 0).
    h.set_word(rotation_table + heading, 0);
    // Factors 0 and 1024 leave the offset unturned.
    h.set_word(rotation_table + heading + 256, 1024);
    h.set_byte(offsets_b + 4, static_cast<u8>(k.place_dx));
    h.set_byte(offsets_b + 5, 0);
    // The object stands on the first member's position, so place_dx alone is its distance from the
    // place.
    h.set_word(o + ObjectRecord::x, 500);
    h.set_word(o + ObjectRecord::y, 700);
    h.run(L::follow_path_step);
    // The shifts come from working out the place and say nothing about the branch taken, so they
    // are dropped before the comparison.
    std::vector<u32> calls;  // without the product shifts
    for (const u32 call : h.calls())
      if (call != L::shift_product_right_10.address) calls.push_back(call);
    EXPECT_EQ(calls, addresses(k.calls)) << k.what;
    EXPECT_EQ(h.byte(o + ObjectRecord::state), k.state) << k.what;
    EXPECT_EQ(h.byte(o + ObjectRecord::side_flags), k.side_flags_after) << k.what;
    for (const recomp::Routine r : {L::start_move_to_point, L::replace_object_path_with_point})
      for (const auto& call : h.calls_of(r)) {
        EXPECT_EQ(call.eax & 0xFFFF, static_cast<u32>(500 + k.place_dx)) << k.what;
        EXPECT_EQ(call.ebx & 0xFFFF, 700u) << k.what;
      }
  }
}

}  // namespace
}  // namespace kolv
