#include <array>

#include "../core_services/core_services_fixture.h"

namespace kolv {
namespace {

// The recipient picked in the player list of a linked game: the local side
// is 1, all four sides take part.
template <class L>
class MessageRecipient : public ReleaseHarness<L> {
 public:
  MessageRecipient() {
    this->put(L::local_player_side, 1);
    for (u32 s = 0; s < 4; ++s) this->set_byte(L::side_in_session + s, 1);
    this->put(L::player_count, 4);
    // Side 1's row of the four-player table names sides 0, 2 and 3; side 2
    // is marked.
    set_row(L::chat_recipients_four_players, {0, 2 * 2 | 0x80, 3 * 2});
    set_row(L::chat_recipients_three_players, {0, 2 * 2, 8});
  }
  void set_row(u32 table, std::array<u8, 3> row) {
    for (u32 k = 0; k < 3; ++k) this->set_byte(table + 3 + k, row[k]);
  }
  std::array<u8, 3> row(u32 table) {
    return {this->byte(table + 3), this->byte(table + 4), this->byte(table + 5)};
  }
  void pick(u8 side) {
    this->put(L::message_line_mode, 0);
    this->t.c.ecx = 0x12340000u | side;
    const CpuState before = this->t.c;
    this->run(L::select_message_recipient);
    this->expect_registers_kept(before);
  }
};

TYPED_TEST_SUITE(MessageRecipient, Releases);

TYPED_TEST(MessageRecipient, MarksThePickedSideAloneAndOpensTheLine) {
  using L = TypeParam;
  const u32 four = L::chat_recipients_four_players;
  this->pick(3);
  EXPECT_EQ(this->row(four), (std::array<u8, 3>{0, 4, 6 | 0x80}));
  EXPECT_EQ(this->get(L::message_line_mode), 1);
  this->pick(3);
  EXPECT_EQ(this->row(four), (std::array<u8, 3>{0, 4, 6 | 0x80}));
  this->pick(0);
  EXPECT_EQ(this->row(four), (std::array<u8, 3>{0x80, 4, 6}));
  // Other sides' rows are not touched.
  EXPECT_EQ(this->byte(four + 0), 0);
}

TYPED_TEST(MessageRecipient, ThreeAndTwoPlayers) {
  using L = TypeParam;
  this->put(L::player_count, 3);
  this->set_row(L::chat_recipients_three_players, {0 | 0x80, 4, 8});
  this->pick(3);  // no byte names side 3: the old mark goes, none comes
  EXPECT_EQ(this->row(L::chat_recipients_three_players), (std::array<u8, 3>{0, 4, 8}));
  EXPECT_EQ(this->get(L::message_line_mode), 1);
  this->put(L::player_count, 2);
  this->pick(2);
  EXPECT_EQ(this->row(L::chat_recipients_three_players), (std::array<u8, 3>{0, 4, 8}));
  EXPECT_EQ(this->row(L::chat_recipients_four_players), (std::array<u8, 3>{0, 4 | 0x80, 6}));
  EXPECT_EQ(this->get(L::message_line_mode), 1);
}

TYPED_TEST(MessageRecipient, TheOwnSideOrASideNotInTheSessionChangesNothing) {
  using L = TypeParam;
  this->set_byte(L::side_in_session + 3, 0);
  for (u8 side : {u8{1}, u8{3}}) {
    this->pick(side);
    EXPECT_EQ(this->get(L::message_line_mode), 0) << int(side);
    EXPECT_EQ(this->row(L::chat_recipients_four_players), (std::array<u8, 3>{0, 4 | 0x80, 6}));
  }
}

}  // namespace
}  // namespace kolv
