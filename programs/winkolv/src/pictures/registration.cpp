// The translated routines of the pictures, screen routines and save slots,
// by release.
#include "core_services/empty_routine.h"
#include "function_tables.h"
#include "pictures/level_start.h"
#include "pictures/type_data.h"
#include "pictures/unit_markers.h"

namespace kolv {

// Level start: the object-type data, the type list, the player type, the
// fade-out, the language block and the unit marker list.
template <class L>
static constexpr recomp::FunctionEntry level_start_functions[] = {
    {L::load_object_type_data.address, &load_object_type_data<L>},
    {L::load_level_type_list.address, &load_level_type_list<L>},
    {L::evaluate_type_list.address, &evaluate_type_list<L>},
    {L::find_best_type_part.address, &find_best_type_part<L>},
    {L::store_type_summary.address, &store_type_summary<L>},
    {L::count_type_part_slots.address, &count_type_part_slots<L>},
    {L::set_local_player_type.address, &set_local_player_type<L>},
    {L::save_palette_and_fade_out.address, &save_palette_and_fade_out<L>},
    {L::select_language_block.address, &select_language_block<L>},
    {L::reset_marker_records.address, &reset_marker_records<L>},
    {L::refresh_marker_positions.address, &refresh_marker_positions<L>},
    {L::clear_carry_and_return.address, &clear_carry_and_return<L::clear_carry_and_return>},
};

static constexpr recomp::FunctionEntry level_start_dos_only[] = {
    {Dos::empty_routine_1046448.address, &empty_routine<Dos::empty_routine_1046448>},
    {Dos::clear_level_byte_table.address, &clear_level_byte_table},
    {Dos::clear_carry_and_return_second.address, &clear_carry_and_return<Dos::clear_carry_and_return_second>},
};

const SubsystemFunctions pictures_table{
    "pictures",
    {level_start_functions<Dos>, level_start_dos_only},
    {level_start_functions<Win>},
};

}  // namespace kolv
