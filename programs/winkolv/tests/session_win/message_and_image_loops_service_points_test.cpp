// The service points that the hidden message's walk over its codes and the
// single image loader's attempts to make room pass.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../core_services/release_harness.h"
#include "../core_services/wait_watchdog.h"
#include "../core_services/service_point_counts.h"

namespace kolv::testing {
namespace {

// A loop of `passes` passes that checks at its back-edge passes one service
// point fewer than a loop that checks once per pass.
// The frame step that draws the hidden message once its keys are typed.
// The message's codes and their key words: the DOS copy's addresses, and
// the Windows copy's as its layout names them.
template <class L>
struct HiddenText;
template <>
struct HiddenText<Dos> {
  static constexpr u32 text = 0x110d7b7u;
  static constexpr u32 keys = 0x110d77fu;
};
template <>
struct HiddenText<Win> {
  static constexpr u32 text = Win::hidden_text;
  static constexpr u32 keys = Win::hidden_text_keys;
};

template <class L>
class HiddenMessageServicePoints : public ReleaseHarness<L> {
 protected:
  static constexpr u32 text = HiddenText<L>::text;
  static constexpr u32 keys = HiddenText<L>::keys;
  HiddenMessageServicePoints() {
    this->stub(L::draw_small_font_char, {.body = [](CpuState& c) { c.eax += 6; }, .kept = kept_registers::none});
    for (u32 k = 0; k < 4; ++k) this->set_word(keys + 2 * k, 0);
  }
};

TYPED_TEST_SUITE(HiddenMessageServicePoints, Releases);

TYPED_TEST(HiddenMessageServicePoints, EachCodeDrawnGoesBackThroughOne) {
  using L = TypeParam;
  constexpr u32 text = TestFixture::text;
  for (const u32 length : {0u, 1u, 5u, 30u}) {
    SCOPED_TRACE(length);
    for (u32 i = 0; i < length; ++i) this->set_word(text + 2 * i, 'A' + i % 26);
    this->set_word(text + 2 * length, 0x824);
    this->put(L::hidden_message_frames, 1);
    this->t.forget_calls();
    this->t.forget_service_points();
    this->t.count_service_points();
    {
      Watchdog watchdog("The hidden message's walk");
      this->run(L::draw_hidden_message_step);
    }
    this->t.stop_counting_service_points();
    EXPECT_EQ(this->calls_of(L::draw_small_font_char).size(), length);
    // The pass that meets the end code returns.
    expect_back_edges(this->t.service_points(), length + 1);
  }
  // Nothing typed: no walk at all.
  this->put(L::hidden_message_frames, 0);
  this->t.forget_service_points();
  this->t.count_service_points();
  this->run(L::draw_hidden_message_step);
  EXPECT_EQ(this->t.service_points(), 0u);
}

// The image file: an index of u32 offsets from byte 2, then the images.
class ImageLoaderServicePoints : public ReleaseHarness<Dos> {
 protected:
  using L = Dos;
  static constexpr u32 cache_base = 0x700000;
  static constexpr u32 slot33_code = 0x4f0330;
  ImageLoaderServicePoints() {
    stub(L::select_data_file_handle);
    stub(L::seek_data_file, {.body = [this](CpuState& c) { position = (u32{recomp::cx(c)} << 16) | recomp::dx(c); }});
    stub(L::read_from_data_file, {.body = [this](CpuState& c) {
                                    u32 n = 0;
                                    for (; n < c.ecx && position + n < file.size(); ++n)
                                      recomp::wr8(c, c.edx + n, file[position + n]);
                                    recomp::put(c, L::data_file_bytes_read, n);
                                    position += n;
                                  }});
    // Room is made at the given attempt: the cache is emptied.
    stub(L::release_cache_space, {.body = [this](CpuState& c) {
                                    if (++room_requests == room_at) recomp::put(c, L::image_cache_next, cache_base);
                                  }});
    stub(L::report_image_cache_full);
    stub(L::data_file_error_exit);
    stub(L::fatal_error_exit_17);
    t.stub(slot33_code);
    set_dword(L::render_driver_table + 4 * 33, slot33_code);
    put(L::image_cache_base, cache_base);
    put(L::image_cache_limit_kb, 64);
    for (u32 n = 0; n < 8; ++n) set_dword(L::image_pointer_table + 4 * n, 0xFFFFFFFF);
    // One image of 4 KiB.
    file.assign(2 + 4 * 2, 0);
    for (u32 i = 0; i < 2; ++i)
      for (u32 k = 0; k < 4; ++k) file[2 + 4 * i + k] = static_cast<u8>((10 + 4096 * i) >> (8 * k));
    file.resize(10 + 4096, 0x41);
  }
  std::vector<u8> file;
  u32 position = 0, room_requests = 0, room_at = 0;
};

TEST_F(ImageLoaderServicePoints, EachAttemptToMakeRoomGoesBackThroughOne) {
  using L = Dos;
  for (const u32 attempts : {0u, 1u, 2u}) {
    SCOPED_TRACE(attempts);
    set_dword(L::image_pointer_table, 0xFFFFFFFF);
    // 62 KiB used: the image fits only once room has been made.
    put(L::image_cache_next, attempts == 0 ? cache_base : cache_base + 62 * 1024);
    room_requests = 0;
    room_at = attempts;
    t.c.ecx = 0;
    t.forget_service_points();
    t.count_service_points();
    run(L::ensure_image_loaded);
    t.stop_counting_service_points();
    EXPECT_EQ(room_requests, attempts);
    EXPECT_NE(dword(L::image_pointer_table), 0xFFFFFFFFu);
    expect_back_edges(t.service_points(), attempts + 1);
  }
}

}  // namespace
}  // namespace kolv::testing
