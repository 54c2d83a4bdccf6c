// The translated routines of the pictures, screen routines and save slots,
// by release.
#include "function_tables.h"
#include "pictures/level_records.h"
#include "pictures/level_records_table.h"
#include "pictures/level_score.h"

namespace kolv {
namespace {

// The level records, the level score and rating, and the records table.
template <class L>
constexpr recomp::FunctionEntry level_records_both[] = {
    {L::load_level_records.address, &load_level_records<L>},
    {L::write_level_records_file.address, &write_level_records_file<L>},
    {L::clear_level_records.address, &clear_level_records<L>},
    {L::store_level_result.address, &store_level_result<L>},
    {L::percent_below_level_par.address, &percent_below_level_par<L>},
    {L::percent_below_value.address, &percent_below_value<L>},
    {L::combined_result_percent.address, &combined_result_percent<L>},
    {L::update_and_draw_rating.address, &update_and_draw_rating<L>},
    {L::compute_level_score.address, &compute_level_score<L>},
    {L::draw_level_records_table.address, &draw_level_records_table<L>},
};

constexpr recomp::FunctionEntry level_records_dos[] = {
    {Dos::read_level_records_file.address, &read_level_records_file},
};

}  // namespace

const SubsystemFunctions pictures_table{
    "pictures",
    {level_records_both<Dos>, level_records_dos},
    {level_records_both<Win>},
};

}  // namespace kolv
