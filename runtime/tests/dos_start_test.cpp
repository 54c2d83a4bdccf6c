// The DOS program's start: the program segment prefix with its command tail,
// the environment, the BIOS data, selectors, registers and the CD drive.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "cpu/guest_memory.h"
#include "cpu/guest_strings.h"
#include "cpu/instructions.h"
#include "guest_harness.h"
#include "host/dos/dos.h"
#include "host/machine_state.h"
#include "loader/loaded_image.h"
#include "scoped_environment.h"

namespace recomp {
namespace {

using testing::GuestHarness;

// The start in a headless run, which opens no window.
void start(CpuState& c, const LoadedImage& image, std::string_view arguments) {
  // Set before the call below, so that the start already finds the setting when it runs.
  testing::ScopedEnvironment headless;
  headless.set("RECOMP_HEADLESS", "1");
  start_dos_program(c, image, "C:\\DRAV.EXE", arguments);
}

// Reads a fixed count instead of stopping at a NUL, so the zero bytes inside the environment block
// can be compared too.
std::string guest_bytes(CpuState& c, u32 address, u32 count) {
  std::string bytes;
  for (u32 i = 0; i < count; ++i) bytes += static_cast<char>(rd8(c, address + i));
  return bytes;
}

TEST(DosStart, TheCdDriveComesFromTheFirstSwitch) {
  struct Case {
    const char* arguments;
    std::optional<u8> drive;
  };
  const Case cases[] = {
      {"/CD:E /ger", 4},
      {"/cd:d", 3},
      {"  /eng\t/CD:F ", 5},
      {"/CD: /CD:G", 6},       // "/CD:" alone is passed over
      {"/CD:1 /CD:G", std::nullopt},  // a switch with no letter ends the search
      {"/CDROM:E", std::nullopt},
      {"", std::nullopt},
  };
  // A new machine for each case, so a drive found by one can't pass for the result of the next.
  // Drives count from A = 0, so E gives 4.
  for (const Case& k : cases) {
    GuestHarness t;
    start(t.c, LoadedImage{}, k.arguments);
    EXPECT_EQ(t.machine.dos_drives.cd_drive, k.drive) << k.arguments;
  }
}

TEST(DosStart, TheProgramSegmentPrefixAndItsTail) {
  GuestHarness t;
  CpuState& c = t.c;
  // Fills 5000h to 52FFh with a non-zero byte first, so the zeros expected below must have been
  // written by the start.
  for (u32 i = 0; i < 0x300; ++i) wr8(c, 0x5000 + i, 0xEE);
  start(c, LoadedImage{}, "/CD:E /ger");
  EXPECT_EQ(rd16(c, 0x5000), 0x20CDu);  // int 20h
  EXPECT_EQ(rd16(c, 0x502C), 0x2Cu);
  EXPECT_EQ(rd8(c, 0x5002), 0u);
  // One space plus the ten characters of the arguments; the closing carriage return isn't counted,
  // which is why the next check reads 12 bytes.
  EXPECT_EQ(rd8(c, 0x5080), 11u);
  EXPECT_EQ(guest_bytes(c, 0x5081, 12), " /CD:E /ger\r");
  EXPECT_EQ(rd8(c, 0x50FF), 0u);

  // The environment: three variables, the end, one string, the program.
  EXPECT_EQ(guest_bytes(c, 0x5200, 0x22F - 0x200),
            std::string("COMSPEC=C:\\COMMAND.COM\0PATH=C:\\\0DOS4G=QUIET\0\0\x01\0", 0x2F));
  // The variables with their NULs take 23 + 9 + 12 bytes, the list's end 1 and the 16-bit string
  // count 2: 47, or 2Fh, so the path begins at 522Fh.
  EXPECT_EQ(read_guest_string(c, 0x522F), "C:\\DRAV.EXE");

  GuestHarness empty;
  start(empty.c, LoadedImage{}, "");
  EXPECT_EQ(rd8(empty.c, 0x5080), 0u);
  EXPECT_EQ(rd8(empty.c, 0x5081), 0x0Du);

  GuestHarness long_one;
  start(long_one.c, LoadedImage{}, std::string(200, 'x'));
  // The tail is cut to 126 characters so that its carriage return still fits: 5081h + 126 is
  // 50FFh, the last byte of the 256-byte prefix.
  EXPECT_EQ(rd8(long_one.c, 0x5080), 126u);
  EXPECT_EQ(rd8(long_one.c, 0x5081 + 126), 0x0Du);
}

TEST(DosStart, MachineRegistersAndDrives) {
  GuestHarness t;
  CpuState& c = t.c;
  LoadedImage image;
  image.initial_esp = 0x1234560;
  image.selectors16 = {{0x40, 0x1020000}};
  c.interrupts_disabled = 0;
  // Taken before the start, this is the index that the import added by it will get; the default
  // vector's offset is checked against it.
  const std::size_t imports = c.imports.size();
  start(c, image, "");

  EXPECT_EQ(rd8(c, 0x449), 3u);
  EXPECT_EQ(rd16(c, 0x44A), 80u);
  EXPECT_EQ(rd16(c, 0x463), 0x3D4u);
  // The BIOS keeps the number of the last text row here, so 24 means 25 rows.
  EXPECT_EQ(rd8(c, 0x484), 24u);

  EXPECT_EQ(selector_base(c, 0x40), 0x1020000u);
  EXPECT_EQ(c.selectors[seg_es], 0x24);
  EXPECT_EQ(c.segment_bases[seg_es], 0x5000u);
  for (const int segment : {seg_cs, seg_ss, seg_ds, seg_fs}) {
    EXPECT_EQ(c.selectors[segment], 0x2B);
    EXPECT_EQ(c.segment_bases[segment], 0u);
  }
  EXPECT_EQ(c.selectors[seg_gs], 0);
  EXPECT_EQ(c.esp, 0x1234560u);
  EXPECT_EQ(t.machine.dos.dta, 0x5080u);

  ASSERT_EQ(c.imports.size(), imports + 1);
  EXPECT_EQ(c.imports.back().name, "dos!previous_handler");
  EXPECT_EQ(t.machine.dos.default_vector_offset, 0xF0000000u + imports);

  EXPECT_TRUE(t.machine.dos_drives.program_running);
  // Counted from A = 0, so 2 is drive C, where the program's path lies.
  EXPECT_EQ(t.machine.dos_drives.current_drive, 2);
  EXPECT_TRUE(t.machine.dos_release_running);
  EXPECT_FALSE(t.machine.video.has_value());  // a headless run has no window
}

TEST(DosStart, TheDiskTransferAreaIsInTheProgramSegmentPrefix) {
  testing::GuestHarness h;
  start(h.c, LoadedImage{}, "");
  h.c.eax = 0x2F00;
  raise_software_interrupt(h.c, 0x21);
  EXPECT_EQ(h.c.ebx, 0x80u);  // 5080h, relative to ES
  EXPECT_EQ(h.c.segment_bases[seg_es], 0x5000u);
  // Function 62h returns the prefix's selector in BX, so the low 16 bits are looked up to get its
  // base.
  h.c.eax = 0x6200;
  raise_software_interrupt(h.c, 0x21);
  EXPECT_EQ(selector_base(h.c, static_cast<u16>(h.c.ebx)), 0x5000u);
}

}  // namespace
}  // namespace recomp
