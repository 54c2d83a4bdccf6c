// The translated routines of the saved games, by release.
#include "function_tables.h"
#include "saved_games/pointer_rebasing.h"
#include "saved_games/saved_game_file.h"

namespace kolv {
namespace {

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

}  // namespace

const SubsystemFunctions saved_games_table{
    "saved_games",
    {saved_game_functions<Dos>},
    {saved_game_functions<Win>},
};

}  // namespace kolv
