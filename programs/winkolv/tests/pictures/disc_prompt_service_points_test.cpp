// The disc prompt's waits with the service points counted: the wait for the
// buttons' release (when it opens and after a retry) and the wait for an
// answer each pass the service point once per pass that goes on. Each visit
// is noted with the number of pointer polls made so far.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "../core_services/release_harness.h"
#include "display_driver/driver.h"

namespace kolv::testing {
namespace {

using L = Dos;

constexpr u32 slot_base = 0x00F00000;
constexpr u8 left_button = 1;

struct PointerState {
  u8 buttons;
  u16 x, y;
};

class DiscPromptServicePoints : public ReleaseHarness<Dos> {
 public:
  DiscPromptServicePoints() {
    for (const u32 k : {20u, u32{slot::begin_direct_drawing}}) {
      set_dword(L::render_driver_table + 4 * k, slot_base + k);
      t.stub(slot_base + k, {.kept = kept_registers::none});
    }
    stub(L::wait_display_frames, {.kept = kept_registers::all & ~kept_registers::ecx});
    for (recomp::Routine r : {L::fade_out_to_black, L::set_black_palette, L::prepare_vga_page_dos,
                              L::draw_prompt_buttons_up, L::draw_prompt_left_pressed, L::draw_prompt_right_pressed,
                              L::fatal_file_error_exit, L::show_disc_prompt_picture, L::switch_to_low_resolution})
      stub(r, {.kept = kept_registers::none});
    stub(L::show_prompt_panel_image);
    stub(L::probe_game_disc_dos);
    stub(L::read_mouse_state, {.body =
                                   [this](CpuState&) {
                                     ++polls;
                                     PointerState s{0, 0, 0};
                                     if (!pointer.empty()) {
                                       s = pointer.front();
                                       pointer.pop_front();
                                     }
                                     put(L::mouse_buttons, s.buttons);
                                     put(L::mouse_x, s.x);
                                     put(L::mouse_y, s.y);
                                   },
                               .kept = kept_registers::none});
    // A script run out answers Escape, so that a prompt that misses its
    // answer still ends.
    stub(L::take_key_press, {.body =
                                 [this](CpuState& c) {
                                   c.eax = keys.empty() ? 27 : keys.front();
                                   if (!keys.empty()) keys.pop_front();
                                   c.cf = c.eax != 0;
                                 },
                             .kept = kept_registers::none});
    put(L::game_sound_started, 1);
    put(L::devices_ready_flag, 1);
    put(L::picture_screen_no_fade_flag, 1);
  }
  // Runs the prompt; the visits by the polls made before them.
  std::map<u32, std::size_t> run_counting() {
    std::map<u32, std::size_t> v;
    polls = 0;
    t.count_service_points([this, &v](CpuState&) { ++v[polls]; });
    t.run(L::prompt_for_game_disc.address);
    t.stop_counting_service_points();
    return v;
  }

  u32 polls = 0;
  std::deque<PointerState> pointer;
  std::deque<u32> keys;  // 0: no key waiting
};

TEST_F(DiscPromptServicePoints, EachWaitPassesItOncePerPassThatGoesOn) {
  const PointerState none{0, 0, 0}, held{left_button, 170, 115}, retry{left_button, 162, 111},
      quit{left_button, 110, 118};
  struct Case {
    const char* name;
    std::deque<PointerState> pointer;
    std::deque<u32> keys;
    std::map<u32, std::size_t> visits;  // by polls made, the last poll's left out
  };
  const Case cases[] = {
      {"quit at once", {none, quit}, {}, {}},
      {"retry by key at once", {none, none, none}, {13}, {}},
      // Released after one pass; no answer on the next; a retry click, held
      // for one pass after the pressed button shows.
      {"a held button, a pass without answer, a held retry", {held, none, none, retry, held, none}, {0},
       {{1, 1}, {3, 1}, {5, 1}}},
      {"held for three passes, then a key", {held, held, held, none, none, none}, {111}, {{1, 1}, {2, 1}, {3, 1}}},
      {"three passes without answer, then quit", {none, none, none, none, quit}, {0, 0, 0}, {{2, 1}, {3, 1}, {4, 1}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    t.forget_calls();
    t.c.esp = recomp::testing::initial_stack_pointer;
    pointer = k.pointer;
    keys = k.keys;
    std::map<u32, std::size_t> v = run_counting();
    EXPECT_TRUE(pointer.empty());
    // What runs before the first poll (the pointer's and the panel's set-up)
    // and after the last isn't a wait.
    v.erase(0);
    v.erase(polls);
    EXPECT_EQ(v, k.visits);
  }
}

}  // namespace
}  // namespace kolv::testing
