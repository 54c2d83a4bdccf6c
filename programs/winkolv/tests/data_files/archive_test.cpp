#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive_packer.h"
#include "data_files/archive.h"
#include "fake_files.h"
#include "release_table.h"
#include "guest_harness.h"

namespace kolv {
namespace {

using recomp::rd8;
using recomp::wr8;
using recomp::testing::GuestHarness;
using testing::ArchiveEntry;
using testing::build_archive;
using testing::build_archive_image;
using testing::bytes_of;
using testing::FakeFiles;
using testing::guest_bytes;
using testing::pack_stream;
using testing::packed_entry;
using testing::put_bytes;
using testing::put_text;

constexpr u32 archive_name_at = 0x00600000;
constexpr u32 wanted_at = 0x00601000;
constexpr u32 destination = 0x00700000;
constexpr u32 category = 3;

// The Part's own example: three literals, a reference to position 1 of
// length 6 and the end marker.
const std::vector<u8> xyz_stream = {0xE0, 'x', 'y', 'z', 0x14, 0x00, 0x00, 0x00};

std::vector<u8> text_bytes(u32 size, u32 seed) {
  std::vector<u8> out(size);
  for (u32 i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    // Words from a small alphabet: the packer finds references.
    out[i] = static_cast<u8>("abcdefgh  \n"[(seed >> 16) % 11]);
  }
  return out;
}

template <class L>
class Archive : public ::testing::Test {
 protected:
  Archive() : files(t, L::is_dos) {
    put_text(t.c, archive_name_at, "GAME.DAT");
  }

  // archive_open with EBX = a name of the guest (or an index) and ECX = the
  // destination; checks that every register but EAX comes back.
  u32 open(u32 wanted, u32 to = destination) {
    t.poison_registers();
    t.c.eax = archive_name_at, t.c.edx = category, t.c.ebx = wanted, t.c.ecx = to;
    const recomp::CpuState before = t.c;
    EXPECT_TRUE(t.run(L::archive_open.address));
    EXPECT_EQ(t.c.ebx, before.ebx);
    EXPECT_EQ(t.c.ecx, before.ecx);
    EXPECT_EQ(t.c.edx, before.edx);
    EXPECT_EQ(t.c.esi, before.esi);
    EXPECT_EQ(t.c.edi, before.edi);
    EXPECT_EQ(t.c.ebp, before.ebp);
    EXPECT_EQ(t.c.esp, before.esp);
    EXPECT_EQ(files.open_count(), 0u) << "the archive stays open";
    return t.c.eax;
  }
  u32 open_named(const std::string& name, u32 to = destination) {
    put_text(t.c, wanted_at, name);
    return open(wanted_at, to);
  }

  GuestHarness t;
  testing::InstalledRelease installed{t, L::is_dos};
  FakeFiles files;
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(Archive, Releases);

TYPED_TEST(Archive, UnpacksTheExampleStreamByNameAndByIndex) {
  this->files.add("GAME.DAT", build_archive({{"FIRST.BIN", pack_stream(bytes_of("first")), 5},
                                             {"XYZ.TXT", xyz_stream, 9}}));
  EXPECT_EQ(this->open_named("XYZ.TXT"), 9u);
  EXPECT_EQ(guest_bytes(this->t.c, destination, 10), bytes_of(std::string("xyzxyzxyz") + '\0'));
  EXPECT_EQ(this->files.opens(), std::vector<std::string>{"GAME.DAT@3"});
  EXPECT_EQ(this->open(1, destination + 0x100), 9u);
  EXPECT_EQ(guest_bytes(this->t.c, destination + 0x100, 9), bytes_of("xyzxyzxyz"));
  EXPECT_EQ(this->open(0), 5u);
  EXPECT_EQ(guest_bytes(this->t.c, destination, 5), bytes_of("first"));
}

TYPED_TEST(Archive, DirectoryReadsFollowTheFormat) {
  this->files.add("GAME.DAT", build_archive({packed_entry("A", bytes_of("aa")), packed_entry("B", bytes_of("bb")),
                                             packed_entry("C", bytes_of("cc"))}));
  // By name: magic, count, then 16 + 8 per entry passed, 16 for the found
  // name, its two fields and the data.
  this->open_named("C");
  EXPECT_EQ(this->files.read_sizes(), (std::vector<u32>{4, 4, 16, 8, 16, 8, 16, 8, 8192}));
  // By index: 16, then 24 per entry skipped.
  const std::size_t before = this->files.read_sizes().size();
  this->open(2);
  EXPECT_EQ(std::vector<u32>(this->files.read_sizes().begin() + before, this->files.read_sizes().end()),
            (std::vector<u32>{4, 4, 16, 24, 24, 8, 8192}));
}

TYPED_TEST(Archive, IndexOnlyBelowTheCount) {
  // EBX = N is the address of a name: the (empty) text at guest address 2.
  this->files.add("GAME.DAT", build_archive({packed_entry("A", bytes_of("a")), packed_entry("B", bytes_of("b"))}));
  EXPECT_EQ(this->open(1), 1u);
  EXPECT_EQ(this->open(2), archive_name_missing);
  // An entry with an empty name is what an empty wanted name finds.
  this->files.add("GAME.DAT", build_archive({packed_entry("A", bytes_of("a")), packed_entry("", bytes_of("e"))}));
  EXPECT_EQ(this->open(2), 1u);
  EXPECT_EQ(rd8(this->t.c, destination), 'e');
}

TYPED_TEST(Archive, NamesCompareWithoutRegardToTheCaseOfAToZOnly) {
  this->files.add("GAME.DAT", build_archive({packed_entry("MAP01.LBM", bytes_of("map")),
                                             packed_entry("lower.pal", bytes_of("pal")),
                                             packed_entry("\xE4XT", bytes_of("ext"))}));
  struct Case {
    const char* wanted;
    u32 result;
  };
  const Case cases[] = {
      {"map01.lbm", 3}, {"Map01.Lbm", 3}, {"LOWER.PAL", 3}, {"lower.pal", 3},
      {"\xE4XT", 3},    {"\xC4XT", archive_name_missing},  // 0xE4 matches only itself
      {"MAP01.LB", archive_name_missing}, {"MAP01.LBMX", archive_name_missing},
  };
  for (const Case& k : cases) EXPECT_EQ(this->open_named(k.wanted), k.result) << k.wanted;
}

TYPED_TEST(Archive, SixteenCharacterNamesAreNeverFound) {
  this->files.add("GAME.DAT", build_archive({packed_entry("SIXTEEN_CHARS.AB", bytes_of("x")),
                                             packed_entry("FIFTEEN_CHAR.AB", bytes_of("y"))}));
  EXPECT_EQ(this->open_named("SIXTEEN_CHARS.AB"), archive_name_missing);
  EXPECT_EQ(this->open_named("SIXTEEN_CHARS.ABC"), archive_name_missing);
  EXPECT_EQ(this->open_named("FIFTEEN_CHAR.AB"), 1u);
}

TYPED_TEST(Archive, NoDestinationGivesTheLengthAndReadsNoData) {
  this->files.add("GAME.DAT", build_archive({{"LEN", xyz_stream, 1234}}));
  wr8(this->t.c, destination, 0x5A);
  EXPECT_EQ(this->open_named("LEN", 0), 1234u);
  EXPECT_EQ(this->files.read_sizes(), (std::vector<u32>{4, 4, 16, 8}));
  EXPECT_EQ(rd8(this->t.c, destination), 0x5A);
  EXPECT_EQ(this->open_named("NONE", 0), archive_name_missing);
  this->files.add("BAD.DAT", bytes_of("not an archive at all"));
  put_text(this->t.c, archive_name_at, "BAD.DAT");
  EXPECT_EQ(this->open_named("LEN", 0), archive_no_magic);
}

TYPED_TEST(Archive, StatusesOfMissingAndDamagedArchives) {
  using L = TypeParam;
  EXPECT_EQ(this->open_named("X"), archive_not_opened);
  if constexpr (!L::is_dos) {
    // The null stream of the failed open is closed too; the close ignores it.
    EXPECT_EQ(this->t.called_addresses().back(), Win::close_file_block.address);
    EXPECT_EQ(this->t.calls().back().ebx, 0u);
    EXPECT_EQ(get(this->t.c, Win::archive_status), -1);
  }

  std::vector<u8> archive = build_archive({packed_entry("X", bytes_of("xxxx"))});
  archive.back() = '3';  // "JMP3"
  this->files.add("GAME.DAT", archive);
  EXPECT_EQ(this->open_named("X"), archive_no_magic);

  this->files.add("GAME.DAT", build_archive({packed_entry("X", bytes_of("xxxx"))}));
  EXPECT_EQ(this->open_named("Y"), archive_name_missing);
  if constexpr (!L::is_dos) {
    EXPECT_EQ(get(this->t.c, Win::archive_status), -3);
  }
}

TYPED_TEST(Archive, EmptyAndOversizedDirectories) {
  constexpr bool dos = TypeParam::is_dos;
  struct Case {
    const char* what;
    u32 count;
    u32 by_name, by_index;
  };
  const Case cases[] = {
      {"no entries", 0, archive_name_missing, archive_name_missing},
      // The seek to the directory would land before the file's start: the
      // DOS seek fails; the Windows one reports nothing and leaves the file
      // at its end, where the name walk reads nothing and finds nothing, and
      // the entry's fields don't arrive.
      {"more entries than the file holds", 3, dos ? archive_damaged : archive_name_missing, archive_damaged},
      {"past the seek limit", 2731, archive_damaged, archive_damaged},
      {"a count read as negative", 0xFFFFFFFFu, archive_damaged, archive_damaged},
  };
  for (const Case& k : cases) {
    std::vector<u8> archive = build_archive({packed_entry("X", bytes_of("xxxx"))});
    const std::size_t count_at = archive.size() - 8;
    for (int b = 0; b < 4; ++b) archive[count_at + b] = static_cast<u8>(k.count >> (8 * b));
    this->files.add("GAME.DAT", archive);
    EXPECT_EQ(this->open_named("X"), k.by_name) << k.what;
    EXPECT_EQ(this->open(0), k.by_index) << k.what;
  }
  // A file too short for its trailer.
  this->files.add("GAME.DAT", bytes_of("JMP2"));
  EXPECT_EQ(this->open_named("X"), archive_damaged);
  // Too short for the magic: the DOS seek fails, the Windows read is short.
  this->files.add("GAME.DAT", bytes_of("MP2"));
  EXPECT_EQ(this->open_named("X"), TypeParam::is_dos ? archive_damaged : archive_no_magic);
}

TYPED_TEST(Archive, TruncatedStreamsAndOverrunsAreDamaged) {
  // A stream that the file's end cuts before its end marker: here the entry
  // starts at the last two bytes, "P2", a flag byte and half a reference.
  std::vector<u8> cut = build_archive({{"CUT", xyz_stream, 9}});
  const u32 last_two = static_cast<u32>(cut.size() - 2);
  for (int b = 0; b < 4; ++b) cut[xyz_stream.size() + 16 + b] = static_cast<u8>(last_two >> (8 * b));
  this->files.add("GAME.DAT", cut);
  EXPECT_EQ(this->open_named("CUT"), archive_damaged);

  // A stream that unpacks past its entry's length writes up to the length.
  this->files.add("GAME.DAT", build_archive({{"LONG", xyz_stream, 8}}));
  wr8(this->t.c, destination + 8, 0xEE);
  EXPECT_EQ(this->open_named("LONG"), archive_damaged);
  EXPECT_EQ(guest_bytes(this->t.c, destination, 8), bytes_of("xyzxyzxy"));
  EXPECT_EQ(rd8(this->t.c, destination + 8), 0xEE) << "wrote past the entry's length";

  // An entry whose stream lies past the end of the file: the first refill
  // finds nothing.
  std::vector<u8> far = build_archive({{"FAR", {}, 4}});
  far[16] = 0xFF, far[17] = 0xFF;  // the entry's offset
  this->files.add("GAME.DAT", far);
  EXPECT_EQ(this->open_named("FAR"), archive_damaged);
}

TYPED_TEST(Archive, StreamsLongerThanTheReadBufferAreRefilled) {
  const std::vector<u8> data = text_bytes(30000, 7);
  const ArchiveEntry big = packed_entry("BIG", data);
  ASSERT_GT(big.stream.size(), 8192u * 2);
  this->files.add("GAME.DAT", build_archive({packed_entry("SMALL", bytes_of("small")), big}));
  EXPECT_EQ(this->open_named("BIG"), 30000u);
  EXPECT_EQ(guest_bytes(this->t.c, destination, 30000), data);
  u32 refills = 0;
  for (u32 size : this->files.read_sizes()) refills += size == 8192;
  EXPECT_EQ(refills, (big.stream.size() + 8191) / 8192);
}

TYPED_TEST(Archive, TheWindowCarriesOverFromTheEntryReadBefore) {
  // "LATE" refers to positions 1 and 2 without writing them: it gets what
  // the previous entry left there.
  const std::vector<u8> late = {0x00, 0x10, 0x00, 0x00, 0x00};  // copy positions 1-2, end
  this->files.add("GAME.DAT", build_archive({packed_entry("AB", bytes_of("ab")), packed_entry("QR", bytes_of("qr")),
                                             {"LATE", late, 2}}));
  EXPECT_EQ(this->open_named("AB"), 2u);
  EXPECT_EQ(this->open_named("LATE"), 2u);
  EXPECT_EQ(guest_bytes(this->t.c, destination, 2), bytes_of("ab"));
  EXPECT_EQ(this->open_named("QR"), 2u);
  EXPECT_EQ(this->open_named("LATE"), 2u);
  EXPECT_EQ(guest_bytes(this->t.c, destination, 2), bytes_of("qr"));
}

TYPED_TEST(Archive, SmallStreamsOfThePartsEdgeCases) {
  struct Case {
    const char* what;
    std::vector<u8> stream;
    u32 length;
    std::string unpacked;
  };
  const Case cases[] = {
      {"an empty stream", {0x00, 0x00, 0x00}, 0, ""},
      // x at position 1, then position 1 again with length 5: a run of x.
      {"a run of the last byte", {0x80, 'x', 0x13, 0x00, 0x00, 0x00}, 6, "xxxxxx"},
      // a, b, then 17 bytes from position 1, copied as they are written.
      {"the longest reference", {0xC0, 'a', 'b', 0x1F, 0x00, 0x00, 0x00}, 19, "ab" "ababababababababa"},
  };
  for (const Case& k : cases) {
    this->files.add("GAME.DAT", build_archive({{"E", k.stream, k.length}}));
    EXPECT_EQ(this->open_named("E"), k.unpacked.size()) << k.what;
    EXPECT_EQ(guest_bytes(this->t.c, destination, static_cast<u32>(k.unpacked.size())), bytes_of(k.unpacked))
        << k.what;
  }
}

TYPED_TEST(Archive, ReadFailuresOfTheTrailerAndDirectory) {
  using L = TypeParam;
  this->files.add("GAME.DAT", build_archive({packed_entry("X", bytes_of("xx")), packed_entry("Y", bytes_of("yy"))}));
  // The n-th read fails: DOS reports it with carry, the Windows file-block
  // routines report nothing and bring no bytes. The magic: DOS -4, Windows
  // no "JMP2"; the count: -4. The reads of the name walk are not checked:
  // the walk compares what the buffer still holds and goes on from where
  // the file stands, which here passes "Y" by (-3). The entry's fields must
  // arrive (-4).
  const u32 expected[] = {L::is_dos ? archive_damaged : archive_no_magic,
                          archive_damaged,
                          archive_name_missing,
                          archive_name_missing,
                          archive_name_missing,
                          archive_damaged};
  for (int n = 0; n < 6; ++n) {
    this->files.fail_read(n);
    EXPECT_EQ(this->open_named("Y"), expected[n]) << "read " << n;
  }
  // By index: a skip that fails leaves the file where it stood, so the
  // entry's fields read next are those of the entry before.
  this->files.fail_read(3);
  EXPECT_EQ(this->open(1, destination), 2u);
  EXPECT_EQ(guest_bytes(this->t.c, destination, 2), bytes_of("xx"));
}

TEST(ArchiveDos, SeeksAndReadsThroughInterrupt21) {
  GuestHarness t;
  testing::install_release(t, true);
  FakeFiles files(t, true);
  files.add("GAME.DAT", build_archive({packed_entry("X", bytes_of("xx"))}));
  put_text(t.c, archive_name_at, "GAME.DAT");
  put_text(t.c, wanted_at, "X");
  t.c.eax = archive_name_at, t.c.edx = 3, t.c.ebx = wanted_at, t.c.ecx = destination;
  ASSERT_TRUE(t.run(Dos::archive_open.address));
  EXPECT_EQ(t.c.eax, 2u);
  // open, then AH = 42h / 3Fh pairs, the seek to the data, the refill and
  // the close.
  std::vector<u32> functions;
  for (const recomp::testing::StubCall& call : t.calls())
    functions.push_back(call.address == 0x21 ? 0x2100 | ((call.eax >> 8) & 0xFF) : call.address);
  EXPECT_EQ(functions, (std::vector<u32>{Dos::open_data_file_dos.address, 0x2142, 0x213F, 0x2142, 0x213F, 0x2142,
                                         0x213F, 0x213F, 0x2142, 0x213F, 0x213E}));
  // The seeks: 4 and 8 before the end, the directory, the entry's data.
  std::vector<std::pair<u32, u32>> seeks;
  for (const recomp::testing::StubCall& call : t.calls())
    if (call.address == 0x21 && ((call.eax >> 8) & 0xFF) == 0x42)
      seeks.push_back({call.eax & 0xFF, (call.ecx & 0xFFFF) << 16 | (call.edx & 0xFFFF)});
  EXPECT_EQ(seeks, (std::vector<std::pair<u32, u32>>{{2, 0xFFFFFFFCu}, {2, 0xFFFFFFF8u}, {2, 0xFFFFFFE0u}, {0, 0}}));
}

TEST(ArchiveReadFile, ReadsAnImageInMemory) {
  GuestHarness t;
  testing::install_release(t, true);
  constexpr u32 image = 0x00800000;
  const std::vector<u8> data = text_bytes(12000, 3);
  put_bytes(t.c, image, build_archive_image({{"XYZ", xyz_stream, 9}, packed_entry("TEXT", data)}));
  auto read = [&](u32 wanted, u32 to) {
    t.poison_registers();
    t.c.eax = image, t.c.ebx = wanted, t.c.ecx = to;
    const recomp::CpuState before = t.c;
    EXPECT_TRUE(t.run(Dos::archive_read_file.address));
    EXPECT_EQ(t.c.ebx, before.ebx);
    EXPECT_EQ(t.c.ecx, before.ecx);
    EXPECT_EQ(t.c.esi, before.esi);
    EXPECT_EQ(t.c.esp, before.esp);
    return t.c.eax;
  };
  put_text(t.c, wanted_at, "text");
  EXPECT_EQ(read(wanted_at, destination), 12000u);
  EXPECT_EQ(guest_bytes(t.c, destination, 12000), data);
  EXPECT_EQ(read(0, destination), 9u);
  EXPECT_EQ(guest_bytes(t.c, destination, 9), bytes_of("xyzxyzxyz"));
  EXPECT_EQ(read(1, 0), 12000u);
  put_text(t.c, wanted_at, "NONE");
  EXPECT_EQ(read(wanted_at, destination), archive_name_missing);

  // No magic; no entries; a directory larger than the image; an overrun.
  auto rewrite = [&](std::vector<u8> bytes) { put_bytes(t.c, image, bytes); };
  std::vector<u8> bad = build_archive_image({{"XYZ", xyz_stream, 9}});
  bad.back() = 0;
  rewrite(bad);
  EXPECT_EQ(read(0, destination), archive_no_magic);
  std::vector<u8> empty = build_archive_image({});
  rewrite(empty);
  EXPECT_EQ(read(0, destination), archive_name_missing);
  std::vector<u8> many = build_archive_image({{"XYZ", xyz_stream, 9}});
  many[many.size() - 8] = 0xFF;
  rewrite(many);
  EXPECT_EQ(read(wanted_at, destination), archive_damaged);
  rewrite(build_archive_image({{"XYZ", xyz_stream, 5}}));
  wr8(t.c, destination + 5, 0xEE);
  EXPECT_EQ(read(0, destination), archive_damaged);
  EXPECT_EQ(rd8(t.c, destination + 5), 0xEE);
}

// archive_read_file over an image at `image`, checking that every register
// but EAX comes back.
struct ImageReader {
  ImageReader() { testing::install_release(t, true); }
  u32 read(u32 image, u32 wanted, u32 to) {
    t.poison_registers();
    t.c.eax = image, t.c.ebx = wanted, t.c.ecx = to;
    const recomp::CpuState before = t.c;
    EXPECT_TRUE(t.run(Dos::archive_read_file.address));
    EXPECT_EQ(t.c.ebx, before.ebx);
    EXPECT_EQ(t.c.ecx, before.ecx);
    EXPECT_EQ(t.c.esi, before.esi);
    EXPECT_EQ(t.c.esp, before.esp);
    return t.c.eax;
  }
  GuestHarness t;
};

void put_u32(std::vector<u8>& bytes, std::size_t at, u32 value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<u8>(value >> (8 * i));
}

// The one entry of an image of one entry: where its offset and length are.
std::size_t last_entry_offset_field(const std::vector<u8>& image) { return image.size() - 8 - 24 + 16; }

TEST(ArchiveReadFile, ReadsNothingPastItsImage) {
  // Each image is followed by bytes that would unpack cleanly, so a reader
  // that goes past the image's length finds a good result there.
  constexpr u32 image = 0x00800000;
  struct Case {
    const char* what;
    u32 offset;  // the entry's offset, from the image's first byte
    u32 length;  // the entry's length
  };
  const std::vector<u8> base = build_archive_image({{"XYZ", xyz_stream, 9}});
  const u32 size = static_cast<u32>(base.size());
  const Case cases[] = {
      {"a stream just past the image", size, 9},
      {"a stream far past the image", size + 0x1000, 9},
      {"an offset that wraps back below the image", 0u - 0x1000, 9},
      // The image's last byte ('2', a reference first), then the end marker
      // in the two bytes past the image.
      {"a stream that runs off the image's end", size - 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ImageReader r;
    std::vector<u8> bytes = base;
    put_u32(bytes, last_entry_offset_field(bytes), k.offset);
    put_u32(bytes, last_entry_offset_field(bytes) + 4, k.length);
    put_bytes(r.t.c, image, bytes);
    if (k.offset >= size) put_bytes(r.t.c, image + k.offset, xyz_stream);
    recomp::fill_guest(r.t.c, destination, 0xEE, 16);
    EXPECT_EQ(r.read(image, 0, destination), archive_damaged);
    EXPECT_EQ(guest_bytes(r.t.c, destination, 16), std::vector<u8>(16, 0xEE));
    // The length alone is read as the directory gives it.
    EXPECT_EQ(r.read(image, 0, 0), k.length);
  }
}

TEST(ArchiveReadFile, ImageLengthsThatCantHoldTheArchiveAreDamaged) {
  // Length words too short for themselves and the trailer (the last with a
  // "JMP2" and an empty directory inside its 11 bytes), one that runs past
  // the end of the address space, and a directory that would cover the
  // length word.
  ImageReader r;
  constexpr u32 image = 0x00800000;
  for (u32 size : {0u, 3u}) {
    recomp::wr32(r.t.c, image, size);
    EXPECT_EQ(r.read(image, 0, destination), archive_damaged) << size;
  }
  put_bytes(r.t.c, image, {11, 0, 0, 0, 0, 0, 0, 'J', 'M', 'P', '2'});
  EXPECT_EQ(r.read(image, 0, destination), archive_damaged);
  constexpr u32 top = 0xFFFFFF00u;
  recomp::wr32(r.t.c, top, 0x200);
  EXPECT_EQ(r.read(top, 0, destination), archive_damaged);

  // 32 bytes: the entry's name would be the length word itself.
  std::vector<u8> tight(32, 0);
  put_u32(tight, 0, 32);
  put_u32(tight, 24, 1);
  put_u32(tight, 28, archive_magic);
  put_bytes(r.t.c, image, tight);
  EXPECT_EQ(r.read(image, 0, destination), archive_damaged);
  EXPECT_EQ(r.read(image, 0, 0), archive_damaged);
}

TEST(ArchiveReadFile, LengthsThatCantBeTheEntrysAreDamaged) {
  ImageReader r;
  constexpr u32 image = 0x00800000;
  std::vector<u8> bytes = build_archive_image({{"XYZ", xyz_stream, 9}});
  const u32 size = static_cast<u32>(bytes.size());
  // From offset 4 the rest of the image unpacks to at most 8 bytes for
  // each of its own.
  const u32 largest = 8 * (size - 4);
  for (const auto& [length, expected] : std::vector<std::pair<u32, u32>>{
           {largest, largest}, {largest + 1, archive_damaged}, {0xFFFFFFFFu, archive_damaged}}) {
    put_u32(bytes, last_entry_offset_field(bytes) + 4, length);
    put_bytes(r.t.c, image, bytes);
    // Asked for the length alone, the reader gives it as it stands.
    EXPECT_EQ(r.read(image, 0, 0), length) << length;
    recomp::fill_guest(r.t.c, destination, 0xEE, 16);
    EXPECT_EQ(r.read(image, 0, destination), expected == archive_damaged ? archive_damaged : 9u) << length;
    if (expected == archive_damaged) {
      EXPECT_EQ(guest_bytes(r.t.c, destination, 16), std::vector<u8>(16, 0xEE));
    }
  }
  // A destination that the entry's length would run past the end of the
  // address space.
  put_u32(bytes, last_entry_offset_field(bytes) + 4, 9);
  put_bytes(r.t.c, image, bytes);
  recomp::fill_guest(r.t.c, 0xFFFFFFF8u, 0xEE, 8);
  wr8(r.t.c, 0, 0xEE);
  EXPECT_EQ(r.read(image, 0, 0xFFFFFFF8u), archive_damaged);
  EXPECT_EQ(guest_bytes(r.t.c, 0xFFFFFFF8u, 8), std::vector<u8>(8, 0xEE));
  EXPECT_EQ(rd8(r.t.c, 0), 0xEE);
}

TYPED_TEST(Archive, ADestinationTheLengthRunsPastTheAddressSpaceIsDamaged) {
  this->files.add("GAME.DAT", build_archive({{"XYZ", xyz_stream, 9}}));
  recomp::fill_guest(this->t.c, 0xFFFFFFF8u, 0xEE, 8);
  wr8(this->t.c, 0, 0xEE);
  EXPECT_EQ(this->open(0, 0xFFFFFFF8u), archive_damaged);
  EXPECT_EQ(guest_bytes(this->t.c, 0xFFFFFFF8u, 8), std::vector<u8>(8, 0xEE));
  EXPECT_EQ(rd8(this->t.c, 0), 0xEE);
  EXPECT_EQ(this->open(0, 0xFFFFFFF7u), 9u);
  EXPECT_EQ(guest_bytes(this->t.c, 0xFFFFFFF7u, 9), bytes_of("xyzxyzxyz"));
}

TYPED_TEST(Archive, ToUpperCharFoldsOnlyAToZ) {
  using L = TypeParam;
  for (u32 v = 0; v < 256; ++v) {
    this->t.c.eax = 0xABCD0000u | 0x5500u | v;
    this->t.c.ebx = 0x1234;
    ASSERT_TRUE(this->t.run(L::to_upper_char.address));
    const u32 want = v >= 'a' && v <= 'z' ? v - 32 : v;
    EXPECT_EQ(this->t.c.eax, 0xABCD5500u | want) << v;
    EXPECT_EQ(this->t.c.ebx, 0x1234u);
  }
}

TYPED_TEST(Archive, TheFillBufferSetsThePointersOrCarry) {
  using L = TypeParam;
  this->files.add("GAME.DAT", std::vector<u8>(10000, 7));
  // Open a handle through the platform for archive_fill_buffer to read.
  put_text(this->t.c, archive_name_at, "GAME.DAT");
  put(this->t.c, L::archive_handle, this->files.first_handle());
  if constexpr (L::is_dos) {
    this->t.c.eax = archive_name_at, this->t.c.edx = 3;
    ASSERT_TRUE(this->t.run(Dos::open_data_file_dos.address));
  } else {
    recomp::push32(this->t.c, 3);
    recomp::push32(this->t.c, archive_name_at);
    ASSERT_TRUE(this->t.run(Win::open_data_file_win.address));
    this->t.c.esp += 8;
  }
  this->t.poison_registers();
  const recomp::CpuState before = this->t.c;
  const u32 pointers[] = {L::archive_read_buffer, L::archive_read_buffer + 8192, L::archive_read_buffer,
                          L::archive_read_buffer + 1808};
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(this->t.run(L::archive_fill_buffer.address));
    EXPECT_EQ(this->t.c.cf, 0);
    EXPECT_EQ(get(this->t.c, L::archive_read_pointer), pointers[2 * k]);
    EXPECT_EQ(get(this->t.c, L::archive_read_end), pointers[2 * k + 1]);
    EXPECT_EQ(this->t.c.eax, before.eax);
    EXPECT_EQ(this->t.c.edx, before.edx);
  }
  ASSERT_TRUE(this->t.run(L::archive_fill_buffer.address));
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(get(this->t.c, L::archive_read_end), L::archive_read_buffer + 1808);
}

}  // namespace
}  // namespace kolv
