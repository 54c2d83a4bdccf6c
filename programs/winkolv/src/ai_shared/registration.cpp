// The translated routines of the computer player's further decisions and
// shared routines, by release.
#include "ai_shared/production_choice.h"
#include "function_tables.h"
#include "text/entry_traps.h"

namespace kolv {

// Production: the producible type list, the pick from it, the choice of the
// class list for a side-1 structure and the site of a new structure.
template <class L>
static constexpr recomp::FunctionEntry production_functions[] = {
    {L::build_producible_type_list.address, &build_producible_type_list<L>},
    {L::bubble_last_type_entry.address, &bubble_last_type_entry<L>},
    {L::sort_type_list_by_cost.address, &sort_type_list_by_cost<L>},
    {L::find_byte_in_class_list.address, &find_byte_in_class_list<L>},
    {L::pick_type_main_list.address, &pick_type_main_list<L>},
    {L::pick_type_alt_list_1.address, &pick_type_alt_list_1<L>},
    {L::pick_type_alt_list_2.address, &pick_type_alt_list_2<L>},
    {L::pick_type_alt_list_3.address, &pick_type_alt_list_3<L>},
    {L::ai_choose_production_1.address, &ai_choose_production_1<L>},
    {L::ai_choose_production_2.address, &ai_choose_production_2<L>},
    {L::ai_choose_production_3.address, &ai_choose_production_3<L>},
    {L::choose_structure_site.address, &choose_structure_site<L>},
    {L::place_pending_structure.address, &place_pending_structure<L>},
};

static constexpr recomp::FunctionEntry production_functions_dos[] = {
    // Inside the type list's load of the class code: nothing enters there.
    {Dos::build_producible_type_list_inside_code.address,
     &entry_inside_code<Dos::build_producible_type_list_inside_code>},
};

static constexpr recomp::FunctionEntry production_functions_windows[] = {
    {Win::pick_type_by_strength_share.address, &pick_type_by_strength_share},
};

const SubsystemFunctions ai_production_routines{
    "ai_shared (producible types, production choice, structure sites)",
    {production_functions<Dos>, production_functions_dos},
    {production_functions<Win>, production_functions_windows},
};

}  // namespace kolv
