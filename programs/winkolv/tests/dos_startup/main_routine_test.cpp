/*
 * Runs the guest's main routine, and apart from it the way out and the help printer, and checks
 * what they print, call, store and quit with. The first fixture writes the data the routine reads
 * into guest memory and replaces its callees by stubs. A test sets the stubs' answers or guest
 * variables, passes a command tail to run_main, then reads the harness's call log and guest
 * memory. Guest memory lasts through several runs of one test while forget_calls empties the log,
 * so a loop calls it before each run and sets again whatever the case depends on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/guest_strings.h"
#include "layout/layout.h"  // before the release table
#include "../data_files/release_table.h"
#include "dos_library/program_calls.h"
#include "guest_harness.h"
#include "host/dos/dos_state.h"

namespace kolv {
namespace {

using D = Dos;
using recomp::rd32;
using recomp::wr32;
using recomp::testing::GuestHarness;
namespace kept = recomp::testing::kept_registers;

// Differs from 0, the code of the early exits, so the quit code tells whether the session ran and
// its result was passed on.
constexpr u32 session_result = 0x2A;

// The main routine over a synthetic program segment prefix and environment,
// with the option keywords, the environment name and the jump tables of the
// game file written by the test, and every callee a stub.
class DosMainRoutineTest : public ::testing::Test {
 protected:
  DosMainRoutineTest() {
    t.machine.dos.selectors[recomp::psp_selector] = recomp::psp_address;
    t.machine.dos.selectors[recomp::environment_selector] = recomp::environment_address;
    // The word at 0x2C of a program segment prefix names the environment block, so the routine can
    // find the strings below from the prefix alone.
    recomp::wr16(t.c, recomp::psp_address + 0x2C, recomp::environment_selector);
    recomp::write_guest_string(t.c, recomp::environment_address, "PATH=C:\\");
    // The first string takes 8 characters and its zero, so this one starts at 9. It takes 10 bytes
    // in turn, and the empty string at 19 ends the environment.
    recomp::write_guest_string(t.c, recomp::environment_address + 9, "KOLV=FAST");
    recomp::wr8(t.c, recomp::environment_address + 19, 0);
    recomp::write_guest_string(t.c, D::environment_name, "KOLV");  // four letters fit before the keywords
    // DOS function 0x62, chosen in AH, returns the prefix in BX. Only the low half of EBX is
    // written; other functions change nothing here.
    t.interrupt(0x21, {.body = [](CpuState& c) {
                         if (((c.eax >> 8) & 0xFF) == 0x62) recomp::set_low16(c.ebx, recomp::psp_selector);
                       },
                       .kept = kept::all});
    const std::pair<u32, const char*> keywords[] = {
        {D::memory_option_keyword, "/MEM"}, {D::com4_option_keyword, "/COM4"}, {D::svga_option_keyword, "/SVGA"},
        {D::option_four_keyword, "/NOSND"}, {D::vga_option_keyword, "/VGA"}, {D::version_option_keyword, "/VER"},
        {D::help_option_keyword, "/HELP"}};
    for (const auto& [at, keyword] : keywords) recomp::write_guest_string(t.c, at, keyword);
    const u32 start_tables[] = {D::start_message_table_1, D::start_message_table_2, D::start_message_table_3,
                                D::start_message_table_4, D::start_message_table_5};
    const u32 start_blocks[][2] = {{D::start_message_block_1_0, D::start_message_block_1_1},
                                   {D::start_message_block_2_0, D::start_message_block_2_1},
                                   {D::start_message_block_3_0, D::start_message_block_3_1},
                                   {D::start_message_block_4_0, D::start_message_block_4_1},
                                   {D::start_message_block_5_0, D::start_message_block_5_1}};
    // The outer index is the language less one, the inner one the display choice: language 2 with
    // SVGA takes entry 1 of the second table. Entries are four bytes wide.
    for (u32 l = 0; l < 5; ++l)
      for (u32 i = 0; i < 2; ++i) wr32(t.c, start_tables[l] + 4 * i, start_blocks[l][i]);
    const u32 exit_blocks[] = {D::exit_report_block_1, D::exit_report_block_2, D::exit_report_block_3,
                               D::exit_report_block_4, D::exit_report_block_5};
    for (u32 l = 0; l < 5; ++l) wr32(t.c, D::exit_report_table + 4 * l, exit_blocks[l]);

    // The stub reads the fixture's field when it is called, so a test can change language between
    // two runs without stubbing again. The Windows and VESA stubs work the same way.
    t.stub(D::select_language_from_command_line.address,
           {.body = [this](CpuState& c) { put(c, D::language_number, language); }, .kept = kept::none});
    t.stub(D::probe_windows_version.address,
           {.body = [this](CpuState& c) { c.eax = windows_version; }, .kept = kept::none});
    t.stub(D::release_time_slice.address, {.kept = kept::none});
    t.stub(D::install_fault_handlers.address, {.kept = kept::none});
    t.stub(D::record_game_folder.address, {.kept = kept::none});
    t.stub(D::enter_game_folder.address, {.kept = kept::none});
    t.stub(D::set_text_video_mode.address, {.kept = kept::none});
    t.stub(D::query_vesa_version.address, {.body = [this](CpuState& c) { c.eax = vesa; }, .kept = kept::none});
    t.stub(D::print_start_help.address, {.kept = kept::none});
    t.stub(D::game_session_dos.address, {.body = [](CpuState& c) { c.eax = session_result; }, .kept = kept::none});
    t.stub(D::printf.address, {.kept = kept::all & ~kept::eax});
    t.stub(D::quit_to_dos.address, {.kept = kept::none});
  }

  // Builds the tail as DOS leaves it: the length at 0x80, then the text with its leading blank and
  // a carriage return that the length does not count. "/VER" gives length 5; an empty tail gives
  // length 0 and the carriage return alone.
  void command_line(const std::string& tail) {
    const std::string with_blank = tail.empty() ? "" : " " + tail;
    recomp::wr8(t.c, recomp::psp_address + 0x80, static_cast<u8>(with_blank.size()));
    recomp::write_guest_string(t.c, recomp::psp_address + 0x81, with_blank + "\r");
  }

  // Runs the main routine; it ends in `quit_to_dos`, whose stub returns.
  void run_main(const std::string& tail) {
    command_line(tail);
    t.run(D::dos_program_main.address);
  }

  // The formats of the prints, in order.
  std::vector<u32> printed() const {
    // The first argument is the guest address of the format, so tests compare addresses and never
    // the text.
    std::vector<u32> out;
    for (const auto& call : t.calls())
      if (call.address == D::printf.address) out.push_back(call.arguments[0]);
    return out;
  }
  // Returns null if the routine was not called. The pointer leads into the harness's log, so it
  // must be used before the next run or forget_calls.
  const recomp::testing::StubCall* last_call_of(u32 address) const {
    const recomp::testing::StubCall* found = nullptr;
    for (const auto& call : t.calls())
      if (call.address == address) found = &call;
    return found;
  }
  // The code is EAX on entry to the stub. 0xDEAD stands for a run that never got there, so it
  // cannot pass for exit code 0.
  u32 quit_code() const {
    const auto* quit = last_call_of(D::quit_to_dos.address);
    return quit ? quit->eax : 0xDEADu;
  }
  // Interrupt numbers lie below 0x100 and stay out of the list; the prints are left to printed().
  std::vector<u32> routine_calls() const {
    std::vector<u32> out;
    for (const u32 a : t.called_addresses())
      if (a >= 0x100 && a != D::printf.address) out.push_back(a);
    return out;
  }

  // Must stay declared before release, whose initializer uses it. Both exist before the
  // constructor's body writes to guest memory.
  GuestHarness t;
  testing::InstalledRelease release{t, true};
  u8 language = 1;
  u32 windows_version = 0;
  u32 vesa = 0;
};

// An empty tail still goes through the whole start-up; only then does the help take the place of
// the session. The full list also fixes the order of the calls.
TEST_F(DosMainRoutineTest, EmptyCommandLineShowsTheHelpAfterTheStartUpOrder) {
  run_main("");
  EXPECT_EQ(routine_calls(),
            (std::vector<u32>{D::select_language_from_command_line.address, D::probe_windows_version.address,
                              D::release_time_slice.address, D::install_fault_handlers.address,
                              D::record_game_folder.address, D::enter_game_folder.address,
                              D::set_text_video_mode.address, D::query_vesa_version.address,
                              D::print_start_help.address, D::quit_to_dos.address}));
  EXPECT_EQ(quit_code(), 0u);
  EXPECT_TRUE(printed().empty());
  // The stored pointer leads to the text behind "KOLV=", not to the start of the variable.
  EXPECT_EQ(recomp::read_guest_string(t.c, get(t.c, D::environment_value)), "FAST");
  EXPECT_EQ(get(t.c, D::newer_windows_flag), 0u);
}

// The refusal comes straight after the probe: no fault handlers, no folder change, no video mode.
// With /SVGA on the line, the help for an empty tail cannot be what ends the run.
TEST_F(DosMainRoutineTest, OldWindowsHostIsRefusedBeforeAnythingElse) {
  windows_version = 0x200;
  run_main("/SVGA");
  EXPECT_EQ(printed(), (std::vector<u32>{D::old_windows_message}));
  EXPECT_EQ(routine_calls(), (std::vector<u32>{D::select_language_from_command_line.address,
                                               D::probe_windows_version.address, D::quit_to_dos.address}));
  EXPECT_EQ(quit_code(), 0u);
  // The routine leaves through quit_to_dos and not by a return to its caller, so 52 bytes of stack
  // are still in use. A print argument left behind would make it 56.
  EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer - 4 - 24 - 24);  // the print's argument removed
}

TEST_F(DosMainRoutineTest, WindowsMajorVersionSetsTheNewerFlagFromFourOn) {
  // The major version is the upper half: 0x3000A gives 3 and flag 0. That case follows one that
  // set the flag, so the routine has to clear it and not merely leave it alone.
  for (const auto& [version, flag] : {std::pair{0x40000u, 1u}, std::pair{0x3000Au, 0u}, std::pair{0x50000u, 1u}}) {
    t.forget_calls();
    windows_version = version;
    run_main("/VER");
    EXPECT_EQ(get(t.c, D::newer_windows_flag), flag) << std::hex << version;
    EXPECT_EQ(get(t.c, D::windows_version), version >> 16);
  }
}

// Each character counts as its code less 48, without a check for digits. "/MEM64 /SVGA" takes '6',
// '4' and the blank: 64 * 10 + (32 - 48) = 624. The request is the number times 10240, and the
// lower-case line shows that the search ignores case.
TEST_F(DosMainRoutineTest, MemoryOptionTakesUpToThreeCharactersAfterItsKeyword) {
  struct Case {
    const char* line;
    u32 n;
  };
  // Only a zero byte ends the number: a keyword at the very end reads its
  // zero as a digit too (the buffer's next byte is still 0 in the first run).
  for (const Case& k : {Case{"/MEM", static_cast<u32>(-48)}, Case{"/MEM7", 7}, Case{"/MEM64 /SVGA", 624},
                        Case{"/MEM128", 128}, Case{"/mem32", 32}}) {
    t.forget_calls();
    // A value that no case expects, so a number left unparsed shows up.
    put(t.c, D::option_number, 0xBAD);
    run_main(k.line);
    EXPECT_EQ(get(t.c, D::option_number), k.n) << k.line;
    EXPECT_EQ(get(t.c, D::game_memory_request), k.n * 10240) << k.line;
    EXPECT_EQ(quit_code(), session_result) << k.line;
  }
  t.forget_calls();
  put(t.c, D::option_number, 0xBAD);
  // Without the keyword the request becomes 0, while the number keeps its old value.
  run_main("/SVGA");
  EXPECT_EQ(get(t.c, D::game_memory_request), 0u);
  EXPECT_EQ(get(t.c, D::option_number), 0xBADu);
  EXPECT_EQ(get(t.c, D::option_search_result), 0u);  // the last search, for /HELP
}

TEST_F(DosMainRoutineTest, DisplayChoiceFollowsTheVesaVersionAndTheLastDisplayOption) {
  struct Case {
    u32 vesa;
    const char* line;
    u32 choice;
  };
  // "X" is a tail that is not empty and holds no option, so neither the help nor an option
  // interferes. From 0x102 on, VESA alone selects SVGA, but 0x80000102 does not: the compare is
  // signed. With both options given, /VGA wins in either order of typing.
  for (const Case& k : {Case{0x102, "X", 1}, Case{0x101, "X", 0}, Case{0x80000102u, "X", 0}, Case{0, "/SVGA", 1},
                        Case{0x200, "/VGA", 0}, Case{0, "/SVGA /VGA", 0}, Case{0, "/VGA /SVGA", 0}}) {
    t.forget_calls();
    vesa = k.vesa;
    run_main(k.line);
    EXPECT_EQ(get(t.c, D::svga_display_choice), k.choice) << k.line << " " << std::hex << k.vesa;
    EXPECT_EQ(get(t.c, D::vesa_version), k.vesa);
  }
}

TEST_F(DosMainRoutineTest, PortAndSoundOptionsSetTheirValues) {
  // Starts from another value, so 0x2E8 can only come from the option.
  put(t.c, D::fourth_com_port_base, u16{0x2E0});
  run_main("/NOSND /COM4");
  EXPECT_EQ(get(t.c, D::fourth_com_port_base), 0x2E8);
  EXPECT_EQ(get(t.c, D::option_four_flag), 1u);
  t.forget_calls();
  // The flag set by the run before must go back to 0 when the option is missing.
  run_main("/X");
  EXPECT_EQ(get(t.c, D::option_four_flag), 0u);
}

TEST_F(DosMainRoutineTest, VersionOptionWinsOverHelpAndEndsBeforeTheSession) {
  // /HELP is typed first and still loses, so the order on the line does not decide.
  run_main("/HELP /VER");
  const auto* print = last_call_of(D::printf.address);
  ASSERT_NE(print, nullptr);
  EXPECT_EQ(print->arguments[0], D::version_format);
  EXPECT_EQ(print->arguments[1], D::version_text);
  EXPECT_EQ(last_call_of(D::print_start_help.address), nullptr);
  EXPECT_EQ(last_call_of(D::game_session_dos.address), nullptr);
  EXPECT_EQ(quit_code(), 0u);

  t.forget_calls();
  run_main("/HELP");
  EXPECT_NE(last_call_of(D::print_start_help.address), nullptr);
  EXPECT_EQ(last_call_of(D::game_session_dos.address), nullptr);
  EXPECT_EQ(quit_code(), 0u);
}

TEST_F(DosMainRoutineTest, StartMessageIsTheLanguagesBlockForTheDisplayChoice) {
  struct Case {
    u8 language;
    const char* line;
    std::vector<u32> formats;
  };
  // Languages 0 and 6 lie outside the five tables: nothing is printed, yet the session runs and
  // its result is the quit code.
  for (const Case& k : {Case{1, "X", {D::start_message_format_1_0}}, Case{2, "/SVGA", {D::start_message_format_2_1}},
                        Case{5, "/SVGA", {D::start_message_format_5_1}}, Case{0, "/SVGA", {}},
                        Case{6, "X", {}}}) {
    t.forget_calls();
    language = k.language;
    // Reason 0 makes the exit report print nothing, which leaves the start message alone in
    // printed().
    put(t.c, D::exit_reason, 0);
    run_main(k.line);
    EXPECT_EQ(printed(), k.formats) << int{k.language};
    EXPECT_EQ(quit_code(), session_result);
  }
}

// Language 1 and display choice 0 select the changed entry. The routine jumps there and pushes no
// return address, so the stub's return leaves the main routine and the session is never reached.
TEST_F(DosMainRoutineTest, StartMessageTableEntryThatIsNoBlockIsJumpedTo) {
  wr32(t.c, D::start_message_table_1, 0x1001234);
  t.stub(0x1001234, {.kept = kept::none});
  run_main("X");
  EXPECT_EQ(t.called_addresses().back(), 0x1001234u);
  EXPECT_EQ(last_call_of(D::game_session_dos.address), nullptr);
}

// The report walks 32 signed words and skips zeros: 0xFFFD at index 2 prints as 0xFFFFFFFD. Words
// 6 and 7 have formats of their own that take only the value; the others take index and value.
TEST_F(DosMainRoutineTest, TimingReportPrintsEveryNonZeroWordSignExtended) {
  for (u32 i = 0; i < 32; ++i) recomp::wr16(t.c, D::timing_results + 2 * i, 0);
  recomp::wr16(t.c, D::timing_results + 2 * 2, 0xFFFD);
  recomp::wr16(t.c, D::timing_results + 2 * 6, 12);
  recomp::wr16(t.c, D::timing_results + 2 * 7, 0x8000);
  recomp::wr16(t.c, D::timing_results + 2 * 31, 5);
  put(t.c, D::extra_report_flag, u8{1});
  run_main("X");
  std::vector<std::vector<u32>> timing;
  // Takes out the start message and the extra line, which go through the same printf. Three
  // arguments are copied for each print, but the third means nothing for words 6 and 7, so only
  // two are compared there.
  for (const auto& call : t.calls())
    if (call.address == D::printf.address && call.arguments[0] != D::start_message_format_1_0 &&
        call.arguments[0] != D::extra_report_message)
      timing.push_back({call.arguments[0], call.arguments[1], call.arguments[2]});
  ASSERT_GE(timing.size(), 4u);
  EXPECT_EQ(timing[0], (std::vector<u32>{D::timing_format, 2, 0xFFFFFFFDu}));
  EXPECT_EQ(timing[1][0], D::timing_format_six);
  EXPECT_EQ(timing[1][1], 12u);
  EXPECT_EQ(timing[2][0], D::timing_format_seven);
  EXPECT_EQ(timing[2][1], 0xFFFF8000u);
  EXPECT_EQ(timing[3], (std::vector<u32>{D::timing_format, 31, 5}));
  EXPECT_EQ(get(t.c, D::timing_report_index), 32);
  // The extra line follows the second entry of the game folder.
  const auto calls = routine_calls();
  ASSERT_GE(calls.size(), 3u);
  // The last call is quit_to_dos, so the folder is entered again just before it.
  EXPECT_EQ(calls[calls.size() - 2], D::enter_game_folder.address);
  EXPECT_EQ(printed().back(), D::extra_report_message);
}

TEST_F(DosMainRoutineTest, ExitReportPrintsOneKindOfMessage) {
  struct Case {
    u8 language;
    u32 code, peak, off, reason;
    std::vector<u32> formats;
    std::vector<u32> arguments;  // 0: the format takes none
  };
  // For reason 3 a code other than 0 goes before the memory peak, and the peak is printed only
  // while memory_report_off is 0. Language 1 adds three lines, and language 3 shares language 1's
  // format. Reasons 0 and 8 print nothing.
  const std::vector<Case> cases = {
      {1, 9, 100, 0, 3, {D::exit_code_format_1}, {9}},
      {1, 0, 100, 0, 3,
       {D::exit_memory_format_1, D::exit_memory_format_1_1, D::exit_memory_format_1_2, D::exit_memory_format_1_3},
       {100, 11, 22, 33}},
      {2, 0, 100, 0, 3, {D::exit_memory_format_2}, {100}},
      {3, 0, 100, 0, 3, {D::exit_memory_format_1}, {100}},
      {1, 0, 100, 1, 3, {}, {}},
      {4, 0, 0, 0, 2, {D::exit_reason_format_1_2}, {0}},
      {5, 0, 0, 0, 6, {D::exit_reason_format_5_6}, {D::data_file_name_buffer}},
      {2, 0, 0, 0, 7, {D::exit_reason_format_2_7}, {0}},
      {1, 0, 0, 0, 8, {}, {}},
      {1, 0, 0, 0, 0, {}, {}},
  };
  // Three different values show which variable goes with which format.
  put(t.c, D::memory_report_first, 11);
  put(t.c, D::memory_report_second, 22);
  put(t.c, D::memory_report_third, 33);
  for (const Case& k : cases) {
    t.forget_calls();
    language = k.language;
    put(t.c, D::exit_report_code, k.code);
    put(t.c, D::memory_report_peak, k.peak);
    put(t.c, D::memory_report_off, k.off);
    put(t.c, D::exit_reason, k.reason);
    run_main("X");
    // Every print after the session is the exit report's (no timing words).
    std::vector<u32> formats, arguments;
    bool after_session = false;
    for (const auto& call : t.calls()) {
      if (call.address == D::game_session_dos.address) after_session = true;
      if (!after_session || call.address != D::printf.address) continue;
      formats.push_back(call.arguments[0]);
      // The position of this print in the report picks its expected argument. Where that is 0 or
      // missing, 0 is recorded in place of whatever lies on the stack. A surplus print still makes
      // the lists differ in length.
      const std::size_t i = arguments.size();
      arguments.push_back(i < k.arguments.size() && k.arguments[i] != 0 ? call.arguments[1] : 0u);
    }
    EXPECT_EQ(formats, k.formats) << "language " << int{k.language} << " reason " << k.reason;
    EXPECT_EQ(arguments, k.arguments) << "language " << int{k.language} << " reason " << k.reason;
    EXPECT_EQ(quit_code(), session_result);
  }
}

// The way out and the start help, run themselves.
class DosMainExitTest : public ::testing::Test {
 protected:
  std::vector<u32> printed() const {
    std::vector<u32> out;
    for (const auto& call : t.calls())
      if (call.address == D::printf.address) out.push_back(call.arguments[0]);
    return out;
  }
  // Nothing is stubbed by this fixture; each test adds the callees of the routine it runs.
  GuestHarness t;
  testing::InstalledRelease release{t, true};
};

// Lets lambdas without captures write to the running test's log. It must be set before any of them
// runs.
std::vector<u32>* clean_up_log = nullptr;

TEST_F(DosMainExitTest, QuitToDosReleasesTheSvgaBufferCleansUpAndExitsWithTheCode) {
  std::vector<u32> seen;
  clean_up_log = &seen;
  // Compiled routines keep every register but EAX.
  t.stub(D::release_svga_buffer.address,
         {.body = [](CpuState&) { clean_up_log->push_back(D::release_svga_buffer.address); },
          .kept = kept::all & ~kept::eax});
  t.stub(D::exit.address, {.body = [](CpuState&) { clean_up_log->push_back(D::exit.address); }, .kept = kept::none});
  auto& calls = dos_library::program_calls();
  // The table of calls is shared beyond this test, so the hook is put back after the run.
  const auto saved = calls.clean_up;
  calls.clean_up = [](CpuState&) { clean_up_log->push_back(1); };
  // Too large for a byte, so a cut to 8 bits would show. The buffer's release does not keep EAX,
  // so the routine has to hold the code elsewhere until exit.
  t.c.eax = 0x107;
  t.run(D::quit_to_dos.address);
  calls.clean_up = saved;
  EXPECT_EQ(seen, (std::vector<u32>{D::release_svga_buffer.address, 1, D::exit.address}));
  EXPECT_EQ(t.calls().back().eax, 0x107u);
}

TEST_F(DosMainExitTest, StartHelpPrintsTheLanguagesTextAndKeepsTheRegisters) {
  t.stub(D::printf.address, {.kept = kept::all & ~kept::eax});
  const u32 blocks[] = {D::start_help_block_1, D::start_help_block_2, D::start_help_block_3, D::start_help_block_4,
                        D::start_help_block_5};
  // Entry 0 belongs to language 1. Languages 0 and 6 have no entry and must print nothing.
  for (u32 l = 0; l < 5; ++l) wr32(t.c, D::start_help_table + 4 * l, blocks[l]);
  for (const auto& [l, formats] :
       {std::pair<u8, std::vector<u32>>{3, {D::start_help_format_3}}, {1, {D::start_help_format_1}}, {0, {}}, {6, {}}}) {
    t.forget_calls();
    put(t.c, D::language_number, l);
    // Gives each register a known value of its own, so the checks below find one that is lost or
    // swapped with another.
    t.poison_registers();
    EXPECT_TRUE(t.run(D::print_start_help.address));
    EXPECT_EQ(printed(), formats) << int{l};
    EXPECT_EQ(t.c.ebx, 0x11110003u);
    EXPECT_EQ(t.c.ecx, 0x11110001u);
    EXPECT_EQ(t.c.edx, 0x11110002u);
    EXPECT_EQ(t.c.esi, 0x11110006u);
    EXPECT_EQ(t.c.edi, 0x11110007u);
    EXPECT_EQ(t.c.ebp, 0x11110005u);
    EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
  }
}

}  // namespace
}  // namespace kolv
