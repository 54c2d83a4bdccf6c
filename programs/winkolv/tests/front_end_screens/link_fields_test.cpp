// The link set-up screen's working copies: the link kind split into type and
// variant, the text field copied without ever running past its 20 bytes
// (the settings file may hold a text without its zero byte), and the level
// of the chosen map for every player count the settings file may hold.
#include "link_setup_fixture.h"

namespace kolv::testing {
namespace {

using L = Dos;
using Fields = LinkSetup<Dos>;

TEST(LinkSetupFields, LoadSplitsTheLinkKindAndCopiesTheSettings) {
  struct Case {
    u8 mode, type, sub_choice;
  };
  // The variant byte holds 9 before each load: kinds below 2 leave it.
  const Case cases[] = {{0, 0, 9}, {1, 1, 9}, {2, 2, 0}, {3, 2, 1}, {0x80, 0x80, 9}};
  for (const Case& k : cases) {
    Fields f;
    f.put(L::link_mode, k.mode);
    f.put(L::link_sub_choice, 9);
    f.put(L::link_player_count_setting, 0x0304);
    f.put(L::link_map_setting, 6);
    f.write_text(L::link_text, "CALL ME");
    f.run(L::load_link_setup_fields);
    EXPECT_EQ(f.get(L::saved_link_mode), k.mode);
    EXPECT_EQ(f.get(L::link_type), k.type) << int(k.mode);
    EXPECT_EQ(f.get(L::link_sub_choice), k.sub_choice) << int(k.mode);
    EXPECT_EQ(f.get(L::link_setup_player_count), 4);
    EXPECT_EQ(f.get(L::link_map_choice), 6);
    EXPECT_EQ(f.read_text(L::link_text_edit), "CALL ME");
    EXPECT_EQ(f.get(L::link_mode), k.mode);
    EXPECT_EQ(f.t.c.esi, L::link_text + 8);
    EXPECT_EQ(f.t.c.edi, L::link_text_edit + 8);
  }
}

TEST(LinkSetupFields, TextCopiesStopAtTheFieldsRoomBothWays) {
  const std::string nineteen(19, 'N');
  struct Case {
    std::string stored;  // what lies at the source, zero byte after it
    std::string copied;
  };
  const Case cases[] = {
      {"", ""},
      {nineteen, nineteen},
      {std::string(20, 'T'), std::string(19, 'T')},  // its zero byte would be the 21st
      {std::string(64, 'L'), std::string(19, 'L')},  // runs over the following settings
  };
  struct Direction {
    recomp::Routine routine;
    u32 from, to;
    u32 untouched_from;  // the first byte after the field that the routine leaves
  };
  // `link_map_setting` follows `link_text`: the store writes it.
  const Direction directions[] = {
      {L::load_link_setup_fields, L::link_text, L::link_text_edit, link_text_capacity},
      {L::store_link_setup_fields, L::link_text_edit, L::link_text, link_text_capacity + 1}};
  for (const Direction& d : directions) {
    for (const Case& k : cases) {
      Fields f;
      f.stub(L::set_link_player_count);
      f.stub(L::select_link_map);
      f.write_text(d.from, k.stored);
      // Bytes after the destination field.
      for (u32 i = link_text_capacity; i < link_text_capacity + 4; ++i) f.set_byte(d.to + i, 0xA5);
      f.run(d.routine);
      EXPECT_EQ(f.read_text(d.to, 40), k.copied) << k.stored.size();
      EXPECT_EQ(f.byte(d.to + static_cast<u32>(k.copied.size())), 0);
      for (u32 i = d.untouched_from; i < link_text_capacity + 4; ++i) EXPECT_EQ(f.byte(d.to + i), 0xA5) << i;
      EXPECT_EQ(f.t.c.edi, d.to + static_cast<u32>(k.copied.size()) + 1);
    }
  }
}

TEST(LinkSetupFields, StoreTellsTheLinkLayerThePlayersAndPicksTheMap) {
  Fields f;
  f.stub(L::set_link_player_count, {.body = {}, .kept = kept_registers::none});
  constexpr u32 list = 0x1130000;
  f.set_dword(L::link_map_lists + 4, list);  // three players
  f.set_byte(list + 5, 0x47);
  f.put(L::link_setup_player_count, 3);
  f.put(L::link_map_choice, 5);
  f.put(L::link_player_count_setting, 0xFF02);
  f.write_text(L::link_text_edit, "HI");
  f.run(L::store_link_setup_fields);
  EXPECT_EQ(f.read_text(L::link_text), "HI");
  EXPECT_EQ(f.get(L::link_player_count_setting), 3);
  EXPECT_EQ(f.get(L::link_map_setting), 5);
  ASSERT_EQ(f.calls_of(L::set_link_player_count).size(), 1u);
  EXPECT_EQ(f.calls_of(L::set_link_player_count)[0].eax, 3u);
  EXPECT_EQ(f.calls_of(L::set_link_player_count)[0].return_address, recomp::return_point(L::store_link_setup_fields, 1));
  EXPECT_EQ(f.get(L::link_map_level), 0x47);
  EXPECT_EQ(f.t.c.eax, list | 0x47);
  EXPECT_EQ(f.t.c.ebx, 5u);
}

// Entry k of the map table serves k + 2 players; a count of 0, 1 or 5 from
// the settings file reads the dword that lies where its entry would be.
TEST(LinkSetupFields, MapLevelForEachPlayerCount) {
  for (u32 count = 0; count <= 5; ++count) {
    Fields f;
    const u32 list = 0x1140000 + 0x100 * count;
    const u32 entry = L::link_map_lists + 4 * count - 8;
    f.set_dword(entry, list);
    for (u32 i = 0; i < 8; ++i) f.set_byte(list + i, 0xC0 + 8 * count + i);
    f.put(L::link_setup_player_count, count);
    f.put(L::link_map_choice, 2);
    f.run(L::select_link_map);
    EXPECT_EQ(f.t.c.eax, (list & 0xFFFFFF00u) | (0xC2 + 8 * count)) << count;
    EXPECT_EQ(f.get(L::link_map_level), 0xC2 + 8 * count) << count;  // top bits kept
    EXPECT_EQ(f.t.c.ebx, 2u);
  }
}

TEST(LinkSetupFields, WindowsLookupOnlyReturns) {
  LinkSetup<Win> f;
  f.t.poison_registers();
  const CpuState before = f.t.c;
  f.run(Win::select_link_map);
  f.expect_registers_kept(before);
}

}  // namespace
}  // namespace kolv::testing
