// The translated routines of the saved games, by release.
#include "function_tables.h"
#include "saved_games/pointer_rebasing.h"
#include "saved_games/saved_game_file.h"
#include "saved_games/settings_file.h"
#include "saved_games/slot_files.h"
#include "text/entry_traps.h"

namespace kolv {
namespace {

// Expands to two table entries, the saving routine first and the loading one second, each pairing
// a guest address with its C++ function. For mover they are mover_pointers_to_offsets and
// mover_offsets_to_pointers, so the argument must match the names in both the layout and the
// rebasing header. L comes from the template around the use, and the comma after the second entry
// is left to that use. The fifteen tables give 30 entries, and save_game and load_game make 32.
#define KOLV_REBASING_ENTRIES(table)                                                  \
  {L::table##_pointers_to_offsets.address, &table##_pointers_to_offsets<L>},          \
  {                                                                                   \
    L::table##_offsets_to_pointers.address, &table##_offsets_to_pointers<L>           \
  }

// The routine pairs of the pointer tables, saving and loading.
template <class L>
constexpr recomp::FunctionEntry saved_game_functions[] = {
    KOLV_REBASING_ENTRIES(map_area),    KOLV_REBASING_ENTRIES(map_item),        KOLV_REBASING_ENTRIES(group),
    KOLV_REBASING_ENTRIES(mover),       KOLV_REBASING_ENTRIES(map_sprite),      KOLV_REBASING_ENTRIES(second_pool),
    KOLV_REBASING_ENTRIES(reference_entry), KOLV_REBASING_ENTRIES(ai_group),    KOLV_REBASING_ENTRIES(structure),
    KOLV_REBASING_ENTRIES(tile_change), KOLV_REBASING_ENTRIES(shot),            KOLV_REBASING_ENTRIES(object),
    KOLV_REBASING_ENTRIES(cell_animation), KOLV_REBASING_ENTRIES(effect),       KOLV_REBASING_ENTRIES(path_node),
    {L::save_game.address, &save_game<L>},
    {L::load_game.address, &load_game<L>},
};

#undef KOLV_REBASING_ENTRIES

// The DOS saver's label that no caller enters.
constexpr recomp::FunctionEntry dos_save_entries[] = {
    {Dos::save_game_after_core_globals.address, &save_game_after_core_globals},
};

// The Windows loader's further entries: on its own path, and inside its
// instructions.
constexpr recomp::FunctionEntry windows_load_entries[] = {
    {Win::load_game_at_marker_push.address, &load_game_at_marker_push},
    {Win::load_game_at_marker_pop.address, &load_game_at_marker_pop},
    {Win::load_game_at_palette_read.address, &load_game_at_palette_read},
    {Win::load_game_at_palette_source.address, &load_game_at_palette_source},
    {Win::load_game_at_palette_destination.address, &load_game_at_palette_destination},
    {Win::load_game_at_word_pair_store.address, &load_game_at_word_pair_store},
    {Win::load_game_inside_470010.address, &entry_inside_code<Win::load_game_inside_470010>},
    {Win::load_game_inside_470023.address, &entry_inside_code<Win::load_game_inside_470023>},
    {Win::load_game_inside_470026.address, &entry_inside_code<Win::load_game_inside_470026>},
    {Win::load_game_inside_47002d.address, &entry_inside_code<Win::load_game_inside_47002d>},
    {Win::load_game_inside_47003f.address, &entry_inside_code<Win::load_game_inside_47003f>},
    {Win::load_game_inside_470046.address, &entry_inside_code<Win::load_game_inside_470046>},
    {Win::load_game_inside_470047.address, &entry_inside_code<Win::load_game_inside_470047>},
    {Win::load_game_inside_470059.address, &entry_inside_code<Win::load_game_inside_470059>},
    {Win::load_game_inside_470060.address, &entry_inside_code<Win::load_game_inside_470060>},
    {Win::load_game_inside_470061.address, &entry_inside_code<Win::load_game_inside_470061>},
    {Win::load_game_inside_47006b.address, &entry_inside_code<Win::load_game_inside_47006b>},
    {Win::load_game_inside_470070.address, &entry_inside_code<Win::load_game_inside_470070>},
    {Win::load_game_inside_470077.address, &entry_inside_code<Win::load_game_inside_470077>},
    {Win::load_game_inside_470078.address, &entry_inside_code<Win::load_game_inside_470078>},
    {Win::load_game_inside_47007e.address, &entry_inside_code<Win::load_game_inside_47007e>},
    {Win::load_game_inside_470080.address, &entry_inside_code<Win::load_game_inside_470080>},
    {Win::load_game_inside_470082.address, &entry_inside_code<Win::load_game_inside_470082>},
    {Win::load_game_inside_470088.address, &entry_inside_code<Win::load_game_inside_470088>},
    {Win::load_game_inside_4700a4.address, &entry_inside_code<Win::load_game_inside_4700a4>},
};

// The save-slot files.
template <class L>
constexpr recomp::FunctionEntry slot_file_functions[] = {
    {L::read_save_slot_header.address, &read_save_slot_header<L>},
    {L::read_second_slot_header.address, &read_second_slot_header<L>},
    {L::write_empty_save_slot.address, &write_empty_save_slot<L>},
};

// This entry has a list of its own because write_empty_second_slot is a plain function registered
// under a Dos address. The slot list above is a template used for both releases, so an entry added
// there would also be needed in the Windows layout. Routines that belong to one release go into a
// plain list like this one.
constexpr recomp::FunctionEntry slot_files_dos[] = {
    {Dos::write_empty_second_slot.address, &write_empty_second_slot},
};

// The DOS release's settings file.
constexpr recomp::FunctionEntry settings_file_dos[] = {
    {Dos::write_settings_file.address, &write_settings_file},
    {Dos::read_settings_file.address, &read_settings_file},
};

}  // namespace

// The first braces hold the DOS lists and the second the Windows ones. The order matters, because
// each entry carries an address of its own release, and swapped lists would tie routines to the
// wrong addresses. The lists sit in the unnamed namespace, so other files reach them only through
// this object: a new list has no effect until it is named here. The shared templates appear once
// on each side with their own layout, while the settings file and second slot lists appear only
// under DOS and the further loader entries only under Windows.
const SubsystemFunctions saved_games_table{
    "saved_games",
    {saved_game_functions<Dos>, dos_save_entries, slot_file_functions<Dos>, slot_files_dos, settings_file_dos},
    {saved_game_functions<Win>, windows_load_entries, slot_file_functions<Win>},
};

}  // namespace kolv
