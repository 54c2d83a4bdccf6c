// The DOS session's level start: the link start on both machines, the level
// load, the setting exchange and the entry into the level.
#include <set>

#include "front_end_world.h"

namespace kolv::testing {
namespace {

using namespace dos_session::front_end;
using recomp::body_unwind_mark;

// Takes a game from the link start or the title through the level load to the level's set-up, with
// both ends of the link played by stubs. Two handshakes lead into the load, the load leaves for
// the level entry, and the entry drops the guest stack and runs the setting exchange before it
// prepares the map. The stubs decide whether a message is answered and when the other machine's
// setting arrives. A handshake without an answer leaves the running piece by the unwind mark for
// the session's restart point, so those tests open an outer activation first.
class DosBodyLevelStart : public DosBodyFrontEndWorld {
 public:
  // The sends that the stub of send_link_message_and_wait answers with CF
  // set, by message.
  std::set<u32> unanswered;
  DosBodyLevelStart() {
    // The current call is already recorded when the body runs, so the last entry is the one being
    // answered. The set is looked up at every call, which lets a test fill it after construction.
    stub(FL::send_link_message_and_wait, {.body = [this](CpuState& c) { c.cf = unanswered.count(t.calls().back().esi); }});
  }
  std::vector<StubCall> sends() const { return calls_of(FL::send_link_message_and_wait); }
  // The other machine's setting answer `value` arrives at the `after`th
  // poll of the answers.
  void peer_answers(u32 value, u32 after) {
    // The answers lie six bytes apart, so value 3 is found 18 bytes after the first. The statics
    // are shared by all worlds, and the latest call of peer_answers sets them for everyone.
    static u32 polls, wanted, due;
    polls = 0, wanted = FL::link_setting_answers + 6 * value, due = after;
    stub(FL::poll_link_messages, {.body = [](CpuState& c) {
                                    const u32 esi = c.esi;
                                    // The count rises only when the poll asks for the wanted
                                    // answer, because the comparison comes first. With `after` at
                                    // 3, the first two rounds through the answers find nothing and
                                    // the third one matches.
                                    recomp::put(c, FL::link_message_matched, esi == wanted && ++polls >= due ? 1 : 0);
                                  },
                                  .kept = kept_registers::all});
  }
};

TEST_F(DosBodyLevelStart, TheLinkStartMeetsTheOtherMachineTwiceAndLoadsTheLevel) {
  put(FL::message_line_active, 1);
  put(FL::link_step_before_send, 1);
  put(FL::current_world_type, '2');
  EXPECT_EQ(link_game_start_piece(t.c), FL::link_game_start_second_handshake);
  EXPECT_EQ(get(FL::message_line_active), 0);
  static std::vector<u8> port_digit_before;
  port_digit_before.clear();
  // The stub notes the byte and then overwrites it with 3. Five readings of 255 therefore prove
  // that the byte is set anew before each of the five calls and not once before the first.
  stub(FL::set_com_port_from_digit, {.body = [](CpuState& c) {
                                       port_digit_before.push_back(recomp::get(c, FL::world_type_sent));
                                       recomp::put(c, FL::world_type_sent, 3);
                                     }});
  EXPECT_EQ(link_game_start_second_handshake_piece(t.c), FL::load_level_for_session.address);

  const std::vector<u32> expected{FL::send_link_message_and_wait.address, FL::clear_link_messages.address,
                                  FL::send_link_message_and_wait.address, FL::clear_link_messages.address,
                                  FL::set_up_link_players.address,        FL::set_com_port_from_digit.address,
                                  FL::set_com_port_from_digit.address,    FL::set_com_port_from_digit.address,
                                  FL::set_com_port_from_digit.address,    FL::set_com_port_from_digit.address,
                                  FL::link_setup_finish.address};
  EXPECT_EQ(calls(), expected);
  const u32 messages[] = {FL::peer_start_text, FL::link_start_handshake};
  // Each message that was sent with a wait must also be cleared under the same address, and the
  // start text comes before the handshake.
  for (u32 i = 0; i < 2; ++i) {
    EXPECT_EQ(sends()[i].esi, messages[i]);
    EXPECT_EQ(sends()[i].eax, 2u);
    EXPECT_EQ(calls_of(FL::clear_link_messages)[i].esi, messages[i]);
  }
  EXPECT_EQ(get(FL::link_wait_countdown), 0xFFFF);
  EXPECT_EQ(get(FL::link_step_before_send), 0);
  EXPECT_EQ(get(FL::session_exit_code), 30u);
  EXPECT_EQ(port_digit_before, (std::vector<u8>{255, 255, 255, 255, 255}));
  EXPECT_EQ(get(FL::link_map_setting), '2');
}

TEST_F(DosBodyLevelStart, TheOtherMachineAnswersTheStartWithThreeSendsAndJoinsAtTheSecondHandshake) {
  put(FL::message_line_active, 1);
  EXPECT_EQ(link_game_start_answer_piece(t.c), FL::link_game_start_second_handshake);
  const std::vector<StubCall> sent = calls_of(FL::poll_serial_link);
  ASSERT_EQ(sent.size(), 3u);
  for (const StubCall& s : sent) {
    EXPECT_EQ(s.esi, FL::peer_start_text);
    EXPECT_EQ(s.ecx, 9u);
  }
  // No other call is made: the answering side does not wait or clear anything for the first
  // message and meets the other machine at the second handshake.
  EXPECT_EQ(calls().size(), 3u);
  EXPECT_EQ(get(FL::message_line_active), 0);
}

TEST_F(DosBodyLevelStart, AStartHandshakeWithoutAnAnswerRestartsTheSession) {
  for (const u32 message : {FL::peer_start_text, FL::link_start_handshake}) {
    DosBodyLevelStart h;
    h.unanswered.insert(message);
    // The piece leaves by unwinding and needs an activation from which to do so.
    DosBodyFrontEndOuterActivation outer(h.t.c);
    const u32 label = message == FL::peer_start_text ? link_game_start_piece(h.t.c)
                                                     : link_game_start_second_handshake_piece(h.t.c);
    EXPECT_EQ(label, recomp::body_leave);
    EXPECT_EQ(h.t.c.return_check, body_unwind_mark);
    EXPECT_EQ(h.t.c.resume_label, FL::session_restart_point.address);
    EXPECT_EQ(h.get(FL::session_exit_code), 30u);
    // The messages are cleared only after an answer, so a failed handshake must leave before that
    // step.
    EXPECT_EQ(h.count(FL::clear_link_messages), 0u);
  }
}

TEST_F(DosBodyLevelStart, TheLevelStartMessageFadesOutRestartsTheSoundAndEntersTheLevel) {
  put(FL::front_end_sound_started, 1);
  EXPECT_EQ(link_level_sync_received_piece(t.c), FL::enter_level.address);
  const std::vector<u32> expected{FL::fade_music_sequence_dos.address, FL::fade_out_to_black.address,
                                  FL::wait_frames_120.address,         FL::shut_down_sound_dos.address,
                                  FL::start_up_sound_dos.address,      FL::apply_volume_settings.address};
  EXPECT_EQ(calls(), expected);
  EXPECT_EQ(calls_of(FL::fade_out_to_black)[0].eax, 0x300u);
  EXPECT_EQ(calls_of(FL::start_up_sound_dos)[0].eax, 11025u);
  // With the mark cleared, the next front-end restart starts the title's sound again; left at 1,
  // it would keep the game's lower rate.
  EXPECT_EQ(get(FL::front_end_sound_started), 0);
}

TEST_F(DosBodyLevelStart, TheLevelLoadCopiesTheSideBytesForSingleAndLinkPlay) {
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link);
    DosBodyLevelStart h;
    h.put(FL::link_play_flag, link ? 1 : 0);
    h.put(FL::current_level, 3);
    // The two levels differ so that the load shows which one it was given: 9 from the link's map
    // setting in link play, otherwise the current 3.
    h.put(FL::link_map_level, 9);
    static u8 loading_during_load, level_at_load;
    // The values are taken while the load runs, because level_loading is back at 0 when the piece
    // has finished.
    h.stub(FL::load_level, {.body = [](CpuState& c) {
                              loading_during_load = recomp::get(c, FL::level_loading);
                              level_at_load = recomp::get(c, FL::current_level);
                            }});
    DosBodyFrontEndOuterActivation outer(h.t.c);
    EXPECT_EQ(load_level_for_session_piece(h.t.c), recomp::body_leave);
    EXPECT_EQ(h.t.c.resume_label, FL::enter_level.address) << "on at the level entry";
    EXPECT_EQ(h.t.c.return_check, body_unwind_mark);

    // The two modes differ in two places: link play selects the port before the load, and its
    // second side is copied where single play calls the empty step.
    std::vector<u32> expected{FL::copy_level_texts.address};
    if (link) expected.push_back(FL::select_com_port.address);
    expected.insert(expected.end(), {FL::load_level.address, FL::copy_level_side_bytes.address,
                                     link ? FL::copy_level_side_bytes.address : FL::empty_level_step.address,
                                     FL::set_up_level_map.address, FL::computer_player_top.address,
                                     FL::copy_object_byte_table.address, FL::release_memory_block.address});
    EXPECT_EQ(h.calls(), expected);
    EXPECT_EQ(loading_during_load, 1);
    EXPECT_EQ(h.get(FL::level_loading), 0);
    EXPECT_EQ(level_at_load, link ? 9 : 3);
    EXPECT_EQ(h.get(FL::data_from_disk_first), 1);
    const StubCall first = h.calls_of(FL::copy_level_side_bytes)[0];
    EXPECT_EQ(first.edi, FL::slot_type_table);
    EXPECT_EQ(first.eax, FL::session_file_2_name);
    EXPECT_EQ(first.ebx, FL::level_side_source_a);
    const StubCall second = link ? h.calls_of(FL::copy_level_side_bytes)[1] : h.calls_of(FL::empty_level_step)[0];
    EXPECT_EQ(second.eax, link ? FL::session_file_2_name : FL::session_file_1_name);
    EXPECT_EQ(second.ebx, FL::level_side_source_b);
    if (link) {
      EXPECT_EQ(second.edi, FL::kind_list_table);
    }
  }
}

TEST_F(DosBodyLevelStart, TheLevelEntryDropsTheStackPreparesTheLevelAndGoesToItsSetUp) {
  struct Case {
    u8 high_resolution;
    u16 panel_x;
  };
  for (const Case k : {Case{0, 288}, Case{1, 592}}) {
    DosBodyLevelStart h;
    // The exchange is stubbed out so that the list below holds only the entry's own calls; tests
    // further down run the real one.
    h.stub(FL::exchange_link_setting);
    h.put(FL::high_resolution_flag, k.high_resolution);
    h.put(FL::work_buffer_8, 0x1234567);
    // Both dwords are filled with ones to show how far the clearing reaches: six bytes become zero
    // and the last two stay 0xFFFF.
    h.set_dword(FL::side_object_count, 0xFFFFFFFF);
    h.set_dword(FL::side_object_count + 4, 0xFFFFFFFF);
    h.put(FL::current_object_id, 77);
    h.put(FL::screen_update_enabled, 1);
    h.t.c.esp = 0x6FFFD000;
    EXPECT_EQ(enter_level_piece(h.t.c), FL::level_setup_before_play.address);
    EXPECT_EQ(h.t.c.esp, front_end_startup_stack);
    const std::vector<u32> expected{FL::exchange_link_setting.address, FL::sync_link_level_start.address,
                                    FL::load_level_map.address,        FL::set_up_level_map.address,
                                    FL::map_set_up_step.address,       FL::set_local_player_type.address,
                                    FL::clear_link_state_block.address, FL::clear_level_flag_block.address,
                                    FL::set_up_view_start.address,
                                    FL::set_view_margin_byte.address,  FL::reset_level_lists.address,
                                    FL::reset_level_slots.address,     driver_slot_code(slot::after_level_map_load),
                                    FL::reset_scroll_state.address};
    EXPECT_EQ(h.calls(), expected);
    const StubCall exchange = h.calls_of(FL::exchange_link_setting)[0];
    EXPECT_EQ(exchange.return_address, 0x1046025u);
    // The first call after the reset of the stack pushes its return address directly below the
    // mark, which shows that the reset comes before the exchange.
    EXPECT_EQ(exchange.esp, front_end_startup_stack - 4);
    EXPECT_EQ(h.calls_of(FL::reset_level_slots)[0].esi, FL::selection_pair_next);
    EXPECT_EQ(h.get(FL::selection_pair_x), k.panel_x);
    EXPECT_EQ(h.get(FL::selection_pair_y), 48);
    EXPECT_EQ(h.get(FL::current_sequence_descriptor), 0x1234567u);
    EXPECT_EQ(h.dword(FL::side_object_count), 0u);
    EXPECT_EQ(h.dword(FL::side_object_count + 4) & 0xFFFF, 0u);
    EXPECT_EQ(h.dword(FL::side_object_count + 4) >> 16, 0xFFFFu) << "two overlapping dwords, six bytes";
    EXPECT_EQ(h.get(FL::current_object_id), 0);
    EXPECT_EQ(h.get(FL::screen_update_enabled), 0);
    EXPECT_EQ(h.get(FL::pointer_screen_size_flag), 1);
    EXPECT_EQ(h.get(FL::link_order_pending), 255);
    EXPECT_EQ(h.get(FL::selection_marker_b), 255);
    EXPECT_EQ(h.get(FL::pointer_target_byte), 255);
  }
}

TEST_F(DosBodyLevelStart, SinglePlayTakesTheSettingOfTheCurrentDisplayMode) {
  put(FL::detail_level_low_resolution, 1);
  put(FL::detail_level_high_resolution, 3);
  for (const u8 high : {u8{0}, u8{1}}) {
    put(FL::high_resolution_flag, high);
    // The record is emptied between the two modes, so the check for no calls applies to each run
    // by itself. Single play must not touch the link.
    t.forget_calls();
    run(FL::exchange_link_setting);
    EXPECT_EQ(get(FL::graphics_detail_level), high ? 3 : 1);
    EXPECT_TRUE(calls().empty());
  }
}

TEST_F(DosBodyLevelStart, LinkPlayEndsWithTheSmallerOfTheTwoSettings) {
  struct Case {
    u8 own, peer;
    u8 result;
  };
  // The rows put the smaller value on either side and include equal values. Those with 0 make sure
  // that the lowest setting is taken as a value and not as a missing answer.
  const Case cases[] = {{3, 1, 1}, {1, 3, 1}, {2, 2, 2}, {0, 3, 0}, {3, 0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.own) << " against " << int(k.peer));
    DosBodyLevelStart h;
    h.put(FL::link_play_flag, 1);
    h.put(FL::high_resolution_flag, 1);
    h.put(FL::high_resolution_grade_copy, k.own);
    // The copy for the other display mode holds 9, which no row expects, so reading the wrong one
    // shows up in the result.
    h.put(FL::low_resolution_grade_copy, 9);
    // The table gets made-up message addresses that end in their index. A send with 0x11c0003 in
    // ESI therefore says that this machine announced setting 3.
    for (u32 v = 0; v < 4; ++v) h.set_dword(FL::link_setting_messages + 4 * v, 0x11c0000 + v);
    h.put(FL::timer_tick_count, 1000);
    h.peer_answers(k.peer, 3);
    h.run(FL::exchange_link_setting);
    EXPECT_EQ(h.get(FL::graphics_detail_level), k.result);

    const std::vector<StubCall> sent = h.calls_of(FL::poll_serial_link);
    ASSERT_EQ(sent.size(), 5u);
    for (const StubCall& s : sent) {
      EXPECT_EQ(s.esi, 0x11c0000u + k.own) << "the message of this machine's value";
      EXPECT_EQ(s.ecx, 6u);
    }
    ASSERT_EQ(h.sends().size(), 3u);
    const u32 handshakes[] = {FL::link_setting_handshake_1, FL::link_setting_handshake_2,
                              FL::link_setting_handshake_3};
    const u32 repeats[] = {2, 5, 5};
    for (u32 i = 0; i < 3; ++i) {
      EXPECT_EQ(h.sends()[i].esi, handshakes[i]);
      EXPECT_EQ(h.sends()[i].eax & 0xFF, repeats[i]);
      EXPECT_EQ(h.calls_of(FL::clear_link_messages)[i].esi, handshakes[i]);
    }
    EXPECT_EQ(h.sends()[0].eax, 2u);
    // The deadline is the tick count at the start plus 0x834, which is 2100, so 1000 gives 3100.
    EXPECT_EQ(h.get(FL::link_setting_deadline), 1000u + 0x834);
    EXPECT_EQ(h.count(FL::check_link_alive), 3u) << "one check per round of the four answers";
    EXPECT_EQ(h.count(FL::answer_peer_quit), 0u);
  }
}

TEST_F(DosBodyLevelStart, ASettingHandshakeWithoutAnAnswerAnswersTheQuitAndRestartsTheSession) {
  const u32 handshakes[] = {FL::link_setting_handshake_1, FL::link_setting_handshake_2, FL::link_setting_handshake_3};
  for (u32 i = 0; i < 3; ++i) {
    DosBodyLevelStart h;
    h.put(FL::link_play_flag, 1);
    // The setting answer arrives at the first matching poll, so waiting for it cannot keep the run
    // from reaching the handshake under test.
    h.peer_answers(0, 1);
    h.unanswered.insert(handshakes[i]);
    DosBodyFrontEndOuterActivation outer(h.t.c);
    EXPECT_FALSE(h.t.run(FL::exchange_link_setting.address)) << "left for the restart point";
    EXPECT_EQ(h.t.c.return_check, body_unwind_mark);
    EXPECT_EQ(h.t.c.resume_label, FL::session_restart_point.address);
    const std::vector<StubCall> answered = h.calls_of(FL::answer_peer_quit);
    ASSERT_EQ(answered.size(), 1u);
    // The number passed on tells which handshake failed, counted from 1. For the second one, i is
    // 1: two sends were made, one of them was answered and cleared, and EAX holds 2.
    EXPECT_EQ(answered[0].eax, i + 1);
    EXPECT_EQ(h.get(FL::session_exit_code), 29u);
    EXPECT_EQ(h.sends().size(), i + 1);
    EXPECT_EQ(h.count(FL::clear_link_messages), i);
  }
}

// From the title's start into the level: the level load is called and
// left by a jump, the level entry runs in the first activation with the
// stack at its mark. The last step of the entry stops the run.
TEST_F(DosBodyLevelStart, TheRoadFromTheTitleIntoTheLevelStaysInOneActivation) {
  put(FL::current_level, 2);
  static std::vector<const recomp::BodyActivation*> outermost_at;
  static u32 esp_at_exchange;
  outermost_at.clear();
  // The outer pointer of the current activation tells the level load, which was called and so has
  // one around it, from the level entry, which must run in the first activation with none.
  stub(FL::load_level, {.body = [](CpuState& c) { outermost_at.push_back(c.body_activations->outer); }});
  stub(FL::sync_link_level_start, {.body = [](CpuState& c) {
                                     outermost_at.push_back(c.body_activations->outer);
                                     esp_at_exchange = c.esp;
                                   }});
  // The last step of the entry overwrites its own return address on the guest stack. Its return
  // then goes to a recognisable address that ends the run before the level's set-up begins.
  stub(FL::reset_scroll_state, {.body = [](CpuState& c) { recomp::wr32(c, c.esp, 0x7EAD0002u); }});
  put(FL::detail_level_low_resolution, 2);
  EXPECT_EQ(run_body_from(FL::start_game_from_front_end.address), "");
  // Exactly two entries mean that the load and the entry each ran once, so the unwinding did not
  // repeat either of them.
  ASSERT_EQ(outermost_at.size(), 2u);
  EXPECT_NE(outermost_at[0], nullptr) << "the level load runs in an activation of its own";
  EXPECT_EQ(outermost_at[1], nullptr) << "the level entry runs in the first activation";
  EXPECT_EQ(esp_at_exchange, front_end_startup_stack - 4);
  EXPECT_EQ(get(FL::graphics_detail_level), 2) << "the exchange ran and returned";
  EXPECT_EQ(t.c.return_check, 0x7EAD0002u);
  EXPECT_EQ(t.c.body_activations, nullptr);
}

}  // namespace
}  // namespace kolv::testing
