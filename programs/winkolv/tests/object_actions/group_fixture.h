// Groups of objects for the tests of the group routines: members by 0-based
// object index, the callees outside the group module as recording stubs.
#pragma once

#include <initializer_list>

#include "../core_services/core_services_fixture.h"
#include "object_actions/group_changes.h"
#include "object_actions/group_record.h"

namespace kolv {

namespace kept = recomp::testing::kept_registers;

template <class L>
class GroupFixture : public ReleaseHarness<L> {
 public:
  // Tests also create fixtures as local variables, one for each case, which gtest's pure virtual
  // body would forbid.
  void TestBody() override {}
  GroupFixture() {
    for (u32 g = 0; g < GROUP_COUNT; ++g) {
      // Index 0 is a real object, so empty slots and targets need 255; cleared memory would name
      // object 0.
      recomp::fill_guest(this->t.c, this->group(g) + GroupRecord::first_member, empty_member, GROUP_MEMBER_SLOTS);
      this->set_byte(this->group(g) + GroupRecord::target_object, empty_member);
    }
    recomp::fill_guest(this->t.c, L::group_cooldown, 0, GROUP_COUNT);
    for (u32 i = 0; i < OBJECT_COUNT; ++i) this->set_byte(obj(i) + ObjectRecord::group_index, no_group);
    // All ones is not the address of a record here, so a test can see whether a routine stored a
    // leader.
    this->put(L::group_target_leader, 0xFFFFFFFFu);
    this->put(L::local_player_side, u8{0});
    // The stubs record the registers they are called with and do none of the real work, so a test
    // that needs an effect of such a callee has to supply it.
    for (const recomp::Routine r :
         {L::release_object_map_item_claim, L::release_object_paths, L::find_object_by_cell_entry, L::set_object_idle,
          L::deselect_current_object, L::release_table16_refs, L::announce_target_group_lost,
          L::award_group_accuracy, L::select_object, L::deselect_and_report, L::set_group_standard_sprite,
          L::bind_ai_record_to_region})
      this->stub(r);
  }

  static constexpr u32 obj(u32 index) { return object_record<L>(index); }

  // Group `g` with `members` in slots 0, 1, ... (255 leaves a gap); the
  // member count is the number of members.
  void make_group(u32 g, std::initializer_list<u32> members, u8 side = 1) {
    // With {10, 255, 11} object 11 gets slot 2 and link 2 while the count is 2. Slots past the
    // list keep what they held.
    u32 slot = 0;
    u8 count = 0;
    for (const u32 m : members) {
      this->set_byte(this->group(g) + GroupRecord::first_member + slot, m);
      if (m != empty_member) {
        ++count;
        this->set_byte(obj(m) + ObjectRecord::group_index, g);
        // The leader in slot 0 has a link value of its own; the others store their slot number.
        this->set_byte(obj(m) + ObjectRecord::group_link, slot == 0 ? leader_link : slot);
        this->set_byte(obj(m) + ObjectRecord::side_flags, present_on_map | side);
      }
      ++slot;
    }
    this->set_byte(this->group(g) + GroupRecord::member_count, count);
  }
  u8 slot(u32 g, u32 s) { return this->byte(this->group(g) + GroupRecord::first_member + s); }
  u8 link(u32 index) { return this->byte(obj(index) + ObjectRecord::group_link); }
  u8 group_of(u32 index) { return this->byte(obj(index) + ObjectRecord::group_index); }
};

}  // namespace kolv
