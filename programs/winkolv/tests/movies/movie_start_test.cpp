/*
 * Checks how a movie is started: opening it, deriving the playing settings from its header and, on
 * Windows, wrapping the frame loop with the pointer and screen calls. The surrounding game
 * routines are stubs, so the tests judge the start by the guest's movie variables and by the
 * recorded calls with their order and arguments. The settings must be written only after the open
 * has succeeded, and the pointer and screen touched only after that. Two further tests cover the
 * Windows byte fill and the DOS unpacking of the header's fade bits.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "movie_file_support.h"
#include "movies/movie_start.h"

namespace kolv::testing {
namespace {

// A movie machine whose surrounding routines are stubbed, so that set_up_movie and play_movie run
// without a display, timer or mouse. Some stubs refer back to this object through their captures,
// so it has to stay in place while they are in use.
template <class L>
class StartMachine : public MovieMachine<L> {
 public:
  StartMachine() {
    // A stub must keep the registers its callers rely on: all of them on DOS, the callee-saved
    // ones elsewhere.
    const unsigned kept = L::is_dos ? kept_registers::all : kept_registers::callee_saved;
    // Not every release has each of these routines, hence the check that one exists before it is
    // stubbed.
    for (recomp::Routine r : {L::build_brightness_table, L::allocate_frame_buffer, L::start_game_timer,
                              L::build_sixth_category_path, L::clear_mouse_flag, L::set_mouse_flag,
                              L::clear_display_surfaces})
      if (r.exists()) this->t.stub(r.address, {.body = {}, .kept = kept});
    if constexpr (!L::is_dos) {
      // Copies the name over the start of the path, including the closing zero, instead of
      // appending it, so the path becomes the bare file name.
      this->t.stub(L::append_file_name_to_path.address, {.body = [this](CpuState&) {
                                                           const u32 name = this->t.calls().back().arguments[0];
                                                           for (u32 i = 0;; ++i) {
                                                             const u8 ch = recomp::rd8(this->t.c, name + i);
                                                             recomp::wr8(this->t.c, L::data_file_path + i, ch);
                                                             if (ch == 0) break;
                                                           }
                                                         },
                                                         .kept = kept});
      this->t.stub(L::query_mouse.address, {.body = [this](CpuState& c) { c.eax = pointer_flag; }, .kept = kept});
      // The 9 is a marker: seeing it as play_movie's result shows that the frame loop's result is
      // passed on.
      this->t.stub(L::run_movie_frames.address, {.body = [](CpuState& c) { c.eax = 9; }, .kept = kept});
    }
  }
  // The addresses of the calls to these routines, in order.
  std::vector<u32> calls_among(std::initializer_list<recomp::Routine> routines) const {
    std::vector<u32> out;
    for (const StubCall& call : this->t.calls())
      for (recomp::Routine r : routines)
        if (call.address == r.address) out.push_back(call.address);
    return out;
  }
  // Returns null when the routine was never called, so a test that needs the call must check
  // before it reads the arguments.
  const StubCall* first_call(recomp::Routine r) const {
    for (const StubCall& call : this->t.calls())
      if (call.address == r.address) return &call;
    return nullptr;
  }
  // Brightness comes before volume here, while play_movie takes volume before brightness.
  u32 set_up(u32 volume, u32 brightness = 3, u32 rate = 18000) {
    return this->call(L::set_up_movie, {movie_path_address, rate, brightness, volume});
  }
  // What the stubbed mouse query returns; a test sets it before starting the movie.
  u32 pointer_flag = 0;
};

template <class L>
class MovieStartUp : public ::testing::Test, public StartMachine<L> {};

TYPED_TEST_SUITE(MovieStartUp, MovieReleases);

TYPED_TEST(MovieStartUp, TheSettingsComeFromTheHeader) {
  using L = TypeParam;
  struct Case {
    u32 sound_rate, expected_rate;
    u8 sound_flags;
    u32 volume, expected_volume;
    u8 fade_bits;
    std::vector<u32> fades;  // fade-in steps, end-fade frames, after the end, volume fade
  };
  // A volume of 0xFFFFFFFF means the header decides: the sound flags shifted right by one, with 0
  // giving 127. So 0x80 gives 64, 0x03 gives 1, and 0x01 gives 127; an explicit 0 or 90 is kept.
  // The fade bits hold two 3-bit numbers and two single bits from the bottom up: 0x4B is 01 001
  // 011, which gives 3, 1, 1 and 0. A sound rate of 0 becomes 11025.
  const Case cases[] = {
      {0, 11025, 0x00, 0xFFFFFFFFu, 127, 0xFF, {7, 7, 1, 1}},
      {22050, 22050, 0x01, 0xFFFFFFFFu, 127, 0x00, {0, 0, 0, 0}},
      {8000, 8000, 0x02, 0xFFFFFFFFu, 1, 0x4B, {3, 1, 1, 0}},
      {11025, 11025, 0x03, 0xFFFFFFFFu, 1, 0x80, {0, 0, 0, 1}},
      {11025, 11025, 0xFE, 0xFFFFFFFFu, 127, 0x07, {7, 0, 0, 0}},
      {11025, 11025, 0xFF, 0xFFFFFFFFu, 127, 0x38, {0, 7, 0, 0}},
      {11025, 11025, 0x02, 0, 0, 0x40, {0, 0, 1, 0}},
      {11025, 11025, 0x80, 90, 90, 0, {0, 0, 0, 0}},
      {11025, 11025, 0x80, 0xFFFFFFFFu, 64, 0, {0, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    StartMachine<L> m;
    m.add_movie(encode_movie({.start_colour = 'W', .end_colour = 'B', .frame_period = 70, .sound_rate = k.sound_rate,
                              .sound_flags = k.sound_flags, .fade_bits = k.fade_bits},
                             {100, 200}));
    ASSERT_EQ(m.set_up(k.volume), 1u);
    EXPECT_EQ(get(m.t.c, L::movie_frame_period), 70);
    EXPECT_EQ(get(m.t.c, L::movie_sound_rate), k.expected_rate);
    EXPECT_EQ(get(m.t.c, L::movie_sound_flag), k.sound_flags & 1u);
    EXPECT_EQ(get(m.t.c, L::movie_volume), k.expected_volume) << int{k.sound_flags};
    EXPECT_EQ((std::vector<u32>{get(m.t.c, L::movie_fade_in_steps), get(m.t.c, L::movie_end_fade_frames),
                                get(m.t.c, L::movie_fade_after_end), get(m.t.c, L::movie_volume_fade_enable)}),
              k.fades)
        << int{k.fade_bits};
    EXPECT_EQ(get(m.t.c, L::movie_start_colour), u32{'W'});
    EXPECT_EQ(get(m.t.c, L::movie_end_colour), u32{'B'});
    EXPECT_EQ(get(m.t.c, L::movie_target), m.target());
    const StubCall* brightness = m.first_call(L::build_brightness_table);
    ASSERT_NE(brightness, nullptr);
    // DOS passes the first argument in EAX, the other releases on the stack.
    EXPECT_EQ(L::is_dos ? brightness->eax : brightness->arguments[0], 3u);
    EXPECT_NE(get(m.t.c, L::movie_file), 0u);
  }
}

// The planted 55 and 44 must survive, which shows that no setting is written before the open has
// succeeded.
TYPED_TEST(MovieStartUp, AMovieThatCannotBeOpenedKeepsTheOldSettings) {
  using L = TypeParam;
  this->add_movie(encode_movie({.magic = {'J', 'X'}}, {100}));
  put(this->t.c, L::movie_volume, 55);
  put(this->t.c, L::movie_sound_rate, 44);
  EXPECT_EQ(this->set_up(0xFFFFFFFFu), 0u);
  EXPECT_EQ(get(this->t.c, L::movie_error), 3u);
  EXPECT_EQ(get(this->t.c, L::movie_volume), 55u);
  EXPECT_EQ(get(this->t.c, L::movie_sound_rate), 44u);
  EXPECT_EQ(this->first_call(L::build_brightness_table), nullptr);
  // Outside DOS the frame buffer and the timer are set up before the open, so these two calls
  // appear even though the movie is refused.
  if constexpr (!L::is_dos) {
    EXPECT_EQ(this->calls_among({L::allocate_frame_buffer, L::start_game_timer}),
              (std::vector<u32>{L::allocate_frame_buffer.address, L::start_game_timer.address}));
  }
}

class MovieStartUpWin : public ::testing::Test, public StartMachine<Win> {};

// The pointer is hidden whatever the query answers, but shown again only if it answered nonzero,
// so a pointer that was already hidden stays hidden.
TEST_F(MovieStartUpWin, TheEntryHidesThePointerAroundTheFrameLoop) {
  using L = Win;
  for (u32 flag : {1u, 0u}) {
    StartMachine<L> m;
    m.pointer_flag = flag;
    m.add_movie(encode_movie({}, {100}));
    recomp::wr8(m.t.c, L::data_file_path, 0);
    m.put_name("INTRO.JV");
    // Leaves INTRO.JV as the only file that can be opened.
    m.files.clear();
    m.files["INTRO.JV"] = encode_movie({}, {100});
    // file name, read rate, volume, brightness level
    EXPECT_EQ(m.call(L::play_movie, {movie_path_address, 15000, 77, 2}), 9u);
    EXPECT_EQ(get(m.t.c, L::movie_volume), 77u);
    EXPECT_EQ(get(m.t.c, L::movie_read_rate), 15000);
    EXPECT_EQ(m.first_call(L::build_brightness_table)->arguments[0], 2u);
    const StubCall* frames = m.first_call(L::run_movie_frames);
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(frames->arguments[0], 0u);
    EXPECT_EQ(frames->arguments[1], 1000u);
    EXPECT_EQ(m.first_call(L::query_mouse)->arguments[0], 4u);
    std::vector<u32> order{L::build_sixth_category_path.address, L::append_file_name_to_path.address,
                           L::allocate_frame_buffer.address,     L::query_mouse.address,
                           L::clear_mouse_flag.address,          L::clear_display_surfaces.address,
                           L::run_movie_frames.address};
    // Showing the pointer has to be the last call, after the frame loop has returned.
    if (flag != 0) order.push_back(L::set_mouse_flag.address);
    EXPECT_EQ(m.calls_among({L::build_sixth_category_path, L::append_file_name_to_path, L::allocate_frame_buffer,
                             L::query_mouse, L::clear_mouse_flag, L::clear_display_surfaces, L::run_movie_frames,
                             L::set_mouse_flag}),
              order);
  }
}

// The failed open must end play_movie early, since a pointer hidden at this point would not be
// shown again.
TEST_F(MovieStartUpWin, AMissingMovieReturnsBeforeThePointerAndTheScreen) {
  using L = Win;
  put_name("NONE.JV");
  EXPECT_EQ(call(L::play_movie, {movie_path_address, 18000, 100, 2}), 0u);
  EXPECT_EQ(get(t.c, L::movie_error), 2u);
  EXPECT_TRUE(calls_among({L::query_mouse, L::clear_mouse_flag, L::clear_display_surfaces, L::run_movie_frames,
                           L::set_mouse_flag})
                  .empty());
}

// Only the low byte of the value counts: 0x1A5 is repeated as 0xA5A5A5A5, which is also the
// result, even when nothing is stored.
TEST_F(MovieStartUpWin, TheByteFillStoresWholeWordsOnly) {
  using L = Win;
  struct Case {
    u32 count, stored;
  };
  // Counts are rounded down to whole double words, so 7 stores 4 bytes and 3 stores none.
  // 0xFFFFFFF0 is negative as a signed number and must store nothing either.
  for (const Case k : {Case{3, 0}, Case{7, 4}, Case{8, 8}, Case{0, 0}, Case{0xFFFFFFF0u, 0}}) {
    recomp::fill_guest(t.c, 0x28000000, 0x11, 16);
    EXPECT_EQ(call(L::fill_bytes, {0x28000000, 0x1A5, k.count}), 0xA5A5A5A5u);
    for (u32 i = 0; i < 16; ++i)
      EXPECT_EQ(recomp::rd8(t.c, 0x28000000 + i), i < k.stored ? 0xA5 : 0x11) << k.count << " " << i;
  }
}

// The fade bits 0xCD are 11 001 101, which unpack from the bottom up to 5, 1, 1 and 1; the two
// colours follow as the fifth and sixth results.
TEST(MovieStartUpDos, TheFlagUnpackingRemovesItsTwoStackArguments) {
  StartMachine<Dos> m;
  recomp::wr8(m.t.c, Dos::movie_header_copy + jv_movie::fade_bits, 0xCD);
  recomp::wr8(m.t.c, Dos::movie_header_copy + jv_movie::start_colour, 'W');
  recomp::wr8(m.t.c, Dos::movie_header_copy + jv_movie::end_colour, 'X');
  constexpr u32 out = 0x28000000;
  // The sixth output address is pushed first, so that the fifth lies nearer the top of the stack;
  // the first four go in EAX, EDX, EBX and ECX.
  recomp::push32(m.t.c, out + 20);
  recomp::push32(m.t.c, out + 16);
  m.t.c.eax = out, m.t.c.edx = out + 4, m.t.c.ebx = out + 8, m.t.c.ecx = out + 12;
  ASSERT_TRUE(m.t.run(Dos::unpack_movie_flags.address));
  // The routine itself must remove both pushed arguments, as nothing here adjusts the stack after
  // the call.
  EXPECT_EQ(m.t.c.esp, recomp::testing::initial_stack_pointer);
  const u32 expected[] = {5, 1, 1, 1, 'W', 'X'};
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(recomp::rd32(m.t.c, out + 4 * i), expected[i]) << i;
}

}  // namespace
}  // namespace kolv::testing
