#include <gtest/gtest.h>

#include <vector>

#include "function_tables.h"
#include "guest_harness.h"
#include "layout/layout.h"
#include "session_win/images.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;

// The image file: an index of u32 offsets from byte 2, then the images.
struct ImageFile {
  std::vector<u8> bytes;
  u32 position = 0;
  std::vector<u32> seeks;
  bool short_reads = false;
};
ImageFile file;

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

template <class L>
class ImageCache : public ::testing::Test {
 protected:
  ImageCache() {
    for (const recomp::FunctionEntry& e : L::is_dos ? dos_function_table() : windows_function_table())
      t.install(static_cast<u32>(e.address), e.function);
    t.stub(L::select_data_file_handle.address);
    t.stub(L::seek_data_file.address, {.body = [](CpuState& c) {
             file.position = (u32{recomp::cx(c)} << 16) | recomp::dx(c);
             file.seeks.push_back(file.position);
           }});
    t.stub(L::read_from_data_file.address, {.body = [](CpuState& c) {
             u32 n = 0;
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
    wr32(t.c, L::render_driver_table + 4 * 33, slot33_code);
    put(t.c, L::image_cache_base, cache_base);
    put(t.c, L::image_cache_next, cache_base);
    put(t.c, L::image_cache_limit_kb, 64);
    for (u32 n = 0; n < 64; ++n) wr32(t.c, L::image_pointer_table + 4 * n, 0xFFFFFFFF);
  }
  bool load(u32 n) {
    t.c.ecx = 0xABCD0000u | n;
    return t.run(L::ensure_image_loaded.address);
  }
  std::vector<u32> calls_to(u32 address) {
    std::vector<u32> out;
    for (const auto& call : t.calls())
      if (call.address == address) out.push_back(call.esi);
    return out;
  }
  GuestHarness t;
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(ImageCache, Releases);

TYPED_TEST(ImageCache, ALoadedImageCostsNothing) {
  using L = TypeParam;
  wr32(this->t.c, L::image_pointer_table + 4 * 5, 0x712345);
  this->t.poison_registers();
  const u32 eax = this->t.c.eax, edx = this->t.c.edx, esi = this->t.c.esi;
  ASSERT_TRUE(this->load(5));
  EXPECT_TRUE(this->t.calls().empty());
  EXPECT_EQ(this->t.c.ecx, 5u);
  EXPECT_EQ(this->t.c.eax, eax);
  EXPECT_EQ(this->t.c.edx, edx);
  EXPECT_EQ(this->t.c.esi, esi);
}

TYPED_TEST(ImageCache, ReadsTheIndexAndTheImageIntoTheNextFreePlace) {
  using L = TypeParam;
  make_file({10, 20, 30, 40});
  wr8(this->t.c, L::image_flag_table + 2, 255);
  wr8(this->t.c, L::image_flag_table + 3, 9);
  put(this->t.c, L::image_cache_next, cache_base + 100);
  ASSERT_TRUE(this->load(2));
  ASSERT_TRUE(this->load(3));
  // Index entry n at 2 + 4n, then the image at its offset.
  const u32 data = 2 + 4 * 5;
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

TYPED_TEST(ImageCache, ALoadThatReachesTheLimitMakesRoomThreeTimesAndGivesUp) {
  using L = TypeParam;
  // 64 KiB limit, 60 KiB used: an image of 4 KiB brings the use to exactly
  // the limit, which does not fit; one of 4 KiB less one byte fits.
  make_file({4096, 4095});
  put(this->t.c, L::image_cache_next, cache_base + 60 * 1024);
  ASSERT_TRUE(this->load(1));
  EXPECT_TRUE(this->calls_to(L::release_cache_space.address).empty());
  put(this->t.c, L::image_cache_next, cache_base + 60 * 1024);
  ASSERT_TRUE(this->load(0));
  std::vector<u32> sizes_freed;
  for (const auto& call : this->t.calls())
    if (call.address == L::release_cache_space.address) sizes_freed.push_back(call.eax);
  EXPECT_EQ(sizes_freed, (std::vector<u32>{4097, 4097, 4097}));
  EXPECT_EQ(this->calls_to(L::report_image_cache_full.address).size(), 1u);
  EXPECT_EQ(get(this->t.c, L::image_load_attempts), 3u);
  // The index is read again before each new test of the limit.
  EXPECT_EQ(file.seeks.size(), 2u + 2 * 3);
}

TYPED_TEST(ImageCache, AShortIndexReadIsADataFileError) {
  using L = TypeParam;
  make_file({10});
  file.short_reads = true;
  EXPECT_FALSE(this->load(0));
  EXPECT_EQ(this->calls_to(L::data_file_error_exit.address).size(), 1u);
  EXPECT_EQ(get(this->t.c, L::data_read_state), 2u);
}

TYPED_TEST(ImageCache, ALoadFromTheTimerTickIsAFatalError) {
  using L = TypeParam;
  put(this->t.c, L::in_timer_callback, 1);
  recomp::push32(this->t.c, 0x43210);  // the dword above the return address
  // The error entry is jumped to: it sees the loader's own return address.
  EXPECT_TRUE(this->load(4));
  ASSERT_EQ(this->calls_to(L::fatal_error_exit_17.address).size(), 1u);
  EXPECT_EQ(this->t.calls()[0].return_address, recomp::testing::sentinel_return_address);
  EXPECT_EQ(get(this->t.c, L::fatal_error_address), 0x43210u);
  EXPECT_EQ(get(this->t.c, L::in_timer_callback), 0u);
  EXPECT_TRUE(file.seeks.empty());
}

}  // namespace
}  // namespace kolv
