// The DOS session body: the in-game menus, the pause and quit screens and the level end.
#pragma once

#include "session_dos/body.h"

namespace kolv::dos_session {

// This topic's names, declared in its .def files, are part of the release's
// layout.
using MenusEndLayout = Dos;

namespace menus_end {

using L = MenusEndLayout;

// The quit menu of the frame-loop tail: gives the game back at the tail's
// link check or leaves for the front end.
u32 quit_menu(CpuState& c);
// The in-game menu and the pause screen, called by the order executor: they
// return when the game goes on and leave for the front end otherwise. The
// pause screen's second entry finds CX pushed and CX = 3.
u32 in_game_menu(CpuState& c);
u32 pause_screen(CpuState& c);
u32 pause_screen_after_set_up(CpuState& c);
// The L and S menus and the restart menu of Ctrl+R: back to the frame-loop
// top, to the front end, or (restart) to the level start.
u32 load_menu(CpuState& c);
u32 save_menu(CpuState& c);
u32 restart_menu(CpuState& c);
// The level end, with its presentations and result screens, and its short
// entry without them: on to the level start or back to the front end.
u32 level_end(CpuState& c);
u32 level_end_short(CpuState& c);

}  // namespace menus_end

// The labels of this topic and their pieces.
inline constexpr std::array<recomp::BodyLabel, 9> menu_labels{{
    {MenusEndLayout::quit_menu_dos.address, &menus_end::quit_menu},
    {MenusEndLayout::in_game_menu_dos.address, &menus_end::in_game_menu},
    {MenusEndLayout::load_menu_dos.address, &menus_end::load_menu},
    {MenusEndLayout::save_menu_dos.address, &menus_end::save_menu},
    {MenusEndLayout::pause_screen_dos.address, &menus_end::pause_screen},
    {MenusEndLayout::pause_screen_after_set_up.address, &menus_end::pause_screen_after_set_up},
    {MenusEndLayout::restart_menu_dos.address, &menus_end::restart_menu},
    {MenusEndLayout::level_end_point.address, &menus_end::level_end},
    {MenusEndLayout::level_end_short_entry.address, &menus_end::level_end_short},
}};

}  // namespace kolv::dos_session
