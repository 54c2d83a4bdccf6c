/*
 * Checks how text reaches the level list boxes and how a level is chosen from them. The fixture
 * answers SendMessageA itself, expects the add-string message and keeps each window and text in
 * `lines`, where the tests read the list contents. Level records are 240 bytes apart, and
 * level_available_table decides which of them are offered. A network list is filled first, and
 * level_at_list_index then turns a line number back into its level.
 */
#include "shell_fixture.h"

namespace kolv::testing {
namespace {

class LevelListTest : public ShellTest {
 protected:
  LevelListTest() {
    put(t.c, L::level_table_list_box, 0x300);
    put(t.c, L::level_list_box, 0x304);
    put(t.c, L::level_record_size, 240);
    stub_import(L::import_SendMessageA, "SendMessageA", 4, [this](CpuState& c) {
      EXPECT_EQ(recomp::stack_argument(c, 2), 0x180u);
      lines.push_back({recomp::stack_argument(c, 1), recomp::read_guest_string(c, recomp::stack_argument(c, 4))});
      c.eax = static_cast<u32>(lines.size() - 1);
    });
  }
  std::vector<std::pair<u32, std::string>> lines;
};

TEST_F(LevelListTest, CellsOfARowJoinIntoOneLine) {
  text(L::list_separator_text, "|");
  text(L::first_cell_suffix_text, ".");
  const u32 blocks[4] = {0x40e643, 0x40e6af, 0x40e709, 0x40e777};
  for (u32 i = 0; i < 4; ++i) wr32(t.c, L::column_action_blocks + 4 * i, blocks[i]);
  // The index is x - 34, so 34, 56, 101 and 130 land on 0, 22, 67 and 96. Action 3 does nothing,
  // and only the cell at 130 sends the joined line.
  for (u32 i = 0; i < 237; ++i) wr8(t.c, L::column_action_index + i, 3);
  wr8(t.c, L::column_action_index + 0, 0);
  wr8(t.c, L::column_action_index + 22, 1);
  wr8(t.c, L::column_action_index + 67, 1);
  wr8(t.c, L::column_action_index + 96, 2);
  const std::pair<u32, const char*> cells[] = {{34, "12"}, {56, "Hills"}, {101, "Won"}, {130, "3:00"}};
  u32 at = 0x100000;
  for (const auto& [x, cell] : cells) {
    text(at, cell);
    call(L::add_column_text_to_list, {x, 7, at});
    at += 32;
  }
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], (std::pair<u32, std::string>{0x300, "|12.|Hills|Won|3:00"}));
  // 33 and 271 lie just outside the 237 entries and 35 maps to action 3; none of them may touch
  // the joined line.
  for (u32 x : {33u, 271u, 35u, 0xFFFFFFFFu}) call(L::add_column_text_to_list, {x, 7, 0x100000});
  EXPECT_EQ(text(L::data_file_path), "|12.|Hills|Won|3:00");
}

TEST_F(LevelListTest, NetworkListsOfferTheAvailableLevels) {
  for (u32 level = 0; level < 160; ++level) wr8(t.c, L::level_available_table + level, level >= 1 && level < 100);
  const auto name = [&](u32 level, const std::string& n) { text(L::level_records + 240 * level, n); };
  name(3, "Three");
  name(4, "Four");
  name(9, "Nine");
  // 120 is not available and is skipped, and 0xFF ends the list, so 5 is not reached: the lines
  // are 3, 4 and 9.
  const u8 list3[] = {3, 120, 4, 9, 0xFF, 5};
  recomp::copy_to_guest(t.c, L::network_level_list_3, list3, sizeof list3);
  const u8 list2[] = {0, 3, 0xFF};
  recomp::copy_to_guest(t.c, L::network_level_list_2, list2, sizeof list2);
  wr8(t.c, L::network_level_list_4, 0xFF);

  put(t.c, L::network_game_type, 3);
  t.c.ecx = 0xC0C0;
  EXPECT_EQ(call(L::fill_level_list), 3u);
  EXPECT_EQ(t.c.ecx, 0xC0C0u);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], (std::pair<u32, std::string>{0x304, "Three"}));
  EXPECT_EQ(lines[2].second, "Nine");
  for (const auto& [index, level] : std::initializer_list<std::pair<u32, u32>>{{0, 3}, {1, 4}, {2, 9}})
    EXPECT_EQ(call(L::level_at_list_index, {index}), level);

  lines.clear();
  put(t.c, L::network_game_type, 2);
  EXPECT_EQ(call(L::fill_level_list), 0u) << "the first level, though it is not available";
  EXPECT_EQ(lines.size(), 1u);
  // A list that starts with its end mark and a game type without a list both give 0xFF and add no
  // line.
  put(t.c, L::network_game_type, 4);
  EXPECT_EQ(call(L::fill_level_list), 0xFFu);
  put(t.c, L::network_game_type, 7);
  EXPECT_EQ(call(L::fill_level_list), 0xFFu);
  EXPECT_EQ(lines.size(), 1u);
}

TEST_F(LevelListTest, TheLinesStopWhereTheTableOfEntriesEnds) {
  for (u32 level = 0; level < 160; ++level) wr8(t.c, L::level_available_table + level, 1);
  for (u32 i = 0; i < 150; ++i) wr8(t.c, L::network_level_list_4 + i, i + 1);
  wr8(t.c, L::network_level_list_4 + 150, 0xFF);
  put(t.c, L::network_game_type, 4);
  // One hundred entries of four bytes end at +400; the sentinel there shows that the 101st level
  // is not stored either.
  wr32(t.c, L::level_list_entries + 400, 0x11111111);
  call(L::fill_level_list);
  EXPECT_EQ(lines.size(), 100u);
  EXPECT_EQ(rd32(t.c, L::level_list_entries + 400), 0x11111111u);
}

TEST_F(LevelListTest, ChosenLevelsAndTheirRecords) {
  wr8(t.c, L::level_available_table + 12, 1);
  EXPECT_EQ(call(L::select_level_record, {12}), L::level_records + 12 * 240);
  EXPECT_EQ(recomp::cl(t.c), 1);
  EXPECT_EQ(get(t.c, L::selected_level_record), L::level_records + 12 * 240);
  EXPECT_EQ(call(L::select_level_record, {13}), L::missing_level_text);
  EXPECT_EQ(recomp::cl(t.c), 0);
}

TEST_F(LevelListTest, NamesAreConvertedToTheWindowsCharacterSet) {
  const u32 name = L::level_records + 240;
  // 0x80 and 0xA8 are the ends of the converted range, and 0x7F and 0xA9 beside them stay as they
  // are. The name is changed in place as well as in data_file_path.
  const u8 original[] = {'A', 0x82, 0x9E, 0xA9, 0x80, 0x9B, 0xA8, 0x7F, 0};
  recomp::copy_to_guest(t.c, name, original, sizeof original);
  call(L::add_level_name_to_list, {name});
  const u8 converted[] = {'A', 0xE9, 'P', 0xA9, 0xC7, 0xA2, 0xBF, 0x7F, 0};
  for (u32 i = 0; i < sizeof converted; ++i) {
    EXPECT_EQ(rd8(t.c, name + i), converted[i]) << i;
    EXPECT_EQ(rd8(t.c, L::data_file_path + i), converted[i]) << i;
  }
  EXPECT_EQ(lines.at(0).first, 0x304u);
  // A second pass converts the 1252 codes that fall in 0x80-0xA8 again.
  call(L::add_level_name_to_list, {name});
  // The first pass made 0xA2 out of 0x9B, and 0xA2 is itself in the range; 0xE9 lies above it and
  // stays.
  EXPECT_EQ(rd8(t.c, name + 5), 0xF3);
  EXPECT_EQ(rd8(t.c, name + 1), 0xE9);
}

}  // namespace
}  // namespace kolv::testing
