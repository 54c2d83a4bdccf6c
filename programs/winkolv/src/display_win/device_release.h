// Releasing the DirectX devices when the window closes or a session ends,
// and suspending and restoring them when the application loses and regains
// the foreground.
#pragma once

#include "layout/layout.h"

namespace kolv {

void release_directx_objects(CpuState& c);
void close_directx_devices(CpuState& c);
void release_directx_devices(CpuState& c);
void suspend_directx_devices(CpuState& c);
void clear_display_suspension(CpuState& c);
void restore_directx_devices(CpuState& c);

}  // namespace kolv
