// The automation script player: at every input poll of the game it runs the
// script's due steps (input, waits, pictures, checks, reports), and at every
// service point its watchdog looks for a Windows release that has stopped
// polling.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "cpu/types.h"
#include "host/script/rgb_frame.h"
#include "host/user32/windows/menu_state.h"

namespace recomp {

struct CpuState;
struct MachineState;

// Runs every script step that is due; may end the process (the quit steps
// with status 0, a failed check with status 3).
void step_automation_script(CpuState& c);

// The stall watchdog of a scripted Windows run: when no input poll came for
// 10 seconds, reports once where the game's code is.
void check_script_stall(CpuState& c);

// An input event of the script: applied to the shared key and button state
// and, unless the DOS release runs, queued for the game.
void push_script_input_message(MachineState& m, u32 message, u32 w_param, u32 l_param);

// One "menu " line per item, depth first, sub-items indented by two spaces a
// level deeper.
void print_menu_items(std::span<const MenuItem> items, unsigned depth);

// The share of pixels whose colour differs, 0 to 1; 1 when the sizes differ
// or the frames are empty.
double changed_fraction(const RgbFrame& a, const RgbFrame& b);

// The number of distinct colours of a frame, counted up to 256.
unsigned count_colours(const RgbFrame& frame);

// The DOS release's screen as a 640 x 480 frame, after a line describing it;
// none when it can't be shown yet.
std::optional<RgbFrame> capture_dos_frame(CpuState& c);

// The values of `dwords` dwords upward from ESP that lie in [base + 0x1000,
// base + span), as lowercase hexadecimal texts in stack order.
std::vector<std::string> collect_stack_code_addresses(CpuState& c, u32 base, u32 span, u32 dwords);

// The execution counters of the addresses g with base <= g < base + 0x1000000
// (32-bit arithmetic), ordered by address, each as (g - base + 0x400000, count).
std::vector<std::pair<u32, u64>> collect_hit_counts(const CpuState& c, u32 base);

}  // namespace recomp
