// The object pass, the dispatch by state code and the queueing of sprites.
#include "function_tables.h"
#include "state_handlers/attacks.h"
#include "state_handlers/first_family.h"
#include "state_handlers/idle_actions.h"
#include "state_handlers/object_pass.h"
#include "state_handlers/path_claims.h"
#include "state_handlers/removal.h"
#include "state_handlers/selection_marks.h"
#include "state_handlers/small_handlers.h"

namespace kolv {
namespace {

// Pairs the address a routine has in release L with the native function that does its work. Being
// a template, the list is written once and yields one array for each release, so a name added here
// needs a routine in both Dos and Win, or the table at the end won't compile. Address and function
// must name the same routine: a mismatched pair of the same signature still compiles. Inner
// entries such as queue_object_sprites_body have their own rows, because they expect a different
// stack or register state from the full routine. Helpers such as common_claim have no address and
// so no row.
template <class L>
constexpr recomp::FunctionEntry both_releases[] = {
    {L::drop_finished_own_paths.address, &drop_finished_own_paths<L>},
    {L::run_object_pass.address, &run_object_pass<L>},
    {L::dispatch_object_state_handlers.address, &dispatch_object_state_handlers<L>},
    {L::queue_object_sprites.address, &queue_object_sprites<L>},
    {L::queue_object_sprites_body.address, &queue_object_sprites_body<L>},
    {L::queue_multipart_sprites.address, &queue_multipart_sprites<L>},
    {L::queue_multipart_sprites_body.address, &queue_multipart_sprites_body<L>},
    {L::check_object_state_step_allowed.address, &check_object_state_step_allowed<L>},
    {L::run_state_turn_then_queued_state.address, &run_state_turn_then_queued_state<L>},
    {L::run_state_rising_image_loop.address, &run_state_rising_image_loop<L>},
    {L::run_state_repeats_from_frame_6.address, &run_state_repeats_from_frame_6<L>},
    {L::run_state_two_holds_repeats.address, &run_state_two_holds_repeats<L>},
    {L::run_state_two_holds_repeats_copy.address, &run_state_two_holds_repeats_copy<L>},
    {L::run_state_two_phase_cycle.address, &run_state_two_phase_cycle<L>},
    {L::remove_object_from_play.address, &remove_object_from_play<L>},
    {L::find_free_removal_mark.address, &find_free_removal_mark<L>},
    {L::clear_removal_marks.address, &clear_removal_marks<L>},
    {L::draw_and_age_removal_marks.address, &draw_and_age_removal_marks<L>},
    {L::create_map_item_at_point.address, &create_map_item_at_point<L>},
    {L::check_tile_square_for_map_item.address, &check_tile_square_for_map_item<L>},
    {L::combat_visual_and_skip_final_step.address, &combat_visual_and_skip_final_step<L>},
    {L::apply_object_queued_record.address, &apply_object_queued_record<L>},
    {L::step_object_orders.address, &step_object_orders<L>},
    {L::step_object_orders_saving_registers.address, &step_object_orders_saving_registers<L>},
    {L::point_in_fixed_area.address, &point_in_fixed_area<L>},
    {L::remove_group_members_from_play.address, &remove_group_members_from_play<L>},
    {L::release_object_map_item_claim.address, &release_object_map_item_claim<L>},
    {L::run_state_sound_then_order_step.address, &run_state_sound_then_order_step<L>},
    {L::run_state_hold_until_limit.address, &run_state_hold_until_limit<L>},
    {L::run_state_effect_countdown.address, &run_state_effect_countdown<L>},
    {L::run_state_paused_repeats.address, &run_state_paused_repeats<L>},
    {L::start_object_state_42_kind_28.address, &start_object_state_42_kind_28<L>},
    {L::start_object_state_42_kind_30.address, &start_object_state_42_kind_30<L>},
    {L::step_object_idle_actions.address, &step_object_idle_actions<L>},
    {L::form_idle_group_circle.address, &form_idle_group_circle<L>},
    {L::pick_idle_group_member.address, &pick_idle_group_member<L>},
    {L::check_standing_point_free.address, &check_standing_point_free<L>},
    {L::step_attack_cycle.address, &step_attack_cycle<L>},
    {L::fire_attack_shot.address, &fire_attack_shot<L>},
    {L::launch_object_attack.address, &launch_object_attack<L>},
    {L::launch_aimed_object_attack.address, &launch_aimed_object_attack<L>},
    {L::attack_target_object.address, &attack_target_object<L>},
    {L::claim_cell_entry_for_object_path.address, &claim_cell_entry_for_object_path<L>},
    {L::claim_cell_entry_clearing_mode.address, &claim_cell_entry_clearing_mode<L>},
    {L::classify_object_map_item.address, &classify_object_map_item<L>},
    {L::run_state_strike_nearby_enemy.address, &run_state_strike_nearby_enemy<L>},
    {L::is_object_within_32_tiles.address, &is_object_within_32_tiles<L>},
    {L::distance_code_between_points.address, &distance_code_between_points<L>},
    {L::set_queued_record_bytes_19_20.address, &set_queued_record_bytes_19_20<L>},
    {L::run_state_while_link_holds.address, &run_state_while_link_holds<L>},
    {L::check_tile_square_blocked.address, &check_tile_square_blocked<L>},
    {L::set_group_heading.address, &set_group_heading<L>},
    {L::run_state_wait_near_markers.address, &run_state_wait_near_markers<L>},
    {L::run_state_short_countdown.address, &run_state_short_countdown<L>},
    {L::check_object_sequence_turn.address, &check_object_sequence_turn<L>},
    {L::advance_object_sequence.address, &advance_object_sequence<L>},
    {L::draw_selection_marks.address, &draw_selection_marks<L>},
    {L::draw_selection_brackets.address, &draw_selection_brackets<L>},
    {L::get_selection_box.address, &get_selection_box<L>},
};

// Routines with an address in the DOS release only. The functions are plain, not templates, so
// each body is tied to Dos itself, as classify_linked_item_claim is when it calls
// linked_claim<Dos>. A routine listed here can still share its logic with Windows: the linked way
// is also reached there, through classify_object_map_item, and just has no separate entry.
constexpr recomp::FunctionEntry dos_only[] = {
    {Dos::age_removal_mark_with_room_test.address, &age_removal_mark_with_room_test},
    {Dos::uncount_state_18_object.address, &uncount_state_18_object},
    {Dos::remove_object_now.address, &remove_object_now},
    {Dos::distance_code_table_read.address, &distance_code_table_read},
    {Dos::start_straight_move_to_point.address, &start_straight_move_to_point},
    {Dos::apply_impact_to_listed_objects_by_side.address, &apply_impact_to_listed_objects_by_side},
    {Dos::apply_impact_to_listed_objects.address, &apply_impact_to_listed_objects},
    {Dos::classify_linked_item_claim.address, &classify_linked_item_claim},
};

// The Windows counterpart, for addresses that exist only in that release. Both rows are entries
// into the middle of a larger routine and rely on registers set up beforehand: the clip entry
// takes the type offset, structure and clip record in EAX, EDX and EDI, and the group claim takes
// the object in EBP, the item in ESI and its index in DH. In DOS the group way runs only as part
// of classify_object_map_item.
constexpr recomp::FunctionEntry windows_only[] = {
    {Win::queue_sprites_clip_entry.address, &queue_sprites_clip_entry},
    {Win::classify_group_item_claim.address, &classify_group_item_claim},
};

}  // namespace

// The one object here meant for use outside, as the three lists are local to this source. Each
// release gets a pair, the shared rows first and then its own, with DOS before Windows. The order
// matters: the lists have the same element type, so swapping the pairs could go unnoticed by the
// compiler and tie functions to the other release's addresses. Naming both_releases<Dos> and
// both_releases<Win> here is also what instantiates the two arrays.
const SubsystemFunctions state_handlers_table{
    "object state handlers",
    {both_releases<Dos>, dos_only},
    {both_releases<Win>, windows_only},
};

}  // namespace kolv
