// The chat line of linked play over both releases: the display line and its
// colour, the chat frame, the reset, and the arrived frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core_services/release_harness.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// Two character maps in free guest memory: map 0 gives code + 100 and has
// no glyph for 'Z', map 1 gives code + 1; code 0 gives 0 in both.
constexpr u32 map_area = 0x3000000;
constexpr u8 no_glyph_code = 'Z';

template <class L>
class LinkChat : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  LinkChat() {
    for (u32 m = 0; m < 8; ++m) this->set_dword(L::character_map_table + 4 * m, map_area + 256 * m);
    for (u32 code = 1; code < 256; ++code) {
      this->set_byte(map_area + code, code == no_glyph_code ? 255 : (code + 100) & 0xFF);
      this->set_byte(map_area + 256 + code, (code + 1) & 0xFF);
    }
    for (u32 k = 0; k < 4; ++k) this->set_byte(L::player_bit_table + k, 1u << k);
    for (u32 m = 0; m < 16; ++m) this->set_byte(L::recipient_count_table + m, __builtin_popcount(m));
    this->put(L::character_map_number, 0);
  }
  void type(const std::string& text) {
    for (u32 i = 0; i < L::chat_text_room; ++i)
      this->set_byte(L::chat_text + i, i < text.size() ? static_cast<u8>(text[i]) : 0);
    this->put(L::chat_text_length, static_cast<u32>(text.size()));
  }
  // The local player's row of the recipient block for `players`.
  u32 row(u16 players) {
    const u32 block = players == 4   ? L::chat_recipients_four_players
                      : players == 3 ? L::chat_recipients_three_players
                                     : L::chat_recipients_two_players;
    return block + 3 * this->get(L::local_player_side);
  }
  void choose(u16 players, std::vector<u8> entries) {
    this->put(L::player_count, players);
    for (u32 i = 0; i < 3; ++i) this->set_byte(row(players) + i, entries[i]);
  }
  static u8 chosen(u8 player) { return static_cast<u8>(0x80 | player << 1); }
  std::string text_at(u32 address) {
    std::string s;
    for (u8 b; (b = this->byte(address)) != 0; ++address) s += static_cast<char>(b);
    return s;
  }
};
TYPED_TEST_SUITE(LinkChat, Releases);

TYPED_TEST(LinkChat, TheLineShowsTheTextThroughTheLocalMapAndKeepsTheRegisters) {
  using L = TypeParam;
  this->type("AZb");
  this->choose(2, {0x02, 0, 0});  // player 1 listed, not chosen
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::update_chat_line_display);
  this->expect_registers_kept(before);
  EXPECT_EQ(this->text_at(L::chat_display_text), (std::string{char('A' + 100), char('b' + 100)}));
  const u32 line = L::chat_line_record;
  EXPECT_EQ(this->word(line + 0), 52);
  EXPECT_EQ(this->word(line + 2), 186);
  EXPECT_EQ(this->dword(line + 4), L::chat_display_text);
  EXPECT_EQ(this->byte(line + 8), 255);  // nobody chosen
  EXPECT_EQ(this->word(line + 10), 1);

  // Nothing typed: an empty text, the line still shown; high resolution.
  this->type("");
  this->put(L::high_resolution_flag, 1);
  for (const u32 height : {480u, 400u}) {
    this->put(L::screen_height, height);
    this->run(L::update_chat_line_display);
    EXPECT_EQ(this->byte(L::chat_display_text), 0);
    EXPECT_EQ(this->word(line + 0), 104);
    EXPECT_EQ(this->word(line + 2), height - 28);
  }
}

TYPED_TEST(LinkChat, TheColourStepsThroughTheChosenPlayersEveryFourthTick) {
  using L = TypeParam;
  this->type("hi");
  this->put(L::local_player_side, 1);
  // Players 3, 0 and 2 chosen; an entry naming "no player" counts for none.
  this->choose(4, {this->chosen(3), this->chosen(0), this->chosen(2)});
  this->put(L::chat_colour_position, 0u);
  std::vector<int> colours;
  for (u32 tick = 4; tick <= 20; ++tick) {
    this->put(L::current_tick, tick);
    this->run(L::update_chat_line_display);
    if (tick % 4 == 0) colours.push_back(this->byte(L::chat_line_record + 8));
  }
  EXPECT_EQ(colours, (std::vector<int>{2, 3, 0, 2, 3}));
  EXPECT_EQ(this->byte(L::chat_colour_list + 0), 0);
  EXPECT_EQ(this->byte(L::chat_colour_list + 1), 2);
  EXPECT_EQ(this->byte(L::chat_colour_list + 2), 3);
  // A recipient taken away: the stored position past the end starts again.
  this->choose(4, {this->chosen(3), this->chosen(4), 0x00});
  this->put(L::chat_colour_position, 2u);
  this->put(L::current_tick, 21u);
  this->run(L::update_chat_line_display);
  EXPECT_EQ(this->get(L::chat_colour_position), 0u);
  EXPECT_EQ(this->byte(L::chat_line_record + 8), 3);
}

TYPED_TEST(LinkChat, AnEmptyLineIsNotSent) {
  using L = TypeParam;
  this->stub(L::send_link_packet);
  this->type("");
  this->put(L::chat_line_state, 1);
  this->run(L::build_and_send_link_packet);
  EXPECT_TRUE(this->t.calls().empty());
  EXPECT_EQ(this->get(L::chat_line_state), 1);
}

TYPED_TEST(LinkChat, TheFrameCarriesTheCodesWithTheRecipientsAndTheLineIsReset) {
  using L = TypeParam;
  // The longest text the release's key handler takes.
  const u32 longest = L::is_dos ? 60 : 61;
  std::string text(longest, 'q');
  text[3] = no_glyph_code;
  this->type(text);
  this->put(L::character_map_number, 1);
  this->set_byte(map_area + 256 + 'q', 255);  // map 1: no glyph for 'q'
  this->set_byte(map_area + 256 + 'Z', 7);
  this->put(L::chat_line_state, 1);
  this->choose(3, {this->chosen(2), this->chosen(1), 0x00});
  for (u32 i = 0; i < 80; ++i) this->set_byte(L::chat_frame + i, 0xEE);
  std::vector<u8> sent;
  this->stub(L::send_link_packet, {.body = [this, &sent](CpuState&) {
                                     const u32 count = this->byte(L::chat_frame + 5) + 8;
                                     for (u32 i = 0; i < count; ++i) sent.push_back(this->byte(L::chat_frame + i));
                                   }});
  this->run(L::build_and_send_link_packet);
  ASSERT_EQ(this->t.calls().size(), 1u);
  EXPECT_EQ(this->t.calls()[0].eax, 0u);
  const u32 length = longest + 1;
  ASSERT_EQ(sent.size(), length + 8);
  EXPECT_EQ(sent[4], 0x06);  // players 1 and 2
  EXPECT_EQ(sent[5], length);
  EXPECT_EQ(sent[6], 1);
  EXPECT_EQ(sent[7], 57);               // 'q' has no glyph in the sender's map
  EXPECT_EQ(sent[7 + 3], no_glyph_code);  // the others go as they were typed
  EXPECT_EQ(sent[7 + longest], 0);      // the zero behind the text
  EXPECT_EQ(sent[length + 7], 253);
  // The line was reset before the send.
  EXPECT_EQ(this->get(L::chat_line_state), 0);
  EXPECT_EQ(this->get(L::chat_text_length), 0u);
  for (u32 i = 0; i < 61; ++i) EXPECT_EQ(this->byte(L::chat_text + i), 0) << i;
  EXPECT_EQ(this->word(L::chat_line_record + 0), 0xFFFF);
  EXPECT_EQ(this->word(L::chat_line_record + 10), 0);
}

TYPED_TEST(LinkChat, BothResetsLeaveTheSameClosedLineAndKeepTheRegisters) {
  using L = TypeParam;
  for (const recomp::Routine reset : {L::reset_link_packet_state, L::clear_chat_after_send}) {
    this->type("hello");
    this->put(L::chat_line_state, 1);
    this->set_word(L::chat_line_record + 10, 1);
    this->set_word(L::chat_line_record + 0, 52);
    this->set_byte(L::chat_text + 61, 0x44);  // past the text: left alone
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(reset);
    this->expect_registers_kept(before);
    EXPECT_EQ(this->get(L::chat_line_state), 0);
    EXPECT_EQ(this->get(L::chat_text_length), 0u);
    EXPECT_EQ(this->byte(L::chat_text), 0);
    EXPECT_EQ(this->byte(L::chat_text + 61), 0x44);
    EXPECT_EQ(this->word(L::chat_line_record + 0), 0xFFFF);
    EXPECT_EQ(this->word(L::chat_line_record + 10), 0);
  }
}

class WindowsLinkChat : public LinkChat<Win> {};

TEST_F(WindowsLinkChat, AMarkingEntryGoesOnInTheMarkerTableInsteadOfSending) {
  stub(Win::select_marker_table);
  stub(Win::send_link_packet);
  type("abc");
  put(Win::chat_line_state, 0x81);
  run(Win::build_and_send_link_packet);
  ASSERT_EQ(t.calls().size(), 1u);
  EXPECT_EQ(t.calls()[0].address, Win::select_marker_table.address);
  EXPECT_EQ(t.calls()[0].return_address, recomp::testing::sentinel_return_address);
  EXPECT_EQ(get(Win::chat_text_length), 3u);
}

// An arrived frame at a message buffer: the address points at the last
// header byte.
constexpr u32 message_at = 0x3100000;

template <class L>
void arrive(ReleaseHarness<L>& h, u8 mask, u8 map, const std::vector<u8>& text, u32 length) {
  h.set_byte(message_at + 1, mask);
  h.set_byte(message_at + 2, length);
  h.set_byte(message_at + 3, map);
  for (u32 i = 0; i < text.size(); ++i) h.set_byte(message_at + 4 + i, text[i]);
  h.put(L::received_message_address, message_at);
}

TYPED_TEST(LinkChat, AnArrivedTextIsConvertedWithTheSendersMapAndShown) {
  using L = TypeParam;
  this->stub(L::add_screen_message);
  this->put(L::local_player_side, 2);
  // Not for this player: nothing changes.
  arrive<L>(*this, 0x03, 1, {'a', 'b', 0}, 3);
  this->set_byte(L::received_chat_text, 0x55);
  this->run(L::show_received_chat_message);
  EXPECT_TRUE(this->t.calls().empty());
  EXPECT_EQ(this->byte(L::received_chat_text), 0x55);

  struct Case {
    u8 link_kind, sender, local_side;
    int colour;
  };
  for (const Case k : {Case{0, 3, 2, 0}, Case{1, 3, 0, 1}, Case{0xFF, 3, 0, 1}, Case{2, 3, 2, 3}}) {
    this->t.forget_calls();
    this->put(L::local_player_side, k.local_side);
    this->put(L::link_kind, k.link_kind);
    this->put(L::message_sender, k.sender);
    // Map 1 converts every code, 57 and 255 included.
    arrive<L>(*this, 0x0F, 1, {'a', 57, 255, 0}, 4);
    this->run(L::show_received_chat_message);
    ASSERT_EQ(this->t.calls().size(), 1u);
    const StubCall& call = this->t.calls()[0];
    EXPECT_EQ(call.esi, L::received_chat_text);
    EXPECT_EQ(call.eax & 0xFFFF, 64u);
    EXPECT_EQ(call.ebx & 0xFFFF, 64u);
    EXPECT_EQ(call.edx & 0xFFFF, 1u << k.local_side);
    EXPECT_EQ(static_cast<int>(call.ecx & 0xFF), k.colour) << int(k.link_kind);
    EXPECT_EQ(this->byte(L::received_chat_text + 0), 'b');
    EXPECT_EQ(this->byte(L::received_chat_text + 1), 58);
    EXPECT_EQ(this->byte(L::received_chat_text + 2), 0);  // 255 + 1
    EXPECT_EQ(this->byte(L::received_chat_text + 3), 0);
  }
}

TYPED_TEST(LinkChat, APeersFrameIsTakenAsItComesButOnlyWithinTheBuffer) {
  using L = TypeParam;
  this->stub(L::add_screen_message);
  this->put(L::local_player_side, 0);
  // A map number past the eight maps takes whatever address the table's
  // memory holds there, and the text is shown.
  for (const u8 number : {8, 255}) {
    this->t.forget_calls();
    this->set_dword(L::character_map_table + 4 * number, map_area + 256);
    arrive<L>(*this, 0x01, number, {'a', 0}, 2);
    this->run(L::show_received_chat_message);
    EXPECT_EQ(this->t.calls().size(), 1u) << int(number);
    EXPECT_EQ(this->text_at(L::received_chat_text), "b") << int(number);
  }
  this->t.forget_calls();
  // A length past the buffer's 61 bytes converts 61; the recipient bits
  // behind the buffer stay.
  arrive<L>(*this, 0x01, 1, std::vector<u8>(200, 'c'), 200);
  this->run(L::show_received_chat_message);
  EXPECT_EQ(this->t.calls().size(), 1u);
  EXPECT_EQ(this->byte(L::received_chat_text + 60), 'd');
  EXPECT_EQ(this->byte(L::received_chat_text + 61), 1);
  EXPECT_EQ(L::received_chat_text + 61, L::player_bit_table);
}

TEST(LinkChatBetweenReleases, ACodeWithoutAGlyphArrivesAsTheReceiversFiftySeven) {
  std::vector<u8> frame;
  {
    // One harness at a time: the stubs serve the newest.
    LinkChat<Dos> sender;
    sender.type("aZ");
    sender.choose(2, {LinkChat<Dos>::chosen(1), 0, 0});
    sender.stub(Dos::send_link_packet, {.body = [&](CpuState&) {
                                          for (u32 i = 0; i < sender.byte(Dos::chat_frame + 5) + 8u; ++i)
                                            frame.push_back(sender.byte(Dos::chat_frame + i));
                                        }});
    sender.run(Dos::build_and_send_link_packet);
  }
  ASSERT_EQ(frame.size(), 11u);
  LinkChat<Win> receiver;
  for (u32 i = 0; i < frame.size(); ++i) receiver.set_byte(message_at - 3 + i, frame[i]);
  receiver.put(Win::received_message_address, message_at);
  receiver.put(Win::local_player_side, 1);
  receiver.stub(Win::add_screen_message);
  receiver.run(Win::show_received_chat_message);
  ASSERT_EQ(receiver.t.calls().size(), 1u);
  EXPECT_EQ(receiver.text_at(Win::received_chat_text), (std::string{char('a' + 100), char(57 + 100)}));
}

}  // namespace
}  // namespace kolv
