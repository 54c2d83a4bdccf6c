// The input side of the modal overlays: the keys and buttons they answer,
// the bookkeeping of presses made while an overlay is open (a release without
// its press belongs to the game and is handed back to it afterwards), and the
// game window's record taken out of the machine state while the overlay's
// loop runs.
#pragma once

#include <vector>

#include "cpu/types.h"
#include "host/dialog_box/panel_layout.h"
#include "host/video/host_video.h"

namespace recomp {

struct CpuState;
struct MachineState;

inline constexpr u32 overlay_key_return = 13;
inline constexpr u32 overlay_key_escape = 27;
inline constexpr u32 overlay_key_space = 32;
inline constexpr u32 overlay_key_right = 0x4000004F;
inline constexpr u32 overlay_key_left = 0x40000050;
inline constexpr u32 overlay_key_down = 0x40000051;
inline constexpr u32 overlay_key_up = 0x40000052;
inline constexpr u32 overlay_key_keypad_enter = 0x40000058;

inline constexpr u8 overlay_button_left = 1;
inline constexpr u8 overlay_button_right = 3;

inline constexpr u8 pad_south = 0;
inline constexpr u8 pad_east = 1;
inline constexpr u8 pad_start = 6;
inline constexpr u8 pad_dpad_up = 11;
inline constexpr u8 pad_dpad_down = 12;
inline constexpr u8 pad_dpad_left = 13;
inline constexpr u8 pad_dpad_right = 14;

// Bit n of a button mask; none for buttons past 31.
u32 button_bit(u8 button);

// Clears the button's bit; false when it wasn't set.
bool take_button(u32& mask, u8 button);

// Removes the key from the list; false when it wasn't there.
bool take_pressed_key(std::vector<u32>& keys, u32 key);

// The window was closed while an overlay was open: the process ends with
// status 0.
[[noreturn]] void end_for_closed_window();

HeldHostEvent hold_event(const sdl3::Event& event);

// Hands the held events, in order, to the game's input handling.
void hand_back_events(CpuState& c, const std::vector<HeldHostEvent>& events);

// The game window's record, out of the machine state from construction until
// give_back (or destruction).
class OverlayVideo {
 public:
  explicit OverlayVideo(MachineState& machine);
  ~OverlayVideo();
  OverlayVideo(const OverlayVideo&) = delete;
  OverlayVideo& operator=(const OverlayVideo&) = delete;

  HostVideo& get() { return video_; }
  // Puts the record back for the event's handling by the game's input (the
  // runtime's hotkeys), then takes it out again.
  void lend(CpuState& c, const sdl3::Event& event);
  void give_back();

 private:
  MachineState& machine_;
  HostVideo video_;
  bool out_ = true;
};

}  // namespace recomp
