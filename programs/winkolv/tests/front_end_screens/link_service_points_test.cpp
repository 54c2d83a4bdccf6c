// The service points of the link set-up screens' loops: the arrows that
// step over taken entries, the count of a text field's characters, the
// serial port's restore, the screens' frame loops and the confirmation
// between two machines. Each pass that goes back passes one, so the timers
// and the serial driver go on while a loop turns.
#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "display_driver/driver.h"
#include "front_end_screens/link_handshake.h"
#include "front_end_screens/link_setup_screen.h"
#include "front_end_screens/screen_loop.h"
#include "front_end_screens/serial_port.h"
#include "front_end_screens/text_entry.h"
#include "link_screen_fixture.h"
#include "../core_services/service_point_counts.h"

namespace kolv::testing {
namespace {

namespace kept = kept_registers;

constexpr u32 screen_slot_base = 0x00F00000;

// A machine of its own for each case of a table.
template <class Fixture>
struct Fresh final : Fixture {
  void TestBody() override {}
};

template <class L>
class LinkArrowServicePoints : public ::testing::Test {};
TYPED_TEST_SUITE(LinkArrowServicePoints, Releases);

// The interrupt-line arrows go on past every taken line; each line passed
// over is one pass back.
TYPED_TEST(LinkArrowServicePoints, TheInterruptLineArrowsPassOnePerTakenLine) {
  using L = TypeParam;
  struct Case {
    recomp::Routine arrow;
    u8 start;
    std::vector<u8> taken;
    u8 end;
  };
  const Case cases[] = {
      {L::select_next_com_port_irq, 3, {}, 4},
      {L::select_next_com_port_irq, 15, {0, 1}, 2},
      {L::select_next_com_port_irq, 4, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 15},
      {L::select_previous_com_port_irq, 9, {}, 8},
      {L::select_previous_com_port_irq, 0, {15, 14}, 13},
      {L::select_previous_com_port_irq, 2, {1, 0, 15, 14, 13}, 12},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.arrow.address << std::dec << " from " << int{k.start});
    LinkScreen<L> h;
    for (u8 line = 0; line < 16; ++line) h.set_byte(L::irq_claimed_table + line, 0);
    for (const u8 line : k.taken) h.set_byte(L::irq_claimed_table + line, line % 2 ? 255 : 1);
    h.put(L::com_port_irq, k.start);
    h.put(L::text_entry_flag, 0);
    EXPECT_EQ(count_service_points_of(h, k.arrow), k.taken.size());
    EXPECT_EQ(h.get(L::com_port_irq), k.end);
  }
}

// The back arrow of the port steps up to four times, to the first port that
// passes its test. The Windows copy's test is empty and leaves the step's
// flags, so it goes on only past port 0.
TYPED_TEST(LinkArrowServicePoints, ThePortBackArrowPassesOnePerStep) {
  using L = TypeParam;
  struct Case {
    u8 start;
    std::vector<u8> refused;  // DOS: the ports whose test fails
    u32 dos_steps, win_steps;
  };
  const Case cases[] = {
      {2, {}, 1, 1},
      {3, {2, 1}, 3, 1},
      {1, {0, 3}, 3, 2},
      {0, {3, 2, 1, 0}, 4, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int{k.start});
    LinkScreen<L> h;
    h.put(L::text_entry_flag, 0);
    h.put(L::com_port_index, k.start);
    [[maybe_unused]] u32 tests = 0;
    if constexpr (L::is_dos) {
      h.stub(L::test_com_port, {.body = [&h, &k, &tests](CpuState& c) {
                                  ++tests;
                                  const u8 port = h.get(L::com_port_index);
                                  c.zf = std::find(k.refused.begin(), k.refused.end(), port) != k.refused.end();
                                }});
      h.stub(L::apply_com_port);
    }
    const u32 steps = L::is_dos ? k.dos_steps : k.win_steps;
    expect_back_edges(count_service_points_of(h, L::select_previous_com_port), steps);
    if constexpr (L::is_dos) {
      EXPECT_EQ(tests, steps);
    }
  }
}

// A text field's entry starts after the characters already there: the count
// runs once per character, and at most the field's capacity.
TYPED_TEST(LinkArrowServicePoints, TheTextCountPassesOnePerCharacter) {
  using L = TypeParam;
  struct Field {
    recomp::Routine start;
    u32 text;
    u32 capacity;
  };
  const Field fields[] = {{L::begin_telephone_number_entry, L::telephone_number, 14},
                          {L::begin_modem_text_1_entry, L::modem_text_1, 32}};
  for (const Field& f : fields) {
    for (const u32 length : {0u, 1u, 5u, f.capacity - 1, f.capacity}) {
      SCOPED_TRACE(::testing::Message() << std::hex << f.start.address << std::dec << " length " << length);
      LinkScreen<L> h;
      h.put(L::text_entry_flag, 0);
      h.put(L::link_connected_flag, 0);
      // A full field has no terminator: the byte after it is a character too.
      h.set_text(f.text, std::string(length, '7') + (length == f.capacity ? "9" : ""));
      const std::size_t count = count_service_points_of(h, f.start);
      EXPECT_EQ(h.get(L::text_entry_length), length);
      // The count reads the terminator in one more pass, unless the field is full.
      expect_back_edges(count, std::min(length + 1, f.capacity));
    }
  }
}

// ---- The DOS map and player count arrows ----

class MapArrowServicePoints : public LinkScreen<Dos> {
 public:
  using L = Dos;
  MapArrowServicePoints() {
    put(L::text_entry_flag, 0);
    put(L::link_connected_flag, 0);
    put(L::menu_sounds_on, 0);
  }
};

// Every empty entry met sends the step round once more.
TEST_F(MapArrowServicePoints, TheMapArrowsPassOnePerEmptyEntry) {
  struct Case {
    recomp::Routine arrow;
    std::array<u8, 8> list;
    u8 start, end;
    std::size_t empties;
  };
  const std::array<u8, 8> sparse = {5, 255, 255, 7, 255, 255, 255, 255};
  const std::array<u8, 8> full = {1, 2, 3, 4, 5, 6, 7, 8};
  const Case cases[] = {
      {L::select_previous_link_map, sparse, 3, 0, 2},
      {L::select_next_link_map, sparse, 3, 0, 4},
      {L::select_next_link_map, full, 6, 7, 0},
      {L::select_previous_link_map, full, 0, 7, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.arrow.address << std::dec << " from " << int{k.start});
    t.forget_calls();
    map_lists = {{2, k.list}};
    put(L::network_player_count, 2);
    put(L::link_map_choice, k.start);
    EXPECT_EQ(count_service_points_of(*this, k.arrow), k.empties);
    EXPECT_EQ(get(L::link_map_choice), k.end);
  }
}

// The player count arrows step the map choice back past empty entries of
// the new count's list.
TEST_F(MapArrowServicePoints, ThePlayerCountArrowsPassOnePerEmptyEntry) {
  struct Case {
    recomp::Routine arrow;
    u8 players_before, players_after;
    std::array<u8, 8> list;  // the new count's
    u8 start, end;
    std::size_t empties;
  };
  const Case cases[] = {
      {L::select_next_link_player_count, 3, 4, {9, 9, 9, 9, 9, 9, 9, 9}, 5, 5, 0},
      {L::select_previous_link_player_count, 3, 2, {5, 255, 255, 7, 255, 255, 255, 255}, 2, 0, 2},
      {L::select_next_link_player_count, 2, 3, {255, 255, 255, 9, 255, 255, 255, 255}, 7, 3, 4},
      {L::select_previous_link_player_count, 2, 4, {255, 1, 255, 255, 255, 255, 255, 255}, 0, 1, 7},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.arrow.address << std::dec << " from " << int{k.players_before});
    t.forget_calls();
    map_lists = {{k.players_after, k.list}};
    put(L::network_player_count, k.players_before);
    put(L::link_map_choice, k.start);
    EXPECT_EQ(count_service_points_of(*this, k.arrow), k.empties);
    EXPECT_EQ(get(L::network_player_count), k.players_after);
    EXPECT_EQ(get(L::link_map_choice), k.end);
  }
}

// ---- The DOS serial port's restore ----

// A saved interrupt line that another device holds now is replaced by the
// first free line from 2 on: each line tried is one pass.
TEST(SerialRestoreServicePoints, EachLineTriedIsOnePass) {
  struct Case {
    u8 saved;
    std::vector<u8> held;
    u8 line;
    u32 tries;  // 0: the saved line is taken back without the search
  };
  const Case cases[] = {
      {7, {}, 7, 0},
      {7, {7}, 2, 1},
      {2, {2, 3, 4}, 5, 4},
      {3, {3, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0}, 1, 16},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int{k.saved});
    Fresh<ReleaseHarness<Dos>> h;
    for (u8 line = 0; line < 16; ++line) h.set_byte(Dos::irq_claimed_table + line, 0);
    for (const u8 line : k.held) h.set_byte(Dos::irq_claimed_table + line, 255);
    h.set_byte(Dos::modem_settings_snapshot + 2, k.saved);
    const std::size_t count = count_service_points_of(h, Dos::restore_serial_port_settings);
    EXPECT_EQ(h.get(Dos::com_port_irq), k.line);
    if (k.tries == 0) {
      EXPECT_EQ(count, 0u);
    } else {
      expect_back_edges(count, k.tries);
    }
  }
}

// ---- The DOS set-up screens' frame loops ----

class SetUpScreenServicePoints : public ReleaseHarness<Dos> {
 public:
  using L = Dos;
  void TestBody() override {}
  SetUpScreenServicePoints() {
    for (const u32 k : {u32{slot::draw_image}, u32{20}, u32{slot::show_screen}}) {
      set_dword(L::render_driver_table + 4 * k, screen_slot_base + k);
      t.stub(screen_slot_base + k);
    }
    for (recomp::Routine r :
         {L::fade_out_to_black, L::wait_display_frames, L::load_lbm_picture, L::copy_page_through_driver,
          L::fade_in_palette, L::set_hotspot_list, L::poll_hotspots, L::run_palette_fade_step,
          L::advance_blink_counter, L::clear_link_button_states, L::save_link_options, L::restore_link_options,
          L::draw_link_options_screen, L::save_serial_port_settings, L::restore_serial_port_settings,
          L::draw_serial_port_screen})
      stub(r);
    stub(L::read_key_dos, {.body = [](CpuState& c) {
                             c.eax = 0;
                             c.cf = 0;
                           }});
    // The accept button reaches the end of its press in frame `accept_in`.
    stub(L::advance_press_counters, {.body = [this](CpuState&) {
                                       if (++frames == accept_in) put(L::accept_button_state, 6);
                                     }});
  }
  u32 frames = 0, accept_in = 0;
};

TEST(SetUpScreenLoopServicePoints, EveryFrameThatGoesOnPassesOne) {
  for (const recomp::Routine screen : {Dos::run_link_options_screen, Dos::run_serial_port_screen}) {
    for (const u32 frames : {1u, 2u, 6u, 30u}) {
      SCOPED_TRACE(::testing::Message() << std::hex << screen.address << std::dec << " frames " << frames);
      SetUpScreenServicePoints h;
      h.accept_in = frames;
      expect_back_edges(count_service_points_of(h, screen), frames);
      EXPECT_EQ(h.frames, frames);
    }
  }
}

// ---- The DOS link set-up screen ----

constexpr recomp::Routine link_screen_entry{0x10f0000};

LinkSetupEnd last_link_end;
void run_link_screen(CpuState& c) {
  recomp::function_entry(c, link_screen_entry);
  last_link_end = run_link_setup_screen_steps(c);
  if (last_link_end != LinkSetupEnd::escaped && last_link_end != LinkSetupEnd::unwound) recomp::guest_return(c);
}

// The screen with a quiet link: no peer sends anything, the confirmation's
// drain waits `busy_drains` passes, and the cancel button ends the screen in
// frame `cancel_in` of its frame loop.
class LinkSetUpServicePoints : public ReleaseHarness<Dos> {
 public:
  using L = Dos;
  void TestBody() override {}
  LinkSetUpServicePoints() {
    for (const u32 k : {u32{slot::show_screen}, u32{20}, u32{slot::wait_frame}}) {
      set_dword(L::render_driver_table + 4 * k, screen_slot_base + k);
      t.stub(screen_slot_base + k);
    }
    for (recomp::Routine r :
         {L::fade_out_to_black, L::wait_display_frames, L::load_lbm_picture, L::clear_link_row_states,
          L::draw_link_setup_screen, L::copy_page_through_driver, L::fade_in_palette, L::show_message_line,
          L::run_link_session_step, L::set_hotspot_list, L::load_link_setup_fields, L::store_link_setup_fields,
          L::flush_link_packet, L::link_quit_step, L::link_leave_step, L::link_stop_step,
          L::set_local_side_from_link_slot, L::sync_link_map_choice, L::select_link_map, L::run_palette_fade_step,
          L::edit_text_field_key, L::update_link_mode, L::stop_all_sound_effects_dos, L::show_link_text_2,
          L::show_link_status_text, L::send_link_setup_text, L::press_reply_button, L::advance_press_counters,
          L::advance_blink_counter})
      stub(r);
    stub(L::link_service_step, {.body = [this](CpuState&) { ++service_steps; }});
    stub(L::drain_link_receive_ring, {.body = [this](CpuState&) {
                                        if (++drains >= busy_drains) set_byte(L::serial_interrupt_busy, 0);
                                      }});
    stub(L::read_key_dos, {.body = [](CpuState& c) {
                             c.eax = 0;
                             c.cf = 0;
                           }});
    stub(L::poll_hotspots, {.body = [this](CpuState&) {
                              if (get(L::link_frame_counter) == cancel_in) put(L::cancel_button_state, 8);
                            }});
    // The peer's ready text is there from service step `ready_at` on.
    stub(L::take_text_from_peers, {.body = [this](CpuState& c) {
                                     const bool there = c.esi == L::ready_text && ready_at != 0 && service_steps >= ready_at;
                                     put(L::peer_found_count, there ? 1 : 0);
                                   }});
    put(L::keyboard_block_offset, 0);
    put(L::link_player_count_setting, 2);
    set_dword(L::link_table_heads + 4, 0xFFFFFFFFu);
    put(L::menu_sounds_on, 0);
  }
  std::size_t count() {
    t.install(link_screen_entry.address, &run_link_screen);
    return count_service_points_of(*this, link_screen_entry);
  }
  u32 cancel_in = 0, ready_at = 0, busy_drains = 1;
  u32 service_steps = 0, drains = 0;
};

TEST(LinkSetUpScreenServicePoints, EveryFrameOfTheScreenThatGoesOnPassesOne) {
  for (const u32 frames : {1u, 2u, 7u, 50u}) {
    SCOPED_TRACE(frames);
    LinkSetUpServicePoints h;
    h.cancel_in = frames;
    expect_back_edges(h.count(), frames);
    EXPECT_EQ(last_link_end, LinkSetupEnd::cancelled);
    EXPECT_EQ(h.get(Dos::link_frame_counter), frames);
  }
}

// Entered with a serial link up, the screen first waits for the other
// machine: one pass per frame of the wait, then one per pass of the drain,
// then the frame loop's.
TEST(LinkSetUpScreenServicePoints, TheConfirmationAndItsDrainPassOnePerFrame) {
  {
    SCOPED_TRACE("no answer");
    LinkSetUpServicePoints h;
    h.put(Dos::link_connected_flag, 1);
    h.put(Dos::link_mode, 0);
    expect_back_edges(h.count(), confirmation_frames);
    EXPECT_EQ(last_link_end, LinkSetupEnd::link_exit);
    EXPECT_EQ(h.get(Dos::link_exit_code), link_exit_timed_out);
    EXPECT_EQ(h.service_steps, confirmation_frames);
  }
  struct Case {
    u32 ready_at, busy_drains, cancel_in;
  };
  for (const Case& k : {Case{1, 1, 1}, Case{4, 1, 3}, Case{9, 5, 6}}) {
    SCOPED_TRACE(::testing::Message() << "ready at " << k.ready_at << " drains " << k.busy_drains);
    LinkSetUpServicePoints h;
    h.put(Dos::link_connected_flag, 1);
    h.put(Dos::link_mode, 1);
    h.ready_at = k.ready_at;
    h.busy_drains = k.busy_drains;
    h.cancel_in = k.cancel_in;
    h.set_byte(Dos::serial_interrupt_busy, 1);
    const std::size_t count = h.count();
    EXPECT_EQ(last_link_end, LinkSetupEnd::cancelled);
    EXPECT_EQ(h.drains, k.busy_drains);
    // Each of the three loops may pass one at its last pass too.
    const u32 passes = k.ready_at + k.busy_drains + k.cancel_in;
    EXPECT_GE(count + 3, passes);
    EXPECT_LE(count, passes);
  }
}

}  // namespace
}  // namespace kolv::testing
