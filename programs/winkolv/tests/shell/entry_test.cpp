/*
 * Follows the game's start from WinMain's single-instance check through language choice, window
 * creation and message loop, and tests the language fallback and the key table on their own.
 * Imports and callees are stubbed with the answers of a normal start; each test changes the one
 * answer it is about and then compares the recorded call order, the globals and the registers.
 * Language numbers come from the system language first and are then settled by which language
 * files exist.
 */
#include <set>

#include "loader/import_binding.h"
#include "shell_fixture.h"

namespace kolv::testing {
namespace {

constexpr u32 instance = 0x400000;

class WinMainTest : public ShellTest {
 protected:
  // Every import and callee of WinMain, answering as a normal start does.
  void stub_start(u32 wait_result = 0, u32 mutex_handle = mutex) {
    // A zero handle stands for a failed creation. A wait result of 0 means that the mutex was
    // obtained, 0x102 that the wait timed out because another copy holds it.
    answer_import(L::import_CreateMutexA, "CreateMutexA", 3, mutex_handle);
    answer_import(L::import_WaitForSingleObject, "WaitForSingleObject", 2, wait_result);
    answer_import(L::import_CloseHandle, "CloseHandle", 1, 1);
    // The stub reads the member when it is called, so a test can change language_id between runs
    // without stubbing again.
    stub_import(L::import_GetSystemDefaultLangID, "GetSystemDefaultLangID", 0,
                [this](CpuState& c) { c.eax = language_id; });
    answer_import(L::import_WaitMessage, "WaitMessage", 0, 1);
    stub(L::open_midi_stream, "open_midi_stream");
    stub(L::build_key_char_table, "build_key_char_table");
    stub(L::close_midi_stream, "close_midi_stream");
    stub(L::free_video_playback, "free_video_playback");
  }
  u32 run_win_main() { return call_stdcall(L::WinMain, {instance, 0, 0x12345, 1}); }

  static constexpr u32 mutex = 0x204;
  u32 language_id = 0x409;
};

TEST_F(WinMainTest, ASecondCopyEndsAtOnce) {
  stub_start(0x102);
  // The display width is set during a normal start, so 77 surviving shows that the second copy
  // left before that step.
  put(t.c, L::display_width, 77);
  EXPECT_EQ(run_win_main(), 0u);
  EXPECT_EQ(trace(), (std::vector<std::string>{"CreateMutexA", "WaitForSingleObject", "CloseHandle"}));
  EXPECT_EQ(calls_to("CloseHandle")[0].arguments[0], mutex);
  EXPECT_EQ(get(t.c, L::display_width), 77u);
  // The mutex is created owned, with a 12-byte SECURITY_ATTRIBUTES record.
  const StubCall create = calls_to("CreateMutexA")[0];
  EXPECT_EQ(create.arguments[1], 1u);
  EXPECT_EQ(create.arguments[2], L::instance_mutex_name);
}

TEST_F(WinMainTest, NoMutexEndsBeforeAnythingElse) {
  stub_start(0, 0);
  EXPECT_EQ(run_win_main(), 0u);
  // With no handle there is nothing to wait for or to close.
  EXPECT_EQ(trace(), (std::vector<std::string>{"CreateMutexA"}));
}

TEST_F(WinMainTest, TheSystemLanguagePicksTheFirstGuessThroughTheGamesTable) {
  // The table's ten entries, for primary languages 7 to 16.
  const u32 entries[10] = {0x412152, 0x412170, 0x412156, 0x41215d, 0x412164,
                           0x41216b, 0x412170, 0x412170, 0x412152, 0x412170};
  struct Case {
    u32 language_id;
    u32 expected;
  };
  // The low bits of the identifier hold the primary language, so 0x409 and 0xC09 are both 9 and
  // give 2. Languages outside 7 to 16, and those whose entry is 0x412170, keep their own number:
  // 0x408 gives 8 and 0x419 gives 25.
  const Case cases[] = {{0x407, 1}, {0x408, 8},  {0x409, 2}, {0x40a, 3},  {0x40b, 4}, {0x40c, 5},
                        {0x40f, 1}, {0x410, 16}, {0x406, 6}, {0x411, 17}, {0xC09, 2}, {0x419, 25}};
  stub_start();
  for (u32 i = 0; i < 10; ++i) wr32(t.c, L::system_language_table + 4 * i, entries[i]);
  // Answering 0 ends the run right after the settings, before choose_language could replace the
  // first guess.
  stub(L::load_settings, "load_settings", [](CpuState& c) { c.eax = 0; });
  for (const Case& k : cases) {
    language_id = k.language_id;
    EXPECT_EQ(run_win_main(), 0u);
    EXPECT_EQ(get(t.c, L::language_number), k.expected & 0xFF) << std::hex << k.language_id;
    EXPECT_EQ(trace().back(), "close_midi_stream");
  }
}

TEST_F(WinMainTest, SetsTheDisplayModeAndOpensTheWindowWithTheChosenLanguage) {
  stub_start();
  for (u32 i = 0; i < 10; ++i) wr32(t.c, L::system_language_table + 4 * i, 0x412170);
  stub(L::load_settings, "load_settings", [](CpuState& c) { c.eax = 1; });
  // Only the low byte of the answer is the language; the filled upper bytes show that they are
  // ignored.
  stub(L::choose_language, "choose_language", [](CpuState& c) { c.eax = 0x7777AA03; });
  // A window that fails to open skips the message loop, so the trace goes straight to
  // close_midi_stream.
  stub(L::start_game_window, "start_game_window", [](CpuState& c) { c.eax = 0; });
  EXPECT_EQ(run_win_main(), 0u);
  EXPECT_EQ(get(t.c, L::display_width), 640u);
  EXPECT_EQ(get(t.c, L::display_height), 480u);
  EXPECT_EQ(get(t.c, L::display_bits_per_pixel), 8u);
  EXPECT_EQ(get(t.c, L::instance_handle), instance);
  EXPECT_EQ(get(t.c, L::chosen_language), 3);
  EXPECT_EQ(get(t.c, L::language_number), 3);
  EXPECT_EQ(calls_to("start_game_window")[0].arguments[0], instance);
  EXPECT_EQ(trace(), (std::vector<std::string>{"CreateMutexA", "WaitForSingleObject", "open_midi_stream",
                                               "GetSystemDefaultLangID", "build_key_char_table", "load_settings",
                                               "choose_language", "start_game_window", "close_midi_stream"}));
}

TEST_F(WinMainTest, LoopsUntilTheRunStateIsQuitWhateverThePumpAnswers) {
  stub_start();
  for (u32 i = 0; i < 10; ++i) wr32(t.c, L::system_language_table + 4 * i, 0x412170);
  stub(L::load_settings, "load_settings", [](CpuState& c) { c.eax = 1; });
  stub(L::choose_language, "choose_language", [](CpuState& c) { c.eax = 1; });
  stub(L::start_game_window, "start_game_window", [](CpuState& c) { c.eax = 1; });
  int pumps = 0;
  stub(L::pump_one_message, "pump_one_message", [&](CpuState& c) {
    // The pump gives the same answer each time, so the run state set on the third pass is the only
    // thing that can end the loop.
    c.eax = 1;  // WM_QUIT taken
    if (++pumps == 3) put(c, L::run_state, 1);
  });
  // Filling the registers first makes the comparison at the end meaningful: the calling convention
  // requires ebx, esi, edi and ebp to survive the call.
  t.poison_registers();
  const auto before = t.c;
  EXPECT_EQ(run_win_main(), 0u);
  const std::vector<std::string> all = trace();
  // Nine calls cover the loop and the shutdown. The state is checked between pump and wait, as no
  // WaitMessage follows the third pump.
  const std::vector<std::string> tail(all.end() - 9, all.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"start_game_window", "pump_one_message", "WaitMessage", "pump_one_message",
                                            "WaitMessage", "pump_one_message", "free_video_playback",
                                            "close_midi_stream", "CloseHandle"}));
  EXPECT_EQ(calls_to("CloseHandle")[0].arguments[0], mutex);
  EXPECT_EQ(t.c.ebx, before.ebx);
  EXPECT_EQ(t.c.esi, before.esi);
  EXPECT_EQ(t.c.edi, before.edi);
  EXPECT_EQ(t.c.ebp, before.ebp);
}

// fopen is replaced by a lookup in the set of existing paths, so a test states which language
// files are present and reads from opened which ones were tried, and in what order.
class ChooseLanguageTest : public ShellTest {
 protected:
  ChooseLanguageTest() {
    text(L::first_data_folder, "C:\\GAME\\");
    const u32 labels[5] = {0x411ff9, 0x412000, 0x412007, 0x41200e, 0x412015};
    for (u32 i = 0; i < 5; ++i) wr32(t.c, L::language_file_table + 4 * i, labels[i]);
    for (u32 i = 0; i < 6; ++i) wr32(t.c, L::category_path_table + 4 * i, 0x40cfb7);
    const char* names[5] = {"ONE.LNG", "TWO.LNG", "THREE.LNG", "FOUR.LNG", "FIVE.LNG"};
    const u32 addresses[5] = {L::first_language_file_name, L::second_language_file_name, L::third_language_file_name,
                              L::fourth_language_file_name, L::fifth_language_file_name};
    for (u32 i = 0; i < 5; ++i) text(addresses[i], names[i]);
    stub(L::fopen, "fopen", [this](CpuState& c) {
      const std::string path = recomp::read_guest_string(c, recomp::stack_argument(c, 1));
      opened.push_back(path);
      // Any nonzero value passes for a stream here, since fclose is stubbed too.
      c.eax = existing.count(path) ? 0x20000100u : 0;
    });
    stub(L::fclose, "fclose", [](CpuState& c) { c.eax = 0; });
  }
  std::set<std::string> existing;
  std::vector<std::string> opened;
};

TEST_F(ChooseLanguageTest, KeepsTheFirstGuessWhenItsFileExists) {
  existing = {"C:\\GAME\\TWO.LNG"};
  put(t.c, L::language_number, 2);
  call(L::choose_language);
  EXPECT_EQ(recomp::al(t.c), 2);
  // One open and one close show that a found first guess ends the search and that the probe does
  // not leave its stream open.
  EXPECT_EQ(opened, (std::vector<std::string>{"C:\\GAME\\TWO.LNG"}));
  EXPECT_EQ(calls_to("fclose").size(), 1u);
}

TEST_F(ChooseLanguageTest, FallsBackInTheOrderOneTwoThreeFiveFour) {
  struct Case {
    std::vector<std::string> files;
    u8 expected;
  };
  // In the fallback FIVE.LNG stands for language 4 and FOUR.LNG for 5. With both present the
  // answer is 5, so FOUR.LNG is tried first. With no file at all the answer is 0.
  const Case cases[] = {
      {{"FIVE.LNG"}, 4}, {{"FOUR.LNG"}, 5}, {{"FOUR.LNG", "FIVE.LNG"}, 5}, {{"THREE.LNG", "ONE.LNG"}, 1}, {{}, 0}};
  for (const Case& k : cases) {
    existing.clear();
    for (const std::string& f : k.files) existing.insert("C:\\GAME\\" + f);
    opened.clear();
    // With no first guess the path is not rebuilt before the first try, so the path left by the
    // previous case must be replaced here.
    text(L::data_file_path, "");
    put(t.c, L::language_number, 9);  // outside 1..5: no first guess
    call(L::choose_language);
    EXPECT_EQ(recomp::al(t.c), k.expected);
    EXPECT_EQ(opened.front(), "") << "the first try opens the path as it was";
  }
}

TEST_F(ShellTest, KeyTableTakesTheFirstCharacterOfEachScanCode) {
  t.bind_import(L::import_OemKeyScan, recomp::bind_import("user32.dll", "OemKeyScan"));
  call(L::build_key_char_table);
  // The table is indexed by scan code: 0x1E holds a, 0x0E the backspace character 8. 0x3B belongs
  // to none of the scanned characters and stays 0.
  const std::pair<u32, u8> expected[] = {{0x1E, 'a'}, {0x02, '1'}, {0x0B, '0'}, {0x39, ' '}, {0x0E, 8},
                                         {0x0F, 9},   {0x1C, 13},  {0x34, '.'}, {0x35, '/'}, {0x2B, '\\'},
                                         {0x01, 27},  {0x48, 127}, {0x50, 127}, {0x3B, 0}};
  for (const auto& [scan, character] : expected)
    EXPECT_EQ(rd8(t.c, L::key_char_table + scan), character) << std::hex << scan;
}

TEST_F(ShellTest, FixedKeysStandWhateverTheKeyScanAnswers) {
  // Every character maps to scan code 1; characters past 'z' to none.
  stub_import(L::import_OemKeyScan, "OemKeyScan", 1, [](CpuState& c) {
    const u32 ch = recomp::stack_argument(c, 1);
    // The digit 0 claims scan code 1 and the space 0x48, both fixed keys. Backspace has no key,
    // and the rest land above 255, as a does at 0x1061.
    c.eax = ch == '0' ? 0x00010001u : ch == ' ' ? 0x48 : ch == 8 ? 0xFFFFFFFFu : 0x1000 + ch;
  });
  call(L::build_key_char_table);
  // The fixed values 27 and 127 win over the claims made by the digit 0 and the space.
  EXPECT_EQ(rd8(t.c, L::key_char_table + 1), 27);
  EXPECT_EQ(rd8(t.c, L::key_char_table + 0x48), 127);
  // Ten digits, 26 letters and seven other characters are looked up once each.
  EXPECT_EQ(calls_to("OemKeyScan").size(), 10u + 26u + 7u);
  // Scan codes above 255 change nothing.
  for (u32 i = 2; i < 256; ++i) {
    if (i != 0x48 && i != 0x50) {
      EXPECT_EQ(rd8(t.c, L::key_char_table + i), 0) << i;
    }
  }
}

TEST_F(ShellTest, MapCharToScanCodeKeepsAnEntryOnceSet) {
  // The scan code is in the low word and the shift state in the high word, so 0x0001001E must come
  // back as 0x1E.
  stub_import(L::import_OemKeyScan, "OemKeyScan", 1, [](CpuState& c) { c.eax = 0x0001001E; });
  t.c.ebx = 0x5A5A;
  EXPECT_EQ(call(L::map_char_to_scan_code, {'a'}), 0x1Eu);
  // The capital reaches the same scan code and still gets it as its answer, but the entry already
  // holds the small letter and is not replaced.
  EXPECT_EQ(call(L::map_char_to_scan_code, {'A'}), 0x1Eu);
  EXPECT_EQ(rd8(t.c, L::key_char_table + 0x1E), 'a');
  EXPECT_EQ(t.c.ebx, 0x5A5Au);
}

}  // namespace
}  // namespace kolv::testing
