#include "host/video/screen_capture.h"

#include "cpu/cpu_state.h"
#include "host/machine_state.h"
#include "base/panic.h"

namespace recomp {

std::optional<RgbFrame> capture_game_frame(CpuState& c) {
  const MachineState& m = *c.machine;
  if (m.dib_picture) return rgb_frame_from_565(*m.dib_picture, 640, 480);
  panic("the runtime can't capture the game's DirectDraw or Glide frames yet");
}

std::optional<RgbFrame> capture_wide_frame(CpuState& c) {
  if (!c.machine->video) return std::nullopt;
  panic("the runtime can't capture the frame at the window's size yet");
}

std::optional<RgbFrame> read_gl_window(CpuState& c) {
  if (!window_drawn_with_opengl(*c.machine)) return std::nullopt;
  panic("the runtime can't read the OpenGL window back yet");
}

RgbFrame rgb_frame_from_565(std::span<const u16> pixels, u32 width, u32 height) {
  RgbFrame frame{width, height, std::vector<u8>(std::size_t{width} * height * 3)};
  const std::size_t count = std::min(pixels.size(), std::size_t{width} * height);
  for (std::size_t i = 0; i < count; ++i) {
    const u32 p = pixels[i];
    frame.pixels[3 * i] = static_cast<u8>((p >> 11) * 255 / 31);
    frame.pixels[3 * i + 1] = static_cast<u8>(((p >> 5) & 0x3F) * 255 / 63);
    frame.pixels[3 * i + 2] = static_cast<u8>((p & 0x1F) * 255 / 31);
  }
  return frame;
}

}  // namespace recomp
