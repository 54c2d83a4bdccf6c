/*
 * Checks how a mounted folder is traced back to its disc device. decode_mount_field undoes the
 * octal escapes of one field, mount_table_device finds the line for a folder in a table given as
 * text, and find_mounted_disc_device adds the checks on the real file system. The first two run on
 * fixed strings; the last is given both made-up tables and the system's own.
 */
#include "disc_mounts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "disc_fixture.h"

namespace recomp::testing {
namespace {

namespace fs = std::filesystem;

TEST(MountTableTest, OctalEscapesAreUndone) {
  struct Case {
    const char* field;
    std::string decoded;
  };
  // An escape is a backslash and three octal digits worth at most 255: \134 is 64 + 24 + 4 = 92, a
  // backslash, while \400 would be 256. Whatever doesn't fit the pattern stays as it is, character
  // by character.
  const Case cases[] = {
      {"/media/my\\040cd", "/media/my cd"},
      {"/a\\011b\\012c", "/a\tb\nc"},
      {"/back\\134slash", "/back\\slash"},
      {"/\\377", "/\xFF"},
      {"/not\\400byte", "/not\\400byte"},  // more than one byte
      {"/short\\04", "/short\\04"},
      {"/letters\\0x1", "/letters\\0x1"},
      {"/eight\\089", "/eight\\089"},
      {"trailing\\", "trailing\\"},
      {"\\040\\040", "  "},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_mount_field(c.field), c.decoded) << c.field;
}

TEST(MountTableTest, DeviceOfTheLineForTheFolder) {
  // Two devices are listed for "/media/my cd"; the first of them, /dev/sr0, is the answer. The
  // lines ending in \r\n and the one without a mount point check that odd line ends and missing
  // fields don't upset the search.
  const std::string table =
      "proc /proc proc rw,nosuid 0 0\n"
      "tmpfs /media/my\\040cd tmpfs rw 0 0\n"  // something else mounted there first: passed over
      "/dev/sr0 /media/my\\040cd iso9660 ro,nosuid 0 0\n"
      "/dev/sr1 /media/my\\040cd iso9660 ro 0 0\n"
      "/dev/sdb1 /mnt/usb vfat rw 0 0\r\n"
      "/dev/loop3 /mnt/end\r\n"
      "/dev/nofield\n"
      "\n";
  struct Case {
    const char* folder;
    std::optional<std::string> device;
  };
  const Case cases[] = {
      {"/media/my cd", "/dev/sr0"},
      {"/media/my cd/", "/dev/sr0"},       // compared component by component
      {"/media//my cd/.", "/dev/sr0"},
      {"/media/my", std::nullopt},
      {"/media/my\\040cd", std::nullopt},  // the escape is not the name
      {"/mnt/usb", "/dev/sdb1"},
      {"/mnt/end", "/dev/loop3"},          // the mount point runs to the line's end
      {"/proc", std::nullopt},             // not a device under /dev/
      {"media/my cd", std::nullopt},       // relative is not absolute
      {"/", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(mount_table_device(table, c.folder), c.device) << c.folder;
}

TEST(MountedDiscTest, FoundLineMustBeABlockDeviceHoldingACd) {
  TemporaryFolder folder;
  const fs::path mounted = folder / "my cd";
  fs::create_directory(mounted);
  // The kernel lists mount points with links resolved, so the made-up lines use the canonical
  // path, with each space written as \040 as in a real table.
  const std::string point = fs::canonical(mounted).string();
  std::string escaped;
  for (char c : point) escaped += c == ' ' ? std::string("\\040") : std::string(1, c);

  // The line matches the folder, but /dev/null is a character device and so can't be the disc.
  EXPECT_EQ(find_mounted_disc_device(mounted, "/dev/null " + escaped + " iso9660 ro 0 0\n"), std::nullopt);
  EXPECT_EQ(find_mounted_disc_device(mounted, "/dev/no-such-device " + escaped + " iso9660 ro 0 0\n"), std::nullopt);
  EXPECT_EQ(find_mounted_disc_device(mounted, "tmpfs " + escaped + " tmpfs rw 0 0\n"), std::nullopt);
  EXPECT_EQ(find_mounted_disc_device(folder / "missing", "/dev/null " + escaped + " iso9660 ro 0 0\n"), std::nullopt);
  // The real table: a fresh folder is no mount point.
  EXPECT_EQ(find_mounted_disc_device(mounted), std::nullopt);
  EXPECT_EQ(find_mounted_disc_device(folder / "missing"), std::nullopt);
}

}  // namespace
}  // namespace recomp::testing
