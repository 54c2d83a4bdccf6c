// The look-up of the drive that holds the game's CD: over the runtime's own
// drive handlers, which answer from the machine's CD label, and over
// stand-ins for a machine with more drives.
#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "cpu/guest_strings.h"
#include "host/kernel32/files/kernel32_file_handlers.h"
#include "program.h"

namespace kolv::testing {
namespace {

using L = Win;

class CdDriveTest : public ReleaseHarness<Win> {
 public:
  // The runtime's handlers for the three imports.
  void use_runtime_drives() {
    t.bind_import(L::import_GetLogicalDrives, &recomp::file_handlers::GetLogicalDrives);
    t.bind_import(L::import_GetDriveTypeA, &recomp::file_handlers::GetDriveTypeA);
    t.bind_import(L::import_GetVolumeInformationA, &recomp::file_handlers::GetVolumeInformationA);
  }
  void run_look_up() {
    put(L::cd_drive_letter, 0);
    run(L::find_cd_drive);
  }
};

const std::string game_label{program_description().cd_volume_label};

TEST_F(CdDriveTest, TheDriveWithTheGamesLabelIsFoundThroughTheRuntimesDrives) {
  struct Case {
    const char* what;
    std::string label;  // the machine's CD label; empty: no CD drive
    u8 letter;
  };
  std::string folded = game_label;
  for (char& ch : folded) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  const Case cases[] = {
      {"the game's CD", game_label, 'D'},
      {"its label in small letters", folded, 'D'},
      {"another CD", "HOLIDAY_PHOTOS", 0},
      {"a label that only begins like it", game_label + "2", 0},
      {"no CD drive", "", 0},
  };
  use_runtime_drives();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    t.machine.cd_volume_label = k.label;
    run_look_up();
    EXPECT_EQ(get(L::cd_drive_letter), k.letter);
  }
}

// A machine with CD drives at D and E and a network drive at F: the game's
// CD is in E. Only CD-ROM drives are asked for their volume, each with its
// root path, and the look-up stops at the first drive that has the CD.
TEST_F(CdDriveTest, OnlyCdRomDrivesAreAskedAndTheFirstWithTheCdWins) {
  std::vector<std::string> typed, asked;
  const auto root = [this](u32 at) { return recomp::read_guest_string(t.c, at); };
  t.stub_import(L::import_GetLogicalDrives, {.body = [](CpuState& c) { c.eax = 0b111101; }});  // A C D E F
  t.stub_import(L::import_GetDriveTypeA, {.body =
                                              [&](CpuState& c) {
                                                const std::string r = root(t.calls().back().arguments[0]);
                                                typed.push_back(r);
                                                c.eax = r == "D:\\" || r == "E:\\" ? 5 : r == "F:\\" ? 4 : 3;
                                              },
                                          .kept = kept_registers::callee_saved,
                                          .popped_bytes = 4});
  t.stub_import(L::import_GetVolumeInformationA,
                {.body =
                     [&](CpuState& c) {
                       const StubCall& call = t.calls().back();
                       const std::string r = root(call.arguments[0]);
                       asked.push_back(r);
                       EXPECT_GT(call.arguments[2], game_label.size());
                       recomp::write_guest_string(c, call.arguments[1], r == "E:\\" ? game_label : "MUSIC");
                       c.eax = 1;
                     },
                 .kept = kept_registers::callee_saved,
                 .popped_bytes = 32});
  t.poison_registers();
  const CpuState before = t.c;
  run_look_up();
  EXPECT_EQ(get(L::cd_drive_letter), 'E');
  EXPECT_EQ(typed, (std::vector<std::string>{"A:\\", "C:\\", "D:\\", "E:\\"}));
  EXPECT_EQ(asked, (std::vector<std::string>{"D:\\", "E:\\"}));
  expect_registers_kept(before, kept_registers::eax | kept_registers::ecx | kept_registers::edx);
}

// A CD-ROM drive whose volume can't be read (no disc in it) is passed over,
// and the byte stays 0 when no drive has the CD.
TEST_F(CdDriveTest, ADriveWithoutADiscIsPassedOver) {
  t.stub_import(L::import_GetLogicalDrives, {.body = [](CpuState& c) { c.eax = 0b1000; }});  // D
  t.stub_import(L::import_GetDriveTypeA,
                {.body = [](CpuState& c) { c.eax = 5; }, .kept = kept_registers::callee_saved, .popped_bytes = 4});
  const u32 volume = t.stub_import(L::import_GetVolumeInformationA, {.body = [](CpuState& c) { c.eax = 0; },
                                                                     .kept = kept_registers::callee_saved,
                                                                     .popped_bytes = 32});
  run_look_up();
  EXPECT_EQ(get(L::cd_drive_letter), 0);
  EXPECT_EQ(t.called_addresses().back(), volume);
}

// The callers' look-up on demand, over the real look-up: the letter comes
// from the runtime's drives once and stays; without the CD the byte stays 0
// and every later call asks again.
TEST_F(CdDriveTest, TheLookUpOnDemandFindsTheDriveOnce) {
  use_runtime_drives();
  t.machine.cd_volume_label = game_label;
  put(L::cd_drive_letter, 0);
  t.poison_registers();
  const CpuState before = t.c;
  run(L::ensure_cd_drive_known);
  expect_registers_kept(before);
  EXPECT_EQ(get(L::cd_drive_letter), 'D');

  t.machine.cd_volume_label.clear();
  put(L::cd_drive_letter, 0);
  run(L::ensure_cd_drive_known);
  EXPECT_EQ(get(L::cd_drive_letter), 0);
}

}  // namespace
}  // namespace kolv::testing
