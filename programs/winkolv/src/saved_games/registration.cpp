// The translated routines of the saved games, by release.
#include "function_tables.h"
#include "saved_games/slot_files.h"

namespace kolv {
namespace {

// The save-slot files.
template <class L>
constexpr recomp::FunctionEntry slot_file_functions[] = {
    {L::read_save_slot_header.address, &read_save_slot_header<L>},
    {L::read_second_slot_header.address, &read_second_slot_header<L>},
    {L::write_empty_save_slot.address, &write_empty_save_slot<L>},
};

constexpr recomp::FunctionEntry slot_files_dos[] = {
    {Dos::write_empty_second_slot.address, &write_empty_second_slot},
};

}  // namespace

const SubsystemFunctions saved_games_table{
    "saved_games",
    {slot_file_functions<Dos>, slot_files_dos},
    {slot_file_functions<Win>},
};

}  // namespace kolv
