// The DOS session's front-end controller: the restart, the title loop and
// the road into a game.
#include <set>

#include "front_end_world.h"

namespace kolv::testing {
namespace {

using namespace dos_session::front_end;
using recomp::rd16;
using recomp::rd32;

// Drives the front end's pieces against stubbed routines in a guest world and checks three things
// after each: the label a piece returns, which is where control goes next; the recorded calls with
// their order and registers; and the guest variables left behind. The path runs from the restart
// through the title loop into the game start. Most tests call one piece directly, while those that
// use run_body_from let the body follow the labels itself until an address planted on the guest
// stack ends the run. Table tests build a fresh world for each case, because variables and
// recorded calls would otherwise carry over.
class DosBodyFrontEndController : public DosBodyFrontEndWorld {};

TEST_F(DosBodyFrontEndController, TheFirstRestartStartsTheSoundShowsTheTitleAndEntersTheLoop) {
  // The values put here differ from most of those expected afterwards, so a check passes because
  // the restart wrote the variable and not because it already held the value.
  put(FL::brightness_level, 0x44);
  // The two lowest bits are set on purpose: 0x1237 must come out as 0x1234, the next multiple of
  // four below it.
  put(FL::camera_x, 0x1237);
  put(FL::high_resolution_flag, 7);
  put(FL::keep_resolution_choice, 1);
  put(FL::high_resolution_chosen, 1);
  put(FL::campaign_flag, 1);
  // With the campaign flag on, this level has to turn up in current_level after the restart.
  put(FL::campaign_level, 6);
  put(FL::front_end_countdown, 3);
  for (u32 i = 0; i < 8; ++i) set_byte(FL::front_end_button_state + i, 2);
  set_word(keyboard(FL::keyboard_last_key), 0x1c0d);
  // A stack pointer away from the startup mark makes the reset of ESP visible.
  t.c.esp = 0x6FFFE000;

  EXPECT_EQ(restart(), FL::front_end_menu_loop.address);

  EXPECT_EQ(t.c.esp, front_end_startup_stack) << "the restart drops the stack it came with";
  // The whole list is compared, so an extra, a missing or a moved call fails the test. The driver
  // routine is reached through a slot of the driver's table and is therefore named by the slot's
  // code address.
  const std::vector<u32> expected{FL::check_data_file.address,
                                  FL::build_brightness_table.address,
                                  FL::release_memory_block.address,
                                  FL::select_save_slot_handler.address,
                                  FL::wait_display_frames.address,
                                  driver_slot_code(20),
                                  FL::apply_title_byte_list.address,
                                  FL::reset_level_work_table.address,
                                  FL::shut_down_sound_dos.address,
                                  FL::start_up_sound_dos.address,
                                  FL::apply_volume_settings.address,
                                  FL::reload_sound_requests.address,
                                  FL::start_level_music.address,
                                  FL::stop_music.address,
                                  FL::random_second_stream.address,
                                  FL::random_second_stream.address,
                                  FL::show_title_screen.address,
                                  FL::call_mouse_driver.address,
                                  FL::draw_front_end_buttons.address};
  EXPECT_EQ(calls(), expected);
  EXPECT_EQ(calls_of(FL::build_brightness_table)[0].eax, 0x44u);
  EXPECT_EQ(calls_of(FL::wait_display_frames)[0].ecx & 0xFFFF, 3u);
  // The tick routine is handed over as a far address, with the offset in EBX and the selector in
  // CX. CX must therefore equal the guest's own code selector.
  const StubCall sound = calls_of(FL::start_up_sound_dos)[0];
  EXPECT_EQ(sound.eax, 22050u);
  EXPECT_EQ(sound.edx, 70u);
  EXPECT_EQ(sound.ebx, FL::game_tick_dos.address);
  EXPECT_EQ(sound.ecx & 0xFFFF, t.c.selectors[recomp::seg_cs]);
  EXPECT_EQ(calls_of(FL::start_level_music)[0].eax, 1u);
  // Only the low halves of the registers are compared, so whatever stands in the upper halves does
  // not matter.
  const StubCall mouse = calls_of(FL::call_mouse_driver)[0];
  EXPECT_EQ(mouse.eax & 0xFFFF, 8u);
  EXPECT_EQ(mouse.ecx & 0xFFFF, 8u);
  EXPECT_EQ(mouse.edx & 0xFFFF, 0x638u);
  // The return addresses are checked against each other and not as fixed numbers: the mouse call
  // returns one byte past the place to which the title screen returned.
  EXPECT_EQ(calls_of(FL::call_mouse_driver)[0].return_address, calls_of(FL::show_title_screen)[0].return_address + 1);

  EXPECT_EQ(get(FL::front_end_sound_started), 1);
  EXPECT_EQ(get(FL::last_level_result_time), 0xFFFFFFFFu);
  EXPECT_EQ(get(FL::high_resolution_flag), 1);
  // 255 is the value that the title loop does not count down, so the 3 left from before cannot run
  // out on the new title.
  EXPECT_EQ(get(FL::front_end_countdown), 255);
  EXPECT_EQ(get(FL::camera_x), 0x1234);
  EXPECT_EQ(get(FL::view_width), 320);
  EXPECT_EQ(get(FL::view_height), 200);
  EXPECT_EQ(get(FL::text_box_width), 128);
  EXPECT_EQ(get(FL::text_box_height), 128);
  EXPECT_EQ(get(FL::keep_resolution_choice), 0);
  EXPECT_EQ(get(FL::high_resolution_chosen), 1) << "a kept choice stays";
  EXPECT_EQ(get(FL::current_level), 6);
  EXPECT_EQ(get(FL::end_sequence_counter_a), 3u);
  EXPECT_EQ(get(FL::end_sequence_counter_b), 3u);
  EXPECT_EQ(get(FL::start_button_guard), 255);
  EXPECT_EQ(get(FL::pointer_image), 0xAD8);
  EXPECT_EQ(get(FL::front_end_word_10fd3f7), 5000);
  EXPECT_EQ(word(keyboard(FL::keyboard_last_key)), 0);
  for (u32 i = 0; i < 7; ++i) EXPECT_EQ(byte(FL::front_end_button_state + i), 0) << i;
  EXPECT_EQ(byte(FL::front_end_button_state + 7), 2) << "the eighth button is not cleared";
  EXPECT_EQ(get(FL::hotspot_hit_flag), 1);
  EXPECT_EQ(get(FL::screen_update_enabled), 1);
  EXPECT_EQ(get(FL::screen_switch_flag), 0);
}

// With the sound marked as started, the restart leaves out the title byte list as well as the
// shutdown and the start of the sound. No request to keep the resolution is set here, so the
// choice falls back to low, unlike in the first restart.
TEST_F(DosBodyFrontEndController, LaterRestartsKeepTheSoundAndResetTheResolutionChoice) {
  put(FL::front_end_sound_started, 1);
  put(FL::high_resolution_chosen, 1);
  EXPECT_EQ(restart(), FL::front_end_menu_loop.address);
  EXPECT_EQ(count(FL::apply_title_byte_list), 0u);
  EXPECT_EQ(count(FL::start_up_sound_dos), 0u);
  EXPECT_EQ(count(FL::shut_down_sound_dos), 0u);
  EXPECT_EQ(get(FL::high_resolution_chosen), 0);
  EXPECT_EQ(get(FL::low_resolution_chosen), 1);
}

TEST_F(DosBodyFrontEndController, TheRestartGoesStraightOnWhereTheSessionAskedForIt) {
  // The fields up to link_after_screen are guest values before the restart, except that
  // link_after_screen is what the setup screen leaves in link_play_flag. The label is where the
  // restart must go, and title_shown tells whether the title screen was drawn on the way.
  struct Case {
    const char* what;
    u8 start_on_restart, levels_won, demo, start_byte, link_after_screen;
    bool link;
    u32 label;
    bool title_shown;
  };
  // The rows also fix which request wins. A levels_won value other than 255 starts the game
  // although the demo flag is set, the demo flag holds back the start byte, and a start_on_restart
  // of 2 does not start a game as 1 does. In this table the title is drawn only on the way to the
  // link screen.
  const Case cases[] = {
      {"a saved game to start", 1, 255, 0, 0, 0, false, FL::start_game_from_front_end.address, false},
      {"a campaign goes on", 0, 4, 1, 0, 0, false, FL::start_game_from_front_end.address, false},
      {"the demo run", 2, 255, 1, 1, 0, false, FL::front_end_menu_loop.address, false},
      {"the start byte", 0, 255, 0, 1, 0, false, FL::start_game_from_front_end.address, false},
      {"a link game set up", 0, 255, 0, 0, 1, true, FL::link_game_start.address, true},
      {"a link game given up", 0, 255, 0, 0, 0, true, FL::front_end_restart.address, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    DosBodyFrontEndWorld h;
    h.put(FL::start_game_on_restart, k.start_on_restart);
    h.put(FL::levels_won_counter, k.levels_won);
    h.put(FL::demo_run_flag, k.demo);
    h.put(FL::front_end_start_byte, k.start_byte);
    h.put(FL::link_play_flag, k.link ? 1 : 0);
    h.put(FL::message_line_active, 1);
    const u8 after = k.link_after_screen;
    // The stub plays the user's part in the screen: it leaves 1 for a link game that was set up
    // and 0 for one given up. The restart has to read the flag again after the call, since it was
    // 1 before in both rows.
    h.stub(FL::run_link_setup_screen, {.body = [after](CpuState& c) { recomp::put(c, FL::link_play_flag, after); }});
    EXPECT_EQ(h.restart(), k.label);
    EXPECT_EQ(h.count(FL::show_title_screen), k.title_shown ? 1u : 0u);
    EXPECT_EQ(h.count(FL::run_link_setup_screen), k.link ? 1u : 0u);
    if (k.link) {
      EXPECT_EQ(h.get(FL::message_line_active), 0);
      EXPECT_EQ(h.count(FL::draw_front_end_buttons), 0u) << "no title buttons over the link screen";
    }
    EXPECT_EQ(h.count(FL::reset_level_work_table), 1u) << "the resets come first";
  }
}

// The restart's two paths through the game's own bytes, run through the
// body: the bytes lie in the guest image at their places, and the title's
// first pass ends the run through the idle action's exit to DOS.
class DosBodyFrontEndGameCode : public DosBodyFrontEndController {
 public:
  // The restart moves ESP to the startup mark, so the dword lying there is what the exit's return
  // finally pops. A recognisable address in that place tells the planned end of the run from a
  // stop somewhere else.
  static constexpr u32 exit_return = 0x7EAD0001u;
  // A routine that the high resolution's bytes call.
  static constexpr recomp::Routine called_by_the_bytes{0x7C0000u};

  DosBodyFrontEndGameCode() {
    // The title loop knows the actions 0 and 1; any other value, such as this 2, makes it call the
    // exit to DOS.
    put(FL::front_end_countdown_action, 2);
    set_dword(front_end_startup_stack, exit_return);
    // A countdown set before the run would be lost, because the restart sets it to 255. The button
    // drawing is the last call of the restart, so its stub can put 1 there, and the first pass of
    // the title loop counts that down to 0 and takes the action.
    stub(FL::draw_front_end_buttons, {.body = [](CpuState& c) { recomp::put(c, FL::front_end_countdown, 1); }});
    stub(called_by_the_bytes);
  }
  // The address is passed by value, so the caller's own position does not move. store_byte and
  // call add their length to it themselves, and a direct user of this method has to do the same or
  // allow for it.
  void game_bytes(u32 at, std::initializer_list<u8> bytes) {
    for (const u8 b : bytes) set_byte(at++, b);
  }
  // Two opcode bytes, four address bytes with the lowest first and the value make the seven by
  // which the position advances.
  void store_byte(u32& at, u32 address, u8 value) {  // MOV byte [address], value
    game_bytes(at, {0xC6, 0x05, u8(address), u8(address >> 8), u8(address >> 16), u8(address >> 24), value});
    at += 7;
  }
  // The distance counts from the end of the five-byte instruction, hence at + 5. Unsigned
  // arithmetic wraps, so a target below the call works too: from 0x100 to 0x80 the distance is
  // 0x80 - 0x105 = 0xFFFFFF7B, and adding it to 0x105 gives 0x80 again.
  void call(u32& at, u32 target) {  // CALL rel32
    const u32 d = target - (at + 5);
    game_bytes(at, {0xE8, u8(d), u8(d >> 8), u8(d >> 16), u8(d >> 24)});
    at += 5;
  }
  // The calls from `first` on, `n` of them.
  std::vector<u32> calls_from(u32 first, std::size_t n) const {
    // The list is held in a local because the search and the copy need iterators of the same
    // vector. If the first call never happened the result is empty, and if fewer than n follow it
    // is shorter, so a comparison fails without reading past the end.
    const std::vector<u32> all = calls();
    auto at = std::find(all.begin(), all.end(), first);
    std::vector<u32> out(at, all.end());
    out.resize(std::min(out.size(), n));
    return out;
  }
  // A single data file check and a single title show that the restart was not entered again after
  // the game's bytes had run. The null activation pointer shows that the body has taken down
  // everything it set up.
  void expect_one_restart_to_the_title() {
    EXPECT_EQ(count(FL::check_data_file), 1u);
    EXPECT_EQ(count(FL::show_title_screen), 1u);
    EXPECT_EQ(count(FL::exit_to_dos), 1u);
    EXPECT_EQ(t.c.return_check, exit_return) << "the run ended at the exit, not at a stop";
    EXPECT_EQ(t.c.body_activations, nullptr);
  }
};

TEST_F(DosBodyFrontEndGameCode, ASlotInUseRunsTheGamesBytesAndTheRestartGoesOnAtItsScreenSwitch) {
  // A zero byte marks a slot as in use. Two of them are set so that the test can tell the first,
  // index 5, from the last, index 7.
  set_byte(FL::slot_format_bytes + 5, 0x00);
  set_byte(FL::slot_format_bytes + 7, 0x00);
  // MOV [slot byte], AL; MOV BH, AL: seven bytes up to the screen switch.
  const u32 slot_byte = FL::start_button_guard.address;
  // The bytes put AL into start_button_guard, which a restart without a slot in use leaves at 255,
  // and into BH. The first store is seen in memory and the second in the registers of the next
  // call.
  game_bytes(FL::front_end_slot_path.start,
             {0xA2, u8(slot_byte), u8(slot_byte >> 8), u8(slot_byte >> 16), u8(slot_byte >> 24), 0x88, 0xC7});
  // The bytes must end exactly where the restart's next piece begins, otherwise the run would go
  // on into guest memory that the test never filled.
  ASSERT_EQ(FL::front_end_slot_path.start + 7, FL::front_end_screen_switch.address);
  EXPECT_EQ(run_body_from(FL::front_end_restart.address), "");
  EXPECT_EQ(get(FL::start_button_guard), 5) << "the bytes stored the index of the first slot in use";
  EXPECT_EQ(calls_from(FL::select_save_slot_handler.address, 3),
            (std::vector<u32>{FL::select_save_slot_handler.address, FL::wait_display_frames.address,
                              driver_slot_code(20)}));
  // Here 5 arrives in EAX and in bits 8 to 15 of EBX, which is BH. This shows that the registers
  // set by the game's bytes reach the restart's next piece unchanged.
  EXPECT_EQ(calls_of(FL::wait_display_frames)[0].eax, 5u);
  EXPECT_EQ(calls_of(FL::wait_display_frames)[0].ebx >> 8 & 0xFF, 5u);
  expect_one_restart_to_the_title();
}

TEST_F(DosBodyFrontEndGameCode, TheHighResolutionRunsTheGamesBytesAndTheRestartGoesOnWhereTheChoiceEnds) {
  // This path needs all three conditions: the high resolution available, its flag on and no
  // request to keep the earlier choice. The choice starts at 0 so that the 1 at the end can only
  // come from the bytes.
  put(FL::high_resolution_available, 1);
  put(FL::high_resolution_flag, 1);
  put(FL::keep_resolution_choice, 0);
  put(FL::high_resolution_chosen, 0);
  // Fourteen bytes: 640 x 480 chosen, a call, MOV AH, AL.
  u32 at = FL::front_end_high_resolution_path.start;
  store_byte(at, FL::high_resolution_chosen.address, 1);
  call(at, called_by_the_bytes.address);
  // The position stays at the start of these two bytes, which is why the check below adds 2. The
  // sum is 7 for the store, 5 for the call and 2 for the move.
  game_bytes(at, {0x88, 0xC4});
  ASSERT_EQ(at + 2, FL::front_end_resolution_chosen.address);
  EXPECT_EQ(run_body_from(FL::front_end_restart.address), "");
  EXPECT_EQ(get(FL::high_resolution_chosen), 1);
  EXPECT_EQ(get(FL::low_resolution_chosen), 1) << "the restart's own store came first";
  EXPECT_EQ(get(FL::keep_resolution_choice), 0);
  // The called routine must appear between the last call before the bytes and the first call after
  // them, which proves that the restart left and rejoined at the right places.
  EXPECT_EQ(calls_from(FL::reset_level_work_table.address, 3),
            (std::vector<u32>{FL::reset_level_work_table.address, called_by_the_bytes.address,
                              FL::shut_down_sound_dos.address}));
  ASSERT_EQ(calls_of(called_by_the_bytes).size(), 1u);
  // The return address is the end of the CALL: 7 bytes of store and 5 of call give 12.
  EXPECT_EQ(calls_of(called_by_the_bytes)[0].return_address, FL::front_end_high_resolution_path.start + 12);
  expect_one_restart_to_the_title();
}

// The restart consists of three pieces here, each returning the label of the next. The boundaries
// lie where the game's bytes can join, so every piece has to work when it is entered on its own.
TEST_F(DosBodyFrontEndController, TheRestartRunsOnThroughThePlacesWhereTheGamesBytesJoinIt) {
  EXPECT_EQ(front_end_restart_piece(t.c), FL::front_end_screen_switch.address);
  EXPECT_EQ(calls().back(), FL::select_save_slot_handler.address);
  // 640 x 480 available but off, or a kept choice: no bytes of the game run.
  put(FL::high_resolution_available, 1);
  EXPECT_EQ(front_end_screen_switch_piece(t.c), FL::front_end_resolution_chosen.address);
  EXPECT_EQ(calls().back(), FL::reset_level_work_table.address);
  // Now the resolution is on, but the kept choice alone is enough to bypass the bytes. The last
  // piece then clears the request, so it holds for one restart.
  put(FL::high_resolution_flag, 1);
  put(FL::keep_resolution_choice, 1);
  EXPECT_EQ(front_end_screen_switch_piece(t.c), FL::front_end_resolution_chosen.address);
  EXPECT_EQ(front_end_resolution_chosen_piece(t.c), FL::front_end_menu_loop.address);
  EXPECT_EQ(get(FL::keep_resolution_choice), 0);
}

TEST_F(DosBodyFrontEndController, TheRestartAndTheLevelEntryRunOnlyInTheOutermostActivation) {
  for (const u32 label : {FL::front_end_restart.address, FL::enter_level.address}) {
    DosBodyFrontEndWorld h;
    // Two activations are stacked so that the current one is not the outermost. They are declared
    // after the world and therefore end before it, the inner one first.
    DosBodyFrontEndOuterActivation outer(h.t.c);
    DosBodyFrontEndOuterActivation nested(h.t.c);  // a label that the game called
    h.t.c.esp = 0x6FFFE000;
    const u32 went_on = label == FL::enter_level.address ? enter_level_piece(h.t.c) : front_end_restart_piece(h.t.c);
    // Instead of running, the piece names its own label in resume_label, sets the unwind mark and
    // leaves, so that the outermost activation can take the label up. It must do this before any
    // call or stack change, because otherwise those steps would happen twice.
    EXPECT_EQ(went_on, recomp::body_leave);
    EXPECT_EQ(h.t.c.return_check, recomp::body_unwind_mark);
    EXPECT_EQ(h.t.c.resume_label, label);
    EXPECT_TRUE(h.calls().empty());
    EXPECT_EQ(h.t.c.esp, 0x6FFFE000u) << "the stack is reset there, not here";
  }
}

// The title loop's passes, run one at a time.
class DosBodyFrontEndTitleLoop : public DosBodyFrontEndWorld {
 public:
  u32 pass() { return front_end_menu_loop_piece(t.c); }
  // A found key is reported by CF with the key in EAX. EAX is therefore taken out of the registers
  // that the stub declares as kept, while the others stay as the caller had them.
  void key(u8 k) {
    stub(FL::poll_key, {.body = [k](CpuState& c) {
                          c.eax = k;
                          c.cf = 1;
                        },
                        .kept = kept_registers::all & ~kept_registers::eax});
  }
  // What the render driver's show call leaves in AL.
  void show_leaves(u8 al) {
    t.stub(driver_slot_code(slot::show_screen), {.body = [al](CpuState& c) { recomp::set_al(c, al); }});
  }
};

// Fixes the order of a pass in which nothing happens: the buttons are drawn after the hotspots
// were polled, and the show call comes last. Without a key, front_end_key reads 255.
TEST_F(DosBodyFrontEndTitleLoop, APassDrawsPollsAndShowsTheTitle) {
  EXPECT_EQ(pass(), FL::front_end_menu_loop.address);
  const std::vector<u32> expected{FL::title_screen_step.address, FL::draw_title_overlay.address,
                                  FL::poll_hotspots.address,     FL::draw_front_end_buttons.address,
                                  FL::poll_key.address,          FL::run_palette_fade_step.address,
                                  driver_slot_code(slot::show_screen)};
  EXPECT_EQ(calls(), expected);
  EXPECT_EQ(t.calls().back().eax, 3u);
  EXPECT_EQ(get(FL::front_end_key), 255);
}

// A button byte of 2 counts as pressed. The link button goes straight to the link game here
// because its row has link play already on; the case without it has its own test.
TEST_F(DosBodyFrontEndTitleLoop, TheChosenButtonDecidesWhereTheLoopGoes) {
  struct Case {
    u32 button;
    bool link;
    u32 label;
  };
  const Case cases[] = {
      {0, false, FL::start_game_from_front_end.address},
      {2, true, FL::link_game_start.address},
      {3, false, FL::picture_info_screen.address},
      {1, false, FL::slot_list_screen_a.address},
      {7, false, FL::slot_list_screen_b.address},
      {4, false, FL::front_end_menu_loop.address},  // no button there
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.button);
    DosBodyFrontEndTitleLoop h;
    h.set_byte(FL::front_end_button_state + k.button, 2);
    h.put(FL::link_play_flag, k.link ? 1 : 0);
    EXPECT_EQ(h.pass(), k.label);
  }
  // The start button wins over the others.
  DosBodyFrontEndTitleLoop h;
  h.set_byte(FL::front_end_button_state + 0, 2);
  h.set_byte(FL::front_end_button_state + 3, 2);
  EXPECT_EQ(h.pass(), FL::start_game_from_front_end.address);
}

// Without link play the button first opens the setup screen, and the flag which that screen leaves
// decides: 1 goes on to the link game, 0 back to the restart. The message line is switched off
// either way.
TEST_F(DosBodyFrontEndTitleLoop, TheLinkButtonOpensTheLinkScreenWithoutALinkGame) {
  for (const u8 set_up : {u8{1}, u8{0}}) {
    DosBodyFrontEndTitleLoop h;
    h.set_byte(FL::front_end_button_state + 2, 2);
    h.put(FL::message_line_active, 1);
    h.stub(FL::run_link_setup_screen, {.body = [set_up](CpuState& c) { recomp::put(c, FL::link_play_flag, set_up); }});
    EXPECT_EQ(h.pass(), set_up ? FL::link_game_start.address : FL::front_end_restart.address);
    EXPECT_EQ(h.count(FL::run_link_setup_screen), 1u);
    EXPECT_EQ(h.get(FL::message_line_active), 0);
  }
}

// The stub puts the counter at 2 during the first pass, and that pass already adds one. After pass
// n it stands at 2 + n, so 20 is reached in pass 18.
TEST_F(DosBodyFrontEndTitleLoop, AltXStartsTheQuitWhichEndsTheProgramEighteenPassesLater) {
  static u32 passes_at_end;
  // A static keeps its value if the test is repeated in the same process, so it is cleared before
  // use.
  passes_at_end = 0;
  key('x');
  set_byte(keyboard(FL::keyboard_alt_key), 1);
  stub(FL::quit_request_alt, {.body = [](CpuState& c) { recomp::put(c, FL::quit_request_counter, 2); }});
  u32 passes = 0;
  static u32* counting = nullptr;
  // The pointer refers to the loop variable below, which lets the stub note the number of the pass
  // that is running. It is valid because the stub is called only from within that loop.
  counting = &passes;
  stub(FL::quit_request, {.body = [](CpuState& c) {
                            if (recomp::get(c, FL::quit_request_counter) == 20) passes_at_end = *counting;
                          }});
  set_byte(FL::front_end_button_state + 0, 2);  // ignored while quitting
  // Counting starts at 1 so that the stub reads the number of the current pass. The limit of 25
  // ends the test if the quit never completes.
  for (passes = 1; passes <= 25 && passes_at_end == 0; ++passes)
    EXPECT_EQ(pass(), FL::front_end_menu_loop.address);
  EXPECT_EQ(passes_at_end, 18u);
  EXPECT_EQ(count(FL::poll_key), 1u) << "no more keys once the quit started";
  EXPECT_EQ(count(FL::quit_request_alt), 1u);
  EXPECT_EQ(get(FL::front_end_key), 'x');
}

TEST_F(DosBodyFrontEndTitleLoop, OnlyAltXAsksToQuitAndALowCounterIsCleared) {
  struct Case {
    u8 key, alt;
    bool quits;
  };
  // Either case of the letter works, but Alt must be down and the letter must be X.
  const Case cases[] = {{'x', 1, true}, {'X', 1, true}, {'x', 0, false}, {'y', 1, false}};
  for (const Case& k : cases) {
    DosBodyFrontEndTitleLoop h;
    h.key(k.key);
    h.set_byte(h.keyboard(FL::keyboard_alt_key), k.alt);
    // The stub of quit_request_alt does not raise the counter here, so even the rows that ask to
    // quit end with the 1 cleared.
    h.put(FL::quit_request_counter, 1);
    h.pass();
    EXPECT_EQ(h.count(FL::quit_request_alt), k.quits ? 1u : 0u) << k.key << int(k.alt);
    EXPECT_EQ(h.get(FL::quit_request_counter), 0) << "a counter below 2 is no quit";
  }
}

TEST_F(DosBodyFrontEndTitleLoop, TheLinkMessagesOfTheOtherMachineStartTheLinkGame) {
  struct Case {
    u32 arrived;
    u32 label;
  };
  const Case cases[] = {{FL::peer_start_text, FL::link_game_start_answer.address},
                        {FL::link_level_start_message, FL::link_level_sync_received.address},
                        {0, FL::front_end_menu_loop.address}};
  for (const Case& k : cases) {
    DosBodyFrontEndTitleLoop h;
    h.put(FL::link_play_flag, 1);
    const u32 arrived = k.arrived;
    // The loop asks for one text at a time in ESI and reads the answer from link_message_matched.
    // The stub says yes only to the text that is meant to have arrived; 0 is the address of
    // neither text, so that row finds no message and the loop goes on.
    h.stub(FL::poll_link_messages,
           {.body = [arrived](CpuState& c) { recomp::put(c, FL::link_message_matched, c.esi == arrived ? 1 : 0); }});
    EXPECT_EQ(h.pass(), k.label);
    ASSERT_GE(h.calls_of(FL::poll_link_messages).size(), 1u);
    EXPECT_EQ(h.calls_of(FL::poll_link_messages)[0].esi, FL::peer_start_text);
    EXPECT_EQ(h.count(FL::check_peer_quit), 1u);
    // Drawing and key polling are filtered out, which leaves the link's own calls. The check
    // whether the other machine has quit must come before the messages are read.
    const std::vector<u32> order = h.calls_without({FL::title_screen_step.address, FL::draw_title_overlay.address,
                                                     FL::poll_hotspots.address, FL::draw_front_end_buttons.address,
                                                     FL::poll_key.address});
    EXPECT_EQ(order[0], FL::check_peer_quit.address);
  }
}

TEST_F(DosBodyFrontEndTitleLoop, TheIdleCountdownEndsInItsAction) {
  struct Case {
    u8 countdown, action;
    bool link;
    u32 label;
  };
  // The action is taken in the pass that brings the countdown from 1 to 0. From 2 it only drops to
  // 1, and 255 stands still. Action 1 restarts the front end, except in link play, where it starts
  // the link game.
  const Case cases[] = {{1, 0, false, FL::start_game_from_front_end.address},
                        {1, 1, false, FL::front_end_restart.address},
                        {1, 1, true, FL::link_game_start.address},
                        {2, 0, false, FL::front_end_menu_loop.address},
                        {255, 0, false, FL::front_end_menu_loop.address}};
  for (const Case& k : cases) {
    DosBodyFrontEndTitleLoop h;
    h.put(FL::front_end_countdown, k.countdown);
    h.put(FL::front_end_countdown_action, k.action);
    h.put(FL::link_play_flag, k.link ? 1 : 0);
    EXPECT_EQ(h.pass(), k.label) << int(k.countdown) << " " << int(k.action);
    EXPECT_EQ(h.get(FL::front_end_countdown), k.countdown == 255 ? 255 : k.countdown - 1);
  }
  // Any other action leaves the program with reason 2.
  DosBodyFrontEndTitleLoop h;
  h.put(FL::front_end_countdown, 1);
  h.put(FL::front_end_countdown_action, 9);
  // The exit does not come back to the loop, so the pass returns body_leave and no label to go on
  // with.
  EXPECT_EQ(h.pass(), recomp::body_leave);
  ASSERT_EQ(h.calls_of(FL::exit_to_dos).size(), 1u);
  EXPECT_EQ(h.calls_of(FL::exit_to_dos)[0].eax, 2u);
}

TEST_F(DosBodyFrontEndTitleLoop, TheFullStopKeyStartsAGameAndCtrlRecordsIt) {
  struct Case {
    u8 key, shown_al, ctrl;
    u32 label;
    u8 log_state;
  };
  // The last two rows separate the key from AL: an 'a' starts the game when AL holds a full stop,
  // and a full stop does not when AL holds 3. The log state begins at 2, so a 0 shows that a key
  // clears it even where Ctrl is down but no game starts.
  const Case cases[] = {{'.', '.', 1, FL::start_game_from_front_end.address, 1},
                        {'.', '.', 0, FL::start_game_from_front_end.address, 0},
                        {'a', '.', 1, FL::start_game_from_front_end.address, 1},  // AL is what the calls left
                        {'.', 3, 1, FL::front_end_menu_loop.address, 0}};
  for (const Case& k : cases) {
    DosBodyFrontEndTitleLoop h;
    h.key(k.key);
    h.show_leaves(k.shown_al);
    h.set_byte(h.keyboard(FL::keyboard_ctrl_key), k.ctrl);
    h.put(FL::event_log_state, 2);
    EXPECT_EQ(h.pass(), k.label);
    EXPECT_EQ(h.get(FL::event_log_state), k.log_state);
  }
  // Without a key the log state stays.
  DosBodyFrontEndTitleLoop h;
  h.put(FL::event_log_state, 2);
  h.show_leaves('.');
  EXPECT_EQ(h.pass(), FL::front_end_menu_loop.address);
  EXPECT_EQ(h.get(FL::event_log_state), 2);
}

// Level 1 is preset because the intro depends on it; a case that needs another level overrides it
// after construction.
class DosBodyFrontEndGameStart : public DosBodyFrontEndWorld {
 public:
  DosBodyFrontEndGameStart() {
    put(FL::current_level, 1);
    // The level load is the level start's; here it returns at once.
    stub(FL::load_level_for_session);
  }
};

TEST_F(DosBodyFrontEndGameStart, TheGameStartsWithTheSoundAtTheGamesRateAndTheIntroForTheFirstLevel) {
  // This stub keeps no registers, so ESI survives the waits only if the game start saves and
  // restores it around each of them.
  t.stub(driver_slot_code(slot::wait_frame), {.body = {}, .kept = kept_registers::none});
  t.c.esi = 0x5151;
  t.c.ebp = 0x6161;
  put(FL::high_resolution_available, 1);
  // The 192 dwords are 768 bytes, three for each of 256 colours. They are filled first so that the
  // later check for zero proves the clearing.
  for (u32 i = 0; i < 192; ++i) set_dword(FL::game_screen_palette + 4 * i, 0x3f3f3f3f);
  put(FL::local_player_side, 1);

  EXPECT_EQ(start_game_from_front_end_piece(t.c), FL::enter_level.address);

  EXPECT_EQ(count(driver_slot_code(slot::wait_frame)), 60u);
  const std::vector<u32> expected{FL::fade_music_sequence_dos.address, FL::shut_down_sound_dos.address,
                                  FL::start_up_sound_dos.address,      FL::apply_volume_settings.address,
                                  FL::switch_to_low_resolution.address, FL::set_local_player_number.address,
                                  FL::fade_out_to_black.address,       FL::play_intro_sequence.address,
                                  FL::load_level_for_session.address};
  // The sixty frame waits are counted separately and left out here, so that the order of the other
  // calls can be read and compared.
  EXPECT_EQ(calls_without({driver_slot_code(slot::wait_frame)}), expected);
  EXPECT_EQ(t.c.esi, 0x5151u) << "the registers are kept around the frame waits";
  EXPECT_EQ(calls_of(FL::fade_music_sequence_dos)[0].eax, 0u);
  EXPECT_EQ(calls_of(FL::fade_music_sequence_dos)[0].edx, 2u);
  // The game's rate is half of the 22050 with which the restart starts the title's sound, which is
  // why the sound is shut down and started again.
  EXPECT_EQ(calls_of(FL::start_up_sound_dos)[0].eax, 11025u);
  EXPECT_EQ(calls_of(FL::set_local_player_number)[0].eax, 2u);
  EXPECT_EQ(calls_of(FL::fade_out_to_black)[0].eax, 0x300u);
  const StubCall intro = calls_of(FL::play_intro_sequence)[0];
  EXPECT_EQ(intro.eax, 2u);
  EXPECT_EQ(intro.ecx, 3u);
  EXPECT_EQ(intro.ebx, 3u);
  for (u32 i = 0; i < 192; ++i) ASSERT_EQ(dword(FL::game_screen_palette + 4 * i), 0u) << i;
  EXPECT_EQ(get(FL::first_game_started), 1);
  EXPECT_EQ(get(FL::local_player_side), 0);
  // Read as a little-endian dword, 0x03020100 is the bytes 0, 1, 2 and 3 at rising addresses, so
  // one comparison covers four neighbouring entries.
  EXPECT_EQ(dword(FL::local_player_type.address), 0x03020100u);
  EXPECT_EQ(dword(FL::side_colour_table), 0x03020100u);
  EXPECT_EQ(get(FL::level_start_byte_10ef337), 1);
  EXPECT_EQ(get(FL::front_end_byte_1128984), 1);
}

TEST_F(DosBodyFrontEndGameStart, TheIntroPlaysOnlyBeforeTheFirstSinglePlayerGameOfLevelOne) {
  struct Case {
    const char* what;
    u8 link, first_started, start_on_restart, levels_won, direct, demo, level;
    bool intro;
  };
  // Most rows change one condition of the first game. The campaign rows show the order of steps:
  // levels_won is copied into current_level before the intro is decided, so a count of 1 plays it
  // although the level was 7, and a count of 3 prevents it although the level was 1.
  const Case cases[] = {
      {"the first game", 0, 0, 0, 255, 0, 0, 1, true},     {"link play", 1, 0, 0, 255, 0, 0, 1, false},
      {"a game was started", 0, 1, 0, 255, 0, 0, 1, false}, {"a saved game", 0, 0, 1, 255, 0, 0, 1, false},
      {"another level", 0, 0, 0, 255, 0, 0, 2, false},      {"a campaign's next level", 0, 0, 0, 3, 0, 0, 1, false},
      {"a campaign at level 1", 0, 0, 0, 1, 0, 0, 7, true}, {"the direct start", 0, 0, 0, 255, 1, 0, 1, false},
      {"the demo", 0, 0, 0, 255, 0, 1, 1, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    DosBodyFrontEndGameStart h;
    h.put(FL::link_play_flag, k.link);
    h.put(FL::first_game_started, k.first_started);
    h.put(FL::start_game_on_restart, k.start_on_restart);
    h.put(FL::levels_won_counter, k.levels_won);
    h.put(FL::direct_start_flag, k.direct);
    h.put(FL::demo_run_flag, k.demo);
    h.put(FL::current_level, k.level);
    EXPECT_EQ(start_game_from_front_end_piece(h.t.c), FL::enter_level.address);
    EXPECT_EQ(h.count(FL::play_intro_sequence), k.intro ? 1u : 0u);
    EXPECT_EQ(h.count(FL::set_local_player_number), k.link ? 0u : 1u);
    if (k.levels_won != 255) {
      EXPECT_EQ(h.get(FL::current_level), k.levels_won);
    }
    // The mark is set whether or not the intro played, so a later game in the same session does
    // not show it.
    EXPECT_EQ(h.get(FL::first_game_started), 1);
  }
}

TEST_F(DosBodyFrontEndGameStart, TheChosenResolutionIsSwitchedToWhenBothAreAvailable) {
  struct Case {
    u8 available, chosen;
    u32 switched;
  };
  const Case cases[] = {{1, 1, FL::switch_to_high_resolution.address},
                        {1, 0, FL::switch_to_low_resolution.address},
                        {0, 1, 0}};
  for (const Case& k : cases) {
    DosBodyFrontEndGameStart h;
    h.put(FL::high_resolution_available, k.available);
    h.put(FL::high_resolution_chosen, k.chosen);
    start_game_from_front_end_piece(h.t.c);
    // The sum of both counts shows that no second switch happened, and the check below shows that
    // the one switch went the right way. Without the high resolution available neither routine is
    // called, whatever was chosen.
    EXPECT_EQ(h.count(FL::switch_to_high_resolution) + h.count(FL::switch_to_low_resolution), k.switched ? 1u : 0u);
    if (k.switched) {
      EXPECT_EQ(h.count(k.switched), 1u);
    }
  }
}

// A hundred restarts through the title loop's idle action: the body turns
// at one host depth with one activation, the guest stack at its mark.
TEST_F(DosBodyFrontEndController, AHundredRestartsKeepTheBodyAtOneDepth) {
  struct Watch {
    u32 restarts = 0;
    std::set<std::uintptr_t> host_depths;
    std::set<const recomp::BodyActivation*> activations;
    std::set<u32> stack_at_title;
  };
  static Watch watch;
  watch = Watch{};
  // Action 1 sends the title loop back to the restart, which gives the repetition.
  put(FL::front_end_countdown_action, 1);
  set_dword(front_end_startup_stack, 0x7EAD0001u);  // where the exit's return goes
  stub(FL::show_title_screen, {.body = [](CpuState& c) {
                                 // The variable is volatile so that it has a real place on the
                                 // host stack; its address stands for the depth.
                                 volatile int here = 0;
                                 watch.host_depths.insert(reinterpret_cast<std::uintptr_t>(&here));
                                 watch.activations.insert(c.body_activations);
                                 watch.stack_at_title.insert(c.esp);
                                 if (c.body_activations) {
                                   EXPECT_EQ(c.body_activations->outer, nullptr);
                                 }
                                 // The hundredth title changes the action before its own loop
                                 // runs, so that loop takes the exit and the count stops at
                                 // exactly 100.
                                 if (++watch.restarts == 100) recomp::put(c, FL::front_end_countdown_action, 2);
                               }});
  // Every title loop ends at its first pass.
  stub(FL::draw_front_end_buttons, {.body = [](CpuState& c) { recomp::put(c, FL::front_end_countdown, 1); }});
  EXPECT_EQ(run_body_from(FL::front_end_restart.address), "");
  EXPECT_EQ(watch.restarts, 100u);
  EXPECT_EQ(watch.host_depths.size(), 1u) << "the restarts ran at different host depths";
  EXPECT_EQ(watch.activations.size(), 1u);
  ASSERT_EQ(watch.stack_at_title.size(), 1u);
  // The call of the title screen has pushed its return address, which puts ESP four bytes below
  // the mark.
  EXPECT_EQ(*watch.stack_at_title.begin(), front_end_startup_stack - 4);
  ASSERT_EQ(calls_of(FL::exit_to_dos).size(), 1u);
  EXPECT_EQ(calls_of(FL::exit_to_dos)[0].eax, 2u);
  EXPECT_EQ(t.c.return_check, 0x7EAD0001u);
  EXPECT_EQ(t.c.body_activations, nullptr);
}

}  // namespace
}  // namespace kolv::testing
