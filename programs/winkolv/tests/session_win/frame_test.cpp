/*
 * Checks the frame of the running game: the order of its steps, its counting and its branches for
 * link games and errors. A session is run with most decisions stubbed, the recorded calls are cut
 * into frames, and these are compared with a table or searched for single steps. The length of a
 * session is set by frames_per_level, a global that building a FrameWorld puts back to 1, so it
 * has to be assigned after the world exists.
 */
#include <map>

#include "session_world.h"

namespace kolv::testing {
namespace {

// The frame's calls in order for a single-player game with no random tick,
// no pointer byte 0x4e1fcb and no message line: the table of the frame.
constexpr u32 slot(u32 n) { return render_slot_code(n); }
// The list is compared whole, with a step entered once for each time it is called, as 0x4143fc is.
// A step added to the frame, removed or moved has to be changed here too.
const std::vector<u32> single_player_frame = {
    0x47ad58, 0x42f580, 0x42e1c9, 0x419f25, 0x42bccc, 0x42bcfc, 0x41a1b1, 0x44d6d2, 0x42ee29, 0x417fca, 0x4188be,
    0x4143fc, slot(10), 0x4143fc, 0x4721ba, 0x4143fc, 0x442d56, 0x47e832, 0x42ee94, 0x46dcb9, 0x4143fc, 0x45719c,
    0x44f405, 0x442e36, 0x448273, 0x4143fc, 0x44eecb, 0x4717e0, 0x417f85, 0x42d195, 0x403030, 0x41b488, 0x42cb95,
    0x41b66a, 0x4302d4, 0x4158f6, 0x415954, 0x4159ea, 0x446b3d, 0x415ade, 0x415b96, 0x449614, 0x47f5d5, 0x4579d8,
    0x4776d0, 0x47e338, 0x4724be, 0x42e5a6, 0x4764a0, 0x4595aa, 0x4487ee, 0x468ec5, 0x47f3af, 0x48187f, 0x485e85,
    0x473324, 0x47cd44, 0x47d8f0, 0x46856c, 0x47b872, 0x45702f, 0x44679d, 0x4143fc, 0x486d60, 0x48430a, 0x4819ff,
    0x42ee1a, 0x480d8a, 0x480208, 0x4409ba, 0x4187ed, 0x42cb32, 0x45796a, 0x456967, 0x4428d9, 0x42013c, 0x41a0e9,
    0x42e55d, 0x441cb4, 0x47b1a7, 0x42d195, 0x42cdbd, 0x42ce0a, 0x42d106, 0x430330, 0x430449, 0x44f567, slot(28),
    slot(31), 0x42e1f2, 0x42e4eb, 0x447d51, 0x447f22, 0x416d49, 0x4303a1, 0x4304ba, 0x42c926, 0x44f339, 0x42f45e,
    0x42f2e0, 0x472a2e, 0x4780a6, 0x44e503, 0x42f621, 0x44c8fc, 0x44e390, 0x44fd6c, 0x415f7c, 0x472420, 0x41b224,
    0x430133, 0x4407fd, slot(32), 0x447617, 0x46682f, 0x447276, 0x4353ed, 0x434d0b, 0x434717, 0x434243, 0x446e88,
    0x41b0f5, 0x41b65f, 0x447bc3, 0x447617, 0x4135b8, 0x4147bd, 0x4145c1, 0x47b394, 0x4406ac, 0x413310, 0x417df6,
    0x42bda7, 0x42b632, slot(23), 0x42bd2d, 0x42edb0, 0x415496, 0x42f48b, 0x41aca0,
};

// The calls of each frame of a session, cut at the frame's first step.
std::vector<std::vector<u32>> frames_of(const GuestHarness& t) {
  // A frame opens with its first step and closes after handle_pointer_scrolling, which is still
  // included; calls between two frames are dropped. A frame that breaks off never closes, so
  // everything called after it, such as an error report, is collected in that same frame.
  std::vector<std::vector<u32>> frames;
  bool in_frame = false;
  for (const auto& call : t.calls()) {
    if (call.address == L::core_step_47ad58.address) {
      frames.emplace_back();
      in_frame = true;
    }
    if (in_frame) frames.back().push_back(call.address);
    if (call.address == L::handle_pointer_scrolling.address) in_frame = false;
  }
  return frames;
}

// Read by the stub below, which has no captures and so needs a variable outside the fixture.
u32 frames_per_level = 1;

struct FrameWorld : SessionWorld {
  FrameWorld() {
    frames_per_level = 1;
    stub(L::check_menu_keys, {.body = [](CpuState& c) { c.cf = 0; }});
    stub(L::check_link_message_state, {.body = [](CpuState& c) { c.cf = 1; }});
    stub(L::render_step_46682f, {.body = [](CpuState& c) { c.cf = 0; }});
    stub(L::run_network_session_step, {.body = [](CpuState& c) { c.cf = 0; }});
    stub(L::read_game_key, {.body = [](CpuState& c) { c.cf = 1; }});
    stub(L::frontend_step_4353ed, {.body = [](CpuState& c) {
           // The counter starts at 0 and is raised at the end of a frame, so the last of n frames
           // sees n - 1. With 12 frames the request is made while the counter is 11.
           if (get(c, L::frame_counter) + 1 == frames_per_level) put(c, L::level_end_request, 1);
         }});
    // Puts the next random tick at a frame no test reaches, so that frames are the same from run
    // to run. A test of the tick writes its own value.
    put(t.c, L::random_tick_frame, 0xFFFFFFFF);
  }
};

class Frame : public ::testing::Test, public FrameWorld {};

TEST_F(Frame, RunsItsStepsInTheOrderOfTheTable) {
  EXPECT_TRUE(run_session());
  const auto frames = frames_of(t);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], single_player_frame);
  EXPECT_EQ(get(t.c, L::frame_counter), 1u);
  // Both end pointers are back at the start of their lists, so a frame leaves no sprites over for
  // the next one.
  EXPECT_EQ(get(t.c, L::sprite_draw_list_end), L::sprite_draw_list);
  EXPECT_EQ(get(t.c, L::sprite_clip_list_end), L::sprite_clip_list);
}

TEST_F(Frame, ShowsTheScreenWithTheFrameTicksAndCountsTheFrameAfterIt) {
  static std::vector<std::pair<u32, u32>> seen;  // AL at slot 23, frame counter
  seen.clear();
  // The stub notes the counter while the screen is being shown. It reads 0 and then 1 over two
  // frames, which fails if the counter is raised before slot 23 is called.
  stub(slot(23), {.body = [](CpuState& c) { seen.push_back({recomp::al(c), get(c, L::frame_counter)}); }});
  put(t.c, L::fast_frames_setting, 1);
  frames_per_level = 2;
  EXPECT_TRUE(run_session());
  EXPECT_EQ(seen, (std::vector<std::pair<u32, u32>>{{1, 0}, {1, 1}}));
}

TEST_F(Frame, TheRandomTickMovesAheadByTheDrawnValue) {
  static std::vector<u32> fired;
  fired.clear();
  stub(L::random_second_stream, {.body =
                                     [](CpuState& c) {
                                       fired.push_back(get(c, L::frame_counter));
                                       c.eax = 0xFFFF0085;  // AND 0x7f gives 5
                                     },
                                 .kept = kept::none});
  // Makes frame 0 the first tick. Each tick adds the masked value 5 to the frame, giving 0, 5 and
  // 10 within the 12 frames and leaving 15 as the next. The flag is still 1 at the end although
  // frame 11 had no tick.
  put(t.c, L::random_tick_frame, 0);
  frames_per_level = 12;
  EXPECT_TRUE(run_session());
  EXPECT_EQ(fired, (std::vector<u32>{0, 5, 10}));
  EXPECT_EQ(get(t.c, L::random_tick_frame), 15u);
  EXPECT_EQ(get(t.c, L::random_tick_flag), 1u);
}

TEST_F(Frame, AFailedViewDrawingStopsTheGameWithError14) {
  // The carry flag is the failure sign of this step. It runs before the stub that asks for the end
  // of the level, so the session can end here only by way of the error.
  stub(L::render_step_46682f, {.body = [](CpuState& c) { c.cf = 1; }});
  static u8 code_at_report;
  stub(L::show_fatal_error_report, {.body = [](CpuState& c) { code_at_report = get(c, L::fatal_error_code); }});
  EXPECT_TRUE(run_session());
  const auto frames = frames_of(t);
  ASSERT_EQ(frames.size(), 1u);
  // The broken frame holds the report's calls as well, so the entry after the failed step shows
  // where control went. The next step of the table, 0x447276, must not appear at all.
  const auto at = std::find(frames[0].begin(), frames[0].end(), L::render_step_46682f.address);
  ASSERT_NE(at, frames[0].end());
  EXPECT_EQ(*(at + 1), L::release_memory_block.address) << "the report follows the failed step";
  EXPECT_EQ(code_at_report, 14u);
  EXPECT_EQ(count_calls(L::data_step_447276.address), 0u);
}

// In a link game the display is checked on frame 20 and on the multiples of
// 128; on those with bit 8 set a screen is shown over the game first.
TEST_F(Frame, TheLinkGameChecksTheDisplayEvery128Frames) {
  struct Seen {
    u32 repairs = 0;
    std::vector<u8> redraw;
    u32 screens = 0;
  };
  static std::map<u32, Seen> by_frame;
  by_frame.clear();
  stub(L::ensure_cd_drive_known, {.body = [](CpuState& c) {
         // Calls made outside the game are left out, as they would be entered under whatever the
         // frame counter holds at the time.
         if (get(c, L::in_game_flag) == 0) return;
         auto& s = by_frame[get(c, L::frame_counter)];
         ++s.repairs;
         s.redraw.push_back(get(c, L::cd_redraw_byte));
       }});
  stub(L::frontend_step_436c32, {.body = [](CpuState& c) { ++by_frame[get(c, L::frame_counter)].screens; }});
  // The byte forced to 1 around the repair is given back its value.
  static u32 kept_redraw_bytes;
  kept_redraw_bytes = 0;
  // Puts a recognisable value into the byte early in the frame, and the stub after it looks for
  // that value later on. The sum must reach 385, one for each frame, so the frames that force the
  // byte to 1 have to restore it too.
  stub(L::run_palette_fade_step, {.body = [](CpuState& c) { put(c, L::cd_redraw_byte, 0x5A); }});
  stub(L::control_step_42bda7, {.body = [](CpuState& c) { kept_redraw_bytes += get(c, L::cd_redraw_byte) == 0x5A; }});
  put(t.c, L::link_game_active, 1);
  put(t.c, L::player_count, 2);
  put(t.c, L::cd_drive_letter, 0);
  // Covers the frames 0 to 384 and so the multiples 128, 256 and 384. Bit 8 is worth 256: it is
  // clear in 128 and set in 256 and in 384 = 256 + 128.
  frames_per_level = 385;
  EXPECT_TRUE(run_session());
  // Uses count() because indexing the map would create the very entry that must be absent.
  for (u32 frame : {0u, 20u, 127u, 129u}) EXPECT_EQ(by_frame.count(frame), 0u) << frame;
  for (u32 frame : {128u}) {
    EXPECT_EQ(by_frame[frame].repairs, 1u) << frame;
    EXPECT_EQ(by_frame[frame].screens, 0u) << frame;
  }
  for (u32 frame : {256u, 384u}) {
    EXPECT_EQ(by_frame[frame].repairs, 2u) << frame;
    EXPECT_EQ(by_frame[frame].screens, 1u) << frame;
    EXPECT_EQ(by_frame[frame].redraw, (std::vector<u8>{1, 1})) << frame;
  }
  EXPECT_EQ(kept_redraw_bytes, 385u);
  EXPECT_EQ(get(t.c, L::display_lost_dword_59f452), 0u);
}

TEST_F(Frame, ALostDisplayOnFrame20IsOnlyRecorded) {
  put(t.c, L::link_game_active, 1);
  put(t.c, L::player_count, 2);
  // The drive letter is what differs from the test above, where it is 0 and the display counts as
  // present at the end. With 21 frames, frame 20 is the last one run.
  put(t.c, L::cd_drive_letter, 'D');
  frames_per_level = 21;
  EXPECT_TRUE(run_session());
  EXPECT_EQ(get(t.c, L::display_lost_dword_59f452), 1u);
  EXPECT_EQ(count_calls(L::frontend_step_436c32.address), 0u);
}

TEST_F(Frame, TheLinkMessageIsDrawnBeforeTheScreenOnlyInALinkGame) {
  for (bool link : {false, true}) {
    // Each pass needs its own world, since recorded calls add up. The message state is 2 in both,
    // which leaves the link flag as the sole cause of the difference.
    FrameWorld world;
    put(world.t.c, L::link_game_active, link);
    put(world.t.c, L::player_count, 2);
    put(world.t.c, L::two_line_message_state, 2);
    EXPECT_TRUE(world.run_session());
    const auto frames = frames_of(world.t);
    ASSERT_EQ(frames.size(), 1u);
    const auto& f = frames[0];
    const auto at = std::find(f.begin(), f.end(), slot(23));
    ASSERT_NE(at, f.end());
    EXPECT_EQ(*(at - 1) == L::draw_two_line_message.address, link);
  }
}

}  // namespace
}  // namespace kolv::testing
