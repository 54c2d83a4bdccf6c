// The translated routines of the pictures and screen routines, by release.
#include "function_tables.h"
#include "pictures/choice_buttons.h"
#include "pictures/front_end_support.h"
#include "pictures/world_type_exchange.h"
#include "pictures/zone_routes.h"
#include "text/entry_traps.h"

namespace kolv {

// The zone route table: its rebuild, search and adjacency.
template <class L>
static constexpr recomp::FunctionEntry zone_route_functions[] = {
    {L::zone_table_build_all.address, &zone_table_build_all<L>},
    {L::zone_table_rebuild_step.address, &zone_table_rebuild_step<L>},
    {L::reset_zone_distances.address, &reset_zone_distances<L>},
    {L::reset_zone_first_hops.address, &reset_zone_first_hops<L>},
    {L::lookup_zone_first_hop.address, &lookup_zone_first_hop<L>},
    {L::find_zone_next_hop.address, &find_zone_next_hop<L>},
    {L::relax_zone_routes.address, &relax_zone_routes<L>},
    {L::build_zone_neighbour_lists.address, &build_zone_neighbour_lists<L>},
    {L::collect_adjacent_zones.address, &collect_adjacent_zones<L>},
    {L::clear_zone_next_hops.address, &clear_zone_next_hops<L>},
};

// The choice buttons of the level failed screen.
template <class L>
static constexpr recomp::FunctionEntry choice_button_functions[] = {
    {L::choice_a_press.address, &choice_a_press<L>},
    {L::choice_b_press.address, &choice_b_press<L>},
    {L::choice_a_choose.address, &choice_a_choose<L>},
    {L::choice_b_choose.address, &choice_b_choose<L>},
};

static constexpr recomp::FunctionEntry pictures_dos_only[] = {
    {Dos::reset_link_message_history.address, &reset_link_message_history},
    // The link set-up's exchange of the chosen world type.
    {Dos::exchange_link_world_type.address, &exchange_link_world_type},
};

static constexpr recomp::FunctionEntry pictures_windows_only[] = {
    // The front end's support routines: the CD drive look-up and the hot-spot
    // lists for both screen sizes.
    {Win::ensure_cd_drive_known.address, &ensure_cd_drive_known},
    {Win::build_shifted_hotspot_tables.address, &build_shifted_hotspot_tables},
    {Win::collect_adjacent_zones_inside.address, &entry_inside_code<Win::collect_adjacent_zones_inside>},
};

const SubsystemFunctions pictures_table{
    "pictures",
    {
        zone_route_functions<Dos>,
        choice_button_functions<Dos>,
        pictures_dos_only,
    },
    {
        zone_route_functions<Win>,
        choice_button_functions<Win>,
        pictures_windows_only,
    },
};

}  // namespace kolv
