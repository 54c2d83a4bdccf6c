/*
 * Plays small XMIDI files through the Miles sequence entry points and checks which messages reach
 * the synthesiser, and at which frame. The sequence helper writes a file into guest memory,
 * allocates a record, swaps in a recording synthesiser, then loads and usually starts it. Each
 * render call advances the sequences by a block of frames, and the shared log collects the
 * messages with their frame numbers. Tests compare that log, the status the guest sees and the
 * record's own fields. Status 4 is playing, 8 stopped or loaded but not started, and 2 ended or
 * not in use.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "cpu/guest_memory.h"
#include "host/miles/miles.h"
#include "miles_test_support.h"
#include "scoped_environment.h"
#include "winmm_test_support.h"

namespace recomp {
namespace {

using testing::call_miles;
using testing::GuestHarness;
using testing::SynthCall;
using testing::SynthLog;
using testing::XmidiEvents;

constexpr u32 file_at = 0x200000;
constexpr u32 callback = 0x401000;

SynthCall note_on(u64 frame, u8 channel, u8 key, u8 velocity) { return {"short", frame, channel, 0x90, key, velocity}; }
SynthCall note_off(u64 frame, u8 channel, u8 key) { return {"short", frame, channel, 0x80, key, 0}; }

class MilesSequences : public ::testing::Test {
 protected:
  GuestHarness t;
  // Shared with the synthesiser placed in the record, so the log can still be read after a release
  // has dropped that synthesiser.
  std::shared_ptr<SynthLog> log = std::make_shared<SynthLog>();

  u32 call(HostFunction entry, const std::vector<u32>& arguments = {}) { return call_miles(t, entry, arguments); }
  // As with samples, the handle less the base is the index, and at() throws for one outside the
  // records.
  SequenceRecord& record(u32 handle) { return t.machine.miles.sequences.at(handle - miles_sequence_base); }

  void put_file(const std::vector<u8>& file, u32 at = file_at) {
    for (std::size_t i = 0; i < file.size(); ++i) wr8(t.c, at + static_cast<u32>(i), file[i]);
  }

  // A sequence with a recording synthesiser, loaded from `file` (its
  // sequence 0) and, unless asked otherwise, started.
  u32 sequence(const std::vector<u8>& file, bool start = true) {
    put_file(file);
    const u32 s = call(miles_allocate_sequence, {miles_driver_two});
    // This has to come before the load, because loading and starting already send the synthesiser
    // a reset.
    record(s).synth = testing::recording_synthesiser(log);
    EXPECT_EQ(call(miles_init_sequence, {s, file_at, 0}), 1u);
    if (start) call(miles_start_sequence, {s});
    // Drops what loading and starting logged, so a test sees only what its own steps cause.
    log->calls.clear();
    return s;
  }
  u32 sequence(const XmidiEvents& events, std::vector<std::pair<u16, u32>> branches = {}) {
    return sequence(testing::xmidi_file({{events.bytes, branches}}));
  }

  std::vector<float> render(std::size_t frames, float* peak = nullptr) {
    // Interleaved stereo, the left side of each frame first.
    std::vector<float> mix(2 * frames, 0.0f);
    const float p = render_miles_sequences(t.c, mix);
    if (peak) *peak = p;
    return mix;
  }
  void render_in(const std::vector<std::size_t>& blocks) {
    for (const std::size_t n : blocks) render(n);
  }
};

// 120 ticks a second: 367.5 frames a tick. Each event falls on the next whole
// frame, and the next delay counts from there.
const XmidiEvents timed = XmidiEvents{}
                              .program(0, 5)
                              .note(0, 60, 100, 2)
                              .wait(1)
                              .note(1, 62, 90, 0)  // released at once
                              .wait(3)
                              .end();
// One tick is 367.5 frames, so the second note falls on 368. The end comes three ticks later, at
// 368 + 1102.5 = 1470.5, and so on 1471. The first note is released two ticks from frame 0, which
// is exactly 735.
const std::vector<SynthCall> timed_calls = {
    {"short", 0, 0, 0xC0, 5, 0}, note_on(0, 0, 60, 100), note_on(368, 1, 62, 90), note_off(368, 1, 62),
    note_off(735, 0, 60),        {"end with release", 1471},
};

// Runs the same sequence once for each list of block lengths, with the list as the parameter.
class MilesSequenceTiming : public MilesSequences, public ::testing::WithParamInterface<std::vector<std::size_t>> {};

// A block's end cuts a wait short and the rest of it is counted exactly, so
// an event may come a frame sooner or later than in one long block; never
// more.
TEST_P(MilesSequenceTiming, EventsFallOnTheirFrameWhateverTheBlocks) {
  const u32 s = sequence(timed);
  render_in(GetParam());
  ASSERT_EQ(log->calls.size(), timed_calls.size());
  for (std::size_t i = 0; i < timed_calls.size(); ++i) {
    SynthCall got = log->calls[i];
    // The frames are unsigned, so the smaller is taken from the larger; a plain difference would
    // wrap when the event comes early.
    EXPECT_LE(std::max(got.frame, timed_calls[i].frame) - std::min(got.frame, timed_calls[i].frame), 1u) << got;
    // With the frame judged, it is levelled so that the comparison covers the message alone.
    got.frame = timed_calls[i].frame;
    EXPECT_EQ(got, timed_calls[i]);
  }
  EXPECT_EQ(call(miles_sequence_status, {s}), 2u);
  // The synthesiser is rendered for every frame of every block, including those after the
  // sequence's end.
  EXPECT_EQ(log->frames_rendered, std::accumulate(GetParam().begin(), GetParam().end(), u64{0}));
}

// Each list adds up to more than 1471 frames, enough to reach the end event. The one in round
// brackets is forty blocks of 64; in braces it would be two blocks, of 40 and 64. In the last list
// the first block ends exactly where the note is released.
INSTANTIATE_TEST_SUITE_P(Blocks, MilesSequenceTiming,
                         ::testing::Values(std::vector<std::size_t>{2000}, std::vector<std::size_t>(40, 64),
                                           std::vector<std::size_t>{368, 367, 368, 1000},
                                           std::vector<std::size_t>{1, 366, 1, 1, 400, 1, 1, 2000},
                                           std::vector<std::size_t>{735, 735, 735}));

TEST_F(MilesSequences, LoopsRepeatTheirSection) {
  // count 2: the section plays twice; a loop end of value 0 is ignored.
  const u32 s = sequence(XmidiEvents{}
                             .control(0, 116, 2)
                             .note(0, 50, 1, 0)
                             .wait(1)
                             .control(0, 117, 0)
                             .control(0, 117, 127)
                             .note(0, 51, 1, 0)
                             .end());
  render(4000);
  // The log also holds the note-offs, so only messages of status 0x90 are counted.
  std::vector<u8> keys;
  for (const SynthCall& c : log->short_messages())
    if (c.status == 0x90) keys.push_back(c.data1);
  EXPECT_EQ(keys, (std::vector<u8>{50, 50, 51}));
  EXPECT_EQ(call(miles_sequence_status, {s}), 2u);
  // A loop that has run out must leave the stack, or a later loop end would find it there.
  EXPECT_TRUE(record(s).loop_stack.empty());
}

TEST_F(MilesSequences, ALoopOfCountZeroRepeatsUntilTheSequenceEnds) {
  const u32 s = sequence(XmidiEvents{}.control(0, 116, 0).note(0, 50, 1, 0).wait(1).control(0, 117, 64).end());
  // Each pass waits one tick from a whole frame, 367.5 rounded up to 368. Pass 120 begins at 119 x
  // 368 = 43792, and the next would begin at 44160, past the block.
  render(44100);
  EXPECT_EQ(log->short_messages().size(), 2u * 120);  // a pass, on and off, every 368 frames
  EXPECT_EQ(call(miles_sequence_status, {s}), 4u);
  call(miles_end_sequence, {s});
  EXPECT_EQ(call(miles_sequence_status, {s}), 2u);
  log->calls.clear();
  render(1000);
  EXPECT_TRUE(log->short_messages().empty());
}

TEST_F(MilesSequences, ALoopThatTakesNoTimeStopsTheSequence) {
  // There is no wait between the loop's start and its end, so repeating it would never get past
  // the current frame and the render would not return.
  const u32 s = sequence(XmidiEvents{}.control(0, 116, 0).control(0, 7, 100).control(0, 117, 127).end());
  render(64);
  EXPECT_EQ(call(miles_sequence_status, {s}), 2u);
  // The block is still rendered to its full length after the sequence stops.
  EXPECT_EQ(log->frames_rendered, 64u);
}

TEST_F(MilesSequences, BranchesJumpToTheFirstEventAtTheirOffset) {
  XmidiEvents events;
  events.note(0, 40, 1, 1000).wait(100).note(0, 41, 1, 0).wait(100);
  // Taken after the wait, so it points at the note itself and the branch plays it without the
  // delay. Here it is 11: five bytes for the first note, whose length takes two, one for each wait
  // and four for the second note.
  const u32 target = events.offset();
  events.note(0, 42, 1, 0).wait(1).end();
  // Branch 3 leads to the third event; branch 4 has an offset beyond the data.
  const u32 s = sequence(events, {{3, target}, {4, 0x7FFF}});
  render(10);
  call(miles_branch_sequence, {s, 9});      // no such id
  call(miles_branch_sequence, {s, 0x104});  // the low byte names branch 4, past every event
  // Neither call moved the place or released the first note, which has 1000 ticks to sound.
  EXPECT_EQ(record(s).next_event, 1u);
  EXPECT_EQ(record(s).pending_notes.size(), 1u);
  call(miles_branch_sequence, {s, 3});
  EXPECT_EQ(record(s).next_event, 2u);
  // The jump drops the notes still waiting for their release and silences the synthesiser in their
  // stead.
  EXPECT_TRUE(record(s).pending_notes.empty());
  EXPECT_EQ(log->others(), std::vector<std::string>{"end with release"});
  render(10);
  EXPECT_EQ(log->short_messages().back(), note_off(10, 0, 42));
  EXPECT_EQ(call(miles_sequence_status, {s}), 4u);  // branching leaves the status alone
}

TEST_F(MilesSequences, TriggersCallBackWithTheRecordInPlace) {
  std::vector<std::vector<u32>> calls;
  t.stub(callback, {.body = [&](CpuState& c) {
                      const u32 handle = rd32(c, c.esp + 4);
                      calls.push_back({handle, rd32(c, c.esp + 8), rd32(c, c.esp + 12),
                                       call_miles(t, miles_sequence_status, {handle})});
                      // Stops the sequence from inside its own callback, while the render is still
                      // working on it, so the render has to look at the status again after each
                      // callback.
                      if (calls.size() == 2) call_miles(t, miles_stop_sequence, {handle});
                    }});
  const u32 s = sequence(XmidiEvents{}.wait(1).control(3, 119, 42).wait(1).control(4, 119, 43).wait(1).note(0, 1, 1, 1).end());
  EXPECT_EQ(call(miles_register_sequence_callback, {s, callback}), 0u);
  // Registering answers with the callback it replaces, which was 0 the first time.
  EXPECT_EQ(call(miles_register_sequence_callback, {s, callback}), callback);
  render(2000);
  EXPECT_EQ(calls, (std::vector<std::vector<u32>>{{s, 3, 42, 4}, {s, 4, 43, 4}}));
  EXPECT_EQ(call(miles_sequence_status, {s}), 8u);  // stopped by the callback
  // The note one tick after the second trigger is never reached.
  EXPECT_TRUE(log->short_messages().empty());
  EXPECT_EQ(log->frames_rendered, 2000u);  // a stopped sequence's synthesiser still sounds
}

TEST_F(MilesSequences, AtMostSixtyFourTriggerCallbacksABlock) {
  int calls = 0;
  t.stub(callback, {.body = [&](CpuState&) { ++calls; }});
  XmidiEvents events;
  // All seventy triggers fall on the first frame, so only the limit can divide them between
  // blocks.
  for (int i = 0; i < 70; ++i) events.control(0, 119, 1);
  const u32 s = sequence(events.wait(1).end());
  call(miles_register_sequence_callback, {s, callback});
  render(100);
  EXPECT_EQ(calls, 64);
  render(100);
  // The six left over are put off to the next block, not lost.
  EXPECT_EQ(calls, 70);
}

TEST_F(MilesSequences, VolumeAndFades) {
  // The recording synthesiser renders 0.25 on the left, -0.5 on the right.
  const u32 s = sequence(XmidiEvents{}.wait(127).wait(127).end());
  float peak = 0;
  std::vector<float> mix = render(2, &peak);
  EXPECT_FLOAT_EQ(mix[0], 0.25f * 1.5f);  // master 127, volume 1: a gain of 1.5
  EXPECT_FLOAT_EQ(mix[1], -0.5f * 1.5f);
  EXPECT_FLOAT_EQ(peak, 0.75f);

  call(miles_set_sequence_volume, {s, 64, 0});
  EXPECT_FLOAT_EQ(record(s).volume, 64.0f / 127.0f);
  EXPECT_FALSE(record(s).fade_on);
  call(miles_set_midi_master_volume, {miles_driver_two, 127});
  mix = render(1);
  // The volume counts twice: 64 / 127 is about 0.504, and the gain falls to about 0.254 of what it
  // was.
  EXPECT_FLOAT_EQ(mix[0], 0.25f * 1.5f * (64.0f / 127.0f) * (64.0f / 127.0f));

  // With a time of 0 the volume changes at once, which gives the fade a starting point of exactly
  // 0.
  call(miles_set_sequence_volume, {s, 0, 0});
  call(miles_set_sequence_volume, {s, 127, 1000});  // a straight line over 44,100 frames
  EXPECT_TRUE(record(s).fade_on);
  render(22050);
  EXPECT_NEAR(record(s).volume, 0.5f, 1e-3f);
  render(22050);
  EXPECT_NEAR(record(s).volume, 1.0f, 1e-3f);
  render(100);  // a few frames more, for the steps' rounding
  EXPECT_FALSE(record(s).fade_on);
  EXPECT_EQ(record(s).volume, 1.0f);
  // Values above 127 are limited, so 300 stores the same 1.0 as 127.
  call(miles_set_sequence_volume, {s, 300, 0});
  EXPECT_EQ(record(s).volume, 1.0f);
}

TEST_F(MilesSequences, StopKeepsThePlaceButStartBeginsAgain) {
  const u32 s = sequence(timed);
  render(400);
  call(miles_stop_sequence, {s});
  EXPECT_EQ(call(miles_sequence_status, {s}), 8u);
  EXPECT_EQ(log->others(), std::vector<std::string>{"end with release"});
  // By frame 400 the program change and both notes are done, which leaves the end event next.
  EXPECT_EQ(record(s).next_event, 3u);
  render(2000);
  EXPECT_EQ(call(miles_sequence_status, {s}), 8u);
  log->calls.clear();
  call(miles_start_sequence, {s});
  EXPECT_EQ(log->others(), (std::vector<std::string>{"end with release", "reset"}));
  log->calls.clear();
  // The expected frames count from 0, so the log's clock has to begin again with the sequence.
  log->frames_rendered = 0;
  render(2000);
  // One single block, so the frames must match exactly, without the tolerance of one.
  EXPECT_EQ(log->calls, timed_calls);
}

TEST_F(MilesSequences, LoadingAnswersAndLeavesFailedRecordsAlone) {
  testing::ScopedEnvironment environment;
  environment.set("RECOMP_TRACE", "1");
  const std::vector<u8> file = testing::xmidi_file({{XmidiEvents{}.note(0, 60, 100, 10).end().bytes}});
  const u32 s = sequence(XmidiEvents{}.note(0, 61, 100, 10).end());
  // A copy, since a successful load gives the record other events.
  const auto before = *record(s).events;

  put_file(file);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(call(miles_init_sequence, {s, file_at, 1}), 0u);  // the file holds one sequence
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "  miles: init_sequence 0x51000000: " + std::to_string(file.size()) + " bytes, no events\n");
  EXPECT_EQ(record(s).events->size(), before.size());
  // Asking for a sequence the file does not hold changes nothing: the old one goes on playing.
  EXPECT_EQ(call(miles_sequence_status, {s}), 4u);

  ::testing::internal::CaptureStdout();
  EXPECT_EQ(call(miles_init_sequence, {s, file_at, 0}), 1u);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "  miles: init_sequence 0x51000000: " + std::to_string(file.size()) + " bytes, 2 events\n");
  // A load that succeeds stops a playing sequence; it needs a new start.
  EXPECT_EQ(call(miles_sequence_status, {s}), 8u);
  EXPECT_EQ(log->others(), std::vector<std::string>{"reset"});

  // A damaged file stops the sequence.
  call(miles_start_sequence, {s});
  put_file(testing::xmidi_file({{XmidiEvents{}.end().bytes}}, false));
  wr32(t.c, file_at + 4, 1);  // big-endian 0x01000000: a form four times the copy limit
  environment.unset("RECOMP_TRACE");
  EXPECT_EQ(call(miles_init_sequence, {s, file_at, 0}), 0u);
  // Unlike the missing sequence above, a file that cannot be read does end the one that was
  // playing.
  EXPECT_EQ(call(miles_sequence_status, {s}), 2u);
}

TEST_F(MilesSequences, BadAndFreeHandlesAreIgnored) {
  const u32 s = sequence(timed);
  call(miles_release_sequence, {s});
  EXPECT_FALSE(record(s).events);
  EXPECT_FALSE(record(s).synth);
  // A released record, an index past the records, and a value below the base.
  for (const u32 h : {s, 0x51000055u, 0u}) {
    EXPECT_EQ(call(miles_sequence_status, {h}), 2u);
    EXPECT_EQ(call(miles_register_sequence_callback, {h, callback}), 0u);
    EXPECT_EQ(call(miles_init_sequence, {h, file_at, 0}), 0u);
    call(miles_start_sequence, {h});
  }
  // The recording synthesiser would give 0.25 and -0.5, so zeros show that the released record is
  // no longer rendered.
  EXPECT_EQ(render(10), std::vector<float>(20, 0.0f));
  // A fresh allocation takes the freed record, fresh.
  EXPECT_EQ(call(miles_allocate_sequence, {0}), s);
  // A new record has an empty event list rather than none, which is how it differs from a released
  // one.
  EXPECT_TRUE(record(s).events && record(s).events->empty());
  EXPECT_EQ(call(miles_sequence_status, {s}), 2u);
}

}  // namespace
}  // namespace recomp
