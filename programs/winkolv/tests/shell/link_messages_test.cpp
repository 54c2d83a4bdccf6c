/*
 * Checks three steps of the network link: clearing its state, clearing one peer's entries, and
 * framing data to be sent. Each test first fills or sets the guest memory that it reads back, so
 * that a skipped write shows. Sending ends in a stub, and the checks look at the header in memory
 * and at the arguments passed on.
 */
#include "shell_fixture.h"

namespace kolv::testing {
namespace {

TEST_F(ShellTest, ResettingTheLinkClearsEveryArea) {
  const std::pair<u32, u32> areas[] = {{0x5e1840, 4},         {L::link_block, 16384}, {0x5f1f40, 2},
                                       {0x5ecf08, 2},         {0x575d1e, 2},          {L::link_records, 4096},
                                       {L::peer_dwords, 16},  {L::peer_words, 8},     {L::peer_table_3, 16},
                                       {L::peer_table_4, 16}, {L::peer_table_5, 16}};
  // The 0xA5 fill makes bytes that are not cleared visible, and the dword just after link_block
  // must survive the 16384-byte clear.
  for (const auto& [at, size] : areas) recomp::fill_guest(t.c, at, 0xA5, size);
  wr32(t.c, L::link_block + 16384, 0x5A5A5A5A);
  t.poison_registers();
  const u32 edi = t.c.edi;
  call(L::link_reset_state);
  for (const auto& [at, size] : areas)
    for (u32 i = 0; i < size; ++i) ASSERT_EQ(rd8(t.c, at + i), 0) << std::hex << at << "+" << i;
  EXPECT_EQ(rd32(t.c, L::link_block + 16384), 0x5A5A5A5Au);
  EXPECT_EQ(t.c.eax, 0u);
  EXPECT_EQ(t.c.ecx, 0u);
  EXPECT_EQ(t.c.edx, 0u);
  EXPECT_EQ(t.c.edi, edi);
}

TEST_F(ShellTest, APeersMessageClearsOnlyItsOwnEntries) {
  struct Case {
    u16 id;
    u32 eax;
    int cleared;  // -1: none
  };
  // Ids 0 to 3 pick an entry. From 0x8000 up the id counts as negative: nothing is cleared and the
  // upper half of eax is 0xFFFF.
  const Case cases[] = {
      {2, 1, 2}, {0, 1, 0}, {3, 1, 3}, {4, 1, -1}, {0xFFFF, 0xFFFF0001u, -1}, {0x8000, 0xFFFF0001u, -1}};
  for (const Case& k : cases) {
    recomp::fill_guest(t.c, L::peer_dwords - 16, 0xEE, 64);
    wr16(t.c, L::received_link_header + 4, k.id);
    EXPECT_EQ(call(L::link_clear_peer_entries, {L::received_link_header}), k.eax) << k.id;
    EXPECT_EQ(t.c.ecx, 0u);
    for (u32 i = 0; i < 4; ++i) {
      const bool cleared = static_cast<int>(i) == k.cleared;
      EXPECT_EQ(rd32(t.c, L::peer_dwords + 4 * i), cleared ? 0u : 0xEEEEEEEEu) << k.id << " " << i;
      EXPECT_EQ(rd16(t.c, L::peer_words + 2 * i), cleared ? 0 : 0xEEEE) << k.id << " " << i;
    }
    EXPECT_EQ(rd32(t.c, L::peer_dwords - 4), 0xEEEEEEEEu);
    EXPECT_EQ(rd32(t.c, L::peer_words + 8), 0xEEEEEEEEu);
  }
}

TEST_F(ShellTest, OutgoingDataIsFramedWithASixByteHeader) {
  stub(L::network_send_message, "network_send_message", [](CpuState& c) { c.eax = 17; });
  wr8(t.c, L::link_player_table, 0xFF);
  wr16(t.c, L::link_out_header + 4, 2);  // the sender id, left as it is
  // The header keeps the low 16 bits of the length, but the argument is their signed value: 40000
  // - 65536 = -25536. 0x12345 loses its top digit and becomes 0x2345.
  const std::pair<u32, u32> cases[] = {{300, 300}, {40000, static_cast<u32>(-25536)}, {0x12345, 0x2345}};
  for (const auto& [length, passed] : cases) {
    // The upper bytes of ecx must not leak into the last argument, expected as plain 0xFF.
    t.c.ecx = 0xABCDEF00;
    EXPECT_EQ(call(L::link_send_data, {0x200000, length}), 17u);
    EXPECT_EQ(rd16(t.c, L::link_out_header), 3);
    EXPECT_EQ(rd16(t.c, L::link_out_header + 2), length & 0xFFFF);
    EXPECT_EQ(rd16(t.c, L::link_out_header + 4), 2);
    const StubCall send = t.calls().back();
    const u32 expected[5] = {L::link_out_header, 6, 0x200000, passed, 0xFF};
    for (u32 i = 0; i < 5; ++i) EXPECT_EQ(send.arguments[i], expected[i]) << length << " " << i;
  }
}

}  // namespace
}  // namespace kolv::testing
