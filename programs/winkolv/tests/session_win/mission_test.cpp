/*
 * Runs session::end_mission on an emulated guest machine and checks how a finished mission leads
 * on. A test writes the globals that describe the outcome, calls end(), and compares the label it
 * returns, the exit code and the cut scenes played. The routines around the body are stubbed; the
 * stubs either steer the outcome or record it in the static members of MissionWorld. Its
 * constructor resets those statics, so a test sets them after the last world it builds.
 */
#include <gtest/gtest.h>

#include <vector>

#include "function_tables.h"
#include "guest_harness.h"
#include "session_win/session_body.h"

namespace kolv {
namespace {

using recomp::testing::GuestHarness;
namespace kept = recomp::testing::kept_registers;
using L = Win;

// The three arguments of one played cut scene, as its routine received them in EAX, EBX and ECX.
struct Scene {
  u32 scene, world, kind;
  bool operator==(const Scene&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Scene& s) {
  return o << "{" << s.scene << ", " << s.world << ", " << s.kind << "}";
}

// The campaign: levels 3 -> 4 -> 5, with the world types 1, 1, 2.
struct MissionWorld {
  MissionWorld() {
    for (const recomp::FunctionEntry& e : windows_function_table()) t.install(static_cast<u32>(e.address), e.function);
    for (recomp::Routine r :
         {L::stop_music_win, L::stop_all_sound_effects_win, L::apply_default_list, L::link_mission_end_screen,
          L::fade_out_to_black, L::clear_mouse_flag, L::present_frame_twice, L::start_level_music, L::stop_music,
          L::show_picture_screen, L::show_mission_message, L::show_short_ending_picture})
      t.stub(r.address);
    // The carry flag is this routine's answer: when set, the mission ends at the front end with
    // exit code 46.
    t.stub(L::show_mission_result.address, {.body = [](CpuState& c) { c.cf = result_leaves; }});
    t.stub(L::play_intro_sequence.address, {.body = [](CpuState& c) { scenes.push_back({c.eax, c.ebx, c.ecx}); }});
    t.stub(L::next_campaign_level.address,
           {.body = [](CpuState& c) { put(c, L::current_level_number, get(c, L::current_level_number) + 1); }});
    t.stub(L::previous_campaign_level.address,
           {.body = [](CpuState& c) { put(c, L::current_level_number, get(c, L::current_level_number) - 1); }});
    t.stub(L::random_next_in_range.address, {.body = [](CpuState& c) { c.eax = 4; }, .kept = kept::all & ~kept::eax});
    t.stub(L::random_next.address, {.body = [](CpuState& c) { c.eax = 0x1235; }, .kept = kept::all & ~kept::eax});
    // Byte 0x6e of each 240-byte level record is the world type; level 5 alone differs, so only
    // the step from 4 to 5 crosses into another world.
    for (u32 level = 0; level < 100; ++level) recomp::wr8(t.c, L::level_records + 240 * level + 0x6e, 1);
    recomp::wr8(t.c, L::level_records + 240 * 5 + 0x6e, 2);
    put(t.c, L::current_level_number, 3);
    put(t.c, L::campaign_mode, 1);
    put(t.c, L::requested_level, 255);
    // 7 is a marker: a test that still reads 7 afterwards shows that its path wrote no exit code.
    put(t.c, L::exit_path_code, 7);
    result_leaves = false;
    scenes.clear();
  }
  // The piece of the body at the label; the label it goes on at.
  u32 end() {
    // The body is entered directly and not through t.run, so the stack pointer is lowered by hand
    // before it starts.
    t.c.esp -= 64;
    return session::end_mission(t.c);
  }
  // Static because the stub bodies are lambdas without captures and could not reach a member of
  // one world.
  static inline bool result_leaves = false;
  static inline std::vector<Scene> scenes;
  GuestHarness t;
};

class Mission : public ::testing::Test, public MissionWorld {};

TEST_F(Mission, ALinkGameEndsTheSession) {
  put(t.c, L::link_game_active, 1);
  put(t.c, L::player_count, 3);
  put(t.c, L::local_player_number, 2);
  EXPECT_EQ(end(), L::return_to_front_end_second.address);
  EXPECT_EQ(get(t.c, L::exit_path_code), 44u);
  EXPECT_EQ(get(t.c, L::link_quit_request), 1u);
  EXPECT_EQ(get(t.c, L::local_quit_request), 1u);
  EXPECT_TRUE(scenes.empty());
}

TEST_F(Mission, ADefeatOffersTheLevelAgainOrLeaves) {
  struct Case {
    bool leaves, leave_after;
    u8 campaign;
    u32 next, exit_code;
  };
  const Case cases[] = {{true, false, 1, L::return_to_front_end.address, 46},
                        {false, true, 1, L::return_to_front_end.address, 48},
                        {false, false, 0, L::return_to_front_end.address, 46},
                        {false, false, 1, L::start_level_sequence.address, 7}};
  for (const Case& k : cases) {
    MissionWorld w;
    // Must follow the construction of w, whose constructor sets the flag back to false.
    result_leaves = k.leaves;
    put(w.t.c, L::leave_after_mission, k.leave_after);
    put(w.t.c, L::campaign_mode, k.campaign);
    // Side 1 plays while the sequence names side 2: that difference makes the mission a defeat.
    put(w.t.c, L::local_player_side, 1);
    put(w.t.c, L::sequence_side, 2);
    put(w.t.c, L::defeat_cutscene_counter, 3);
    put(w.t.c, L::play_time_seconds, 1234);
    EXPECT_EQ(w.end(), k.next);
    EXPECT_EQ(get(w.t.c, L::exit_path_code), k.exit_code);
    EXPECT_EQ(scenes, (std::vector<Scene>{{0, 1, 0}}));
    EXPECT_EQ(get(w.t.c, L::mission_time_copy), 1234u);
  }
}

TEST_F(Mission, ADecidedMissionEndsWithARandomCutScene) {
  put(t.c, L::mission_end_key_state, 1);
  put(t.c, L::local_player_side, 1);
  put(t.c, L::sequence_side, 2);
  EXPECT_EQ(end(), L::return_to_front_end.address);
  EXPECT_EQ(get(t.c, L::exit_path_code), 7u);
  ASSERT_EQ(scenes.size(), 2u);
  // The 4 is what the random_next_in_range stub returns, where the level's own world type would be
  // 1.
  EXPECT_EQ(scenes[1], (Scene{1, 4, 2}));
}

TEST_F(Mission, AVictoryMovesTheCampaignOnWithItsCutScenes) {
  // The two sides are left unset here, so they do not differ as in the defeat tests.
  put(t.c, L::victory_cutscene_counter, 1);
  EXPECT_EQ(end(), L::start_level_sequence.address);
  EXPECT_EQ(get(t.c, L::current_level_number), 4u);
  EXPECT_EQ(get(t.c, L::requested_level), 255u);
  // The first scene peeks at level 4 (the same world) and puts level 3 back;
  // the second moves to level 4, whose world is the same.
  EXPECT_EQ(scenes, (std::vector<Scene>{{2, 1, 1}, {3, 1, 2}}));
  EXPECT_EQ(get(t.c, L::fatal_error_text), L::victory_message_text);
  EXPECT_EQ(get(t.c, L::mission_time_copy), 0xFFFFFFFFu);
}

TEST_F(Mission, AVictoryIntoAnotherWorldShowsItsOwnScene) {
  put(t.c, L::current_level_number, 4);
  put(t.c, L::requested_level, 9);
  EXPECT_EQ(end(), L::start_level_sequence.address);
  // Level 4 has world 1 and level 5 has world 2, so both scenes are of kind 3 and still carry the
  // finished world, 1.
  EXPECT_EQ(scenes, (std::vector<Scene>{{0, 1, 3}, {1, 1, 3}}));
  EXPECT_EQ(get(t.c, L::requested_level), 5u);
  EXPECT_EQ(get(t.c, L::finished_level_world), 1u);
}

TEST_F(Mission, TheLastLevelsEndTheCampaignOrMoveOn) {
  {
    MissionWorld w;
    // Levels 91 and 20 play a single scene each, with worlds 3 and 2, although their records hold
    // type 1: these levels do not take the world from the record.
    put(w.t.c, L::current_level_number, 91);
    EXPECT_EQ(w.end(), L::return_to_front_end.address);
    EXPECT_EQ(get(w.t.c, L::exit_path_code), 47u);
    EXPECT_EQ(scenes, (std::vector<Scene>{{3, 3, 3}}));
  }
  {
    MissionWorld w;
    put(w.t.c, L::current_level_number, 20);
    EXPECT_EQ(w.end(), L::start_level_sequence.address);
    EXPECT_EQ(get(w.t.c, L::requested_level), 21u);
    EXPECT_EQ(scenes, (std::vector<Scene>{{1, 2, 3}}));
  }
  {
    MissionWorld w;
    // A victory obeys the leave request just as a defeat does, with the same code 48.
    put(w.t.c, L::leave_after_mission, 1);
    EXPECT_EQ(w.end(), L::return_to_front_end.address);
    EXPECT_EQ(get(w.t.c, L::exit_path_code), 48u);
  }
}

}  // namespace
}  // namespace kolv
