// The DOS layer's movie entry and the clearing of both video pages.
#include <vector>

#include "platform_layer_fixture.h"

namespace kolv::testing {
namespace {

// Only has to be an address the harness can stub; the constructor enters it in the driver table.
constexpr u32 driver_initialise = 0x1071000;

// Everything the movie entry calls is a stub, so the harness's call list is the exact sequence of
// steps. The two flags choose which of the three paths a test takes.
class MovieEntryDosTest : public DosPlatformLayerTest {
 protected:
  MovieEntryDosTest() {
    // FFFFFFFFh is the answer for a missing file. The flag is read at call time, so tests can
    // change it after construction.
    stub(Dos::data_file_exists_dos, {.body = [this](CpuState& c) { c.eax = file_there ? 3 : 0xFFFFFFFF; },
                                     .kept = kept::none});
    stub(Dos::set_up_movie, {.body = [this](CpuState& c) { c.eax = movie_opens ? 1 : 0; }, .kept = kept::none});
    for (const recomp::Routine r : {Dos::stop_all_music_sequences_dos, Dos::stop_all_sound_effects_dos,
                                    Dos::release_all_music_sequences_dos, Dos::release_all_sound_requests,
                                    Dos::wait_display_frames, Dos::save_video_mode, Dos::set_black_palette,
                                    Dos::run_movie_frames, Dos::init_mouse_dos, Dos::exit_missing_data_file_dos})
      stub(r, {.kept = kept::none});
    t.stub(driver_initialise, {.kept = kept::none});
    // Slot 24 of a table of dwords, 96 bytes in. The movie entry reaches the driver through this
    // pointer, not by a fixed address.
    wr32(t.c, Dos::render_driver_table + 4 * 24, driver_initialise);
    // Without a body the interrupt does nothing but appear in the call list, under address 10h.
    t.interrupt(0x10);
  }
  bool file_there = true, movie_opens = true;

  void play() {
    // Four different values, so that a swapped or lost register shows up in the stubs' records.
    t.c.eax = 0x1140000, t.c.ebx = 0xB0, t.c.ecx = 0xC0, t.c.edx = 0xD0;
    run(Dos::play_movie_dos);
  }
};

TEST_F(MovieEntryDosTest, PlaysInMode13hAndRestoresTheDisplay) {
  put(t.c, Dos::display_live_flag, 1);
  play();
  const std::vector<u32> order = t.called_addresses();
  // Sound is stopped and released before the movie is opened, and the old video mode is saved
  // before int 10h changes it. The driver and the mouse are set up again only after the last
  // frame.
  EXPECT_EQ(order, (std::vector<u32>{
                       Dos::data_file_exists_dos.address, Dos::stop_all_music_sequences_dos.address,
                       Dos::stop_all_sound_effects_dos.address, Dos::release_all_music_sequences_dos.address,
                       Dos::release_all_sound_requests.address, Dos::set_up_movie.address,
                       Dos::wait_display_frames.address, Dos::save_video_mode.address, 0x10,
                       Dos::set_black_palette.address, Dos::run_movie_frames.address, driver_initialise,
                       Dos::init_mouse_dos.address}));
  const StubCall& exists = t.calls()[0];
  EXPECT_EQ(exists.eax, 0x1140000u);
  EXPECT_EQ(exists.edx, 6u);
  // The player gets the caller's EBX in EDX and its EDX in EBX.
  const StubCall opened = calls_of(Dos::set_up_movie).at(0);
  EXPECT_EQ(opened.eax, 0x1140000u);
  EXPECT_EQ(opened.edx, 0xB0u);
  EXPECT_EQ(opened.ebx, 0xD0u);
  EXPECT_EQ(opened.ecx, 0xC0u);
  EXPECT_EQ(calls_of(Dos::wait_display_frames)[0].ecx, 4u);
  // Call 8 is the int 10h in the list above; AH = 0 sets the mode given in AL, here 13h.
  EXPECT_EQ(t.calls()[8].eax & 0xFFFF, 0x13u);
  const StubCall frames = calls_of(Dos::run_movie_frames).at(0);
  EXPECT_EQ(frames.eax, 0u);
  EXPECT_EQ(frames.edx, 1000u);
  // Still blocked only because `init_mouse_dos` is a stub here; the real routine clears this flag.
  EXPECT_EQ(get(t.c, Dos::mouse_handler_blocked), 1);
  EXPECT_EQ(get(t.c, Dos::display_live_flag), 0);
  EXPECT_EQ(get(t.c, Dos::movie_playing_flag), 0);
  EXPECT_EQ(get(t.c, Dos::movie_existence_test), 0);
}

TEST_F(MovieEntryDosTest, AMovieThePlayerCannotOpenLeavesTheDisplayAlone) {
  movie_opens = false;
  play();
  const std::vector<u32> order = t.called_addresses();
  EXPECT_EQ(order.back(), Dos::set_up_movie.address);
  // The existence test, four sound calls and the failed opening. Sound is already gone by then,
  // but no video mode has been saved or set.
  EXPECT_EQ(order.size(), 6u);
  EXPECT_EQ(get(t.c, Dos::movie_playing_flag), 0);
}

TEST_F(MovieEntryDosTest, AMissingMovieEndsTheSession) {
  file_there = false;
  play();
  EXPECT_EQ(t.called_addresses(),
            (std::vector<u32>{Dos::data_file_exists_dos.address, Dos::exit_missing_data_file_dos.address}));
  // Entered by a jump with the caller's registers back.
  const StubCall& exit = t.calls()[1];
  // The exit routine finds the return address of the movie entry's own caller on the stack, so
  // nothing in the movie entry can run after it.
  EXPECT_EQ(exit.return_address, recomp::testing::sentinel_return_address);
  EXPECT_EQ(exit.ebx, 0xB0u);
  EXPECT_EQ(exit.edx, 0xD0u);
}

TEST_F(MovieEntryDosTest, BothPagesClearedTheOtherFirst) {
  std::vector<u32> pages;
  // The stub notes which segment is the draw page at each call, since that variable is how the
  // clearing routine is told its target.
  stub(Dos::clear_planar_page,
       {.body = [&pages](CpuState& c) { pages.push_back(get(c, Dos::draw_page_segment)); }, .kept = kept::none});
  put(t.c, Dos::draw_page_segment, 0xA000);
  put(t.c, Dos::shown_page_segment, 0xA400);
  t.c.eax = 0x1234;
  run(Dos::clear_both_video_pages);
  // The shown page is made the draw page for the first call, then the original is put back for the
  // second, which leaves the variable as it was.
  EXPECT_EQ(pages, (std::vector<u32>{0xA400, 0xA000}));
  EXPECT_EQ(get(t.c, Dos::draw_page_segment), 0xA000);
  EXPECT_EQ(t.c.eax, 0x1234u);
}

}  // namespace
}  // namespace kolv::testing
