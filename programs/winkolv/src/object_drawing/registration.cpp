// The translated routines of the structure code, by release.
#include "function_tables.h"
#include "object_drawing/production_rate.h"
#include "object_drawing/production_timers.h"
#include "object_drawing/structure_lists.h"
#include "object_drawing/structure_pass.h"
#include "object_drawing/structure_setup.h"
#include "object_drawing/structure_countdown.h"
#include "object_drawing/structure_decorations.h"
#include "object_drawing/structure_types_setup.h"
#include "object_drawing/unit_bay.h"
#include "object_drawing/watch_structure.h"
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
    // The unit bay, the watch structure, their parts and set-ups.
    {L::draw_structure_countdown_label.address, &draw_structure_countdown_label<L>},
    {L::draw_bay_door.address, &draw_bay_door<L>},
    {L::emit_bay_smoke.address, &emit_bay_smoke<L>},
    {L::open_bay_door.address, &open_bay_door<L>},
    {L::draw_bay_status_lamp.address, &draw_bay_status_lamp<L>},
    {L::draw_bay_cycle_animation.address, &draw_bay_cycle_animation<L>},
    {L::draw_bay_door_lamp.address, &draw_bay_door_lamp<L>},
    {L::draw_bay_blink_lamp.address, &draw_bay_blink_lamp<L>},
    {L::draw_watch_status_lamp.address, &draw_watch_status_lamp<L>},
    {L::draw_watch_blink_lamp.address, &draw_watch_blink_lamp<L>},
    {L::draw_watch_cycle_animation.address, &draw_watch_cycle_animation<L>},
    {L::draw_watch_base_image.address, &draw_watch_base_image<L>},
    {L::update_bay_structure.address, &update_bay_structure<L>},
    {L::structure_no_op.address, &structure_no_op<L>},
    {L::update_watch_structure.address, &update_watch_structure<L>},
    {L::draw_watch_sprite_cycle.address, &draw_watch_sprite_cycle<L>},
    {L::set_up_watch_structure.address, &set_up_watch_structure<L>},
    {L::set_up_lamp_structure.address, &set_up_lamp_structure<L>},
    {L::set_up_linked_structure.address, &set_up_linked_structure<L>},
};

// Routines of the DOS release only.
constexpr recomp::FunctionEntry dos_only[] = {
    {Dos::set_record_timer_inside_divide.address, &entry_inside_code<Dos::set_record_timer_inside_divide>},
    // The shifted sprite adders.
    {Dos::add_shifted_sprite_a.address, &add_shifted_sprite_a},
    {Dos::add_shifted_sprite_b.address, &add_shifted_sprite_b},
};

// Routines of the Windows release only.
constexpr recomp::FunctionEntry windows_only[] = {
    {Win::rescale_production_work.address, &rescale_production_work},
    {Win::structure_pass_inside_call.address, &entry_inside_code<Win::structure_pass_inside_call>},
    // Inside the instructions of the bay's body and of the watch sprite's store.
    {Win::bay_body_inside_draw.address, &entry_inside_code<Win::bay_body_inside_draw>},
    {Win::bay_body_inside_release.address, &entry_inside_code<Win::bay_body_inside_release>},
    {Win::watch_sprite_inside_store.address, &entry_inside_code<Win::watch_sprite_inside_store>},
};

}  // namespace

const SubsystemFunctions object_drawing_table{
    "object drawing",
    {both_releases<Dos>, dos_only},
    {both_releases<Win>, windows_only},
};

}  // namespace kolv
