/*
 * Checks how the departure routine rewrites the local side's row of the link status tables when a
 * player leaves, and the screen message it sends. The fixture fills whole sets with one value; a
 * test then places a row, passes the departed player's number in eax, runs the routine and
 * compares the row, the set or the recorded call. On Windows the routine goes on to a second,
 * network set after the message.
 */
#include <array>
#include <vector>

#include "render/link_status.h"
#include "render_fixture.h"

namespace kolv {
namespace {

using Row = std::array<u8, 3>;

template <class L>
class LinkStatus : public RenderHarness<L> {
 public:
  static constexpr u32 text = 0x2100000;
  LinkStatus() {
    this->put(L::player_left_text, text);
    this->stub(L::add_screen_message, keeping(kept::all));
    if constexpr (!L::is_dos) this->fill_set(Win::link_status_network_set, 0x11);
    this->fill_set(L::link_status_serial_set, 0x11);
  }
  // Every byte of a set the same, so that writes outside the row show.
  void fill_set(u32 set, u8 v) {
    // The 27 bytes are three tables with 3 bytes a row: 4 rows for four players, 3 for three and 2
    // for two, so 12 + 9 + 6.
    for (u32 i = 0; i < 27; ++i) this->set_byte(set + i, v);
  }
  void set_row(u32 table, u8 side, Row row) {
    for (u32 k = 0; k < 3; ++k) this->set_byte(table + 3 * side + k, row[k]);
  }
  Row row(u32 table, u8 side) {
    return {this->byte(table + 3 * side), this->byte(table + 3 * side + 1), this->byte(table + 3 * side + 2)};
  }
  std::vector<u8> set_bytes(u32 set) { return this->bytes(set, 27); }
};
TYPED_TEST_SUITE(LinkStatus, Releases);

TYPED_TEST(LinkStatus, TheLocalRowIsMarkedUpToTheDepartedPlayer) {
  using L = TypeParam;
  struct Case {
    const char* name;
    Row before;
    u8 departed;
    Row after;
  };
  // An entry holds twice its player's number, bit 7 is a mark, and 8 stands for no player. The
  // scan marks entries until it meets the departed player, turns that one into 8 and stops. Bits 0
  // and 7 are left out of the comparison, so 5 counts as player 2 and 0x82 as player 1.
  const Case cases[] = {
      {"first entry", {2, 4, 6}, 1, {8, 4, 6}},
      {"last entry", {2, 4, 6}, 3, {0x82, 0x84, 8}},
      {"no entry of the player", {2, 8, 6}, 0, {0x82, 8, 0x86}},
      {"empty entries are skipped", {8, 8, 4}, 2, {8, 8, 8}},
      {"a marked entry is still compared", {0x82, 4, 6}, 1, {8, 4, 6}},
      {"bit 0 is not compared", {5, 6, 2}, 2, {8, 6, 2}},
  };
  this->put(L::player_count, 3);
  this->put(L::local_player_side, 2);
  const u32 table = L::link_status_serial_set + 12;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    this->set_row(table, 2, k.before);
    // Poisoning has to come before eax is loaded, as it would overwrite the argument; the snapshot
    // comes last so that it includes both.
    this->t.poison_registers();
    this->t.c.eax = k.departed;
    const CpuState before = this->t.c;
    this->run(L::mark_player_departed);
    this->expect_registers_kept(before);
    EXPECT_EQ(this->row(table, 2), k.after);
  }
}

TYPED_TEST(LinkStatus, ThePlayerCountChoosesTheTable) {
  using L = TypeParam;
  struct Case {
    u16 players;
    u32 offset;
  };
  // 0x104 has 4 in its low byte yet takes the two-player table, so the count is compared as a
  // whole word.
  const Case cases[] = {{4, 0}, {3, 12}, {2, 21}, {1, 21}, {0, 21}, {5, 21}, {0x104, 21}};
  this->put(L::local_player_side, 1);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.players);
    this->fill_set(L::link_status_serial_set, 0x11);
    this->set_row(L::link_status_serial_set + k.offset, 1, {2, 6, 4});
    // Copied after the row is placed, so just two bytes differ afterwards: 2 becomes 0x82 and 6
    // becomes 8, while the 4 behind the match stays.
    std::vector<u8> expected = this->set_bytes(L::link_status_serial_set);
    expected[k.offset + 3] = 0x82;
    expected[k.offset + 4] = 8;
    this->put(L::player_count, k.players);
    this->t.c.eax = 3;
    this->run(L::mark_player_departed);
    EXPECT_EQ(this->set_bytes(L::link_status_serial_set), expected);
  }
}

TYPED_TEST(LinkStatus, TheMessageNamesTheDepartedPlayer) {
  using L = TypeParam;
  this->put(L::player_count, 2);
  this->put(L::local_player_side, 0);
  // No entry here can match, which shows that the message does not depend on finding the player.
  this->set_row(L::link_status_serial_set + 21, 0, {8, 8, 8});
  this->t.c.eax = 2;
  this->t.c.ebx = 0x77770000;
  this->run(L::mark_player_departed);
  const auto messages = this->calls_of(L::add_screen_message);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].eax, 64u);
  // Only the low word of ebx is loaded: 64 is 0x40, and the upper half stays 0x7777.
  EXPECT_EQ(messages[0].ebx, 0x77770040u);
  EXPECT_EQ(messages[0].ecx, 2u);
  EXPECT_EQ(messages[0].esi, TestFixture::text);
  EXPECT_EQ(messages[0].return_address, L::departure_message_return);
}

TYPED_TEST(LinkStatus, ASideWithoutARowMarksNothing) {
  using L = TypeParam;
  this->put(L::player_count, 2);
  this->put(L::local_player_side, 3);
  const std::vector<u8> before = this->set_bytes(L::link_status_serial_set);
  // Side 3 in the two-player table would start at 21 + 9 = 30, beyond the set's 27 bytes, so the
  // bytes behind the set are checked too.
  const std::vector<u8> after_set = this->bytes(L::link_status_serial_set + 27, 8);
  this->t.c.eax = 1;
  this->run(L::mark_player_departed);
  EXPECT_EQ(this->set_bytes(L::link_status_serial_set), before);
  EXPECT_EQ(this->bytes(L::link_status_serial_set + 27, 8), after_set);
  EXPECT_EQ(this->calls_of(L::add_screen_message).size(), 1u);
}

class WindowsLinkStatus : public LinkStatus<Win> {};

TEST_F(WindowsLinkStatus, TheNetworkSetIsMarkedAfterTheMessageAndKeepsTheRegisters) {
  put(Win::player_count, 4);
  put(Win::local_player_side, 3);
  set_row(Win::link_status_serial_set, 3, {0, 2, 4});
  set_row(Win::link_status_network_set, 3, {4, 2, 0});
  stub(Win::add_screen_message, {.body = [this](CpuState&) {
                                   // The network set is still untouched when the message goes out.
                                   EXPECT_EQ(row(Win::link_status_network_set, 3), (Row{4, 2, 0}));
                                 },
                                 .kept = kept::all});
  t.poison_registers();
  t.c.eax = 1;
  const CpuState before = t.c;
  run(Win::mark_player_departed);
  expect_registers_kept(before);
  EXPECT_EQ(row(Win::link_status_serial_set, 3), (Row{0x80, 8, 4}));
  EXPECT_EQ(row(Win::link_status_network_set, 3), (Row{0x84, 8, 0}));
}

TEST_F(WindowsLinkStatus, TheNetworkSetsRoutineReturnsToTheDepartureRoutine) {
  stub(Win::mark_player_departed_network_set, keeping(kept::all));
  put(Win::player_count, 2);
  t.c.eax = 0;
  run(Win::mark_player_departed);
  const auto calls = calls_of(Win::mark_player_departed_network_set);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].return_address, Win::departure_network_set_return);
  // The departed player's number is still in eax here, after the serial set and the message.
  EXPECT_EQ(calls[0].eax, 0u);
  EXPECT_EQ(calls_of(Win::add_screen_message).size(), 1u);
}

}  // namespace
}  // namespace kolv
