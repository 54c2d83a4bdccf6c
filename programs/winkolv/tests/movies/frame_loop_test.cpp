// The frame loop over movies the tests lay out in guest memory: real frame
// steps and chunk decoding, the file streaming, fades and sound services as
// stubs, and an injected clock that moves on by a fixed step at every call.
#include "movies/frame_loop.h"

#include <chrono>
#include <functional>
#include <map>

#include "host/timers/timers.h"
#include "movie_frames_fixture.h"

namespace kolv::testing {
namespace {

// Plays small movies through the real loop and checks when frames are taken, which fades and
// volumes are asked for, where sound lands and how the loop ends. The path is movie() to write
// index and chunks, then play() to run the loop, while the stubs note times, fade steps and
// volumes in the fixture's vectors. Time is the member now, moved on by clock calls, so results
// don't depend on the host's speed. A finished play leaves the movie closed, so a second one needs
// its fields set back. The closing tests run the Windows clock and the DOS tick wait themselves.
constexpr u32 index_address = 0x00400000;
constexpr u32 chunks_address = 0x00500000;
constexpr u32 sound_base = 0x00700000;
constexpr u32 sound_end = sound_base + 0x40000;
constexpr u32 sound_object = 0x00123400;
constexpr u32 period = 100;

// What a test says about one frame. A default frame has an empty chunk and serves where just the
// timing matters.
struct Frame {
  u32 sound = 0;  // bytes
  bool palette = false;
};

// The base class depends on L, so its members have to be reached through this-> in here and in the
// typed tests.
template <class L>
class MovieLoop : public MovieFrameMachine<L> {
 protected:
  MovieLoop() {
    this->stub_dos_memory_routines();
    // The DOS stubs are declared to keep every register, the Windows ones just the callee-saved.
    // The register checks in play() rest on this.
    const unsigned kept_by = L::is_dos ? kept::all : kept::callee_saved;
    this->stub(L::fill_movie_read_buffer, {.body = [](CpuState& c) { c.eax = 1; }, .kept = kept_by});
    this->stub(L::take_movie_bytes, {.body =
                                         [this](CpuState& c) {
                                           // Read before the frame step advances the number, so
                                           // this is the index of the frame being taken.
                                           const u32 frame = this->get(L::movie_frame_number);
                                           taken_at.push_back(now);
                                           if (frame == failing_frame) {
                                             // A failing read reports through both the error field
                                             // and a zero result. The 10 is what play() is later
                                             // expected to return.
                                             this->put(L::movie_error, 10);
                                             c.eax = 0;
                                             return;
                                           }
                                           if (frame == escape_frame) {
                                             // In the Windows releases the key is seen in a state
                                             // table, so it is pressed here, while the frame is
                                             // being taken. The DOS releases ask take_key_dos
                                             // instead.
                                             if constexpr (!L::is_dos) this->set_byte(L::key_state_table + 1, 0x80);
                                           }
                                           // at() throws for a frame that movie() never laid out,
                                           // so a loop running past the end can't go unnoticed.
                                           c.eax = chunk_of.at(frame);
                                         },
                                     .kept = kept_by});
    this->stub(L::close_movie_file, {.body = [this](CpuState& c) {
                                       this->put(L::movie_file, 0);
                                       c.eax = 1;
                                     },
                                     .kept = kept_by});
    this->stub(L::start_movie_palette_fade, {.body =
                                                 [this](CpuState&) {
                                                   const StubCall& call = this->t.calls().back();
                                                   // The first argument is the number of fade steps,
                                                   // where 0 means the palette is taken at once.
                                                   fades.push_back(L::is_dos ? call.eax : call.arguments[0]);
                                                   // One byte can stand for the palette, since movie()
                                                   // fills a frame's whole palette with the same value.
                                                   fade_levels.push_back(this->byte(L::movie_pending_palette + 5));
                                                 },
                                             .kept = kept_by});
    this->stub(L::step_movie_palette_fade, {.body = [this](CpuState&) { stepped_at.push_back(now); }, .kept = kept_by});
    this->stub(L::get_movie_frame_count, {.body = [this](CpuState& c) { c.eax = frame_count(); }, .kept = kept_by});
    this->stub(L::get_movie_frame_number,
               {.body = [this](CpuState& c) { c.eax = this->get(L::movie_frame_number); }, .kept = kept_by});
    this->stub(L::get_movie_sound_rate, {.body = [](CpuState& c) { c.eax = 22050; }, .kept = kept_by});
    this->stub(L::apply_brightness_table, {.body = {}, .kept = kept_by});
    // The clock: the time now, then a step on.
    this->stub(L::movie_clock, {.body =
                                    [this](CpuState& c) {
                                      c.eax = static_cast<u32>(now);
                                      now += clock_step;
                                      // The jump is added after the time has been handed out, so
                                      // the following call is the first to see it. Calls count
                                      // from 1, so the default jump_at_call of 0 means no jump.
                                      if (++clock_calls == jump_at_call) now += jump;
                                    },
                                .kept = kept::all & ~kept::eax});
    if constexpr (L::is_dos) {
      this->stub(L::digital_sound_present_dos, {.body = [](CpuState& c) { c.eax = 1; }});
      this->stub(L::set_sound_effects_volume_dos,
                 {.body = [this](CpuState&) { volumes.push_back(this->t.calls().back().eax); }});
      this->stub(L::prepare_movie_sound_dos);
      this->stub(L::start_movie_sound_dos);
      this->stub(L::stop_movie_sound_dos);
      this->stub(L::take_key_dos, {.body = [this](CpuState& c) {
                                     // The key is asked for after the frame step has advanced the
                                     // number, hence the minus one to name the frame just taken.
                                     const u32 frame = this->get(L::movie_frame_number) - 1;
                                     c.eax = frame == escape_frame ? 27u : other_key;
                                   },
                                   .kept = kept::all & ~kept::eax});
      this->stub(L::set_black_palette);
      this->stub(L::wait_20_ticks_dos);
    } else {
      this->stub(L::poll_and_show_movie_win, {.body = {}, .kept = kept::callee_saved});
      this->stub(L::play_sound_buffer_looped_win, {.body = {}, .kept = kept::callee_saved});
    }
    this->put(L::movie_file, 0x77);
    this->put(L::movie_finished, 0);
    this->put(L::movie_frame_number, 0);
    this->put(L::movie_index, index_address);
    // No target and no picture bytes: these tests are about time, sound and palettes, and the
    // chunk decoder draws nothing.
    this->put(L::movie_target, 0);
    this->put(L::movie_frame_period, period);
    this->put(L::movie_volume, 100);
    this->put(L::movie_sound_rate, 22050);
    this->put(L::movie_sound_flag, 0);
    this->put(L::movie_fade_in_steps, 0);
    this->put(L::movie_end_fade_frames, 0);
    this->put(L::movie_fade_after_end, 0);
    this->put(L::movie_volume_fade_enable, 0);
    this->put(L::movie_start_colour, 0);
    this->put(L::movie_end_colour, 0);
    this->put(L::movie_sound_base, sound_base);
    this->put(L::movie_sound_end, sound_end);
    this->put(L::movie_sound_write, sound_base);
    if constexpr (!L::is_dos) this->put(L::movie_sound_buffer_object, sound_object);
  }

  // Lays out the index and the chunks: each chunk its sound bytes (frame
  // number and position), then its palette.
  void movie(const std::vector<Frame>& frames) {
    frames_ = frames;
    // The frame count is a 16-bit word in the header copy. It has to agree with the number of
    // entries written below.
    this->set_word(L::movie_header_copy + 0x54, static_cast<u32>(frames.size()));
    u32 at = chunks_address;
    for (u32 i = 0; i < frames.size(); ++i) {
      const Frame& f = frames[i];
      const u32 size = f.sound + (f.palette ? 768 : 0);
      const u32 entry = index_address + 16 * i;
      this->set_dword(entry, size);
      this->set_dword(entry + 4, f.sound);
      this->set_dword(entry + 8, 0);
      this->set_byte(entry + 12, f.palette ? 1 : 0);
      this->set_byte(entry + 13, 0);
      this->set_byte(entry + 14, 1);
      // The address that the take_movie_bytes stub hands out for this frame. Entries stay after a
      // play, so the same movie can be played again without another call.
      chunk_of[i] = at;
      for (u32 b = 0; b < f.sound; ++b) this->set_byte(at + b, sound_byte(i, b));
      for (u32 b = 0; f.palette && b < 768; ++b) this->set_byte(at + f.sound + b, 20);
      // The gap of 16 bytes keeps neighbouring chunks apart, so reading past one chunk doesn't run
      // straight into the next one's sound.
      at += size + 16;
    }
  }
  // Depends on frame and position, so sound from the wrong frame or from a shifted place is told
  // apart. For example, frame 2 starts with 63 and frame 0 with 1.
  static u8 sound_byte(u32 frame, u32 b) { return static_cast<u8>(frame * 31 + b * 7 + 1); }
  u32 frame_count() const { return static_cast<u32>(frames_.size()); }

  // Runs the loop; EAX.
  u32 play(u32 options = 0, u32 scale = 1000) {
    // Calls recorded by an earlier play are not forgotten here, so counts from calls_of() run over
    // all plays of a test.
    auto& c = this->t.c;
    this->t.poison_registers();
    if constexpr (L::is_dos) {
      c.eax = options;
      c.edx = scale;
      const CpuState before = c;
      this->run(L::run_movie_frames);
      // EAX carries the result and EDX may be lost. In the Windows releases ECX may change too, as
      // usual for a cdecl call.
      this->expect_registers_kept(before, kept::eax | kept::edx);
    } else {
      recomp::push_arguments(c, {options, scale});
      const CpuState before = c;
      // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
      // method that returns one.
      EXPECT_TRUE(this->t.run(L::run_movie_frames.address));
      this->expect_registers_kept(before, kept::eax | kept::ecx | kept::edx);
      c.esp += 8;
    }
    EXPECT_EQ(this->get(L::movie_time_scale), scale);
    return c.eax;
  }

  // Keeps the order of the calls and drops those to other routines, so a test can check a sequence
  // without listing everything in between.
  std::vector<u32> called(std::initializer_list<recomp::Routine> routines) {
    std::vector<u32> out;
    for (const u32 a : this->calls())
      for (const recomp::Routine r : routines)
        if (a == r.address) out.push_back(a);
    return out;
  }

  // The guest's milliseconds. It isn't set back between plays, so a second play in the same test
  // starts at a late time.
  i32 now = 0;
  i32 clock_step = 1;
  u32 clock_calls = 0, jump_at_call = 0;
  i32 jump = 0;
  // 0xFFFF lies beyond the movies used here, so by default no frame fails and Escape isn't
  // pressed.
  u32 escape_frame = 0xFFFF, failing_frame = 0xFFFF;
  u32 other_key = 0;
  std::vector<i32> taken_at, stepped_at;
  std::vector<u32> fades, volumes;
  std::vector<u8> fade_levels;
  std::map<u32, u32> chunk_of;
  std::vector<Frame> frames_;
};
TYPED_TEST_SUITE(MovieLoop, Releases);

TYPED_TEST(MovieLoop, FramesAreSteppedWhenTheClockReachesTheirTime) {
  using L = TypeParam;
  this->movie(std::vector<Frame>(10));
  EXPECT_EQ(this->play(), 0u);
  ASSERT_EQ(this->taken_at.size(), 10u);
  EXPECT_LT(this->taken_at[0], 2);
  for (i32 k = 1; k < 10; ++k) {
    // Waiting is a loop of clock calls that add 1 each, so a frame may come a call or two after
    // its deadline but not before it.
    EXPECT_GE(this->taken_at[k], k * 100) << k;
    EXPECT_LE(this->taken_at[k], k * 100 + 2) << k;
  }
  EXPECT_EQ(this->stepped_at.size(), 10u);  // one fade step before each frame
  // No closing fade: the end colour is armed at once, and the movie closed.
  EXPECT_EQ(this->fades, (std::vector<u32>{0, 0}));
  std::vector<u32> end{L::close_movie_file.address};
  if constexpr (L::is_dos)
    end = {L::stop_movie_sound_dos.address, L::set_black_palette.address, L::wait_20_ticks_dos.address,
           L::close_movie_file.address};
  EXPECT_EQ(this->called({L::stop_movie_sound_dos, L::set_black_palette, L::wait_20_ticks_dos, L::close_movie_file}),
            end);
}

TYPED_TEST(MovieLoop, ALateFrameIsFollowedWithoutWaitsUntilTheClockHasCaughtUp) {
  // 350 ms lost on the way to frame 3's deadline.
  this->movie(std::vector<Frame>(10));
  // Time starts at 0 and gains 1 per call, so call 250 returns 249 and the next one returns 600.
  // Frame 3, due at 300, is thus taken about 300 ms late.
  this->jump_at_call = 250;
  this->jump = 350;
  EXPECT_EQ(this->play(), 0u);
  ASSERT_EQ(this->taken_at.size(), 10u);
  for (i32 k = 4; k < 10; ++k) EXPECT_GE(this->taken_at[k], k * 100) << k;
  // Frames 4 to 6 were due before the clock came back: taken at once.
  EXPECT_LT(this->taken_at[6] - this->taken_at[3], 10);
  // Frame 9 is still due at 900: deadlines stay at multiples of the period and aren't counted from
  // the late frame.
  EXPECT_LE(this->taken_at[9], 902);
}

TYPED_TEST(MovieLoop, SoundGoesIntoTheBufferAndStartsWithTheFirstFrame) {
  using L = TypeParam;
  this->movie({{.sound = 300}, {.sound = 0}, {.sound = 500}});
  EXPECT_EQ(this->play(), 0u);
  for (u32 b = 0; b < 300; ++b) ASSERT_EQ(this->byte(sound_base + b), this->sound_byte(0, b)) << b;
  for (u32 b = 0; b < 500; ++b) ASSERT_EQ(this->byte(sound_base + 300 + b), this->sound_byte(2, b)) << b;
  // The silent frame in the middle leaves no gap, so 300 + 0 + 500 = 800 bytes lie end to end.
  EXPECT_EQ(this->get(L::movie_sound_write), sound_base + 800);
  if constexpr (L::is_dos) {
    const auto starts = this->calls_of(L::start_movie_sound_dos);
    ASSERT_EQ(starts.size(), 1u);
    // The DOS player is given the bounds of the whole buffer, not the size of the first chunk. The
    // Windows one gets its buffer object and loops.
    EXPECT_EQ(starts[0].eax, sound_base);
    EXPECT_EQ(starts[0].edx, sound_end);
    const auto prepared = this->calls_of(L::prepare_movie_sound_dos);
    ASSERT_EQ(prepared.size(), 1u);
    EXPECT_EQ(prepared[0].eax, 22050u);
    EXPECT_EQ(this->get(L::movie_sound_clock_on), 1u);
  } else {
    const auto starts = this->calls_of(L::play_sound_buffer_looped_win);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].arguments[0], sound_object);
  }
}

TYPED_TEST(MovieLoop, SoundCrossingTheBufferEndIsSplitAndOneEndingThereWraps) {
  using L = TypeParam;
  this->movie({{.sound = 300}, {.sound = 100}});
  // Leaves 100 bytes before the end. Of frame 0's 300, 100 go there and 200 to the base, and frame
  // 1 follows at base + 200, ending at base + 300.
  this->put(L::movie_sound_write, sound_end - 100);
  EXPECT_EQ(this->play(), 0u);
  for (u32 b = 0; b < 100; ++b) ASSERT_EQ(this->byte(sound_end - 100 + b), this->sound_byte(0, b)) << b;
  for (u32 b = 0; b < 200; ++b) ASSERT_EQ(this->byte(sound_base + b), this->sound_byte(0, 100 + b)) << b;
  EXPECT_EQ(this->byte(sound_base + 200), this->sound_byte(1, 0));
  EXPECT_EQ(this->get(L::movie_sound_write), sound_base + 300);

  // A chunk that ends exactly at the end sets the write position back.
  this->put(L::movie_file, 0x77);
  // The first play ended with the movie closed and the number past its last frame. Without setting
  // these back, the second would have nothing to play.
  this->put(L::movie_finished, 0);
  this->put(L::movie_frame_number, 0);
  this->movie({{.sound = 100}});
  this->put(L::movie_sound_write, sound_end - 100);
  EXPECT_EQ(this->play(), 0u);
  EXPECT_EQ(this->get(L::movie_sound_write), sound_base);
}

TYPED_TEST(MovieLoop, AFirstFrameWithoutSoundLeavesTheMovieSilentOnTheTickClock) {
  using L = TypeParam;
  this->movie({{.sound = 0}, {.sound = 200}, {.sound = 200}});
  EXPECT_EQ(this->play(), 0u);
  if constexpr (L::is_dos) {
    EXPECT_TRUE(this->calls_of(L::start_movie_sound_dos).empty());
    EXPECT_EQ(this->get(L::movie_sound_clock_on), 0u);
  } else {
    EXPECT_TRUE(this->calls_of(L::play_sound_buffer_looped_win).empty());
  }
  // Sound is still copied for frames 1 and 2, 200 bytes each. What the silent first frame decides
  // is that playback isn't started.
  EXPECT_EQ(this->get(L::movie_sound_write), sound_base + 400);
}

TYPED_TEST(MovieLoop, TheFirstPaletteFadesInFromTheStartColourAndLaterOnesAreTakenAtOnce) {
  using L = TypeParam;
  this->put(L::movie_start_colour, 'W');
  this->put(L::movie_fade_in_steps, 3);
  // Palettes come with frames 0 and 3, so the fade of 3 steps must go to frame 0 alone.
  this->movie({{.palette = true}, {}, {}, {.palette = true}, {}});
  EXPECT_EQ(this->play(), 0u);
  // Start: white at once; frame 0: fade in over 3; frame 3: at once; end.
  EXPECT_EQ(this->fades, (std::vector<u32>{0, 3, 0, 0}));
  EXPECT_EQ(this->fade_levels[0], 0x3F);
  EXPECT_EQ(this->fade_levels[1], 20);  // the frame's palette
  const auto mapped = this->calls_of(L::apply_brightness_table);
  // Two calls for the two palettes that came with frames. The plain start and end colours don't go
  // through the table, and the mapping is done in place on 256 colours.
  ASSERT_EQ(mapped.size(), 2u);
  if constexpr (L::is_dos) {
    EXPECT_EQ(mapped[0].eax, L::movie_pending_palette);
    EXPECT_EQ(mapped[0].edx, L::movie_pending_palette);
    EXPECT_EQ(mapped[0].ebx, 256u);
  } else {
    EXPECT_EQ((std::vector<u32>{mapped[0].arguments[0], mapped[0].arguments[1], mapped[0].arguments[2]}),
              (std::vector<u32>{L::movie_pending_palette, L::movie_pending_palette, 256}));
  }
}

TYPED_TEST(MovieLoop, TheClosingFadeRunsOverTheLastFrames) {
  using L = TypeParam;
  this->put(L::movie_end_fade_frames, 2);
  this->put(L::movie_volume_fade_enable, 1);
  this->put(L::movie_end_colour, 'W');
  this->movie(std::vector<Frame>(6));
  EXPECT_EQ(this->play(), 0u);
  // Armed in the pass of frame 3, with two frames left; nothing at the end.
  EXPECT_EQ(this->fades, (std::vector<u32>{0, 2}));
  EXPECT_EQ(this->fade_levels[1], 0x3F);
  EXPECT_EQ(this->stepped_at.size(), 6u);
  if constexpr (L::is_dos) {
    // 100 is set at the start. Then the volume follows the steps left out of 2: 100 * 1 / 2 = 50,
    // then 0.
    EXPECT_EQ(this->volumes, (std::vector<u32>{100, 50, 0}));
  }
}

TYPED_TEST(MovieLoop, AClosingFadeAfterTheEndTakesOneFramePeriodPerStep) {
  using L = TypeParam;
  this->put(L::movie_end_fade_frames, 3);
  this->put(L::movie_fade_after_end, 1);
  this->put(L::movie_volume_fade_enable, 1);
  this->movie(std::vector<Frame>(4));
  EXPECT_EQ(this->play(), 0u);
  EXPECT_EQ(this->fades, (std::vector<u32>{0, 3}));
  // Four steps belong to the four frames and three more follow the end, at about 400, 500 and 600
  // ms.
  ASSERT_EQ(this->stepped_at.size(), 7u);
  for (u32 i = 4; i < 7; ++i) {
    EXPECT_GE(this->stepped_at[i], static_cast<i32>(i * period)) << i;
    EXPECT_LE(this->stepped_at[i], static_cast<i32>(i * period) + 2) << i;
  }
  if constexpr (L::is_dos) {
    // Whole-number division: 100 * 2 / 3 = 66, 100 * 1 / 3 = 33, then 0.
    EXPECT_EQ(this->volumes, (std::vector<u32>{100, 66, 33, 0}));
  }
}

TYPED_TEST(MovieLoop, EscapeEndsTheMovieWithASevenStepFadeToBlack) {
  using L = TypeParam;
  this->put(L::movie_start_colour, 'W');
  // White at first, so that the black fade below proves that Escape replaces the movie's own
  // colours.
  this->put(L::movie_end_colour, 'W');
  this->escape_frame = 5;
  // An ordinary key comes back for the other frames in the DOS releases, and it must not end the
  // movie.
  this->other_key = 'a';
  this->movie(std::vector<Frame>(100));
  EXPECT_EQ(this->play(), 0u);
  // Frames 0 to 5. The frame during which the key went down is still taken, and the seven fade
  // steps come after it.
  EXPECT_EQ(this->taken_at.size(), 6u);
  EXPECT_EQ(this->stepped_at.size(), 6u + 7u);
  EXPECT_EQ(this->fades, (std::vector<u32>{0, 7}));
  EXPECT_EQ(this->fade_levels[1], 0);  // black
  EXPECT_EQ(this->get(L::movie_fade_in_steps), 7u);
  EXPECT_EQ(this->get(L::movie_end_fade_frames), 7u);
  EXPECT_EQ(this->get(L::movie_fade_after_end), 1u);
  EXPECT_EQ(this->get(L::movie_volume_fade_enable), 1u);
  EXPECT_EQ(this->get(L::movie_start_colour), u32{'0'});
  EXPECT_EQ(this->get(L::movie_end_colour), u32{'0'});
  if constexpr (L::is_dos) {
    // The volume is 100 * left / 7, rounded down: 600 / 7 = 85, 500 / 7 = 71, and so on to 0.
    EXPECT_EQ(this->volumes, (std::vector<u32>{100, 85, 71, 57, 42, 28, 14, 0}));
  }
  EXPECT_EQ(this->calls_of(L::close_movie_file).size(), 1u);
}

TYPED_TEST(MovieLoop, OptionBitZeroGivesUpWhenTheClockIsPastTheDeadline) {
  using L = TypeParam;
  this->now = 500;  // already past the first deadline
  this->movie(std::vector<Frame>(10));
  // The result 9 tells giving up apart from the normal end, which is 0. The first frame is still
  // taken, and the file stays open.
  EXPECT_EQ(this->play(1), 9u);
  EXPECT_EQ(this->taken_at.size(), 1u);
  EXPECT_TRUE(this->calls_of(L::close_movie_file).empty());
}

TYPED_TEST(MovieLoop, OptionBitTwoDoesNotWaitAfterAPalette) {
  this->movie({{}, {.palette = true}, {}, {}});
  // The value 4 is bit two alone, so lateness doesn't make the loop give up here.
  EXPECT_EQ(this->play(4), 0u);
  ASSERT_EQ(this->taken_at.size(), 4u);
  // Frame 1 brought a palette: frame 2 follows it at once, frame 3 at the
  // deadline that frame 1 didn't move on.
  EXPECT_LT(this->taken_at[2] - this->taken_at[1], 5);
  // A fixed rate would put frame 3 at 300. It is due at 200, because the palette frame used up no
  // period of its own.
  EXPECT_GE(this->taken_at[3], 200);
  EXPECT_LE(this->taken_at[3], 202);
}

TYPED_TEST(MovieLoop, AFailedFrameStepEndsWithItsError) {
  using L = TypeParam;
  this->failing_frame = 2;
  this->movie(std::vector<Frame>(5));
  EXPECT_EQ(this->play(), 10u);
  // The error is handed over as the result and cleared, so it can't be taken for the error of a
  // later movie.
  EXPECT_EQ(this->get(L::movie_error), 0u);
  EXPECT_EQ(this->calls_of(L::close_movie_file).size(), 1u);  // by the frame step
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->calls_of(L::stop_movie_sound_dos).size(), 1u);
    EXPECT_TRUE(this->calls_of(L::set_black_palette).empty());
  }
  // Just the start colour was armed. A failed movie gets no closing fade and, in the DOS releases,
  // no black palette.
  EXPECT_EQ(this->fades, (std::vector<u32>{0}));
}

using MovieLoopWin = MovieLoop<Win>;

// These fixtures name a fixed release, so inherited members need no this-> here.
TEST_F(MovieLoopWin, TheShutDownFlagStopsTheMovieAndIsClearedAtTheStart) {
  put(Win::game_stop_flag_win, 1);
  movie(std::vector<Frame>(20));
  EXPECT_EQ(play(), 0u);
  EXPECT_EQ(taken_at.size(), 20u);  // cleared at the start: played to the end
  // Set while the movie plays: it ends after that frame.
  put(Win::movie_file, 0x77);
  put(Win::movie_finished, 0);
  put(Win::movie_frame_number, 0);
  taken_at.clear();
  stub(Win::poll_and_show_movie_win, {.body = [this](CpuState&) {
                                        // The number is 3 once frames 0, 1 and 2 have been taken,
                                        // which is why three entries are expected below. The index
                                        // and chunks are those of the first play.
                                        if (get(Win::movie_frame_number) == 3) put(Win::game_stop_flag_win, 1);
                                      },
                                      .kept = kept::callee_saved});
  EXPECT_EQ(play(), 0u);
  EXPECT_EQ(taken_at.size(), 3u);
}

using MovieClockWin = MovieFrameMachine<Win>;

TEST_F(MovieClockWin, TheClockCountsFourteenMillisecondTicksAtTheTimeScale) {
  struct Case {
    u32 start, ticks, scale;
    i32 ms;
  };
  // The result is (ticks - start) * 14 * scale / 1000. The third case must come out negative, not
  // as a huge unsigned number, and the last is 42 * 333 / 1000 = 13.986, cut to 13.
  for (const Case k : {Case{1000, 1100, 1000, 1400}, {1000, 1100, 500, 700}, {50, 49, 1000, -14}, {0, 3, 333, 13}}) {
    put(Win::movie_start_tick, k.start);
    put(Win::timer_tick_count_win, k.ticks);
    put(Win::movie_time_scale, k.scale);
    t.poison_registers();
    const CpuState before = t.c;
    run(Win::movie_clock);
    expect_registers_kept(before, kept::eax | kept::ecx | kept::edx);
    EXPECT_EQ(static_cast<i32>(t.c.eax), k.ms) << k.ticks << " " << k.scale;
  }
}

using MovieTicksDos = MovieFrameMachine<Dos>;

TEST_F(MovieTicksDos, TwentyTicksAreWaitedFor) {
  // The game timer at every service point, 200 microseconds apart.
  constexpr u32 tick_routine = 0x00690000;
  u32 ticks = 0;
  std::function<void()> arm = [&] {
    recomp::TimerEntry e;
    e.period = std::chrono::microseconds(200);
    e.next_deadline = recomp::MonotonicClock::now() + e.period;
    e.callback = tick_routine;
    // A one-shot entry that the callback arms again. The next tick is counted from the moment of
    // the last, so a late service doesn't bring a burst of ticks.
    e.periodic = false;
    t.machine.timers.entries.push_back(e);
  };
  // The wait watches the guest's tick counter, so the callback has to move it on, or the routine
  // would never return. The local count is the test's own measure.
  t.stub(tick_routine, {.body = [&](CpuState& c) {
                          ++ticks;
                          put(Dos::timer_tick_count, get(Dos::timer_tick_count) + 1);
                          arm();
                        },
                        .popped_bytes = 20});
  arm();
  recomp::update_timer_deadline(t.machine.timers, false);
  t.poison_registers();
  const CpuState before = t.c;
  run(Dos::wait_20_ticks_dos);
  expect_registers_kept(before, kept::eax);
  // At least 20 full ticks must pass. One more is allowed, as a tick may fall in around the end of
  // the wait.
  EXPECT_GE(ticks, 20u);
  EXPECT_LE(ticks, 21u);
  // The deadline and the due flag live outside this machine. An empty list and a cleared flag keep
  // this test's timer from reaching the tests that run after it.
  recomp::TimerList none;
  recomp::update_timer_deadline(none, false);
  recomp::service_due.store(0);
}

}  // namespace
}  // namespace kolv::testing
