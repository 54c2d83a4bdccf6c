// The link set-up texts: sending one with its zero byte, and looking for it
// in the other players' receive rings through the link layer's search, which
// a small fake of the link layer carries out here; the taking look-up wipes
// exactly the copies that search found, also one that wraps round the end
// of its ring, and keeps the search's answer and every register.
#include <set>

#include "link_setup_fixture.h"

namespace kolv::testing {
namespace {

// Must stay a power of two, because ring indexes wrap through `& (ring_bytes - 1)`: index 1022 + 2
// = 1024 becomes 0.
constexpr u32 ring_bytes = 1024;

template <class L>
class LinkTexts : public LinkSetup<L> {
 public:
  LinkTexts() {
    // The body captures `this`, so a test may still change `slots` and `players` after
    // construction: the search reads them when it is called.
    this->stub(L::process_link_messages, {.body = [this](CpuState& c) { search(c); }});
  }
  // The link layer's search over the slots taking part; CF when every
  // other player has the text.
  void search(CpuState& c) {
    // The search takes its text address from the newest recorded call, so it relies on the harness
    // recording a call before running its body.
    const StubCall& call = this->t.calls().back();
    const std::string text = this->read_text(call.esi);
    u32 found = 0;
    for (u32 slot = 0; slot < 4; ++slot) {
      u32 position = 0;
      // Without the check for an empty text, the compare loop would run no pass and report a match
      // at the ring's first byte.
      if (slots.count(slot) != 0 && !text.empty()) {
        for (u32 start = 0; start < ring_bytes && position == 0; ++start) {
          bool match = true;
          for (u32 i = 0; i < text.size() && match; ++i)
            match = this->byte(this->ring(slot) + ((start + i) & (ring_bytes - 1))) == static_cast<u8>(text[i]);
          // Position 0 stands for "not found", so a match is stored as an address, not as an
          // index; a text at index 0 still gives a nonzero value. The first match ends the scan.
          if (match) position = this->ring(slot) + start;
        }
      }
      // Written for each of the four slots, also those not taking part, so that no position from
      // an earlier search is left for the taking look-up to wipe.
      this->set_dword(L::peer_text_positions + 4 * slot, position);
      if (position != 0) ++found;
    }
    this->put(L::peer_found_count, found);
    // The local player is the one added: three copies found among four players set the carry, two
    // leave it clear.
    c.cf = found + 1 == players;
  }
  // Writes the characters without a zero byte, wrapping at the ring's end.
  void put_in_ring(u32 slot, u32 index, const std::string& text) {
    for (u32 i = 0; i < text.size(); ++i)
      this->set_byte(this->ring(slot) + ((index + i) & (ring_bytes - 1)), static_cast<u8>(text[i]));
  }
  void fill_rings(u8 value) {
    for (u32 slot = 0; slot < 4; ++slot)
      for (u32 i = 0; i < ring_bytes; ++i) this->set_byte(this->ring(slot) + i, value);
  }
  // Slot 0 is left out, since the search counts only the other players.
  std::set<u32> slots{1, 2, 3};
  u32 players = 4;
  static constexpr u32 text = 0x1170000;
};

template <class L>
class LinkTextsTest : public ::testing::Test {};
TYPED_TEST_SUITE(LinkTextsTest, Releases);

TYPED_TEST(LinkTextsTest, FindAsksTheLinkLayerAndReturnsItsAnswer) {
  using L = TypeParam;
  for (const bool everywhere : {true, false}) {
    LinkTexts<L> f;
    f.fill_rings('.');
    f.write_text(f.text, "READY");
    f.put_in_ring(1, 10, "READY");
    f.put_in_ring(3, 500, "READY");
    if (everywhere) f.put_in_ring(2, 0, "READY");
    f.t.poison_registers();
    // Set after the poisoning, which would otherwise overwrite the text's address.
    f.t.c.esi = f.text;
    f.run(L::find_text_from_peers);
    ASSERT_EQ(f.calls_of(L::process_link_messages).size(), 1u);
    const StubCall s = f.calls_of(L::process_link_messages)[0];
    EXPECT_EQ(s.ecx, ring_bytes);
    EXPECT_EQ(s.edi, f.ring(0));
    EXPECT_EQ(s.ebx & 0xFF, 0u);
    EXPECT_EQ(s.esi, f.text);
    EXPECT_EQ(f.t.c.cf, everywhere);
    // With slot 2 filled, 3 + 1 equals the 4 players and the carry is set; without it, 2 + 1 falls
    // short.
    EXPECT_EQ(f.get(L::peer_found_count), everywhere ? 3 : 2);
    EXPECT_EQ(f.read_text(f.ring(1) + 10, 5), "READY");  // nothing wiped
  }
}

TYPED_TEST(LinkTextsTest, TakeWipesTheCopiesFoundSoARepeatFindsNone) {
  using L = TypeParam;
  LinkTexts<L> f;
  f.fill_rings('.');
  f.write_text(f.text, "GO!");
  f.put_in_ring(1, 100, "GO!");
  // 'G' lies at index 1022, 'O' at 1023 and '!' at 0.
  f.put_in_ring(3, ring_bytes - 2, "GO!");  // wraps round the ring's end
  f.t.poison_registers();
  f.t.c.esi = f.text;
  // Starts as the opposite of the expected answer, so a carry merely left alone would fail the
  // test.
  f.t.c.cf = true;
  const CpuState before = f.t.c;
  f.run(L::take_text_from_peers);
  EXPECT_FALSE(f.t.c.cf);  // slot 2 hasn't sent it
  // The mask names the registers that may change; two of them, ECX and EDI, are checked by value
  // below.
  f.expect_registers_kept(before, kept_registers::ecx | kept_registers::edi | kept_registers::ebx);
  EXPECT_EQ(f.t.c.ecx, ring_bytes);
  EXPECT_EQ(f.t.c.edi, f.ring(0));
  EXPECT_EQ(f.get(L::peer_found_count), 2);
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(f.byte(f.ring(1) + 100 + i), 0) << i;
    EXPECT_EQ(f.byte(f.ring(3) + ((ring_bytes - 2 + i) & (ring_bytes - 1))), 0) << i;
  }
  // The bytes next to each copy keep their filler, which shows that the wipe is neither too long
  // nor shifted.
  EXPECT_EQ(f.byte(f.ring(1) + 99), '.');
  EXPECT_EQ(f.byte(f.ring(1) + 103), '.');
  EXPECT_EQ(f.byte(f.ring(3) + 1), '.');
  EXPECT_EQ(f.byte(f.ring(3) + ring_bytes - 3), '.');
  EXPECT_EQ(f.read_text(f.text), "GO!");

  f.t.c.esi = f.text;
  // The wiped bytes no longer match, so nothing is found, and 0 + 1 is not 4.
  f.run(L::take_text_from_peers);
  EXPECT_FALSE(f.t.c.cf);
  EXPECT_EQ(f.get(L::peer_found_count), 0);
}

TYPED_TEST(LinkTextsTest, TakeKeepsTheSearchsCarryWhenEveryPeerSentIt) {
  using L = TypeParam;
  struct Case {
    u32 players;
    std::set<u32> slots;
  };
  // Alone in the game nothing is searched and the answer is yes.
  const Case cases[] = {{1, {}}, {2, {1}}, {4, {1, 2, 3}}};
  for (const Case& k : cases) {
    LinkTexts<L> f;
    f.players = k.players;
    f.slots = k.slots;
    f.fill_rings('.');
    f.write_text(f.text, "START");
    // The copies start at a different index in each ring (7, 14, 21), so a wipe that used one
    // slot's position for another would miss.
    for (u32 slot : k.slots) f.put_in_ring(slot, 7 * slot, "START");
    f.t.c.esi = f.text;
    f.t.c.cf = false;
    f.run(L::take_text_from_peers);
    EXPECT_TRUE(f.t.c.cf) << k.players;
    for (u32 slot : k.slots) EXPECT_EQ(f.byte(f.ring(slot) + 7 * slot), 0) << slot;
  }
}

TYPED_TEST(LinkTextsTest, EraseWipesTheTextsBytesRoundTheRing) {
  using L = TypeParam;
  LinkTexts<L> f;
  f.fill_rings('.');
  f.write_text(f.text, "ABCD");
  f.put_in_ring(0, ring_bytes - 2, "ABCD");
  f.t.c.eax = f.ring(0);
  // EDI goes in as the address of the text's first byte, while EAX holds the ring's base and EBP
  // the wrap mask.
  f.t.c.edi = f.ring(0) + ring_bytes - 2;
  f.t.c.esi = f.text;
  // Only the low byte of EBX is zero; the upper bits are set to show that they do not disturb the
  // wipe.
  f.t.c.ebx = 0x12345600;
  f.t.c.ebp = ring_bytes - 1;
  f.run(L::erase_ring_text);
  // EDI comes back as an index in the ring, no longer an address: (1022 + 4) & 1023 = 2.
  EXPECT_EQ(f.t.c.edi, 2u);
  EXPECT_EQ(f.t.c.esi, f.text);
  EXPECT_EQ(f.t.c.edx, f.text);
  for (u32 i : {ring_bytes - 2, ring_bytes - 1, 0u, 1u}) EXPECT_EQ(f.byte(f.ring(0) + i), 0) << i;
  EXPECT_EQ(f.byte(f.ring(0) + 2), '.');
  EXPECT_EQ(f.byte(f.ring(0) + ring_bytes - 3), '.');
}

TEST(LinkTexts, SendHandsOnTheTextWithItsZeroByte) {
  using L = Dos;
  struct Case {
    std::string text;
    bool terminated;
    u32 count;
  };
  // The count includes the zero byte, so "HELLO" gives 6 and the empty text 1. It stops at 255:
  // 254 characters and their zero byte just reach that, and the 300 characters are cut there.
  const Case cases[] = {{"", true, 1}, {"HELLO", true, 6}, {std::string(254, 'x'), true, 255},
                        {std::string(300, 'y'), false, 255}};
  for (const Case& k : cases) {
    LinkSetup<L> f;
    // The stub promises to keep no register, so ESI and ECX can only survive if the sending
    // routine saves them itself.
    f.stub(L::poll_serial_link, {.body = [](CpuState& c) { c.cf = false; }, .kept = kept_registers::none});
    constexpr u32 text = 0x1171000;
    f.write_text(text, k.text);
    f.t.poison_registers();
    f.t.c.esi = text;
    f.t.c.ecx = 0x5555AAAA;
    f.run(L::send_link_setup_text);
    ASSERT_EQ(f.calls_of(L::poll_serial_link).size(), 1u);
    const StubCall s = f.calls_of(L::poll_serial_link)[0];
    EXPECT_EQ(s.esi, text);
    EXPECT_EQ(s.ecx, k.count) << k.text.size();
    EXPECT_EQ(s.eax, k.count);
    EXPECT_EQ(s.return_address, recomp::return_point(L::send_link_setup_text, 1));
    EXPECT_EQ(f.t.c.esi, text);
    // ECX carried the count into the call, yet the caller's own value must be back afterwards.
    EXPECT_EQ(f.t.c.ecx, 0x5555AAAAu);
  }
}

}  // namespace
}  // namespace kolv::testing
