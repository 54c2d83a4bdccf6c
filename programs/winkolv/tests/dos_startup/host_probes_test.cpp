// The host probes, the time slice, the special dates and the program launch.
#include <string>
#include <vector>

#include "cpu/guest_strings.h"
#include "host/dos/dos_state.h"
#include "platform_layer_fixture.h"

namespace kolv::testing {
namespace {

class HostProbesDosTest : public DosPlatformLayerTest {
 protected:
  // The multiplex answer in AX and the DOS version the DOS call gives.
  u32 multiplex_ax = 0;
  static inline u32 dos_version_ax = 0;
  static inline u32 dos_calls = 0;
  static u32 scripted_dos_call(CpuState& c, u32 in, u32 out) {
    ++dos_calls;
    // The shift binds tighter than the mask, so this is AH of the request: 30h, the DOS function
    // that gets the version.
    EXPECT_EQ(rd32(c, in + block::eax) >> 8 & 0xFF, 0x30u);
    wr32(c, out + block::eax, dos_version_ax);
    return dos_version_ax;
  }
  void script_multiplex() {
    stub(Dos::int386, {.body =
                           [this](CpuState& c) {
                             // The recorded call holds the interrupt number in EAX and the
                             // addresses of the request and answer blocks in EDX and EBX.
                             const StubCall& k = t.calls().back();
                             requests.push_back({k.eax, rd32(c, k.edx), 0, 0, 0, 0, 0});
                             // Both addresses are the same block, so the answer overwrites the
                             // request. That is why the request is logged before the answer is
                             // written.
                             EXPECT_EQ(k.edx, k.ebx);
                             wr32(c, k.ebx + block::eax, multiplex_ax);
                             c.eax = multiplex_ax;
                           },
                       .kept = kept::ecx | kept::esi | kept::edi | kept::ebp});
  }
};

TEST_F(HostProbesDosTest, WindowsVersionProbe) {
  struct Case {
    u32 multiplex_ax, dos_ax, result;
    bool asks_dos;
  };
  // AL is the major and AH the minor version. AL 00h or 80h means no enhanced-mode Windows and
  // leads to the DOS question, where major 20 is returned as 20 and major 7 gives 0. AL 01h or FFh
  // gives 200h. Otherwise the major goes to the high word and the minor to the low: 0A03h becomes
  // 3000Ah.
  const Case cases[] = {
      {0x0080, 0x1E14, 20, true},   // no enhanced-mode Windows, DOS 20.30
      {0x0000, 0x0A07, 0, true},    // DOS 7.10
      {0x0004, 0, 0x40000, false},  // Windows 4.00
      {0x0A03, 0, 0x3000A, false},  // Windows 3.10
      {0x12FF, 0, 0x200, false},    // Windows/386 2, whatever AH holds
      {0x0001, 0, 0x200, false},
  };
  PlatformLayerSlotSwap swap(dos_library::system_calls().dos_call, &scripted_dos_call);
  script_multiplex();
  for (const Case& k : cases) {
    multiplex_ax = k.multiplex_ax;
    dos_version_ax = k.dos_ax;
    // The count is static and would otherwise add up over the cases and over other tests.
    dos_calls = 0;
    requests.clear();
    // A different value in each register, so that two registers restored the wrong way round are
    // noticed as well as a lost one.
    t.c.ebx = 0xB0, t.c.ecx = 0xC0, t.c.edx = 0xD0, t.c.esi = 0x50, t.c.edi = 0xD1, t.c.ebp = 0xB9;
    run(Dos::probe_windows_version);
    EXPECT_EQ(t.c.eax, k.result) << std::hex << k.multiplex_ax;
    EXPECT_EQ(dos_calls, k.asks_dos ? 1u : 0u);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].vector, 0x2Fu);
    // 1600h is the multiplex function that checks for enhanced-mode Windows.
    EXPECT_EQ(requests[0].eax, 0x1600u);
    EXPECT_EQ(t.c.ebx, 0xB0u);
    EXPECT_EQ(t.c.ecx, 0xC0u);
    EXPECT_EQ(t.c.edx, 0xD0u);
    EXPECT_EQ(t.c.esi, 0x50u);
    EXPECT_EQ(t.c.edi, 0xD1u);
    EXPECT_EQ(t.c.ebp, 0xB9u);
  }
}

TEST_F(HostProbesDosTest, UnderTheRuntimeTheProbeFindsNoWindows) {
  serve_library_interrupts();
  run(Dos::probe_windows_version);
  // The runtime reports DOS 7.10 (see the last test), for which the table above also expects 0.
  EXPECT_EQ(t.c.eax, 0u);
}

TEST_F(HostProbesDosTest, TimeSliceOnlyWhenTheFlagIsExactlyOne) {
  script_multiplex();
  multiplex_ax = 0x1280;
  // 2 and FFFFFFFFh would pass a plain test for nonzero; the routine must compare with 1. Without
  // a request EAX has to come back untouched.
  for (const u32 flag : {0u, 2u, 0xFFFFFFFFu}) {
    put(t.c, Dos::newer_windows_flag, flag);
    t.c.eax = 0x12345678;
    run(Dos::release_time_slice);
    EXPECT_EQ(t.c.eax, 0x12345678u) << flag;
  }
  EXPECT_TRUE(requests.empty());
  put(t.c, Dos::newer_windows_flag, 1);
  run(Dos::release_time_slice);
  // Only AL of the answer is returned: 1280h comes back as 80h.
  EXPECT_EQ(t.c.eax, 0x80u);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].eax, 0x1680u);
}

TEST_F(HostProbesDosTest, EndCriticalSectionReturnsTheInterruptResult) {
  script_multiplex();
  multiplex_ax = 0x4242;
  run(Dos::end_critical_section_dos);
  // Here the whole AX is returned, unlike the time slice, which keeps only AL.
  EXPECT_EQ(t.c.eax, 0x4242u);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].eax, 0x1682u);
}

// Stands in for the DOS date. Day and month are bytes and the year is a word; the year is fixed
// because the cases vary only day and month.
struct ScriptedDate {
  static inline u32 day = 0, month = 0;
  static void fill(CpuState& c, u32 b) {
    wr8(c, b + dos_library::date_block::day, day);
    wr8(c, b + dos_library::date_block::month, month);
    recomp::wr16(c, b + dos_library::date_block::year, 1997);
  }
};

TEST_F(HostProbesDosTest, SpecialDates) {
  PlatformLayerSlotSwap swap(dos_library::system_calls().get_date, &ScriptedDate::fill);
  struct Case {
    u32 day, month, code;
  };
  // The first three are the special days. The others are near misses: 31.12 and 25.11 match in one
  // part only, and 12.25 and 4.1 would match if day and month were read the wrong way round.
  const Case cases[] = {{25, 12, 1}, {17, 9, 2}, {1, 4, 3}, {31, 12, 0}, {25, 11, 0}, {12, 25, 0}, {4, 1, 0}};
  for (const Case& k : cases) {
    ScriptedDate::day = k.day, ScriptedDate::month = k.month;
    // Starts at all ones so that a code of 0 must have been written by the routine.
    t.c.eax = 0xFFFFFFFF;
    t.c.ebx = 0xB0, t.c.ecx = 0xC0, t.c.edx = 0xD0;
    run(Dos::special_date_code);
    EXPECT_EQ(t.c.eax, k.code) << k.day << "." << k.month;
    EXPECT_EQ(t.c.ebx, 0xB0u);
    EXPECT_EQ(t.c.ecx, 0xC0u);
    EXPECT_EQ(t.c.edx, 0xD0u);
  }
}

// A spawn stand-in that keeps the call's stack arguments.
struct RecordedSpawn {
  static inline std::vector<std::vector<std::string>> calls;
  static inline std::vector<u32> modes;
  static inline recomp::i32 result = 0;
  // The arguments start with the mode, followed by the address of the path and the addresses of
  // the program's arguments, ended by a 0. The path and the arguments go into one list, so a plain
  // launch gives the program name twice.
  static recomp::i32 record(CpuState& c, u32 arguments) {
    modes.push_back(rd32(c, arguments));
    std::vector<std::string> texts;
    // The limit of eight texts ends the walk if the list has no closing 0.
    for (u32 at = arguments + 4; rd32(c, at) != 0 && texts.size() < 8; at += 4)
      texts.push_back(recomp::read_guest_string(c, rd32(c, at)));
    calls.push_back(texts);
    return result;
  }
  // Clears the records of earlier tests but not result, which a test sets itself when it depends
  // on it.
  RecordedSpawn() {
    calls.clear();
    modes.clear();
  }
};

TEST_F(HostProbesDosTest, ProgramLaunches) {
  RecordedSpawn spawned;
  PlatformLayerSlotSwap plain(dos_library::system_calls().spawn, &RecordedSpawn::record);
  PlatformLayerSlotSwap on_path(dos_library::system_calls().spawn_on_path, &RecordedSpawn::record);
  constexpr u32 name = 0x1200000;
  recomp::write_guest_string(t.c, name, "SETUP.EXE");
  recomp::write_guest_string(t.c, Dos::program_argument_text, "/CONFIG");

  RecordedSpawn::result = -1;
  // This routine takes the program name in EDX; the one that enters the game folder first takes it
  // in EAX.
  t.c.edx = name;
  run(Dos::run_program_dos);
  EXPECT_EQ(t.c.eax, 0xFFFFFFFFu);
  ASSERT_EQ(RecordedSpawn::calls.size(), 1u);
  EXPECT_EQ(RecordedSpawn::modes[0], 0u);
  EXPECT_EQ(RecordedSpawn::calls[0], (std::vector<std::string>{"SETUP.EXE", "SETUP.EXE"}));

  // The game folder is entered first, even when that fails.
  stub(Dos::enter_game_folder, {.body = [](CpuState& c) { c.eax = 1; }, .kept = kept::none});
  RecordedSpawn::result = 3;
  t.c.eax = name;
  t.c.ebx = 0xB0, t.c.ecx = 0xC0, t.c.edx = 0xD0, t.c.esi = 0x50, t.c.edi = 0xD1, t.c.ebp = 0xB9;
  const std::size_t before = t.calls().size();
  run(Dos::run_program_in_game_folder_dos);
  // The one new stub call is the folder change. The launch goes through a slot and isn't counted
  // here.
  EXPECT_EQ(t.calls().size(), before + 1);
  EXPECT_EQ(t.c.eax, 3u);
  EXPECT_EQ(t.c.ebx, 0xB0u);
  EXPECT_EQ(t.c.ecx, 0xC0u);
  EXPECT_EQ(t.c.edx, 0xD0u);
  EXPECT_EQ(t.c.esi, 0x50u);
  EXPECT_EQ(t.c.edi, 0xD1u);
  EXPECT_EQ(t.c.ebp, 0xB9u);
  ASSERT_EQ(RecordedSpawn::calls.size(), 2u);
  // The path, the program name as first argument, and then the fixed argument text.
  EXPECT_EQ(RecordedSpawn::calls[1], (std::vector<std::string>{"SETUP.EXE", "SETUP.EXE", "/CONFIG"}));
}

struct ScriptedEnvironment {
  static inline u32 value = 0;
  // Ignores the name asked for and returns a guest address, or 0 for a variable that isn't set.
  static u32 look_up(CpuState&, u32) { return value; }
};

TEST_F(HostProbesDosTest, ProgramFromTheEnvironment) {
  RecordedSpawn spawned;
  PlatformLayerSlotSwap plain(dos_library::system_calls().spawn, &RecordedSpawn::record);
  PlatformLayerSlotSwap environment(dos_library::system_calls().environment_value, &ScriptedEnvironment::look_up);
  ScriptedEnvironment::value = 0;
  // Any value but 0, so that the 0 afterwards is known to come from the routine.
  t.c.eax = 7;
  run(Dos::run_program_from_environment_dos);
  EXPECT_EQ(t.c.eax, 0u);
  EXPECT_TRUE(RecordedSpawn::calls.empty());

  constexpr u32 value = 0x1200100;
  recomp::write_guest_string(t.c, value, "C:\\TOOLS\\SHOW.EXE");
  ScriptedEnvironment::value = value;
  RecordedSpawn::result = 9;
  run(Dos::run_program_from_environment_dos);
  // The launched program's result, 9 here, is dropped.
  EXPECT_EQ(t.c.eax, 0u);
  ASSERT_EQ(RecordedSpawn::calls.size(), 1u);
  EXPECT_EQ(RecordedSpawn::calls[0], (std::vector<std::string>{"C:\\TOOLS\\SHOW.EXE", "C:\\TOOLS\\SHOW.EXE"}));
}

// The library's own calls over the runtime's DOS services.
TEST_F(HostProbesDosTest, LibraryCallsOverTheRuntime) {
  // The environment as the program's start leaves it.
  const u32 psp = recomp::psp_address;
  // The word at 2Ch of the PSP names the environment. The lookup goes from there through the
  // selector table to the address, so both selectors must be entered.
  recomp::wr16(t.c, psp + 0x2C, recomp::environment_selector);
  t.machine.dos.selectors[recomp::psp_selector] = recomp::psp_address;
  t.machine.dos.selectors[recomp::environment_selector] = recomp::environment_address;
  recomp::write_guest_string(t.c, recomp::environment_address, "COMSPEC=C:\\COMMAND.COM");
  // The first string has 22 characters and a zero, so the next starts at 23. This one has 15 and a
  // zero, which puts the empty string that ends the environment at 39.
  recomp::write_guest_string(t.c, recomp::environment_address + 23, "PATH=C:\\;D:\\BIN");
  wr8(t.c, recomp::environment_address + 39, 0);
  constexpr u32 name = 0x1200000;
  recomp::write_guest_string(t.c, name, "PATH");
  const u32 path = dos_library::system_calls().environment_value(t.c, name);
  ASSERT_NE(path, 0u);
  EXPECT_EQ(recomp::read_guest_string(t.c, path), "C:\\;D:\\BIN");
  recomp::write_guest_string(t.c, name, "PAT");
  // PAT is only the beginning of PATH: the name has to match up to the equals sign.
  EXPECT_EQ(dos_library::system_calls().environment_value(t.c, name), 0u);

  // No program runs under the runtime: -1, the registers kept.
  recomp::write_guest_string(t.c, name, "TOOL.EXE");
  // Builds the layout that RecordedSpawn::record reads: mode, path, one argument and the closing
  // 0. The stack pointer is put back after the calls.
  t.c.esp -= 16;
  wr32(t.c, t.c.esp, 0);
  wr32(t.c, t.c.esp + 4, name);
  wr32(t.c, t.c.esp + 8, name);
  wr32(t.c, t.c.esp + 12, 0);
  t.c.eax = 0xA0, t.c.edx = 0xD0;
  EXPECT_EQ(dos_library::system_calls().spawn(t.c, t.c.esp), -1);
  EXPECT_EQ(dos_library::system_calls().spawn_on_path(t.c, t.c.esp), -1);
  EXPECT_EQ(t.c.eax, 0xA0u);
  EXPECT_EQ(t.c.edx, 0xD0u);
  t.c.esp += 16;

  // The DOS call's block: the version, the registers kept.
  constexpr u32 in = 0x1200200;
  wr32(t.c, in + block::eax, 0x3000);
  t.c.ebx = 0xB0;
  // One block serves as request and answer. 0A07h is major version 7 in AL and minor 10 in AH.
  EXPECT_EQ(dos_library::system_calls().dos_call(t.c, in, in), 0x0A07u);
  EXPECT_EQ(rd32(t.c, in + block::carry), 0u);
  EXPECT_EQ(t.c.ebx, 0xB0u);
}

}  // namespace
}  // namespace kolv::testing
