// The one place where the game window is served: the host's events are
// drained into the game's input, and the frame that is due is shown with the
// frame counter on top. Every point where the game hands control to the host
// calls it: the message checks, DirectDraw's Flip, Glide's buffer swap,
// DirectInput's device reads.
#pragma once

#include <chrono>
#include <vector>

#include "cpu/types.h"
#include "host/video/sdl_video.h"

namespace recomp {

struct CpuState;
struct HostVideo;
struct MachineState;

// What the presentation counts and sums up, read and reset by the script's
// fps step. The time spent asleep is the machine's `idle_seconds`; the count
// of 2D frames is DirectDraw's flip counter.
struct PresentationStatistics {
  u64 glide_swaps = 0;                    // counted while Glide output is open
  double drawing_seconds = 0.0;           // drawing 3D frames
  double two_d_seconds = 0.0;             // on 2D content
  double two_d_locks = 0.0;               // 2D surface locks
  double longest_frame_seconds = 0.0;
  double presenting_seconds = 0.0;        // putting frames on screen
  std::vector<float> frame_intervals_ms;  // paced frame times while a script has steps left
};

// Drains SDL's events into the game's input and shows a frame when one is
// due: a new guest frame (Glide's, from its opening on), or, without Glide, a
// refresh when the game drew nothing for 50 ms. Does nothing without a game
// window, except that a stop asked for by SIGINT or SIGTERM ends the program
// here, with or without one: the game's files closed, status 128 + signal.
void present_and_pump_events(CpuState& c);

// The display's frame period: 1 / its refresh rate, or 16,667,000 ns when it
// gives none below 24 Hz.
std::chrono::nanoseconds display_frame_period(const HostVideo& video);

// The frame counter over the picture, with the renderer of the record: the
// rate, average and longest frame, the time one presentation takes and a
// graph of the recent frame times.
void draw_frame_stats(const HostVideo& video);

// A window event's pointer position (and motion) in the 640 x 480 picture's
// terms: SDL's render coordinates with processor drawing, else the window's
// size fitted to 4:3. Other events stay as they are.
void event_to_picture(const HostVideo& video, sdl3::Event& event);

// Whether the game window is drawn with OpenGL.
bool window_drawn_with_opengl(const MachineState& m);

// Whether Glide output is open.
bool glide_output_open(const MachineState& m);

}  // namespace recomp
