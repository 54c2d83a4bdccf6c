#include "host/video/display_services.h"

#include "base/panic.h"
#include "cpu/cpu_state.h"
#include "host/machine_state.h"

namespace recomp {

std::optional<u32> run_menu_overlay(CpuState& c, std::string_view, const std::vector<MenuItem>&) {
  if (!c.machine->video) return std::nullopt;
  panic("the runtime can't show the in-game menu in the window yet");
}

void dump_menu_overlay(CpuState& c, std::string_view, const std::vector<MenuItem>&) {
  if (!c.machine->video) return;
  panic("the runtime can't draw the in-game menu yet");
}

}  // namespace recomp
