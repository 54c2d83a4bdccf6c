/*
 * Checks how the menu shows save slots and levels. Two import stubs stand in for the menu: they
 * store the state and the text by item id in `enabled` and `texts`, and check the fixed arguments
 * on the way. An id that is absent from a map was thus not touched by that call, which the tests
 * rely on. set_menu_item is tested alone first, then the two updates that run over whole groups of
 * items.
 */
#include "shell_fixture.h"

namespace kolv::testing {
namespace {

constexpr u32 menu = 0x10C;

class MenuItemsTest : public ShellTest {
 protected:
  MenuItemsTest() {
    put(t.c, L::main_menu, menu);
    stub_import(L::import_EnableMenuItem, "EnableMenuItem", 3, [this](CpuState& c) {
      EXPECT_EQ(recomp::stack_argument(c, 1), menu);
      // Flag 0 is MF_ENABLED; a different value counts as disabled here.
      enabled[recomp::stack_argument(c, 2)] = recomp::stack_argument(c, 3) == 0;
      c.eax = 0;
    });
    stub_import(L::import_SetMenuItemInfoA, "SetMenuItemInfoA", 4, [this](CpuState& c) {
      // This is a MENUITEMINFOA of 44 bytes: mask 0x10 sets type and text, type 0 is a string, +36
      // points to it and +40 holds its length.
      const u32 info = recomp::stack_argument(c, 4);
      EXPECT_EQ(recomp::stack_argument(c, 3), 0u);
      EXPECT_EQ(rd32(c, info), 44u);
      EXPECT_EQ(rd32(c, info + 4), 0x10u);
      EXPECT_EQ(rd32(c, info + 8), 0u);
      const std::string label = recomp::read_guest_string(c, rd32(c, info + 36));
      EXPECT_EQ(rd32(c, info + 40), label.size());
      texts[recomp::stack_argument(c, 2)] = label;
      c.eax = 1;
    });
  }
  std::map<u32, bool> enabled;
  std::map<u32, std::string> texts;
};

TEST_F(MenuItemsTest, AnItemGetsItsStateAndItsText) {
  text(0x100000, "Slot one");
  text(0x100020, "");
  EXPECT_EQ(call(L::set_menu_item, {40014, 7, 0x100000}), 1u);
  EXPECT_TRUE(enabled[40014]);
  EXPECT_EQ(texts[40014], "Slot one");
  call(L::set_menu_item, {40015, 0, 0});
  EXPECT_FALSE(enabled[40015]);
  EXPECT_EQ(texts.count(40015), 0u) << "no text: only the state";
  call(L::set_menu_item, {40016, 1, 0x100020});
  EXPECT_EQ(texts[40016], "");
}

TEST_F(MenuItemsTest, SaveSlotsShowWhatTheyHold) {
  text(L::empty_slot_format, "%s");
  text(L::used_slot_format, "%c %s");
  // The tag letter comes from the level, which the stub makes ten times the slot: level 20 gives
  // U, 80 gives C (80 - 78 = 2) and 90 gives M.
  for (u32 level = 0; level < 256; ++level) wr8(t.c, L::slot_level_tag_table + level, 'A' + level % 26);
  // Slots 2, 8 and 9 hold games; slot 5 is missing; the others are empty.
  stub(L::read_save_slot_level, "read_save_slot_level", [](CpuState& c) {
    const u32 slot = recomp::stack_argument(c, 1), description = recomp::stack_argument(c, 2);
    put(c, L::save_slot_used, 0);
    if (slot == 5) return;  // no file: the description stays as it was
    if (slot == 2 || slot == 8 || slot == 9) {
      put(c, L::save_slot_used, 1);
      put(c, L::save_slot_level, slot * 10);
      recomp::write_guest_string(c, description, "Game " + std::to_string(slot));
    } else {
      recomp::write_guest_string(c, description, "Empty");
    }
  });
  // The description buffer starts with whatever the stack held.
  recomp::fill_guest(t.c, t.c.esp - 512, 'x', 512);
  call(L::update_save_slot_menu);
  // Slots 0 to 7 take 40014 to 40021, but slot 8 has 40024 and slot 9 has 40022; 40023 is left
  // alone.
  const std::map<u32, std::pair<bool, std::string>> expected = {
      {40014, {false, "Empty"}},   {40015, {false, "Empty"}},  {40016, {true, "U Game 2"}}, {40017, {false, "Empty"}},
      {40018, {false, "Empty"}},   {40019, {false, ""}},       {40020, {false, "Empty"}},   {40021, {false, "Empty"}},
      {40024, {true, "C Game 8"}}, {40022, {true, "M Game 9"}}};
  for (const auto& [id, state] : expected) {
    EXPECT_EQ(enabled.at(id), state.first) << id;
    EXPECT_EQ(texts.at(id), state.second) << id;
  }
  EXPECT_EQ(enabled.count(40023), 0u);
  EXPECT_EQ(texts.count(40023), 0u);
}

TEST_F(MenuItemsTest, ADescriptionWithoutAnEndStopsAtFortyBytes) {
  text(L::empty_slot_format, "%s");
  stub(L::read_save_slot_level, "read_save_slot_level", [](CpuState& c) {
    put(c, L::save_slot_used, 0);
    recomp::fill_guest(c, recomp::stack_argument(c, 2), 'D', 44);
  });
  call(L::update_save_slot_menu);
  EXPECT_EQ(texts.at(40014), std::string(40, 'D'));
}

TEST_F(MenuItemsTest, LevelItemsFollowTheLockTable) {
  for (u32 k = 0; k < 35; ++k) wr8(t.c, L::level_menu_order + k, 1 + 2 * k);
  for (u32 level = 0; level < 100; ++level) wr8(t.c, L::level_lock_table + level, level % 3);
  EXPECT_EQ(call(L::update_level_menu), 6u);
  EXPECT_EQ(t.c.ecx, 6u);
  // Six groups of consecutive ids, 5 * 4 + 15 = 35 items, take the levels in table order. Lock
  // value 1 disables, 0 and 2 enable: k = 0 is level 1, disabled; k = 4 is level 9, item 40090,
  // enabled.
  const u32 first_ids[6] = {40025, 40090, 40030, 40035, 40040, 40109};
  const u32 counts[6] = {4, 4, 4, 4, 4, 15};
  u32 k = 0;
  for (u32 g = 0; g < 6; ++g)
    for (u32 i = 0; i < counts[g]; ++i, ++k) {
      const u32 level = 1 + 2 * k;
      EXPECT_EQ(enabled.at(first_ids[g] + i), level % 3 != 1) << first_ids[g] + i;
    }
  EXPECT_EQ(enabled.size(), 35u);
  EXPECT_TRUE(texts.empty());
}

}  // namespace
}  // namespace kolv::testing
