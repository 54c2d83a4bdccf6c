// The translated routines of impacts and combat visuals, by release.
#include "function_tables.h"
#include "impacts/impact_at_point.h"
#include "core_services/empty_routine.h"
#include "impacts/area_blasts.h"
#include "impacts/base_impacts.h"
#include "impacts/craters.h"
#include "impacts/damage_marks.h"
#include "impacts/destruction_visuals.h"
#include "impacts/impact_mark_pass.h"
#include "impacts/impact_marks.h"
#include "impacts/map_item_impacts.h"
#include "impacts/object_damage.h"
#include "impacts/screen_test.h"

namespace kolv {
namespace {

// Pairs each guest address with the translated routine that stands for it. The rows are written
// once over L, so both_releases<Dos> and both_releases<Win> hold the same rows in the same order
// with their own release's addresses. A layout gives 0 for a routine that a release does not have,
// so a routine found in one release only belongs in dos_only or windows_only; here it would add a
// row at address 0. The headers only declare the templates, so a new row also needs its routine
// instantiated for both releases in its own .cpp, or the link fails. The seven
// destruction_visuals_of_kind rows share one template and differ by its kind argument.
template <class L>
constexpr recomp::FunctionEntry both_releases[] = {
    {L::is_on_screen.address, &is_on_screen<L>},
    {L::set_object_after_impact.address, &set_object_after_impact<L>},
    {L::damage_object_by_shot.address, &damage_object_by_shot<L>},
    {L::degrade_queued_record.address, &degrade_queued_record<L>},
    {L::play_impact_sound_if_visible.address, &play_impact_sound_if_visible<L>},
    {L::find_free_impact_mark.address, &find_free_impact_mark<L>},
    {L::reset_impact_marks.address, &reset_impact_marks<L>},
    {L::apply_impact_at_point.address, &apply_impact_at_point<L>},
    {L::spawn_wreck_debris.address, &spawn_wreck_debris<L>},
    {L::clear_damage_marks.address, &clear_damage_marks<L>},
    {L::find_free_damage_mark.address, &find_free_damage_mark<L>},
    {L::add_damage_mark.address, &add_damage_mark<L>},
    {L::add_damage_marks_from_template.address, &add_damage_marks_from_template<L>},
    {L::set_up_base_damage_marks.address, &set_up_base_damage_marks<L>},
    {L::update_damage_marks.address, &update_damage_marks<L>},
    {L::deactivate_damage_marks.address, &deactivate_damage_marks<L>},
    {L::crater_tile_to_rubble.address, &crater_tile_to_rubble<L>},
    {L::crater_terrain7_tile.address, &crater_terrain7_tile<L>},
    {L::is_crater_tile_16.address, &is_crater_tile_16<L>},
    {L::is_class2_crater_tile.address, &is_class2_crater_tile<L>},
    {L::is_mergeable_crater_tile.address, &is_mergeable_crater_tile<L>},
    {L::merge_crater_block.address, &merge_crater_block<L>},
    {L::write_crater_block.address, &write_crater_block<L>},
    {L::crater_block_hook.address, &empty_routine<L::crater_block_hook>},
    {L::apply_impact_to_tile.address, &apply_impact_to_tile<L>},
    {L::explode_map_item.address, &explode_map_item<L>},
    {L::release_objects_of_map_item.address, &release_objects_of_map_item<L>},
    {L::clear_blocked_cells_at_map_item.address, &clear_blocked_cells_at_map_item<L>},
    {L::restore_saved_terrain_cell.address, &restore_saved_terrain_cell<L>},
    {L::apply_impact_to_bases.address, &apply_impact_to_bases<L>},
    {L::point_in_base_box.address, &point_in_base_box<L>},
    {L::test_base_box_keeping_edi.address, &test_base_box_keeping_edi<L>},
    {L::find_structure_at_first_base.address, &find_structure_at_first_base<L>},
    {L::update_base_damage_marks.address, &update_base_damage_marks<L>},
    {L::add_impact_mark.address, &add_impact_mark<L>},
    {L::find_impact_mark_at_point.address, &find_impact_mark_at_point<L>},
    {L::spawn_point_effects.address, &spawn_point_effects<L>},
    {L::update_impact_mark.address, &update_impact_mark<L>},
    {L::spawn_destruction_effects.address, &spawn_destruction_effects<L>},
    {L::mark_impact_target.address, &mark_impact_target<L>},
    {L::impact_step_and_puff.address, &impact_step_and_puff<L>},
    {L::impact_step_and_puff_in_state.address, &impact_step_and_puff_in_state<L>},
    {L::spawn_small_puff_at_point.address, &spawn_small_puff_at_point<L>},
    {L::destruction_visuals_kind_34.address, &destruction_visuals_of_kind<L, 34>},
    {L::destruction_visuals_kind_30.address, &destruction_visuals_of_kind<L, 30>},
    {L::destruction_visuals_kind_6.address, &destruction_visuals_of_kind<L, 6>},
    {L::destruction_visuals_kind_24.address, &destruction_visuals_of_kind<L, 24>},
    {L::destruction_visuals_kind_25.address, &destruction_visuals_of_kind<L, 25>},
    {L::destruction_visuals_kind_32.address, &destruction_visuals_of_kind<L, 32>},
    {L::destruction_visuals_kind_36.address, &destruction_visuals_of_kind<L, 36>},
    {L::no_destruction_visuals.address, &empty_routine<L::no_destruction_visuals>},
    {L::blast_at_map_item.address, &blast_at_map_item<L>},
    {L::blast_at_point.address, &blast_at_point<L>},
    {L::damage_objects_in_area.address, &damage_objects_in_area<L>},
    {L::spawn_object_wreck.address, &spawn_object_wreck<L>},
};

// Routines of the DOS release only.
constexpr recomp::FunctionEntry dos_only[] = {
    {Dos::find_byte_in_list.address, &find_byte_in_list},
};

// Routines of the Windows release only.
constexpr recomp::FunctionEntry windows_only[] = {
    {Win::damage_object_scaled.address, &damage_object_scaled},
    {Win::damage_object_by_shot_scaled.address, &damage_object_by_shot_scaled},
};

}  // namespace

// Groups the tables by release, DOS first and Windows second, and within a release puts the shared
// rows before the release's own. The arrays all have the same element type, so that type does not
// show a swapped pair; the order has to be kept by hand. The two Windows-only routines end by
// entering set_object_after_impact and damage_object_by_shot at their Windows addresses, which
// both_releases<Win> lists, so the two Windows tables belong together. A const object at namespace
// scope is local to its file unless an extern declaration comes before it, so other files can
// reach this one only through such a declaration.
const SubsystemFunctions impacts_table{
    "impacts and combat visuals",
    {both_releases<Dos>, dos_only},
    {both_releases<Win>, windows_only},
};

}  // namespace kolv
