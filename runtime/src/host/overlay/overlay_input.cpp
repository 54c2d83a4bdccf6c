/*
 * Tracks which presses belong to an overlay, keeps other events for later and moves the video
 * record between the machine and the overlay. Events are stored as raw bytes and replayed in order
 * through handle_host_event. OverlayVideo empties machine.video while it holds the record, and
 * puts it back for the length of a lend.
 */
#include "host/overlay/overlay_input.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cpu/cpu_state.h"
#include "host/machine_state.h"
#include "host/video/host_input.h"

namespace recomp {

// Shifting a u32 by 32 or more is undefined, so such buttons get no bit and take_button returns
// false.
u32 button_bit(u8 button) { return button < 32 ? u32{1} << button : 0; }

bool take_button(u32& mask, u8 button) {
  const u32 bit = button_bit(button);
  if ((mask & bit) == 0) return false;
  mask &= ~bit;
  return true;
}

bool take_pressed_key(std::vector<u32>& keys, u32 key) {
  const auto found = std::find(keys.begin(), keys.end(), key);
  if (found == keys.end()) return false;
  keys.erase(found);
  return true;
}

void end_for_closed_window() {
  // _Exit runs no destructors or exit handlers and need not flush streams.
  std::fflush(stdout);
  std::_Exit(0);
}

HeldHostEvent hold_event(const sdl3::Event& event) {
  HeldHostEvent held;
  static_assert(sizeof held.bytes == sizeof event);
  std::memcpy(held.bytes.data(), &event, sizeof event);
  return held;
}

void hand_back_events(CpuState& c, const std::vector<HeldHostEvent>& events) {
  for (const HeldHostEvent& held : events) {
    sdl3::Event event;
    std::memcpy(&event, held.bytes.data(), sizeof event);
    handle_host_event(c, event);
  }
}

OverlayVideo::OverlayVideo(MachineState& machine) : machine_(machine), video_(std::move(*machine.video)) {
  // A moved-from optional still counts as filled; the reset makes it empty.
  machine_.video.reset();
}

OverlayVideo::~OverlayVideo() { give_back(); }

void OverlayVideo::lend(CpuState& c, const sdl3::Event& event) {
  machine_.video = std::move(video_);
  handle_host_event(c, event);
  video_ = std::move(*machine_.video);
  machine_.video.reset();
}

void OverlayVideo::give_back() {
  // Keeps the destructor from moving the record a second time after an explicit give_back.
  if (!out_) return;
  machine_.video = std::move(video_);
  out_ = false;
}

}  // namespace recomp
