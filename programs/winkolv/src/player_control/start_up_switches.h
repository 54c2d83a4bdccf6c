// The DOS release's start-up switches and its choice of the detail level.
#pragma once

#include "layout/layout.h"

namespace kolv {

// DOS release only.
void read_language_switches(CpuState& c);
void find_text_in_command_line(CpuState& c);
void apply_pointer_off_switch(CpuState& c);
void apply_cd_drive_switch(CpuState& c);
void apply_sound_path_switch(CpuState& c);
void apply_session_option_switch(CpuState& c);
void apply_no_intro_switch(CpuState& c);
void apply_detail_switch(CpuState& c);
void apply_character_map_switch(CpuState& c);
void choose_detail_level(CpuState& c);

}  // namespace kolv
