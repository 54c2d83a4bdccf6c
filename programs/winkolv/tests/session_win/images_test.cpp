/*
 * Checks how images are brought from the data file into the image cache, one at a time and in runs
 * of the same class, for the DOS and the Windows layout alike. The tests build a small file in
 * memory; stubs of the seek and read routines serve it to the loader and note each seek. The
 * loader's results are then read from the pointer table, the cache and the recorded calls. The
 * stubs share one global file, which the fixture empties and make_file replaces entirely, so
 * changes to the file must come after make_file.
 */
#include "session_win/images.h"

#include <gtest/gtest.h>

#include <vector>

#include "function_tables.h"
#include "guest_harness.h"
#include "layout/layout.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;

// The image file: an index of u32 offsets from byte 2, then the images.
struct ImageFile {
  // The stubs move `position` as a real file handle would, and `seeks` keeps every place that was
  // sought. With `short_reads` set, a read of 8 bytes reports 4.
  std::vector<u8> bytes;
  u32 position = 0;
  std::vector<u32> seeks;
  bool short_reads = false;
};
ImageFile file;

// Writes one offset more than there are images, so the size of the last can be had by subtraction
// too. For sizes 10 and 20 the index takes 2 + 4 * 3 = 14 bytes and its offsets are 14, 24 and 44.
// Image i is filled with the byte 0x40 + i, which lets a test recognise it in the cache.
void make_file(const std::vector<u32>& sizes) {
  file = ImageFile{};
  const u32 entries = static_cast<u32>(sizes.size()) + 1;
  file.bytes.assign(2 + 4 * entries, 0);
  u32 offset = static_cast<u32>(file.bytes.size());
  for (u32 i = 0; i < entries; ++i) {
    for (u32 k = 0; k < 4; ++k) file.bytes[2 + 4 * i + k] = static_cast<u8>(offset >> (8 * k));
    if (i < sizes.size()) offset += sizes[i];
  }
  for (u32 i = 0; i < sizes.size(); ++i)
    for (u32 k = 0; k < sizes[i]; ++k) file.bytes.push_back(static_cast<u8>(0x40 + i));
}

constexpr u32 cache_base = 0x700000;
constexpr u32 slot33_code = 0x4f0330;

// The type parameter is the layout, Dos or Win, and decides both the addresses used and the table
// of functions installed. The cache starts empty with 64 KiB, and 64 pointers are marked as not
// loaded by 0xFFFFFFFF; a test using more images has to mark the rest itself.
template <class L>
class ImageLoading : public ::testing::Test {
 protected:
  ImageLoading() {
    file = ImageFile{};
    for (const recomp::FunctionEntry& e : L::is_dos ? dos_function_table() : windows_function_table())
      t.install(static_cast<u32>(e.address), e.function);
    t.stub(L::select_data_file_handle.address);
    t.stub(L::seek_data_file.address, {.body = [](CpuState& c) {
             // The position arrives in two halves, the upper 16 bits in CX and the lower in DX.
             file.position = (u32{recomp::cx(c)} << 16) | recomp::dx(c);
             file.seeks.push_back(file.position);
           }});
    t.stub(L::read_from_data_file.address, {.body = [](CpuState& c) {
             u32 n = 0;
             // A read stops at the end of the file and reports the bytes it got, so a file cut
             // short shows up as a short count.
             for (; n < c.ecx && file.position + n < file.bytes.size(); ++n)
               wr8(c, c.edx + n, file.bytes[file.position + n]);
             if (file.short_reads && c.ecx == 8) n = 4;
             put(c, L::data_file_bytes_read, n);
             file.position += n;
           }});
    t.stub(L::release_cache_space.address);
    t.stub(L::report_image_cache_full.address);
    t.stub(L::data_file_error_exit.address);
    t.stub(L::fatal_error_exit_17.address);
    t.stub(slot33_code);
    // Entry 33 of the driver table leads to a stub, which makes the loader's call through the
    // table visible in the record.
    wr32(t.c, L::render_driver_table + 4 * 33, slot33_code);
    put(t.c, L::image_cache_base, cache_base);
    put(t.c, L::image_cache_next, cache_base);
    put(t.c, L::image_cache_limit_kb, 64);
    for (u32 n = 0; n < 64; ++n) wr32(t.c, L::image_pointer_table + 4 * n, 0xFFFFFFFF);
  }
  bool load(u32 n) {
    // The upper half of ECX is filled with a value that is not part of the number, so a loader
    // using all of ECX would look up a wrong image.
    t.c.ecx = 0xABCD0000u | n;
    return t.run(L::ensure_image_loaded.address);
  }
  // Returns ESI for each call, which for slot 33 is the address of the image; elsewhere the tests
  // use just the size of the list as a count.
  std::vector<u32> calls_to(u32 address) {
    std::vector<u32> out;
    for (const auto& call : t.calls())
      if (call.address == address) out.push_back(call.esi);
    return out;
  }
  GuestHarness t;
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(ImageLoading, Releases);

TYPED_TEST(ImageLoading, ALoadedImageCostsNothing) {
  using L = TypeParam;
  wr32(this->t.c, L::image_pointer_table + 4 * 5, 0x712345);
  this->t.poison_registers();
  const u32 eax = this->t.c.eax, edx = this->t.c.edx, esi = this->t.c.esi;
  ASSERT_TRUE(this->load(5));
  EXPECT_TRUE(this->t.calls().empty());
  // The upper half set by load() is gone, so ECX comes back as the plain image number even when
  // nothing has to be loaded.
  EXPECT_EQ(this->t.c.ecx, 5u);
  EXPECT_EQ(this->t.c.eax, eax);
  EXPECT_EQ(this->t.c.edx, edx);
  EXPECT_EQ(this->t.c.esi, esi);
}

TYPED_TEST(ImageLoading, ReadsTheIndexAndTheImageIntoTheNextFreePlace) {
  using L = TypeParam;
  make_file({10, 20, 30, 40});
  // The two flags differ to show both outcomes of a load: 255 stays, while 9 is set to 0.
  wr8(this->t.c, L::image_flag_table + 2, 255);
  wr8(this->t.c, L::image_flag_table + 3, 9);
  put(this->t.c, L::image_cache_next, cache_base + 100);
  ASSERT_TRUE(this->load(2));
  ASSERT_TRUE(this->load(3));
  // Index entry n at 2 + 4n, then the image at its offset.
  const u32 data = 2 + 4 * 5;
  // For image 2 the index is read at 2 + 4 * 2 = 10 and the data at 10 + 20 = 30 past the index.
  // The image goes to base + 100, and its 30 bytes put image 3 at base + 130 and the next free
  // place at base + 170.
  EXPECT_EQ(file.seeks, (std::vector<u32>{10, data + 30, 14, data + 60}));
  EXPECT_EQ(rd32(this->t.c, L::image_pointer_table + 8), cache_base + 100);
  EXPECT_EQ(rd32(this->t.c, L::image_pointer_table + 12), cache_base + 130);
  EXPECT_EQ(get(this->t.c, L::image_cache_next), cache_base + 170);
  EXPECT_EQ(rd8(this->t.c, cache_base + 100), 0x42);
  EXPECT_EQ(rd8(this->t.c, cache_base + 130), 0x43);
  EXPECT_EQ(rd8(this->t.c, L::image_flag_table + 2), 255);
  EXPECT_EQ(rd8(this->t.c, L::image_flag_table + 3), 0);
  EXPECT_EQ(this->calls_to(slot33_code), (std::vector<u32>{cache_base + 100, cache_base + 130}));
  EXPECT_EQ(this->t.c.esi, cache_base + 130);
  EXPECT_EQ(get(this->t.c, L::data_read_state), 0u);
}

TYPED_TEST(ImageLoading, ALoadThatReachesTheLimitMakesRoomThreeTimesAndGivesUp) {
  using L = TypeParam;
  // 64 KiB limit, 60 KiB used: an image of 4 KiB brings the use to exactly
  // the limit, which does not fit; one of 4 KiB less one byte fits.
  make_file({4096, 4095});
  put(this->t.c, L::image_cache_next, cache_base + 60 * 1024);
  ASSERT_TRUE(this->load(1));
  EXPECT_TRUE(this->calls_to(L::release_cache_space.address).empty());
  // The load that fitted moved the next free place, so it is set back to 60 KiB for the second
  // case.
  put(this->t.c, L::image_cache_next, cache_base + 60 * 1024);
  ASSERT_TRUE(this->load(0));
  std::vector<u32> sizes_freed;
  for (const auto& call : this->t.calls())
    if (call.address == L::release_cache_space.address) sizes_freed.push_back(call.eax);
  // The request is the image size plus one, 4096 + 1. The stub frees nothing, so the same request
  // is made on all three attempts.
  EXPECT_EQ(sizes_freed, (std::vector<u32>{4097, 4097, 4097}));
  EXPECT_EQ(this->calls_to(L::report_image_cache_full.address).size(), 1u);
  EXPECT_EQ(get(this->t.c, L::image_load_attempts), 3u);
  // The index is read again before each new test of the limit.
  EXPECT_EQ(file.seeks.size(), 2u + 2 * 3);
}

TYPED_TEST(ImageLoading, AShortIndexReadIsADataFileError) {
  using L = TypeParam;
  make_file({10});
  // Has to follow make_file, which would clear it. The loader reads two offsets, 8 bytes, for one
  // image, and that is the read being cut.
  file.short_reads = true;
  EXPECT_FALSE(this->load(0));
  EXPECT_EQ(this->calls_to(L::data_file_error_exit.address).size(), 1u);
  EXPECT_EQ(get(this->t.c, L::data_read_state), 2u);
}

TYPED_TEST(ImageLoading, ALoadFromTheTimerTickIsAFatalError) {
  using L = TypeParam;
  put(this->t.c, L::in_timer_callback, 1);
  // Pushed before the run adds the return address, so the loader finds it 4 bytes above its stack
  // top. That dword, and not the loader's own return address, is what must be reported as the
  // place of the error.
  recomp::push32(this->t.c, 0x43210);  // the dword above the return address
  // The error entry is jumped to: it sees the loader's own return address.
  EXPECT_TRUE(this->load(4));
  ASSERT_EQ(this->calls_to(L::fatal_error_exit_17.address).size(), 1u);
  EXPECT_EQ(this->t.calls()[0].return_address, recomp::testing::sentinel_return_address);
  EXPECT_EQ(get(this->t.c, L::fatal_error_address), 0x43210u);
  EXPECT_EQ(get(this->t.c, L::in_timer_callback), 0u);
  EXPECT_TRUE(file.seeks.empty());
}

// Runs of images of one class.
constexpr u32 class_list = 0x5d5000;
// The stub of allocate_temp_block stores this fixed address, which gives the loader a place for
// the index of a run.
constexpr u32 temp_block = 0x5e0000;

// Adds to the loader's fixture what a run needs: a temporary block, a list of classes, a limit on
// image numbers and a cache of 1024 KiB. The base class depends on L, so its members are reached
// through `this->`.
template <class L>
class ImageRuns : public ImageLoading<L> {
 protected:
  ImageRuns() {
    this->t.stub(L::allocate_temp_block.address,
                 {.body = [](CpuState& c) { put(c, L::temp_block_address, temp_block); }});
    this->t.stub(L::release_memory_block.address);
    put(this->t.c, L::image_number_limit, 60);
    put(this->t.c, L::image_cache_limit_kb, 1024);
  }
  // The class bytes of the images after the run's first.
  void classes(const std::vector<u8>& bytes) {
    put(this->t.c, L::image_run_class_ptr, class_list);
    for (u32 i = 0; i < bytes.size(); ++i) wr8(this->t.c, class_list + i, bytes[i]);
  }
  bool load_run(u32 n) {
    this->t.c.ecx = n;
    return this->t.run(L::load_image_run.address);
  }
};

TYPED_TEST_SUITE(ImageRuns, Releases);

TYPED_TEST(ImageRuns, ALoadedImageIsARunOfOne) {
  using L = TypeParam;
  wr32(this->t.c, L::image_pointer_table + 4 * 3, 0x712345);
  ASSERT_TRUE(this->load_run(3));
  EXPECT_EQ(get(this->t.c, L::image_run_count), 1u);
  EXPECT_TRUE(this->t.calls().empty());
}

TYPED_TEST(ImageRuns, ARunTakesTheFollowingImagesOfItsClassWithOneReadEach) {
  using L = TypeParam;
  make_file({10, 20, 30, 40, 50, 60});
  put(this->t.c, L::image_run_class, 7);
  // Images 2, 3, 4 are of class 7; 5 is loaded already.
  this->classes({7, 7, 7, 7, 1});
  wr32(this->t.c, L::image_pointer_table + 4 * 5, 0x799999);
  ASSERT_TRUE(this->load_run(1));
  EXPECT_EQ(get(this->t.c, L::image_run_count), 4u);
  const u32 data = 2 + 4 * 7;
  // Two seeks serve all four images: the index at 2 + 4 * 1 = 6 and the data at 10 past the index.
  // The sizes 20, 30, 40 and 50 then place the images at 0, 20, 50 and 90 in the cache.
  EXPECT_EQ(file.seeks, (std::vector<u32>{6, data + 10}));
  const u32 offsets[] = {0, 20, 50, 90};
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(rd32(this->t.c, L::image_pointer_table + 4 * (1 + i)), cache_base + offsets[i]);
  EXPECT_EQ(get(this->t.c, L::image_cache_next), cache_base + 20 + 30 + 40 + 50);
  EXPECT_EQ(rd8(this->t.c, cache_base + 20 + 30 + 40), 0x44);
  EXPECT_EQ(this->calls_to(slot33_code).size(), 4u);
}

TYPED_TEST(ImageRuns, ARunEndsAtTheImageLimitAndWithinItsBlock) {
  using L = TypeParam;
  std::vector<u32> sizes(1300, 1);
  make_file(sizes);
  put(this->t.c, L::image_run_class, 7);
  put(this->t.c, L::image_number_limit, 1300);
  this->classes(std::vector<u8>(1300, 7));
  // The fixture marks 64 pointers; without marking all 1300 the run could end at an entry that
  // looks loaded.
  for (u32 n = 0; n < 1300; ++n) wr32(this->t.c, L::image_pointer_table + 4 * n, 0xFFFFFFFF);
  ASSERT_TRUE(this->load_run(0));
  // A run needs one index entry beyond its last image to know where that image ends, so 1280
  // entries describe 1279 images.
  EXPECT_EQ(get(this->t.c, L::image_run_count), 1279u) << "1280 index entries fit the block";
}

TYPED_TEST(ImageRuns, TheScanTakesTheImageNumberedAtTheLimit) {
  using L = TypeParam;
  make_file(std::vector<u32>(20, 1));
  put(this->t.c, L::image_run_class, 7);
  put(this->t.c, L::image_number_limit, 5);
  this->classes(std::vector<u8>(20, 7));
  ASSERT_TRUE(this->load_run(0));
  // The limit itself is included: with 5 the run takes the images 0 to 5, which are six.
  EXPECT_EQ(get(this->t.c, L::image_run_count), 6u);
}

TYPED_TEST(ImageRuns, AFullCacheClearsTheRunAfterThreeAttempts) {
  using L = TypeParam;
  make_file({600, 600});
  put(this->t.c, L::image_run_class, 7);
  this->classes({7, 1});
  put(this->t.c, L::image_cache_limit_kb, 1);
  // While room is made the run's entries are free again: each new scan takes
  // the whole run.
  std::vector<u32> entries_seen;
  // Replaces the fixture's stub with one that looks at the entry of image 1 each time room is
  // asked for. It frees nothing, so all three attempts fail.
  this->t.stub(L::release_cache_space.address,
               {.body = [&](CpuState& c) { entries_seen.push_back(rd32(c, L::image_pointer_table + 4)); }});
  ASSERT_TRUE(this->load_run(0));
  EXPECT_EQ(entries_seen, (std::vector<u32>(3, 0xFFFFFFFFu)));
  std::vector<u32> freed;
  for (const auto& call : this->t.calls())
    if (call.address == L::release_cache_space.address) freed.push_back(call.eax);
  // The run of 1200 bytes exceeds the 1024 by 176, and the request adds 2, giving 178. Unlike a
  // single image, a run asks for the excess and not for its size.
  EXPECT_EQ(freed, (std::vector<u32>{1200 - 1024 + 2, 178, 178}));
  EXPECT_EQ(this->calls_to(L::report_image_cache_full.address).size(), 1u);
  EXPECT_EQ(rd32(this->t.c, L::image_pointer_table), 0xFFFFFFFFu);
  EXPECT_EQ(rd32(this->t.c, L::image_pointer_table + 4), 0xFFFFFFFFu);
}

TYPED_TEST(ImageRuns, ARunEndingExactlyAtTheLimitDoesNotFit) {
  using L = TypeParam;
  put(this->t.c, L::image_run_class, 7);
  put(this->t.c, L::image_cache_limit_kb, 1);
  struct Case {
    std::vector<u32> sizes;
    std::vector<u32> freed;
  };
  // 512 + 512 reaches the limit of 1024 exactly and asks for 0 + 2 bytes three times; 512 + 511 =
  // 1023 fits without asking.
  for (const Case& k : {Case{{512, 512}, {2, 2, 2}}, Case{{512, 511}, {}}}) {
    make_file(k.sizes);
    this->classes({7, 1});
    // The first case uses up the attempts and leaves its mark on the cache and the pointers, so
    // all of them are put back. Recorded calls cannot be, hence the search below starts at the
    // number seen before the load.
    put(this->t.c, L::image_load_attempts, 0);
    put(this->t.c, L::image_cache_next, cache_base);
    for (u32 n = 0; n < 2; ++n) wr32(this->t.c, L::image_pointer_table + 4 * n, 0xFFFFFFFF);
    const std::size_t before = this->t.calls().size();
    ASSERT_TRUE(this->load_run(0));
    std::vector<u32> freed;
    for (std::size_t i = before; i < this->t.calls().size(); ++i)
      if (this->t.calls()[i].address == L::release_cache_space.address) freed.push_back(this->t.calls()[i].eax);
    EXPECT_EQ(freed, k.freed) << k.sizes[1];
  }
}

TYPED_TEST(ImageRuns, ADamagedIndexWithANegativeRunSizeTakesTheFullCachePath) {
  using L = TypeParam;
  make_file({10, 10});
  // The run's end lies before its start: a size of -100.
  const u32 end = 2 + 4 * 3 - 100;
  for (u32 k = 0; k < 4; ++k) file.bytes[2 + 4 * 2 + k] = static_cast<u8>(end >> (8 * k));
  put(this->t.c, L::image_run_class, 7);
  this->classes({7, 1});
  // With 4096 bytes in use, adding -100 gives 3996, well below the limit. A test of the sum alone
  // would therefore let the run through, and the size itself has to be looked at.
  put(this->t.c, L::image_cache_next, cache_base + 0x1000);
  (void)this->load_run(0);
  u32 reports = 0, freed = 0;
  for (const auto& call : this->t.calls()) {
    if (call.address == L::release_cache_space.address) ++freed;
    if (call.address == L::report_image_cache_full.address) ++reports;
    // Reads are checked up to the report. A size of -100 passed on as a byte count would be above
    // 0x80000000.
    if (call.address == L::read_from_data_file.address && reports == 0) {
      EXPECT_LT(call.ecx, 0x80000000u) << "a read of a negative size";
    }
  }
  EXPECT_EQ(freed, 3u);
  EXPECT_EQ(reports, 1u);
}

TYPED_TEST(ImageRuns, AShortIndexReadIsADataFileError) {
  using L = TypeParam;
  make_file({10, 10, 10});
  put(this->t.c, L::image_run_class, 7);
  this->classes({7, 7, 1});
  put(this->t.c, L::image_number_limit, 60);
  // A run of three images needs four offsets, 16 bytes, and the file now yields 8. The state left
  // behind is 3 here, while the index read for a single image leaves 2.
  file.bytes.resize(2 + 4 * 2);  // the index stops after two entries
  EXPECT_FALSE(this->load_run(0));
  EXPECT_EQ(this->calls_to(L::data_file_error_exit.address).size(), 1u);
  EXPECT_EQ(get(this->t.c, L::data_read_state), 3u);
}

}  // namespace
}  // namespace kolv
