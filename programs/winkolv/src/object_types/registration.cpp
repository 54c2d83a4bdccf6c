// The translated routines of object types, structures and the information
// panel, by release.
#include "function_tables.h"
#include "object_types/behaviour_steps.h"
#include "object_types/frame_step.h"
#include "object_types/gauges.h"
#include "object_types/kind_choice.h"
#include "object_types/panel_buttons.h"
#include "object_types/panel_images.h"
#include "object_types/panel_pointer.h"
#include "object_types/region_handover.h"
#include "object_types/site_animation.h"
#include "object_types/site_records.h"
#include "object_types/site_work.h"
#include "object_types/state_wrappers.h"
#include "object_types/subject_selection.h"
#include "object_types/type_name.h"
#include "object_types/type_section.h"
#include "object_types/unit_limits.h"
#include "object_types/unit_scene.h"
#include "object_types/waiting_list.h"

namespace kolv {
namespace {

// Pairs the address of a routine in a release with the C++ function that carries it out, and
// gathers the pairs into one table for the subsystem. The list here is a template over the
// release, so a single row serves twice: with Dos it joins the DOS address to the Dos
// instantiation, with Win the Windows address to the Win one. A row therefore needs its name in
// both layouts; routines found in one release go in dos_only or windows_only as plain functions.
// The two halves of a row are matched by name only, and a mismatched pair would still compile.
template <class L>
constexpr recomp::FunctionEntry both_releases[] = {
    {L::type_needs_region_capacity.address, &type_needs_region_capacity<L>},
    {L::count_side_waiting_units.address, &count_side_waiting_units<L>},
    {L::check_side_unit_limit.address, &check_side_unit_limit<L>},
    {L::count_region_occupants.address, &count_region_occupants<L>},
    {L::check_region_capacity_for_type.address, &check_region_capacity_for_type<L>},
    {L::check_region_capacity.address, &check_region_capacity<L>},
    {L::check_production_allowed.address, &check_production_allowed<L>},
    {L::count_side_units_in_region.address, &count_side_units_in_region<L>},
    {L::step_panel_kind_forward.address, &step_panel_kind_forward<L>},
    {L::step_panel_kind_back.address, &step_panel_kind_back<L>},
    {L::look_up_panel_kind_picture.address, &look_up_panel_kind_picture<L>},
    {L::choose_next_kind_type1.address, &choose_next_kind_type1<L>},
    {L::choose_previous_kind_type1.address, &choose_previous_kind_type1<L>},
    {L::choose_next_kind_type2.address, &choose_next_kind_type2<L>},
    {L::choose_previous_kind_type2.address, &choose_previous_kind_type2<L>},
    {L::choose_next_kind_other.address, &choose_next_kind_other<L>},
    {L::choose_previous_kind_other.address, &choose_previous_kind_other<L>},
    {L::press_panel_up_arrow.address, &press_panel_up_arrow<L>},
    {L::press_panel_down_arrow.address, &press_panel_down_arrow<L>},
    {L::press_panel_main_button.address, &press_panel_main_button<L>},
    {L::apply_panel_main_action.address, &apply_panel_main_action<L>},
    {L::submit_structure_release_order.address, &submit_structure_release_order<L>},
    {L::submit_structure_production_order.address, &submit_structure_production_order<L>},
    {L::press_panel_second_button.address, &press_panel_second_button<L>},
    {L::finish_info_panel.address, &finish_info_panel<L>},
    {L::close_info_panel.address, &close_info_panel<L>},
    {L::draw_panel_frame.address, &draw_panel_frame<L>},
    {L::draw_panel_title.address, &draw_panel_title<L>},
    {L::draw_panel_production_icon.address, &draw_panel_production_icon<L>},
    {L::set_panel_queue_flag.address, &set_panel_queue_flag<L>},
    {L::draw_panel_value_pips.address, &draw_panel_value_pips<L>},
    {L::draw_panel_buttons.address, &draw_panel_buttons<L>},
    {L::draw_panel_blocked_mark.address, &draw_panel_blocked_mark<L>},
    {L::draw_panel_limit_icon.address, &draw_panel_limit_icon<L>},
    {L::draw_alert_button.address, &draw_alert_button<L>},
    {L::draw_waiting_unit_list.address, &draw_waiting_unit_list<L>},
    {L::add_waiting_list_entry.address, &add_waiting_list_entry<L>},
    {L::draw_waiting_count_badge.address, &draw_waiting_count_badge<L>},
    {L::clear_panel_hotspots.address, &clear_panel_hotspots<L>},
    {L::find_panel_hotspot_at_pointer.address, &find_panel_hotspot_at_pointer<L>},
    {L::select_info_panel_subject.address, &select_info_panel_subject<L>},
    {L::draw_panel_type_name.address, &draw_panel_type_name<L>},
    {L::draw_panel_unit_scene.address, &draw_panel_unit_scene<L>},
    {L::draw_panel_type_section.address, &draw_panel_type_section<L>},
    {L::draw_panel_type_picture.address, &draw_panel_type_picture<L>},
    {L::draw_panel_level_gauge.address, &draw_panel_level_gauge<L>},
    {L::draw_panel_progress_bar.address, &draw_panel_progress_bar<L>},
    {L::draw_panel_production_time.address, &draw_panel_production_time<L>},
    {L::draw_time_text.address, &draw_time_text<L>},
    {L::draw_time_text_small.address, &draw_time_text_small<L>},
    {L::update_info_panel.address, &update_info_panel<L>},
    {L::compute_panel_screen_position.address, &compute_panel_screen_position<L>},
    {L::check_panel_on_screen.address, &check_panel_on_screen<L>},
    {L::return_carry_clear.address, &return_carry_clear<L>},
    {L::handle_info_panel_pointer.address, &handle_info_panel_pointer<L>},
    {L::drag_info_panel.address, &drag_info_panel<L>},
    {L::end_panel_drag.address, &end_panel_drag<L>},
    {L::find_free_twentyfour_byte_slot.address, &find_free_twentyfour_byte_slot<L>},
    {L::mark_waiting_impact_mark.address, &mark_waiting_impact_mark<L>},
    {L::reset_structure_record.address, &reset_structure_record<L>},
    {L::draw_site_animation.address, &draw_site_animation<L>},
    {L::object_state_59_step.address, &object_state_59_step<L>},
    {L::object_state_58_step.address, &object_state_58_step<L>},
    {L::object_state_55_step.address, &object_state_55_step<L>},
    {L::object_state_53_step.address, &object_state_53_step<L>},
    {L::object_state_54_step.address, &object_state_54_step<L>},
    {L::object_state_60_step.address, &object_state_60_step<L>},
    {L::object_state_50_step.address, &object_state_50_step<L>},
    {L::object_state_51_step.address, &object_state_51_step<L>},
    {L::object_state_52_step.address, &object_state_52_step<L>},
    {L::transfer_region_to_side.address, &transfer_region_to_side<L>},
};

// Routines of the DOS release only.
constexpr recomp::FunctionEntry dos_only[] = {
    {Dos::add_side_unit_total.address, &add_side_unit_total},
    {Dos::reset_panel_object_type.address, &reset_panel_object_type},
};

// Routines of the Windows release only.
constexpr recomp::FunctionEntry windows_only[] = {
    {Win::count_side_busy_structures.address, &count_side_busy_structures},
    {Win::release_structure_object.address, &release_structure_object},
    {Win::object_state_59_variant_entry.address, &object_state_59_variant_entry},
};

}  // namespace

// Here the list template is instantiated, once per release, and joined with that release's own
// rows: two for DOS, three for Windows. The DOS pair stands first and the Windows pair second, and
// the arrays have the same element type, so the order is what ties a list to its release. A new
// routine needs a row above before it is part of this table; defining and instantiating it in its
// own source file is not enough. The object stands outside the unnamed namespace that hides the
// arrays, but being const it can be named from other source files only if a header declares it
// extern first.
const SubsystemFunctions object_types_table{
    "object types, structures and the information panel",
    {both_releases<Dos>, dos_only},
    {both_releases<Win>, windows_only},
};

}  // namespace kolv
