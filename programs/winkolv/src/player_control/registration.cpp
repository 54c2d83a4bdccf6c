// The translated routines of the player's control and the in-game frame's
// small services, by release.
#include "function_tables.h"
#include "player_control/palette_pulse.h"

namespace kolv {

// The palette pulse.
template <class L>
static constexpr recomp::FunctionEntry palette_pulse_functions[] = {
    {L::build_pulse_palette_frames.address, &build_pulse_palette_frames<L>},
    {L::step_pulse_counter.address, &step_pulse_counter<L>},
    {L::step_pulse_if_enabled.address, &step_pulse_if_enabled<L>},
    {L::upload_pulse_palette_frame.address, &upload_pulse_palette_frame<L>},
};

const SubsystemFunctions player_control_palette_pulse_table{
    "player_control (palette pulse)",
    {palette_pulse_functions<Dos>},
    {palette_pulse_functions<Win>},
};

}  // namespace kolv
