/*
 * Feeds the image loaders of both releases an index whose offsets give a negative or huge length,
 * and checks that they report a full cache before they read an image body. The fixture installs
 * the release's own routines, then stubs file access, memory and the report. The seek stub sets a
 * position in one shared in-memory file, and the read stub copies from there into guest memory.
 * Each test writes index entries, runs a loader and judges the recorded calls.
 */
#include <gtest/gtest.h>

#include <vector>

#include "function_tables.h"
#include "guest_harness.h"
#include "layout/layout.h"

namespace kolv {
namespace {

using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;

// An image file whose index (u32 offsets from byte 2) the test writes.
struct DamagedImageFile {
  std::vector<u8> bytes;
  u32 position = 0;
};
DamagedImageFile damaged_file;

constexpr u32 damaged_cache_base = 0x700000;
constexpr u32 damaged_temp_block = 0x5e0000;
constexpr u32 damaged_class_list = 0x5d5000;

// The loaders with an index whose next entry lies before the image's own.
template <class L>
class DamagedImageIndex : public ::testing::Test {
 protected:
  DamagedImageIndex() {
    // The stub lambdas capture nothing and reach the file as a global, so each test starts by
    // replacing what the last one left there.
    damaged_file = DamagedImageFile{};
    damaged_file.bytes.assign(4096, 0);
    for (const recomp::FunctionEntry& e : L::is_dos ? dos_function_table() : windows_function_table())
      t.install(static_cast<u32>(e.address), e.function);
    // The stubs come after the install so that they take the place of the table's routines at
    // these addresses.
    for (recomp::Routine r : {L::select_data_file_handle, L::release_cache_space, L::report_image_cache_full,
                              L::data_file_error_exit, L::release_memory_block})
      t.stub(r.address);
    t.stub(L::seek_data_file.address, {.body = [](CpuState& c) {
             // CX is the high half and DX the low half: CX 1 and DX 2 give 0x10002. A read leaves
             // the position where it is; the next seek sets it anew.
             damaged_file.position = (u32{recomp::cx(c)} << 16) | recomp::dx(c);
           }});
    // Index reads are served; a body read of more than the file gives nothing.
    t.stub(L::read_from_data_file.address, {.body = [](CpuState& c) {
             u32 n = 0;
             if (c.ecx <= damaged_file.bytes.size())
               for (; n < c.ecx && damaged_file.position + n < damaged_file.bytes.size(); ++n)
                 wr8(c, c.edx + n, damaged_file.bytes[damaged_file.position + n]);
             put(c, L::data_file_bytes_read, n);
           }});
    t.stub(L::allocate_temp_block.address,
           {.body = [](CpuState& c) { put(c, L::temp_block_address, damaged_temp_block); }});
    wr32(t.c, L::render_driver_table + 4 * 33, 0x4f0330);
    t.stub(0x4f0330);
    put(t.c, L::image_cache_base, damaged_cache_base);
    put(t.c, L::image_cache_next, damaged_cache_base + 0x800);
    put(t.c, L::image_cache_limit_kb, 64);
    put(t.c, L::image_number_limit, 60);
    put(t.c, L::image_run_class, 7);
    put(t.c, L::image_run_class_ptr, damaged_class_list);
    wr8(t.c, damaged_class_list, 1);  // the run is one image long
    for (u32 n = 0; n < 64; ++n) wr32(t.c, L::image_pointer_table + 4 * n, 0xFFFFFFFF);
  }
  // Entry n lies at byte 2 + 4n, low byte first: entry 1 with offset 1000 (0x3E8) puts E8 03 00 00
  // into bytes 6 to 9.
  void index_entry(u32 n, u32 offset) {
    for (u32 k = 0; k < 4; ++k) damaged_file.bytes[2 + 4 * n + k] = static_cast<u8>(offset >> (8 * k));
  }
  // The calls up to the cache-full report: none of them reads a body.
  void expect_cache_full_before_any_body_read() {
    std::size_t releases = 0;
    for (const auto& call : t.calls()) {
      if (call.address == L::report_image_cache_full.address) break;
      if (call.address == L::release_cache_space.address) ++releases;
      if (call.address == L::read_from_data_file.address) {
        EXPECT_LE(call.ecx, 64u) << "only index entries are read before the report";
      }
    }
    // The loader must try to free space three times before it gives up; the loop above stops at
    // the report, so a later release would not count.
    EXPECT_EQ(releases, 3u);
    std::size_t reports = 0;
    for (const auto& call : t.calls()) reports += call.address == L::report_image_cache_full.address;
    EXPECT_EQ(reports, 1u);
  }
  GuestHarness t;
};

using DamagedIndexReleases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(DamagedImageIndex, DamagedIndexReleases);

TYPED_TEST(DamagedImageIndex, ANegativeLengthOfASingleImageTakesTheCacheFullPath) {
  using L = TypeParam;
  // Image 1 from 1000 to 900: 100 bytes below the next free place, which
  // would otherwise seem to fit.
  this->index_entry(1, 1000);
  this->index_entry(2, 900);
  this->t.c.ecx = 1;
  this->t.run(L::ensure_image_loaded.address);
  this->expect_cache_full_before_any_body_read();
}

TYPED_TEST(DamagedImageIndex, ANegativeOrOversizedLengthOfARunTakesTheCacheFullPath) {
  using L = TypeParam;
  // With the image's own entry at 100, these ends give lengths of -50 and 0x7FFFFFFF, the largest
  // signed 32-bit value.
  const u32 ends[] = {50, 100 + 0x7FFFFFFFu};
  for (u32 end : ends) {
    // The helper counts releases and reports over the whole call record, so the first case's calls
    // must not be left in it for the second.
    this->t.forget_calls();
    for (u32 n = 0; n < 64; ++n) wr32(this->t.c, L::image_pointer_table + 4 * n, 0xFFFFFFFF);
    put(this->t.c, L::image_cache_next, damaged_cache_base + 0x800);
    this->index_entry(0, 100);
    this->index_entry(1, end);
    this->t.c.ecx = 0;
    this->t.run(L::load_image_run.address);
    this->expect_cache_full_before_any_body_read();
  }
}

}  // namespace
}  // namespace kolv
