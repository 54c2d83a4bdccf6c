// The translated routines of the structure code, by release.
#include "function_tables.h"
#include "core_services/empty_routine.h"
#include "object_drawing/exit_decorations.h"
#include "object_drawing/exit_production.h"
#include "object_drawing/fixed_exit_delivery.h"
#include "object_drawing/production_rate.h"
#include "object_drawing/production_timers.h"
#include "object_drawing/structure_lists.h"
#include "object_drawing/structure_pass.h"
#include "object_drawing/structure_setup.h"
#include "object_drawing/structure_shared.h"
#include "text/entry_traps.h"

namespace kolv {
namespace {

template <class L>
constexpr recomp::FunctionEntry both_releases[] = {
    {L::side_territory_factor.address, &side_territory_factor<L>},
    {L::fill_side_territory_factors.address, &fill_side_territory_factors<L>},
    {L::copy_side_pool_to_structure.address, &copy_side_pool_to_structure<L>},
    {L::percent_of_capacity.address, &percent_of_capacity<L>},
    {L::percent_of_capacity_alt.address, &percent_of_capacity_alt<L>},
    {L::reset_structure_lists.address, &reset_structure_lists<L>},
    {L::count_live_structures_per_side.address, &count_live_structures_per_side<L>},
    {L::run_structure_pass.address, &run_structure_pass<L>},
    {L::side_fill_amount.address, &side_fill_amount<L>},
    {L::queue_structure_event.address, &queue_structure_event<L>},
    {L::reset_structures.address, &reset_structures<L>},
    {L::allocate_overlay_list.address, &allocate_overlay_list<L>},
    {L::assign_structure_region.address, &assign_structure_region<L>},
    {L::compute_record_timer_a.address, &compute_record_timer_a<L>},
    {L::compute_record_timer_b.address, &compute_record_timer_b<L>},
    {L::set_record_timer_from_count.address, &set_record_timer_from_count<L>},
    // The structures with one fixed exit and the routines the handlers share.
    {L::structure_region_is_owned.address, &structure_region_is_owned<L>},
    {L::draw_countdown_text.address, &draw_countdown_text<L>},
    {L::production_seconds_left.address, &production_seconds_left<L>},
    {L::lone_return_a.address, &empty_routine<L::lone_return_a>},
    {L::lone_return_b.address, &empty_routine<L::lone_return_b>},
    {L::emit_exit_structure_smoke.address, &emit_exit_structure_smoke<L>},
    {L::draw_exit_blink_light.address, &draw_exit_blink_light<L>},
    {L::draw_exit_cycle_animation.address, &draw_exit_cycle_animation<L>},
    {L::draw_exit_status_lamp.address, &draw_exit_status_lamp<L>},
    {L::draw_exit_work_animation.address, &draw_exit_work_animation<L>},
    {L::run_exit_production_structure.address, &run_exit_production_structure<L>},
    {L::deliver_product_at_fixed_exit.address, &deliver_product_at_fixed_exit<L>},
};

// Routines of the DOS release only.
constexpr recomp::FunctionEntry dos_only[] = {
    {Dos::set_record_timer_inside_divide.address, &entry_inside_code<Dos::set_record_timer_inside_divide>},
    {Dos::draw_exit_spare_lamp.address, &draw_exit_spare_lamp},
};

// Routines of the Windows release only.
constexpr recomp::FunctionEntry windows_only[] = {
    {Win::rescale_production_work.address, &rescale_production_work},
    {Win::structure_pass_inside_call.address, &entry_inside_code<Win::structure_pass_inside_call>},
};

}  // namespace

const SubsystemFunctions object_drawing_table{
    "object drawing",
    {both_releases<Dos>, dos_only},
    {both_releases<Win>, windows_only},
};

}  // namespace kolv
