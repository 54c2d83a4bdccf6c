/*
 * Reads the OpenGL window back after a mode check that also establishes that the video record
 * exists.
 */
#include "host/video/screen_capture.h"

#include "cpu/cpu_state.h"
#include "host/gl/presenter.h"
#include "host/machine_state.h"

namespace recomp {

std::optional<RgbFrame> read_gl_window(CpuState& c) {
  if (!window_drawn_with_opengl(*c.machine)) return std::nullopt;
  return read_gl_window_picture(*c.machine->video);
}

}  // namespace recomp
