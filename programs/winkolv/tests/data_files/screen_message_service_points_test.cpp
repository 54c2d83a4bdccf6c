// The service points that the loops of the screen messages, the message area
// and the player-button row pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "data_files/messages.h"
#include "fake_files.h"
#include "guest_harness.h"
#include "release_table.h"
#include "../core_services/service_point_counts.h"

namespace kolv {
namespace {

using testing::expect_between;
using testing::service_points_during;
using recomp::rd16;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;
using testing::put_text;
namespace kept = recomp::testing::kept_registers;

constexpr u32 texts = 0x00680000;
constexpr u16 taken_x = 64;  // any x word but 0xFFFF marks a record in use

template <class L>
class ScreenMessageServicePoints : public ::testing::Test {
 protected:
  static constexpr u32 image_driver = L::is_dos ? 0x1070000u : 0x470000u;
  static constexpr u32 player_routine = L::is_dos ? 0x1070100u : 0x470100u;

  ScreenMessageServicePoints() {
    testing::install_release(t, L::is_dos);
    // The drawing callees stand in as stubs: they pass no service point, so
    // a count is the routine's own.
    wr32(t.c, L::render_driver_table, image_driver);
    t.stub(image_driver, {.kept = kept::none});
    for (recomp::Routine r : {L::draw_string, L::draw_capitals_string}) t.stub(r.address, {.kept = kept::none});
    // A hit when the pointer lies in the rectangle (EAX, EBX)-(ECX, EDX).
    t.stub(L::point_in_rectangle.address, {.body = [](CpuState& c) {
                                             const auto s = [](u32 v) { return static_cast<recomp::i32>(v); };
                                             c.cf = s(c.eax) <= s(c.esi) && s(c.esi) <= s(c.ecx) &&
                                                    s(c.ebx) <= s(c.edi) && s(c.edi) <= s(c.edx);
                                           }});
    t.stub(L::begin_message_to_player.address);
    t.stub(player_routine, {.kept = kept::none});
    for (u32 p = 0; p < 4; ++p) {
      wr32(t.c, L::player_routine_table + 4 * p, player_routine);
      put_text(t.c, texts + 0x100 + 16 * p, "P" + std::to_string(p));
      wr32(t.c, L::player_label_table + 4 * p, texts + 0x100 + 16 * p);
    }
    if constexpr (!L::is_dos) {
      t.stub(Win::select_alliance_side.address);
      t.stub(Win::compose_recipient_line.address, {.body =
                                                       [](CpuState& c) {
                                                         recomp::set_cl(c, 0x85);
                                                         c.esi = texts + 0x200;
                                                         c.cf = 0;
                                                       },
                                                   .kept = kept::eax | kept::ebx | kept::edx | kept::ebp});
      put_text(t.c, texts + 0x200, "to:");
      put_text(t.c, Win::recipient_separator_text, ",");
    }
    put(t.c, L::view_height, 777);
    put(t.c, L::screen_height, 480);
    free_all();
  }

  u32 record(u32 k) { return L::screen_message_table + message_record_size * k; }
  void free_all() {
    for (u32 k = 0; k < 6; ++k) wr16(t.c, record(k), 0xFFFF);
  }
  // Records 0-5 in use where `taken` has them, the others free.
  void occupy(std::initializer_list<u32> taken) {
    free_all();
    for (u32 k : taken) {
      wr16(t.c, record(k), taken_x);
      put_text(t.c, record(k) + 12, "m");
      wr32(t.c, record(k) + 4, record(k) + 12);
      wr8(t.c, record(k) + 8, 1);
    }
  }
  // Runs `r` with the service points counted and returns their number.
  std::size_t counted(recomp::Routine r) {
    return service_points_during(t, [&] { EXPECT_TRUE(t.run(r.address)) << std::hex << r.address; });
  }
  // `players` buttons 100 pixels apart from x 10, hit width 40 and label
  // width 30 in low resolution.
  void write_buttons(u32 players) {
    for (u32 k = 0; k < players; ++k) wr16(t.c, texts + 0x300 + 2 * k, 10 + 100 * k);
    wr32(t.c, L::button_positions_low + 4 * players, texts + 0x300);
    wr8(t.c, L::button_hit_widths_low + players, 40);
    wr8(t.c, L::button_label_widths_low + players, 30);
    put(t.c, L::player_count, players);
    put(t.c, L::linked_game_flag, 1);
    put(t.c, L::message_compose_flag, 0);
    put(t.c, L::local_player_side, 9);  // no button of one's own: a hit always starts a message
  }

  GuestHarness t;
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(ScreenMessageServicePoints, Releases);

TYPED_TEST(ScreenMessageServicePoints, ClearingAndCountingWalkTheirRecords) {
  using L = TypeParam;
  // Clearing walks all six records, counting the five message slots,
  // whatever they hold.
  for (std::initializer_list<u32> taken : {std::initializer_list<u32>{}, {0, 1, 2, 3, 4, 5}, {2}}) {
    this->occupy(taken);
    expect_between(this->counted(L::count_screen_messages), 4, 5);
    expect_between(this->counted(L::clear_screen_messages), 5, 6);
  }
}

TYPED_TEST(ScreenMessageServicePoints, TheFreeSlotSearchPassesOnePointPerSlotPassed) {
  using L = TypeParam;
  // The first free slot k is found after k steps to the next slot.
  struct Case {
    std::initializer_list<u32> taken;
    std::size_t low, high;
  };
  for (const Case& k : {Case{{}, 0, 0}, Case{{0}, 1, 1}, Case{{0, 1, 2}, 3, 3}, Case{{0, 1, 2, 3}, 4, 4},
                        Case{{0, 2, 3}, 1, 1},
                        // A full table: five slots tested, four steps back.
                        Case{{0, 1, 2, 3, 4}, 4, 5}}) {
    this->occupy(k.taken);
    this->t.c.ecx = 0x1234;
    const std::size_t n = this->counted(L::find_free_message_slot);
    expect_between(n, k.low, k.high);
    EXPECT_EQ(this->t.c.ecx, 0x1234u);
  }
}

TYPED_TEST(ScreenMessageServicePoints, TheTextCopyPassesOnePointPerCopiedByte) {
  using L = TypeParam;
  // Into an empty table (the free-slot search stops at once): a text of n
  // characters copies n + 1 bytes, one of 59 or more copies 59 and stops.
  struct Case {
    std::size_t length, low, high;
  };
  for (const Case& k : {Case{0, 0, 1}, Case{1, 1, 2}, Case{3, 3, 4}, Case{40, 40, 41}, Case{58, 58, 59},
                        Case{59, 58, 59}, Case{80, 58, 59}}) {
    this->free_all();
    put_text(this->t.c, texts, std::string(k.length, 'a'));
    this->t.c.eax = 64, this->t.c.ebx = 64, this->t.c.ecx = 1, this->t.c.esi = texts;
    const std::size_t n = this->counted(L::add_screen_message);
    expect_between(n, k.low, k.high, "length " + std::to_string(k.length));
    EXPECT_EQ(testing::guest_text(this->t.c, this->record(0) + 12).size(), std::min<std::size_t>(k.length, 59));
  }
}

TYPED_TEST(ScreenMessageServicePoints, SteppingSkipsFreeRecordsThroughTheServicePoint) {
  using L = TypeParam;
  // Each free record stepped over repeats the step through the service
  // point; the count of the kept messages walks its five slots besides.
  struct Case {
    bool previous;
    std::initializer_list<u32> taken;
    u32 from, to;
    std::size_t skipped;
  };
  for (const Case& k : {Case{true, {0, 1}, 1, 0, 0}, Case{true, {0, 4}, 0, 4, 1}, Case{true, {0, 1}, 0, 1, 4},
                        Case{false, {0, 1}, 0, 1, 0}, Case{false, {0, 1}, 1, 0, 4},
                        Case{false, {0, 3}, 0, 3, 2}}) {
    this->occupy(k.taken);
    put(this->t.c, L::current_message_index, k.from);
    put(this->t.c, L::message_display_timer, 9);
    const std::size_t n = this->counted(k.previous ? L::show_previous_message : L::show_next_message);
    EXPECT_EQ(get(this->t.c, L::current_message_index), k.to) << k.from;
    expect_between(n, 4 + k.skipped, 5 + k.skipped);
  }
  // A single message or hidden messages: no stepping, only the count.
  this->occupy({2});
  put(this->t.c, L::message_display_timer, 9);
  expect_between(this->counted(L::show_previous_message), 4, 5);
  put(this->t.c, L::message_display_timer, 0);
  EXPECT_EQ(this->counted(L::show_next_message), 0u) << "hidden: the timer restarts before anything is counted";
}

TYPED_TEST(ScreenMessageServicePoints, TheMessageAreaPassesNoneOfItsOwn) {
  using L = TypeParam;
  this->occupy({0});
  put(this->t.c, L::current_message_index, 0);
  put(this->t.c, L::message_display_timer, 50);
  put(this->t.c, L::linked_game_flag, 1);
  EXPECT_EQ(this->counted(L::draw_message_area), 0u);
  // With the input line in use too.
  put_text(this->t.c, this->record(5) + 12, "abc");
  wr16(this->t.c, this->record(5), 56);
  wr32(this->t.c, this->record(5) + 4, this->record(5) + 12);
  put(this->t.c, L::message_compose_flag, 1);
  EXPECT_EQ(this->counted(L::draw_message_area), 0u);
  put(this->t.c, L::message_compose_flag, 0);
  // The click asks the count of the kept messages, a routine with its own
  // walk: it stands in as a stub here.
  this->t.stub(L::count_screen_messages.address, {.body = [](CpuState& c) { c.eax = 1; },
                                                   .kept = kept::all & ~kept::eax});
  for (u16 x : {228, 236, 100}) {
    put(this->t.c, L::message_display_timer, 50);
    put(this->t.c, L::pointer_x, x);
    put(this->t.c, L::pointer_y, 70);
    EXPECT_EQ(this->counted(L::handle_message_area_click), 0u) << x;
  }
}

TYPED_TEST(ScreenMessageServicePoints, TheButtonLoopsPassOnePointPerButton) {
  using L = TypeParam;
  for (u32 players : {1u, 2u, 3u, 4u}) {
    this->write_buttons(players);
    // The labels: one pass per button.
    expect_between(this->counted(L::draw_player_button_labels), players - 1, players, std::to_string(players));
    // A click that hits nothing tests every button.
    put(this->t.c, L::pointer_x, 0);
    put(this->t.c, L::pointer_y, 0);
    expect_between(this->counted(L::handle_player_button_click), players - 1, players, std::to_string(players));
    EXPECT_EQ(this->t.c.cf, 0);
    // A hit on button b stops after b steps to the next button.
    for (u32 b = 0; b < players; ++b) {
      put(this->t.c, L::pointer_x, 10 + 100 * b + 20);
      put(this->t.c, L::pointer_y, 195);
      EXPECT_EQ(this->counted(L::handle_player_button_click), b) << players << " players, button " << b;
      EXPECT_EQ(get(this->t.c, L::player_button_hit_index), b);
    }
  }
  // The row switched off: nothing is walked.
  put(this->t.c, L::message_compose_flag, 1);
  EXPECT_EQ(this->counted(L::draw_player_button_labels), 0u);
  EXPECT_EQ(this->counted(L::handle_player_button_click), 0u);
}

}  // namespace
}  // namespace kolv
