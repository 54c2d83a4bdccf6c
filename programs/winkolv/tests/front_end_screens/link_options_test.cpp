// The DOS link options screen: its set-up and frames as call logs, its exits
// (Cancel puts the snapshot back, Quit and Accept keep the changes, Esc does
// nothing), its drawing per look byte; and the controls: the number's
// arrows over both releases, the choice's switch.
#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include "../core_services/release_harness.h"
#include "front_end_screens/link_screen.h"

namespace kolv::testing {
namespace {

constexpr u32 slot_base = 0x00F00000;
constexpr u32 draw_image_slot = slot_base + slot::draw_image;
constexpr u32 page_control_slot = slot_base + 20;
constexpr u32 show_screen_slot = slot_base + slot::show_screen;
// Ends a run whose expected exit never comes: from this frame on each key read gives q, so the
// test fails on its frame count instead of looping for ever.
constexpr u32 frame_limit = 40;

using Image = std::tuple<u32, u32, u32>;
using Text = std::tuple<u32, u32, u32, bool>;  // address, x, y, plain

// Runs the screen against stubs, with the hotspot poll as its clock. Each poll starts a new frame
// number and carries out that frame's press; the key reads that follow look up the same number in
// keys. What was drawn is taken afterwards from the registers in the call log.
class LinkOptions : public ReleaseHarness<Dos> {
 public:
  using L = Dos;
  void TestBody() override {}
  LinkOptions() {
    // The screen reaches the driver through a table of 4-byte entries, so each slot used here is
    // pointed at an address that carries a stub.
    set_dword(L::render_driver_table + 4 * slot::draw_image, draw_image_slot);
    set_dword(L::render_driver_table + 4 * 20, page_control_slot);
    set_dword(L::render_driver_table + 4 * slot::show_screen, show_screen_slot);
    for (u32 a : {draw_image_slot, page_control_slot, show_screen_slot})
      t.stub(a, {.body = {}, .kept = kept_registers::none});
    for (recomp::Routine r : {L::fade_out_to_black, L::copy_page_through_driver, L::fade_in_palette,
                              L::set_hotspot_list, L::run_palette_fade_step, L::load_lbm_picture})
      stub(r, {.body = {}, .kept = kept_registers::none});
    // ECX is the one register this stub does not promise to keep, so a caller that relied on it
    // across the wait would show up.
    stub(L::wait_display_frames, {.body = {}, .kept = kept_registers::all & ~kept_registers::ecx});
    for (bool plain : {true, false})
      stub(plain ? L::draw_text_plain : L::draw_text_accent,
           {.body = {}, .kept = kept_registers::none});
    stub(L::poll_hotspots, {.body =
                                [this](CpuState&) {
                                  // The count goes up before the look-up, so presses[1] runs
                                  // inside the first poll. Its changes come after that frame's
                                  // drawing and are first drawn in frame 2.
                                  ++frame;
                                  if (const auto it = presses.find(frame); it != presses.end()) it->second();
                                },
                            .kept = kept_registers::none});
    // The frame's key, then the dropped one.
    stub(L::read_key_dos, {.body =
                               [this](CpuState& c) {
                                 // A frame that does not exit reads twice, so odd reads are the
                                 // frame's own key and even ones the key to be dropped. A change
                                 // in the number of reads per frame would shift this pairing for
                                 // the later frames.
                                 ++key_reads;
                                 u32 key = 0;
                                 if (const auto it = keys.find(frame); it != keys.end() && key_reads % 2 == 1)
                                   key = it->second;
                                 if (frame >= frame_limit) key = 'q';
                                 c.eax = key;
                                 // Carry tells the caller that a key was there; with no key, EAX
                                 // is zero and carry is clear.
                                 c.cf = key != 0;
                               },
                           .kept = kept_registers::none});
  }
  // The drawing as a recording stub: the look bytes it saw.
  void stub_drawing() {
    // The looks have to be copied during the call, because the screen clears them after each
    // drawing and a test that read them later would find zeros.
    stub(L::draw_link_options_screen,
         {.body = [this](CpuState&) { looks_drawn.push_back({get(L::number_arrow_state), get(L::choice_state)}); },
          .kept = kept_registers::none});
  }
  std::vector<Image> images() const {
    std::vector<Image> out;
    // The image number is the low word of ECX, x the low word of EAX and y the whole of EBX. The
    // high words are masked off because they are not part of the value compared.
    for (const StubCall& s : t.calls())
      if (s.address == draw_image_slot) out.emplace_back(s.ecx & 0xFFFF, s.eax & 0xFFFF, s.ebx);
    return out;
  }

  u32 frame = 0, key_reads = 0;
  std::map<u32, std::function<void()>> presses;
  std::map<u32, u32> keys;
  std::vector<std::pair<u8, u8>> looks_drawn;
  // The texts drawn, from the registers at the calls.
  std::vector<Text> texts() const {
    // Both text routines go into one list, which keeps the order of drawing between them; the last
    // field tells which of the two was called.
    std::vector<Text> out;
    for (const StubCall& s : t.calls())
      if (s.address == Dos::draw_text_plain.address || s.address == Dos::draw_text_accent.address)
        out.emplace_back(s.esi, s.eax & 0xFFFF, s.ebx, s.address == Dos::draw_text_plain.address);
    return out;
  }
};

TEST(LinkOptionsScreen, SetUpAndFramesAsACallLog) {
  using L = Dos;
  LinkOptions h;
  h.stub_drawing();
  // Four different non-zero looks left over from before, to show what the set-up drawing sees and
  // that the start clears each of them.
  h.put(L::number_arrow_state, 5);
  h.put(L::choice_state, 4);
  h.put(L::cancel_button_state, 3);
  h.put(L::accept_button_state, 1);
  // Set in the poll of frame 1, these two looks appear as the third recorded pair, {2, 1}, which
  // is the drawing of frame 2.
  h.presses[1] = [&h] {
    h.put(L::number_arrow_state, 2);
    h.put(L::choice_state, 1);
  };
  h.keys[2] = 'q';
  h.run(L::run_link_options_screen);

  // One frame up to its first key read. A frame that goes on adds a second read; the frame that
  // takes q goes straight to the fade out.
  const std::vector<u32> frame{L::draw_link_options_screen.address, L::run_palette_fade_step.address,
                               show_screen_slot, L::poll_hotspots.address, L::read_key_dos.address};
  std::vector<u32> expected{L::fade_out_to_black.address,       L::wait_display_frames.address,
                            page_control_slot,                  L::load_lbm_picture.address,
                            L::draw_link_options_screen.address, show_screen_slot,
                            L::copy_page_through_driver.address, L::fade_in_palette.address,
                            L::set_hotspot_list.address};
  expected.insert(expected.end(), frame.begin(), frame.end());
  expected.push_back(L::read_key_dos.address);  // frame 1: no exit, one key dropped
  expected.insert(expected.end(), frame.begin(), frame.end());
  expected.push_back(L::fade_out_to_black.address);  // frame 2: q quits
  EXPECT_EQ(h.calls(), expected);
  EXPECT_EQ(h.calls_of(L::load_lbm_picture)[0].edx, L::link_options_picture_name);
  EXPECT_EQ(h.calls_of(L::set_hotspot_list)[0].esi, L::link_options_hotspots);
  // The first drawing sees the old looks, then they are cleared at the start
  // and after every drawing.
  EXPECT_EQ(h.looks_drawn, (std::vector<std::pair<u8, u8>>{{5, 4}, {0, 0}, {2, 1}}));
  EXPECT_EQ(h.get(L::number_arrow_state), 0);
  EXPECT_EQ(h.get(L::choice_state), 0);
  EXPECT_EQ(h.get(L::cancel_button_state), 0);
  EXPECT_EQ(h.get(L::accept_button_state), 0);
  EXPECT_EQ(h.get(L::screen_quit_flag), 1);
  for (const StubCall& call : h.t.calls()) {
    // The return addresses lie within 64 bytes after the screen's entry, so each call is made as
    // if from the screen's own code.
    EXPECT_GT(call.return_address, L::run_link_options_screen.address);
    EXPECT_LT(call.return_address, L::run_link_options_screen.address + 64);
  }
}

TEST(LinkOptionsScreen, OnlyCancelPutsTheSnapshotBack) {
  using L = Dos;
  enum class Ends { quit, cancel, accept };
  struct Case {
    const char* name;
    std::map<u32, u32> keys;
    bool cancel_press, accept_press;  // in frame 2
    Ends end;
    u32 last_frame;
  };
  // Esc is given in frame 2 and q in frame 4: a last frame of 4 proves that Esc did not end the
  // screen. A button pressed in frame 2 ends it in frame 6, four frames later.
  const Case cases[] = {
      {"q quits", {{3, 'q'}}, false, false, Ends::quit, 3},
      {"Q quits", {{2, 'Q'}}, false, false, Ends::quit, 2},
      {"Esc does nothing", {{2, 27}, {4, 'q'}}, false, false, Ends::quit, 4},
      {"the cancel button", {}, true, false, Ends::cancel, 6},
      {"the accept button", {}, false, true, Ends::accept, 6},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    LinkOptions h;
    h.stub_drawing();
    // The snapshot has one byte for the number, so 0x0107 is kept as 7, and Cancel brings back 7
    // and not 0x0107.
    h.put(L::link_number_setting, 0x0107);  // restored from its low byte
    h.put(L::link_sub_choice, 0);
    h.put(L::screen_quit_flag, 0);
    h.keys = k.keys;
    // The changes come in frame 1, after the snapshot was taken on entry, so the two sets of
    // values can be told apart at the end.
    h.presses[1] = [&h] {
      h.put(L::link_number_setting, 12);
      h.put(L::link_sub_choice, 1);
    };
    h.presses[2] = [&h, &k] {
      if (k.cancel_press) h.put(L::cancel_button_state, 2);
      if (k.accept_press) h.put(L::accept_button_state, 2);
    };
    h.run(L::run_link_options_screen);
    EXPECT_EQ(h.frame, k.last_frame);
    EXPECT_EQ(h.get(L::screen_quit_flag), k.end == Ends::quit ? 1 : 0);
    EXPECT_EQ(h.get(L::link_number_setting), k.end == Ends::cancel ? 7 : 12);
    EXPECT_EQ(h.get(L::link_sub_choice), k.end == Ends::cancel ? 0 : 1);
    // Byte 0 holds the sub-choice and byte 1 the number. They keep the entry values in each
    // ending, including those that leave the new settings in place.
    EXPECT_EQ(h.byte(L::link_options_snapshot), 0);
    EXPECT_EQ(h.byte(L::link_options_snapshot + 1), 7);
  }
}

TEST(LinkOptionsScreen, TheDrawingFollowsTheLooks) {
  using L = Dos;
  // The seven images drawn whatever the looks are. The extra ones of a case follow them, some at
  // the same positions, so the order is part of the check.
  const std::vector<Image> frame{{6659, 32, 40},   {6672, 16, 112}, {6673, 136, 112}, {6654, 160, 112},
                                 {6655, 280, 112}, {6668, 248, 56}, {6656, 208, 71}};
  struct Case {
    const char* name;
    u8 arrows, choice, cancel, accept, sub_choice;
    u16 number;
    std::vector<Image> extra;
    const char* number_text;
  };
  // A non-zero arrow look adds three base images, and 2 or 3 adds one arrow to them; 4 adds no
  // arrow. For either button, 1 adds one image, while other non-zero values such as 2, 6 and 200
  // add a pair. The choice look adds no image and changes its text alone.
  const Case cases[] = {
      {"idle", 0, 0, 0, 0, 0, 7, {}, "07"},
      {"pointer over the number: the arrows' base look only",
       1, 0, 0, 0, 1, 15, {{6661, 32, 40}, {6662, 152, 40}, {6665, 248, 64}}, "15"},
      {"up arrow", 2, 1, 1, 1, 0, 0, {{6661, 32, 40}, {6662, 152, 40}, {6665, 248, 64}, {6666, 272, 72},
                                      {6669, 16, 112}, {6674, 160, 112}}, "00"},
      {"down arrow, pressed buttons",
       3, 3, 2, 200, 1, 9,
       {{6661, 32, 40}, {6662, 152, 40}, {6665, 248, 64}, {6667, 264, 72},
        {6670, 16, 112}, {6671, 136, 112}, {6675, 160, 112}, {6676, 280, 112}}, "09"},
      {"another look value", 4, 0, 6, 0, 0, 3,
       {{6661, 32, 40}, {6662, 152, 40}, {6665, 248, 64}, {6670, 16, 112}, {6671, 136, 112}}, "03"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    LinkOptions h;
    h.put(L::number_arrow_state, k.arrows);
    h.put(L::choice_state, k.choice);
    h.put(L::cancel_button_state, k.cancel);
    h.put(L::accept_button_state, k.accept);
    h.put(L::link_sub_choice, k.sub_choice);
    h.put(L::link_number_setting, k.number);
    h.put(L::choice_text_a, 0x1230000);
    h.put(L::choice_text_b, 0x1231000);
    h.run(L::draw_link_options_screen);
    std::vector<Image> expected = frame;
    expected.insert(expected.end(), k.extra.begin(), k.extra.end());
    EXPECT_EQ(h.images(), expected);
    // A text goes through the plain routine when its look is non-zero and through the accent one
    // at zero. The sub-choice picks which of the two text pointers is followed.
    EXPECT_EQ(h.texts(), (std::vector<Text>{{L::number_text, 221, 74, k.arrows != 0},
                                          {k.sub_choice == 0 ? 0x1230000u : 0x1231000u, 215, 91, k.choice != 0}}));
    // Two digits with a leading zero, then a closing zero byte: 7 gives "07" and 15 gives "15".
    EXPECT_EQ(h.byte(L::number_text), k.number_text[0]);
    EXPECT_EQ(h.byte(L::number_text + 1), k.number_text[1]);
    EXPECT_EQ(h.byte(L::number_text + 2), 0);
  }
}

template <class L>
class LinkNumberTest : public ::testing::Test {};
TYPED_TEST_SUITE(LinkNumberTest, Releases);

template <class L>
class NumberArrows : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  // Both sides of this conditional are compiled for each release, so Dos and Win must each declare
  // both names. The same holds for the conditionals in the constructor.
  static constexpr recomp::Routine play = L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win;
  NumberArrows() {
    this->stub(L::is_dos ? L::stop_all_sound_effects_dos : L::stop_all_sound_effects_win,
               {.body = {}, .kept = kept_registers::none});
    this->stub(play, {.body = [](CpuState& c) { c.eax = 1; }, .kept = kept_registers::none});
    this->stub(L::is_dos ? L::set_sound_effect_pan_dos : L::empty_hook,
               {.body = {}, .kept = L::is_dos ? kept_registers::none : kept_registers::all});
  }
  std::vector<u32> started() const {
    std::vector<u32> out;
    // The DOS routine gets the effect number in EAX, the Windows one as its first argument.
    for (const StubCall& s : this->calls_of(play)) out.push_back(L::is_dos ? s.eax : s.arguments[0]);
    return out;
  }
};

TYPED_TEST(LinkNumberTest, TheArrowsStepTheNumberWithinZeroToFifteen) {
  using L = TypeParam;
  struct Case {
    bool up;
    u16 before, after;
    u16 sounds_on;
    u8 connected;
  };
  // The step is taken first and then cut to four bits: 0 - 1 gives 15, 15 + 1 gives 0, 20 - 1 = 19
  // gives 3 and 20 + 1 = 21 gives 5. A setting that starts out of range is thus back in range
  // after one step. A connected flag of 1 or 255 blocks the arrows alike.
  const Case cases[] = {
      {false, 0, 15, 1, 0}, {true, 15, 0, 1, 0}, {false, 20, 3, 1, 0}, {true, 20, 5, 1, 0},
      {true, 7, 8, 1, 0},   {true, 7, 8, 0, 0},  {false, 7, 7, 1, 1},  {true, 7, 7, 1, 255},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << (k.up ? "up " : "down ") << k.before << " sounds " << k.sounds_on
                                      << " connected " << int(k.connected));
    NumberArrows<L> h;
    h.put(L::menu_sounds_on, k.sounds_on);
    h.put(L::link_connected_flag, k.connected);
    h.put(link_number_setting_of<L>(), k.before);
    h.put(L::number_arrow_state, 0);
    h.put(L::text_entry_flag, 1);  // not tested by the arrows
    h.t.poison_registers();
    const CpuState before = h.t.c;
    const recomp::Routine r = k.up ? L::select_next_link_number : L::select_previous_link_number;
    h.run(r);
    EXPECT_EQ(h.get(link_number_setting_of<L>()), k.after);
    // While connected, the arrow returns before the sound, the look and the step, with each
    // register as it was.
    if (k.connected != 0) {
      EXPECT_TRUE(h.calls().empty());
      EXPECT_EQ(h.get(L::number_arrow_state), 0);
      h.expect_registers_kept(before);
      continue;
    }
    EXPECT_EQ(h.get(L::number_arrow_state), k.up ? 2 : 3);
    EXPECT_EQ(h.started(), k.sounds_on ? (std::vector<u32>{21, 22}) : std::vector<u32>());
    // Just the low word of EAX takes the new number; the high word still holds what the caller had
    // there.
    EXPECT_EQ(h.t.c.eax, (before.eax & 0xFFFF0000u) | k.after);
    EXPECT_EQ(h.t.c.edx, before.edx);
    if constexpr (!L::is_dos) h.expect_registers_kept(before, kept_registers::eax);
    for (const StubCall& call : h.t.calls()) {
      EXPECT_GT(call.return_address, r.address);
      EXPECT_LT(call.return_address, r.address + 16);
    }
  }
  NumberArrows<L> h;
  // Hovering has no such guard: the look is set to 1 although the link is up.
  h.put(L::link_connected_flag, 1);
  h.t.poison_registers();
  const CpuState before = h.t.c;
  h.run(L::hover_link_number);
  EXPECT_EQ(h.get(L::number_arrow_state), 1);
  h.expect_registers_kept(before);
}

TEST(LinkOptionsControls, TheChoiceSwitchesBackAndForthAndFollowsIntoTheLinkMode) {
  using L = Dos;
  NumberArrows<Dos> h;
  // The update leaves a mark in AL, so the check on EAX below shows that the switch hands this
  // byte on to its own caller.
  h.stub(L::update_link_mode, {.body = [](CpuState& c) { recomp::set_al(c, 0x33); },
                               .kept = kept_registers::all});
  h.put(L::link_connected_flag, 1);  // the switch has no guard
  h.put(L::menu_sounds_on, 1);
  h.put(L::link_sub_choice, 0);
  h.t.poison_registers();
  const CpuState before = h.t.c;
  h.run(L::toggle_link_sub_choice);
  EXPECT_EQ(h.get(L::link_sub_choice), 1);
  EXPECT_EQ(h.get(L::choice_state), 3);
  EXPECT_EQ(h.calls(), (std::vector<u32>{L::update_link_mode.address}));  // no sound
  EXPECT_EQ(h.t.c.eax, (before.eax & 0xFFFFFF00u) | 0x33);
  h.expect_registers_kept(before, kept_registers::eax);
  // Lowered again so that the 3 after the second switch is known to be newly written.
  h.put(L::choice_state, 0);
  h.run(L::toggle_link_sub_choice);
  EXPECT_EQ(h.get(L::link_sub_choice), 0);
  EXPECT_EQ(h.get(L::choice_state), 3);
  // 6 + 1 = 7, and its low bit gives 1.
  h.put(L::link_sub_choice, 6);  // only the low bit of the step is kept
  h.run(L::toggle_link_sub_choice);
  EXPECT_EQ(h.get(L::link_sub_choice), 1);

  h.put(L::choice_state, 0);
  const CpuState now = h.t.c;
  h.run(L::hover_link_sub_choice);
  EXPECT_EQ(h.get(L::choice_state), 1);
  h.expect_registers_kept(now);
}

}  // namespace
}  // namespace kolv::testing
