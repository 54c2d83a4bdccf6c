// The translated routines of the front end's menus and dialogs, by release.
#include "front_end_menus/settings_dialog.h"
#include "function_tables.h"
#include "text/entry_traps.h"

namespace kolv {

// The Windows settings dialogs: drawing, hot-spot lists, loading and
// applying the pages.
static constexpr recomp::FunctionEntry settings_dialog_windows[] = {
    {Win::draw_sound_settings_dialog.address, &draw_sound_settings_dialog},
    {Win::draw_display_settings_dialog.address, &draw_display_settings_dialog},
    {Win::display_dialog_label_inside.address, &entry_inside_code<Win::display_dialog_label_inside>},
    {Win::draw_play_settings_page.address, &draw_play_settings_page},
    {Win::play_page_locked_third_button.address, &play_page_locked_third_button},
    {Win::draw_pointer_settings_page.address, &draw_pointer_settings_page},
    {Win::set_display_page_hotspots.address, &set_display_page_hotspots},
    {Win::set_play_page_hotspots.address, &set_play_page_hotspots},
    {Win::set_pointer_page_hotspots.address, &set_pointer_page_hotspots},
    {Win::replace_with_display_page_hotspots.address, &replace_with_display_page_hotspots},
    {Win::replace_with_play_page_hotspots.address, &replace_with_play_page_hotspots},
    {Win::replace_with_pointer_page_hotspots.address, &replace_with_pointer_page_hotspots},
    {Win::load_display_page_state.address, &load_display_page_state},
    {Win::load_play_page_state.address, &load_play_page_state},
    {Win::load_pointer_page_state.address, &load_pointer_page_state},
    {Win::apply_display_page.address, &apply_display_page},
    {Win::apply_play_page.address, &apply_play_page},
    {Win::apply_pointer_page.address, &apply_pointer_page},
    {Win::set_pointer_button_table.address, &set_pointer_button_table},
};

const SubsystemFunctions settings_dialog_table{
    "front_end_menus (settings dialogs)",
    {},
    {settings_dialog_windows},
};

}  // namespace kolv
