// The translated routines of the front end's hot-spot handlers, slot
// routines and hot-spot layout, by release.
#include "front_end_handlers/bottom_button_handlers.h"
#include "front_end_handlers/hotspot_layout.h"
#include "front_end_handlers/menu_frame.h"
#include "function_tables.h"

namespace kolv {

// The menu frame with its bottom buttons, the buttons' hot-spot handlers,
// and the hot-spot lists fitted to the display mode.
template <class L>
static constexpr recomp::FunctionEntry menu_frame_functions[] = {
    {L::draw_menu_highlight.address, &draw_menu_highlight<L>},
    {L::press_accept_button.address, &press_accept_button<L>},
    {L::press_cancel_button.address, &press_cancel_button<L>},
    {L::accept_chosen_slot.address, &accept_chosen_slot<L>},
    {L::cancel_at_once.address, &cancel_at_once<L>},
    {L::accept_with_sound.address, &accept_with_sound<L>},
    {L::cancel_with_sound.address, &cancel_with_sound<L>},
    {L::load_menu_hotspot_layout.address, &load_menu_hotspot_layout<L>},
    {L::refresh_menu_hotspots_on_high_resolution.address, &refresh_menu_hotspots_on_high_resolution<L>},
    {L::refresh_menu_hotspots_on_low_resolution.address, &refresh_menu_hotspots_on_low_resolution<L>},
};
static constexpr recomp::FunctionEntry menu_frame_functions_dos[] = {
    {Dos::draw_dialog_buttons_alt.address, &draw_dialog_buttons_alt},
    {Dos::copy_high_resolution_hotspot_rects.address, &copy_high_resolution_hotspot_rects},
};
static constexpr recomp::FunctionEntry menu_frame_functions_win[] = {
    {Win::copy_high_resolution_hotspot_lists.address, &copy_high_resolution_hotspot_lists},
};

const SubsystemFunctions front_end_handlers_frame_table{
    "front_end_handlers (menu frame)",
    {menu_frame_functions<Dos>, menu_frame_functions_dos},
    {menu_frame_functions<Win>, menu_frame_functions_win},
};

}  // namespace kolv
