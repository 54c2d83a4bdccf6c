// The interlude pictures between levels and the DOS disc prompt's picture.
#include <gtest/gtest.h>

#include <vector>

#include "../core_services/release_harness.h"
#include "display_driver/driver.h"
#include "pictures/interlude_pictures.h"

namespace kolv::testing {
namespace {

// Runs the interlude picture routine for each release and the disc prompt picture for DOS, with
// stubs standing in for the callees, and compares the recorded calls, their registers and the
// variables left behind. PictureScreen's constructor installs the stubs. A few stub bodies also
// copy guest variables into the fixture's members at the moment of the call, since a variable such
// as the path flag may hold another value once the routine returns. Calls and copies pile up from
// run to run, so a test with several cases clears what it compares before each one.
constexpr u32 slot_base = 0x00F00000;
constexpr u32 page_control = slot_base + 20;
constexpr u32 show_screen = slot_base + slot::show_screen;

// Stubs at every callee of the picture screens.
template <class L>
class PictureScreen : public ReleaseHarness<L> {
 public:
  PictureScreen() {
    // The driver table holds one 4-byte address per slot, so entry 20 lies 80 bytes in. The
    // routines under test reach the driver through these entries, so both must point at stubbed
    // addresses before a run.
    this->set_dword(L::render_driver_table + 4 * 20, page_control);
    this->set_dword(L::render_driver_table + 4 * slot::show_screen, show_screen);
    this->t.stub(page_control, {.kept = kept_registers::none});
    this->t.stub(show_screen, {.kept = kept_registers::none});
    // ECX is the one register this stub doesn't keep, so a routine that needs CX after a frame
    // wait has to save it. The check of the settle wait below relies on this.
    this->stub(L::wait_display_frames, {.kept = kept_registers::all & ~kept_registers::ecx});
    for (recomp::Routine r : {L::fade_out_to_black, L::set_black_palette, L::fade_to_palette_and_wait,
                              L::switch_to_low_resolution, L::upload_palette, L::data_file_error_exit})
      this->stub(r, {.kept = kept_registers::none});
    // The flag is read during the load because it's back at 0 when the routine returns.
    this->stub(L::load_lbm_picture, {.body = [this](CpuState&) { path_flags.push_back(this->get(L::picture_screen_path_flag)); },
                                     .kept = kept_registers::none});
    if constexpr (L::is_dos) {
      this->stub(L::copy_page_through_driver, {.kept = kept_registers::none});
      // The decoder reports failure through the carry flag. The size it sees is noted here, as the
      // caller swaps in its own and puts the old one back afterwards.
      this->stub(L::decode_ilbm_picture, {.body = [this](CpuState& c) {
                                            decode_length = this->get(L::data_file_size);
                                            c.cf = decode_fails;
                                          },
                                          .kept = kept_registers::none});
    } else {
      this->stub(L::clear_mouse_flag, {.kept = kept_registers::none});
      this->stub(L::present_frame_twice, {.kept = kept_registers::none});
      this->stub(L::present_picture_win,
                 {.body = [this](CpuState&) { keep_copies.push_back(this->get(L::keep_screen_copy)); },
                  .kept = kept_registers::none});
    }
  }

  // The frames of each wait: the frame wait runs its count AND 0x3FF
  // frames, a count of 0 as 1,024.
  std::vector<u32> waits() const {
    std::vector<u32> frames;
    for (const StubCall& s : this->calls_of(L::wait_display_frames)) {
      // For example ECX 0x400 masks to 0 and counts as 1,024, while 26 stays 26; leftovers in the
      // upper bits drop out.
      const u32 n = s.ecx & 0x3FF;
      frames.push_back(n == 0 ? 1024 : n);
    }
    return frames;
  }

  std::vector<u32> keep_copies;
  std::vector<u8> path_flags;
  u32 decode_length = 0;
  bool decode_fails = false;
};

template <class L>
using InterludePictures = PictureScreen<L>;
TYPED_TEST_SUITE(InterludePictures, Releases);

TYPED_TEST(InterludePictures, EveryThirdEnabledCallShowsThePictures) {
  using L = TypeParam;
  struct Case {
    u8 flag_a, automatic, counter_before, counter_after;
    bool shown;
  };
  // Either flag enables the call. An enabled call adds 1 to the byte, and a sum of exactly 3 shows
  // the pictures and resets it: 2 becomes 3, then 0. Going from 3 to 4 shows nothing, so the
  // comparison is for equality.
  const Case cases[] = {
      {0, 0, 2, 2, false},    // not enabled: the call doesn't count
      {0, 1, 0, 1, false},   {0, 1, 1, 2, false}, {0, 1, 2, 0, true},
      {1, 0, 2, 0, true},    {1, 1, 2, 0, true},
      {0, 1, 255, 0, false},  // the counter wraps past 3 and starts again
      {0, 1, 3, 4, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int{k.flag_a} << " " << int{k.automatic} << " " << int{k.counter_before});
    this->t.forget_calls();
    this->put(L::interlude_flag_a, k.flag_a);
    this->put(L::leave_after_mission, k.automatic);
    this->put(L::interlude_picture_counter, k.counter_before);
    this->run(L::show_interlude_pictures);
    EXPECT_EQ(this->get(L::interlude_picture_counter), k.counter_after);
    EXPECT_EQ(this->calls_of(L::load_lbm_picture).empty(), !k.shown);
    if (!k.shown) {
      EXPECT_TRUE(this->calls().empty());
    }
  }
}

TYPED_TEST(InterludePictures, ThePicturesShowInTheOrderOfAPictureScreen) {
  using L = TypeParam;
  struct Case {
    u8 flag_a;
    bool second_picture;
  };
  // With flag A clear DOS shows two pictures and Windows one; with it set each release shows one.
  for (const Case k : {Case{0, L::is_dos}, Case{1, false}}) {
    SCOPED_TRACE(int{k.flag_a});
    this->t.forget_calls();
    this->path_flags.clear();
    this->keep_copies.clear();
    this->put(L::interlude_flag_a, k.flag_a);
    this->put(L::leave_after_mission, 1);
    // With the counter at 2 this call is the third. Flags that the screen must clear start at 1,
    // so that the clearing shows.
    this->put(L::interlude_picture_counter, 2);
    this->put(L::display_live_flag, 1);
    this->put(L::picture_screen_path_flag, 0);
    if constexpr (L::is_dos) this->put(L::pointer_background_saved, 1);
    this->t.poison_registers();
    const u16 cx_before = recomp::cx(this->t.c);
    this->run(L::show_interlude_pictures);

    const u32 load = L::load_lbm_picture.address, fade_out = L::fade_out_to_black.address,
              black = L::set_black_palette.address, fade_in = L::fade_to_palette_and_wait.address,
              wait = L::wait_display_frames.address;
    std::vector<u32> expected;
    const u32 present = L::is_dos ? L::copy_page_through_driver.address : L::present_picture_win.address;
    if constexpr (L::is_dos)
      expected = {wait, page_control};
    else
      expected = {L::clear_mouse_flag.address, L::present_frame_twice.address};
    // The trailing fade and black palette belong to the first picture and run also when no second
    // one follows; the second picture ends with its wait.
    for (u32 a : {fade_out, black, load, show_screen, present, fade_in, wait, fade_out, black}) expected.push_back(a);
    if (k.second_picture)
      for (u32 a : {load, show_screen, present, fade_in, wait}) expected.push_back(a);
    EXPECT_EQ(this->calls(), expected);

    // The settle wait keeps CX; the first picture stays 1,024 frames, the
    // second 26.
    std::vector<u32> waits = {1024};
    if constexpr (L::is_dos) {
      waits.insert(waits.begin(), 3);
      // Call 1 is the page control right after the wait, whose stub doesn't keep ECX, so equal CX
      // values mean the routine saved and restored it.
      EXPECT_EQ(this->t.calls()[1].ecx & 0xFFFF, cx_before) << "CX is kept around the settle wait";
      EXPECT_EQ(this->get(L::pointer_background_saved), 0);
    }
    if (k.second_picture) waits.push_back(26);
    EXPECT_EQ(this->waits(), waits);
    EXPECT_EQ(this->get(L::display_live_flag), 0);

    const std::vector<StubCall> loads = this->calls_of(L::load_lbm_picture);
    EXPECT_EQ(loads[0].edx, L::interlude_picture_name);
    if constexpr (L::is_dos) {
      if (k.second_picture) {
        EXPECT_EQ(loads[1].edx, L::second_interlude_picture_name);
      }
    }
    // The Windows picture comes from path category 8, the DOS pictures from
    // category 3.
    EXPECT_EQ(this->path_flags, std::vector<u8>(loads.size(), L::is_dos ? 0 : 1));
    EXPECT_EQ(this->get(L::picture_screen_path_flag), 0);
    if constexpr (!L::is_dos) {
      EXPECT_EQ(this->keep_copies, std::vector<u32>{1});
    }
    for (const StubCall& s : this->calls_of(L::fade_out_to_black)) EXPECT_EQ((s.eax >> 8) & 0xFF, 3u);
    for (const StubCall& s : this->calls_of(L::fade_to_palette_and_wait)) {
      EXPECT_EQ(s.esi, L::game_screen_palette);
      EXPECT_EQ(s.eax & 0xFFFF, 256u);
    }
    for (const StubCall& s : this->t.calls())
      if (s.address == show_screen) {
        EXPECT_EQ(s.eax, 0u);
      }
  }
}

using DiscPromptPicture = PictureScreen<Dos>;

TEST_F(DiscPromptPicture, ThePictureInMemoryShowsWithItsPaletteAtOnce) {
  using L = Dos;
  put(L::view_width, 640);
  put(L::view_height, 480);
  put(L::high_resolution_flag, 1);
  put(L::data_file_size, 123456);
  set_byte(L::quiet_mode_switch_flag, 1);
  for (u32 k = 0; k < 768; ++k) {
    // The two palettes start out different, 0 against 0x3F in the first byte, so that a missing
    // copy shows.
    set_byte(L::game_screen_palette + k, k % 64);
    set_byte(L::working_palette + k, 0x3F);
  }
  // The mode switch and the decoder change the view and the flag.
  stub(L::switch_to_low_resolution, {.body = [this](CpuState&) {
                                       // The quiet flag was set to 1 above, so reading 0 here
                                       // means it's cleared before the mode switch, not after.
                                       EXPECT_EQ(byte(L::quiet_mode_switch_flag), 0);
                                       // Clearing the flag here makes the final value of 1
                                       // evidence of a restore rather than of an untouched
                                       // variable.
                                       put(L::high_resolution_flag, 0);
                                     },
                                     .kept = kept_registers::none});
  run(L::show_disc_prompt_picture);

  EXPECT_EQ(calls(), (std::vector<u32>{L::wait_display_frames.address, page_control, L::fade_out_to_black.address,
                                       L::set_black_palette.address, L::switch_to_low_resolution.address,
                                       L::decode_ilbm_picture.address, show_screen,
                                       L::copy_page_through_driver.address, L::upload_palette.address}));
  const StubCall decode = calls_of(L::decode_ilbm_picture)[0];
  EXPECT_EQ(decode.esi, L::prompt_picture_data);
  EXPECT_EQ(decode.edi, L::game_screen_palette);
  EXPECT_EQ(decode_length, 16384u);
  EXPECT_EQ(get(L::data_file_size), 123456u);
  for (u32 k = 0; k < 768; ++k) ASSERT_EQ(byte(L::working_palette + k), k % 64) << k;
  EXPECT_EQ(get(L::view_width), 320);
  EXPECT_EQ(get(L::view_height), 480) << "the view height is restored";
  EXPECT_EQ(get(L::high_resolution_flag), 1);
  EXPECT_TRUE(calls_of(L::data_file_error_exit).empty());
}

TEST_F(DiscPromptPicture, AnUndecodablePictureEndsTheGame) {
  using L = Dos;
  decode_fails = true;
  put(L::data_file_size, 77);
  run(L::show_disc_prompt_picture);
  const std::vector<u32> seen = calls();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), L::data_file_error_exit.address);
  // The harness's own return address is still on top of the stack on entry to the exit; a call
  // would have pushed an address inside the routine instead.
  EXPECT_EQ(calls_of(L::data_file_error_exit)[0].return_address, recomp::testing::sentinel_return_address)
      << "the exit is jumped to";
  EXPECT_TRUE(calls_of(L::upload_palette).empty());
  // The borrowed size is put back on the failure path too.
  EXPECT_EQ(get(L::data_file_size), 77u);
}

}  // namespace
}  // namespace kolv::testing
