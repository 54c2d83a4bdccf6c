/*
 * Runs the game's data-file, timing, level-name, memory-block and display-mode routines on guest
 * memory that the tests fill by hand. The fixture puts folder names, formats and branch tables
 * there and ties the guest's C:\GAME to a temporary host folder. A built path is then read back
 * from guest memory, while opened and written files are checked on disk and in the machine's file
 * table. Where the order or arguments of inner calls matter, stubs replace the callees and the
 * recorded trace is compared.
 */
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>

#include "loader/import_binding.h"
#include "shell_fixture.h"
#include "temp_game_folder.h"

namespace kolv::testing {
namespace {

using recomp::testing::read_host_file;
using recomp::testing::TempGameFolder;
using recomp::testing::write_host_file;

class DataFilesTest : public ShellTest {
 protected:
  DataFilesTest() {
    t.machine.game_folder = folder.game;
    text(L::first_data_folder, "C:\\GAME\\");
    text(L::second_data_folder, "C:\\GAME\\CD\\");
    text(L::first_folder_sub_text_2, "DATA\\");
    text(L::first_folder_sub_text_3, "SOUND\\");
    text(L::first_folder_sub_text_4, "SAVE\\");
    text(L::second_folder_sub_text, "MOVIES\\");
    // The first format serves plain level numbers, the second a letter and a digit: level 119
    // fills them as b and 9.
    text(L::level_folder_number_format, "L%d\\");
    text(L::level_folder_letter_format, "L%c%d\\");
    text(L::read_mode_text, "rb");
    text(L::write_mode_text, "wb");
    const u32 categories[6] = {0x40cfb7, 0x40cfdf, 0x40d032, 0x40d087, 0x40d0dc, 0x40d131};
    // The routines pick their branch from these tables in guest memory, so the entries must be in
    // place before the first path is built.
    for (u32 i = 0; i < 6; ++i) wr32(t.c, L::category_path_table + 4 * i, categories[i]);
    // Folder choices 1..9: category 1, 2, 3, 4, 5, 6, the level folder, none, refused.
    const u32 choices[9] = {0x40d59e, 0x40d580, 0x40d592, 0x40d574, 0x40d57a, 0x40d598, 0x40d586, 0x40d58c, 0x40d5a3};
    for (u32 i = 0; i < 9; ++i) wr32(t.c, L::folder_choice_table + 4 * i, choices[i]);
  }
  std::string folder_path() { return text(L::data_folder_path); }
  TempGameFolder folder;
};

TEST_F(DataFilesTest, CategoriesBuildTheirFolders) {
  // A category outside 1 to 6 falls back to the first data folder alone. 0x80000001 covers a
  // number that is negative when read as signed.
  const std::pair<u32, const char*> cases[] = {{1, "C:\\GAME\\"},
                                               {2, "C:\\GAME\\DATA\\"},
                                               {3, "C:\\GAME\\SOUND\\"},
                                               {4, "C:\\GAME\\SAVE\\"},
                                               {5, "C:\\GAME\\CD\\MOVIES\\"},
                                               {6, "C:\\GAME\\"},
                                               {0, "C:\\GAME\\"},
                                               {7, "C:\\GAME\\"},
                                               {0x80000001u, "C:\\GAME\\"}};
  for (const auto& [category, path] : cases) {
    // Overwriting the path before each call makes a routine that leaves the buffer untouched fail,
    // instead of passing on the previous case's result.
    text(L::data_folder_path, "stale");
    call(L::build_data_path_in_folder, {category});
    EXPECT_EQ(folder_path(), path) << category;
  }
  const std::pair<recomp::Routine, const char*> routines[] = {{L::build_first_category_path, "C:\\GAME\\"},
                                                              {L::build_second_category_path, "C:\\GAME\\DATA\\"},
                                                              {L::build_third_category_path, "C:\\GAME\\SOUND\\"},
                                                              {L::build_fourth_category_path, "C:\\GAME\\SAVE\\"},
                                                              {L::build_fifth_category_path, "C:\\GAME\\CD\\MOVIES\\"},
                                                              {L::build_sixth_category_path, "C:\\GAME\\"}};
  for (const auto& [routine, path] : routines) {
    EXPECT_EQ(call(routine), 0u);
    EXPECT_EQ(folder_path(), path);
  }
}

TEST_F(DataFilesTest, LevelFoldersAreNumbersOrALetterAndADigit) {
  struct Case {
    u32 level, selector;
    const char* path;
  };
  const Case cases[] = {{5, 0, "C:\\GAME\\L5\\"},          {99, 0, "C:\\GAME\\L99\\"},  {100, 0, "C:\\GAME\\La0\\"},
                        {119, 1, "C:\\GAME\\DATA\\Lb9\\"}, {127, 0, "C:\\GAME\\Lc7\\"}, {128, 0, "C:\\GAME\\L-128\\"},
                        {255, 1, "C:\\GAME\\DATA\\L-1\\"}};
  for (const Case& k : cases) {
    put(t.c, L::level_number, k.level);
    put(t.c, L::level_folder_selector, k.selector);
    EXPECT_EQ(call(L::compose_level_folder_path), 0u);
    EXPECT_EQ(folder_path(), k.path) << k.level;
  }
}

TEST_F(DataFilesTest, FolderChoicesGoThroughTheGamesTable) {
  put(t.c, L::level_number, 3);
  const std::pair<u32, const char*> cases[] = {
      {1, "C:\\GAME\\"}, {2, "C:\\GAME\\DATA\\"}, {4, "C:\\GAME\\SAVE\\"}, {7, "C:\\GAME\\L3\\"}};
  for (const auto& [choice, path] : cases) {
    EXPECT_EQ(call(L::select_data_folder, {choice}), 0u);
    EXPECT_EQ(folder_path(), path) << choice;
  }
  // 0 and 10 lie just outside the table, while 9 is inside it but leads to the refusal. All of
  // them must answer -1 and leave the path alone.
  for (u32 choice : {0u, 10u, 9u, 0xFFFFFFFFu}) {
    text(L::data_folder_path, "kept");
    EXPECT_EQ(call(L::select_data_folder, {choice}), 0xFFFFFFFFu) << choice;
    EXPECT_EQ(folder_path(), "kept");
  }
  // Choice 8 counts as a success, unlike the refused ones, yet it must leave the path as it was
  // too.
  text(L::data_folder_path, "kept");
  EXPECT_EQ(call(L::select_data_folder, {8}), 0u) << "no path";
  EXPECT_EQ(folder_path(), "kept");
}

TEST_F(DataFilesTest, OpeningTriesTheLevelFolderFirstFromChoiceThreeOn) {
  put(t.c, L::level_number, 4);
  // MAP.DAT exists both in the level folder and in SOUND, the folder of choice 3, with different
  // first letters, so the byte read tells which copy was opened.
  write_host_file(folder.game / "L4" / "MAP.DAT", "level's own");
  write_host_file(folder.game / "SOUND" / "MAP.DAT", "general");
  write_host_file(folder.game / "DATA" / "ONLY.DAT", "data");
  const u32 map = 0x100000, only = 0x100020, missing = 0x100040;
  text(map, "MAP.DAT");
  text(only, "ONLY.DAT");
  text(missing, "NONE.DAT");
  // Reads one byte into scratch guest memory and closes the stream, so that the checks for an
  // empty file table further down hold.
  const auto first_byte = [&](u32 stream) {
    call(L::fread, {0x200000, 1, 1, stream});
    call(L::fclose, {stream});
    return static_cast<char>(rd8(t.c, 0x200000));
  };
  u32 stream = call(L::open_data_file_win, {map, 3});
  ASSERT_NE(stream, 0u);
  EXPECT_EQ(first_byte(stream), 'l');
  EXPECT_EQ(text(L::requested_data_file_name), "MAP.DAT");
  // Choice 2 names DATA, the only folder that holds ONLY.DAT.
  stream = call(L::open_data_file_win, {only, 2});
  ASSERT_NE(stream, 0u);
  EXPECT_EQ(first_byte(stream), 'd');
  stream = call(L::open_data_file_win, {map, 2});
  EXPECT_EQ(call(L::open_data_file_win, {map, 1}), 0u) << "choices 1 and 2 try their own folder only";
  call(L::fclose, {stream});
  // No folder holds this name, so both tries fail, and the empty file table shows that neither
  // left a stream open.
  EXPECT_EQ(call(L::open_data_file_win, {missing, 5}), 0u);
  EXPECT_TRUE(t.machine.file_table.empty());
  // The existence test closes what it opened; its result is that stream's address.
  const u32 exists = call(L::data_file_exists_win, {map, 3});
  EXPECT_GE(exists, recomp::guest_heap_start);
  EXPECT_TRUE(t.machine.file_table.empty());
  EXPECT_EQ(call(L::data_file_exists_win, {missing, 3}), 0u);
}

TEST_F(DataFilesTest, TriesInOrderWithTheSameLocationTwiceForChoiceSeven) {
  std::vector<std::string> opened;
  // An fopen that fails each time forces the routine through its whole list of tries, and the
  // paths are recorded in order.
  stub(L::fopen, "fopen", [&](CpuState& c) {
    opened.push_back(recomp::read_guest_string(c, recomp::stack_argument(c, 1)));
    c.eax = 0;
  });
  put(t.c, L::level_number, 2);
  text(0x100000, "X.DAT");
  // Choice 7 is the level folder itself, so the level try and the choice's own try build the same
  // path.
  call(L::open_data_file_win, {0x100000, 7});
  EXPECT_EQ(opened, (std::vector<std::string>{"C:\\GAME\\L2\\X.DAT", "C:\\GAME\\L2\\X.DAT"}));
  opened.clear();
  call(L::open_data_file_win, {0x100000, 0xFFFFFFFF});  // negative: its own try only, on the previous path
  EXPECT_EQ(opened, (std::vector<std::string>{"C:\\GAME\\L2\\X.DAT"}));
}

TEST_F(DataFilesTest, WholeFilesAreWrittenAndRead) {
  text(0x100000, "OUT.SAV");
  std::filesystem::create_directories(folder.game / "SAVE");
  recomp::copy_to_guest(t.c, 0x200000, "0123456789", 10);
  // The arguments are name, folder choice, buffer and byte count; the answer is the number of
  // bytes written.
  EXPECT_EQ(call(L::write_whole_data_file, {0x100000, 4, 0x200000, 10}), 10u);
  EXPECT_EQ(read_host_file(folder.game / "SAVE" / "OUT.SAV"), "0123456789");
  EXPECT_TRUE(t.machine.file_table.empty());
  // A directory that already bears the file's name cannot be opened for writing, so the answer is
  // 0 bytes.
  std::filesystem::create_directories(folder.game / "SAVE" / "DIR.SAV");
  text(0x100020, "DIR.SAV");
  EXPECT_EQ(call(L::write_whole_data_file, {0x100020, 4, 0x200000, 10}), 0u);

  // OUT.SAV still holds ten bytes here. Creating it anew empties it, so four written bytes leave
  // exactly 0123.
  const u32 stream = call(L::create_data_file, {0x100000, 4});
  ASSERT_NE(stream, 0u);
  EXPECT_EQ(call(L::write_data_file, {stream, 0x200000, 4}), 4u);
  call(L::close_data_file, {stream});
  EXPECT_EQ(read_host_file(folder.game / "SAVE" / "OUT.SAV"), "0123");

  write_host_file(folder.game / "SAVE" / "IN.SAV", "abcdefgh");
  text(0x100040, "IN.SAV");
  const u32 in = call(L::open_data_file_win, {0x100040, 4});
  // Reading three of the eight bytes first moves the position off the start, which gives the size
  // and position checks below something to prove.
  EXPECT_EQ(call(L::read_data_file, {in, 0x300000, 3}), 3u);
  EXPECT_EQ(call(L::get_data_file_size, {in}), 8u);
  EXPECT_EQ(call(L::ftell, {in}), 3u) << "the position is kept";
  // Reading starts at the current position, so 8 - 3 = 5 bytes remain.
  EXPECT_EQ(call(L::read_whole_data_file, {in, 0x300000}), 5u) << "the rest, asked for as a whole file";
  EXPECT_EQ(call(L::close_data_file, {in}), 0u);
  EXPECT_EQ(call(L::close_data_file, {0}), 0u);
}

// A rewrite of the level records' size stopped by the file-size limit comes
// short, and the old file stays whole with nothing beside it.
TEST_F(DataFilesTest, AWholeFileStoppedByTheSizeLimitLeavesTheOldFile) {
  // The old and new contents have the same length but different letters, so a partly replaced file
  // could not pass for the old one.
  const std::string old_records(1200, 'o');
  write_host_file(folder.game / "SAVE" / "LEVELS.DAT", old_records);
  text(0x100000, "LEVELS.DAT");
  for (u32 i = 0; i < 1200; ++i) recomp::wr8(t.c, 0x200000 + i, 'n');
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the write
  // fail with an error that the routine can handle.
  const auto old_signal = signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered. The hard limit stays, which allows an unprivileged process to
  // raise the soft one again afterwards.
  const rlimit small{600, before.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const u32 written = call(L::write_whole_data_file, {0x100000, 4, 0x200000, 1200});
  // The limit and the signal handler belong to the whole process, so they are put back before the
  // expectations run.
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, old_signal);
  // Of 1200 bytes asked for, the first 600 fit under the limit, and that short count is the
  // answer.
  EXPECT_EQ(written, 600u);
  EXPECT_EQ(read_host_file(folder.game / "SAVE" / "LEVELS.DAT"), old_records);
  // The single entry is LEVELS.DAT itself; a leftover partial file would make it two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.game / "SAVE"), {}), 1);
  EXPECT_TRUE(t.machine.file_table.empty());
}

TEST_F(ShellTest, TheRequestedNameIsSavedAndRestored) {
  text(L::requested_data_file_name, "FIRST.DAT");
  // The count includes the terminator: FIRST.DAT has nine characters, so ten bytes are copied.
  // Restoring gives ten as well, since it copies the saved name, not the shorter SECOND.
  EXPECT_EQ(call(L::save_data_file_name), 10u);
  text(L::requested_data_file_name, "SECOND");
  EXPECT_EQ(call(L::restore_data_file_name), 10u);
  EXPECT_EQ(text(L::requested_data_file_name), "FIRST.DAT");
}

TEST_F(ShellTest, ElapsedMillisecondsSinceTheLibrarysStart) {
  put(t.c, L::process_start_seconds, 1000);
  put(t.c, L::process_start_milliseconds, 900);
  stub(L::_ftime, "_ftime", [](CpuState& c) {
    // The stub fills the record that _ftime takes: seconds in the first four bytes, milliseconds
    // as a 16-bit value at offset 4.
    const u32 record = recomp::stack_argument(c, 1);
    wr32(c, record, 1003);
    wr16(c, record + 4, 100);
  });
  // The milliseconds run backwards here: (1003 - 1000) * 1000 + (100 - 900) = 3000 - 800 = 2200.
  EXPECT_EQ(call(L::read_elapsed_ms), 2200u);
}

TEST_F(ShellTest, TheGameSessionIsEnteredWithItsFlagsSet) {
  for (auto [r, name] : std::initializer_list<std::pair<recomp::Routine, const char*>>{
           {L::copy_language_number, "copy_language_number"},
           {L::empty_hook, "empty_hook"},
           {L::build_first_category_path, "build_first_category_path"},
           {L::display_driver_setup, "display_driver_setup"}})
    stub(r, name);
  // The flags are sampled inside the stub, because what counts is their state at the moment the
  // session is entered.
  u32 flags[4] = {};
  stub(L::game_session_entry, "game_session_entry", [&](CpuState& c) {
    flags[0] = get(c, L::session_started_flag);
    flags[1] = get(c, L::session_flag_5dfb10);
    flags[2] = get(c, L::session_flag_5df894);
    flags[3] = get(c, L::extra_block_size);
    c.eax = 0x42;
  });
  // Starting from 9 makes the zeros seen by the stub proof that run_game_session cleared them
  // first.
  for (auto g : {L::session_flag_5dfb10, L::session_flag_5df894, L::extra_block_size}) put(t.c, g, 9);
  EXPECT_EQ(call(L::run_game_session), 0x42u);
  // The session's answer is both returned and stored.
  EXPECT_EQ(get(t.c, L::game_session_result), 0x42u);
  EXPECT_EQ(trace(),
            (std::vector<std::string>{"copy_language_number", "empty_hook", "empty_hook", "build_first_category_path",
                                      "display_driver_setup", "game_session_entry"}));
  EXPECT_EQ(flags[0], 1u);
  EXPECT_EQ(flags[1], 0u);
  EXPECT_EQ(flags[2], 0u);
  EXPECT_EQ(flags[3], 0u);
}

TEST_F(ShellTest, LevelNameCodes) {
  text(L::level_name_number_format, "%02d");
  text(L::level_name_letter_format, "%c%d");
  // These are the level folder's rules without the L: 119 gives b9, and 128 wraps to -128. The
  // number format pads to two digits, so 7 gives 07, and the answer is the length of the text.
  const std::pair<u32, const char*> names[] = {{7, "07"},   {99, "99"},  {100, "a0"},
                                               {119, "b9"}, {127, "c7"}, {128, "-128"}};
  for (const auto& [level, name] : names) {
    put(t.c, L::level_number, level);
    EXPECT_EQ(call(L::format_level_name), std::string(name).size());
    EXPECT_EQ(text(L::level_name_text), name);
  }
  struct Case {
    u32 level;
    const char* name;
    const char* result;
  };
  // For levels 100 to 127 the name is lowercased and the first occurrence of the level's code
  // becomes 00; later ones stay. Level 105 is a5, so MAPA6A.DAT has no match but is still
  // lowercased. Levels 99 and 200, the latter negative as a signed byte, leave the name as it is.
  // XAA0 makes the search start again at the second a after a false start on the first.
  const Case cases[] = {{105, "MAP_A5X_A5.DAT", "map_00x_a5.dat"},
                        {105, "MAPA6A.DAT", "mapa6a.dat"},
                        {99, "MAP_A5.DAT", "MAP_A5.DAT"},
                        {200, "MAP_A5.DAT", "MAP_A5.DAT"},
                        {127, "C7", "00"},
                        {100, "XAA0", "xa00"}};
  for (const Case& k : cases) {
    put(t.c, L::level_number, k.level);
    text(0x100000, k.name);
    call(L::clear_level_code_in_name, {0x100000});
    EXPECT_EQ(text(0x100000), k.result) << k.level << " " << k.name;
  }
}

TEST_F(ShellTest, MemoryBlocksAreZeroFilledAndFreedThroughTheirHandle) {
  for (const char* name : {"GlobalAlloc", "GlobalLock", "GlobalHandle", "GlobalUnlock", "GlobalFree"}) {
    const recomp::Import imports[] = {L::import_GlobalAlloc, L::import_GlobalLock, L::import_GlobalHandle,
                                      L::import_GlobalUnlock, L::import_GlobalFree};
    // Imports are matched by their full name, not by position, so the two lists need not share an
    // order.
    for (const recomp::Import& i : imports)
      if (std::string(i.name) == std::string("kernel32.dll!") + name)
        t.bind_import(i, recomp::bind_import("kernel32.dll", name));
  }
  const u32 block = call(L::alloc_global_block, {300});
  ASSERT_NE(block, 0u);
  for (u32 i = 0; i < 300; ++i) ASSERT_EQ(rd8(t.c, block + i), 0) << i;
  // Dirtying the first word makes the later zero prove that the block is cleared again when it is
  // reused.
  wr32(t.c, block, 0xFFFFFFFF);
  EXPECT_EQ(call(L::global_unlock_and_free, {block}), 0u);
  EXPECT_EQ(call(L::global_alloc_and_lock, {300}), block) << "the freed block serves again";
  EXPECT_EQ(rd32(t.c, block), 0u);
  call(L::free_global_block, {block});
}

TEST_F(ShellTest, FreeingCallsTheHandleLookupTwiceAndNothingForNull) {
  // The handle is the address plus one, so a routine that passed the address where a handle
  // belongs would be caught.
  stub_import(L::import_GlobalHandle, "GlobalHandle", 1, [](CpuState& c) { c.eax = recomp::stack_argument(c, 1) + 1; });
  answer_import(L::import_GlobalUnlock, "GlobalUnlock", 1, 1);
  answer_import(L::import_GlobalFree, "GlobalFree", 1, 0);
  // For a null block the routine must return before any call and leave even eax alone, so eax gets
  // a recognisable value first.
  t.c.eax = 0x5555;
  call(L::global_unlock_and_free, {0});
  EXPECT_EQ(t.c.eax, 0x5555u);
  EXPECT_TRUE(t.calls().empty());
  call(L::global_unlock_and_free, {0x20000010});
  EXPECT_EQ(trace(), (std::vector<std::string>{"GlobalHandle", "GlobalUnlock", "GlobalHandle", "GlobalFree"}));
  // 0x20000011 is the looked-up handle, not the block address 0x20000010.
  EXPECT_EQ(calls_to("GlobalFree")[0].arguments[0], 0x20000011u);
}

TEST_F(ShellTest, DisplayModesLeaveOutConsecutiveRepeats) {
  stub(L::empty_hook, "empty_hook");
  const u32 description = 0x100000;
  // The description holds the height before the width, while the table below stores width, height
  // and bits in 12 bytes.
  const auto report = [&](u32 width, u32 height, u32 bits) {
    wr32(t.c, description + 8, height);
    wr32(t.c, description + 12, width);
    wr32(t.c, description + 84, bits);
    return call_stdcall(L::record_display_mode, {description, 0x1234});
  };
  EXPECT_EQ(report(640, 480, 8), 1u);
  EXPECT_EQ(report(640, 480, 8), 1u);
  report(800, 600, 8);
  report(640, 480, 8);
  report(640, 480, 16);
  EXPECT_EQ(get(t.c, L::display_mode_count), 4u);
  // Five reports leave four entries, as a mode is compared only with the one stored last. 640 by
  // 480 at 8 bits therefore returns after 800 by 600.
  const u32 expected[4][3] = {{640, 480, 8}, {800, 600, 8}, {640, 480, 8}, {640, 480, 16}};
  for (u32 i = 0; i < 4; ++i)
    for (u32 k = 0; k < 3; ++k) EXPECT_EQ(rd32(t.c, L::display_mode_table + 12 * i + 4 * k), expected[i][k]);
  const StubCall hook = calls_to("empty_hook")[0];
  EXPECT_EQ(hook.arguments[0], L::display_mode_text);
  EXPECT_EQ(hook.arguments[1], 640u);
  EXPECT_EQ(hook.arguments[2], 480u);
  EXPECT_EQ(hook.arguments[3], 8u);
  // The table holds 100 entries; further modes are not stored.
  for (u32 i = 0; i < 120; ++i) report(320 + i, 200, 8);
  // Four entries were present, so 96 of the 120 new modes fit and 24 are dropped.
  EXPECT_EQ(get(t.c, L::display_mode_count), 100u);
  // Offset 1200 is 100 * 12, the first word past the last entry, which must stay untouched.
  EXPECT_EQ(rd32(t.c, L::display_mode_table + 1200), 0u);
}

}  // namespace
}  // namespace kolv::testing
