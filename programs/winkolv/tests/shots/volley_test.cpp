/*
 * Checks how a side volley picks targets, hands out shots and reloads, and how an object is
 * knocked down. Four scans, one for each mount, write a target index or 255 into `mount_targets`;
 * the volley then walks the group's members, trying shot numbers against those mounts, and sets
 * the countdown. The volley tests stub both the scans and the shot, the `MountTarget` tests run
 * the real scans over a stubbed sector search, and `MountSearch` lets that search run too, down to
 * the gathering of objects. The tests are repeated for each release in `Releases`.
 */
#include "shots/volley.h"

#include <vector>

#include "shot_fixture.h"
#include "shots/knock_down.h"
#include "shots/object_fields.h"

namespace kolv::testing {
namespace {

// Object 5 of group 7 with fire rate 20; the mounts' targets are set by the
// test; a shot goes off (CH + 1) when its mount has a target.
template <class L>
class Volley : public ShotHarness<L> {
 public:
  u32 o = this->object(5);
  std::vector<u8> numbers;  // the shot numbers tried
  std::vector<u8> fired;    // those that went off

  Volley() {
    this->set_byte(o + ObjectRecord::group_index, 7);
    this->set_byte(o + Weapon::fire_rate, 20);
    this->set_byte(o + Weapon::fire_countdown, 0);
    // By default all four mounts have a target, so each of the three members fires with the first
    // number it tries.
    targets({30, 31, 32, 33});
    members({40, 41, 42});
    this->stub(L::fire_mount_shot, {.body = [this](CpuState& c) {
                                      const u8 number = c.ecx & 0xFF;
                                      EXPECT_EQ(c.ebp, o);
                                      numbers.push_back(number);
                                      // A shot number belongs to mount number % 4, and this table
                                      // gives that mount's entry in `mount_targets`: mount 0 uses
                                      // entry 2, mount 1 entry 0, mount 2 entry 3 and mount 3
                                      // entry 1. The same table stands in `targets`, and the two
                                      // have to agree.
                                      const u32 entry[] = {2, 0, 3, 1};
                                      if (recomp::rd8(c, L::mount_targets + entry[number % 4]) != 255) {
                                        fired.push_back(number);
                                        // The raised CH is how the volley learns that the shot
                                        // went off and that the next member's turn has come.
                                        recomp::set_ch(c, (c.ecx >> 8) + 1);
                                      }
                                    }});
    // Without a body the stub leaves the value as it is, so the tests see the reload before
    // scaling.
    this->stub(L::scale_object_value_by_setting);
  }
  // The target of mounts 0, 1, 2 and 3 (255 = none), as the scans find them.
  void targets(std::vector<u8> by_mount) {
    const recomp::Routine scans[] = {L::scan_mount_0_target, L::scan_mount_1_target, L::scan_mount_2_target,
                                     L::scan_mount_3_target};
    const u32 entry[] = {2, 0, 3, 1};
    for (u32 m = 0; m < 4; ++m) {
      const u8 t = by_mount[m];
      const u32 e = entry[m];
      // The target and entry are captured by value because the stub runs after this function has
      // returned and `by_mount` is gone.
      this->stub(scans[m], {.body = [t, e](CpuState& c) { recomp::wr8(c, L::mount_targets + e, t); }});
    }
  }
  // The count is passed apart from the list so that a test can make them disagree. Every slot is
  // first set to 255, the mark of an empty one, which clears members left by an earlier call.
  void members(std::vector<u8> list, u8 count) {
    const u32 g = this->group(7);
    for (u32 i = 0; i < GROUP_MEMBER_SLOTS; ++i) this->set_byte(g + GroupRecord::first_member + i, 255);
    this->set_byte(g + GroupRecord::member_count, count);
    for (u32 i = 0; i < list.size(); ++i) this->set_byte(g + GroupRecord::first_member + i, list[i]);
  }
  void members(std::vector<u8> list) { members(list, static_cast<u8>(list.size())); }
  void volley() {
    numbers.clear();
    fired.clear();
    this->t.forget_calls();
    this->t.poison_registers();
    this->t.c.ebp = o;
    // EDX belongs to the caller: its poisoned value must come back unchanged from the volley.
    const u32 edx = this->t.c.edx;
    this->run(L::fire_side_volley);
    EXPECT_EQ(this->t.c.edx, edx);
  }
  // The counter lives in each member's own record, not in that of object 5, so it shows which
  // members had their turn.
  u8 counter(u32 index) { return this->byte(this->object(index) + Weapon::volley_counter); }
};
TYPED_TEST_SUITE(Volley, Releases);

TYPED_TEST(Volley, EachMemberTakesTheNextMountWithATarget) {
  using L = TypeParam;
  this->volley();
  EXPECT_EQ(this->numbers, (std::vector<u8>{0, 1, 2}));
  EXPECT_EQ(this->fired, this->numbers);
  for (const u32 m : {40u, 41u, 42u}) EXPECT_EQ(this->counter(m), 1);
  EXPECT_EQ(this->byte(this->o + Weapon::fire_countdown), 120);
  // Only the Windows release passes the reload through the scaling routine.
  EXPECT_EQ(this->calls_of(L::scale_object_value_by_setting).size(), L::is_dos ? 0u : 1u);
  // The scans run in the order of mounts 1, 3, 0, 2.
  const auto calls = this->calls();
  // The first four recorded calls must be the scans, since the shots read the entries the scans
  // write.
  const std::vector<u32> scans(calls.begin(), calls.begin() + 4);
  EXPECT_EQ(scans, (std::vector<u32>{L::scan_mount_1_target.address, L::scan_mount_3_target.address,
                                     L::scan_mount_0_target.address, L::scan_mount_2_target.address}));
}

TYPED_TEST(Volley, NothingHappensWhileTheCountdownRunsOrNoMountHasATarget) {
  using L = TypeParam;
  this->set_byte(this->o + Weapon::fire_countdown, 3);
  this->volley();
  // While the countdown runs not even the scans are called.
  EXPECT_TRUE(this->t.calls().empty());
  this->set_byte(this->o + Weapon::fire_countdown, 0);
  this->targets({255, 255, 255, 255});
  this->volley();
  EXPECT_TRUE(this->numbers.empty());
  // With no target the countdown stays 0 and no turn is counted, so the next call can look again
  // at once.
  EXPECT_EQ(this->byte(this->o + Weapon::fire_countdown), 0);
  EXPECT_EQ(this->counter(40), 0);
  EXPECT_TRUE(this->calls_of(L::scale_object_value_by_setting).empty());
}

TYPED_TEST(Volley, TheReloadHalvesWhenTheSumWouldReachBitSeven) {
  // The reload is 100 - rate plus half of that, in one byte. Rate 20 gives 80 + 40 = 120. Rate 10
  // gives 90 + 45 = 135, which has bit 7 set, so only the half, 45, is stored. At rate 110 the
  // difference wraps to 246, and 246 + 123 = 369 leaves 113 in the byte.
  const u8 rates[][2] = {{0, 50}, {10, 45}, {20, 120}, {40, 90}, {60, 60}, {100, 0}, {110, 113}};
  for (const auto& k : rates) {
    this->set_byte(this->o + Weapon::fire_rate, k[0]);
    this->set_byte(this->o + Weapon::fire_countdown, 0);
    this->volley();
    EXPECT_EQ(this->byte(this->o + Weapon::fire_countdown), k[1]) << int(k[0]);
  }
}

TYPED_TEST(Volley, ShotNumbersOfMountsWithoutATargetAreUsedUp) {
  this->targets({255, 255, 9, 255});  // only mount 2, behind
  this->members({40, 41, 42, 43, 44});
  this->volley();
  // Only numbers with number % 4 == 2 go off. Member 40 uses 0 to 2, member 41 uses 3 to 6 and
  // member 42 uses 7 to 10. Member 43 gets number 11, which has no target, and there the volley
  // ends: its turn is counted without a shot, and member 44 is never reached.
  EXPECT_EQ(this->fired, (std::vector<u8>{2, 6, 10}));
  EXPECT_EQ(this->numbers.size(), 12u);
  for (const u32 m : {40u, 41u, 42u, 43u}) EXPECT_EQ(this->counter(m), 1);
  EXPECT_EQ(this->counter(44), 0);
}

TYPED_TEST(Volley, AVolleyEndsAfterTwelveShotNumbers) {
  std::vector<u8> list;
  for (u8 i = 0; i < 15; ++i) list.push_back(static_cast<u8>(100 + i));
  this->members(list);
  this->volley();
  // Members 100 to 111 take one number each, so the limit falls between 111 and 112, and the walk
  // stops before it touches the record of 112.
  EXPECT_EQ(this->fired.size(), 12u);
  EXPECT_EQ(this->counter(111), 1);
  EXPECT_EQ(this->counter(112), 0);
}

TYPED_TEST(Volley, SidewaysWeaponsFireInTenVolleysOfSixteen) {
  this->set_byte(this->o + Weapon::weapon_kind, 15);
  this->members({40});
  u32 volleys_fired = 0;
  for (int turn = 0; turn < 16; ++turn) {
    // Each volley sets the countdown again, which would block the next turn if it weren't cleared.
    this->set_byte(this->o + Weapon::fire_countdown, 0);
    this->volley();
    if (!this->fired.empty()) ++volleys_fired;
    // The counter is raised before it is tested. Turns 0 to 8 find it at 1 to 9 and fire, turns 9
    // to 14 find it at 10 to 15 and hold back, and turn 15 finds it back below 10 and fires: ten
    // volleys in all.
    EXPECT_EQ(this->fired.empty(), this->counter(40) >= 10) << turn;
  }
  EXPECT_EQ(volleys_fired, 10u);
}

TYPED_TEST(Volley, EmptySlotsArePassedOverAndACountOfZeroWalksEverySlot) {
  // The empty slot between the members doesn't use up the count, so a count of 2 still reaches
  // member 41.
  this->members({40, 255, 41}, 2);
  this->volley();
  EXPECT_EQ(this->fired.size(), 2u);
  this->members({40, 255, 41, 42}, 0);
  // Slot 20 lies far beyond the listed members; its member fires only if a count of 0 doesn't end
  // the walk early.
  this->set_byte(this->group(7) + GroupRecord::first_member + 20, 43);
  this->set_byte(this->o + Weapon::fire_countdown, 0);
  this->volley();
  EXPECT_EQ(this->fired.size(), 4u);
  EXPECT_EQ(this->counter(43), 1);
  // An object without a group reloads and fires nothing.
  this->set_byte(this->o + ObjectRecord::group_index, 255);
  this->set_byte(this->o + Weapon::fire_countdown, 0);
  this->volley();
  EXPECT_TRUE(this->numbers.empty());
  // The reload doesn't depend on a shot having been fired: a mount with a target is enough, even
  // when there is no member to use it.
  EXPECT_EQ(this->byte(this->o + Weapon::fire_countdown), 120);
}

TYPED_TEST(Volley, TheStateHandlerUpdatesTheObjectThenFiresAndKeepsItsFacing) {
  using L = TypeParam;
  std::vector<u8> states;
  // The update stub leaves facing values that the handler must keep, and an EAX whose upper half
  // can be recognised later.
  this->stub(L::step_object_update_mode, {.body = [&](CpuState& c) {
                                           states.push_back(recomp::rd8(c, this->o + ObjectRecord::state));
                                           recomp::wr32(c, this->o + Weapon::facing_aim_x, 0x22221111u);
                                           recomp::wr16(c, this->o + Weapon::facing_third, 0x3333);
                                           c.eax = 0xABCD0000u;
                                         }});
  this->stub(L::fire_side_volley, {.body = [&](CpuState& c) {
                                    states.push_back(recomp::rd8(c, this->o + ObjectRecord::state));
                                    // The volley stub spoils the facing fields and clears EAX, so
                                    // the values checked below survive only if the handler saves
                                    // them between the two calls.
                                    recomp::wr32(c, this->o + Weapon::facing_aim_x, 0x99998888u);
                                    recomp::wr16(c, this->o + Weapon::facing_third, 0x7777);
                                    c.eax = 0;
                                  },
                                  .kept = kept_registers::all & ~kept_registers::eax});
  this->t.c.ebp = this->o;
  this->run(L::step_volley_state);
  // Both calls must see state 9 in the record; the state is 56 only once the handler has returned.
  EXPECT_EQ(states, (std::vector<u8>{9, 9}));
  EXPECT_EQ(this->byte(this->o + ObjectRecord::state), 56);
  EXPECT_EQ(this->dword(this->o + Weapon::facing_aim_x), 0x22221111u);
  EXPECT_EQ(this->word(this->o + Weapon::facing_third), 0x3333);
  // The upper half of EAX comes from the update, the lower half from the restored `facing_third`.
  EXPECT_EQ(this->t.c.eax, 0xABCD3333u);
}

// The target search of one mount: object 5 looks out; object 30 at (400,
// 500) is the one the sector scan offers.
template <class L>
class MountTarget : public ShotHarness<L> {
 public:
  u32 o = this->object(5);
  // The index the sector search returns in DH; 255 means that it found nothing.
  u8 offered = 30;
  // Each of these is the carry flag one of the stubbed tests returns, and carry set refuses the
  // target.
  bool out_of_range = false, same_side = false, held = false;
  std::vector<u8> offsets;
  std::vector<std::pair<u16, u16>> range_points;

  MountTarget() {
    this->set_word(this->object(30) + ObjectRecord::x, 400);
    this->set_word(this->object(30) + ObjectRecord::y, 500);
    // The direction is read from AL as recorded at the call. The stub keeps only ECX, EDI and EBP,
    // so a scan can't rely on other registers across the search.
    this->stub(L::find_enemy_in_facing_sector, {.body = [this](CpuState& c) {
                                                  offsets.push_back(this->t.calls().back().eax & 0xFF);
                                                  recomp::set_dh(c, offered);
                                                },
                                                .kept = kept_registers::ecx | kept_registers::edi | kept_registers::ebp});
    // The centre is shifted by a known amount, so the range test shows whether it got the corner
    // (400, 500) or the centre (412, 508).
    this->stub(L::offset_point_to_object_centre, {.body = [](CpuState& c) {
                                                    recomp::set_cx(c, c.ecx + 12);
                                                    recomp::set_low16(c.edx, c.edx + 8);
                                                  }});
    this->stub(L::test_weapon_range, {.body = [this](CpuState& c) {
                                        range_points.emplace_back(recomp::get(c, L::working_point_x),
                                                                  recomp::get(c, L::working_point_y));
                                        c.cf = out_of_range;
                                      },
                                      .kept = kept_registers::none});
    this->stub(L::compare_object_sides, {.body = [this](CpuState& c) {
                                           EXPECT_EQ((c.edx >> 8) & 0xFF, offered);
                                           c.cf = same_side;
                                         }});
    this->stub(L::unit_region_flag_test, {.body = [this](CpuState& c) { c.cf = held; }});
  }
  // The scan's result in its entry of `mount_targets`.
  u8 scan(recomp::Routine r, u32 entry) {
    // 77 is neither a valid answer here nor the mark for none, so a scan that forgets to write its
    // entry is noticed.
    this->set_byte(L::mount_targets + entry, 77);
    // The scan borrows the global working point for the range test and has to put the old values
    // back, whether or not it finds a target.
    this->put(L::working_point_x, 11);
    this->put(L::working_point_y, 22);
    offsets.clear();
    range_points.clear();
    this->t.c.ebp = o;
    this->run(r);
    EXPECT_EQ(this->get(L::working_point_x), 11);
    EXPECT_EQ(this->get(L::working_point_y), 22);
    return this->byte(L::mount_targets + entry);
  }
};
TYPED_TEST_SUITE(MountTarget, Releases);

TYPED_TEST(MountTarget, EachScanLooksInItsMountsDirection) {
  using L = TypeParam;
  struct Case {
    recomp::Routine scan;
    u32 entry;
    u8 offset;
  };
  // The offset is added to the facing in eighths of a turn: 2 for mount 1, 4 for mount 2 behind.
  // Mount 3 uses 254, which is -2 in a byte and means the side opposite mount 1.
  const Case cases[] = {{L::scan_mount_1_target, 0, 2},
                        {L::scan_mount_3_target, 1, 254},
                        {L::scan_mount_0_target, 2, 0},
                        {L::scan_mount_2_target, 3, 4}};
  for (const Case& k : cases) {
    EXPECT_EQ(this->scan(k.scan, k.entry), 30);
    EXPECT_EQ(this->offsets, (std::vector<u8>{k.offset}));
    EXPECT_EQ(this->range_points, (std::vector<std::pair<u16, u16>>{{412, 508}}));
  }
}

TYPED_TEST(MountTarget, ATargetOutOfRangeOfTheSameSideOrHeldBackIsRefused) {
  using L = TypeParam;
  struct Case {
    u8 offered;
    bool out_of_range, same_side, held;
    u8 result;
  };
  // Each refusal is tried alone, so any one of the tests is enough to turn the result into 255.
  const Case cases[] = {{255, false, false, false, 255},
                        {30, true, false, false, 255},
                        {30, false, true, false, 255},
                        {30, false, false, true, 255},
                        {30, false, false, false, 30}};
  for (const Case& k : cases) {
    this->offered = k.offered;
    this->out_of_range = k.out_of_range;
    this->same_side = k.same_side;
    this->held = k.held;
    this->t.forget_calls();
    EXPECT_EQ(this->scan(L::scan_mount_0_target, 2), k.result);
    // With nothing offered the scan stops before the range test, as 255 is no object to measure
    // to.
    EXPECT_EQ(this->range_points.size(), k.offered == 255 ? 0u : 1u);
  }
}

// A mount's search over the objects of its own sector: whatever an earlier
// search left in the candidate list and the sector test, object 5 (facing
// 0, mode 1) finds object 30 up and to the right of it with the mount
// behind (sector 4).
template <class L>
class MountSearch : public ShotHarness<L> {
 public:
  static constexpr u32 distances = 0x00702000;
  u32 o = this->object(5);

  MountSearch() {
    this->set_word(o + ObjectRecord::x, 300);
    this->set_word(o + ObjectRecord::y, 300);
    this->set_byte(o + ObjectRecord::mode, 1);
    this->set_byte(o + ObjectRecord::flags103, 4);
    this->set_byte(o + ObjectRecord::side_flags, 1);
    this->set_byte(o + ObjectRecord::coarse_cell, 0x57);
    const u32 enemy = this->object(30);
    this->set_word(enemy + ObjectRecord::x, 400);
    this->set_word(enemy + ObjectRecord::y, 200);
    this->set_byte(enemy + ObjectRecord::side_flags, 2);
    // The labels count from 1 but the sectors from 0, so sector 4 is tested by
    // `enemy_sector_test_5`.
    const u32 labels[] = {L::enemy_sector_test_1, L::enemy_sector_test_2, L::enemy_sector_test_3,
                          L::enemy_sector_test_4, L::enemy_sector_test_5, L::enemy_sector_test_6,
                          L::enemy_sector_test_7, L::enemy_sector_test_8};
    for (u32 s = 0; s < 8; ++s) {
      this->set_dword(L::enemy_sector_tests + 4 * s, labels[s]);
      // Each sector gets its own list address, 32 bytes apart, so the ESI of the gathering call
      // tells which sector was searched.
      this->set_dword(L::sector_cell_offsets + 4 * s, 0x00701000 + 32 * s);
    }
    put(this->t.c, L::current_group_record, this->group(3));
    put(this->t.c, L::distance_table_pointer, distances);
    this->set_byte(distances + 288, 5);
    // What an earlier search left: an empty list and the test of sector 5,
    // which refuses object 30.
    this->set_byte(L::candidate_list, 255);
    put(this->t.c, L::sector_test_address, labels[5]);
    // The stub stands for a scan of the map cells: it lists object 30 and closes the list with
    // 255.
    this->stub(L::gather_cell_objects, {.body = [](CpuState& c) {
                                          recomp::wr8(c, L::candidate_list, 30);
                                          recomp::wr8(c, L::candidate_list + 1, 255);
                                        },
                                        .kept = kept_registers::all & ~kept_registers::eax});
    // This test and the three carry stubs below let everything pass, so only the sector search
    // itself can lose object 30.
    this->stub(L::check_sight_between_objects, {.body = [](CpuState& c) { c.cf = false; }});
    this->stub(L::offset_point_to_object_centre);
    this->stub(L::test_weapon_range, {.body = [](CpuState& c) { c.cf = false; }});
    this->stub(L::compare_object_sides, {.body = [](CpuState& c) { c.cf = false; }});
    this->stub(L::unit_region_flag_test, {.body = [](CpuState& c) { c.cf = false; }});
  }
};
TYPED_TEST_SUITE(MountSearch, Releases);

TYPED_TEST(MountSearch, AMountGathersTheObjectsOfItsOwnSector) {
  using L = TypeParam;
  this->set_byte(L::mount_targets + 3, 77);
  this->t.c.ebp = this->o;
  this->run(L::scan_mount_2_target);
  EXPECT_EQ(this->byte(L::mount_targets + 3), 30);
  const auto gathers = this->calls_of(L::gather_cell_objects);
  ASSERT_EQ(gathers.size(), 1u);
  // With facing 0 and offset 4 the search must take the list of sector 4, at 0x00701080, and the
  // object's own cell.
  EXPECT_EQ(gathers[0].esi, 0x00701000u + 32 * 4);
  EXPECT_EQ(gathers[0].edx, 0x57u);
  // The test address left by the earlier search must have been replaced by that of the sector now
  // searched.
  EXPECT_EQ(this->get(L::sector_test_address), L::enemy_sector_test_5);
}

template <class L>
class KnockDown : public ShotHarness<L> {};
TYPED_TEST_SUITE(KnockDown, Releases);

TYPED_TEST(KnockDown, ARunOverObjectFallsByItsFacing) {
  using L = TypeParam;
  struct Case {
    u8 points, direction;
    u8 points_after, state;
  };
  // Ten points are taken off, and a result with bit 7 set is replaced by 10: 5 - 10 is negative
  // and gives 10, and 0x90 - 10 = 0x86 does too, while 0x85 - 10 = 0x7B stays. Directions 2 to 5
  // fall into state 46, directions 0, 1, 6 and 7 into state 23.
  const Case cases[] = {{11, 0, 1, 23},   {11, 1, 1, 23},  {50, 2, 40, 46},  {50, 5, 40, 46},
                        {50, 6, 40, 23},  {50, 7, 40, 23}, {5, 3, 10, 46},   {10, 0, 0, 23},
                        {0x90, 0, 10, 23}, {0x85, 0, 0x7B, 23}};
  const u32 p = this->object(12);
  for (const Case& k : cases) {
    this->set_byte(p + 58, k.points);
    this->set_byte(p + ObjectRecord::direction, k.direction);
    this->set_byte(p + ObjectRecord::state, 5);
    // The counter starts at a value other than 0 so that its reset can be seen.
    this->set_byte(p + ObjectRecord::frame_counter, 9);
    this->t.c.ebp = p;
    // The routine must give ECX back unchanged.
    const u32 ecx = this->t.c.ecx = 0x12345678;
    this->run(L::knock_down_object);
    EXPECT_EQ(this->byte(p + 58), k.points_after) << int(k.points) << " " << int(k.direction);
    EXPECT_EQ(this->byte(p + ObjectRecord::state), k.state);
    EXPECT_EQ(this->byte(p + 114), 5);
    EXPECT_EQ(this->byte(p + 115), 224);
    EXPECT_EQ(this->byte(p + ObjectRecord::frame_counter), 0);
    EXPECT_EQ(this->byte(p + ObjectRecord::direction), 0);
    EXPECT_EQ(this->t.c.ecx, ecx);
  }
}

}  // namespace
}  // namespace kolv::testing
