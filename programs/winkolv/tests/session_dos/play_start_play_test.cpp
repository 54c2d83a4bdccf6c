// The DOS session's entry into play and its frame-loop top.
#include <vector>

#include "play_start_fixture.h"

namespace kolv::testing {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
namespace play_start = dos_session::play_start;

// Answers of the stubs that the tests steer.
struct PlayStartScript {
  u32 failed_loads = 0;       // tries of load_saved_slot that fail before one succeeds
  u32 next_slot = 0x40;       // what next_slot_number gives, raised per call
  // Read by the send_link_message_and_wait stub: true gives cf = 0, an answered handshake, and
  // false gives cf = 1. The two are separate so that a test can fail the second handshake while
  // the first still succeeds.
  bool first_answered = true;
  bool second_answered = true;
};
// The stub bodies capture nothing, so they reach their answers through this object of file scope.
// It outlives a single test, which is why the fixture's constructor puts the defaults back.
PlayStartScript script;

// Runs entry into play and the frame-loop top against stubs. A test changes guest memory or the
// script, calls a piece directly, then checks the label it returns, the recorded calls and the
// memory left behind.
class DosBodyPlayStartEnterTest : public ::testing::Test, public DosBodyPlayStartWorld {
 protected:
  DosBodyPlayStartEnterTest() {
    script = PlayStartScript{};
    stub_all({D::wait_display_frames, D::send_link_abort, D::release_time_slice, D::svga_switch_step,
              D::fade_out_to_black, D::check_data_file, D::use_alternate_render_drivers, D::load_palette_file,
              D::init_mouse_dos, D::call_mouse_driver, D::set_black_palette, D::fade_in_palette,
              D::build_cycle_palette, D::build_palette_shade_tables, D::build_shade_table,
              D::reset_link_packet_state, D::clear_link_messages, D::set_local_player_number,
              D::check_disk_space, D::track_peak_difference});
    // cf = 1 stands for a failed load. The count is tested before it is lowered, so failed_loads =
    // 2 gives fail, fail, success.
    t.stub(D::load_saved_slot.address, {.body = [](CpuState& c) {
             c.cf = script.failed_loads > 0 ? 1 : 0;
             if (script.failed_loads > 0) --script.failed_loads;
           }});
    // The number goes back in ECX and is raised afterwards, so the calls give 0x40, 0x41 and so
    // on, and a test can tell from the number which call supplied it.
    t.stub(D::next_slot_number.address, {.body = [](CpuState& c) { c.ecx = script.next_slot++; }});
    // One routine serves both handshakes, so the stub tells them apart by the message address in
    // ESI. Any address other than first_play_handshake counts as the second.
    t.stub(D::send_link_message_and_wait.address, {.body = [](CpuState& c) {
             const bool first = c.esi == D::first_play_handshake;
             c.cf = (first ? script.first_answered : script.second_answered) ? 0 : 1;
           }});
    // The two patterns differ at each offset, and each dword differs from its neighbours, so a
    // missed swap or a shifted copy shows. At offset 4, for example, they hold 0x02020202 and
    // 0x80808084.
    for (u32 i = 0; i < 768; i += 4) {
      wr32(t.c, D::working_palette + i, 0x01010101u * (i / 4 + 1));
      wr32(t.c, D::level_palette + i, 0x80808080u + i);
    }
    // Each side takes four bytes, x in the first word and y in the second. The high digit tells x
    // from y and the low digit gives the side.
    for (u32 side = 0; side < 4; ++side) {
      wr16(t.c, D::side_start_points + 4 * side, 0x100 + side);
      wr16(t.c, D::side_start_points + 4 * side + 2, 0x200 + side);
    }
    put(t.c, D::frame_count, 1000);
    put(t.c, D::screen_height, 480);
  }

  // The piece returns the label where the body goes on: frame_loop_top when play starts,
  // session_restart_point when it is given up.
  u32 run() { return play_start::enter_play(t.c); }
};

TEST_F(DosBodyPlayStartEnterTest, WithoutALinkOrASavedGamePlayBeginsWithTheSwappedPalettes) {
  // The flags start nonzero so that their clearing can be seen; zeros would pass even if nothing
  // were written.
  put(t.c, D::game_was_loaded, 1);
  put(t.c, D::message_line_active, 1);
  put(t.c, D::player_count, 3);
  put(t.c, D::toggle_a_flag, 1);
  put(t.c, D::link_setup_checksum, 0x77);
  // The key word is reached through this displacement, so the test plants it at keyboard_last_key
  // + 0x100 and later expects the zero at that same place.
  put(t.c, D::interrupt_object_displacement, 0x100);
  wr16(t.c, D::keyboard_last_key + 0x100, 0x1C0D);
  EXPECT_EQ(run(), D::frame_loop_top.address);

  // The list is compared whole, so a call added, dropped or moved fails the test. Neither
  // load_saved_slot nor call_mouse_driver is in it, because no load is requested and
  // high_resolution_flag is not set here.
  const std::vector<u32> expected = {
      D::send_link_message_and_wait.address, D::release_time_slice.address, D::svga_switch_step.address,
      D::fade_out_to_black.address, D::check_data_file.address, D::use_alternate_render_drivers.address,
      D::load_palette_file.address, D::init_mouse_dos.address, play_start_slot_code(18),
      D::set_black_palette.address, D::fade_in_palette.address, D::build_cycle_palette.address,
      D::build_palette_shade_tables.address, D::build_shade_table.address, D::reset_link_packet_state.address,
      D::send_link_message_and_wait.address, D::clear_link_messages.address, D::set_local_player_number.address,
      D::check_disk_space.address};
  EXPECT_EQ(t.called_addresses(), expected);
  EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);

  EXPECT_EQ(get(t.c, D::game_was_loaded), 0u);
  EXPECT_EQ(get(t.c, D::message_line_active), 0u);
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(rd8(t.c, D::play_message_marks + i), 0xFFu);
  // Both handshakes, waited for without a limit.
  const std::vector<StubCall> handshakes = calls_of(D::send_link_message_and_wait.address);
  EXPECT_EQ(handshakes[0].esi, D::first_play_handshake);
  EXPECT_EQ(handshakes[1].esi, D::second_play_handshake);
  for (const StubCall& k : handshakes) EXPECT_EQ(k.eax, 2u);
  EXPECT_EQ(get(t.c, D::link_wait_countdown), 0xFFFFu);
  EXPECT_EQ(calls_of(D::clear_link_messages.address)[0].esi, D::second_play_handshake);
  EXPECT_EQ(calls_of(D::fade_out_to_black.address)[0].eax, 0x300u);
  const StubCall fade_in = calls_of(D::fade_in_palette.address)[0];
  EXPECT_EQ(fade_in.esi, D::game_screen_palette);
  EXPECT_EQ(fade_in.eax, 0x200u);
  EXPECT_EQ(calls_of(D::build_palette_shade_tables.address)[0].esi, D::game_screen_palette);
  // Just the low word is compared, so the upper half of EAX may hold anything. The 3 is the
  // player_count set above.
  EXPECT_EQ(calls_of(D::set_local_player_number.address)[0].eax & 0xFFFF, 3u);

  // The two palettes swapped; the play palette a copy of the new working one.
  for (u32 i = 0; i < 768; i += 4) {
    ASSERT_EQ(rd32(t.c, D::working_palette + i), 0x80808080u + i) << i;
    ASSERT_EQ(rd32(t.c, D::level_palette + i), 0x01010101u * (i / 4 + 1)) << i;
    ASSERT_EQ(rd32(t.c, D::game_screen_palette + i), 0x80808080u + i) << i;
  }
  EXPECT_EQ(get(t.c, D::pulse_position), 255u);
  EXPECT_EQ(get(t.c, D::toggle_a_flag), 0u);
  // The hold lasts five frames from the current count: 1000 + 5 = 1005. The frame-loop top
  // compares against this value.
  EXPECT_EQ(get(t.c, D::resume_frame), 1005u);
  EXPECT_EQ(rd16(t.c, D::keyboard_last_key + 0x100), 0u);
  // The start points kept as x0..x3, y0..y3.
  const u16 kept[8] = {0x100, 0x101, 0x102, 0x103, 0x200, 0x201, 0x202, 0x203};
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(rd16(t.c, D::saved_start_points + 2 * i), kept[i]) << i;
  // No link: no checksum.
  EXPECT_EQ(get(t.c, D::link_setup_checksum), 0x77u);
}

TEST_F(DosBodyPlayStartEnterTest, InHighResolutionThePointersVerticalRangeFollowsTheScreen) {
  put(t.c, D::high_resolution_flag, 1);
  // 0x1E3 is 483, and 483 * 4 - 8 = 1924, which rounds down to 1920 as a multiple of 8. The
  // fixture's 480 gives 1912, already a multiple, and would not show the rounding.
  put(t.c, D::screen_height, 0x1E3);
  EXPECT_EQ(run(), D::frame_loop_top.address);
  const std::vector<StubCall> mouse = calls_of(D::call_mouse_driver.address);
  ASSERT_EQ(mouse.size(), 1u);
  // Function 8 of the DOS mouse driver sets the vertical range, with the minimum in ECX and the
  // maximum in EDX.
  EXPECT_EQ(mouse[0].eax, 8u);
  EXPECT_EQ(mouse[0].ecx, 0u);
  EXPECT_EQ(mouse[0].edx, (0x1E3u * 4 - 8) & ~7u);
}

TEST_F(DosBodyPlayStartEnterTest, ASavedGameIsTriedOnTheNextSlotsUntilOneLoads) {
  put(t.c, D::load_slot_request, 1);
  put(t.c, D::load_slot_number, 7);
  put(t.c, D::load_slot_argument, 0xABCD);
  script.failed_loads = 2;
  EXPECT_EQ(run(), D::frame_loop_top.address);
  const std::vector<StubCall> loads = calls_of(D::load_saved_slot.address);
  ASSERT_EQ(loads.size(), 3u);
  // Only the first try uses the requested slot; each later one uses what next_slot_number gave
  // after the failure before it.
  EXPECT_EQ(loads[0].eax, 7u);
  EXPECT_EQ(loads[1].eax, 0x40u);
  EXPECT_EQ(loads[2].eax, 0x41u);
  for (const StubCall& k : loads) EXPECT_EQ(k.ebx, 0xABCDu);
  // EDX carries the tries left, counting down from 20, so the third try sees 18.
  EXPECT_EQ(loads[0].edx, 20u);
  EXPECT_EQ(loads[2].edx, 18u);
  EXPECT_EQ(count(D::next_slot_number.address), 2u);
  EXPECT_EQ(get(t.c, D::game_was_loaded), 1u);
  EXPECT_EQ(get(t.c, D::load_slot_request), 0u);
  // After the load: the display waits three frames and the page is set.
  const std::vector<u32> all = t.called_addresses();
  // The three loads and the two slot requests between them fill places 0 to 4, so the wait comes
  // at 5.
  EXPECT_EQ(all[5], D::wait_display_frames.address);
  EXPECT_EQ(calls_of(D::wait_display_frames.address)[0].ecx & 0xFFFF, 3u);
  EXPECT_EQ(all[6], play_start_slot_code(20));
  EXPECT_EQ(all[7], D::send_link_message_and_wait.address);
}

TEST_F(DosBodyPlayStartEnterTest, TwentyFailedTriesRestartTheSessionWithExit38) {
  put(t.c, D::load_slot_request, 1);
  // More failures than there are tries, so the limit of 20 ends the loop and not the stub.
  script.failed_loads = 1000;
  EXPECT_EQ(run(), D::session_restart_point.address);
  EXPECT_EQ(count(D::load_saved_slot.address), 20u);
  EXPECT_EQ(count(D::next_slot_number.address), 20u);
  // A new slot is fetched after the twentieth failure too, so the number left is the twentieth one
  // given, 0x40 + 19 = 0x53, although it is not tried.
  EXPECT_EQ(get(t.c, D::load_slot_number), 0x40u + 19);
  EXPECT_EQ(get(t.c, D::session_exit_code), 38u);
  EXPECT_EQ(count(D::send_link_message_and_wait.address), 0u);
  // Giving up leaves the load request standing, whereas a successful load clears it.
  EXPECT_EQ(get(t.c, D::load_slot_request), 1u);
}

TEST_F(DosBodyPlayStartEnterTest, AHandshakeWithoutAnswerAbortsTheLinkAndRestartsWithExit369) {
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first ? "first handshake" : "second handshake");
    // Both rounds share one guest space, so the recorded calls and the exit code are cleared;
    // otherwise the second round could pass on what the first one left.
    t.forget_calls();
    put(t.c, D::session_exit_code, 0);
    script.first_answered = !first;
    script.second_answered = first;
    EXPECT_EQ(run(), D::session_restart_point.address);
    const std::vector<u32> all = t.called_addresses();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 2], D::send_link_message_and_wait.address);
    EXPECT_EQ(all.back(), D::send_link_abort.address);
    // A failed first handshake stops entry before the second is sent, so one call is recorded; if
    // the second fails, both are there.
    EXPECT_EQ(count(D::send_link_message_and_wait.address), first ? 1u : 2u);
    EXPECT_EQ(get(t.c, D::session_exit_code), 369u);
  }
}

TEST_F(DosBodyPlayStartEnterTest, ALinkGameSumsTheSetUpChecksumsWithTheDwordInTheCode) {
  put(t.c, D::link_play_flag, 1);
  put(t.c, D::key_read_flag, 1);
  // The low parts add up to 0 + 1 + ... + 7 = 28, which is all that remains once the high parts
  // have wrapped away.
  for (u32 k = 0; k < 8; ++k) wr32(t.c, D::level_checksums + 4 * k, 0x40000000u + k);
  wr32(t.c, D::level_checksums + 32, 0x11111111u);  // not part of the sum
  // This dword lies at a code address but is read as data, so it has to be present in guest memory
  // for the sum to come out right.
  wr32(t.c, D::link_checksum_code_dword.address, 0x00000100u);
  EXPECT_EQ(run(), D::frame_loop_top.address);
  // 8 x 0x40000000 wraps to 0.
  EXPECT_EQ(get(t.c, D::link_setup_checksum), 28u + 0x100u);
  EXPECT_EQ(get(t.c, D::level_data_sum_pending), 1u);
  EXPECT_EQ(get(t.c, D::key_read_flag), 0u);
}

TEST_F(DosBodyPlayStartEnterTest, TheFrameTopRestoresTheStartPointsAndEndsTheHoldAtTheResumeFrame) {
  for (u32 i = 0; i < 8; ++i) wr16(t.c, D::saved_start_points + 2 * i, 0x300 + i);
  put(t.c, D::resume_frame, 1005);
  put(t.c, D::message_state, 0x5151);
  put(t.c, D::session_active, 0);
  put(t.c, D::disc_prompt_block_flag, 1);
  struct Case {
    u32 frame;
    u32 suspended;
  };
  // The hold ends on equality alone: 1004 is too early, 1005 releases it, and 1006 leaves it set.
  // A frame count that jumped past the resume frame would not release it.
  for (const Case k : {Case{1004, 1}, Case{1005, 0}, Case{1006, 1}}) {
    SCOPED_TRACE(k.frame);
    put(t.c, D::frame_count, k.frame);
    put(t.c, D::game_suspended, 1);
    EXPECT_EQ(play_start::frame_loop_top(t.c), D::frame_loop_second);
    EXPECT_EQ(get(t.c, D::game_suspended), k.suspended);
  }
  for (u32 side = 0; side < 4; ++side) {
    // The saved words hold all x values first and then all y values, so side 1 takes x from word 1
    // (0x301) and y from word 5 (0x305).
    EXPECT_EQ(rd16(t.c, D::side_start_points + 4 * side), 0x300 + side);
    EXPECT_EQ(rd16(t.c, D::side_start_points + 4 * side + 2), 0x304 + side);
  }
  EXPECT_EQ(get(t.c, D::session_active), 1u);
  EXPECT_EQ(get(t.c, D::disc_prompt_block_flag), 0u);
  EXPECT_EQ(get(t.c, D::frame_top_dword_10fcbe5), 0x5151u);
  EXPECT_TRUE(t.calls().empty());
}

TEST_F(DosBodyPlayStartEnterTest, TheFrameSequenceBeginsAtTheAmbientSoundStepOnlyAtItsDeadline) {
  put(t.c, D::ambient_sound_deadline, 2000);
  put(t.c, D::sound1_guard, 1);
  // One frame before the deadline leads to the ordinary sequence label, and the deadline itself
  // leads to the ambient sound step. Both paths make the same single call first.
  for (const u32 frame : {1999u, 2000u}) {
    t.forget_calls();
    put(t.c, D::frame_count, frame);
    const u32 next = play_start::frame_loop_second(t.c);
    EXPECT_EQ(next, frame == 2000 ? D::frame_ambient_deadline_label : D::frame_sequence_label_dos);
    EXPECT_EQ(t.called_addresses(), std::vector<u32>{D::track_peak_difference.address});
  }
  EXPECT_EQ(get(t.c, D::frame_top_pointer_110dd2a), D::frame_top_area_110dd36);
  EXPECT_EQ(get(t.c, D::sound1_guard), 0u);
  EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
}

}  // namespace
}  // namespace kolv::testing
