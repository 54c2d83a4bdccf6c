// The game folders and the folder of each data category, over a temporary
// game folder behind the DOS services; the folder change's retries with
// scripted failures and critical errors.
#include <filesystem>

#include "dos_files_fixture.h"

namespace kolv::testing {
namespace {

namespace fs = std::filesystem;

// Drives the folder routines against a temporary host folder and checks both the drive's current
// folder and what appears on disk. Most tests call record() first, which stores the current folder
// of drive index 2 (C:) as the game folder text; the category and subfolder changes then build on
// that text. The retry tests replace the folder change through scripted() and count attempts in
// the shared counter changes, so each sets it to 0 before it runs anything.
class DosGameFolders : public DosFilesFixture {};

TEST_F(DosGameFolders, RecordsTheFolderCurrentAtStart) {
  record();
  EXPECT_EQ(text(Dos::game_folder_text), "C:\\KOLV");
  EXPECT_EQ(get(t.c, Dos::game_folder_is_root), 0u);

  // An empty current folder is the drive root. The recorded text then has no trailing backslash,
  // and the root flag becomes 1.
  t.machine.dos_drives.current_folders[2] = "";
  record();
  EXPECT_EQ(text(Dos::game_folder_text), "C:");
  EXPECT_EQ(get(t.c, Dos::game_folder_is_root), 1u);
}

TEST_F(DosGameFolders, CategoryFoldersAreMadeCurrentAndCreatedWhereTheyMayBe) {
  record();
  put(t.c, Dos::current_level, 12);
  struct Case {
    i32 category;
    u32 result;
    const char* folder;  // the current folder afterwards
  };
  // Categories 0, 3 and 8 end in the game folder itself. Category 4 takes its folder name from the
  // level number, so level 12 gives LEVEL12.
  const Case cases[] = {
      {1, 0, "KOLV\\SAVE"},  {2, 0, "KOLV\\PICS"}, {5, 0, "KOLV\\SOUND"}, {4, 0, "KOLV\\LEVEL12"},
      {0, 0, "KOLV"},        {3, 0, "KOLV"},       {8, 0, "KOLV"},
  };
  for (const Case& k : cases) {
    // Back to the root before each case; otherwise categories 0, 3 and 8, which expect the same
    // folder, could pass on what an earlier case left.
    t.machine.dos_drives.current_folders[2] = "";
    run(Dos::enter_data_folder, static_cast<u32>(k.category));
    EXPECT_EQ(t.c.eax, k.result) << k.category;
    EXPECT_EQ(current_folder(), k.folder) << k.category;
  }
  EXPECT_TRUE(fs::is_directory(game() / "SAVE"));
  EXPECT_TRUE(fs::is_directory(game() / "LEVEL12"));
  EXPECT_EQ(text(Dos::level_folder_text), "\\LEVEL12");
}

TEST_F(DosGameFolders, PriorityFolderIsNeverMadeAndOtherCategoriesChangeNothing) {
  record();
  // No category leads to this folder, so a change made by mistake shows up. It is set only once,
  // so the checks in the loop also cover the failed category 7 call.
  t.machine.dos_drives.current_folders[2] = "ELSEWHERE";
  run(Dos::enter_data_folder, 7);
  EXPECT_EQ(t.c.eax, 1u);
  EXPECT_FALSE(fs::exists(game() / "PRIORITY"));
  // Category 6 is accepted with result 0 but changes nothing, while 9 and -1 are refused with -1.
  for (u32 category : {9u, 0xFFFFFFFFu, 6u}) {
    t.c.ebx = 0x1234;
    run(Dos::enter_data_folder, category);
    EXPECT_EQ(t.c.eax, category == 6 ? 0u : 0xFFFFFFFFu) << category;
    EXPECT_EQ(t.c.ebx, 0x1234u);
    EXPECT_EQ(current_folder(), "ELSEWHERE");
  }
  fs::create_directory(game() / "PRIORITY");
  run(Dos::enter_data_folder, 7);
  EXPECT_EQ(t.c.eax, 0u);
  EXPECT_EQ(current_folder(), "KOLV\\PRIORITY");
}

TEST_F(DosGameFolders, DriveRootGameFolderTakesTheRootTextAndBareSubfolders) {
  t.machine.dos_drives.current_folders[2] = "";
  record();
  // The game folder was recorded at the root. Moving away afterwards shows that category 0 goes
  // back to the recorded folder rather than staying put.
  t.machine.dos_drives.current_folders[2] = "KOLV";
  run(Dos::enter_data_folder, 0);
  EXPECT_EQ(t.c.eax, 0u);
  EXPECT_EQ(current_folder(), "");
  run(Dos::enter_data_folder, 1);
  EXPECT_EQ(t.c.eax, 0u);
  EXPECT_EQ(current_folder(), "SAVE");
  // With the root as game folder, SAVE is made directly under folder.game and not under the KOLV
  // folder.
  EXPECT_TRUE(fs::is_directory(folder.game / "SAVE"));
}

TEST_F(DosGameFolders, LevelFolderUnderTheDiscFolderWhileTheSwitchIsSet) {
  record();
  put(t.c, Dos::disc_folder_switch, 1);
  put(t.c, Dos::current_level, 140);
  scripted().change_folder = [](CpuState& c, u32 path) {
    recomp::write_guest_string(c, dos_files_test::buffers, recomp::read_guest_string(c, path));
    return 0;
  };
  run(Dos::enter_data_folder, 4);
  EXPECT_EQ(text(dos_files_test::buffers), "D:\\KOLV\\LEVEL140");
  // A long disc folder and level text take no more than the local buffer holds.
  text(Dos::disc_folder_text, "D:\\" + std::string(124, 'A'));
  text(Dos::level_folder_number_format, "\\" + std::string(30, 'L') + "%d");
  run(Dos::enter_data_folder, 4);
  // The disc folder has 127 characters and the level text 34 (backslash, 30 letters, "140"). The
  // 161 together are cut to 143, which makes 144 bytes with the terminating zero.
  EXPECT_EQ(text(dos_files_test::buffers).size(), 143u);
  run(Dos::enter_data_folder, 3);
  EXPECT_EQ(text(dos_files_test::buffers), "D:\\" + std::string(124, 'A'));
}

// ---- The folder change and its retries ----

u32 changes = 0;
// Sets the flag at each attempt, so every repeat looks like a new critical error to the routine.
i32 change_with_critical_error(CpuState& c, u32) {
  ++changes;
  put(c, Dos::critical_error_flag, 1);
  return -1;
}
i32 change_failing(CpuState&, u32) {
  ++changes;
  return -1;
}

TEST_F(DosGameFolders, CriticalErrorsOffTheDiscDriveAreRepeatedThreeTimes) {
  changes = 0;
  scripted().change_folder = &change_with_critical_error;
  run(Dos::change_drive_and_folder, name(0, "C:\\KOLV"));
  EXPECT_EQ(t.c.eax, 1u);
  // One first attempt and three repeats. The path is on C:, so nobody is asked for the disc.
  EXPECT_EQ(changes, 4u);
  EXPECT_EQ(calls_of(Dos::prompt_for_game_cd), 0u);
}

TEST_F(DosGameFolders, CriticalErrorsOnTheDiscDriveAskForTheDisc) {
  changes = 0;
  scripted().change_folder = &change_with_critical_error;
  // An answer of 1 leads to another attempt and 0 gives up: attempt, 1, attempt, 1, attempt, 0
  // makes three attempts and three prompts.
  prompt_answers = {1, 1, 0};
  run(Dos::change_drive_and_folder, name(0, "D:\\KOLV"));
  EXPECT_EQ(t.c.eax, 1u);
  EXPECT_EQ(changes, 3u);
  EXPECT_EQ(calls_of(Dos::prompt_for_game_cd), 3u);
}

TEST_F(DosGameFolders, FailedChangeWithoutCriticalErrorEndsAtOnce) {
  changes = 0;
  scripted().change_folder = &change_failing;
  run(Dos::change_drive_and_folder, name(0, "D:\\KOLV"));
  EXPECT_EQ(t.c.eax, 1u);
  EXPECT_EQ(changes, 1u);
  EXPECT_EQ(calls_of(Dos::prompt_for_game_cd), 0u);
}

TEST_F(DosGameFolders, DriveIsSelectedFromTheUpperCasedLetter) {
  // Starts on A: so that the selection shows: 'c' becomes 'C', and 'C' - 'A' is drive 2.
  t.machine.dos_drives.current_drive = 0;
  run(Dos::change_drive_and_folder, name(0, "c:\\kolv"));
  EXPECT_EQ(t.c.eax, 0u);
  EXPECT_EQ(t.machine.dos_drives.current_drive, 2);
  // A drive that doesn't become current fails.
  scripted().query_drive = [](CpuState& c, u32 drive) { recomp::wr32(c, drive, 1); };
  // The scripted query reports drive 1, which isn't C: whether drives count from 0 or from 1.
  run(Dos::change_drive_and_folder, name(0, "C:\\KOLV"));
  EXPECT_EQ(t.c.eax, 1u);
}

TEST_F(DosGameFolders, SubfolderIsMadeOnceAndTriedOnceMore) {
  record();
  changes = 0;
  scripted().change_folder = &change_failing;
  // Static so that the lambdas can count in it without a capture. It is reset by assignment
  // because a static's initializer runs only once per process.
  static u32 makes;
  makes = 0;
  scripted().make_folder = [](CpuState&, u32) {
    ++makes;
    return 0;
  };
  run(Dos::enter_or_create_subfolder, Dos::category1_subfolder_text);
  EXPECT_EQ(t.c.eax, 0xFFFFFFFFu);
  EXPECT_EQ(changes, 2u);
  EXPECT_EQ(makes, 1u);
  scripted().make_folder = [](CpuState&, u32) {
    ++makes;
    return -1;
  };
  run(Dos::enter_or_create_subfolder, Dos::category1_subfolder_text);
  EXPECT_EQ(t.c.eax, 0xFFFFFFFFu);
  EXPECT_EQ(makes, 2u);
  // When the folder can't be made there is no second try: two changes from the first run plus one
  // from this run.
  EXPECT_EQ(changes, 3u);
}

TEST_F(DosGameFolders, SubfolderTextIsCutAtTwentyCharacters) {
  record();
  run(Dos::enter_or_create_subfolder, name(0, "\\" + std::string(30, 'B')));
  EXPECT_EQ(t.c.eax, 0u);
  // The leading backslash counts among the twenty characters, which leaves 19 of the 30 letters.
  EXPECT_EQ(text(Dos::folder_work_path), "C:\\KOLV\\" + std::string(19, 'B'));
}

TEST_F(DosGameFolders, DiscTestLeavesNoFileOpen) {
  scripted().open = [](CpuState& c, u32 path, u32 flags, u32) {
    EXPECT_EQ(recomp::read_guest_string(c, path), "D:\\KOLV\\DISC.ID");
    EXPECT_EQ(flags, 0x200u);
    return c.ebp == 1 ? 7 : -1;
  };
  static u32 closed;
  closed = 0;
  scripted().close = [](CpuState&, i32 handle) {
    closed = static_cast<u32>(handle);
    return 0;
  };
  t.c.ebp = 1;
  run(Dos::game_cd_present);
  EXPECT_EQ(t.c.eax, 1u);
  EXPECT_EQ(closed, 7u);
  t.c.ebp = 0;
  closed = 0;
  run(Dos::game_cd_present);
  EXPECT_EQ(t.c.eax, 0u);
  // After a failed open there is no handle, so close must not be called and the counter stays 0.
  EXPECT_EQ(closed, 0u);
}

}  // namespace
}  // namespace kolv::testing
