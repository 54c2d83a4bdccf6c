// The level records file: created fresh when missing, read back byte for
// byte (a short file fills what it holds, a long one only the block), and a
// level's result stored only when its score beats the stored one and the
// level has a place in the columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../data_files/fake_files.h"
#include "../data_files/release_table.h"
#include "guest_harness.h"
#include "layout/layout.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;
using testing::FakeFiles;
using testing::guest_bytes;
using testing::InstalledRelease;
using testing::put_text;
namespace kept = recomp::testing::kept_registers;

// Runs the guest's level records routines on an emulated machine whose file calls are answered
// from an in-memory set of files, once for the DOS and once for the Windows release. The fixture
// fills the records block and 64 bytes behind it with a marker byte, so bytes nobody wrote stay
// recognizable. A typical test puts a file in place, sets the level number and the result
// registers, runs the load or the store, then compares block, file, write count and the list of
// called routines. The two releases differ in column length and file calls, so expectations are
// chosen through L::is_dos.
const std::string file_name = "RECORDS.DAT";

template <class L>
class LevelRecordsFile : public ::testing::Test {
 protected:
  static constexpr u32 size = L::level_records_block_size;
  static constexpr u32 levels = L::level_records_per_column;

  // Both helpers are built on the machine t, so t has to stay declared ahead of them: members are
  // constructed in declaration order, not in the order written here.
  LevelRecordsFile() : installed(t, L::is_dos), files(t, L::is_dos) {
    files.serve_loaders();
    if constexpr (L::is_dos) {
      files.serve_writers();
      t.stub(L::change_to_fixed_folder_dos.address, {});
    } else {
      t.stub(L::select_path_category_5.address, {.body = [](CpuState& c) { c.eax = 0; }, .kept = kept::callee_saved});
      // The Windows length query answers 0xFFFFFFFF both for a missing file and when a test sets
      // length_unknown, which lets a test offer a readable file whose length the loader can't
      // learn.
      t.stub(L::get_data_file_size.address,
             {.body =
                  [this](CpuState& c) {
                    const std::vector<u8>* bytes = files.find(file_name);
                    c.eax = length_unknown || bytes == nullptr ? 0xFFFFFFFFu : static_cast<u32>(bytes->size());
                  },
              .kept = kept::callee_saved});
      t.stub(L::close_data_file_win.address, {.body = [](CpuState& c) { put(c, L::current_data_file, 0); }});
      // The stack arguments are the name, a value that has to be 2, the source address and the
      // byte count. The count comes back in EAX as the number of bytes written.
      t.stub(L::write_whole_file_win.address,
             {.body =
                  [this](CpuState& c) {
                    const recomp::testing::StubCall& call = t.calls().back();
                    EXPECT_EQ(testing::guest_text(c, call.arguments[0]), file_name);
                    EXPECT_EQ(call.arguments[1], 2u);
                    // The written bytes replace the file in the fake set, so the load that follows
                    // reads back exactly what the guest wrote.
                    files.add(file_name, guest_bytes(c, call.arguments[2], call.arguments[3]));
                    ++windows_writes;
                    c.eax = call.arguments[3];
                  },
              .kept = kept::callee_saved});
    }
    t.stub(L::release_memory_block.address, {.body = nullptr, .kept = kept::none});
    put_text(t.c, L::level_records_file_name, file_name);
    // What the game data holds in the block and behind it before a load.
    for (u32 i = 0; i < size + 64; ++i) wr8(t.c, L::level_records_block + i, 0xA5);
  }

  // The Windows writer is a stub of this fixture, so its writes are counted here and not in the
  // fake files' own list. The count runs on through the whole test; compare differences when a
  // test loops.
  std::size_t writes() const { return L::is_dos ? files.writes().size() : windows_writes; }
  // Dereferences the lookup, so the file has to exist; a test that isn't sure checks find first.
  std::vector<u8> file() { return *files.find(file_name); }
  // Pass up to 64 in extra to see the guard bytes behind the block as well.
  std::vector<u8> block(u32 extra = 0) { return guest_bytes(t.c, L::level_records_block, size + extra); }

  // A file of `n` bytes, byte i = i * 7 + 3.
  static std::vector<u8> pattern(u32 n) {
    std::vector<u8> bytes(n);
    // The values wrap at 256: byte 36 is 255 and byte 37 is 6. Neighbors always differ, so data
    // read at a shifted offset doesn't compare equal.
    for (u32 i = 0; i < n; ++i) bytes[i] = static_cast<u8>(i * 7 + 3);
    return bytes;
  }
  // A file of the block's size with one level's entry set.
  static std::vector<u8> records_with(u32 level, i32 score, u16 minutes, u16 seconds, i32 rating) {
    std::vector<u8> bytes(size, 0);
    // Stores a dword lowest byte first, as the guest reads it, whatever the byte order of the
    // host.
    auto put32 = [&](u32 at, u32 v) {
      for (u32 k = 0; k < 4; ++k) bytes[at + k] = static_cast<u8>(v >> (8 * k));
    };
    // The columns follow one another: scores, times, ratings, with 4 bytes a level. With 30 levels
    // a column, level 7 has its score at 28, its time at 120 + 28 = 148 and its rating at 240 + 28
    // = 268.
    put32(4 * level, static_cast<u32>(score));
    // Minutes take the low word and seconds the high word, so 5 minutes 10 seconds is stored as
    // 0x000A0005.
    put32(4 * levels + 4 * level, u32{minutes} | u32{seconds} << 16);
    put32(8 * levels + 4 * level, static_cast<u32>(rating));
    return bytes;
  }

  void run(recomp::Routine r) {
    // A failed ASSERT leaves only this helper; the calling test goes on with its own checks.
    ASSERT_TRUE(t.run(r.address)) << std::hex << r.address;
    EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
  }

  GuestHarness t;
  InstalledRelease installed;
  FakeFiles files;
  // Read by the Windows length stub only; the DOS length comes from a seek that this flag doesn't
  // touch.
  bool length_unknown = false;
  std::size_t windows_writes = 0;
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(LevelRecordsFile, Releases);

TYPED_TEST(LevelRecordsFile, FirstStartCreatesTheFileFromAFreshBlock) {
  using L = TypeParam;
  auto& t = this->t;
  // No file has been added yet, so this load has to create one before it can read it.
  this->run(L::load_level_records);
  EXPECT_EQ(t.c.cf, 0);
  ASSERT_NE(this->files.find(file_name), nullptr);
  const std::vector<u8> file = this->file();
  ASSERT_EQ(file.size(), this->size);
  // The block was written out and then loaded again, so both sides must agree, including entries
  // that still hold the marker.
  EXPECT_EQ(this->block(), file);
  EXPECT_EQ(this->writes(), 1u);
  for (u32 level = 0; level < this->levels; ++level) {
    // A fresh block gets score 0, time 0 and rating 1 only below level_records_cleared. On DOS
    // that is 25 levels, so entries from 25 on keep 0xA5A5A5A5 and go into the file that way.
    const bool cleared = level < L::level_records_cleared;
    EXPECT_EQ(rd32(t.c, L::level_score_column + 4 * level), cleared ? 0u : 0xA5A5A5A5u) << level;
    EXPECT_EQ(rd32(t.c, L::level_time_column + 4 * level), cleared ? 0u : 0xA5A5A5A5u) << level;
    EXPECT_EQ(rd32(t.c, L::level_rating_column + 4 * level), cleared ? 1u : 0xA5A5A5A5u) << level;
  }
  EXPECT_EQ(L::level_records_cleared, L::is_dos ? 25u : 100u);
  // Folder, disk test, the fresh file, then the open, its length, the close
  // and the whole-file load.
  const std::vector<u32> expected =
      L::is_dos ? std::vector<u32>{L::change_to_fixed_folder_dos.address, L::data_file_exists_dos.address,
                                   L::write_whole_file_dos.address, L::open_data_file_dos.address, 0x21, 0x21,
                                   L::close_file_handle_dos.address, L::load_whole_data_file_dos.address}
                : std::vector<u32>{L::select_path_category_5.address, L::data_file_exists_win.address,
                                   L::write_whole_file_win.address, L::open_data_file_win.address,
                                   L::get_data_file_size.address, L::close_data_file_win.address,
                                   L::load_whole_data_file_win.address};
  // The order counts as well as the set of calls. DOS interrupts are listed under their number, so
  // the two 0x21 entries between open and close are the length query.
  EXPECT_EQ(t.called_addresses(), expected);
  // A second load finds the file and writes nothing.
  this->run(L::load_level_records);
  EXPECT_EQ(this->writes(), 1u);
}

TYPED_TEST(LevelRecordsFile, FilesOfEveryLengthStayInsideTheBlock) {
  using L = TypeParam;
  auto& t = this->t;
  const u32 size = this->size;
  struct Case {
    u32 length;
    bool length_unknown;
  };
  // The lengths sit on both sides of the limit: exactly the block, one byte less, empty, one byte
  // more and far more. The last case is 20 bytes short with an unknown length.
  for (const Case k : {Case{size, false}, Case{size - 1, false}, Case{100, false}, Case{0, false},
                       Case{size + 1, false}, Case{size + 5000, false}, Case{size - 20, true}}) {
    SCOPED_TRACE(::testing::Message() << "length " << k.length << (k.length_unknown ? " (not told)" : ""));
    // The round before left its file's bytes in the block, so the marker is laid down again;
    // otherwise a short file could seem to have filled more than it did.
    for (u32 i = 0; i < size + 64; ++i) wr8(t.c, L::level_records_block + i, 0xA5);
    const std::vector<u8> bytes = this->pattern(k.length);
    this->files.add(file_name, bytes);
    this->length_unknown = k.length_unknown;
    if (L::is_dos && k.length_unknown) continue;  // the DOS seek always answers
    t.forget_calls();
    this->run(L::load_level_records);
    EXPECT_EQ(t.c.cf, 0);
    std::vector<u8> expected(size + 64, 0xA5);
    // Only the shorter of file and block is expected to change. A file of 100 bytes replaces bytes
    // 0 to 99 and leaves the rest at 0xA5; an empty one changes nothing.
    std::copy(bytes.begin(), bytes.begin() + std::min(k.length, size), expected.begin());
    EXPECT_EQ(this->block(64), expected);
    EXPECT_EQ(this->writes(), 0u);
    // A file that fits goes through the whole-file load; any other is read
    // through the open file, no further than the block.
    const bool fits = k.length <= size && !k.length_unknown;
    const recomp::Routine loader = L::is_dos ? L::load_whole_data_file_dos : L::load_whole_data_file_win;
    const std::vector<u32> called = t.called_addresses();
    EXPECT_EQ(std::count(called.begin(), called.end(), loader.address), fits ? 1 : 0);
    EXPECT_EQ(std::count(called.begin(), called.end(), L::read_from_data_file.address), fits ? 0 : 1);
    if (!fits) {
      // The request is for the full block size even when the file is shorter or its length
      // unknown, so the read itself sets the limit.
      EXPECT_EQ(this->files.read_sizes().back(), size);
    }
  }
}

TYPED_TEST(LevelRecordsFile, AFileThatDoesNotOpenStoresNothing) {
  using L = TypeParam;
  auto& t = this->t;
  // The disk test finds it; the open doesn't.
  this->files.add(file_name, this->records_with(3, 500, 1, 2, 40), 7);
  // The disk test is forced to report the file as present. If it reported it missing, the load
  // would go on to create a fresh file and the failing open would not be reached in this state.
  if constexpr (L::is_dos)
    t.stub(L::data_file_exists_dos.address, {.body = [](CpuState& c) { c.eax = 5; }, .kept = kept::ebx});
  else
    t.stub(L::data_file_exists_win.address, {.body = [](CpuState& c) { c.eax = 1; }, .kept = kept::callee_saved});
  this->run(L::load_level_records);
  EXPECT_EQ(t.c.cf, 1);
  EXPECT_EQ(this->block(), std::vector<u8>(this->size, 0xA5));

  put(t.c, L::current_level_number, 3);
  // 900 beats the 500 in the file, so the failed open is the only thing that can keep this result
  // from being stored.
  t.c.eax = 900, t.c.ebx = 4, t.c.ecx = 5, t.c.edx = 60;
  t.forget_calls();
  this->run(L::store_level_result);
  EXPECT_EQ(this->block(), std::vector<u8>(this->size, 0xA5));
  EXPECT_EQ(this->writes(), 0u);
  // The score and the time parts in EAX, EBX and ECX must survive the failed store, because the
  // caller still holds them there.
  EXPECT_EQ(t.c.eax, 900u);
  EXPECT_EQ(t.c.ebx, 4u);
  EXPECT_EQ(t.c.ecx, 5u);
  const std::vector<u32> called = t.called_addresses();
  // A store that got as far as the file releases a memory block once at its end; after a failed
  // load there must be no release.
  EXPECT_EQ(std::count(called.begin(), called.end(), L::release_memory_block.address), 0);
}

TYPED_TEST(LevelRecordsFile, ABetterScoreReplacesTheWholeEntry) {
  using L = TypeParam;
  auto& t = this->t;
  struct Case {
    i32 stored, score;
    bool replaced;
  };
  // Equal scores keep the old entry. Compared as unsigned, -5 would be 4294967291 and would
  // wrongly win against 0.
  const Case cases[] = {
      {100, 101, true}, {100, 100, false}, {100, 99, false},
      // Signed: a negative stored score loses to 0 and more.
      {-5, 0, true}, {-5, -6, false}, {0x7FFFFFFF, 1, false},
  };
  constexpr u32 level = 7;
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.stored << " against " << k.score);
    this->files.add(file_name, this->records_with(level, k.stored, 9, 8, 33));
    const std::size_t writes_before = this->writes();
    put(t.c, L::current_level_number, level);
    // 1 h 05 min 10 s: the screen passes the minutes and seconds parts.
    t.c.eax = static_cast<u32>(k.score), t.c.ebx = 0xBEEF0005u, t.c.ecx = 0xCAFE000Au, t.c.edx = 71;
    t.forget_calls();
    this->run(L::store_level_result);
    EXPECT_EQ(t.c.eax, static_cast<u32>(k.score));
    EXPECT_EQ(t.c.ebx, 0xBEEF0005u);
    EXPECT_EQ(t.c.ecx, 0xCAFE000Au);
    // The score found in the file is left in this variable whether or not the new one replaces it.
    EXPECT_EQ(get(t.c, L::stored_level_score), static_cast<u32>(k.stored));
    EXPECT_EQ(get(t.c, L::level_rating_argument), 71u);
    // Score, time and rating change together or not at all; a new score never appears beside the
    // old time 9:08 or rating 33.
    const std::vector<u8> expected = k.replaced ? this->records_with(level, k.score, 5, 10, 71)
                                                : this->records_with(level, k.stored, 9, 8, 33);
    EXPECT_EQ(this->file(), expected);
    EXPECT_EQ(this->block(), expected);
    EXPECT_EQ(this->writes(), writes_before + (k.replaced ? 1 : 0));
    const std::vector<u32> called = t.called_addresses();
    EXPECT_EQ(std::count(called.begin(), called.end(), L::release_memory_block.address), 1);
    // The release has to come last, after any write of the file.
    EXPECT_EQ(called.back(), L::release_memory_block.address);
  }
}

// Level 29 is the last of the DOS columns; from 30 on the DOS release, and
// from 100 on the Windows release, stores nothing and touches nothing.
TYPED_TEST(LevelRecordsFile, OnlyLevelsInsideTheColumnsAreStored) {
  using L = TypeParam;
  auto& t = this->t;
  // 29 and 30 straddle the DOS limit, 99 and 100 the Windows limit, so levels 30 and 99 are stored
  // by one release and refused by the other.
  for (const u32 level : {0u, 29u, 30u, 99u, 100u, 255u}) {
    SCOPED_TRACE(::testing::Message() << "level " << level);
    const bool stored = level < (L::is_dos ? 30u : 100u);
    this->files.add(file_name, std::vector<u8>(this->size, 0));
    // Zeros instead of the marker, so that 4321 beats the old score and a stray entry shows. On
    // DOS, level 30 would put its score at offset 120, which is the time of level 0.
    for (u32 i = 0; i < this->size + 64; ++i) wr8(t.c, L::level_records_block + i, 0);
    const std::size_t writes_before = this->writes();
    put(t.c, L::current_level_number, level);
    t.c.eax = 4321, t.c.ebx = 12, t.c.ecx = 34, t.c.edx = 56;
    t.forget_calls();
    this->run(L::store_level_result);
    EXPECT_EQ(this->writes(), writes_before + (stored ? 1 : 0));
    std::vector<u8> expected(this->size, 0);
    if (stored) expected = this->records_with(level, 4321, 12, 34, 56);
    EXPECT_EQ(this->file(), expected);
    EXPECT_EQ(this->block(64), [&] {
      std::vector<u8> b = expected;
      b.resize(this->size + 64, 0);
      return b;
    }());
    if (!stored) {
      // A refused level is turned away before any stubbed routine is called, so the file isn't
      // even opened.
      EXPECT_TRUE(t.calls().empty());
    }
  }
}

TEST(LevelRecordsFileDos, TheUncalledReadFillsTheBlockAsTheLoadDoes) {
  using L = Dos;
  GuestHarness t;
  InstalledRelease installed(t, true);
  FakeFiles files(t, true);
  files.serve_loaders();
  files.serve_writers();
  put_text(t.c, L::level_records_file_name, file_name);
  // The DOS block is 360 bytes, which leaves 40 marker bytes behind it as a guard in this test
  // without the fixture.
  for (u32 i = 0; i < 400; ++i) wr8(t.c, L::level_records_block + i, 0xA5);
  std::vector<u8> bytes(380);
  for (u32 i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<u8>(i);
  files.add(file_name, bytes);
  ASSERT_TRUE(t.run(L::read_level_records_file.address));
  EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
  // The file is 20 bytes longer than the block: its first 360 bytes arrive, the surplus is
  // dropped, and bytes 360 to 399 keep the marker.
  std::vector<u8> expected(bytes.begin(), bytes.begin() + 360);
  expected.resize(400, 0xA5);
  EXPECT_EQ(guest_bytes(t.c, L::level_records_block, 400), expected);
  // The routine has to close the file it opened.
  EXPECT_EQ(files.open_count(), 0u);
}

}  // namespace
}  // namespace kolv
