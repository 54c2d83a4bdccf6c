/*
 * Forwards the menu calls to the overlay code without their titles; a choice needs a display
 * state, while the dump is passed on regardless.
 */
#include "host/video/display_services.h"

#include "cpu/cpu_state.h"
#include "host/machine_state.h"
#include "host/overlay/menu_overlay.h"

namespace recomp {

std::optional<u32> run_menu_overlay(CpuState& c, std::string_view, const std::vector<MenuItem>& items) {
  if (!c.machine->video) return std::nullopt;
  return run_menu(c, items);
}

void dump_menu_overlay(CpuState& c, std::string_view, const std::vector<MenuItem>& items) {
  dump_menu_picture(*c.machine, items);
}

}  // namespace recomp
