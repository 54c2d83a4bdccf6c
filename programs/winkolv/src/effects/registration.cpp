// The translated routines of the effects and the sprite draw list, by release.
#include "effects/debris.h"
#include "effects/debris_ends.h"
#include "effects/direct_bursts.h"
#include "effects/dot_bursts.h"
#include "effects/draw_list.h"
#include "effects/effect_records.h"
#include "effects/effect_tests.h"
#include "effects/effect_update.h"
#include "effects/fragments.h"
#include "effects/line_shots.h"
#include "effects/map_marks.h"
#include "effects/mode_scaling.h"
#include "effects/motion_visuals.h"
#include "effects/object_hooks.h"
#include "effects/particle_spawners.h"
#include "effects/particles.h"
#include "effects/small_pieces.h"
#include "effects/sprite_parts.h"
#include "effects/sunken_objects.h"
#include "function_tables.h"

namespace kolv {

// Each row ties a routine's address in release L to the C++ function that stands for it. The same
// name appears twice but means two things: L:: picks the layout constant, the ampersand picks the
// template instance. Code that knows only the address, as update_particles does when it calls
// add_sprite_to_draw_list, depends on this pairing.
template <class L>
static constexpr recomp::FunctionEntry draw_list_functions[] = {
    {L::add_sprite_to_draw_list.address, &add_sprite_to_draw_list<L>},
    {L::sort_sprite_draw_list.address, &sort_sprite_draw_list<L>},
    {L::sort_sprite_draw_list_range.address, &sort_sprite_draw_list_range<L>},
    {L::draw_sprite_draw_list.address, &draw_sprite_draw_list<L>},
};

// Being a variable template, the table exists once for each release that is named further down.
// The rows and their order are then the same, while the addresses and the function instances are
// those of the release.
template <class L>
static constexpr recomp::FunctionEntry effect_record_functions[] = {
    {L::spawn_effects.address, &spawn_effects<L>},
    {L::find_free_effect_record.address, &find_free_effect_record<L>},
    {L::clear_effect_table.address, &clear_effect_table<L>},
    {L::update_effects.address, &update_effects<L>},
    {L::project_effect_point.address, &project_effect_point<L>},
};

// free_effect_record is more than a helper of the bursts: init_piece in the small pieces stores
// its address in a record as the end routine. It is therefore known there only as a number, and
// its row must keep the address that the layout gives.
template <class L>
static constexpr recomp::FunctionEntry dot_burst_functions[] = {
    {L::spawn_dot_burst_by_detail.address, &spawn_dot_burst_by_detail<L>},
    {L::spawn_dot_burst.address, &spawn_dot_burst<L>},
    {L::free_effect_record.address, &free_effect_record<L>},
    {L::spawn_terrain_dots.address, &spawn_terrain_dots<L>},
    {L::spawn_spread_pieces.address, &spawn_spread_pieces<L>},
    {L::init_spread_piece.address, &init_spread_piece<L>},
};

// The spawn routines hand the layout constants of the init routines to spawn_through, and
// init_piece writes the address of end_small_piece into a record. The init and end rows therefore
// matter as much as the spawn rows, although no C++ code in the small pieces calls these functions
// by name.
template <class L>
static constexpr recomp::FunctionEntry small_piece_functions[] = {
    {L::spawn_small_pieces.address, &spawn_small_pieces<L>},
    {L::init_small_piece.address, &init_small_piece<L>},
    {L::spawn_low_small_pieces.address, &spawn_low_small_pieces<L>},
    {L::init_low_small_piece.address, &init_low_small_piece<L>},
    {L::end_small_piece.address, &end_small_piece<L>},
};

// The position of a row pairs nothing: a row holds just its own address and function, so spawn,
// init and end routines may stand apart, as the four end rows at the bottom do. The high bursting
// debris and the second sounded impact have no end row of their own in this table.
template <class L>
static constexpr recomp::FunctionEntry debris_functions[] = {
    {L::spawn_effects_forced.address, &spawn_effects_forced<L>},
    {L::init_debris.address, &init_debris<L>},
    {L::spawn_exploding_debris.address, &spawn_exploding_debris<L>},
    {L::init_exploding_debris.address, &init_exploding_debris<L>},
    {L::spawn_bursting_debris.address, &spawn_bursting_debris<L>},
    {L::init_bursting_debris.address, &init_bursting_debris<L>},
    {L::end_bursting_debris.address, &end_bursting_debris<L>},
    {L::spawn_high_bursting_debris_forced.address, &spawn_high_bursting_debris_forced<L>},
    {L::init_high_bursting_debris.address, &init_high_bursting_debris<L>},
    {L::spawn_heavy_hit_debris.address, &spawn_heavy_hit_debris<L>},
    {L::init_heavy_hit_debris.address, &init_heavy_hit_debris<L>},
    {L::spawn_sounded_impact_debris.address, &spawn_sounded_impact_debris<L>},
    {L::init_sounded_impact_debris.address, &init_sounded_impact_debris<L>},
    {L::spawn_sounded_impact_debris_b.address, &spawn_sounded_impact_debris_b<L>},
    {L::init_sounded_impact_debris_b.address, &init_sounded_impact_debris_b<L>},
    {L::spawn_area_hit_debris.address, &spawn_area_hit_debris<L>},
    {L::init_area_hit_debris.address, &init_area_hit_debris<L>},
    {L::end_debris_area_hit.address, &end_debris_area_hit<L>},
    {L::end_debris_sounded_impact.address, &end_debris_sounded_impact<L>},
    {L::end_debris_heavy_hit.address, &end_debris_heavy_hit<L>},
    {L::end_exploding_debris.address, &end_exploding_debris<L>},
};

// Blast chunks and the wide, second wide, low and slant fragments each bring a spawn, an init and
// an end row. Short debris has only the first two. A new family needs a row for every routine that
// is to be reached by address, not just for its spawn routine.
template <class L>
static constexpr recomp::FunctionEntry fragment_functions[] = {
    {L::spawn_blast_chunks.address, &spawn_blast_chunks<L>},
    {L::init_blast_chunk.address, &init_blast_chunk<L>},
    {L::end_blast_chunk.address, &end_blast_chunk<L>},
    {L::spawn_short_debris.address, &spawn_short_debris<L>},
    {L::init_short_debris.address, &init_short_debris<L>},
    {L::spawn_wide_fragments_forced.address, &spawn_wide_fragments_forced<L>},
    {L::init_wide_fragment.address, &init_wide_fragment<L>},
    {L::end_wide_fragment.address, &end_wide_fragment<L>},
    {L::spawn_wide_fragments_b_forced.address, &spawn_wide_fragments_b_forced<L>},
    {L::init_wide_fragment_b.address, &init_wide_fragment_b<L>},
    {L::end_wide_fragment_b.address, &end_wide_fragment_b<L>},
    {L::spawn_low_fragments_forced.address, &spawn_low_fragments_forced<L>},
    {L::init_low_fragment.address, &init_low_fragment<L>},
    {L::end_low_fragment.address, &end_low_fragment<L>},
    {L::spawn_slant_fragments_forced.address, &spawn_slant_fragments_forced<L>},
    {L::init_slant_fragment.address, &init_slant_fragment<L>},
    {L::end_slant_fragment.address, &end_slant_fragment<L>},
    {L::place_object_effect.address, &place_object_effect<L>},
};

// These spawn routines have no init rows beside them, and object debris alone has an end row. The
// grounded form of spawn_object_debris is listed for DOS only, so it stands in effects_dos_only
// and not here, where it would be asked of both releases.
template <class L>
static constexpr recomp::FunctionEntry direct_burst_functions[] = {
    {L::spawn_dot_shower.address, &spawn_dot_shower<L>},
    {L::spawn_object_debris.address, &spawn_object_debris<L>},
    {L::end_object_debris.address, &end_object_debris<L>},
    {L::spawn_region_sparks.address, &spawn_region_sparks<L>},
    {L::spawn_mover_burst.address, &spawn_mover_burst<L>},
};

// Taking these addresses needs finished instances of both templates for Dos and Win. The header
// only declares them, so they come from the instantiation lines at the end of particles.cpp;
// without those the program would not link.
template <class L>
static constexpr recomp::FunctionEntry particle_functions[] = {
    {L::find_free_particle.address, &find_free_particle<L>},
    {L::update_particles.address, &update_particles<L>},
};

// This table is separate from particle_functions, so each release list must name both. A table
// left out of a list raises no compile error: the variable template is simply not used for that
// release, and its five routines are missing from the list.
template <class L>
static constexpr recomp::FunctionEntry particle_spawner_functions[] = {
    {L::spawn_particle_pair.address, &spawn_particle_pair<L>},
    {L::spawn_particle_pair_bank_b.address, &spawn_particle_pair_bank_b<L>},
    {L::spawn_burst_particle.address, &spawn_burst_particle<L>},
    {L::spawn_drift_particles.address, &spawn_drift_particles<L>},
    {L::check_particle_terrain.address, &check_particle_terrain<L>},
};

// The a and b forms of the plain, two-stage and drifting marks are six functions at six addresses,
// beside the general add_map_mark. When one pair is changed, check that a and b have not been
// swapped: both have the same type, so the compiler accepts either in either row.
template <class L>
static constexpr recomp::FunctionEntry map_mark_functions[] = {
    {L::test_mark_terrain_under_object.address, &test_mark_terrain_under_object<L>},
    {L::test_mark_terrain_cell.address, &test_mark_terrain_cell<L>},
    {L::find_free_map_mark.address, &find_free_map_mark<L>},
    {L::add_map_mark.address, &add_map_mark<L>},
    {L::add_plain_mark_a.address, &add_plain_mark_a<L>},
    {L::add_plain_mark_b.address, &add_plain_mark_b<L>},
    {L::add_two_stage_mark_a.address, &add_two_stage_mark_a<L>},
    {L::add_two_stage_mark_b.address, &add_two_stage_mark_b<L>},
    {L::add_drifting_mark_a.address, &add_drifting_mark_a<L>},
    {L::add_drifting_mark_b.address, &add_drifting_mark_b<L>},
    {L::update_map_marks.address, &update_map_marks<L>},
};

// All entries share one function type that takes just the CPU state, so inputs and results travel
// in guest registers and memory. Variants such as the plain marks with and without a point cannot
// be told apart by parameters and need a row each.
template <class L>
static constexpr recomp::FunctionEntry motion_visual_functions[] = {
    {L::step_object_motion_visuals.address, &step_object_motion_visuals<L>},
    {L::emit_plain_marks_with_point.address, &emit_plain_marks_with_point<L>},
    {L::emit_plain_marks.address, &emit_plain_marks<L>},
    {L::emit_two_stage_marks.address, &emit_two_stage_marks<L>},
    {L::emit_drifting_and_two_stage_marks.address, &emit_drifting_and_two_stage_marks<L>},
};

// A row in a shared table needs its constant in both Dos and Win, or the instance for the other
// release fails to compile. A routine present in one release only belongs in one of the two
// single-release tables further down.
template <class L>
static constexpr recomp::FunctionEntry sunken_object_functions[] = {
    {L::step_object_terrain_depth.address, &step_object_terrain_depth<L>},
    {L::add_sunken_object_sprite.address, &add_sunken_object_sprite<L>},
    {L::spawn_deep_terrain_mover.address, &spawn_deep_terrain_mover<L>},
    {L::run_sinking_orders_in_world_3.address, &run_sinking_orders_in_world_3<L>},
};

// add_attached_item_parts calls place_attached_item_part by its layout constant, but for staged
// items it takes routine addresses out of guest memory. A routine reached that way is known by its
// number alone, which is why the placing routines have rows although they are small.
template <class L>
static constexpr recomp::FunctionEntry sprite_part_functions[] = {
    {L::clip_part_to_player_zones.address, &clip_part_to_player_zones<L>},
    {L::apply_player_zone_clip.address, &apply_player_zone_clip<L>},
    {L::add_attached_item_parts.address, &add_attached_item_parts<L>},
    {L::place_attached_item_part.address, &place_attached_item_part<L>},
    {L::place_attached_item_part_by_stage.address, &place_attached_item_part_by_stage<L>},
};

// The line_step rows cover two choices of major axis and two of x direction, 2 x 2, each as a
// function at its own address. Choosing a step routine therefore means choosing an address, with
// no flag to pass along.
template <class L>
static constexpr recomp::FunctionEntry line_shot_functions[] = {
    {L::find_free_line_shot.address, &find_free_line_shot<L>},
    {L::clear_line_shots.address, &clear_line_shots<L>},
    {L::start_line_shot.address, &start_line_shot<L>},
    {L::line_step_x_major_x_inc.address, &line_step_x_major_x_inc<L>},
    {L::line_step_y_major_x_inc.address, &line_step_y_major_x_inc<L>},
    {L::line_step_x_major_x_dec.address, &line_step_x_major_x_dec<L>},
    {L::line_step_y_major_x_dec.address, &line_step_y_major_x_dec<L>},
};

// This is the last of the fifteen shared tables. The two numbered hooks have separate addresses
// and functions, so neither can stand in for the other.
template <class L>
static constexpr recomp::FunctionEntry object_hook_functions[] = {
    {L::direction_bit2_hook_1.address, &direction_bit2_hook_1<L>},
    {L::direction_bit2_hook_2.address, &direction_bit2_hook_2<L>},
    {L::count_down_step_countdown.address, &count_down_step_countdown<L>},
    {L::spawn_effect_type.address, &spawn_effect_type<L>},
};

// The functions here are named without a template argument and the addresses come from Win
// directly, so there is one instance of the table and no release to choose.
static constexpr recomp::FunctionEntry effects_windows_only[] = {
    {Win::scale_shot_speed_by_setting.address, &scale_shot_speed_by_setting},
    {Win::scale_object_value_by_setting.address, &scale_object_value_by_setting},
};

// This is the DOS counterpart, again with plain functions. Its type matches that of the Windows
// table, so naming it in the wrong list would compile and put DOS addresses among the Windows
// ones.
static constexpr recomp::FunctionEntry effects_dos_only[] = {
    {Dos::draw_projection_grid.address, &draw_projection_grid},
    {Dos::steer_effect_eye.address, &steer_effect_eye},
    {Dos::draw_facing_image.address, &draw_facing_image},
    {Dos::spawn_object_debris_grounded.address, &spawn_object_debris_grounded},
    {Dos::end_debris_discard.address, &end_debris_discard},
    {Dos::end_effect_and_reset.address, &end_effect_and_reset},
};

// The first list is for DOS, the second for Windows; each names the fifteen shared tables and then
// its own. Both lists have the same form, so only the Dos and Win arguments show a mix-up. A new
// shared table must be added to both. The tables have static storage, so they outlive any use of
// these lists.
const SubsystemFunctions effects_table = {
    "effects",
    {
        draw_list_functions<Dos>,
        effect_record_functions<Dos>,
        dot_burst_functions<Dos>,
        small_piece_functions<Dos>,
        debris_functions<Dos>,
        fragment_functions<Dos>,
        direct_burst_functions<Dos>,
        particle_functions<Dos>,
        particle_spawner_functions<Dos>,
        map_mark_functions<Dos>,
        motion_visual_functions<Dos>,
        sunken_object_functions<Dos>,
        sprite_part_functions<Dos>,
        line_shot_functions<Dos>,
        object_hook_functions<Dos>,
        effects_dos_only,
    },
    {
        draw_list_functions<Win>,
        effect_record_functions<Win>,
        dot_burst_functions<Win>,
        small_piece_functions<Win>,
        debris_functions<Win>,
        fragment_functions<Win>,
        direct_burst_functions<Win>,
        particle_functions<Win>,
        particle_spawner_functions<Win>,
        map_mark_functions<Win>,
        motion_visual_functions<Win>,
        sunken_object_functions<Win>,
        sprite_part_functions<Win>,
        line_shot_functions<Win>,
        object_hook_functions<Win>,
        effects_windows_only,
    },
};

}  // namespace kolv
