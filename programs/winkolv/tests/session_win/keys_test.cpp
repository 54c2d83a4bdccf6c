/*
 * Runs whole game sessions on a simulated machine with a queue of staged key presses, then checks
 * memory and the recorded calls to see what the key handling did. The world stubs the routines
 * around the level loop: its key reader hands out the queued words, and its frame step asks for
 * the level's end, so a run stops by itself. Stub bodies capture nothing, so they share data with
 * the tests through one file-wide record or static variables. Constructing a world resets that
 * record, so keys and the Control state must be set after construction and before the session
 * runs.
 */
#include <functional>

#include "session_world.h"

namespace kolv::testing {
namespace {

using recomp::rd8;
using recomp::wr8;

// One level of two frames: the key read after the first frame is the one
// the test gives, then the level ends after the second frame.
struct Keys {
  // 'p' with scan code 25 is stored as 0x1970, for example. Once the list is used up, the reader
  // reports no key.
  std::vector<u16> keys;  // (scan << 8) | character, one per read
  u32 reads = 0;
  bool control = false;
  u32 frames_per_level = 2;
  // The recorders store 0 as the first half, so the tests compare only the second, the byte's
  // value at the moment of the call.
  std::vector<std::pair<u32, u8>> option_byte_at_call;  // address, 0x58c838
  // These copies are taken during the submit call because the values do not have to last: after
  // the M command the flag is 1 here but 0 again by the end of the session.
  u8 keyboard_flag_at_submit = 0;
  u8 order_code_at_submit = 0;
  u16 order_word_at_submit = 0;
};
Keys keys;

struct KeyWorld : SessionWorld {
  KeyWorld() {
    // Worlds share the one record, so each construction wipes what an earlier world or the test
    // fixture left in it.
    keys = Keys{};
    stub(L::check_menu_keys, {.body = [](CpuState& c) { c.cf = 0; }});
    stub(L::check_link_message_state, {.body = [](CpuState& c) { c.cf = 0; }});
    stub(L::render_step_46682f, {.body = [](CpuState& c) { c.cf = 0; }});
    stub(L::run_network_session_step, {.body = [](CpuState& c) { c.cf = 0; }});
    // Answers as the stubbed routine does for its callers: the key word in AX with carry set, or
    // AX 0 with carry clear when the queue is empty. EAX is the one register left out of the kept
    // set, since it carries the result.
    stub(L::read_game_key, {.body =
                                [](CpuState& c) {
                                  if (keys.reads < keys.keys.size()) {
                                    recomp::set_ax(c, keys.keys[keys.reads++]);
                                    c.cf = 1;
                                  } else {
                                    recomp::set_ax(c, 0);
                                    c.cf = 0;
                                  }
                                },
                            .kept = kept::all & ~kept::eax});
    stub(L::is_ctrl_down, {.body = [](CpuState& c) { c.eax = keys.control; }, .kept = kept::none});
    // The counter is 0 during the first frame, so with two frames per level the request is raised
    // while it reads 1. The key step between the frames therefore runs once.
    stub(L::frontend_step_4353ed, {.body = [](CpuState& c) {
           if (get(c, L::frame_counter) + 1 == keys.frames_per_level) put(c, L::level_end_request, 1);
         }});
    // Notes the option byte as the called action sees it, because the key handler may change it
    // just for that call.
    const auto record_option = [](CpuState& c) {
      keys.option_byte_at_call.push_back({0, get(c, L::pointer_toggle_58c838)});
    };
    for (recomp::Routine r : {L::collect_side_objects_by_distance_a, L::collect_side_objects_by_distance_b,
                              L::control_cmd_42ff4f, L::level_cmd_44ec90, L::control_cmd_42fdbc})
      stub(r, {.body = record_option});
    // Captures the order as it stands on entry, before the code after the call can clear the flag.
    stub(L::submit_order, {.body = [](CpuState& c) {
           keys.keyboard_flag_at_submit = get(c, L::keyboard_order_flag);
           keys.order_code_at_submit = get(c, L::order_code);
           keys.order_word_at_submit = recomp::rd16(c, L::order_words);
         }});
  }
  // The shift binds tighter than the OR, and both bytes are promoted to int first, so no scan bit
  // is lost before the cast to 16 bits.
  void press(u8 character, u8 scan = 0) { keys.keys.push_back(static_cast<u16>(scan << 8 | character)); }
};

class KeyCommands : public ::testing::Test, public KeyWorld {};

struct KeyCase {
  const char* name;
  u8 character, scan;
  bool control;
  // Runs inside the first frame, before the key is read; the check below runs on the memory left
  // after the session has ended.
  std::function<void(CpuState&)> setup;
  std::vector<recomp::Routine> called;  // each called once
  std::function<void(CpuState&)> check;
};

// Runs one session per table row and counts the watched routines: those the row names must be
// called once, the others not at all. A key that triggers an extra action fails just like one that
// misses its own.
TEST_F(KeyCommands, EachKeyDoesItsOneThing) {
  // Some routines here, such as the object record look-up, are expected by no row; they are listed
  // to catch a stray call.
  const std::vector<recomp::Routine> watched = {L::data_cmd_447023,
                                                L::data_cmd_447079,
                                                L::scroll_view_to_side,
                                                L::clear_tracked_object,
                                                L::start_scroll_to_position,
                                                L::core_cmd_41801b,
                                                L::core_cmd_41808c,
                                                L::reset_pointer_state,
                                                L::level_cmd_440f21,
                                                L::submit_order,
                                                L::submit_pause_order,
                                                L::frontend_cmd_43505d,
                                                L::handle_chat_line_key,
                                                L::collect_side_objects_by_distance_a,
                                                L::collect_side_objects_by_distance_c,
                                                L::control_cmd_42fdbc,
                                                L::current_object_record};
  const auto none = [](CpuState&) {};
  // Arrow and function keys arrive with character 0 and are told apart by scan code. The camera
  // rows fix a step of 4: 100 becomes 96 or 104, and a view at 0 stays at 0 instead of wrapping
  // round to a large unsigned value.
  const std::vector<KeyCase> cases = {
      {"up", 0, 72, false, none, {L::data_cmd_447023}, none},
      {"down", 0, 80, false, none, {L::data_cmd_447079}, none},
      {"left",
       0,
       75,
       false,
       [](CpuState& c) { put(c, L::camera_x, 100); },
       {},
       [](CpuState& c) { EXPECT_EQ(get(c, L::camera_x), 96u); }},
      {"left at 0",
       0,
       75,
       false,
       [](CpuState& c) { put(c, L::camera_x, 0); },
       {},
       [](CpuState& c) { EXPECT_EQ(get(c, L::camera_x), 0u); }},
      {"right",
       0,
       77,
       false,
       [](CpuState& c) { put(c, L::camera_x, 100); },
       {},
       [](CpuState& c) { EXPECT_EQ(get(c, L::camera_x), 104u); }},
      {"space", 32, 57, false, none, {L::scroll_view_to_side}, none},
      {"enter", 13, 28, false, none, {L::clear_tracked_object, L::start_scroll_to_position}, none},
      {"enter in a side event", 13, 28, false, [](CpuState& c) { put(c, L::side_event_value, 1); }, {}, none},
      {"ctrl+x",
       'x',
       45,
       true,
       [](CpuState& c) { put(c, L::pointer_toggle_58c838, 0x0F); },
       {},
       [](CpuState& c) {
         // The command flips every bit, where Ctrl+K flips only the lowest: 0x0F turns into 0xF0
         // here, while 6 turns into 7 there.
         EXPECT_EQ(get(c, L::pointer_toggle_58c838), 0xF0u);
         EXPECT_EQ(get(c, L::pointer_toggle_58c839), 0xFFu);
       }},
      {"ctrl+k",
       'k',
       37,
       true,
       [](CpuState& c) { put(c, L::pointer_toggle_58c866, 6); },
       {},
       [](CpuState& c) { EXPECT_EQ(get(c, L::pointer_toggle_58c866), 7u); }},
      {"ctrl+l", 'l', 38, true, none, {}, [](CpuState& c) { EXPECT_EQ(get(c, L::pointer_option_58c86e), 1u); }},
      {"ctrl+n", 'n', 49, true, none, {L::reset_pointer_state}, none},
      {"ctrl+o", 'o', 24, true, none, {}, [](CpuState& c) { EXPECT_EQ(get(c, L::pointer_option_58c88a), 0xFFu); }},
      {"ctrl+e", 'e', 18, true, none, {}, [](CpuState& c) { EXPECT_EQ(get(c, L::pointer_option_58c88b), 0xFFu); }},
      {"ctrl+f6 enabled",
       0,
       64,
       true,
       [](CpuState& c) { put(c, L::pointer_options, 0x80); },
       {L::core_cmd_41808c},
       none},
      {"ctrl+f6 disabled", 0, 64, true, [](CpuState& c) { put(c, L::pointer_options, 0); }, {}, none},
      {"f7 enabled", 0, 65, false, [](CpuState& c) { put(c, L::pointer_options, 0x80); }, {L::core_cmd_41801b}, none},
      {"ctrl+a is no command",
       'a',
       30,
       true,
       none,
       {},
       [](CpuState& c) { EXPECT_EQ(get(c, L::level_byte_581b02), 0u); }},
      {"a", 'a', 30, false, none, {}, [](CpuState& c) { EXPECT_EQ(get(c, L::level_byte_581b02), 1u); }},
      {"a in a side event",
       'a',
       30,
       false,
       [](CpuState& c) { put(c, L::side_event_value, 1); },
       {},
       [](CpuState& c) { EXPECT_EQ(get(c, L::level_byte_581b02), 0u); }},
      {"m",
       'm',
       50,
       false,
       [](CpuState& c) { put(c, L::local_player_side, 0); },
       {L::submit_order},
       [](CpuState& c) {
         // 0xF9 is the code of the M order. The flag marks it as coming from the keyboard only
         // while it is being submitted.
         EXPECT_EQ(keys.order_code_at_submit, 0xF9u);
         EXPECT_EQ(keys.keyboard_flag_at_submit, 1u);
         EXPECT_EQ(get(c, L::keyboard_order_flag), 0u);
       }},
      {"M alone", 'M', 50, false, none, {}, none},
      {"M in a link game",
       'M',
       50,
       false,
       [](CpuState& c) { put(c, L::link_game_active, 1); },
       {L::level_cmd_440f21},
       none},
      {"p", 'p', 25, false, none, {L::submit_pause_order}, none},
      {"p blocked", 'p', 25, false, [](CpuState& c) { put(c, L::pause_block_58c4e5, 1); }, {}, none},
      {"p locked", 'p', 25, false, [](CpuState& c) { put(c, L::pause_lock_byte, 1); }, {}, none},
      {"p in a link game without the side",
       'p',
       25,
       false,
       [](CpuState& c) {
         // The side state holds one byte per side, so clearing the byte at offset 1 takes out
         // local side 1, and the pause order must then not be sent.
         put(c, L::link_game_active, 1);
         put(c, L::local_player_side, 1);
         wr8(c, L::side_state + 1, 0);
       },
       {},
       none},
      {"f",
       'f',
       33,
       false,
       [](CpuState& c) { put(c, L::fast_display_enabled, 1); },
       {},
       [](CpuState& c) { EXPECT_EQ(get(c, L::fast_display_toggle), 0xFFu); }},
      {"f disabled", 'f', 33, false, none, {}, [](CpuState& c) { EXPECT_EQ(get(c, L::fast_display_toggle), 0u); }},
      {"played back", 'm', 50, false, [](CpuState& c) { put(c, L::event_log_state, 2); }, {}, none},
      {"chat line open",
       'x',
       45,
       true,
       [](CpuState& c) { put(c, L::chat_line_state, 5); },
       {L::handle_chat_line_key},
       [](CpuState& c) { EXPECT_EQ(get(c, L::pointer_toggle_58c838), 0xFFu); }},
      {"chat line takes the arrows",
       0,
       75,
       false,
       [](CpuState& c) {
         // State 1 hands the key to the chat line and stops it there, so the camera stays at 100.
         // In state 5, in the row above, the chat line gets the key too but Ctrl+X still acts.
         put(c, L::chat_line_state, 1);
         put(c, L::camera_x, 100);
       },
       {L::handle_chat_line_key},
       [](CpuState& c) { EXPECT_EQ(get(c, L::camera_x), 100u); }},
      {"chat line state 1 stops the letters",
       'a',
       30,
       false,
       [](CpuState& c) { put(c, L::chat_line_state, 1); },
       {L::handle_chat_line_key},
       [](CpuState& c) { EXPECT_EQ(get(c, L::level_byte_581b02), 0u); }},
      {"f1", 0, 59, false, none, {L::collect_side_objects_by_distance_a}, none},
      {"f4", 0, 62, false, none, {L::control_cmd_42fdbc}, none},
      {"f5", 0, 63, false, none, {L::collect_side_objects_by_distance_c}, none},
  };
  // Static, so that the stub body below can reach the current row without a capture.
  static const KeyCase* current;
  for (const KeyCase& k : cases) {
    KeyWorld world;
    world.press(k.character, k.scan);
    keys.control = k.control;
    // The state a case needs is set in the first frame, after the level
    // start has set its own.
    current = &k;
    // The counter test keeps the setup out of the second frame, where it would overwrite the key's
    // result, for example by putting the camera back to 100.
    world.stub(L::core_step_47ad58, {.body = [](CpuState& c) {
                 if (get(c, L::frame_counter) == 0) current->setup(c);
               }});
    EXPECT_TRUE(world.run_session()) << k.name;
    EXPECT_EQ(get(world.t.c, L::last_key_char), k.character) << k.name;
    const auto& calls = world.t.calls();
    // Counting starts at the first frame because the level start calls some watched routines
    // itself, such as the one that starts a scroll.
    const auto first_frame = std::find_if(calls.begin(), calls.end(),
                                          [](const auto& call) { return call.address == L::core_step_47ad58.address; });
    for (recomp::Routine r : watched) {
      // Routines are matched by address, the same identity the call log records.
      const bool expected = std::find_if(k.called.begin(), k.called.end(),
                                         [&](recomp::Routine e) { return e.address == r.address; }) != k.called.end();
      const auto seen =
          std::count_if(first_frame, calls.end(), [&](const auto& call) { return call.address == r.address; });
      EXPECT_EQ(seen, expected ? 1 : 0) << k.name << " " << std::hex << r.address;
    }
    k.check(world.t.c);
  }
}

// With an empty queue the last character ends as 0xFF, which differs from the 0 that arrow and
// function keys leave.
TEST_F(KeyCommands, NoKeyLeavesItsMark) {
  EXPECT_TRUE(run_session());
  EXPECT_EQ(get(t.c, L::last_key_char), 0xFFu);
}

// F1 to F4 run their actions with the option byte temporarily replaced. With option 0x40, F1 turns
// 0x1234 into 0x34 ^ 1 = 0x35 and F2 turns 0x3456 into 0x57. Without it F1 leaves 0x77 in place,
// while the F3 and F4 rows expect 0.
TEST_F(KeyCommands, TheFunctionKeysSetTheOptionByteForTheirActionOnly) {
  struct Case {
    u8 scan;
    u32 options;
    u8 expected_during;
  };
  // F1 takes the low byte of 0x58c84e XOR 1 when option bit 6 is set.
  const Case cases[] = {{59, 0x40, 0x34 ^ 1}, {59, 0, 0x77}, {60, 0x40, 0x56 ^ 1}, {62, 0, 0}, {61, 0x40, 0}};
  static const Case* current;
  for (const Case& k : cases) {
    KeyWorld world;
    world.press(0, k.scan);
    current = &k;
    // The options are written inside the frame because the level start sets its own; the two
    // selection sources below can be written before the run.
    world.stub(L::core_step_47ad58, {.body = [](CpuState& c) {
                 put(c, L::pointer_options, current->options);
                 put(c, L::pointer_toggle_58c838, 0x77);
               }});
    recomp::wr32(world.t.c, L::selection_source_f1, 0x1234);
    recomp::wr32(world.t.c, L::selection_source_f2, 0x3456);
    EXPECT_TRUE(world.run_session());
    // Asserted rather than expected, since the next line indexes the first entry. It also shows
    // that the key ran just one of the recorded actions.
    ASSERT_EQ(keys.option_byte_at_call.size(), 1u) << int(k.scan);
    EXPECT_EQ(keys.option_byte_at_call[0].second, k.expected_during) << int(k.scan);
    EXPECT_EQ(get(world.t.c, L::pointer_toggle_58c838), 0x77u) << int(k.scan);
    EXPECT_EQ(world.count_calls(L::set_selection_mark_frame.address), 1u);
  }
}

TEST_F(KeyCommands, F3TakesItsSecondActionWhenEnabledAndRepeatsWithoutAKey) {
  stub(L::core_step_47ad58, {.body = [](CpuState& c) { put(c, L::pointer_options, 0x40); }});
  put(t.c, L::second_f3_enabled, 1);
  press(0, 61);
  // Frame one is followed by the key, frame two by the repeat, and frame three ends the level.
  keys.frames_per_level = 3;
  // The second F3 action asks for itself once more.
  stub(L::level_cmd_44ec90, {.body = [](CpuState& c) {
         // The request is made only while the record is empty, so the test has to come before the
         // push below. The second call finds one entry and asks for nothing, which stops the
         // repetition.
         if (keys.reads == 1 && keys.option_byte_at_call.empty()) put(c, L::repeat_f3_request, 2);
         keys.option_byte_at_call.push_back({0, get(c, L::pointer_toggle_58c838)});
       }});
  EXPECT_TRUE(run_session());
  EXPECT_EQ(count_calls(L::level_cmd_44ec90.address), 2u);
  EXPECT_EQ(count_calls(L::control_cmd_42ff4f.address), 0u);
  EXPECT_EQ(keys.reads, 1u) << "the repeat reads no key";
  EXPECT_EQ(get(t.c, L::repeat_f3_request), 0u);
}

// A running countdown takes the place of the key read: the queued 'x' stays unread, order 0xF9
// goes out as if M had been pressed, and the single key step lowers the count from 2 to 1.
TEST_F(KeyCommands, TheOrderCountdownPerformsTheMCommand) {
  put(t.c, L::key_order_countdown, 2);
  press('x', 45);
  EXPECT_TRUE(run_session());
  EXPECT_EQ(count_calls(L::submit_order.address), 1u);
  EXPECT_EQ(keys.order_code_at_submit, 0xF9u);
  EXPECT_EQ(keys.reads, 0u);
  EXPECT_EQ(get(t.c, L::key_order_countdown), 1u);
}

TEST_F(KeyCommands, DeleteSubmitsTheGroupOrderOfAGroupLeader) {
  // The two values sit on either side of the top bit: 0x80 makes the object a leader and sends the
  // order, 0x7F does not.
  for (u8 link : {0x80, 0x7F}) {
    KeyWorld world;
    world.press(0, 83);
    // A constexpr value can be used in the stub body without being captured. The address is
    // 0x509290 + 736 = 0x509570.
    constexpr u32 object = 0x509290 + 184 * 4;
    world.stub(L::current_object_record, {.body = [](CpuState& c) { c.ebp = c.eax = object; }, .kept = kept::none});
    wr8(world.t.c, object + 92, link);
    // Byte 93 of the record supplies the low byte of the order word, which is why 17 is expected
    // there below.
    wr8(world.t.c, object + 93, 17);
    // The level start-up clears the selection: select during the frame.
    world.stub(L::core_step_47ad58, {.body = [](CpuState& c) { put(c, L::selected_object_word, 5); }});
    EXPECT_TRUE(world.run_session());
    EXPECT_EQ(world.count_calls(L::submit_order.address), link == 0x80 ? 1u : 0u);
    if (link == 0x80) {
      EXPECT_EQ(keys.order_code_at_submit, 0xFBu);
      EXPECT_EQ(keys.order_word_at_submit & 0xFF, 17u);
      // Unlike the M and Ctrl+R orders, this one is submitted with the keyboard flag clear.
      EXPECT_EQ(keys.keyboard_flag_at_submit, 0u);
    }
  }
}

// In a link game Ctrl+R becomes an order, 0xF6, instead of opening the restart question that a
// single-player game shows.
TEST_F(KeyCommands, CtrlRInALinkGameSubmitsTheSideScreenOrder) {
  put(t.c, L::link_game_active, 1);
  put(t.c, L::player_count, 2);
  put(t.c, L::local_player_side, 1);
  keys.control = true;
  press('r', 19);
  EXPECT_TRUE(run_session());
  EXPECT_EQ(keys.order_code_at_submit, 0xF6u);
  EXPECT_EQ(keys.order_word_at_submit, 1u);
  EXPECT_EQ(keys.keyboard_flag_at_submit, 1u);
}

// The screens that interrupt a level.
TEST_F(KeyCommands, TheLoadAndSaveScreensLeaveOrGiveTheLevelBack) {
  struct Case {
    u8 key;
    bool left;
    u32 exit_code;
  };
  // Leaving through the load screen gives 41 and through the save screen 42. Coming back gives 40,
  // the code of a level that runs to its normal end.
  const Case cases[] = {{'l', true, 41}, {'s', true, 42}, {'l', false, 40}, {'s', false, 40}};
  for (const Case& k : cases) {
    KeyWorld world;
    static bool leave;
    static u8 saved_key_during;
    leave = k.left;
    // Scan code 0 is enough here, because these commands are recognised by their character.
    world.press(k.key, 0);
    put(world.t.c, L::saved_key_byte, 0x33);
    // Serves both screens: it notes that the saved key byte reads 0 while the screen is open,
    // although 0x33 was stored before, then reports through the flag whether the player left. The
    // flag must be 0 again afterwards.
    const auto screen = [](CpuState& c) {
      saved_key_during = get(c, L::saved_key_byte);
      put(c, L::level_left_flag, leave);
    };
    world.stub(L::load_game_screen, {.body = screen});
    world.stub(L::save_game_menu, {.body = screen});
    EXPECT_TRUE(world.run_session());
    EXPECT_EQ(world.count_calls(k.key == 'l' ? L::load_game_screen.address : L::save_game_menu.address), 1u);
    EXPECT_EQ(get(world.t.c, L::exit_path_code), k.exit_code);
    EXPECT_EQ(saved_key_during, 0u);
    EXPECT_EQ(get(world.t.c, L::level_left_flag), 0u);
    if (!k.left) {
      // Back in the level: the second frame ran and the hot spots are back.
      EXPECT_EQ(world.count_calls(L::core_step_47ad58.address), 2u);
      // Once for the level start and once for the return from the screen.
      EXPECT_EQ(world.count_calls(L::set_game_screen_hotspots.address), 2u);
    }
  }
}

TEST_F(KeyCommands, TheLoadAndSaveKeysDoNothingWhileBlocked) {
  put(t.c, L::load_save_block_59db07, 1);
  press('l', 38);
  EXPECT_TRUE(run_session());
  EXPECT_EQ(count_calls(L::load_game_screen.address), 0u);
}

// Carry from the question means yes. The level is then loaded a second time, and since the queue
// held a single Ctrl+R, the reloaded level is not interrupted again.
TEST_F(KeyCommands, TheRestartQuestionReloadsTheLevelOrResumes) {
  for (bool restart : {true, false}) {
    KeyWorld world;
    static bool answer;
    answer = restart;
    keys.control = true;
    world.press('r', 19);
    world.stub(L::menu_input_loop_alt, {.body = [](CpuState& c) { c.cf = answer; }});
    EXPECT_TRUE(world.run_session());
    EXPECT_EQ(world.count_calls(L::load_level.address), restart ? 2u : 1u);
    EXPECT_EQ(get(world.t.c, L::menu_active_flag), 0u);
  }
}

// The pause, as the link module's order handler calls it from inside the
// frame.
struct PauseWorld : KeyWorld {
  PauseWorld() {
    // Takes the place of a routine that the frame calls, so the pause begins in the middle of a
    // frame. An installed routine has to return to its caller itself, which the stub bodies do not
    // do.
    t.install(L::control_step_42f580.address, [](CpuState& c) {
      // First frame only: by the second the queue may be empty, and a new pause would find no P to
      // end it.
      if (get(c, L::frame_counter) == 0) GUEST_CALL(c, L::pause_game.address, 0x42f581);
      recomp::guest_return(c);
    });
    stub(L::draw_waiting_box, {.body = [](CpuState& c) {
           frames.push_back(c.ecx);
           saved_key_during.push_back(get(c, L::saved_key_byte));
         }});
    stub(L::check_quit_and_link, {.body = [](CpuState&) { ++checks; }});
    // The lists are static and outlive a world, so they are emptied for each new one.
    frames.clear();
    saved_key_during.clear();
    checks = 0;
  }
  // The picture of the pause sign at each drawing; the set-up draws first.
  static inline std::vector<u32> frames;
  static inline std::vector<u8> saved_key_during;
  static inline u32 checks = 0;
};

class Pause : public ::testing::Test, public PauseWorld {};

// The first two passes read no key. The four drawings are one from the set-up and one from each of
// three passes, and P ends the pause before the quit and link check is reached.
TEST_F(Pause, TheFirstKeyIsReadOnTheThirdPass) {
  press('p', 25);
  stub(L::core_step_47ad58, {.body = [](CpuState& c) { put(c, L::saved_key_byte, 0x21); }});
  EXPECT_TRUE(run_session());
  EXPECT_EQ(frames, (std::vector<u32>{0, 0, 0, 0}));
  EXPECT_EQ(checks, 0u);
  EXPECT_EQ(keys.reads, 1u);
  for (u8 b : saved_key_during) EXPECT_EQ(b, 0u);
  EXPECT_EQ(get(t.c, L::saved_key_byte), 0x21u);
  EXPECT_EQ(get(t.c, L::menu_active_flag), 0u);
  EXPECT_EQ(count_calls(L::send_link_side_records.address), 1u);
  EXPECT_EQ(count_calls(L::core_step_47ad58.address), 2u) << "the level went on";
}

// Pass n shows picture (n / 4) & 1, with the set-up drawing as n = 0: passes 4 to 7 show 1, and
// pass 8 returns to 0. Seven dropped keys on passes 3 to 9 and P on pass 10 make eleven drawings.
TEST_F(Pause, TheSignChangesEveryFourPassesAndOtherKeysAreDropped) {
  for (u32 i = 0; i < 7; ++i) press('z', 44);
  press('p', 25);
  EXPECT_TRUE(run_session());
  EXPECT_EQ(frames, (std::vector<u32>{0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0}));
  // One check for each dropped key; the two passes without a read and the pass that reads P add
  // none.
  EXPECT_EQ(checks, 7u);
}

TEST_F(Pause, CtrlQOffersTheOptionsMenuInASinglePlayerGame) {
  for (bool leave : {true, false}) {
    PauseWorld world;
    static bool answer;
    answer = leave;
    keys.control = true;
    world.press('q', 16);
    // Carry set means the player leaves: the exit code is then 43 and the linked game is quit,
    // even though this is a single-player level.
    world.stub(L::frontend_screen_loop, {.body = [](CpuState& c) { c.cf = answer; }});
    EXPECT_TRUE(world.run_session());
    EXPECT_EQ(world.count_calls(L::frontend_screen_loop.address), 1u);
    EXPECT_EQ(get(world.t.c, L::exit_path_code), leave ? 43u : 40u);
    EXPECT_EQ(world.count_calls(L::quit_linked_game.address), leave ? 1u : 0u);
    EXPECT_EQ(keys.reads, 1u) << "Ctrl+Q ends the pause either way";
  }
}

// Ctrl+Q is read and dropped like any other key, so the pause needs the second key, P, to end.
TEST_F(Pause, InALinkGameOnlyPEndsIt) {
  put(t.c, L::link_game_active, 1);
  put(t.c, L::player_count, 2);
  keys.control = true;
  press('q', 16);
  press('p', 25);
  EXPECT_TRUE(run_session());
  EXPECT_EQ(count_calls(L::frontend_screen_loop.address), 0u);
  EXPECT_EQ(keys.reads, 2u);
}

TEST_F(Pause, TheLinkMenuReturnsOrLeavesTheLevel) {
  for (bool leave : {false, true}) {
    KeyWorld world;
    static bool answer;
    answer = leave;
    // Opens the link menu in the first frame in the same way as the pause above, but in a plain
    // key world, so no pause is involved.
    world.t.install(L::control_step_42f580.address, [](CpuState& c) {
      if (get(c, L::frame_counter) == 0) GUEST_CALL(c, L::show_link_menu.address, 0x42f581);
      recomp::guest_return(c);
    });
    world.stub(L::link_game_menu_screen, {.body = [](CpuState& c) { c.cf = answer; }});
    EXPECT_TRUE(world.run_session());
    // The exit code is 40 either way; the outcomes differ in the quit call and in whether the
    // second frame runs.
    EXPECT_EQ(get(world.t.c, L::exit_path_code), 40u);
    EXPECT_EQ(world.count_calls(L::quit_linked_game.address), leave ? 1u : 0u);
    EXPECT_EQ(world.count_calls(L::core_step_47ad58.address), leave ? 1u : 2u);
    EXPECT_EQ(get(world.t.c, L::menu_active_flag), 0u);
  }
}

}  // namespace
}  // namespace kolv::testing
