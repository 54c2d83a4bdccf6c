// The link type and map rows: `link_mode` from the type and the options
// screen's variant, the type arrows wrapping over three kinds, the map
// arrows stepping over the empty entries of the chosen player count's map
// list (every count the settings file may hold, 0 and 5 included; the DOS
// step goes on until an entry holds a map), their guards while the link is up
// or a text field takes the keys, and the Windows copies' level check.
#include "link_setup_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class LinkTypeAndMapTest : public ::testing::Test {};
TYPED_TEST_SUITE(LinkTypeAndMapTest, Releases);

TYPED_TEST(LinkTypeAndMapTest, LinkModeFromTypeAndVariant) {
  using L = TypeParam;
  struct Case {
    u8 type, sub_choice, mode, players;
  };
  const Case cases[] = {{0, 1, 0, 2}, {1, 1, 1, 2}, {2, 0, 2, 4}, {2, 1, 3, 4}, {3, 1, 3, 2}, {0xFF, 0, 0xFF, 2}};
  for (const Case& k : cases) {
    LinkSetup<L> f;
    f.put(L::link_type, k.type);
    f.put(L::link_sub_choice, k.sub_choice);
    f.put(L::link_setup_player_count, 4);
    f.t.poison_registers();
    const CpuState before = f.t.c;
    f.run(L::update_link_mode);
    EXPECT_EQ(f.get(L::link_mode), k.mode) << int(k.type);
    EXPECT_EQ(f.get(L::link_setup_player_count), k.players) << int(k.type);
    EXPECT_EQ(f.t.c.eax, (before.eax & 0xFFFFFF00u) | k.mode);
    f.expect_registers_kept(before, kept_registers::eax);
  }
}

TYPED_TEST(LinkTypeAndMapTest, TypeArrowsWrapOverThreeKinds) {
  using L = TypeParam;
  struct Case {
    bool forward;
    u8 type, stepped;
  };
  const Case cases[] = {{false, 0, 2}, {false, 2, 1}, {true, 2, 0}, {true, 0, 1}, {false, 0x90, 2}};
  for (const Case& k : cases) {
    LinkSetup<L> f;
    f.put(L::link_type, k.type);
    f.put(L::link_sub_choice, 1);
    f.t.poison_registers();
    const CpuState before = f.t.c;
    f.run(k.forward ? L::select_next_link_type : L::select_previous_link_type);
    EXPECT_EQ(f.get(L::link_type), k.stepped) << int(k.type);
    EXPECT_EQ(f.row_state(0), k.forward ? 2 : 3);
    EXPECT_EQ(f.get(L::link_mode), k.stepped == 2 ? 3 : k.stepped);
    EXPECT_EQ(f.effects(), (std::vector<u32>{31, 32}));
    EXPECT_EQ(f.t.c.eax, (before.eax & 0xFFFFFF00u) | f.get(L::link_mode));
    EXPECT_EQ(f.t.c.edx, before.edx);
    if constexpr (!L::is_dos) f.expect_registers_kept(before, kept_registers::eax);
  }
}

TYPED_TEST(LinkTypeAndMapTest, TypeArrowsWhileTypingOrLinkedOrSilent) {
  using L = TypeParam;
  for (const recomp::Routine arrow : {L::select_previous_link_type, L::select_next_link_type}) {
    {  // a text field takes the keys: the pair and the mode, no step
      LinkSetup<L> f;
      f.put(L::text_entry_flag, 1);
      f.put(L::link_type, 2);
      f.put(L::link_sub_choice, 1);
      f.run(arrow);
      EXPECT_EQ(f.get(L::link_type), 2);
      EXPECT_EQ(f.row_state(0), 0);
      EXPECT_EQ(f.get(L::link_mode), 3);
      EXPECT_EQ(f.effects().size(), 2u);
    }
    {  // linked: nothing at all
      LinkSetup<L> f;
      f.put(L::link_connected_flag, 1);
      f.put(L::link_type, 1);
      f.put(L::link_mode, 7);
      f.t.poison_registers();
      const CpuState before = f.t.c;
      f.run(arrow);
      EXPECT_TRUE(f.calls().empty());
      EXPECT_EQ(f.get(L::link_type), 1);
      EXPECT_EQ(f.get(L::link_mode), 7);
      f.expect_registers_kept(before);
    }
    {  // sounds off: the same step in silence
      LinkSetup<L> f;
      f.put(L::menu_sounds_on, 0);
      f.put(L::link_type, 1);
      f.run(arrow);
      EXPECT_NE(f.get(L::link_type), 1);
      EXPECT_TRUE(f.calls().empty());
    }
  }
}

// DOS: the map lists.
class DosMaps : public LinkSetup<Dos> {
 public:
  using L = Dos;
  static constexpr u32 lists = 0x1150000;
  // The list of `count` players at lists + 0x100 * count, the table entry
  // where the game's lookup reads it. The entry of no players lies over
  // `link_map_level`, which each lookup rewrites: its list lies where that
  // byte's 255 keeps the address.
  void set_list(u32 count, std::vector<u8> codes) {
    const u32 list = count == 0 ? 0x1FF0000 : lists + 0x100 * count;
    set_dword(L::link_map_lists + 4 * count - 8, list);
    for (u32 i = 0; i < 8; ++i) set_byte(list + i, i < codes.size() ? codes[i] : 0xFF);
  }
  u32 lookups() const { return static_cast<u32>(calls_of(L::select_link_map).size()); }
  DosMaps() {
    // The real lookup, counted.
    stub(L::select_link_map, {.body = [this](CpuState& c) {
                                const u32 count = get(L::link_setup_player_count);
                                c.eax = dword(L::link_map_lists + 4 * count - 8);
                                c.ebx = get(L::link_map_choice);
                                c.eax = (c.eax & 0xFFFFFF00u) | byte(c.eax + c.ebx);
                                put(L::link_map_level, static_cast<u8>(c.eax));
                              },
                              .kept = kept_registers::all & ~(kept_registers::eax | kept_registers::ebx)});
  }
};

TEST(LinkMapRows, DosArrowsSkipEmptyEntriesBothWays) {
  using L = Dos;
  struct Case {
    bool forward;
    u8 choice, chosen;
    u32 lookups;
  };
  // 5, -, -, 7, -, -, -, -
  const Case cases[] = {{false, 3, 0, 3}, {true, 3, 0, 5}, {true, 0, 3, 3}, {false, 0, 3, 5}};
  for (const Case& k : cases) {
    DosMaps f;
    f.set_list(2, {5, 255, 255, 7});
    f.put(L::link_setup_player_count, 2);
    f.put(L::link_map_choice, k.choice);
    f.t.poison_registers();
    const CpuState before = f.t.c;
    f.run(k.forward ? L::select_next_link_map : L::select_previous_link_map);
    EXPECT_EQ(f.get(L::link_map_choice), k.chosen) << k.forward << int(k.choice);
    EXPECT_EQ(f.lookups(), k.lookups);
    EXPECT_EQ(f.get(L::link_map_level), k.chosen == 0 ? 5 : 7);
    EXPECT_EQ(f.row_state(1), k.forward ? 2 : 3);
    EXPECT_EQ(f.t.c.ebx, k.chosen);
    EXPECT_EQ(f.t.c.edx, before.edx);
  }
}

TEST(LinkMapRows, DosMapChoicePerPlayerCount) {
  using L = Dos;
  struct Case {
    u8 count;
    std::vector<u8> list;
    u8 chosen;  // after the forward arrow from 6
  };
  // Counts 0, 1 and 5 have no list of their own: their lookup takes the
  // dwords around the table.
  const Case cases[] = {
      {0, {255, 255, 0x11}, 2}, {1, {255, 0x21}, 1}, {2, {0x02, 0x03}, 0},
      {3, {255, 255, 255, 255, 255, 255, 255, 0x09}, 7}, {4, {255, 255, 255, 255, 255, 255, 0x07}, 6},
      {5, {255, 255, 255, 0x30}, 3},
  };
  for (const Case& k : cases) {
    DosMaps f;
    f.set_list(k.count, k.list);
    f.put(L::link_setup_player_count, k.count);
    f.put(L::link_map_choice, 6);
    f.run(L::select_next_link_map);
    EXPECT_EQ(f.get(L::link_map_choice), k.chosen) << int(k.count);
    EXPECT_EQ(f.lookups(), ((k.chosen + 8 - 6) & 7) + (k.chosen == 6 ? 8u : 0u)) << int(k.count);
  }
}

// The DOS step has no limit of its own: it goes round the list for as long
// as the lookup finds the entries empty (here a lookup that answers 255 the
// first n times).
TEST(LinkMapRows, DosArrowsGoOnUntilAnEntryHoldsAMap) {
  using L = Dos;
  struct Case {
    bool forward;
    u32 empty_lookups;
    u8 chosen;  // from choice 3
  };
  const Case cases[] = {{true, 8, 4}, {true, 9, 5}, {false, 8, 2}, {false, 20, 6}};
  for (const Case& k : cases) {
    DosMaps f;
    u32 lookups = 0;
    f.stub(L::select_link_map, {.body =
                                    [&](CpuState& c) {
                                      c.eax = ++lookups <= k.empty_lookups ? 0xFFu : 0x05u;
                                      c.ebx = f.get(L::link_map_choice);
                                    },
                                .kept = kept_registers::all & ~(kept_registers::eax | kept_registers::ebx)});
    f.put(L::link_setup_player_count, 2);
    f.put(L::link_map_choice, 3);
    f.run(k.forward ? L::select_next_link_map : L::select_previous_link_map);
    EXPECT_EQ(lookups, k.empty_lookups + 1) << k.forward << " " << k.empty_lookups;
    EXPECT_EQ(f.get(L::link_map_choice), k.chosen) << k.forward << " " << k.empty_lookups;
    EXPECT_EQ(f.row_state(1), k.forward ? 2 : 3);
  }
}

TEST(LinkMapRows, DosArrowsWhileTypingOrLinked) {
  using L = Dos;
  {  // typing: the pair and the lookup; the choice moves only off an empty entry
    for (const u8 choice : {0, 1}) {
      DosMaps f;
      f.set_list(2, {5, 255, 255, 7});
      f.put(L::link_setup_player_count, 2);
      f.put(L::link_map_choice, choice);
      f.put(L::link_map_level, 0x77);
      f.put(L::text_entry_flag, 1);
      f.run(L::select_next_link_map);
      EXPECT_EQ(f.get(L::link_map_choice), choice == 0 ? 0 : 3);
      EXPECT_EQ(f.get(L::link_map_level), choice == 0 ? 5 : 7);
      EXPECT_EQ(f.row_state(1), 0);
      EXPECT_EQ(f.effects().size(), 2u);
    }
  }
  for (const u8 side : {0, 1}) {  // linked: only side 0 changes the map
    DosMaps f;
    f.set_list(2, {5, 6});
    f.put(L::link_setup_player_count, 2);
    f.put(L::link_connected_flag, 1);
    f.put(L::local_player_side, side);
    f.run(L::select_next_link_map);
    EXPECT_EQ(f.get(L::link_map_choice), side == 0 ? 1 : 0);
    EXPECT_EQ(f.calls().empty(), side != 0);
  }
}

// Windows: no map lists; the choice runs over 64 entries and stops at one
// whose level the level loader marked available.
TEST(LinkMapRows, WindowsArrowsStepToAnAvailableLevel) {
  using L = Win;
  struct Case {
    bool forward;
    u8 choice;
    std::vector<u8> available;
    u8 chosen;
    u32 lookups;
  };
  const Case cases[] = {
      {true, 3, {5}, 5, 2},   {false, 3, {1}, 1, 2}, {true, 63, {0, 1}, 0, 1},
      {false, 0, {63}, 63, 1}, {true, 10, {}, 10, 64},
  };
  for (const Case& k : cases) {
    LinkSetup<L> f;
    f.stub(L::select_link_map);  // only returns; counted
    for (u8 level : k.available) f.set_byte(L::level_available_flags + level, 1);
    f.put(L::link_map_choice, k.choice);
    f.t.poison_registers();
    f.t.c.eax = 0x123456FF;
    const CpuState before = f.t.c;
    f.run(k.forward ? L::select_next_link_map : L::select_previous_link_map);
    EXPECT_EQ(f.get(L::link_map_choice), k.chosen) << int(k.choice);
    EXPECT_EQ(f.row_state(1), k.forward ? 2 : 3);
    EXPECT_EQ(f.calls_of(L::select_link_map).size(), k.lookups);
    EXPECT_EQ(f.t.c.eax, 0xFFu);
    f.expect_registers_kept(before, kept_registers::eax);
  }
}

}  // namespace
}  // namespace kolv::testing
