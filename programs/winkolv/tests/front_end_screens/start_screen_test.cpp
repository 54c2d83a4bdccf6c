// The DOS release's start-up screen: its set-up on a first and a later
// showing, its buttons drawn by their states, the frame step that lets the
// highlight go, and the test for a lit button.
#include <vector>

#include "../core_services/core_services_fixture.h"

namespace kolv::testing {
namespace {

namespace kept = recomp::testing::kept_registers;
using L = Dos;

// Runs the DOS start-screen routines with their callees stubbed and checks call order, arguments
// and the memory they leave. StartScreen points three slots of the render driver table at made-up
// addresses, so indirect driver calls land in stubs and are logged like direct ones. The set-up
// tests stub every callee through stub_set_up before running show_start_screen; the button tests
// need only the image stub from the constructor. Those tests write the eight state bytes, run the
// drawing, lit test or frame step, then read back the images, carry flag or states.
constexpr u32 draw_image_stub = 0x00680000;
constexpr u32 show_screen_stub = 0x00680100;
constexpr u32 init_driver_stub = 0x00680200;

struct Drawn {
  u32 image, x, y;
  bool operator==(const Drawn&) const = default;
};
// gtest prints the values of a failed comparison through this operator. It finds it by
// argument-dependent lookup, so the operator has to stay in the same namespace as Drawn.
std::ostream& operator<<(std::ostream& out, const Drawn& d) {
  return out << "image " << d.image << " at (" << d.x << ", " << d.y << ")";
}

class StartScreen : public ReleaseHarness<L> {
 public:
  void TestBody() override {}

  StartScreen() {
    // Table entries are 4 bytes wide, so slot 23 lies at offset 92 and slot 24 at 96. Only the
    // image slot gets its stub here; the other two addresses are stubbed in stub_set_up, which a
    // test has to call before running the set-up.
    set_dword(L::render_driver_table + 4 * 0, draw_image_stub);
    set_dword(L::render_driver_table + 4 * 23, show_screen_stub);
    set_dword(L::render_driver_table + 4 * 24, init_driver_stub);
    t.stub(draw_image_stub, keeping(kept::none));
  }

  void set_states(const std::vector<u8>& states) {
    for (u32 n = 0; n < 8; ++n) set_byte(L::start_button_states + n, states[n]);
  }
  std::vector<u8> states() {
    std::vector<u8> out;
    for (u32 n = 0; n < 8; ++n) out.push_back(byte(L::start_button_states + n));
    return out;
  }

  // The image number is read from CX, x from AX and y from BX. The mask drops the upper halves, so
  // leftovers there don't make two equal draws differ.
  std::vector<Drawn> drawn() const {
    std::vector<Drawn> out;
    for (const StubCall& call : t.calls())
      if (call.address == draw_image_stub) out.push_back({call.ecx & 0xFFFF, call.eax & 0xFFFF, call.ebx & 0xFFFF});
    return out;
  }

  // Every callee of the set-up as a stub that keeps nothing; the speed
  // probe answers `rating` and returns far.
  void stub_set_up(u8 rating) {
    for (const recomp::Routine r :
         {L::fade_out_to_black, L::use_standard_render_drivers, L::init_mouse_dos, L::set_black_palette,
          L::choose_detail_level, L::limit_from_setting_byte, L::play_movie_dos, L::load_lbm_picture,
          L::clear_point_list, L::draw_start_screen_buttons, L::copy_page_through_driver, L::fade_in_palette,
          L::set_hotspot_list})
      stub(r, keeping(kept::none));
    t.stub(show_screen_stub, keeping(kept::none));
    t.stub(init_driver_stub, keeping(kept::none));
    // Only the low byte carries the rating: 3 comes back as EAX 0x12345603, so code that stored
    // more than AL would show it. The final 4 makes the stub drop the code selector that a far
    // call pushes beside the return address.
    stub(L::rate_video_memory_speed,
         keeping(kept::none, [rating](CpuState& c) { c.eax = 0x12345600u | rating; }, 4));
  }
};

TEST(StartScreenSetUp, TheFirstShowingMeasuresChoosesPlaysTheMovieAndShowsTheScreen) {
  StartScreen h;
  h.stub_set_up(3);
  // 255 marks a value as still open, both for the probe result and for the speed setting, so this
  // showing has to measure and choose.
  h.put(L::speed_probe_result, 255);
  h.put(L::speed_setting, 255);
  h.put(L::intro_movie_pending, 1);
  // This flag and the next start at 1 so that the zeros expected at the end prove the set-up
  // cleared them.
  h.put(L::display_live_flag, 1);
  h.put(L::pointer_background_saved, 1);
  h.put(L::view_height, 480);
  h.run(L::show_start_screen);
  const std::vector<u32> expected = {
      L::fade_out_to_black.address,    L::use_standard_render_drivers.address, init_driver_stub,
      L::init_mouse_dos.address,       L::set_black_palette.address,           L::rate_video_memory_speed.address,
      L::choose_detail_level.address,  L::limit_from_setting_byte.address,     L::play_movie_dos.address,
      L::load_lbm_picture.address,     L::clear_point_list.address,            L::draw_start_screen_buttons.address,
      show_screen_stub,                L::copy_page_through_driver.address,    L::fade_in_palette.address,
      L::set_hotspot_list.address,
  };
  EXPECT_EQ(h.calls(), expected);
  // The indices below follow the order of `expected`: 0 is the fade-out, 5 the speed probe, 8 the
  // movie, 9 the picture, 12 the show-screen driver call, 14 the fade-in and 15 the hot-spot list.
  const std::vector<StubCall>& calls = h.t.calls();
  EXPECT_EQ(calls[0].eax & 0xFFFF, 256u);
  // The speed probe is a far call: the code selector lies above the return
  // address.
  EXPECT_EQ(calls[5].arguments[0], h.t.c.selectors[recomp::seg_cs]);
  EXPECT_EQ(calls[8].eax, L::intro_movie_name);
  EXPECT_EQ(calls[8].ebx, 15000u);
  EXPECT_EQ(calls[9].edx, L::start_screen_picture_name);
  EXPECT_EQ(calls[12].eax & 0xFFFF, 0u);
  EXPECT_EQ(calls[14].esi, L::game_screen_palette);
  EXPECT_EQ(calls[14].eax & 0xFFFF, 768u);
  EXPECT_EQ(calls[15].esi, L::start_screen_hotspot_list);
  for (const StubCall& call : calls) {
    EXPECT_GT(call.return_address, L::show_start_screen.address);
    EXPECT_LT(call.return_address, L::show_start_screen.address + 0x20);
  }
  EXPECT_EQ(h.get(L::view_height), 200);
  EXPECT_EQ(h.get(L::speed_probe_result), 3);
  EXPECT_EQ(h.get(L::intro_movie_pending), 0);
  EXPECT_EQ(h.get(L::start_screen_shown), 1);
  EXPECT_EQ(h.get(L::pointer_image), 2776);
  // The pointer stays off: the screen's loop switches it on.
  EXPECT_EQ(h.get(L::display_live_flag), 0);
  EXPECT_EQ(h.get(L::pointer_background_saved), 0);
}

TEST(StartScreenSetUp, LaterShowingsSkipWhatIsDone) {
  struct Case {
    // Each of the three steps has its own condition: a probe of 255 leads to measuring, a setting
    // of 255 to choosing, and any nonzero movie word to playing. The second and third rows show
    // that measuring and choosing don't depend on each other.
    const char* name;
    u8 probe, setting;
    u16 movie;
    bool measures, chooses, plays;
  };
  const Case cases[] = {
      {"all done", 2, 1, 0, false, false, false},
      {"setting chosen, not measured", 255, 1, 0, true, false, false},
      {"measured, setting open, movie again", 2, 255, 5, false, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    StartScreen h;
    // The stub answers 4 while the rows that skip measuring hold 2, so the stored result tells
    // whether the probe's answer was used.
    h.stub_set_up(4);
    h.put(L::speed_probe_result, k.probe);
    h.put(L::speed_setting, k.setting);
    h.put(L::intro_movie_pending, k.movie);
    h.run(L::show_start_screen);
    EXPECT_EQ(h.calls_of(L::rate_video_memory_speed).size(), k.measures ? 1u : 0u);
    EXPECT_EQ(h.calls_of(L::choose_detail_level).size(), k.chooses ? 1u : 0u);
    EXPECT_EQ(h.calls_of(L::play_movie_dos).size(), k.plays ? 1u : 0u);
    EXPECT_EQ(h.calls_of(L::limit_from_setting_byte).size(), 1u);
    EXPECT_EQ(h.get(L::speed_probe_result), k.measures ? 4 : k.probe);
    EXPECT_EQ(h.get(L::intro_movie_pending), 0);
    EXPECT_EQ(h.get(L::start_screen_shown), 1);
  }
}

TEST(StartScreenButtons, EachButtonsLookFollowsItsState) {
  // These three images are drawn first in every case, whatever the states are; a button's own look
  // comes after them and so lies on top.
  const std::vector<Drawn> frame = {{1129, 16, 24}, {1134, 24, 128}, {1135, 144, 128}};
  auto with = [&frame](std::vector<Drawn> more) {
    std::vector<Drawn> all = frame;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  struct Case {
    const char* name;
    std::vector<u8> states;
    std::vector<Drawn> expected;
  };
  // The column buttons show their look for any nonzero state, 128 and 255 included. +6 behaves as
  // if its byte were signed: 1 gives one pair of images, 2 and 127 another, while 128 and 255 draw
  // nothing. Drawing order isn't button order: +2 gives image 1121, the fourth of the column.
  const Case cases[] = {
      {"all idle", {0, 0, 0, 0, 0, 0, 0, 0}, frame},
      {"+4 and +5 have no look", {0, 0, 0, 0, 2, 1, 0, 0}, frame},
      {"column, any nonzero state",
       {1, 2, 127, 128, 0, 0, 0, 255},
       with({{1118, 16, 24}, {1119, 16, 32}, {1120, 16, 48}, {1121, 16, 64}, {1133, 16, 80}})},
      {"+6 pointed at", {0, 0, 0, 0, 0, 0, 1, 0}, with({{2869, 24, 136}, {2870, 144, 136}})},
      {"+6 pressed", {0, 0, 0, 0, 0, 0, 2, 0}, with({{1136, 24, 128}, {1137, 144, 128}})},
      {"+6 counting", {0, 0, 0, 0, 0, 0, 127, 0}, with({{1136, 24, 128}, {1137, 144, 128}})},
      {"+6 at 128", {0, 0, 0, 0, 0, 0, 128, 0}, frame},
      {"+6 at 255 beside +2", {0, 0, 1, 0, 0, 0, 255, 0}, with({{1121, 16, 64}})},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    StartScreen h;
    h.set_states(k.states);
    h.run(L::draw_start_screen_buttons);
    EXPECT_EQ(h.drawn(), k.expected);
    EXPECT_EQ(h.states(), k.states);
  }
}

TEST(StartScreenButtons, ALitButtonIsOneOfTheTestedFiveFromOneTo127) {
  struct Case {
    u32 button;
    u8 state;
    bool lit;
  };
  std::vector<Case> cases;
  for (const u32 n : {0u, 6u, 1u, 7u, 3u}) {
    for (const u8 s : {u8{1}, u8{2}, u8{127}}) cases.push_back({n, s, true});
    for (const u8 s : {u8{0}, u8{128}, u8{255}}) cases.push_back({n, s, false});
  }
  // These three buttons are outside the test, so even state 1 must leave the answer at "not lit".
  for (const u32 n : {2u, 4u, 5u}) cases.push_back({n, 1, false});
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "button " << k.button << " at " << int{k.state});
    StartScreen h;
    std::vector<u8> states(8, 0);
    states[k.button] = k.state;
    h.set_states(states);
    // Carry starts as the opposite of the expected answer, so a routine that never writes it fails
    // in every case.
    h.t.c.cf = !k.lit;
    h.t.poison_registers();
    const CpuState before = h.t.c;
    h.run(L::any_start_button_lit);
    EXPECT_EQ(h.t.c.cf, k.lit ? 1 : 0);
    h.expect_registers_kept(before);
  }
}

TEST(StartScreenButtons, TheFrameStepLetsTheHighlightGoWhenNoHandlerTookThePointer) {
  struct Case {
    const char* name;
    std::vector<u8> states;
    u8 hit;
    std::vector<u8> after;
    bool idle_cleared;
  };
  // The lit test decides first. With nothing lit among its five buttons, the states stay and the
  // idle word is cleared. With one lit, a hit flag of 0 clears every state except +6, and a
  // nonzero flag keeps them all. In the first row +6 therefore stays at 2 while the others drop to
  // 0.
  const Case cases[] = {
      {"pointer left the buttons", {1, 0, 0, 2, 1, 1, 2, 1}, 0, {0, 0, 0, 0, 0, 0, 2, 0}, false},
      {"a handler took it", {1, 0, 0, 0, 0, 0, 0, 0}, 1, {1, 0, 0, 0, 0, 0, 0, 0}, false},
      {"the link button alone is not tested", {0, 0, 1, 0, 0, 0, 0, 0}, 1, {0, 0, 1, 0, 0, 0, 0, 0}, true},
      {"nothing lit", {0, 0, 0, 0, 0, 0, 128, 0}, 0, {0, 0, 0, 0, 0, 0, 128, 0}, true},
      {"the bottom button alone", {0, 0, 0, 0, 0, 0, 1, 0}, 2, {0, 0, 0, 0, 0, 0, 1, 0}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    StartScreen h;
    h.set_states(k.states);
    h.put(L::hotspot_hit_flag, k.hit);
    // All four bytes are nonzero, so a clear that reached only part of the word would be noticed.
    h.put(L::start_button_idle_word, 0xDEADBEEFu);
    h.run(L::step_start_screen_buttons);
    EXPECT_EQ(h.states(), k.after);
    // The step uses up the hit flag in every case, which is why a handler has to set it again each
    // frame to keep its highlight.
    EXPECT_EQ(h.get(L::hotspot_hit_flag), 0);
    EXPECT_EQ(h.get(L::start_button_idle_word), k.idle_cleared ? 0u : 0xDEADBEEFu);
  }
}

// A frame of the screen as the session core runs it: the pointer over
// button +0, then off every button.
TEST(StartScreenButtons, AHighlightLastsWhileThePointerStaysOnTheButton) {
  StartScreen h;
  h.set_states(std::vector<u8>(8, 0));
  h.run(L::hover_start_button_0);
  // The hover has set the hit flag, so this first step keeps the highlight and resets the flag.
  // With no further hover, the second step finds 0 and clears the button.
  h.run(L::step_start_screen_buttons);
  EXPECT_EQ(h.states(), (std::vector<u8>{1, 0, 0, 0, 0, 0, 0, 0}));
  h.run(L::step_start_screen_buttons);
  EXPECT_EQ(h.states(), std::vector<u8>(8, 0));
}

}  // namespace
}  // namespace kolv::testing
