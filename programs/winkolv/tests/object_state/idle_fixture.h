// An idle object and the callees of the idle decision, for the tests of the
// state dispatcher and the idle cycle: object record 50 in group 17 (which
// has no target), at (1000, 800) facing 2 with the turn target 2, search
// range 40 and its first countdown at 5. The callees answer as told.
#pragma once

#include <memory>
#include <vector>

#include "machine.h"

namespace kolv::testing {

// The group record's fields the decision reads.
namespace idle_group_fields {
inline constexpr u32 G_TARGET = 59;
inline constexpr u32 G_FOLLOW_PATH = 61;
inline constexpr u32 G_KEEP_TARGET = 62;
}  // namespace idle_group_fields

// What the callees of the idle decision answer.
struct IdleAnswers {
  std::vector<u32> randoms = {};  // random_next, in order (0 once used up)
  bool record_chance = false;     // random_byte_for_record: CF clear
  bool turn_chance = false;       // random_below_turn_chance: CF clear
  u8 map_item = 255, map_item_distance = 0;
  bool item_accepted = true, item_taken = true;
  u8 mover = 255, mover_distance = 0;
  u8 enemy = 255, enemy_distance = 0;
  bool friendly = false, stays_in_region = false;
  bool map_search_changes_ebx = false;  // the map-item search leaves EBX changed
};

// The group-member pick is left to the tests, and so is the direction step
// table.
template <class L>
struct IdleScene : Machine<L> {
  static constexpr u32 o = ReleaseHarness<L>::record(50);
  std::shared_ptr<size_t> draws = std::make_shared<size_t>(0);  // random_next calls

  explicit IdleScene(const IdleAnswers& a) {
    using recomp::testing::kept_registers::all;
    using recomp::testing::kept_registers::eax;
    using recomp::testing::kept_registers::ebx;
    using recomp::testing::kept_registers::edx;
    const auto randoms = std::make_shared<std::vector<u32>>(a.randoms);
    this->stub(L::random_next, {.body =
                                    [randoms, n = draws](CpuState& c) {
                                      c.eax = *n < randoms->size() ? (*randoms)[*n] : 0;
                                      ++*n;
                                    },
                                .kept = all & ~eax});
    this->stub_carry(L::random_byte_for_record, !a.record_chance);
    this->stub_carry(L::random_below_turn_chance, !a.turn_chance);
    const auto finds = [](u8 index, u8 distance, bool changes_ebx = false) {
      return recomp::testing::StubOptions{.body =
                                              [index, distance, changes_ebx](CpuState& c) {
                                                recomp::set_dh(c, index);
                                                recomp::set_dl(c, distance);
                                                if (changes_ebx) c.ebx = 0x0BADF00D;
                                              },
                                          .kept = changes_ebx ? all & ~edx & ~ebx : all & ~edx};
    };
    this->stub(L::find_map_item_in_sector, finds(a.map_item, a.map_item_distance, a.map_search_changes_ebx));
    this->stub(L::find_mover_in_sector, finds(a.mover, a.mover_distance));
    this->stub(L::find_enemy_in_sector, finds(a.enemy, a.enemy_distance));
    this->stub_carry(L::accept_found_map_item, !a.item_accepted);
    this->stub_carry(L::classify_object_map_item, !a.item_taken);
    this->stub_carry(L::compare_object_sides, a.friendly);
    this->stub_carry(L::unit_region_flag_test, a.stays_in_region);
    for (const recomp::Routine r :
         {L::follow_path_step, L::replace_object_path_with_point, L::set_object_substate_4, L::set_object_substate_2,
          L::start_object_path, L::start_new_action, L::back_off_from_target, L::get_object_direction_byte,
          L::submit_order_at_mover, L::release_object_map_item_claim, L::run_object_order, L::add_unit_to_id_list,
          L::start_move_to_point, L::check_trigger_records})
      this->stub(r);
    this->t.c.ebp = o;
    put(this->t.c, L::current_group_record, this->group(17));
    put(this->t.c, L::idle_turning_enabled, 0xFF);
    this->set_byte(this->group(17) + idle_group_fields::G_TARGET, 255);
    this->set_byte(o + 4, 40);  // the search range
    this->set_word(o + ObjectRecord::x, 1000);
    this->set_word(o + ObjectRecord::y, 800);
    this->set_byte(o + ObjectRecord::direction, 2);
    this->set_byte(o + 64, 2);  // the turn target
    this->set_byte(o + 60, 5);  // the first countdown: no look this call
  }
  // The sectors (AL) the searches of `r` were asked for, in order.
  std::vector<u32> sectors_of(recomp::Routine r) {
    std::vector<u32> out;
    for (const auto& call : this->calls_of(r)) out.push_back(call.eax & 0xFF);
    return out;
  }
};

}  // namespace kolv::testing
