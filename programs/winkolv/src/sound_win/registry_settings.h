// The Windows release's settings in the registry: the loader that WinMain
// runs before it makes the window, the writer of all values and the writer
// of one value by its index.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The registry's value types and the parts of the key that the routines use.
inline constexpr u32 settings_hkey_local_machine = 0x80000002;
inline constexpr u32 settings_key_all_access = 0xF003F;
inline constexpr u32 settings_reg_binary = 3;
inline constexpr u32 settings_reg_dword = 4;
// The size that the loader gives the version record, and the offset of its
// platform id (0: Win32s).
inline constexpr u32 settings_version_record_size = 148;
inline constexpr u32 settings_version_platform_id = 16;
// The width of each folder text, its separator and its zero together.
inline constexpr u32 settings_folder_width = 256;
inline constexpr u32 settings_levels_reached_size = 100;
// The last index that the one-value writer's case table has.
inline constexpr u32 settings_last_value_index = 18;

void load_settings(CpuState& c);
void write_setting(CpuState& c);
void write_setting_value(CpuState& c);
void write_setting_value_tail(CpuState& c);

}  // namespace kolv
