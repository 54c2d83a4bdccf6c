// The translated routines of the structure code, by release.
#include "function_tables.h"
#include "object_drawing/product_delivery.h"
#include "object_drawing/production_decorations.h"
#include "object_drawing/production_handler.h"
#include "object_drawing/production_rate.h"
#include "object_drawing/production_timers.h"
#include "object_drawing/structure_lists.h"
#include "object_drawing/structure_pass.h"
#include "object_drawing/side_production.h"
#include "object_drawing/structure_footprint.h"
#include "object_drawing/structure_setup.h"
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
    // The producing structures.
    {L::draw_structure_blink_light.address, &draw_structure_blink_light<L>},
    {L::draw_structure_work_animation.address, &draw_structure_work_animation<L>},
    {L::emit_structure_smoke.address, &emit_structure_smoke<L>},
    {L::draw_structure_cycle_animation.address, &draw_structure_cycle_animation<L>},
    {L::draw_structure_running_lights.address, &draw_structure_running_lights<L>},
    {L::draw_structure_intact_part.address, &draw_structure_intact_part<L>},
    {L::draw_structure_busy_animation.address, &draw_structure_busy_animation<L>},
    {L::draw_structure_random_lights.address, &draw_structure_random_lights<L>},
    {L::run_production_structure.address, &run_production_structure<L>},
    {L::deliver_structure_product.address, &deliver_structure_product<L>},
    {L::note_finished_product.address, &note_finished_product<L>},
    {L::push_product_history.address, &push_product_history<L>},
    {L::run_side_production_structure.address, &run_side_production_structure<L>},
    {L::set_up_structure_footprint.address, &set_up_structure_footprint<L>},
};

// Routines of the DOS release only.
constexpr recomp::FunctionEntry dos_only[] = {
    {Dos::set_record_timer_inside_divide.address, &entry_inside_code<Dos::set_record_timer_inside_divide>},
    // The producing structures.
    {Dos::run_production_structure_step.address, &run_production_structure_step},
};

// Routines of the Windows release only.
constexpr recomp::FunctionEntry windows_only[] = {
    {Win::rescale_production_work.address, &rescale_production_work},
    {Win::structure_pass_inside_call.address, &entry_inside_code<Win::structure_pass_inside_call>},
    // The producing structures.
    {Win::production_structure_inside_call.address, &entry_inside_code<Win::production_structure_inside_call>},
};

}  // namespace

const SubsystemFunctions object_drawing_table{
    "object drawing",
    {both_releases<Dos>, dos_only},
    {both_releases<Win>, windows_only},
};

}  // namespace kolv
