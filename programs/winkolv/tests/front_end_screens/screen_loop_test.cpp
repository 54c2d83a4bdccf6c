// The DOS front end's set-up screens: the set-up and each frame as call
// logs, the exits with scripted pointer presses and keys, the press-state and
// blink stepping, and the link set-up screen's accept button.
#include <functional>
#include <map>
#include <vector>

#include "../core_services/release_harness.h"
#include "display_driver/driver.h"
#include "front_end_screens/screen_loop.h"

namespace kolv::testing {
namespace {

using L = Dos;

// Made-up addresses for the driver's entries. The table is pointed at them and stubs answer there,
// so driver calls appear in the same log as the others.
constexpr u32 slot_base = 0x00F00000;
constexpr u32 draw_image_slot = slot_base + slot::draw_image;
constexpr u32 page_control_slot = slot_base + 20;
constexpr u32 show_screen_slot = slot_base + slot::show_screen;

// A screen of our own: its routine and the routines it names.
constexpr recomp::Routine screen_routine{0x10f0000};
constexpr recomp::Routine save_routine{0x10f1000}, restore_routine{0x10f2000}, draw_routine{0x10f3000};
constexpr recomp::Routine after_draw_routine{0x10f4000}, after_exits_routine{0x10f5000};
constexpr u32 picture_name = 0x10fcd70, hotspot_list = 0x1128480;
constexpr u32 extra_byte = 0x11263ce;

// The state bytes the loop resets during set-up. The extra byte shows that the list given by the
// screen is followed, not just the two button states.
constexpr u32 cleared[] = {L::cancel_button_state.address, L::accept_button_state.address, extra_byte};
// The order is the order of testing, so quitting wins over a button that is due in the same frame.
constexpr ScreenExitTest link_options_exits[] = {ScreenExitTest::quit_keys, ScreenExitTest::cancel_button,
                                                 ScreenExitTest::accept_button};
constexpr ScreenExitTest serial_port_exits[] = {ScreenExitTest::escape, ScreenExitTest::quit_keys,
                                                ScreenExitTest::cancel_button, ScreenExitTest::accept_button};

// The hooks use two different call sites of the screen, so their return addresses are distinct.
// The result of the guest call is handed back to the loop.
bool call_after_draw(CpuState& c, const FrontEndScreen& s) {
  return recomp::call_guest(c, after_draw_routine, recomp::return_point(s.self, screen_site::first_own));
}
bool call_after_exits(CpuState& c, const FrontEndScreen& s) {
  return recomp::call_guest(c, after_exits_routine, recomp::return_point(s.self, screen_site::first_own + 1));
}

// Builds a screen whose exits, blink stepping and hooks can be varied. Null hooks stand for a
// screen without calls of its own.
FrontEndScreen screen_with(std::span<const ScreenExitTest> exits, bool blink, bool hooks) {
  return {.self = screen_routine,
          .picture_name = picture_name,
          .hotspot_list = hotspot_list,
          .save = save_routine,
          .restore = restore_routine,
          .draw = draw_routine,
          .cleared_bytes = cleared,
          .exit_tests = exits,
          .advances_blink_counter = blink,
          .after_draw = hooks ? &call_after_draw : nullptr,
          .after_failed_exits = hooks ? &call_after_exits : nullptr};
}

// The installed routine takes nothing but the CPU state, so the description of the screen is
// passed through this variable. It has to be set before the routine runs.
FrontEndScreen current_screen;
void run_current_screen(CpuState& c) {
  recomp::function_entry(c, current_screen.self);
  run_front_end_screen(c, current_screen);
}

// From this frame on the key stub answers 'q', so a screen that fails to end stops the test with a
// wrong frame count instead of looping for ever. This needs quit_keys in the exit list, as both
// lists have.
constexpr u32 frame_limit = 40;

// Runs the loop with stubbed calls and a script of presses and keys by frame number. The hot-spot
// stub counts the frames, and the key stub, called after it, uses the same number. The press and
// blink counters stay real.
class ScreenLoop : public ReleaseHarness<Dos> {
 public:
  void TestBody() override {}
  ScreenLoop() {
    set_dword(L::render_driver_table + 4 * slot::draw_image, draw_image_slot);
    set_dword(L::render_driver_table + 4 * 20, page_control_slot);
    set_dword(L::render_driver_table + 4 * slot::show_screen, show_screen_slot);
    for (u32 a : {draw_image_slot, page_control_slot, show_screen_slot}) t.stub(a, {.body = {}, .kept = kept_registers::none});
    for (recomp::Routine r : {L::fade_out_to_black, L::copy_page_through_driver,
                              L::fade_in_palette, L::set_hotspot_list, L::run_palette_fade_step, restore_routine, after_draw_routine, after_exits_routine})
      stub(r, {.body = {}, .kept = kept_registers::none});
    // The wait gives back every register but ECX, so the loop itself has to save CX around it.
    stub(L::wait_display_frames, {.body = {}, .kept = kept_registers::all & ~kept_registers::ecx});
    // Records both pointer flags at the moment of loading; later code turns the pointer on again,
    // so the final values would not show this.
    stub(L::load_lbm_picture, {.body =
                                          [this](CpuState&) {
                                            pointer_flags_at_load.push_back(get(L::pointer_enable_flag));
                                            pointer_flags_at_load.push_back(get(L::pointer_drawn_flag));
                                          },
                                      .kept = kept_registers::none});
    // CX as the snapshot leaves it, for the wait that keeps it.
    stub(save_routine, {.body = [](CpuState& c) { c.ecx = 0x1234ABCD; }, .kept = kept_registers::none});
    // Keeps the cancel button's state as each drawing sees it, which gives the sequence of looks a
    // player gets.
    stub(draw_routine, {.body = [this](CpuState&) { drawn_states.push_back(get(L::cancel_button_state)); },
                        .kept = kept_registers::none});
    // The hot spots of frame n act as the script says.
    stub(L::poll_hotspots, {.body =
                                [this](CpuState&) {
                                  // Counted before the lookup, so the first frame is number 1.
                                  ++frame;
                                  if (const auto it = presses.find(frame); it != presses.end()) it->second();
                                },
                            .kept = kept_registers::none});
    stub(L::read_key_dos, {.body =
                               [this](CpuState& c) {
                                 u32 key = 0;
                                 if (const auto it = keys.find(frame); it != keys.end()) key = it->second;
                                 if (frame >= frame_limit) key = 'q';
                                 // A key comes back in EAX with the carry flag set; a clear carry
                                 // means no key was waiting.
                                 c.eax = key;
                                 c.cf = key != 0;
                               },
                           .kept = kept_registers::none});
  }
  void run_screen(const FrontEndScreen& s) {
    current_screen = s;
    t.install(screen_routine.address, &run_current_screen);
    run(screen_routine);
  }
  // A press handler's work in frame n: state 2 when below 2 (signed).
  void press_at(u32 n, recomp::Global<u8> state) {
    // The handler already scripted for the frame is captured and run first, so two buttons can be
    // pressed in one frame. For a frame without one the captured function is empty, hence the test
    // before the call.
    presses[n] = [this, state, previous = presses[n]] {
      if (previous) previous();
      // A state of 2 or more is already being counted and is left alone. As a signed byte 200 is
      // -56, so it would be set to 2.
      if (static_cast<i8>(get(state)) < 2) put(state, 2);
    };
  }

  u32 frame = 0;
  std::map<u32, std::function<void()>> presses;
  std::map<u32, u32> keys;
  std::vector<u8> pointer_flags_at_load;
  std::vector<u8> drawn_states;
};

TEST(FrontEndScreenLoop, SetUpAndEachFrameAsACallLog) {
  ScreenLoop h;
  h.put(L::pointer_enable_flag, 1);
  h.put(L::pointer_drawn_flag, 1);
  // These flags and button states start nonzero so that the resets made by the set-up can be seen.
  h.put(L::text_entry_flag, 3);
  h.put(L::hotkeys_disabled_flag, 1);
  h.put(L::cancel_button_state, 9);
  h.put(L::accept_button_state, 1);
  h.set_byte(extra_byte, 4);
  h.put(L::screen_blink_counter, 14);
  h.put(L::screen_quit_flag, 0);
  h.keys[2] = 'Q';
  h.run_screen(screen_with(serial_port_exits, true, true));

  // The order within a frame matters: drawing comes before the counters, and the hot spots are
  // polled after them, so a press made in one frame is first drawn and counted in the next.
  const u32 frame_calls[] = {draw_routine.address,          after_draw_routine.address,
                             L::advance_press_counters.address, L::advance_blink_counter.address,
                             L::run_palette_fade_step.address, show_screen_slot,
                             L::poll_hotspots.address,         L::read_key_dos.address};
  std::vector<u32> expected{L::fade_out_to_black.address,    save_routine.address,
                            L::wait_display_frames.address,  page_control_slot,
                            L::load_lbm_picture.address,     draw_routine.address,
                            show_screen_slot,                L::copy_page_through_driver.address,
                            L::fade_in_palette.address,      L::set_hotspot_list.address};
  expected.insert(expected.end(), std::begin(frame_calls), std::end(frame_calls));
  expected.push_back(after_exits_routine.address);  // frame 1: no exit
  expected.insert(expected.end(), std::begin(frame_calls), std::end(frame_calls));
  expected.push_back(L::fade_out_to_black.address);  // frame 2: Q quits
  // The counters are the real routines; the rest are stubs.
  std::vector<u32> stubbed;
  // Routines that run for real leave no entry in the log, so they are taken out of the expected
  // list while the full list above still documents their place.
  for (u32 a : expected)
    if (a != L::advance_press_counters.address && a != L::advance_blink_counter.address) stubbed.push_back(a);
  EXPECT_EQ(h.calls(), stubbed);

  const auto& calls = h.t.calls();
  // The indexes follow the set-up's order: 0 fades out, 2 waits, 3 is the page control, 4 loads
  // the picture, 6 shows the screen, 8 fades in and 9 sets the hot spots.
  EXPECT_EQ(calls[0].eax, 0x300u);
  EXPECT_EQ(calls[2].ecx & 0xFFFF, 3u);
  EXPECT_EQ(calls[3].ecx & 0xFFFF, 0xABCDu);  // CX kept around the wait
  EXPECT_EQ(calls[4].edx, picture_name);
  // Both flags were 1 before the run, so the loop must turn the pointer off before it loads the
  // picture.
  EXPECT_EQ(h.pointer_flags_at_load, (std::vector<u8>{0, 0}));
  EXPECT_EQ(calls[6].eax & 0xFF, 0u);
  EXPECT_EQ(calls[8].esi, L::base_palette);
  EXPECT_EQ(calls[8].eax & 0xFFFF, 256u);
  EXPECT_EQ(calls[9].esi, hotspot_list);
  // Entry 0 is the set-up's showing, with 0 in AL; entry 1 is the first frame's, with 3 in EAX.
  EXPECT_EQ(h.calls_of(recomp::Routine{show_screen_slot})[1].eax, 3u);
  EXPECT_EQ(calls.back().eax, 0x300u);
  EXPECT_EQ(h.get(L::pointer_enable_flag), 1);
  EXPECT_EQ(h.get(L::pointer_image), 2776);
  EXPECT_EQ(h.get(L::text_entry_flag), 0);
  EXPECT_EQ(h.get(L::hotkeys_disabled_flag), 0);
  EXPECT_EQ(h.byte(extra_byte), 0);
  // The first drawing sees the old state, the frames the cleared one.
  EXPECT_EQ(h.drawn_states, (std::vector<u8>{9, 0, 0}));
  EXPECT_EQ(h.get(L::screen_blink_counter), 0);  // 14, 15, 0
  EXPECT_EQ(h.get(L::screen_quit_flag), 1);
  for (const StubCall& call : calls) {
    // Each logged call must return into the first 64 bytes of the screen's own routine, so every
    // call site is given relative to that routine.
    EXPECT_GT(call.return_address, screen_routine.address);
    EXPECT_LT(call.return_address, screen_routine.address + 64);
  }
}

TEST(FrontEndScreenLoop, KeysAndButtonsEndTheScreenInTheirOrder) {
  enum class Ends { quit, cancel, accept };
  struct Case {
    const char* name;
    bool serial_port;  // the exits with Esc first, else the link options screen's
    std::map<u32, u32> keys;
    std::vector<std::pair<u32, bool>> presses;  // frame, cancel (else accept)
    u32 last_frame;
    Ends end;
  };
  // A press in frame n sets the state to 2 after that frame's counting, so it reaches 6 in frame n
  // + 4: pressed in frame 2, the cancel button ends the screen in frame 6. With cancel and accept
  // both due, cancel is tested first.
  const Case cases[] = {
      {"q quits", false, {{3, 'q'}}, {}, 3, Ends::quit},
      {"Q quits", true, {{1, 'Q'}}, {}, 1, Ends::quit},
      {"Esc cancels on the serial port screen", true, {{2, 27}}, {}, 2, Ends::cancel},
      {"Esc does nothing on the link options screen", false, {{2, 27}, {5, 'q'}}, {}, 5, Ends::quit},
      {"other keys are dropped", true, {{1, 'x'}, {2, 'a'}, {3, 13}}, {{2, false}}, 6, Ends::accept},
      {"the cancel button at 6", false, {}, {{2, true}}, 6, Ends::cancel},
      {"the accept button at 6", true, {}, {{1, false}}, 5, Ends::accept},
      {"both at 6: cancel first", true, {}, {{3, true}, {3, false}}, 7, Ends::cancel},
      {"q in the frame the cancel button reaches 6", false, {{6, 'q'}}, {{2, true}}, 6, Ends::quit},
      {"a press that is being counted is not restarted", false, {}, {{2, true}, {4, true}}, 6, Ends::cancel},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ScreenLoop h;
    h.keys = k.keys;
    for (const auto& [frame, cancel] : k.presses)
      h.press_at(frame, cancel ? L::cancel_button_state : L::accept_button_state);
    h.put(L::screen_quit_flag, 0);
    h.run_screen(screen_with(k.serial_port ? std::span<const ScreenExitTest>(serial_port_exits)
                                           : std::span<const ScreenExitTest>(link_options_exits),
                             k.serial_port, false));
    // The keys are read once in each frame, before the exits are tested, so the number of reads is
    // the number of frames.
    EXPECT_EQ(h.calls_of(L::read_key_dos).size(), k.last_frame);
    EXPECT_EQ(h.get(L::screen_quit_flag), k.end == Ends::quit ? 1 : 0);
    const std::vector<u32> all = h.calls();
    // Cancelling restores the saved settings before the fade. Quitting and accepting go from the
    // last key read straight to the fade, so the changes stay.
    const std::vector<u32> tail(all.end() - 2, all.end());
    if (k.end == Ends::cancel) {
      EXPECT_EQ(tail, (std::vector<u32>{restore_routine.address, L::fade_out_to_black.address}));
    } else {
      EXPECT_EQ(tail, (std::vector<u32>{L::read_key_dos.address, L::fade_out_to_black.address}));
    }
    EXPECT_TRUE(h.calls_of(restore_routine).size() == (k.end == Ends::cancel ? 1u : 0u));
  }
}

TEST(FrontEndScreenLoop, APressShowsForFourFramesBeforeTheScreenEnds) {
  ScreenLoop h;
  h.press_at(3, L::cancel_button_state);
  h.run_screen(screen_with(link_options_exits, false, false));
  // The set-up's drawing, frames 1-3 idle, then states 2 to 5.
  EXPECT_EQ(h.drawn_states, (std::vector<u8>{0, 0, 0, 0, 2, 3, 4, 5}));
  // The press in frame 3 is drawn as 2 in frame 4. Frame 7 draws 5, then counts to 6 and ends the
  // screen, so 6 is never drawn.
  EXPECT_EQ(h.calls_of(L::read_key_dos).size(), 7u);
}

TEST(FrontEndScreenLoop, PressCountersCountFromTwoAndDropEverythingElse) {
  // The test is signed: 127 is still counted and becomes 128, which is -128 and drops to 0 the
  // next time. A 1 drops to 0 as well, so that state lasts just until the next count unless it is
  // set again.
  const std::pair<u8, u8> steps[] = {{0, 0}, {1, 0}, {2, 3}, {3, 4}, {5, 6}, {6, 7},
                                     {126, 127}, {127, 128}, {128, 0}, {200, 0}, {255, 0}};
  const recomp::Global<u8> states[] = {L::cancel_button_state, L::accept_button_state, L::modem_extra_button_state,
                                       L::more_button_state, L::link_settings_button_state, L::reply_button_state};
  for (const auto& [before, after] : steps) {
    SCOPED_TRACE(int(before));
    ScreenLoop h;
    for (recomp::Global<u8> s : states) h.put(s, before);
    // These bytes are not button states for this routine. The marker shows that it steps the
    // listed states one by one and doesn't sweep over a range.
    for (u32 a : {0x11263c4u, 0x11263c5u, 0x11263cdu}) h.set_byte(a, 0x55);
    h.t.poison_registers();
    const CpuState registers = h.t.c;
    h.run(L::advance_press_counters);
    for (recomp::Global<u8> s : states) EXPECT_EQ(h.get(s), after) << std::hex << s.address;
    for (u32 a : {0x11263c4u, 0x11263c5u, 0x11263cdu}) EXPECT_EQ(h.byte(a), 0x55);
    h.expect_registers_kept(registers);
  }
}

TEST(FrontEndScreenLoop, BlinkCounterRunsZeroToFifteen) {
  // The counter is increased and masked to four bits, not compared with 15: 0xF3 + 1 = 0xF4, which
  // leaves 4.
  const std::pair<u8, u8> steps[] = {{0, 1}, {7, 8}, {14, 15}, {15, 0}, {0xF3, 4}};
  for (const auto& [before, after] : steps) {
    ScreenLoop h;
    h.put(L::screen_blink_counter, before);
    h.run(L::advance_blink_counter);
    EXPECT_EQ(h.get(L::screen_blink_counter), after) << int(before);
  }
}

TEST(FrontEndScreenLoop, AcceptButtonDrawsItsFrameAndTheLookOfItsState) {
  struct Case {
    u8 state;
    std::vector<u32> images;
  };
  // The frame's two images come first in each state. State 0 adds nothing, 1 adds one pair and the
  // states from 2 up add another. 130 is drawn like a pressed button although the press counter
  // would drop it to 0.
  const Case cases[] = {
      {0, {6702, 6703}},
      {1, {6702, 6703, 6700, 6701}},
      {2, {6702, 6703, 6704, 6705}},
      {5, {6702, 6703, 6704, 6705}},
      {130, {6702, 6703, 6704, 6705}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.state));
    ScreenLoop h;
    h.put(L::accept_button_state, k.state);
    h.run(L::draw_accept_button);
    std::vector<u32> images;
    const auto draws = h.calls_of(recomp::Routine{draw_image_slot});
    for (std::size_t i = 0; i < draws.size(); ++i) {
      images.push_back(draws[i].ecx & 0xFFFF);
      // The images come in pairs, the left half at x = 168 and the right half at 288, so an even
      // index is a left half.
      EXPECT_EQ(draws[i].eax & 0xFFFF, i % 2 == 0 ? 168u : 288u);
      EXPECT_EQ(draws[i].ebx, 128u);
    }
    EXPECT_EQ(images, k.images);
  }
}

}  // namespace
}  // namespace kolv::testing
