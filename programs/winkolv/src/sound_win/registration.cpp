// The translated routines of the Windows release's sound, music and
// settings, by topic.
#include "function_tables.h"
#include "sound_win/path_zones.h"
#include "sound_win/registry_settings.h"
#include "text/entry_traps.h"

namespace kolv {

// The settings in the registry and the rebuild of the level's path zones.
static constexpr recomp::FunctionEntry sound_win_settings_zones_functions[] = {
    {Win::load_settings.address, &load_settings},
    {Win::write_setting.address, &write_setting},
    {Win::write_setting_value.address, &write_setting_value},
    {Win::write_setting_value_tail.address, &write_setting_value_tail},
    {Win::write_setting_value_cases_inside_1.address, &entry_inside_code<Win::write_setting_value_cases_inside_1>},
    {Win::write_setting_value_cases_inside_2.address, &entry_inside_code<Win::write_setting_value_cases_inside_2>},
    {Win::rebuild_path_zones.address, &rebuild_path_zones},
    {Win::clear_path_zones.address, &clear_path_zones},
    {Win::terrain_cell_address.address, &terrain_cell_address},
    {Win::find_next_unzoned_cell.address, &find_next_unzoned_cell},
    {Win::tile_in_any_zone.address, &tile_in_any_zone},
    {Win::zone_starts_at_tile.address, &zone_starts_at_tile},
    {Win::measure_terrain_cross.address, &measure_terrain_cross},
    {Win::add_code23_zone.address, &add_code23_zone},
    {Win::add_code7_51_zone.address, &add_code7_51_zone},
    {Win::add_code7_51_zone_inside_1.address, &entry_inside_code<Win::add_code7_51_zone_inside_1>},
    {Win::try_zone_patterns.address, &try_zone_patterns},
    {Win::try_zone_patterns_inside_1.address, &entry_inside_code<Win::try_zone_patterns_inside_1>},
    {Win::add_pattern_zone.address, &add_pattern_zone},
    {Win::match_zone_pattern.address, &match_zone_pattern},
    {Win::match_pattern_tile.address, &match_pattern_tile},
    {Win::set_zone_centre_tile.address, &set_zone_centre_tile},
    {Win::add_zone_junctions.address, &add_zone_junctions},
    {Win::add_zone_junctions_inside_1.address, &entry_inside_code<Win::add_zone_junctions_inside_1>},
};

const SubsystemFunctions sound_win_settings_zones_table{
    "sound_win_settings_zones",
    {},
    {sound_win_settings_zones_functions},
};

}  // namespace kolv
