// The translated routines of the object state services, by release.
#include "function_tables.h"
#include "object_state/object_state.h"

namespace kolv {
namespace {

template <class L>
constexpr recomp::FunctionEntry both_releases[] = {
    {L::sum_group_member_values.address, &sum_group_member_values<L>},
    {L::decrement_side_count.address, &decrement_side_count<L>},
    {L::update_object_coarse_cell.address, &update_object_coarse_cell<L>},
    {L::find_object_at_point_in_view.address, &find_object_at_point_in_view<L>},
    {L::find_object_at_point.address, &find_object_at_point<L>},
    {L::find_object_under_pointer.address, &find_object_under_pointer<L>},
    {L::adjust_hit_box_for_kind.address, &adjust_hit_box_for_kind<L>},
    {L::gather_objects_around_cell.address, &gather_objects_around_cell<L>},
    {L::gather_cell_objects.address, &gather_cell_objects<L>},
    {L::gather_cell_map_items.address, &gather_cell_map_items<L>},
    {L::gather_cell_movers.address, &gather_cell_movers<L>},
    {L::scan_candidates_for_enemy.address, &scan_candidates_for_enemy<L>},
    {L::scan_candidates_for_map_item.address, &scan_candidates_for_map_item<L>},
    {L::scan_candidates_for_mover.address, &scan_candidates_for_mover<L>},
    {L::find_mover_in_sector.address, &find_mover_in_sector<L>},
    {L::find_enemy_in_sector.address, &find_enemy_in_sector<L>},
    {L::find_map_item_in_sector.address, &find_map_item_in_sector<L>},
    {L::accept_found_map_item.address, &accept_found_map_item<L>},
    {L::idle_state_handler.address, &idle_state_handler<L>},
    {L::set_object_idle.address, &set_object_idle<L>},
    {L::resume_path_handler.address, &resume_path_handler<L>},
};

constexpr recomp::FunctionEntry dos_only[] = {
    {Dos::place_object_at_pointer.address, &place_object_at_pointer},
    {Dos::act_on_pointer_object.address, &act_on_pointer_object},
    {Dos::pop_ebx_and_return.address, &pop_ebx_and_return},
    {Dos::find_free_object_slot.address, &find_free_object_slot},
    {Dos::gather_cell_objects_of_object.address, &gather_cell_objects_of_object},
};

}  // namespace

const SubsystemFunctions object_state_table{
    "object state services",
    {both_releases<Dos>, dos_only},
    {both_releases<Win>},
};

}  // namespace kolv
