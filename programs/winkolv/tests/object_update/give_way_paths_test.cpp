// Further paths of the give-way step: the states in which an object always
// may step aside, the class compare of a busy one, and the Windows copy's
// stand-in for a mover without a queued record.
#include <vector>

#include "../core_services/release_harness.h"
#include "object_update/update_records.h"

namespace kolv::testing {
namespace {

// The mover M (index 50) passes; P (index 60, group 4) stands at (400, 500).
// The side-step probes of M's direction 3 are (16, 0) and (0, -16).
template <class L>
class ShotsPathsGiveWay : public ReleaseHarness<L> {
 public:
  static constexpr u32 mover = ReleaseHarness<L>::record(51);
  static constexpr u32 blocker = ReleaseHarness<L>::record(61);
  static constexpr u32 mover_queued = 0x02050000;

  ShotsPathsGiveWay() {
    this->set_byte(mover + ObjectRecord::direction, 3);
    this->set_dword(mover + ObjectRecord::queued_record, mover_queued);
    this->set_byte(blocker + ObjectRecord::group_index, 4);
    this->set_word(blocker + ObjectRecord::x, 400);
    this->set_word(blocker + ObjectRecord::y, 500);
    this->put(L::found_record, mover);
    this->put(L::acting_object_index, 50);
    this->put(L::current_group_record, 0x888u);
    for (const recomp::Routine r : {L::force_hold_target_object, L::claim_cell_entry_clearing_mode, L::start_object_path})
      this->stub(r);
    this->set_word(L::sidestep_offsets + 24, 16);
    this->set_word(L::sidestep_offsets + 26, 0);
    this->set_word(L::sidestep_offsets + 32, 0);
    this->set_word(L::sidestep_offsets + 34, static_cast<u16>(-16));
    this->stub(L::check_line_of_sight, {.body = [](CpuState& c) { c.cf = false; }});
  }
  // P in `state` of class `blocker_class`, M of class `mover_class`; whether
  // P stepped aside, and the carry.
  bool give_way(u8 state, u8 blocker_class, u8 mover_class, u32 mover_record) {
    this->set_byte(blocker + ObjectRecord::state, state);
    this->set_byte(blocker + ObjectField::grade_flags, (blocker_class << 4) | 0x0F);
    this->set_byte(mover_record + 7, (mover_class << 4) | 0x0F);
    this->set_byte(blocker + 111, 0);
    this->t.forget_calls();
    this->t.poison_registers();
    this->t.c.ebp = blocker;
    this->run(L::give_way_to_object);
    EXPECT_TRUE(this->t.c.cf);  // dealt with, one way or the other
    EXPECT_EQ(this->calls_of(L::force_hold_target_object).size(), 1u);
    return !this->calls_of(L::start_object_path).empty();
  }
};
TYPED_TEST_SUITE(ShotsPathsGiveWay, Releases);

// States 0, 1, 15 and 17 always may step aside; any other state only for a
// mover of a higher class.
TYPED_TEST(ShotsPathsGiveWay, SomeStatesAlwaysStepAsideOthersOnlyForAHigherClass) {
  using L = TypeParam;
  struct Case {
    u8 state, blocker_class, mover_class;
    bool steps;
  };
  const Case cases[] = {
      {0, 7, 1, true},  {1, 7, 1, true},  {15, 7, 1, true}, {17, 7, 1, true},  {16, 7, 1, false},
      {2, 7, 1, false}, {5, 3, 3, false}, {5, 2, 3, true},  {18, 0, 15, true}, {14, 15, 15, false},
  };
  for (const Case& k : cases) {
    const bool stepped = this->give_way(k.state, k.blocker_class, k.mover_class, TestFixture::mover_queued);
    EXPECT_EQ(stepped, k.steps) << int(k.state) << " " << int(k.blocker_class) << "/" << int(k.mover_class);
    EXPECT_EQ(this->calls_of(L::check_line_of_sight).size(), k.steps ? 1u : 0u);
    EXPECT_EQ(this->byte(TestFixture::blocker + 111), k.steps ? 5 : 0);
    EXPECT_EQ(this->get(L::current_group_record), 0x888u);
    EXPECT_EQ(this->calls_of(L::force_hold_target_object)[0].esi, TestFixture::mover);
  }
}

// The Windows copy reads the class of a mover without a queued record from
// the default record.
TYPED_TEST(ShotsPathsGiveWay, AMoverWithoutAQueuedRecordTakesTheDefaultRecordsClassOnWindows) {
  using L = TypeParam;
  if constexpr (!L::is_dos) {
    for (const u32 pointer : {0u, 0xFFFFFFFFu}) {
      this->set_dword(TestFixture::mover + ObjectRecord::queued_record, pointer);
      EXPECT_TRUE(this->give_way(5, 2, 3, L::default_queued_record)) << pointer;
      EXPECT_FALSE(this->give_way(5, 3, 3, L::default_queued_record)) << pointer;
    }
  }
}

}  // namespace
}  // namespace kolv::testing
