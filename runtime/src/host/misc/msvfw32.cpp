#include "host/misc/msvfw32.h"

#include "cpu/name_table.h"
#include "host/video/frame_building.h"
#include "host/machine_state.h"

namespace recomp {
namespace {

void draw_dib_open(CpuState& c) { finish_import(c, 0, new_guest_handle(c.machine->kernel32)); }

// Only the header and the bits count: the picture always goes to the top
// left of the screen, unscaled.
void draw_dib_draw(CpuState& c) {
  // A still picture is where the game waits for the player: the window menu
  // may open over it.
  c.machine->window.menu_pending_flag = true;
  const bool drawn = draw_dib_frame(c, stdcall_argument(c, 7), stdcall_argument(c, 8));
  finish_import(c, 13, drawn ? 1 : 0);
}

constexpr NameTableEntry table[] = {
    {"DrawDibOpen", draw_dib_open},
    {"DrawDibClose", constant_stub<1, 1>},
    {"DrawDibBegin", constant_stub<1, 8>},
    {"DrawDibDraw", draw_dib_draw},
};
constexpr auto names = names_of(table);

}  // namespace

HostFunction match_msvfw32_name(std::string_view name) { return find_named_handler(table, name); }
std::span<const std::string_view> msvfw32_function_names() { return names; }

}  // namespace recomp
