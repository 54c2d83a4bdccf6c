/*
 * Runs the guest's data file routines in a harness, the typed tests once per release, mostly
 * against archives and disk files held by a fake file layer. The fixture writes the archive and
 * language file names into guest memory and selects language 1; a test then adds files, sets flags
 * and runs a routine with its arguments in place. A lookup goes through the main archive, the
 * language archive and the disk, and a flag puts the disk in front. Results are read back from the
 * carry flag, the status and size words, the destination bytes and the access logs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive_packer.h"
#include "data_files/data_file_layer.h"
#include "fake_files.h"
#include "release_table.h"
#include "guest_harness.h"
#include "host/kernel32/files/guest_paths.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;
using testing::build_archive;
using testing::bytes_of;
using testing::FakeFiles;
using testing::guest_bytes;
using testing::guest_text;
using testing::packed_entry;
using testing::put_text;
namespace kept = recomp::testing::kept_registers;

// The name and the destination lie far apart in guest memory, so data loaded at the destination by
// these small files can't overwrite the name that the routine was given.
constexpr u32 name_at = 0x00601000;
constexpr u32 destination = 0x00700000;

// GoogleTest builds a new fixture for each test, so guest memory, fake files and logs start fresh.
// Within one test they carry over: a second open() sees the flags, files and log entries that the
// first one left.
template <class L>
class DataFileLayer : public ::testing::Test {
 protected:
  DataFileLayer() : files(t, L::is_dos) {
    files.serve_loaders();
    // With the abort routine stubbed, a fatal data file error becomes a logged call that aborted()
    // can look for, and the test goes on to inspect the status word.
    t.stub(L::abort_on_data_file_error.address);
    // The stub has no body and declares ebx, esi and ebp as kept. A caller may rely on those three
    // across the call and on no other register.
    t.stub(L::reset_marker_entries.address, {.body = nullptr, .kept = kept::ebx | kept::esi | kept::ebp});
    // The names of the game's data.
    put_text(t.c, L::main_archive_name, "MAIN.PAC");
    // Languages 1 to named_languages get a pair of their own, such as L2.PAC and L2.DAT for 2, and
    // the remaining numbers share the LX pair written after the loop. Distinct names let the
    // access log show which language was used.
    for (u32 k = 1; k <= L::named_languages; ++k) {
      put_text(t.c, language_archive_name<L>(static_cast<u8>(k)), "L" + std::to_string(k) + ".PAC");
      put_text(t.c, language_data_file_name<L>(static_cast<u8>(k)), "L" + std::to_string(k) + ".DAT");
    }
    put_text(t.c, L::language_archive_names_other, "LX.PAC");
    put_text(t.c, L::language_data_file_names_other, "LX.DAT");
    // Tests that set no language therefore expect L1.PAC as the second archive.
    put(t.c, L::game_language, 1);
  }

  // open_data_file for `name`; gives whether it came back to its caller.
  bool open(const std::string& name, u32 category = 4) {
    put_text(t.c, name_at, name);
    // Poisoning has to come before the arguments are set, or it would overwrite them. The copy
    // into before is taken last, so later comparisons are against the registers exactly as the
    // routine received them.
    t.poison_registers();
    t.c.edx = name_at, t.c.ebx = destination, t.c.ebp = category;
    before = t.c;
    return t.run(L::open_data_file.address);
  }
  // Looks at the last logged call alone, so an abort counts when nothing was called after it. The
  // empty check comes first because back() on an empty log is undefined.
  bool aborted() const {
    return !t.calls().empty() && t.calls().back().address == L::abort_on_data_file_error.address;
  }

  // The order of these members matters: C++ builds them as declared, and both installed and files
  // are constructed from t, so t must stay in front.
  GuestHarness t;
  testing::InstalledRelease installed{t, L::is_dos};
  FakeFiles files;
  recomp::CpuState before;
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(DataFileLayer, Releases);

TYPED_TEST(DataFileLayer, TheMainArchiveComesFirstAndKeepsEveryRegister) {
  using L = TypeParam;
  // The same name is stored in three places with different contents, so the bytes at the
  // destination tell which source won: "main", "language" or "disk".
  this->files.add("MAIN.PAC", build_archive({packed_entry("PAL.DAT", bytes_of("main"))}));
  this->files.add("L1.PAC", build_archive({packed_entry("PAL.DAT", bytes_of("language"))}));
  this->files.add("PAL.DAT", bytes_of("disk"));
  // The flag exists in the Windows release alone. It is set here so that the check below can show
  // that one open clears it.
  if constexpr (!L::is_dos) put(this->t.c, Win::loader_one_shot_flag, 1);
  // A stale 9 in the status word proves that a successful open writes 0 there, rather than leaving
  // a zero that was there before.
  put(this->t.c, L::data_file_status, 9);
  ASSERT_TRUE(this->open("PAL.DAT", 4));
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(guest_bytes(this->t.c, destination, 4), bytes_of("main"));
  EXPECT_EQ(get(this->t.c, L::data_file_size), 4u);
  EXPECT_EQ(get(this->t.c, L::data_file_status), 0);
  EXPECT_EQ(get(this->t.c, L::open_data_file_name), name_at);
  EXPECT_EQ(get(this->t.c, L::open_data_file_category), 4u);
  if constexpr (!L::is_dos) {
    EXPECT_EQ(get(this->t.c, Win::loader_one_shot_flag), 0);
  }
  // A find in the main archive gives its results through memory and the carry flag alone, so the
  // eight registers compared here must come back as they went in.
  const recomp::CpuState& b = this->before;
  EXPECT_EQ(this->t.c.eax, b.eax);
  EXPECT_EQ(this->t.c.ebx, b.ebx);
  EXPECT_EQ(this->t.c.ecx, b.ecx);
  EXPECT_EQ(this->t.c.edx, b.edx);
  EXPECT_EQ(this->t.c.esi, b.esi);
  EXPECT_EQ(this->t.c.edi, b.edi);
  EXPECT_EQ(this->t.c.ebp, b.ebp);
  EXPECT_EQ(this->t.c.esp, b.esp);
  // The number after the @ follows the category in the disk checks further down, but archives are
  // opened with 3 although this call passed 4. The single entry also shows that the search ended
  // at the first archive.
  EXPECT_EQ(this->files.opens(), std::vector<std::string>{"MAIN.PAC@3"});
}

TYPED_TEST(DataFileLayer, TheLanguageArchiveGivesTheSizeInEaxAndTheDestinationInEcx) {
  using L = TypeParam;
  // The main archive is present and readable but lacks the name, so the search has to pass through
  // it and reach L2.PAC.
  this->files.add("MAIN.PAC", build_archive({packed_entry("OTHER", bytes_of("x"))}));
  this->files.add("L2.PAC", build_archive({packed_entry("TEXT.DAT", bytes_of("words"))}));
  put(this->t.c, L::game_language, 2);
  ASSERT_TRUE(this->open("TEXT.DAT"));
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(guest_bytes(this->t.c, destination, 5), bytes_of("words"));
  EXPECT_EQ(get(this->t.c, L::data_file_size), 5u);
  // Here eax and ecx do change, unlike after a find in the main archive: eax holds the length, 5
  // for "words", and ecx the destination. Code that calls open_data_file can't count on these two
  // being kept.
  EXPECT_EQ(this->t.c.eax, 5u);
  EXPECT_EQ(this->t.c.ecx, destination);
  EXPECT_EQ(this->t.c.ebx, this->before.ebx);
  EXPECT_EQ(this->t.c.edx, this->before.edx);
  EXPECT_EQ(this->t.c.esi, this->before.esi);
  EXPECT_EQ(this->t.c.esp, this->before.esp);
  EXPECT_EQ(this->files.opens(), (std::vector<std::string>{"MAIN.PAC@3", "L2.PAC@3"}));
}

TYPED_TEST(DataFileLayer, TheLanguageNumberPicksItsNamesAndTheLastServesTheRest) {
  using L = TypeParam;
  struct Case {
    u8 language;
    const char* archive;
  };
  // The releases differ in how many languages have names of their own: 4 is the last in the DOS
  // table and 6 in the Windows one. Number 0 and numbers past the end fall to the shared LX names.
  const std::vector<Case> cases = L::is_dos ? std::vector<Case>{{1, "L1.PAC"}, {4, "L4.PAC"}, {5, "LX.PAC"},
                                                                {0, "LX.PAC"}, {8, "LX.PAC"}}
                                            : std::vector<Case>{{1, "L1.PAC"}, {6, "L6.PAC"}, {7, "LX.PAC"},
                                                                {0, "LX.PAC"}, {8, "LX.PAC"}};
  for (const Case& k : cases) {
    put(this->t.c, L::game_language, k.language);
    EXPECT_EQ(guest_text(this->t.c, language_archive_name<L>(k.language)), k.archive) << int{k.language};
    // The expected data file name is the archive name with its last three characters replaced:
    // "L4.PAC" has length 6, so positions 3 to 5 become "DAT" and give "L4.DAT".
    EXPECT_EQ(guest_text(this->t.c, language_data_file_name<L>(k.language)),
              std::string(k.archive).replace(std::string(k.archive).size() - 3, 3, "DAT"))
        << int{k.language};
  }
  // open_data_file asks the language archive of the number.
  put(this->t.c, L::game_language, 0);
  // No archive or file exists in this test, so the lookup is bound to fail. Allowing a missing
  // file keeps it from ending in the abort stub.
  put(this->t.c, L::missing_data_file_allowed, 1);
  this->open("NOWHERE");
  // Neither archive was added, yet both are listed: opens() logs attempts, not successes.
  EXPECT_EQ(this->files.opens(), (std::vector<std::string>{"MAIN.PAC@3", "LX.PAC@3"}));
}

TYPED_TEST(DataFileLayer, FromDiskAfterBothArchivesOrFirstWhenAsked) {
  using L = TypeParam;
  this->files.add("MAIN.PAC", build_archive({packed_entry("MAP.DAT", bytes_of("archived"))}));
  // The disk copy is registered under 4, the category that open() passes by default.
  this->files.add("MAP.DAT", bytes_of("on disk"), 4);
  this->files.add("LEVEL.DAT", bytes_of("level"), 4);
  put(this->t.c, L::data_file_status, 9);
  ASSERT_TRUE(this->open("LEVEL.DAT"));
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(guest_bytes(this->t.c, destination, 5), bytes_of("level"));
  EXPECT_EQ(get(this->t.c, L::data_file_size), 5u);
  EXPECT_EQ(get(this->t.c, L::data_file_status), 0);
  // A disk file is tested for once and then loaded whole through a loader, which has a log apart
  // from opens().
  EXPECT_EQ(this->files.loads(), std::vector<std::string>{"LEVEL.DAT@4"});
  EXPECT_EQ(this->files.disk_tests(), std::vector<std::string>{"LEVEL.DAT@4"});
  EXPECT_EQ(this->t.c.esi, this->before.esi);
  EXPECT_EQ(this->t.c.esp, this->before.esp);

  // Disk first: the disk file wins over the archive.
  put(this->t.c, L::data_from_disk_first, 1);
  ASSERT_TRUE(this->open("MAP.DAT"));
  EXPECT_EQ(guest_bytes(this->t.c, destination, 7), bytes_of("on disk"));
  // The two entries are the attempts on MAIN.PAC and L1.PAC made by the first lookup. The log is
  // not cleared between the calls, so an unchanged count means that the second one touched no
  // archive.
  EXPECT_EQ(this->files.opens().size(), 2u) << "no archive was opened";
}

TYPED_TEST(DataFileLayer, DiskFirstWithNoDiskFileAsksTheDiskTwice) {
  using L = TypeParam;
  put(this->t.c, L::data_from_disk_first, 1);
  put(this->t.c, L::missing_data_file_allowed, 1);
  this->files.add("MAIN.PAC", build_archive({packed_entry("A", bytes_of("a"))}));
  ASSERT_TRUE(this->open("GONE.DAT", 8));
  EXPECT_EQ(this->t.c.cf, 1);
  // The first test comes from the disk-first flag. After both archives fail, the search reaches
  // its usual disk step and asks again, with the same category 8.
  EXPECT_EQ(this->files.disk_tests(), (std::vector<std::string>{"GONE.DAT@8", "GONE.DAT@8"}));
  EXPECT_EQ(this->files.opens(), (std::vector<std::string>{"MAIN.PAC@3", "L1.PAC@3"}));
}

TYPED_TEST(DataFileLayer, AMissingFileStopsTheGameUnlessAllowed) {
  using L = TypeParam;
  // A marker byte at the destination shows at the end that a failed lookup writes no data there.
  wr8(this->t.c, destination, 0x5A);
  EXPECT_TRUE(this->open("GONE.DAT"));  // the stop is a jump with the caller's return address on top
  EXPECT_TRUE(this->aborted());
  // Status 6 stands for a file found in none of the places. With the missing file allowed, the
  // same lookup reports it by the carry flag and leaves the status at 0.
  EXPECT_EQ(get(this->t.c, L::data_file_status), 6);

  put(this->t.c, L::missing_data_file_allowed, 1);
  ASSERT_TRUE(this->open("GONE.DAT"));
  EXPECT_FALSE(this->aborted());
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(get(this->t.c, L::data_file_status), 0);
  EXPECT_EQ(rd8(this->t.c, destination), 0x5A);
}

TYPED_TEST(DataFileLayer, MissingOrDamagedArchivesLetTheSearchGoOnButUnreadableOnesStop) {
  using L = TypeParam;
  // The language archive holds the wanted file from the start, so what happens to the main archive
  // decides whether the search gets that far.
  this->files.add("L1.PAC", build_archive({packed_entry("PIC.LBM", bytes_of("pic"))}));
  // The main archive missing (-1), then with a bad end (-2).
  ASSERT_TRUE(this->open("PIC.LBM"));
  EXPECT_EQ(guest_bytes(this->t.c, destination, 3), bytes_of("pic"));
  this->files.add("MAIN.PAC", bytes_of("garbage at its end"));
  ASSERT_TRUE(this->open("PIC.LBM"));
  EXPECT_EQ(guest_bytes(this->t.c, destination, 3), bytes_of("pic"));
  // An entry that unpacks past its length (-4): the game stops with status 3,
  // even though the language archive holds the file.
  this->files.add("MAIN.PAC", build_archive({{"PIC.LBM", {0x80, 'p', 0x13, 0x00, 0x00, 0x00}, 2}}));
  EXPECT_TRUE(this->open("PIC.LBM"));
  EXPECT_TRUE(this->aborted());
  EXPECT_EQ(get(this->t.c, L::data_file_status), 3);
  // The stop is reached by a jump, so the top of the stack is still the return address that the
  // harness pushed for open_data_file.
  EXPECT_EQ(this->t.calls().back().return_address, recomp::testing::sentinel_return_address);
  // The same damage in the language archive: the stop comes with the
  // destination still pushed.
  this->files.add("MAIN.PAC", build_archive({packed_entry("A", bytes_of("a"))}));
  this->files.add("L1.PAC", build_archive({{"PIC.LBM", {0x80, 'p', 0x13, 0x00, 0x00, 0x00}, 2}}));
  // The result of open() is not checked, because the top word of the stack is now the destination
  // and not the address of the caller.
  this->open("PIC.LBM");
  EXPECT_TRUE(this->aborted());
  EXPECT_EQ(get(this->t.c, L::data_file_status), 3);
  EXPECT_EQ(this->t.calls().back().return_address, destination);
}

TYPED_TEST(DataFileLayer, AnEmptyEntryCountsAsFound) {
  using L = TypeParam;
  this->files.add("MAIN.PAC", build_archive({{"EMPTY", {0x00, 0x00, 0x00}, 0}}));
  // The stale 77 shows that a length of 0 is really written. An empty file must be told from a
  // missing one by the carry flag, since both bring no data.
  put(this->t.c, L::data_file_size, 77);
  ASSERT_TRUE(this->open("EMPTY"));
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(get(this->t.c, L::data_file_size), 0u);
}

TYPED_TEST(DataFileLayer, DataFileInArchivesAsksForTheLengthOnly) {
  using L = TypeParam;
  this->files.add("MAIN.PAC", build_archive({packed_entry("A.LBM", bytes_of("aaaa"))}));
  this->files.add("L1.PAC", build_archive({packed_entry("B.LBM", bytes_of("bbbb"))}));
  struct Case {
    const char* name;
    u8 cf;
  };
  // One name lies in the main archive, one in the language archive and one in neither. Carry is
  // the whole answer: 0 for found, 1 for not found.
  for (const Case& k : {Case{"A.LBM", 0}, Case{"B.LBM", 0}, Case{"C.LBM", 1}}) {
    put_text(this->t.c, name_at, k.name);
    // No destination is passed to this routine. The pattern would show a stray write at the place
    // where the loading tests put their data.
    wr32(this->t.c, destination, 0x5A5A5A5A);
    this->t.poison_registers();
    this->t.c.edx = name_at;
    const recomp::CpuState b = this->t.c;
    ASSERT_TRUE(this->t.run(L::data_file_in_archives.address));
    EXPECT_EQ(this->t.c.cf, k.cf) << k.name;
    EXPECT_EQ(this->t.c.eax, b.eax);
    EXPECT_EQ(this->t.c.ebx, b.ebx);
    EXPECT_EQ(this->t.c.ecx, b.ecx);
    EXPECT_EQ(this->t.c.edx, b.edx);
    EXPECT_EQ(this->t.c.edi, b.edi);
    EXPECT_EQ(this->t.c.esp, b.esp);
    EXPECT_EQ(rd32(this->t.c, destination), 0x5A5A5A5Au);
  }
  EXPECT_EQ(this->files.read_sizes().back(), 8u) << "no data is read";
}

TYPED_TEST(DataFileLayer, TheLanguageFileStaysOpenForItsReaders) {
  using L = TypeParam;
  // The first two bytes are a little-endian 16-bit entry count, 3, and the letters start at offset
  // 2. The file is added under 8, the number with which the routine opens it.
  std::vector<u8> language_file = {3, 0, 'a', 'b', 'c', 'd'};
  this->files.add("L3.DAT", language_file, 8);
  put(this->t.c, L::game_language, 3);
  this->t.poison_registers();
  const recomp::CpuState b = this->t.c;
  ASSERT_TRUE(this->t.run(L::open_language_file.address));
  EXPECT_EQ(recomp::ax(this->t.c), 3);
  EXPECT_EQ(get(this->t.c, L::language_file_entry_count), 3);
  EXPECT_EQ(get(this->t.c, L::language_file_entry_count_copy), 3);
  EXPECT_EQ(get(this->t.c, L::data_file_status), 0);
  const u32 handle = this->files.first_handle();
  // The handle is stored twice: the saved word remembers the language file, while the current word
  // is the one that seek and read work on. The second kept file has its own word, still 0 here.
  EXPECT_EQ(read_data_file_handle<L>(this->t.c, L::saved_data_file_handle), handle);
  EXPECT_EQ(read_data_file_handle<L>(this->t.c, L::current_data_file_handle), handle);
  EXPECT_EQ(read_data_file_handle<L>(this->t.c, L::second_data_file_handle), 0u);
  EXPECT_EQ(this->files.opens(), std::vector<std::string>{"L3.DAT@8"});
  EXPECT_EQ(this->files.open_count(), 1u);
  EXPECT_EQ(this->t.c.ebx, b.ebx);
  EXPECT_EQ(this->t.c.esi, b.esi);
  EXPECT_EQ(this->t.c.esp, b.esp);

  // A reader: select the handle again, seek, read.
  write_data_file_handle<L>(this->t.c, L::current_data_file_handle, 0);
  ASSERT_TRUE(this->t.run(L::select_data_file_handle.address));
  EXPECT_EQ(read_data_file_handle<L>(this->t.c, L::current_data_file_handle), handle);
  // With ecx 0 and edx 4 the position becomes 4, just past the count and "ab", so the two-byte
  // read that follows yields "cd". The value in ebx has to survive the seek.
  this->t.c.ecx = 0, this->t.c.edx = 4, this->t.c.ebx = 0x1234;
  ASSERT_TRUE(this->t.run(L::seek_data_file.address));
  EXPECT_EQ(this->t.c.ebx, 0x1234u);
  if constexpr (!L::is_dos) {
    EXPECT_EQ(this->t.c.eax, 0u);
  }
  this->t.c.ecx = 2, this->t.c.edx = destination;
  // The read routine has a different name in each release, but both take the count in ecx and the
  // buffer in edx.
  if constexpr (L::is_dos)
    ASSERT_TRUE(this->t.run(Dos::read_open_data_file_dos.address));
  else
    ASSERT_TRUE(this->t.run(Win::read_from_data_file.address));
  EXPECT_EQ(guest_bytes(this->t.c, destination, 2), bytes_of("cd"));

  // Shutdown closes both kept files; the handle words stay.
  ASSERT_TRUE(this->t.run(L::close_data_files.address));
  EXPECT_EQ(this->files.open_count(), 0u);
  EXPECT_EQ(read_data_file_handle<L>(this->t.c, L::saved_data_file_handle), handle);
}

TYPED_TEST(DataFileLayer, ALanguageFileThatDoesNotOpenStopsTheGame) {
  using L = TypeParam;
  put(this->t.c, L::game_language, 2);
  // L2.DAT was not added, so the open fails and ends in the abort stub with status 1. Unlike a
  // missing data file, this is tested without the flag that allows one.
  this->t.run(L::open_language_file.address);
  EXPECT_TRUE(this->aborted());
  EXPECT_EQ(get(this->t.c, L::data_file_status), 1);
}

TYPED_TEST(DataFileLayer, CloseDataFilesClosesOnlyOpenHandles) {
  using L = TypeParam;
  // Both handle words are still 0 in the fresh guest, which counts as not open, so not one stubbed
  // call may be added.
  const std::size_t before = this->t.calls().size();
  ASSERT_TRUE(this->t.run(L::close_data_files.address));
  EXPECT_EQ(this->t.calls().size(), before) << "nothing to close";
  // The second kept file alone.
  this->files.add("SECOND", bytes_of("2"));
  put_text(this->t.c, name_at, "SECOND");
  // The DOS routine takes the name in eax and the mode in edx. The Windows one takes them on the
  // stack, pushed last argument first, and leaves it to the caller to drop the 8 bytes.
  if constexpr (L::is_dos) {
    this->t.c.eax = name_at, this->t.c.edx = 0;
    ASSERT_TRUE(this->t.run(Dos::open_data_file_dos.address));
  } else {
    recomp::push32(this->t.c, 0);
    recomp::push32(this->t.c, name_at);
    ASSERT_TRUE(this->t.run(Win::open_data_file_win.address));
    this->t.c.esp += 8;
  }
  // Both routines return the handle in eax. Storing it in the second word while the saved word
  // stays 0 shows that the two are checked independently.
  write_data_file_handle<L>(this->t.c, L::second_data_file_handle, this->t.c.eax);
  ASSERT_EQ(this->files.open_count(), 1u);
  ASSERT_TRUE(this->t.run(L::close_data_files.address));
  EXPECT_EQ(this->files.open_count(), 0u);
}

TEST(DataFilesDos, TheSecondHandleIsSelectedInSixteenBits) {
  GuestHarness t;
  testing::install_release(t, true);
  // The upper half holds a pattern, so a 32-bit store would be noticed: the low word must become 9
  // and the high word must stay 0xAAAA.
  recomp::wr32(t.c, Dos::current_data_file_handle, 0xAAAA0000u);
  recomp::wr16(t.c, Dos::second_data_file_handle, 0x0009);
  t.c.eax = 0x12345678;
  ASSERT_TRUE(t.run(Dos::select_second_data_file_handle.address));
  EXPECT_EQ(rd32(t.c, Dos::current_data_file_handle), 0xAAAA0009u);
  EXPECT_EQ(t.c.eax, 0x12345678u);
}

TYPED_TEST(DataFileLayer, ResetMarkerTableUnlessKept) {
  using L = TypeParam;
  // Only the value 1 keeps the table; 0 and 2 both reset it, so the flag is compared with 1 and
  // not tested for being nonzero.
  for (u8 keep : {0, 2, 1}) {
    wr32(this->t.c, L::marker_table, 5);
    // The first and the last dword are marked, and one just past the end, to catch a fill that
    // stops early or runs over.
    wr32(this->t.c, L::marker_table + (L::marker_table_dwords - 1) * 4, 6);
    wr32(this->t.c, L::marker_table + L::marker_table_dwords * 4, 7);
    put(this->t.c, L::marker_reset_source, 0x4444);
    put(this->t.c, L::marker_reset_target, 0);
    put(this->t.c, L::marker_table_keep, keep);
    const std::size_t calls = this->t.calls().size();
    ASSERT_TRUE(this->t.run(L::reset_marker_table.address));
    const bool reset = keep != 1;
    EXPECT_EQ(this->t.calls().size(), calls + (reset ? 1 : 0)) << int{keep};
    EXPECT_EQ(rd32(this->t.c, L::marker_table), reset ? 0xFFFFFFFFu : 5u);
    EXPECT_EQ(rd32(this->t.c, L::marker_table + (L::marker_table_dwords - 1) * 4), reset ? 0xFFFFFFFFu : 6u);
    EXPECT_EQ(rd32(this->t.c, L::marker_table + L::marker_table_dwords * 4), 7u) << "past the table";
    EXPECT_EQ(get(this->t.c, L::marker_reset_target), reset ? 0x4444u : 0u);
  }
}

// The whole-file loaders read without a bound of their own: the runtime's
// file read keeps them inside the guest space.
TEST(DataFileReads, AReadIntoTheTopOfTheGuestSpaceStopsWhereTheSpaceEnds) {
  GuestHarness t;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kolv-data-file-read";
  std::filesystem::create_directories(folder);
  // The stream is a temporary, so it is closed and flushed at the end of this statement and the
  // file has its full 0x3000 bytes before the guest opens it.
  std::ofstream(folder / "BIG.DAT", std::ios::binary) << std::string(0x3000, 'b');
  t.machine.game_folder = folder;
  const u32 handle = recomp::open_guest_file(t.c, "C:\\GAME\\BIG.DAT", 0x80000000u, 3);
  ASSERT_NE(handle, recomp::invalid_handle_value);
  // From 0xFFFFF000 to the end of the 32-bit space there are 0x1000 bytes, so a request for 0x3000
  // is cut to that and the shorter count is returned.
  EXPECT_EQ(recomp::read_guest_file(t.c, handle, 0xFFFFF000u, 0x3000), 0x1000u);
  EXPECT_EQ(t.c.memory[0xFFFFFFFFu], 'b');
  // The guard area behind the guest space must still be zero. The index is 64 bits wide because
  // these offsets lie beyond what 32 bits can hold.
  for (recomp::u64 i = 0; i < recomp::guest_space_guard; ++i)
    ASSERT_EQ(t.c.memory[recomp::guest_space_size + i], 0) << i;
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kolv
