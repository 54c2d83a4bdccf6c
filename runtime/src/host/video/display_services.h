// The display layer as the window and menu calls reach it: the game window,
// the event pump with its frame decision, and the in-game menu overlay.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "cpu/types.h"
#include "host/user32/windows/menu_state.h"
#include "host/video/host_video.h"
#include "host/video/presentation.h"

namespace recomp {

struct CpuState;

// The in-game menu overlay, modal: the command id of the item the player
// chose, or none when the overlay was closed or nothing can be chosen.
// Without a display state it never chooses.
std::optional<u32> run_menu_overlay(CpuState& c, std::string_view title, const std::vector<MenuItem>& items);

// For scripted runs: draws the menu once with its first choosable item marked
// and saves it as menu.png in the script's output folder; nothing is chosen.
// Does nothing without a display state.
void dump_menu_overlay(CpuState& c, std::string_view title, const std::vector<MenuItem>& items);

}  // namespace recomp
