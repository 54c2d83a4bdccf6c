// An armed object and its callees for the tests of the behaviour routines:
// the object's own fields, its queued record, one enemy, and recording
// stubs whose answers the test chooses.
#pragma once

#include <deque>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "object_actions/behaviour.h"

namespace kolv::testing {

namespace kept = recomp::testing::kept_registers;
namespace B = BehaviourFields;

// The scene's values, for the tests to name.
namespace behaviour_values {
inline constexpr u16 id = 7;
inline constexpr u8 enemy_index = 20;
inline constexpr u32 queued = 0x02000000;
inline constexpr u16 queued_x = 0x0500, queued_y = 0x0600;
inline constexpr u16 acted_x = 0x0700, acted_y = 0x0800;  // the point the action routine hands back
inline constexpr u32 acted_on = 0x1234;                   // and the object it names
}  // namespace behaviour_values

// An armed object at (0x100, 0x200) facing 2, its start-up delay off; its
// queued record names (0x500, 0x600) with fire rate 30. The callees are
// recording stubs.
template <class L>
class BehaviourScene : public ReleaseHarness<L> {
 public:
  // Googletest declares this pure virtual; with an empty body a test can create a fresh scene as a
  // local object for each of its cases.
  void TestBody() override {}
  BehaviourScene() {
    using namespace behaviour_values;
    this->place_object(id, 1, 0x100, 0x200);
    this->set_byte(object + ObjectRecord::direction, 2);
    this->set_word(object + B::behaviour_delay, behaviour_delay_off);
    this->set_byte(object + B::range, 80);
    this->set_byte(object + B::attack_value, 33);
    this->set_byte(object + B::accuracy, 40);
    this->set_dword(object + ObjectRecord::queued_record, queued);
    // The queued record keeps its point in the words at 14 and 16, its facings in the byte at 18
    // and its fire rate in the byte at 32. Rate 30 leaves a fire delay of 70 after a shot, and
    // rate 40 leaves 60.
    this->set_word(queued + 14, queued_x);
    this->set_word(queued + 16, queued_y);
    this->set_byte(queued + 18, 0xFF);
    this->set_byte(queued + 32, 30);
    // Objects are placed by id, one above the record index: the enemy goes in as 21 and its record
    // is the one for index 20.
    this->place_object(enemy_index + 1, 2, 0x300, 0x400);
    // The scan runs at parity 0, so a test of the scan has to put that value itself.
    this->put(L::frame_parity, u8{0xFF});
    this->stub(L::test_object_pointer, {.body = [](CpuState& c) { c.zf = c.ebp == 0; }});
    this->stub(L::find_enemy_in_facing_sector, {.body = [this](CpuState& c) {
                                                  // Noted at the time of the call, because the
                                                  // behaviour routine may turn the object again once
                                                  // the search is over.
                                                  searched_directions.push_back(this->byte(object + ObjectRecord::direction));
                                                  if (advance_scan_to >= 0) this->set_byte(object + B::scan_direction, advance_scan_to);
                                                  // The search answers with the enemy's index in DH
                                                  // and its distance in DL. The default distance of 40
                                                  // is within reach for an object range of 80 but not
                                                  // for 79.
                                                  recomp::set_dh(c, found);
                                                  recomp::set_dl(c, found_range);
                                                },
                                                .kept = kept::edi | kept::ecx | kept::ebp});
    this->stub(L::compare_object_sides, {.body = [this](CpuState& c) { c.cf = friendly; }});
    this->stub(L::offset_target_point_by_table, {.body = [](CpuState& c) {
                                                   // Only the low 16 bits are set, so tests mask the
                                                   // registers before they compare them with this
                                                   // launch point.
                                                   recomp::set_ax(c, 0x50);
                                                   recomp::set_bx(c, 0x60);
                                                   recomp::set_cx(c, queued_x);
                                                   recomp::set_dx(c, queued_y);
                                                 },
                                                 .kept = kept::ebp | kept::edi});
    this->stub(L::direction_from_delta, {.body = [this](CpuState& c) { recomp::set_al(c, aim); },
                                         .kept = kept::all & ~kept::esi & ~kept::edi & ~kept::eax});
    this->stub(L::update_object_action, {.body = [this](CpuState& c) {
                                           // Carry set means refusal. Each call uses up one
                                           // answer, and an empty queue agrees: {false, true} lets
                                           // the first call pass, refuses the second and lets
                                           // later ones pass.
                                           c.cf = !acts.empty() && acts.front();
                                           if (!acts.empty()) acts.pop_front();
                                           c.ecx = behaviour_values::acted_x;
                                           c.edx = behaviour_values::acted_y;
                                           // Written on a refusal as well, so a test can tell
                                           // whether the routine took over the named object or
                                           // ignored it.
                                           this->put(L::action_target, behaviour_values::acted_on);
                                         },
                                         .kept = kept::all & ~kept::ecx & ~kept::edx});
    this->stub(L::set_object_target_point, {.body = [this](CpuState& c) {
                                              // Carry set means the point is out of range; answers
                                              // are used up as for the action routine.
                                              c.cf = !lost.empty() && lost.front();
                                              if (!lost.empty()) lost.pop_front();
                                            }});
    for (const recomp::Routine r : {L::add_unit_to_id_list, L::update_object_engagement, L::adjust_aim_point,
                                    L::choose_random_object_variant, L::engage_enemy_object, L::launch_object_shot,
                                    L::start_new_action})
      this->stub(r);
    if constexpr (!L::is_dos) this->stub(L::scale_object_value_by_setting);
  }
  static constexpr u32 object = ReleaseHarness<L>::record(behaviour_values::id);
  static constexpr u32 target = object_record<L>(behaviour_values::enemy_index);

  // Clears the recorded calls and directions, so counts cover this run alone, but keeps unused
  // answers in the two queues. EBP carries the object's record and is set after the poisoning,
  // which would overwrite it; the routine has to hand it back unchanged.
  void behave(recomp::Routine r = L::run_object_behaviour) {
    this->t.forget_calls();
    searched_directions.clear();
    this->t.poison_registers();
    this->t.c.ebp = object;
    this->run(r);
    EXPECT_EQ(this->t.c.ebp, object);
  }
  u8 field(u32 offset) { return this->byte(object + offset); }
  void set_field(u32 offset, u32 v) { this->set_byte(object + offset, v); }
  // The launch takes its attack value in ESI, so this gives one value for each shot, in firing
  // order.
  std::vector<u32> fired_values() const {
    std::vector<u32> out;
    for (const auto& call : this->calls_of(L::launch_object_shot)) out.push_back(call.esi);
    return out;
  }
  std::size_t count(recomp::Routine r) const { return this->calls_of(r).size(); }

  // An aim of 2 equals the object's own facing, so by default it need not turn before it fires.
  u8 found = behaviour_values::enemy_index, found_range = 40, aim = 2;
  int advance_scan_to = -1;  // >= 0: the search leaves the scan direction there
  bool friendly = false;
  std::deque<bool> acts, lost;
  std::vector<u8> searched_directions;
};

}  // namespace kolv::testing
