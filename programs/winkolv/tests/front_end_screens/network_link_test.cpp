// The Windows release's network link glue: the send hands the bytes to the
// network layer, the start of a joined game settles the slots' sides, send
// flags and names, and slot numbers or sides from the network beyond the
// four slots write nothing outside their tables.
#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "front_end_screens/local_side.h"
#include "front_end_screens/network_link.h"

namespace kolv::testing {
namespace {

using L = Win;

constexpr u32 names_area = 0x00700000;
constexpr u32 marker = 0xCAFEF00D;

class NetworkLink : public ReleaseHarness<Win> {
 public:
  void TestBody() override {}
  NetworkLink() {
    stub(L::link_send_data, {.body = {}, .kept = kept_registers::none});
    stub(L::compose_side_message, {.body = {}, .kept = kept_registers::all});
    stub(L::show_message_line, {.body = {}, .kept = kept_registers::all});
    stub(L::link_reset_state, {.body = {}, .kept = kept_registers::none});
  }
  std::string text(u32 address) {
    std::string s;
    for (u8 ch; (ch = byte(address + static_cast<u32>(s.size()))) != 0 && s.size() < 64;) s.push_back(static_cast<char>(ch));
    return s;
  }
  u32 put_text(u32 slot, const std::string& s) {
    const u32 address = names_area + 0x40 * slot;
    for (std::size_t i = 0; i <= s.size(); ++i) set_byte(address + static_cast<u32>(i), i < s.size() ? s[i] : 0);
    return address;
  }
  // Four players' names in the link name table; the side names all marked.
  void name_players(const std::vector<std::string>& names) {
    for (u32 s = 0; s < 4; ++s) {
      set_dword(L::link_name_table + 4 * s, put_text(s, names[s]));
      set_dword(L::player_label_table + 4 * s, marker + s);
    }
  }
  u32 sides() { return dword(link_slot_sides<L>); }
};

TEST(NetworkLinkGlue, SendHandsAddressAndCountToTheNetworkLayer) {
  NetworkLink h;
  h.t.poison_registers();
  h.t.c.esi = 0x00654321;
  h.t.c.ecx = 0xABCD0010;
  h.t.c.cf = 1;
  const CpuState before = h.t.c;
  h.run(L::send_network_link_bytes);
  ASSERT_EQ(h.calls_of(L::link_send_data).size(), 1u);
  const StubCall send = h.calls_of(L::link_send_data)[0];
  EXPECT_EQ(send.arguments[0], 0x00654321u);
  EXPECT_EQ(send.arguments[1], 0x10u);
  EXPECT_EQ(h.t.c.cf, 0);
  h.expect_registers_kept(before);
}

TEST(NetworkLinkGlue, StartOfATwoPlayerGame) {
  NetworkLink h;
  h.put(L::player_count, 2);
  h.put(link_slot_index<L>, 1);
  h.set_dword(L::side_assignment_table, 0x03020100);       // one player (not valid)
  h.set_dword(L::side_assignment_table + 4, 0xFFFF00FD);   // two players: valid, slot 0 plays side 1
  h.set_dword(L::send_flag_table + 8, 0xFFFF0000);         // two players: slots 0 and 1
  h.set_dword(L::link_player_table, 0x11111111);
  h.name_players({"ALEXANDER", "BORIS", "", "SEVENTY"});
  h.t.poison_registers();
  h.t.c.cf = 1;
  const CpuState before = h.t.c;
  h.run(L::start_network_link_game);

  EXPECT_EQ(h.sides(), 0xFFFF0001u);
  EXPECT_EQ(h.word(L::link_out_header), 3);
  EXPECT_EQ(h.word(L::link_out_header + 4), 1);
  EXPECT_EQ(h.dword(L::link_player_table), 0xFFFFFF00u);  // nothing to this machine's slot 1
  EXPECT_EQ(h.get(L::local_side_number), 1);              // slot 1 plays side 0
  EXPECT_EQ(h.get(L::network_game_player_count), 2);
  // Names cut to six characters, then given to the slots' sides.
  EXPECT_EQ(h.text(h.dword(L::link_name_table)), "ALEXAN");
  EXPECT_EQ(h.text(h.dword(L::link_name_table + 4)), "BORIS");
  EXPECT_EQ(h.text(h.dword(L::link_name_table + 12)), "SEVENT");
  EXPECT_EQ(h.dword(L::player_label_table), names_area + 0x40);
  EXPECT_EQ(h.dword(L::player_label_table + 4), names_area);
  EXPECT_EQ(h.dword(L::player_label_table + 8), marker + 2);  // slots without a player leave theirs
  EXPECT_EQ(h.dword(L::player_label_table + 12), marker + 3);

  EXPECT_EQ(h.calls(), (std::vector<u32>{L::compose_side_message.address, L::show_message_line.address,
                                         L::link_reset_state.address}));
  EXPECT_EQ(h.calls_of(L::show_message_line)[0].esi, L::opening_status_text);
  EXPECT_EQ(h.t.c.cf, 0);
  h.expect_registers_kept(before);
}

TEST(NetworkLinkGlue, AnEntryNotMarkedValidFallsBackToEntryZero) {
  struct Case {
    u16 players;
    u32 entries[4];
    u32 sides;
  };
  const Case cases[] = {
      // Entry 1 not valid: entry 0 with bits 2..7 of its first byte cleared.
      {2, {0xFF02017D, 0x00000100, 0x80, 0x80}, 0xFF020101},
      // Four players: entry 3 first, then 2.
      {4, {0x80, 0x81, 0x03020182, 0x00000003}, 0x03020102},
      // More than four players: the count is taken AND 3 (5 - 1 = 4 -> entry 0).
      {5, {0x03020183, 0x81, 0x82, 0x83}, 0x03020103},
      // No player at all: no entry is looked at.
      {0, {0x000000FE, 0x81, 0x82, 0x83}, 0x00000002},
  };
  for (const Case& k : cases) {
    NetworkLink h;
    h.put(L::player_count, k.players);
    h.put(link_slot_index<L>, 0);
    for (u32 i = 0; i < 4; ++i) h.set_dword(L::side_assignment_table + 4 * i, k.entries[i]);
    h.name_players({"A", "B", "C", "D"});
    h.run(L::start_network_link_game);
    EXPECT_EQ(h.sides(), k.sides) << k.players;
    EXPECT_EQ(h.get(L::network_game_player_count), static_cast<u8>(k.players));
  }
}

TEST(NetworkLinkGlue, SidesAndSlotsFromTheNetworkBeyondTheTablesWriteNothing) {
  NetworkLink h;
  h.put(L::player_count, 4);
  h.put(link_slot_index<L>, 7);
  h.set_dword(L::side_assignment_table + 12, 0x05FF0981);  // sides 1, 9, 255, 5
  h.set_dword(L::send_flag_table + 16, 0x00000000);
  h.set_byte(L::link_player_table + 7, 0x42);
  h.put(L::local_side_number, 0x33);
  const u32 past_names = L::player_label_table + 4 * 5;
  h.set_dword(past_names, marker);
  h.set_dword(L::player_label_table + 4 * 9, marker);
  h.name_players({"A", "B", "C", "D"});
  h.run(L::start_network_link_game);
  EXPECT_EQ(h.sides(), 0x05FF0901u);
  EXPECT_EQ(h.dword(L::link_player_table), 0u);     // no slot of this machine among the four
  EXPECT_EQ(h.byte(L::link_player_table + 7), 0x42);
  EXPECT_EQ(h.get(L::local_side_number), 0x33);
  EXPECT_EQ(h.word(L::link_out_header + 4), 7);
  EXPECT_EQ(h.dword(L::player_label_table + 4), names_area);  // slot 0 plays side 1
  EXPECT_EQ(h.dword(past_names), marker);
  EXPECT_EQ(h.dword(L::player_label_table + 4 * 9), marker);
  EXPECT_EQ(h.dword(L::player_label_table), marker + 0);
}

TEST(NetworkLinkGlue, NamesAreCutToSixCharacters) {
  NetworkLink h;
  h.name_players({"SIXSIX", "SEVENSE", "", "X"});
  h.t.poison_registers();
  h.t.c.esi = L::link_name_table;
  const CpuState before = h.t.c;
  h.run(L::shorten_link_names);
  EXPECT_EQ(h.text(names_area), "SIXSIX");
  EXPECT_EQ(h.text(names_area + 0x40), "SEVENS");
  EXPECT_EQ(h.byte(names_area + 0x40 + 7), 0);
  EXPECT_EQ(h.text(names_area + 0x80), "");
  EXPECT_EQ(h.text(names_area + 0xC0), "X");
  h.expect_registers_kept(before);
}

TEST(NetworkLinkGlue, SlotAccessors) {
  NetworkLink h;
  h.put(link_slot_index<L>, 0x12345678);
  h.run(L::get_link_slot_index);
  EXPECT_EQ(h.t.c.eax, 0x12345678u);

  h.set_dword(L::link_player_table, 0x00FF0000);
  h.set_dword(L::link_player_table + 4, 0x77777777);
  for (u32 slot : {2u, 0u, 4u, 0xFFFFFFFFu}) {
    h.t.c.eax = slot;
    h.run(L::drop_link_slot);
    EXPECT_EQ(h.t.c.eax, slot);
  }
  EXPECT_EQ(h.dword(L::link_player_table), 0x00FF00FFu);  // slot 2 was already dropped
  EXPECT_EQ(h.dword(L::link_player_table + 4), 0x77777777u);
}

}  // namespace
}  // namespace kolv::testing
