// The contact pass of a moving object with the knock-down of the enemies it
// runs over.
#include <vector>

#include "shot_fixture.h"
#include "shots/knock_down.h"

namespace kolv::testing {
namespace {

// Object 11 of side 1 moves at (1000, 1000) over terrain `ground`; the enemy
// of side 2 is object 40.
template <class L>
class Contact : public ShotHarness<L> {
 public:
  static constexpr u32 cell = 0x00C70000;
  static constexpr u32 hit_points = 58;
  u32 mover = this->object(11);
  u32 enemy = this->object(40);
  std::vector<u8> crushed_flags;

  Contact() {
    this->set_word(mover + ObjectRecord::x, 1000);
    this->set_word(mover + ObjectRecord::y, 1000);
    this->set_byte(mover + ObjectRecord::side_flags, present_on_map | 1);
    // The ground code under the mover is read through this pointer, so a test changes the ground
    // by writing to `cell`.
    this->set_dword(mover + 16, cell);
    this->set_byte(cell, 0x05);
    this->set_byte(enemy + ObjectRecord::side_flags, present_on_map | 2);
    this->set_byte(enemy + ObjectRecord::state, 5);
    this->put(L::frame_parity, 0);
    // Stands in for the neighbour search with a list of one object: index 40, the enemy, closed by
    // 255.
    this->stub(L::gather_cell_objects, {.body = [](CpuState& c) {
                                          recomp::wr8(c, L::nearby_object_list, 40);
                                          recomp::wr8(c, L::nearby_object_list + 1, 255);
                                        }});
    // The flag is read during the call, as its value while the enemy's orders are stepped is what
    // tells a crushing.
    this->stub(L::step_object_orders_saving_registers, {.body = [this](CpuState& c) {
                                                          crushed_flags.push_back(recomp::get(c, L::state_order_step_flag));
                                                        }});
    this->stub(L::set_object_substate_4);
    this->stub(L::start_move_to_point);
  }
  // Puts the enemy at the given point and runs one contact pass of the mover. State and hit points
  // are written anew each time because a knock-down changes both, and the recorded flags and calls
  // are cleared so that a case sees only its own.
  void pass(u16 x, u16 y, u8 points, u8 direction = 0) {
    this->set_word(enemy + ObjectRecord::x, x);
    this->set_word(enemy + ObjectRecord::y, y);
    this->set_byte(enemy + hit_points, points);
    this->set_byte(enemy + ObjectRecord::direction, direction);
    this->set_byte(enemy + ObjectRecord::state, 5);
    crushed_flags.clear();
    this->t.forget_calls();
    this->t.c.ebp = mover;
    this->run(L::trample_and_scatter_enemies);
  }
};
TYPED_TEST_SUITE(Contact, Releases);

TYPED_TEST(Contact, AnEnemyRunOverIsKnockedDownOrCrushedAndOneNearbyIsPushedAway) {
  using L = TypeParam;
  enum Result { knocked_down, crushed, pushed, untouched };
  struct Case {
    u16 x, y;
    u8 ground, points, direction;
    Result result;
    u8 state;
  };
  // The mover stands at (1000, 1000). An enemy 16 away on both axes is still run over, one 17 away
  // is only pushed, and at 32 nothing happens. Of those run over, 11 hit points survive as a
  // knock-down and 10 do not. The enemy's direction picks the knocked-down state, 23 for 0 and 46
  // for 3, and on ground 7 or 51 an enemy in pushing distance stays where it is.
  const Case cases[] = {
      {1016, 1016, 0x05, 11, 0, knocked_down, 23}, {1000, 1000, 0x05, 11, 3, knocked_down, 46},
      {1000, 1000, 0x05, 10, 0, crushed, 5},       {1017, 1000, 0x05, 11, 0, pushed, 5},
      {1030, 1000, 0x05, 11, 0, pushed, 5},        {1030, 1000, 7, 11, 0, untouched, 5},
      {1030, 1000, 51, 11, 0, untouched, 5},       {1032, 1000, 0x05, 11, 0, untouched, 5},
  };
  for (const Case& k : cases) {
    this->set_byte(TestFixture::cell, k.ground);
    this->pass(k.x, k.y, k.points, k.direction);
    const std::string what = std::to_string(k.x) + "," + std::to_string(k.y) + " on " + std::to_string(k.ground);
    EXPECT_EQ(this->byte(this->enemy + ObjectRecord::state), k.state) << what;
    // A knock-down leaves 1 of the 11 points; crushing does not touch the points itself but leaves
    // the rest to the order step.
    EXPECT_EQ(this->byte(this->enemy + TestFixture::hit_points), k.result == knocked_down ? 1 : k.points) << what;
    EXPECT_EQ(this->crushed_flags, k.result == crushed ? std::vector<u8>{1} : std::vector<u8>{}) << what;
    EXPECT_EQ(this->calls_of(L::start_move_to_point).size(), k.result == pushed ? 1u : 0u) << what;
    if (k.result == knocked_down) {
      EXPECT_EQ(this->byte(this->enemy + 115), 224);
    }
  }
}

TYPED_TEST(Contact, APushedEnemyWalksStraightAwayFromTheMover) {
  using L = TypeParam;
  this->pass(1020, 1000, 50);
  const auto moves = this->calls_of(L::start_move_to_point);
  ASSERT_EQ(moves.size(), 1u);
  // From (1020, 1000) the goal lies 16 further from the mover in x and 2 less in y. Only the low
  // words are compared, as the coordinates are 16 bits wide.
  EXPECT_EQ(moves[0].eax & 0xFFFF, 1036u);
  EXPECT_EQ(moves[0].ebx & 0xFFFF, 998u);
  EXPECT_EQ(moves[0].ebp, this->enemy);
}

TYPED_TEST(Contact, WithNoObjectToGiveWayTheMoverReroutesAtOnce) {
  using L = TypeParam;
  // With EBP zero the routine has no object to work on and takes the mover from this global, which
  // the reroute then receives in ESI.
  this->put(L::found_record, this->mover);
  this->stub(L::force_hold_target_object);
  this->stub(L::check_line_of_sight);
  this->t.c.ebp = 0;
  this->run(L::give_way_to_object);
  EXPECT_TRUE(this->t.c.cf);
  const auto reroutes = this->calls_of(L::force_hold_target_object);
  ASSERT_EQ(reroutes.size(), 1u);
  EXPECT_EQ(reroutes[0].esi, this->mover);
  // The carry result and the reroute come without any line of sight check.
  EXPECT_TRUE(this->calls_of(L::check_line_of_sight).empty());
}

TYPED_TEST(Contact, EveryStartOfTheContactAndAttackBodiesHasItsEntry) {
  using L = TypeParam;
  const recomp::Routine starts[] = {L::trample_and_scatter_enemies, L::try_group_give_way, L::give_way_to_object,
                                    L::step_object_attack, L::knock_down_object};
  // Each release has its own function table, and the routines are looked up there by address, so a
  // start that is dropped from either table fails here with its address in hex.
  for (const recomp::Routine r : starts) {
    bool found = false;
    for (const recomp::FunctionEntry& e : L::is_dos ? dos_function_table() : windows_function_table())
      found = found || e.address == r.address;
    EXPECT_TRUE(found) << std::hex << r.address;
  }
}

}  // namespace
}  // namespace kolv::testing
