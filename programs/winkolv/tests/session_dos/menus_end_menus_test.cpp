// The DOS session's in-game menus: the quit menu, the in-game menu, the L
// and S menus, the pause screen and the restart menu.
#include <array>
#include <cstdint>
#include <set>

#include "menus_end_world.h"

namespace kolv::testing {
namespace {

using dos_session::menus_end::in_game_menu;
using dos_session::menus_end::load_menu;
using dos_session::menus_end::pause_screen_after_set_up;
using dos_session::menus_end::quit_menu;
using dos_session::menus_end::restart_menu;
using dos_session::menus_end::save_menu;
using recomp::testing::initial_stack_pointer;
using recomp::testing::sentinel_return_address;

// Adds a log of three menu flags to the stubbed world, because the menus raise flags for the
// length of a callee's call and put them back afterwards; checking after the return alone would
// miss that. Tests that loop over cases build a fresh DosBodyMenusEndWorld for each round, so
// calls and memory from one case can't leak into the next.
class DosBodyMenusEndMenus : public DosBodyMenusEndWorld {
 protected:
  // The menu flags as a callee saw them.
  struct Flags {
    u8 suspended, open, from_game;
  };
  Flags flags_now() {
    return {get(D::game_suspended), get(D::in_game_menu_open), get(D::menu_from_game)};
  }
  // Records the flags each time `r` is called.
  void watch_flags(recomp::Routine r, bool carry) {
    // Replaces the stub the world's constructor set for `r`. The snapshot is taken inside the
    // call, and the carry is the answer the menu acts on: clear goes on with the game, set leaves
    // it.
    stub(r, {.body =
                 [this, carry](CpuState& c) {
                   seen.push_back(flags_now());
                   c.cf = carry;
                 },
             .kept = kept_registers::none});
  }
  std::vector<Flags> seen;
};

TEST_F(DosBodyMenusEndMenus, TheQuitMenuGivesTheGameBackAtTheLinkCheckWithItsFlagsCleared) {
  watch_flags(D::menu_input_loop, false);
  // The words and flags that must end at zero start out non-zero, so a missing store shows up.
  put(D::link_quit_flag, 1);
  put(D::peer_quit_seen, 1);
  put(D::menu_word_c, 0x1234);
  put(D::key_read_flag, 1);
  put(D::in_game_menu_open, 1);
  // The body is entered directly, so its result is the label where the session goes on, not a
  // return to a caller.
  EXPECT_EQ(quit_menu(t.c), D::frame_link_check);
  EXPECT_EQ(routines_called(),
            (std::vector<u32>{D::flush_link_packet.address, D::clear_screen_and_centre_pointer.address,
                              D::menu_input_loop.address, D::send_link_side_records.address,
                              D::set_game_screen_hotspots.address}));
  // An ASSERT, since seen[0] below would be out of range if the input loop had never been called.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].suspended, 1);
  EXPECT_EQ(seen[0].open, 1);
  EXPECT_EQ(seen[0].from_game, 1);
  EXPECT_EQ(get(D::menu_word_c), 0);
  for (u8 flag : {get(D::game_suspended), get(D::in_game_menu_open), get(D::menu_from_game), get(D::link_quit_flag),
                  get(D::peer_quit_seen), get(D::key_read_flag)})
    EXPECT_EQ(flag, 0);
  EXPECT_EQ(t.c.esp, initial_stack_pointer);
}

// The set carry from the input loop means leave. Both rounds take the same path but for the one
// link call, which link_quit_flag chooses.
TEST_F(DosBodyMenusEndMenus, LeavingTheQuitMenuSendsTheLinkQuitOrAbortAndExitsWithCode39) {
  for (const bool quit_flag : {false, true}) {
    SCOPED_TRACE(quit_flag);
    DosBodyMenusEndWorld w;
    w.answer_carry(D::menu_input_loop, true);
    // A static local can be written by a lambda that captures nothing; the stub stores to it again
    // in each round.
    static u32 code_at_picture = 0;
    // Reads the exit code during the call, which pins the order: the code must be stored before
    // the picture screen is shown, not just before the restart point.
    w.stub(D::show_picture_screen, {.body = [](CpuState& c) { code_at_picture = recomp::get(c, D::session_exit_code); }});
    recomp::put(w.t.c, D::link_quit_flag, quit_flag ? 1 : 0);
    recomp::put(w.t.c, D::session_active, 1);
    EXPECT_EQ(quit_menu(w.t.c), recomp::body_leave);
    const u32 link_call = quit_flag ? D::send_link_quit.address : D::send_link_abort.address;
    EXPECT_EQ(w.routines_called(),
              (std::vector<u32>{D::flush_link_packet.address, D::clear_screen_and_centre_pointer.address,
                                D::menu_input_loop.address, link_call, D::write_settings_file.address,
                                D::show_picture_screen.address, D::session_restart_point.address}));
    EXPECT_EQ(code_at_picture, 39u);
    EXPECT_EQ(recomp::get(w.t.c, D::session_exit_code), 39u);
    EXPECT_EQ(recomp::get(w.t.c, D::session_active), 0);
    EXPECT_EQ(recomp::get(w.t.c, D::game_suspended), 1) << "the game stays held on the way out";
  }
}

TEST_F(DosBodyMenusEndMenus, TheInGameMenuReturnsWhenTheGameGoesOnKeepingTheMenusCarryAcrossTheSettingsFile) {
  // The loop answers with carry clear and the settings stub then flips it to 1. The menu sees the
  // 0 it needs only if it keeps the carry across that call.
  watch_flags(D::game_menu_loop, false);
  run(D::in_game_menu_dos);
  // The sentinel shows that the menu went back to its caller rather than leaving through a session
  // label.
  EXPECT_EQ(t.c.return_check, sentinel_return_address);
  EXPECT_EQ(t.c.cf, 0);
  EXPECT_EQ(routines_called(),
            (std::vector<u32>{D::clear_screen_and_centre_pointer.address, D::game_menu_loop.address,
                              D::write_settings_file.address}));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].suspended, 1);
  EXPECT_EQ(seen[0].open, 1);
  EXPECT_EQ(get(D::game_suspended), 0);
  // No body activation may stay linked once the menu has returned.
  EXPECT_EQ(t.c.body_activations, nullptr);
}

TEST_F(DosBodyMenusEndMenus, LeavingTheInGameMenuAbortsTheLinkAndWritesTheSettingsFileASecondTime) {
  // The reverse of the case above: the loop's carry is 1 and the first settings write flips it to
  // 0. A menu that used the flipped carry would return to the game and never reach
  // send_link_abort.
  answer_carry(D::game_menu_loop, true);
  t.run(D::in_game_menu_dos.address);
  EXPECT_EQ(routines_called(),
            (std::vector<u32>{D::clear_screen_and_centre_pointer.address, D::game_menu_loop.address,
                              D::write_settings_file.address, D::send_link_abort.address,
                              D::write_settings_file.address, D::show_picture_screen.address,
                              D::session_restart_point.address}));
  EXPECT_EQ(get(D::session_exit_code), 40u);
  // Unlike the quit menu, which leaves with the flag still at 1, this menu has already released
  // the game when it exits.
  EXPECT_EQ(get(D::game_suspended), 0);
}

TEST_F(DosBodyMenusEndMenus, TheLoadAndSaveMenusClearTheirWordsAroundTheScreenClearAndResumeTheFrameLoop) {
  struct Case {
    bool save;
    recomp::Routine menu;
  };
  // Both menus share one call sequence, with only the third routine differing. What sets them
  // apart is when the words are cleared and whether the pointer is touched.
  for (const Case& k : {Case{false, D::load_game_menu}, Case{true, D::save_slot_list_screen}}) {
    SCOPED_TRACE(k.save ? "S" : "L");
    DosBodyMenusEndWorld w;
    static u16 word_a_at_clear = 0;
    static u32 pointer_x_at_clear = 0;
    static u8 open_in_menu = 0;
    // Samples the words during the screen clear, the only moment at which the two menus' orders
    // can be told apart.
    w.stub(D::clear_screen_and_centre_pointer, {.body = [](CpuState& c) {
             word_a_at_clear = recomp::get(c, D::menu_word_a);
             pointer_x_at_clear = recomp::get(c, D::menu_pointer_x);
           }});
    w.stub(k.menu, {.body = [](CpuState& c) { open_in_menu = recomp::get(c, D::in_game_menu_open); }});
    recomp::put(w.t.c, D::menu_word_a, 0x1111);
    recomp::put(w.t.c, D::menu_word_b, 0x2222);
    recomp::put(w.t.c, D::menu_pointer_x, 0x3333);
    recomp::put(w.t.c, D::menu_pointer_y, 0x4444);
    recomp::put(w.t.c, D::current_level, 7);
    EXPECT_EQ(k.save ? save_menu(w.t.c) : load_menu(w.t.c), D::frame_loop_top.address);
    EXPECT_EQ(w.routines_called(),
              (std::vector<u32>{D::clear_sound_and_frame_bytes.address, D::clear_screen_and_centre_pointer.address,
                                k.menu.address, D::set_game_screen_hotspots.address}));
    // The save menu zeroes menu_word_a before the screen clear, so the stub sees 0. The load menu
    // zeroes it later, so the stub still sees 0x1111, though both end at 0.
    EXPECT_EQ(word_a_at_clear, k.save ? 0 : 0x1111);
    EXPECT_EQ(pointer_x_at_clear, k.save ? 0u : 0x3333u);
    // The load menu leaves the pointer alone for good: 0x4444 is still there at the end, while the
    // save menu has zeroed it.
    EXPECT_EQ(recomp::get(w.t.c, D::menu_pointer_y), k.save ? 0u : 0x4444u);
    EXPECT_EQ(recomp::get(w.t.c, D::menu_word_a), 0);
    EXPECT_EQ(recomp::get(w.t.c, D::menu_word_b), 0);
    EXPECT_EQ(open_in_menu, 1);
    EXPECT_EQ(recomp::get(w.t.c, D::in_game_menu_open), 0);
    EXPECT_EQ(recomp::get(w.t.c, D::game_suspended), 0);
    EXPECT_EQ(recomp::get(w.t.c, D::current_level), 7) << "nothing of the level is reset";
  }
}

TEST_F(DosBodyMenusEndMenus, AQuitRequestOfTheLoadOrSaveMenuExitsWith41Or42AfterTheSettingsFile) {
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "S" : "L");
    DosBodyMenusEndWorld w;
    static u8 request_at_settings = 0;
    w.stub(D::write_settings_file, {.body = [](CpuState& c) { request_at_settings = recomp::get(c, D::menu_quit_request); }});
    // Set before the menu runs. The stubbed load and save screens don't touch it, so it stands as
    // if the player had asked to quit inside them.
    recomp::put(w.t.c, D::menu_quit_request, 1);
    EXPECT_EQ(save ? save_menu(w.t.c) : load_menu(w.t.c), recomp::body_leave);
    const u32 menu = save ? D::save_slot_list_screen.address : D::load_game_menu.address;
    EXPECT_EQ(w.routines_called(),
              (std::vector<u32>{D::clear_sound_and_frame_bytes.address, D::clear_screen_and_centre_pointer.address,
                                menu, D::write_settings_file.address, D::show_picture_screen.address,
                                D::session_restart_point.address}));
    // The request must still be up while the settings are written and may be cleared only after
    // that.
    EXPECT_EQ(request_at_settings, 1);
    EXPECT_EQ(recomp::get(w.t.c, D::menu_quit_request), 0);
    EXPECT_EQ(recomp::get(w.t.c, D::session_exit_code), save ? 42u : 41u);
    EXPECT_EQ(recomp::get(w.t.c, D::game_suspended), 1);
  }
}

// The pause screen, run as the order executor calls it: the passes it made,
// by the calls of its fade step.
class DosBodyMenusEndPause : public DosBodyMenusEndMenus {
 protected:
  // Runs the pause screen with a known CX of 0x1234 under a high half of 0xABCD. The result is
  // true when the screen returned to its caller.
  bool pause() {
    t.c.ecx = 0xABCD1234;
    return t.run(D::pause_screen_dos.address);
  }
  // The fade step runs once a pass, so its calls serve as the pass counter.
  u32 passes() const { return count(D::run_palette_fade_step); }
  // The pass (from 1) in which each call of `r` came.
  std::vector<u32> passes_of(recomp::Routine r) const {
    std::vector<u32> out;
    u32 pass = 0;
    for (const StubCall& call : t.calls()) {
      // Adds 1 at each fade step, before the comparison, so later calls belong to the pass that
      // step opened. A call made before the first fade step is reported as pass 0.
      pass += call.address == D::run_palette_fade_step.address;
      if (call.address == r.address) out.push_back(pass);
    }
    return out;
  }
};

TEST_F(DosBodyMenusEndPause, ReadsNoKeyInItsFirstTwoPassesAndChecksTheLinkOnlyOnceTheCountIsOut) {
  // Passes 1 and 2 poll nothing, pass 3 takes the -1 (no key) and pass 4 takes the 'p'. That gives
  // four passes from two entries.
  keys = {-1, 'p'};
  ASSERT_TRUE(pause());
  EXPECT_EQ(t.c.esp, initial_stack_pointer);
  EXPECT_EQ(passes(), 4u);
  EXPECT_EQ(passes_of(D::poll_key), (std::vector<u32>{3, 4}));
  EXPECT_EQ(passes_of(D::check_link_alive), (std::vector<u32>{4}));
  EXPECT_EQ(get(D::pause_countdown), 0);
}

TEST_F(DosBodyMenusEndPause, SettlesTheDisplayWithCxKeptAndDrawsItsMarkTurningEveryFourPasses) {
  for (const bool high : {false, true}) {
    SCOPED_TRACE(high);
    DosBodyMenusEndWorld w;
    recomp::put(w.t.c, D::high_resolution_flag, high ? 1 : 0);
    w.stub(D::clear_sound_and_frame_bytes);  // CX reaches the push as the caller left it
    // Seven polls after two passes without one make nine passes, which is where the nine
    // show_screen calls below come from.
    w.keys = {-1, -1, -1, -1, -1, -1, 'p'};
    w.t.c.ecx = 0xABCD1234;
    ASSERT_TRUE(w.t.run(D::pause_screen_dos.address));
    EXPECT_EQ(w.t.c.esp, initial_stack_pointer);
    std::vector<u32> images;
    // Both start at 0, a value neither check accepts, so a call that never came fails the test.
    u32 wait_cx = 0, cx_at_page_control = 0;
    for (const StubCall& call : w.t.calls()) {
      if (call.address == D::draw_wait_mark.address) {
        images.push_back(call.ecx);
        // The mark's place is set for each resolution and not simply doubled: 180 is twice 90, but
        // 236 is not twice 116.
        EXPECT_EQ(call.eax, high ? 236u : 116u);
        EXPECT_EQ(call.ebx, high ? 180u : 90u);
      }
      // Only the low half counts as the argument. The high half may still hold what the caller had
      // in ECX.
      if (call.address == D::wait_display_frames.address) wait_cx = call.ecx & 0xFFFF;
      if (call.address == menus_end_driver(slot::pointer_background)) cx_at_page_control = call.ecx;
      if (call.address == menus_end_driver(slot::show_screen)) {
        EXPECT_EQ(call.eax, 3u);
      }
    }
    // This count of 3 overwrites the caller's CX, which is why the set-up has to push CX first and
    // take it back afterwards.
    EXPECT_EQ(wait_cx, 3u);
    EXPECT_EQ(cx_at_page_control & 0xFFFF, 0x1234u) << "CX comes back from the stack";
    // The first mark, then one a pass: steps 1-3 show image 0, 4-7 image 1, 0 image 0.
    EXPECT_EQ(images, (std::vector<u32>{0, 0, 0, 0, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(w.count(menus_end_driver(slot::show_screen)), 9u);
    // The step wraps after 7: nine passes from 0 go through 1 to 7, then 0, and end at 1.
    EXPECT_EQ(recomp::get(w.t.c, D::shared_step_word), 1);
  }
}

TEST_F(DosBodyMenusEndPause, OnlyALowerCasePResumesAndInLinkPlayQAsksNothing) {
  struct Case {
    u8 link;
    std::vector<int> keys;
    u32 passes;
  };
  // The expected passes are the two that poll nothing plus one for each key: 2 + 4 = 6 and 2 + 5 =
  // 7. A key that resumed too early would make the count smaller.
  const Case cases[] = {
      {0, {-1, 'P', 'x', 'p'}, 6},       // capital P and other keys end the pass
      {1, {-1, 'q', 'Q', 'P', 'p'}, 7},  // no quit question in link play
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int{k.link});
    DosBodyMenusEndWorld w;
    recomp::put(w.t.c, D::link_play_flag, k.link);
    w.keys.assign(k.keys.begin(), k.keys.end());  // the third pass reads the first
    ASSERT_TRUE(w.t.run(D::pause_screen_dos.address));
    EXPECT_EQ(w.count(D::run_palette_fade_step), k.passes);
    EXPECT_EQ(w.count(D::menu_input_loop), 0u);
  }
}

TEST_F(DosBodyMenusEndPause, ResumingPutsTheGameBackAndClearsTheLinkRequests) {
  static Flags at_poll{};
  // Answers 'p' at the first poll, so the flags are sampled while the pause still holds the game.
  stub(D::poll_key, {.body = [this](CpuState& c) {
         at_poll = flags_now();
         c.eax = 'p';
         c.cf = 1;
       }});
  put(D::link_quit_flag, 1);
  put(D::peer_quit_seen, 1);
  put(D::screen_switch_flag, 1);
  ASSERT_TRUE(pause());
  EXPECT_EQ(at_poll.suspended, 1);
  EXPECT_EQ(at_poll.open, 1);
  const std::vector<u32> called = routines_called();
  // Guards the size() - 2 index below, which would wrap around on a shorter list.
  ASSERT_GE(called.size(), 2u);
  // The order of the last two calls matters here: the link records go out first, and the hot spots
  // are set last.
  EXPECT_EQ(called[called.size() - 2], D::send_link_side_records.address);
  EXPECT_EQ(called.back(), D::set_game_screen_hotspots.address);
  EXPECT_EQ(get(D::screen_update_enabled), 1);
  EXPECT_EQ(get(D::screen_switch_flag), 0);
  for (u8 flag : {get(D::key_read_flag), get(D::in_game_menu_open), get(D::game_suspended), get(D::link_quit_flag),
                  get(D::peer_quit_seen)})
    EXPECT_EQ(flag, 0);
}

// Either case of Q works, unlike P. The question's carry decides: set leaves the session, clear
// plays on.
TEST_F(DosBodyMenusEndPause, QInSinglePlayAsksAndLeavesWithCode43OrPlaysOn) {
  for (const bool leave : {false, true}) {
    SCOPED_TRACE(leave);
    DosBodyMenusEndWorld w;
    static u8 from_game_in_question = 0;
    w.stub(D::menu_input_loop, {.body = [leave](CpuState& c) {
             from_game_in_question = recomp::get(c, D::menu_from_game);
             c.cf = leave;
           }});
    // The Q is read in pass 4 in both rounds. Since the count stays at 4 when the player declines,
    // a "no" ends the pause too and doesn't go back to waiting.
    w.keys = {-1, 'Q'};
    const bool returned = w.t.run(D::pause_screen_dos.address);
    // The flag is up only during the question; the next check finds it cleared whichever way the
    // player answered.
    EXPECT_EQ(from_game_in_question, 1);
    EXPECT_EQ(recomp::get(w.t.c, D::menu_from_game), 0);
    EXPECT_EQ(w.count(D::run_palette_fade_step), 4u);
    if (leave) {
      const std::vector<u32> called = w.routines_called();
      // Compares just the tail of the list, because the calls of the pause passes come before it.
      EXPECT_EQ(std::vector<u32>(called.end() - 5, called.end()),
                (std::vector<u32>{D::menu_input_loop.address, D::send_link_abort.address, D::write_settings_file.address,
                                  D::show_picture_screen.address, D::session_restart_point.address}));
      EXPECT_EQ(recomp::get(w.t.c, D::session_exit_code), 43u);
      EXPECT_EQ(w.count(D::send_link_side_records), 0u);
    } else {
      EXPECT_TRUE(returned);
      EXPECT_EQ(w.t.c.esp, initial_stack_pointer);
      EXPECT_EQ(w.count(D::send_link_side_records), 1u);
      EXPECT_EQ(w.count(D::session_restart_point), 0u);
    }
  }
}

TEST_F(DosBodyMenusEndPause, TheSecondEntryFindsCxOnTheStackAndReturnsToThePauseScreensCaller) {
  // The caller's return address, then CX as the set-up pushed it.
  recomp::push32(t.c, sentinel_return_address);
  // CX is a 16-bit push, so ESP moves by 2 and not 4. The entry has to take off these 2 bytes
  // before the 4-byte return address lines up.
  t.c.esp -= 2;
  recomp::wr16(t.c, t.c.esp, 0x5678);
  // CX already holds the wait count of 3, as the set-up leaves it; the wait call is the first
  // thing this entry does.
  t.c.ecx = 0x11110003;
  // With the countdown already out, the first pass polls at once, so a single 'p' ends the pause
  // in one pass instead of three.
  put(D::pause_countdown, 0);
  keys = {'p'};
  // body_leave comes back even for an ordinary return to the guest caller; return_check and ESP
  // are what show where control went.
  EXPECT_EQ(pause_screen_after_set_up(t.c), recomp::body_leave);
  EXPECT_EQ(t.c.return_check, sentinel_return_address);
  EXPECT_EQ(t.c.esp, initial_stack_pointer);
  EXPECT_EQ(t.calls().front().address, D::wait_display_frames.address);
  EXPECT_EQ(t.calls().front().ecx & 0xFFFF, 3u);
  EXPECT_EQ(count(D::run_palette_fade_step), 1u);
  // The set-up's first call must not be repeated when the screen is entered here.
  EXPECT_EQ(count(D::clear_sound_and_frame_bytes), 0u);
  for (const StubCall& call : t.calls()) {
    if (call.address == menus_end_driver(slot::pointer_background)) {
      EXPECT_EQ(call.ecx & 0xFFFF, 0x5678u);
    }
  }
}

TEST_F(DosBodyMenusEndMenus, TheRestartMenuRestartsTheLevelOrResumesTheFrameLoop) {
  for (const bool restart : {false, true}) {
    SCOPED_TRACE(restart);
    DosBodyMenusEndWorld w;
    static u8 from_game = 0, state = 1;
    // Carry set asks for a restart, clear resumes. The stub also shows that restart_menu_state,
    // seeded with 9, is already 0 when the menu starts.
    w.stub(D::menu_input_loop_alt, {.body = [restart](CpuState& c) {
             from_game = recomp::get(c, D::menu_from_game);
             state = recomp::get(c, D::restart_menu_state);
             c.cf = restart;
           }});
    recomp::put(w.t.c, D::restart_menu_state, 9);
    recomp::put(w.t.c, D::menu_word_c, 0x77);
    recomp::put(w.t.c, D::menu_pointer_x, 5);
    recomp::put(w.t.c, D::session_active, 1);
    recomp::put(w.t.c, D::key_read_flag, 1);
    recomp::put(w.t.c, D::game_suspended, 1);
    const u32 next = restart_menu(w.t.c);
    EXPECT_EQ(from_game, 1);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(recomp::get(w.t.c, D::menu_word_c), 0);
    EXPECT_EQ(recomp::get(w.t.c, D::menu_pointer_x), 0u);
    EXPECT_EQ(recomp::get(w.t.c, D::in_game_menu_open), 0);
    EXPECT_EQ(recomp::get(w.t.c, D::game_suspended), 0);
    const std::vector<u32> head{D::clear_sound_and_frame_bytes.address, D::clear_screen_and_centre_pointer.address,
                                D::menu_input_loop_alt.address};
    std::vector<u32> expected = head;
    // Both paths share the three calls in head. A restart writes the settings, fades out, loads
    // and enters the level; resuming only sets the hot spots again.
    if (restart) {
      EXPECT_EQ(next, recomp::body_leave);
      for (u32 a : {D::write_settings_file.address, D::fade_out_to_black.address,
                    D::load_level_for_session.address, D::enter_level.address})
        expected.push_back(a);
      EXPECT_EQ(recomp::get(w.t.c, D::session_active), 0);
      EXPECT_EQ(w.calls_of(D::fade_out_to_black).at(0).eax, 0x300u);
    } else {
      EXPECT_EQ(next, D::frame_loop_top.address);
      expected.push_back(D::set_game_screen_hotspots.address);
      EXPECT_EQ(recomp::get(w.t.c, D::session_active), 1);
      EXPECT_EQ(recomp::get(w.t.c, D::key_read_flag), 0);
    }
    EXPECT_EQ(w.routines_called(), expected);
  }
}

// A session of its own around the menus: a frame piece whose order
// executor calls the in-game menu or the pause screen, and a restart point
// that reloads ESP from the stack mark and starts the next frame.
constexpr u32 test_frame_label = 0x1f80000;
// Installed as a plain routine and not listed among the session's labels, so calling it puts a
// real host call between the frame and the menu.
constexpr u32 test_order_executor = 0x1f80100;
// Differs from the initial stack pointer, so the final ESP checks prove a reload from the mark.
constexpr u32 stack_mark = initial_stack_pointer - 0x100;

// Kept in one global because the functions below are plain function pointers with no way to
// capture a test's state. Each test must reset it before running. The two sets hold distinct
// depths, so a single element means every frame ran at the same depth.
struct ExitRun {
  u32 exits = 0;
  u32 frames = 0;
  recomp::Routine menu{0};
  std::set<std::uintptr_t> host_depths;
  std::set<int> activation_depths;
};
ExitRun exit_run;

// Counts the linked activations from the innermost outwards; an empty list gives 0.
int activations(const CpuState& c) {
  int n = 0;
  for (const recomp::BodyActivation* a = c.body_activations; a; a = a->outer) ++n;
  return n;
}

// The address of a local stands for the host stack depth. It is volatile so that the variable
// really gets a place on the stack.
u32 test_frame(CpuState& c) {
  volatile int here = 0;
  exit_run.host_depths.insert(reinterpret_cast<std::uintptr_t>(&here));
  exit_run.activation_depths.insert(activations(c));
  // Frames 1 to 100 each call the menu and are left through the restart point. Frame 101 stops the
  // run, which makes exactly 100 exits; its depth has been recorded by then as well.
  if (++exit_run.frames > 100) {
    c.return_check = 0;
    return recomp::body_leave;
  }
  // Some calls deep: the frame step calls the order executor, which calls
  // the menu.
  recomp::push32(c, 0x12345678);
  // The word pushed above is never popped here. A menu that exits doesn't come back to this point,
  // and test_restart drops the word by reloading ESP.
  GUEST_CALL_OR(c, recomp::Routine{test_order_executor}, test_frame_label + 1, recomp::body_leave);
  return test_frame_label;
}

void test_executor(CpuState& c) {
  GUEST_CALL(c, exit_run.menu, test_order_executor + 1);
  recomp::guest_return(c);
}

// Reloading ESP throws away whatever the abandoned calls left on the guest stack. Returning the
// frame's label lets the same body run carry on with the next frame.
u32 test_restart(CpuState& c) {
  ++exit_run.exits;
  c.esp = recomp::get(c, D::startup_stack_pointer);
  return test_frame_label;
}

// The + 2 must match the number of labels appended below. With too few places the constant
// evaluation fails to compile; with too many, an empty label stays at the end.
constexpr auto test_labels = [] {
  std::array<recomp::BodyLabel, dos_session::menu_labels.size() + 2> all{};
  std::size_t i = 0;
  for (const recomp::BodyLabel& l : dos_session::menu_labels) all[i++] = l;
  all[i++] = {test_frame_label, &test_frame};
  all[i++] = {D::session_restart_point.address, &test_restart};
  return all;
}();
const recomp::Body test_session{"test session", test_labels};

class DosBodyMenusEndExits : public DosBodyMenusEndMenus {};

TEST_F(DosBodyMenusEndExits, AHundredExitsFromTheInGameMenuResumeAtTheOutermostActivation) {
  // The menu's entry, of this test's session.
  t.install(D::in_game_menu_dos.address, &recomp::body_call_entry<test_session, D::in_game_menu_dos.address>);
  // Takes the place of the world's recording stub. The restart point is entered by a jump, so it
  // gets the jump entry, while the menu is called and gets the call entry.
  t.install(D::session_restart_point.address,
            &recomp::body_jump_entry<test_session, D::session_restart_point.address>);
  answer_carry(D::game_menu_loop, true);
  exit_run = ExitRun{};
  exit_run.menu = D::in_game_menu_dos;
  t.install(test_order_executor, &test_executor);
  // test_restart reads its stack pointer from here, so it has to be set before the first exit.
  put(D::startup_stack_pointer, stack_mark);
  t.c.esp = stack_mark;
  recomp::run_body(t.c, test_session, test_frame_label);
  EXPECT_EQ(exit_run.exits, 100u);
  EXPECT_EQ(count(D::show_picture_screen), 100u);
  // If an exit resumed the session inside the call it came from, the host stack would grow with
  // each of the 100 rounds and the set would hold many depths.
  EXPECT_EQ(exit_run.host_depths.size(), 1u) << "the frame ran at different host depths";
  // Only the outermost activation is linked at each frame; the one the menu call opened is gone by
  // then.
  EXPECT_EQ(exit_run.activation_depths, std::set<int>{1});
  EXPECT_EQ(t.c.body_activations, nullptr);
  EXPECT_EQ(t.c.esp, stack_mark);
}

TEST_F(DosBodyMenusEndExits, AHundredQuitsFromThePauseScreenResumeAtTheOutermostActivation) {
  t.install(D::pause_screen_dos.address, &recomp::body_call_entry<test_session, D::pause_screen_dos.address>);
  t.install(D::session_restart_point.address,
            &recomp::body_jump_entry<test_session, D::session_restart_point.address>);
  answer_carry(D::menu_input_loop, true);
  // Gives 'q' at every poll instead of using up the keys list, so each of the 100 pauses gets its
  // quit key.
  stub(D::poll_key, {.body = [](CpuState& c) {
         c.eax = 'q';
         c.cf = 1;
       }});
  exit_run = ExitRun{};
  exit_run.menu = D::pause_screen_dos;
  t.install(test_order_executor, &test_executor);
  put(D::startup_stack_pointer, stack_mark);
  t.c.esp = stack_mark;
  recomp::run_body(t.c, test_session, test_frame_label);
  EXPECT_EQ(exit_run.exits, 100u);
  EXPECT_EQ(get(D::session_exit_code), 43u);
  EXPECT_EQ(exit_run.host_depths.size(), 1u);
  EXPECT_EQ(exit_run.activation_depths, std::set<int>{1});
  // Each quit leaves the pushed CX and the return addresses behind. The reload drops them, and the
  // last frame pushes nothing before it stops, so ESP ends exactly on the mark.
  EXPECT_EQ(t.c.esp, stack_mark);
}

}  // namespace
}  // namespace kolv::testing
