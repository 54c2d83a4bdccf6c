// The translated routines of the Windows release's dialogs and network play.
#include "dialogs_win/dialog_procedures.h"
#include "function_tables.h"
#include "text/entry_traps.h"

namespace kolv {

// The notice, option, list and level-choice dialogs and the player-name
// callback of the network set-up.
static constexpr recomp::FunctionEntry dialogs_win_dialogs_functions[] = {
    {Win::notice_dialog_proc.address, &notice_dialog_proc},
    {Win::level_choice_dialog_proc.address, &level_choice_dialog_proc},
    {Win::list_dialog_proc.address, &list_dialog_proc},
    {Win::sound_options_dialog_proc.address, &sound_options_dialog_proc},
    {Win::game_options_dialog_proc.address, &game_options_dialog_proc},
    {Win::delivery_mode_dialog_proc.address, &delivery_mode_dialog_proc},
    {Win::delivery_dialog_command_bytes_entry, &code_table_entered<Win::delivery_dialog_command_bytes_entry>},
    {Win::add_player_name.address, &add_player_name},
};

const SubsystemFunctions dialogs_win_dialogs_table{
    "dialogs_win dialogs",
    {},
    {dialogs_win_dialogs_functions},
};

}  // namespace kolv
