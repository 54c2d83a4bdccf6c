// The translated routines of game sessions, the data archive and the data
// files, by release.
#include "data_files/archive.h"
#include "function_tables.h"

namespace kolv {

template <class L>
static constexpr recomp::FunctionEntry data_files_functions[] = {
    {L::archive_fill_buffer.address, &archive_fill_buffer<L>},
    {L::to_upper_char.address, &to_upper_char<L>},
    {L::archive_open.address, &archive_open<L>},
};

static constexpr recomp::FunctionEntry data_files_dos_only[] = {
    {Dos::archive_read_file.address, &archive_read_file},
};

const SubsystemFunctions data_files_table{
    "game sessions and data files",
    {data_files_functions<Dos>, data_files_dos_only},
    {data_files_functions<Win>},
};

}  // namespace kolv
