// The translated routines of game sessions, the data archive and the data
// files, by release.
#include "data_files/archive.h"
#include "data_files/data_file_layer.h"
#include "function_tables.h"

namespace kolv {

template <class L>
static constexpr recomp::FunctionEntry data_files_functions[] = {
    {L::archive_fill_buffer.address, &archive_fill_buffer<L>},
    {L::to_upper_char.address, &to_upper_char<L>},
    {L::archive_open.address, &archive_open<L>},
    {L::open_data_file.address, &open_data_file<L>},
    {L::data_file_in_archives.address, &data_file_in_archives<L>},
    {L::open_language_file.address, &open_language_file<L>},
    {L::seek_data_file.address, &seek_data_file<L>},
    {L::select_data_file_handle.address, &select_data_file_handle<L>},
    {L::close_data_files.address, &close_data_files<L>},
    {L::reset_marker_table.address, &reset_marker_table<L>},
};

static constexpr recomp::FunctionEntry data_files_dos_only[] = {
    {Dos::archive_read_file.address, &archive_read_file},
    {Dos::select_second_data_file_handle.address, &select_second_data_file_handle},
};

const SubsystemFunctions data_files_table{
    "game sessions and data files",
    {data_files_functions<Dos>, data_files_dos_only},
    {data_files_functions<Win>},
};

}  // namespace kolv
