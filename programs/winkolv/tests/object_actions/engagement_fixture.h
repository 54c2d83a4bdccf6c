// One object engaging another for the tests of the engagement routines:
// two single-member groups of opposite sides and the services as
// recording stubs.
#pragma once

#include "group_fixture.h"

namespace kolv::testing {

// The scene's values, for the tests to name.
namespace engagement_values {
inline constexpr u32 queued = 0x02300000;
inline constexpr u32 engager = 10, enemy = 20;
inline constexpr u8 engager_group = 3, enemy_group = 8;
}  // namespace engagement_values

// Object 10 (side 1, mode 1, kind 5, group 3) engaging object 20 (side 2,
// group 8), on screen, in range; the services are recording stubs.
template <class L>
class EngagementScene : public GroupFixture<L> {
 public:
  const u32 e = this->obj(engagement_values::engager), o = this->obj(engagement_values::enemy);
  EngagementScene() {
    using namespace engagement_values;
    this->make_group(engager_group, {engager}, 1);
    this->make_group(enemy_group, {enemy}, 2);
    this->set_byte(e + ObjectRecord::mode, 1);
    this->set_byte(e + ObjectRecord::kind, 5);
    this->set_dword(e + ObjectRecord::queued_record, queued);
    this->set_word(o + ObjectRecord::x, 0x111);
    this->set_word(o + ObjectRecord::y, 0x222);
    this->put(L::local_player_side, u8{1});
    this->stub_carry(L::is_working_point_in_range, false);
    this->stub_carry(L::check_sight_between_records, false);
    this->stub_carry(L::is_on_screen, false);
    this->stub_carry(L::is_group_marked, true);
    this->stub(L::announce_side_event);
  }
  void engage(recomp::Routine r = L::update_object_engagement) {
    this->t.c.ebp = e;
    this->t.c.esi = o;
    this->t.c.ebx = 0xB0B0;
    this->t.c.ecx = 0xC0C0;
    this->t.c.edx = 0xD0D0;
    this->run(r);
    EXPECT_EQ(this->t.c.ebp, e);
    EXPECT_EQ(this->t.c.esi, o);
    EXPECT_EQ(this->t.c.ebx, 0xB0B0u);
    EXPECT_EQ(this->t.c.ecx, 0xC0C0u);
    EXPECT_EQ(this->t.c.edx, 0xD0D0u);
  }
  bool engaged() { return !this->calls_of(L::release_object_map_item_claim).empty(); }
};

}  // namespace kolv::testing
