/*
 * Shows how far a long piece of work has come and lets the player stop it, with no thread or event
 * loop of its own: the work calls back, and the drawing and the questions also take the pending
 * input. The callbacks share one ProgressScreen and move it between a bar and a notice that
 * another copy is at work. Stopping is only a request, which the work learns of when it asks.
 */
#include "host/launcher/launcher_progress.h"

#include <algorithm>

#include "host/launcher/launcher_keys.h"
#include "host/launcher/launcher_rows.h"
#include "host/launcher/settings.h"

namespace recomp {
namespace {

// Takes every pending event; only the requests to stop count.
void take_pending_input(ProgressScreen& screen) {
  const LauncherWindow& window = *screen.window;
  while (window.f.poll_event(&screen.event)) {
    const sdl3::Event& e = screen.event;
    // Quitting also cancels, but sets a second flag that tells it apart from Escape or the pad's
    // button. Neither flag is cleared here.
    if (e.type == sdl3::event::quit) {
      screen.cancel_requested = true;
      screen.quit_requested = true;
    } else if ((e.type == sdl3::event::key_down && e.key.key == key_escape) ||
               (e.type == sdl3::event::gamepad_button_down && e.gbutton.button == pad_east)) {
      screen.cancel_requested = true;
    }
  }
}

}  // namespace

// Rounded down: 199 of 200 gives 99. A total of 0 counts as 1, which avoids dividing by zero.
u64 progress_percent(u64 done, u64 total) { return done * 100 / std::max<u64>(total, 1); }

void draw_progress(ProgressScreen& screen, u64 done, u64 total) {
  const u64 percent = progress_percent(done, total);
  take_pending_input(screen);
  screen.waiting = false;
  // Input was taken above, so Escape is noticed even when nothing is redrawn. Reports of 0 to
  // 10,000 out of 10,000 draw 101 times, not 10,001.
  if (percent == screen.last_percent) return;
  screen.last_percent = percent;

  const LauncherWindow& window = *screen.window;
  const LauncherStyle style = launcher_style();
  draw_launcher_background(window);
  draw_launcher_header(window, upper_case(screen.description->title), screen.description->version);
  const std::string line = screen.label + ": " + std::to_string(percent) + "%";
  draw_launcher_text(window, line, style.text, centred_text_x(line), 108);
  fill_launcher_rect(window, {12, 124, 296, 10}, style.panel);
  fill_launcher_rect(window, {12, 124, static_cast<float>(percent) * 296.0f / 100.0f, 10}, style.border);
  const std::string_view help = screen.cancel_requested ? "Stopping..." : "Esc to cancel";
  draw_launcher_text(window, help, style.dim, centred_text_x(help), 214);
  window.f.render_present(window.renderer);
}

void draw_waiting(ProgressScreen& screen, const std::filesystem::path& target) {
  take_pending_input(screen);
  screen.waiting = true;
  screen.waited_for = target;
  screen.last_percent = std::numeric_limits<u64>::max();  // the bar is drawn anew once the work goes on

  const LauncherWindow& window = *screen.window;
  const LauncherStyle style = launcher_style();
  draw_launcher_background(window);
  draw_launcher_header(window, upper_case(screen.description->title), screen.description->version);
  const std::string first = "Another copy of " + std::string(screen.description->title) + " is";
  constexpr std::string_view second = "preparing the game in";
  draw_launcher_text(window, first, style.text, centred_text_x(first), 84);
  draw_launcher_text(window, second, style.text, centred_text_x(second), 96);
  constexpr float small = 0.75f;
  const std::vector<std::string> lines = folder_path_lines(absolute_display_path(target));
  // The scale applies to positions too, so they are divided by it: x is passed as 21.33 and lands
  // at 16. It must go back to 1 before the next text.
  window.f.set_render_scale(window.renderer, small, small);
  for (std::size_t i = 0; i < lines.size(); ++i)
    draw_launcher_text(window, lines[i], style.value, 16 / small, (112 + 8 * static_cast<float>(i)) / small);
  window.f.set_render_scale(window.renderer, 1, 1);
  constexpr std::string_view waiting = "Waiting for it to finish";
  draw_launcher_text(window, waiting, style.text, centred_text_x(waiting), 140);
  // Escape ends only this copy's wait; the other copy goes on.
  constexpr std::string_view help = "Esc to stop waiting";
  draw_launcher_text(window, help, style.dim, centred_text_x(help), 214);
  window.f.render_present(window.renderer);
}

bool progress_cancelled(ProgressScreen& screen) {
  take_pending_input(screen);
  return screen.cancel_requested;
}

// The callbacks hold a reference to the screen, so it must outlive them.
UnpackProgress progress_callbacks(ProgressScreen& screen) {
  return {.report = [&screen](u64 done, u64 total) { draw_progress(screen, done, total); },
          .cancelled =
              [&screen] {
                // Asked first when the work begins: the screen shows from then on.
                if (screen.waiting || screen.last_percent != std::numeric_limits<u64>::max())
                  return progress_cancelled(screen);
                // Drawing 0 of 1 moves last_percent off its largest value, so later questions only
                // take input. The waiting test above keeps this bar from painting over the notice.
                draw_progress(screen, 0, 1);
                return screen.cancel_requested;
              },
          .waiting =
              [&screen](const std::filesystem::path& target, bool waiting) {
                if (waiting) draw_waiting(screen, target);
                else screen.waiting = false;  // the work goes on: its first question shows 0%
              }};
}

}  // namespace recomp
