/*
 * Checks the import tables of five small DLLs against one list of names and argument counts. The
 * same rows serve to compare the tables in both directions, to look up each import, and to call
 * each handler on a prepared stack. A row's count must match what its handler pops, or the guest's
 * stack would be off after the call.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/misc/audio_dll.h"
#include "host/misc/comctl32.h"
#include "host/misc/dplayx.h"
#include "host/misc/msvfw32.h"
#include "loader/import_binding.h"
#include "winmm_test_support.h"

namespace recomp {
namespace {

using testing::GuestHarness;

// `pops` counts dword arguments, not bytes, and leaves out the return address. A name such as
// "#17" is an import by ordinal.
struct NameRow {
  const char* dll;
  const char* name;
  unsigned pops;
};

// Every name of the winmm, msvfw32, dplayx, comctl32 and audio.dll tables,
// with the arguments its handler removes.
const NameRow rows[] = {
    {"winmm.dll", "midiOutGetNumDevs", 0},      {"winmm.dll", "midiOutGetDevCapsA", 3},
    {"winmm.dll", "midiOutGetVolume", 2},       {"winmm.dll", "midiOutSetVolume", 2},
    {"winmm.dll", "midiOutPrepareHeader", 3},   {"winmm.dll", "midiOutUnprepareHeader", 3},
    {"winmm.dll", "midiOutReset", 1},           {"winmm.dll", "midiStreamOpen", 6},
    {"winmm.dll", "midiStreamClose", 1},        {"winmm.dll", "midiStreamOut", 3},
    {"winmm.dll", "midiStreamRestart", 1},      {"winmm.dll", "midiStreamPause", 1},
    {"winmm.dll", "midiStreamStop", 1},         {"winmm.dll", "midiStreamProperty", 3},
    {"winmm.dll", "timeSetEvent", 5},           {"winmm.dll", "timeKillEvent", 1},
    {"msvfw32.dll", "DrawDibOpen", 0},          {"msvfw32.dll", "DrawDibClose", 1},
    {"msvfw32.dll", "DrawDibBegin", 8},         {"msvfw32.dll", "DrawDibDraw", 13},
    {"dplayx.dll", "#1", 3},                    {"dplayx.dll", "#2", 2},
    {"dplayx.dll", "#4", 5},                    {"comctl32.dll", "#17", 0},
    {"comctl32.dll", "ImageList_Create", 5},    {"comctl32.dll", "ImageList_ReplaceIcon", 3},
    {"audio.dll", "mciGetErrorStringA", 3},
};

TEST(SmallDllNames, TheTablesHoldExactlyTheseNames) {
  std::set<std::string> expected, listed;
  for (const NameRow& row : rows) expected.insert(std::string(row.dll) + "!" + row.name);
  const auto list = [&](const char* dll, std::span<const std::string_view> names) {
    for (std::string_view name : names) listed.insert(std::string(dll) + "!" + std::string(name));
  };
  list("winmm.dll", winmm_function_names());
  list("msvfw32.dll", msvfw32_function_names());
  list("dplayx.dll", dplayx_function_names());
  list("comctl32.dll", comctl32_function_names());
  list("audio.dll", audio_dll_function_names());
  // Sets merge duplicates, so the comparison below would miss a name listed twice; the count
  // catches that for winmm.
  EXPECT_EQ(winmm_function_names().size(), 16u);
  EXPECT_EQ(listed, expected);
  for (const NameRow& row : rows)
    EXPECT_NE(bind_import(row.dll, row.name), nullptr) << row.dll << "!" << row.name;
}

TEST(SmallDllNames, NamesMatchExactly) {
  // Other case, a trailing space, a decorated form, a bare prefix, the empty string and an ordinal
  // must all fail to match.
  for (const char* near_miss : {"timesetevent", "timeSetEvent ", "_timeSetEvent@20", "midiStream", "", "#1"})
    EXPECT_EQ(match_winmm_name(near_miss), nullptr) << near_miss;
  // Ordinals are compared as text: "#01" and "1" don't stand for "#1".
  for (const char* near_miss : {"#3", "#01", "1", "DirectPlayLobbyCreateA"})
    EXPECT_EQ(match_dplayx_name(near_miss), nullptr) << near_miss;
  EXPECT_EQ(match_comctl32_name("InitCommonControls"), nullptr);
  EXPECT_EQ(match_msvfw32_name("drawdibdraw"), nullptr);
  EXPECT_EQ(match_audio_dll_name("mciGetErrorStringW"), nullptr);
  // Each table answers for its own DLL only.
  EXPECT_EQ(bind_import("msvfw32.dll", "timeSetEvent"), nullptr);
  EXPECT_EQ(bind_import("winmm.dll", "mciGetErrorStringA"), nullptr);
}

// Each handler, given zero arguments, removes exactly its arguments and the
// return address, keeps the return address in `return_check` and leaves the
// stack words above its arguments alone.
TEST(SmallDllNames, EveryHandlerRemovesItsArguments) {
  // Declared outside the loop, so it is destroyed only after the last row's machine has gone.
  testing::IdleTickerAfterTest idle_ticker;
  for (const NameRow& row : rows) {
    SCOPED_TRACE(std::string(row.dll) + "!" + row.name);
    const HostFunction handler = bind_import(row.dll, row.name);
    ASSERT_NE(handler, nullptr);

    // A new machine for each row keeps what one handler leaves behind, such as an open stream,
    // from affecting the next.
    GuestHarness t;
    t.machine.midi_stream.synthesiser = testing::recording_synthesiser(std::make_shared<testing::SynthLog>());
    constexpr unsigned words_above = 12;
    // The stack grows down, so the highest number is pushed first and word 0 ends up right above
    // the arguments.
    for (unsigned i = words_above; i-- > 0;) push32(t.c, 0x5EED0000u + i);
    for (unsigned i = 0; i < row.pops; ++i) push32(t.c, 0);
    push32(t.c, testing::import_return_address);
    const u32 esp = t.c.esp;

    handler(t.c);

    // With 13 arguments, as for DrawDibDraw, esp must rise by 4 + 52 = 56 bytes.
    EXPECT_EQ(t.c.esp, esp + 4 + 4 * row.pops);
    EXPECT_EQ(t.c.return_check, testing::import_return_address);
    for (unsigned i = 0; i < words_above; ++i)
      EXPECT_EQ(rd32(t.c, esp + 4 + 4 * (row.pops + i)), 0x5EED0000u + i) << "word " << i;
  }
}

}  // namespace
}  // namespace recomp
