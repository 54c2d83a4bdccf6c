// The translated routines of the computer player's further decisions and
// shared routines, by release.
#include "ai_shared/ai_setup.h"
#include "ai_shared/ai_units.h"
#include "ai_shared/production_choice.h"
#include "ai_shared/region_steps.h"
#include "ai_shared/unit_jobs.h"
#include "function_tables.h"
#include "text/entry_traps.h"

namespace kolv {

// The work units' jobs at type-0 structures, inactive structures, map areas
// and map point 0, and the reinforcement of threatened territories.
template <class L>
static constexpr recomp::FunctionEntry unit_job_functions[] = {
    {L::list_below_half_units.address, &list_below_half_units<L>},
    {L::list_type0_structures.address, &list_type0_structures<L>},
    {L::send_units_to_type0_structures.address, &send_units_to_type0_structures<L>},
    {L::order_unit_to_structure_point.address, &order_unit_to_structure_point<L>},
    {L::send_kind36_38_units_to_map_point.address, &send_kind36_38_units_to_map_point<L>},
    {L::list_free_kind36_units.address, &list_free_kind36_units<L>},
    {L::send_units_to_inactive_structures.address, &send_units_to_inactive_structures<L>},
    {L::order_unit_to_structure.address, &order_unit_to_structure<L>},
    {L::send_units_to_map_areas.address, &send_units_to_map_areas<L>},
    {L::order_unit_to_map_area.address, &order_unit_to_map_area<L>},
    {L::send_spare_group.address, &send_spare_group<L>},
    {L::withdraw_region_groups.address, &withdraw_region_groups<L>},
    {L::reinforce_intruded_regions.address, &reinforce_intruded_regions<L>},
    {L::reinforce_region.address, &reinforce_region<L>},
    {L::reinforce_from_any_region.address, &reinforce_from_any_region<L>},
};

const SubsystemFunctions ai_shared_unit_jobs_table{
    "ai_shared (work unit jobs, reinforcement)",
    {unit_job_functions<Dos>},
    {unit_job_functions<Win>},
};

// Production: the producible type list, the pick from it, the choice of the
// class list for a side-1 structure and the site of a new structure.
template <class L>
static constexpr recomp::FunctionEntry production_functions[] = {
    {L::build_producible_type_list.address, &build_producible_type_list<L>},
    {L::bubble_last_type_entry.address, &bubble_last_type_entry<L>},
    {L::sort_type_list_by_cost.address, &sort_type_list_by_cost<L>},
    {L::find_byte_in_class_list.address, &find_byte_in_class_list<L>},
    {L::pick_type_main_list.address, &pick_type_main_list<L>},
    {L::pick_type_alt_list_1.address, &pick_type_alt_list_1<L>},
    {L::pick_type_alt_list_2.address, &pick_type_alt_list_2<L>},
    {L::pick_type_alt_list_3.address, &pick_type_alt_list_3<L>},
    {L::ai_choose_production_1.address, &ai_choose_production_1<L>},
    {L::ai_choose_production_2.address, &ai_choose_production_2<L>},
    {L::ai_choose_production_3.address, &ai_choose_production_3<L>},
    {L::choose_structure_site.address, &choose_structure_site<L>},
    {L::place_pending_structure.address, &place_pending_structure<L>},
};

static constexpr recomp::FunctionEntry production_functions_dos[] = {
    // Inside the type list's load of the class code: nothing enters there.
    {Dos::build_producible_type_list_inside_code.address,
     &entry_inside_code<Dos::build_producible_type_list_inside_code>},
};

static constexpr recomp::FunctionEntry production_functions_windows[] = {
    {Win::pick_type_by_strength_share.address, &pick_type_by_strength_share},
};

const SubsystemFunctions ai_production_routines{
    "ai_shared (producible types, production choice, structure sites)",
    {production_functions<Dos>, production_functions_dos},
    {production_functions<Win>, production_functions_windows},

};

// Unit records and the unit id list, the region under a point and the
// region tests, orders into a region, the region of a group's target, and
// attack orders with the call for help.
template <class L>
static constexpr recomp::FunctionEntry ai_units_functions[] = {
    {L::get_ai_unit_record.address, &get_ai_unit_record<L>},
    {L::ai_record_unit_on_side_one.address, &ai_record_unit_on_side_one<L>},
    {L::ai_record_to_unit_record.address, &ai_record_to_unit_record<L>},
    {L::refresh_ai_unit_records.address, &refresh_ai_unit_records<L>},
    {L::bind_ai_record_to_region.address, &bind_ai_record_to_region<L>},
    {L::reset_unit_id_list.address, &reset_unit_id_list<L>},
    {L::add_unit_to_id_list.address, &add_unit_to_id_list<L>},
    {L::find_region_at_point.address, &find_region_at_point<L>},
    {L::unit_region_flag_test.address, &unit_region_flag_test<L>},
    {L::find_group_point_region.address, &find_group_point_region<L>},
    {L::order_unit_to_region.address, &order_unit_to_region<L>},
    {L::pick_free_spot_near_point.address, &pick_free_spot_near_point<L>},
    {L::cell_claimed_by_ai_group.address, &cell_claimed_by_ai_group<L>},
    {L::find_group_target_region.address, &find_group_target_region<L>},
    {L::order_unit_to_attack.address, &order_unit_to_attack<L>},
    {L::scan_units_in_same_region.address, &scan_units_in_same_region<L>},
};

const SubsystemFunctions ai_units_routines{
    "ai_shared (unit records, region lookup, region and attack orders)",
    {ai_units_functions<Dos>},
    {ai_units_functions<Win>},

};

// The region steps: the attack on a territory's marked target, the claims of
// uncontested territories, the groups' home territories, the redeploy out of
// foreign territories, the countdowns, the flag sweep and the spare-group
// test.
template <class L>
static constexpr recomp::FunctionEntry region_step_functions[] = {
    {L::attack_region_marked_target.address, &attack_region_marked_target<L>},
    {L::claim_uncontested_regions.address, &claim_uncontested_regions<L>},
    {L::send_group_to_claim_region.address, &send_group_to_claim_region<L>},
    {L::set_group_home_regions.address, &set_group_home_regions<L>},
    {L::redeploy_units_from_foreign_regions.address, &redeploy_units_from_foreign_regions<L>},
    {L::find_nearest_side_region.address, &find_nearest_side_region<L>},
    {L::count_down_region_timers.address, &count_down_region_timers<L>},
    {L::sweep_ai_unit_flags.address, &sweep_ai_unit_flags<L>},
    {L::clear_idle_unit_flag.address, &clear_idle_unit_flag<L>},
    {L::group_can_leave_region.address, &group_can_leave_region<L>},
    {L::pick_spare_group.address, &pick_spare_group<L>},
};

const SubsystemFunctions ai_shared_region_steps_table{
    "ai_shared (region steps, flag sweep, spare groups)",
    {region_step_functions<Dos>},
    {region_step_functions<Win>},

};

// The level set-up: the reach search between territories' markers, the
// territory passes, the placing of the computer's units, the set-up itself
// with its phase countdown, and the DOS release's ring of territories.
template <class L>
static constexpr recomp::FunctionEntry setup_functions[] = {
    {L::find_reachable_region_marker.address, &find_reachable_region_marker<L>},
    {L::marker_region_differs.address, &marker_region_differs<L>},
    {L::mark_region_contents.address, &mark_region_contents<L>},
    {L::clear_region_countdowns.address, &clear_region_countdowns<L>},
    {L::test_region_target_tiles.address, &test_region_target_tiles<L>},
    {L::place_computer_units.address, &place_computer_units<L>},
    {L::set_up_computer_player.address, &set_up_computer_player<L>},
    {L::reset_ai_phase_countdown.address, &reset_ai_phase_countdown<L>},
};

static constexpr recomp::FunctionEntry setup_functions_dos[] = {
    {Dos::collect_region_ring.address, &collect_region_ring},
    {Dos::clear_visited_regions.address, &clear_visited_regions},
    {Dos::mark_region_visited.address, &mark_region_visited},
    {Dos::is_region_visited.address, &is_region_visited},
};

const SubsystemFunctions ai_setup_routines{
    "ai_shared (level set-up, territory passes, reach search, unit placement)",
    {setup_functions<Dos>, setup_functions_dos},
    {setup_functions<Win>},
};

}  // namespace kolv
