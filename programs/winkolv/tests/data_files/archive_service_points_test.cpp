// The service points of the archive's loops: the directory walk, the name
// comparison, the skipped entries and the unpacker's literals, reference
// bytes and references.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive_packer.h"
#include "data_files/archive.h"
#include "fake_files.h"
#include "guest_harness.h"
#include "release_table.h"

namespace kolv {
namespace {

using recomp::testing::GuestHarness;
using testing::ArchiveEntry;
using testing::FakeFiles;
using testing::put_bytes;
using testing::put_text;

constexpr u32 archive_name_at = 0x00600000;
constexpr u32 wanted_at = 0x00601000;
constexpr u32 image_at = 0x00610000;
constexpr u32 destination = 0x00700000;

// A packed stream and what unpacking it passes: its literals and the
// lengths of its references (the end marker not counted).
struct Stream {
  std::vector<u8> bytes;
  u32 literals;
  std::vector<u32> references;
  u32 unpacked;
};
const Stream end_only{{0x00, 0x00, 0x00}, 0, {}, 0};
const Stream three_literals{{0xE0, 'x', 'y', 'z', 0x00, 0x00}, 3, {}, 3};
const Stream a_reference{{0xE0, 'x', 'y', 'z', 0x14, 0x00, 0x00, 0x00}, 3, {6}, 9};
const Stream two_references{{0xE0, 'x', 'y', 'z', 0x14, 0x00, 0x12, 0x00, 0x00, 0x00}, 3, {6, 4}, 13};
const Stream two_flag_bytes{{0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x00, 0x00, 0x00}, 8, {}, 8};

struct Case {
  u32 skipped;       // entries before the wanted one, each differing at its first character
  std::string name;  // the wanted entry's name
  const Stream* stream;
  bool length_only;  // ECX = 0: no unpacking
};
const Case cases[] = {
    {0, "X", &three_literals, false},     {0, "XYZ", &three_literals, false}, {1, "XYZ", &a_reference, false},
    {3, "LONGER.DAT", &two_references, false}, {7, "P", &two_flag_bytes, false}, {2, "E", &end_only, false},
    {5, "SIZE", &a_reference, true},
};

// The directory: the skipped entries, the wanted one, one more after it.
std::vector<ArchiveEntry> entries_of(const Case& k) {
  std::vector<ArchiveEntry> entries;
  for (u32 i = 0; i < k.skipped; ++i) entries.push_back({"#" + std::to_string(i), three_literals.bytes, 3});
  entries.push_back({k.name, k.stream->bytes, k.stream->unpacked});
  entries.push_back({"#after", three_literals.bytes, 3});
  return entries;
}

struct Range {
  std::size_t low, high;
};
// The walk passes a point per entry skipped; a mismatch at the first
// character compares no further; the match passes a point per character of
// the name; the unpacker one per literal, per reference and per byte a
// reference copies. Each loop may pass one more where it ends.
Range expected_points(const Case& k) {
  Range r{k.skipped, k.skipped + 1};
  r.high += k.skipped;  // each mismatching comparison
  r.low += k.name.size(), r.high += k.name.size() + 1;
  if (!k.length_only) {
    const Stream& s = *k.stream;
    r.low += s.literals + s.references.size(), r.high += s.literals + s.references.size() + 1;
    for (u32 n : s.references) r.low += n - 1, r.high += n;
  }
  return r;
}

std::string label(const Case& k) {
  return k.name + " after " + std::to_string(k.skipped) + (k.length_only ? ", length only" : "");
}

template <class L>
class ArchiveServicePoints : public ::testing::Test {
 protected:
  ArchiveServicePoints() : files(t, L::is_dos) { put_text(t.c, archive_name_at, "DATA.PAC"); }

  GuestHarness t;
  testing::InstalledRelease installed{t, L::is_dos};
  FakeFiles files;
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(ArchiveServicePoints, Releases);

TYPED_TEST(ArchiveServicePoints, OpeningAnEntryPassesItsWalkComparisonsAndUnpacking) {
  using L = TypeParam;
  for (const Case& k : cases) {
    this->files.add("DATA.PAC", testing::build_archive(entries_of(k)));
    put_text(this->t.c, wanted_at, k.name);
    this->t.c.eax = archive_name_at, this->t.c.ebx = wanted_at, this->t.c.edx = 3;
    this->t.c.ecx = k.length_only ? 0 : destination;
    this->t.count_service_points();
    ASSERT_TRUE(this->t.run(L::archive_open.address)) << label(k);
    this->t.stop_counting_service_points();
    EXPECT_EQ(this->t.c.eax, k.stream->unpacked) << label(k);
    const Range r = expected_points(k);
    EXPECT_GE(this->t.service_points(), r.low) << label(k);
    EXPECT_LE(this->t.service_points(), r.high) << label(k);
    this->t.forget_service_points();
  }
}

TYPED_TEST(ArchiveServicePoints, AnEntryByIndexIsOpenedAfterAPointPerEntrySkipped) {
  using L = TypeParam;
  for (u32 index : {0u, 1u, 4u}) {
    Case k{index, "BYINDEX", &three_literals, true};
    this->files.add("DATA.PAC", testing::build_archive(entries_of(k)));
    this->t.c.eax = archive_name_at, this->t.c.ebx = index, this->t.c.ecx = 0, this->t.c.edx = 3;
    this->t.count_service_points();
    ASSERT_TRUE(this->t.run(L::archive_open.address));
    this->t.stop_counting_service_points();
    EXPECT_EQ(this->t.c.eax, 3u);
    EXPECT_GE(this->t.service_points(), index ? index - 1 : 0) << index;
    EXPECT_LE(this->t.service_points(), index) << index;
    this->t.forget_service_points();
  }
}

TEST(ArchiveServicePointsDos, ReadingAnImagePassesTheSamePoints) {
  for (const Case& k : cases) {
    GuestHarness t;
    testing::install_release(t, true);
    put_bytes(t.c, image_at, testing::build_archive_image(entries_of(k)));
    put_text(t.c, wanted_at, k.name);
    t.c.eax = image_at, t.c.ebx = wanted_at;
    t.c.ecx = k.length_only ? 0 : destination;
    t.count_service_points();
    ASSERT_TRUE(t.run(Dos::archive_read_file.address)) << label(k);
    EXPECT_EQ(t.c.eax, k.stream->unpacked) << label(k);
    const Range r = expected_points(k);
    EXPECT_GE(t.service_points(), r.low) << label(k);
    EXPECT_LE(t.service_points(), r.high) << label(k);
  }
}

TEST(ArchiveServicePointsDos, AnEntryByIndexWalksTheDirectory) {
  // Entry i by its index: i entries stepped over, no name compared.
  for (u32 index : {0u, 1u, 4u}) {
    Case k{index, "BYINDEX", &three_literals, true};
    GuestHarness t;
    testing::install_release(t, true);
    put_bytes(t.c, image_at, testing::build_archive_image(entries_of(k)));
    t.c.eax = image_at, t.c.ebx = index, t.c.ecx = 0;
    t.count_service_points();
    ASSERT_TRUE(t.run(Dos::archive_read_file.address));
    EXPECT_EQ(t.c.eax, 3u);
    EXPECT_GE(t.service_points(), index ? index - 1 : 0) << index;
    EXPECT_LE(t.service_points(), index) << index;
  }
}

}  // namespace
}  // namespace kolv
