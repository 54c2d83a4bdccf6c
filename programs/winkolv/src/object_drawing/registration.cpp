// The translated routines of the structure code, by release.
#include "function_tables.h"
#include "object_drawing/product_delivery.h"
#include "object_drawing/production_decorations.h"
#include "object_drawing/production_handler.h"
#include "core_services/empty_routine.h"
#include "object_drawing/exit_decorations.h"
#include "object_drawing/exit_production.h"
#include "object_drawing/fixed_exit_delivery.h"
#include "object_drawing/production_rate.h"
#include "object_drawing/production_timers.h"
#include "object_drawing/structure_collapse.h"
#include "object_drawing/structure_demolition.h"
#include "object_drawing/structure_images.h"
#include "object_drawing/structure_stamping.h"
#include "object_drawing/structure_lists.h"
#include "object_drawing/structure_pass.h"
#include "object_drawing/side_production.h"
#include "object_drawing/structure_footprint.h"
#include "object_drawing/structure_setup.h"
#include "core_services/empty_routine.h"
#include "object_drawing/structure_countdown.h"
#include "object_drawing/structure_decorations.h"
#include "object_drawing/structure_types_setup.h"
#include "object_drawing/unit_bay.h"
#include "object_drawing/watch_structure.h"
#include "object_drawing/structure_shared.h"
#include "text/entry_traps.h"

namespace kolv {
namespace {

// Pairs the addresses of the structure code with the C++ functions that do the work of the
// routines there, sorted by which release has them. This variable template is built once for Dos
// and once for Win by the table at the end, so a row belongs here only if both layouts define its
// name; any other row would not compile. Each templated function gets the same L as its address
// and so works on that release's layout. The production headers only declare their templates, so
// those must be instantiated for both releases in their own source files, or the link fails.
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
    // The producing structures.
    {Dos::run_production_structure_step.address, &run_production_structure_step},
    // The shifted sprite adders.
    {Dos::add_shifted_sprite_a.address, &add_shifted_sprite_a},
    {Dos::add_shifted_sprite_b.address, &add_shifted_sprite_b},
    {Dos::draw_exit_spare_lamp.address, &draw_exit_spare_lamp},
};

// Routines of the Windows release only.
constexpr recomp::FunctionEntry windows_only[] = {
    {Win::rescale_production_work.address, &rescale_production_work},
    {Win::structure_pass_inside_call.address, &structure_pass_inside_call},
    // The producing structures.
    {Win::production_structure_inside_call.address, &entry_inside_code<Win::production_structure_inside_call>},
};

// The structure images, the delivery message, terrain stamping, the collapse
// pieces, demolition and damage, and the bay-door set-up.
template <class L>
constexpr recomp::FunctionEntry structure_damage_both[] = {
    {L::draw_structure_type_images.address, &draw_structure_type_images<L>},
    {L::draw_image_at_map_point.address, &draw_image_at_map_point<L>},
    {L::draw_structure_quantity_image.address, &draw_structure_quantity_image<L>},
    {L::start_delivery_message.address, &start_delivery_message<L>},
    {L::stamp_terrain_block.address, &stamp_terrain_block<L>},
    {L::stamp_open_door_block.address, &stamp_open_door_block<L>},
    {L::set_up_bay_door_structure.address, &set_up_bay_door_structure<L>},
    {L::record_draw_list_part.address, &record_draw_list_part<L>},
    {L::build_collapse_list_1.address, &build_collapse_list_1<L>},
    {L::build_collapse_list_2.address, &build_collapse_list_2<L>},
    {L::build_collapse_list_3.address, &build_collapse_list_3<L>},
    {L::build_collapse_list_4.address, &build_collapse_list_4<L>},
    {L::spawn_collapse_debris.address, &spawn_collapse_debris<L>},
    {L::collapse_nothing.address, &empty_routine<L::collapse_nothing>},
    {L::build_collapse_list_4_inside_1.address, &entry_inside_code<L::build_collapse_list_4_inside_1>},
    {L::build_collapse_list_4_inside_2.address, &entry_inside_code<L::build_collapse_list_4_inside_2>},
    {L::demolish_structure.address, &demolish_structure<L>},
    {L::seek_unpowered_overlay_entry.address, &seek_unpowered_overlay_entry<L>},
    {L::spawn_demolition_map_sprites.address, &spawn_demolition_map_sprites<L>},
    {L::damage_structure_at_point.address, &damage_structure_at_point<L>},
};

// These rows take their addresses from the Dos layout alone, so they name Dos directly and need no
// template parameter. spawn_collapse_debris_copy runs the same body as spawn_collapse_debris<Dos>
// but has a function and a row of its own, because its entry and the return points of its four
// calls are derived from its own routine. entry_inside_code takes the routine as a template
// argument, since a plain function pointer carries no data; one template thus yields a separate
// function per address. Entries 1 and 2 inside build_collapse_list_4 are in structure_damage_both,
// and 3 to 5 are here.
constexpr recomp::FunctionEntry structure_damage_dos[] = {
    {Dos::spawn_collapse_debris_copy.address, &spawn_collapse_debris_copy},
    {Dos::build_collapse_list_1_inside_1.address, &entry_inside_code<Dos::build_collapse_list_1_inside_1>},
    {Dos::build_collapse_list_1_inside_2.address, &entry_inside_code<Dos::build_collapse_list_1_inside_2>},
    {Dos::build_collapse_list_1_inside_3.address, &entry_inside_code<Dos::build_collapse_list_1_inside_3>},
    {Dos::build_collapse_list_1_inside_4.address, &entry_inside_code<Dos::build_collapse_list_1_inside_4>},
    {Dos::build_collapse_list_1_inside_5.address, &entry_inside_code<Dos::build_collapse_list_1_inside_5>},
    {Dos::build_collapse_list_1_inside_6.address, &entry_inside_code<Dos::build_collapse_list_1_inside_6>},
    {Dos::spawn_collapse_debris_copy_inside.address, &entry_inside_code<Dos::spawn_collapse_debris_copy_inside>},
    {Dos::build_collapse_list_4_inside_3.address, &entry_inside_code<Dos::build_collapse_list_4_inside_3>},
    {Dos::build_collapse_list_4_inside_4.address, &entry_inside_code<Dos::build_collapse_list_4_inside_4>},
    {Dos::build_collapse_list_4_inside_5.address, &entry_inside_code<Dos::build_collapse_list_4_inside_5>},
    {Dos::spawn_demolition_map_sprites_inside_1.address, &entry_inside_code<Dos::spawn_demolition_map_sprites_inside_1>},
    {Dos::spawn_demolition_map_sprites_inside_2.address, &entry_inside_code<Dos::spawn_demolition_map_sprites_inside_2>},
    {Dos::burn_damaged_structures.address, &burn_damaged_structures},
    {Dos::burn_structure_step.address, &burn_structure_step},
    {Dos::count_used_structures.address, &count_used_structures},
};

// These rows take their addresses from the Win layout alone. An address in the middle of a routine
// is served either by entry_inside_code, as production_structure_inside_call is in windows_only,
// or by a function written for that one place, as stamp_terrain_block_inside_loop is here. The
// choice is made per address, so a name with "inside" in it does not tell which kind a row needs.
// build_collapse_list_4_return uses the same empty_routine template as collapse_nothing and the
// lone returns, but with its own routine as the argument, which makes it a different function.
constexpr recomp::FunctionEntry structure_damage_windows[] = {
    {Win::stamp_terrain_block_inside_loop.address, &stamp_terrain_block_inside_loop},
    {Win::build_collapse_list_4_return.address, &empty_routine<Win::build_collapse_list_4_return>},
    // Inside the instructions of the bay's body and of the watch sprite's store.
    {Win::bay_body_inside_draw.address, &bay_body_inside_draw},
    {Win::bay_body_inside_release.address, &bay_body_inside_release},
    {Win::watch_sprite_inside_store.address, &watch_sprite_inside_store},
};

}  // namespace

// Joins the four tables of each release under one subsystem name, the Dos group first and the Win
// group second. The groups are built alike, so nothing in the rows would show a swap, which would
// give each release the other's addresses. Naming both_releases and structure_damage_both here is
// what instantiates them for the two layouts. A new table must be added to its group, or its rows
// are not part of the subsystem. The arrays have static storage and so outlive any view of them
// kept here. Being const, the object is visible to other source files only if an earlier
// declaration makes it extern.
const SubsystemFunctions object_drawing_table{
    "object drawing",
    {both_releases<Dos>, dos_only, structure_damage_both<Dos>, structure_damage_dos},
    {both_releases<Win>, windows_only, structure_damage_both<Win>, structure_damage_windows},
};

}  // namespace kolv
