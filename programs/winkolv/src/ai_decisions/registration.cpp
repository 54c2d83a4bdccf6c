// The translated routines of the computer player's per-tick decisions, by
// release.
#include "ai_decisions/region_errands.h"
#include "function_tables.h"
#include "text/entry_traps.h"

namespace kolv {


// Errands to map items and structures: the territory search, the item
// errand with the structure handler call, and the structure orders.
template <class L>
static constexpr recomp::FunctionEntry errand_functions[] = {
    {L::find_structure_or_item_in_region.address, &find_structure_or_item_in_region<L>},
    {L::send_unit_to_region_item.address, &send_unit_to_region_item<L>},
    {L::choose_structure_order_0.address, &choose_structure_order_0<L>},
    {L::choose_structure_order_1.address, &choose_structure_order_1<L>},
    {L::choose_structure_order_2.address, &choose_structure_order_2<L>},
    {L::choose_structure_order_3.address, &choose_structure_order_3<L>},
    {L::choose_structure_order_4.address, &choose_structure_order_4<L>},
    {L::refuse_structure_order.address, &refuse_structure_order<L>},
    {L::order_unit_to_structure_approach.address, &order_unit_to_structure_approach<L>},
};

static constexpr recomp::FunctionEntry errand_dos_only[] = {
    // Reached only through code addresses in the game's data.
    {Dos::run_structure_order_handler.address, &run_structure_order_handler},
    {Dos::assign_groups_in_own_regions.address, &assign_groups_in_own_regions},
    // Inside the territory search's jump after its comparison with 525.
    {Dos::structure_or_item_inside_jump.address, &entry_inside_code<Dos::structure_or_item_inside_jump>},
};

// The ranking of candidate territories.
template <class L>
static constexpr recomp::FunctionEntry ranking_functions[] = {
    {L::rank_candidate_regions.address, &rank_candidate_regions<L>},
    {L::clear_candidate_score_low_bits.address, &clear_candidate_score_low_bits<L>},
    {L::sort_candidate_regions.address, &sort_candidate_regions<L>},
    {L::apply_region_distance_falloff.address, &apply_region_distance_falloff<L>},
    {L::collect_candidate_regions.address, &collect_candidate_regions<L>},
    {L::region_has_group_task.address, &region_has_group_task<L>},
};

static constexpr recomp::FunctionEntry ranking_dos_only[] = {
    // Reached only through its code address in the game's data.
    {Dos::pick_random_top_candidate.address, &pick_random_top_candidate},
};

const SubsystemFunctions ai_decisions_errands_table{
    "ai_decisions (item and structure errands, territory ranking)",
    {errand_functions<Dos>, errand_dos_only, ranking_functions<Dos>, ranking_dos_only},
    {errand_functions<Win>, ranking_functions<Win>},
};

}  // namespace kolv
