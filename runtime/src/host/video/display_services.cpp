#include "host/video/display_services.h"

#include "cpu/cpu_state.h"
#include "host/machine_state.h"

namespace recomp {

std::optional<VideoState> create_game_window(std::string_view, std::span<const u8>) { return std::nullopt; }

void present_and_pump_events(CpuState& c) {
  if (!c.machine->video) return;
}

std::optional<u32> run_menu_overlay(CpuState&, std::string_view, const std::vector<MenuItem>&) { return std::nullopt; }

bool window_drawn_with_opengl(const MachineState&) { return false; }

bool glide_output_open(const MachineState& m) { return m.glide.has_value(); }

void dump_menu_overlay(CpuState& c, std::string_view, const std::vector<MenuItem>&) {
  if (!c.machine->video) return;
}

}  // namespace recomp
