// Menus read from the game's menu resources, changed by the game's menu calls
// and shown on the in-game menu overlay; the accelerator table.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cpu/types.h"
#include "host/user32/windows/menu_state.h"

namespace recomp {

struct CpuState;

// Pop-ups nest at most this deep (the top level counts as 1). A template that
// nests deeper ends where the deeper pop-up begins; the game's menus have two
// levels.
inline constexpr unsigned max_menu_depth = 32;
// A menu holds at most this many items, its pop-ups' items included; the
// game's menus have a few dozen.
inline constexpr std::size_t max_menu_items = 1024;

// One level of a menu template from `cursor` (shared with the pop-ups inside
// it, and moved past what was read) up to `end`. Nothing at or past `end` is
// read: a template that ends early, or inside an item, stops at the last whole
// item. Nothing when the template holds more than max_menu_items items
// (reading stops there).
std::optional<std::vector<MenuItem>> parse_menu_template(CpuState& c, u64& cursor, u64 end);

// The text up to the first tab without its ampersands, and the text after it.
std::pair<std::string, std::string> split_menu_text(std::string_view text);

// The first item of the menu, depth first, with the command id that has no
// sub-items and is no separator; nullptr for an unknown menu or id.
MenuItem* find_menu_item(MenuState& state, u32 menu, u32 command_id);

// Ticks the item of `checked` and unticks the others found by the ids from
// `first` to `last` (at most 65,536 ids).
void check_menu_radio_items(MenuState& state, u32 menu, u32 first, u32 last, u32 checked);

// Shows the main window's menu on the overlay and acts on the choice: a
// command sets `menu_command_flag` and posts WM_COMMAND; "Quit" ends the
// process with status 0.
void open_window_menu(CpuState& c);

// The menu resource of that name parsed, or none when it is missing or holds
// more than max_menu_items items (a line in the run log says so).
std::optional<std::vector<MenuItem>> load_menu_resource(CpuState& c, u32 name);

// Replaces the accelerator table with the accelerator resource of that name;
// a missing resource leaves the table as it was.
void load_accelerator_table(CpuState& c, u32 name);

}  // namespace recomp
