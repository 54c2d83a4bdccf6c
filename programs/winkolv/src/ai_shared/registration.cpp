// The translated routines of the computer player's further decisions and
// shared routines, by release.
#include "ai_shared/ai_units.h"
#include "function_tables.h"

namespace kolv {

// Unit records and the unit id list, the region under a point and the
// region tests, orders into a region, the region of a group's target, and
// attack orders with the call for help.
template <class L>
static constexpr recomp::FunctionEntry ai_units_functions[] = {
    {L::get_ai_unit_record.address, &get_ai_unit_record<L>},
    {L::ai_record_unit_on_side_one.address, &ai_record_unit_on_side_one<L>},
    {L::ai_record_to_unit_record.address, &ai_record_to_unit_record<L>},
    {L::refresh_ai_unit_records.address, &refresh_ai_unit_records<L>},
    {L::bind_ai_record_to_region.address, &bind_ai_record_to_region<L>},
    {L::reset_unit_id_list.address, &reset_unit_id_list<L>},
    {L::add_unit_to_id_list.address, &add_unit_to_id_list<L>},
    {L::find_region_at_point.address, &find_region_at_point<L>},
    {L::unit_region_flag_test.address, &unit_region_flag_test<L>},
    {L::find_group_point_region.address, &find_group_point_region<L>},
    {L::order_unit_to_region.address, &order_unit_to_region<L>},
    {L::pick_free_spot_near_point.address, &pick_free_spot_near_point<L>},
    {L::cell_claimed_by_ai_group.address, &cell_claimed_by_ai_group<L>},
    {L::find_group_target_region.address, &find_group_target_region<L>},
    {L::order_unit_to_attack.address, &order_unit_to_attack<L>},
    {L::scan_units_in_same_region.address, &scan_units_in_same_region<L>},
};

const SubsystemFunctions ai_units_routines{
    "ai_shared (unit records, region lookup, region and attack orders)",
    {ai_units_functions<Dos>},
    {ai_units_functions<Win>},
};

}  // namespace kolv
