// The movie sound stream: its set-up, the chunks that the refills hand over
// round the ring, its stop; against the logging stand-in of the library and
// once against the runtime's mixer, which calls the refill itself.
#include <gtest/gtest.h>

#include <vector>

#include "host/miles/miles.h"
#include "sound_layer_fixture.h"

namespace kolv::testing {
namespace {

using Calls = std::vector<LibraryCall>;
// Bytes in one hand-over: the start and the refills pass exactly this length to the library and
// move the read pointer on by the same amount.
constexpr u32 chunk = 0x4000;
constexpr u32 ring = 0x1400000;
// Guest address that the start must register as the sample's callback, because the library calls
// the refill through it.
constexpr u32 refill_entry = 0x1012c51;

// Drives the stream routines through guest registers: prepare and start take their arguments in
// EAX and EDX, while the refill takes its one on the stack, as the library calls it. The usual
// order is prepare, start, refills, stop: prepare drops an older stream and stores the rate and
// stereo flag, and the next start reads them.
class DosSoundStream : public DosSoundLayerFixture {
 protected:
  void prepare(u32 rate, u32 stereo) {
    t.c.eax = rate, t.c.edx = stereo;
    run(Dos::prepare_sample_stream_dos);
  }
  void start(u32 from, u32 to) {
    t.c.eax = from, t.c.edx = to;
    run(Dos::start_sample_stream_dos);
  }
  // The library's call of the refill: one argument, removed by the caller.
  u32 refill() {
    // The argument is pushed by hand. The refill's return removes only the return address, so ESP
    // must still be 4 below its first value, and the helper then drops the argument in the
    // library's place.
    recomp::push32(t.c, recomp::get(t.c, Dos::stream_sample_handle));
    EXPECT_TRUE(t.run(Dos::refill_stream_buffer_dos.address));
    EXPECT_EQ(t.c.esp, initial_stack_pointer - 4);
    t.c.esp += 4;
    return t.c.eax;
  }
  // The (buffer, address) of every chunk handed over so far.
  std::vector<std::pair<u32, u32>> chunks() const {
    // Covers the log since the last forget(), so the start's chunk comes first if the log was
    // cleared before the start. The logged arguments are handle, buffer, address and length; the
    // length is checked here for each test that uses the helper.
    std::vector<std::pair<u32, u32>> out;
    for (const LibraryCall& call : library.calls_of("load_sample_buffer")) {
      EXPECT_EQ(call.arguments[3], chunk);
      out.emplace_back(call.arguments[1], call.arguments[2]);
    }
    return out;
  }
};

TEST_F(DosSoundStream, PrepareStopsTheRunningStreamAndStoresTheFormat) {
  recomp::put(t.c, Dos::stream_sample_handle, 0x53000005);
  recomp::put(t.c, Dos::stream_buffer_index, 1);
  t.c.ebx = 0xB0, t.c.ecx = 0xC0, t.c.esi = 0x51, t.c.edi = 0xD1, t.c.ebp = 0xB9;
  t.c.eax = 22050, t.c.edx = 1;
  run_keeping(Dos::prepare_sample_stream_dos, kept::ebx | kept::ecx | kept::esi | kept::edi | kept::ebp);
  EXPECT_EQ(t.c.eax, chunk);
  // The order matters: the callback is set to 0 while the handle is still valid, and only then is
  // the sample released.
  EXPECT_EQ(library.calls, (Calls{{"register_sample_callback", {0x53000005, 0}}, {"release_sample", {0x53000005}}}));
  EXPECT_EQ(recomp::get(t.c, Dos::stream_sample_handle), 0u);
  EXPECT_EQ(recomp::get(t.c, Dos::stream_playback_rate), 22050u);
  EXPECT_EQ(recomp::get(t.c, Dos::stream_stereo_flag), 1u);
  EXPECT_EQ(recomp::get(t.c, Dos::stream_buffer_index), 0);

  // With sound off nothing changes.
  library.forget();
  recomp::put(t.c, Dos::digital_sound_on, 0);
  // The handle, rate and flag all differ from what is stored, so a stray write would show: 22050
  // and 1 must survive a request for 11025 and 0. The result 0, in place of the chunk size, is how
  // a caller can tell.
  recomp::put(t.c, Dos::stream_sample_handle, 0x53000006);
  prepare(11025, 0);
  EXPECT_EQ(t.c.eax, 0u);
  EXPECT_TRUE(library.calls.empty());
  EXPECT_EQ(recomp::get(t.c, Dos::stream_playback_rate), 22050u);
  EXPECT_EQ(recomp::get(t.c, Dos::stream_stereo_flag), 1u);
  EXPECT_EQ(recomp::get(t.c, Dos::stream_sample_handle), 0x53000006u);
  EXPECT_EQ(recomp::get(t.c, Dos::stream_buffer_index), 0);
}

TEST_F(DosSoundStream, StartQueuesTheFirstChunk) {
  prepare(22050, 0);
  library.forget();
  t.c.ebx = 0xB0, t.c.ecx = 0xC0, t.c.esi = 0x51, t.c.edi = 0xD1, t.c.ebp = 0xB9;
  t.c.eax = ring, t.c.edx = ring + 16 * chunk;
  run_keeping(Dos::start_sample_stream_dos, kept::ebx | kept::ecx | kept::esi | kept::edi | kept::ebp);
  const u32 h = FakeSoundLibrary::sample(0);
  // The sample is allocated and initialised before anything is set on it. The callback is
  // registered before the first chunk is loaded, so it is in place by the time that chunk has
  // played out.
  EXPECT_EQ(library.calls, (Calls{{"allocate_sample", {digital_driver}},
                                  {"init_sample", {h}},
                                  {"set_sample_type", {h, 0, 0}},
                                  {"set_sample_playback_rate", {h, 22050}},
                                  {"set_sample_pan", {h, 64}},
                                  {"set_sample_volume", {h, 127}},
                                  {"register_sample_callback", {h, refill_entry}},
                                  {"sample_buffer_ready", {h}},
                                  {"load_sample_buffer", {h, 0, ring, chunk}}}));
  EXPECT_EQ(recomp::get(t.c, Dos::stream_sample_handle), h);
  // The pointer is already one chunk on, yet the count of bytes handed over stays 0 below: only
  // refills add to it.
  EXPECT_EQ(recomp::get(t.c, Dos::stream_read_pointer), ring + chunk);
  EXPECT_EQ(recomp::get(t.c, Dos::stream_ring_start), ring);
  EXPECT_EQ(recomp::get(t.c, Dos::stream_ring_end), ring + 16 * chunk);
  EXPECT_EQ(recomp::get(t.c, Dos::stream_bytes_handed_over), 0u);
  EXPECT_EQ(recomp::get(t.c, Dos::stream_buffer_index), 0);

  // Stereo data is format 2.
  library.forget();
  // The flag 7 shows that the format is not the raw flag. This prepare also releases sample 0, and
  // the start after it gets sample 1.
  prepare(11025, 7);
  start(ring, ring + 2 * chunk);
  EXPECT_EQ(library.calls_of("set_sample_type").at(0).arguments, (std::vector<u32>{FakeSoundLibrary::sample(1), 2, 0}));
}

TEST_F(DosSoundStream, StartWaitsForAFreeBuffer) {
  prepare(11025, 0);
  // Successive answers of the library: 0xFFFFFFFF means that no buffer is free, so the start asks
  // again. The third answer, 1, ends the wait, and the first chunk goes into buffer 1 instead of
  // 0.
  library.buffers_ready = {0xFFFFFFFF, 0xFFFFFFFF, 1};
  start(ring, ring + 4 * chunk);
  EXPECT_EQ(library.calls_of("sample_buffer_ready").size(), 3u);
  EXPECT_EQ(chunks(), (std::vector<std::pair<u32, u32>>{{1, ring}}));
  EXPECT_EQ(recomp::get(t.c, Dos::stream_buffer_index), 1);
}

// A refill hands over the chunk at the read pointer, moves the pointer on, and sets it back to the
// ring's start if it has reached or passed the end. With three chunks, the second refill hands
// over offset 2 * chunk, the pointer becomes 3 * chunk, which is the end, and the third refill is
// at offset 0 again.
TEST_F(DosSoundStream, RefillsGoRoundTheRing) {
  struct Case {
    const char* what;
    u32 length;
    std::vector<u32> offsets;  // of the start's chunk and the next refills'
  };
  const Case cases[] = {
      {"three chunks", 3 * chunk, {0, chunk, 2 * chunk, 0, chunk, 2 * chunk, 0}},
      {"sixteen chunks", 16 * chunk, {0, chunk, 2 * chunk, 3 * chunk, 4 * chunk}},
      // Rings that the movie player never gives: the pointer still comes
      // back to the start once it passes the end.
      {"two and a half chunks", 5 * chunk / 2, {0, chunk, 2 * chunk, 0, chunk, 2 * chunk}},
      {"one chunk", chunk, {0, chunk, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    library.forget();
    prepare(11025, 0);
    start(ring, ring + k.length);
    std::vector<u32> buffers{0};
    for (std::size_t r = 1; r < k.offsets.size(); ++r) {
      // The stored index names the buffer that this refill fills. The refill then flips it and
      // returns the new value, so the buffers run 0, 0, 1, 0, 1 from the start's chunk on.
      const u32 before = recomp::get(t.c, Dos::stream_buffer_index);
      // ECX and EDX are left out: a routine called by the library in the C convention may change
      // them, but it must keep these four.
      t.c.ebx = 0xB0, t.c.esi = 0x51, t.c.edi = 0xD1, t.c.ebp = 0xB9;
      EXPECT_EQ(refill(), 1 - before) << k.what;
      EXPECT_EQ(t.c.ebx, 0xB0u);
      EXPECT_EQ(t.c.esi, 0x51u);
      EXPECT_EQ(t.c.edi, 0xD1u);
      EXPECT_EQ(t.c.ebp, 0xB9u);
      buffers.push_back(before);
      // Counted from the stream's start without the start's own chunk: 0x4000 after the first
      // refill, 0x8000 after the second. The count begins again for each case.
      EXPECT_EQ(recomp::get(t.c, Dos::stream_bytes_handed_over), r * chunk) << k.what;
    }
    std::vector<std::pair<u32, u32>> expected;
    for (std::size_t r = 0; r < k.offsets.size(); ++r) expected.emplace_back(buffers[r], ring + k.offsets[r]);
    EXPECT_EQ(chunks(), expected) << k.what;
    // The start's chunk and the first refill both go into buffer 0.
    EXPECT_EQ(buffers[1], 0u) << k.what;
  }
}

TEST_F(DosSoundStream, StopRemovesTheCallbackAndReleases) {
  prepare(11025, 0);
  start(ring, ring + 4 * chunk);
  // One refill makes the count nonzero, so the check below can tell a kept count from a cleared
  // one.
  refill();
  library.forget();
  run_keeping(Dos::stop_sample_stream_dos, kept::all & ~kept::eax);
  const u32 h = FakeSoundLibrary::sample(0);
  EXPECT_EQ(library.calls, (Calls{{"register_sample_callback", {h, 0}}, {"release_sample", {h}}}));
  EXPECT_EQ(recomp::get(t.c, Dos::stream_sample_handle), 0u);
  // -1 means that no free buffer is known; with a live stream, a poll in this state asks the
  // library.
  EXPECT_EQ(recomp::get(t.c, Dos::stream_buffer_index), -1);
  // The count and the ring stay as they were.
  EXPECT_EQ(recomp::get(t.c, Dos::stream_bytes_handed_over), chunk);
  EXPECT_EQ(recomp::get(t.c, Dos::stream_ring_start), ring);

  // No stream, or sound off: no call.
  library.forget();
  run(Dos::stop_sample_stream_dos);
  // The stop above met handle 0. The handle is put back so that the sound switch alone holds off
  // the next stop, which must then leave the handle in place.
  recomp::put(t.c, Dos::stream_sample_handle, h);
  recomp::put(t.c, Dos::digital_sound_on, 0);
  run(Dos::stop_sample_stream_dos);
  EXPECT_TRUE(library.calls.empty());
  EXPECT_EQ(recomp::get(t.c, Dos::stream_sample_handle), h);
}

TEST_F(DosSoundStream, StartsThatDoNothing) {
  recomp::put(t.c, Dos::stream_sample_handle, 0x53000009);
  // Either end of the ring being 0 is enough to refuse the start. The handle set above would be
  // overwritten by a start that went ahead.
  for (const auto& [from, to] : {std::pair<u32, u32>{0, ring}, {ring, 0}}) {
    start(from, to);
    EXPECT_TRUE(library.calls.empty());
    EXPECT_EQ(recomp::get(t.c, Dos::stream_sample_handle), 0x53000009u);
  }
  recomp::put(t.c, Dos::digital_sound_on, 0);
  start(ring, ring + chunk);
  EXPECT_TRUE(library.calls.empty());
}

// A start releases nothing and simply stores the new handle over the old one. Dropping the running
// stream is the work of prepare or stop, so a caller that wants it gone must call one of them
// first.
TEST_F(DosSoundStream, ASecondStartLeavesTheFirstSampleAlone) {
  prepare(11025, 0);
  start(ring, ring + 4 * chunk);
  start(ring, ring + 4 * chunk);
  EXPECT_TRUE(library.calls_of("release_sample").empty());
  EXPECT_EQ(library.calls_of("allocate_sample").size(), 2u);
  EXPECT_EQ(recomp::get(t.c, Dos::stream_sample_handle), FakeSoundLibrary::sample(1));
}

TEST_F(DosSoundStream, NoSampleHandleIsAFatalError) {
  prepare(11025, 0);
  library.answers["allocate_sample"] = 0;
  start(ring, ring + 4 * chunk);
  ASSERT_EQ(calls_of(Dos::fatal_sound_error_dos).size(), 1u);
  // The error code is -8, passed in EAX.
  EXPECT_EQ(calls_of(Dos::fatal_sound_error_dos)[0].eax, 0xFFFFFFF8u);
  // The log shared by the library and the error routine shows the error directly after the failed
  // allocation, before any call that would use handle 0.
  EXPECT_EQ(library.entries().at(1), "fatal_sound_error");
}

TEST_F(DosSoundStream, PollingTheBuffer) {
  struct Case {
    const char* what;
    i32 sound_on;
    u32 handle;
    i32 index;
    std::vector<u32> ready;
    u32 result;
    i32 index_after;
    bool asks;
  };
  // The result is 0 only if the library was asked and had no free buffer. A known index, no stream
  // or sound off all give 1 without a call, so a caller that waits on the result cannot hang
  // there. Unlike the start, a poll asks just once and stores the index it gets.
  const Case cases[] = {
      {"index known", 1, 0x53000001, 1, {}, 1, 1, false},
      {"no stream", 1, 0, -1, {}, 1, -1, false},
      {"sound off", 0, 0x53000001, -1, {}, 1, -1, false},
      {"no buffer free", 1, 0x53000001, -1, {0xFFFFFFFF}, 0, -1, true},
      {"buffer 1 free", 1, 0x53000001, -1, {1}, 1, 1, true},
  };
  for (const Case& k : cases) {
    library.forget();
    library.buffers_ready = k.ready;
    recomp::put(t.c, Dos::digital_sound_on, k.sound_on);
    recomp::put(t.c, Dos::stream_sample_handle, k.handle);
    recomp::put(t.c, Dos::stream_buffer_index, k.index);
    run_keeping(Dos::poll_stream_buffer_dos, kept::all & ~kept::eax);
    EXPECT_EQ(t.c.eax, k.result) << k.what;
    EXPECT_EQ(recomp::get(t.c, Dos::stream_buffer_index), k.index_after) << k.what;
    EXPECT_EQ(library.calls.size(), k.asks ? 1u : 0u) << k.what;
  }
}

// The runtime's mixer plays the chunks and calls the refill at its entry.
std::vector<std::pair<u32, u32>> loaded_chunks;
// Sits in the call table in front of the runtime's own load. The table takes a plain function,
// which can hold no state, so the record is kept at namespace scope. At entry ESP points at the
// return address and the handle is at ESP+4, hence buffer at +8 and address at +12.
void logging_load(CpuState& c) {
  loaded_chunks.emplace_back(rd32(c, c.esp + 8), rd32(c, c.esp + 12));
  recomp::miles_load_sample_buffer(c);
}

TEST(DosSoundStreamOnTheRuntimeMixer, TheMixerRefillsRoundTheRing) {
  // The call table is shared by the whole process. The destructor puts it back even when a failed
  // ASSERT leaves the test early, so later tests do not run with the logging entry.
  struct PutBack {
    dos_sound::SoundLibraryCalls saved = dos_sound::sound_library_calls();
    ~PutBack() { dos_sound::sound_library_calls() = saved; }
  } put_back;
  dos_sound::sound_library_calls().load_sample_buffer = &logging_load;
  loaded_chunks.clear();

  recomp::testing::GuestHarness t;
  install_release(t, true);
  recomp::put(t.c, Dos::digital_sound_on, 1);
  recomp::put(t.c, Dos::sound_digital_driver, digital_driver);
  for (u32 i = 0; i < 3 * chunk; ++i) wr8(t.c, ring + i, 0x80 + (i & 0x1F));
  t.c.eax = 44100, t.c.edx = 0;
  ASSERT_TRUE(t.run(Dos::prepare_sample_stream_dos.address));
  t.c.eax = ring, t.c.edx = ring + 3 * chunk;
  ASSERT_TRUE(t.run(Dos::start_sample_stream_dos.address));
  ASSERT_EQ(loaded_chunks.size(), 1u);

  // At the stream's rate one output frame takes one byte: five and a half
  // chunks' worth of frames play out five chunks.
  std::vector<float> mix(2 * 512);
  // Each pass mixes 512 stereo frames, so a chunk of 16384 bytes lasts 32 passes and the loop
  // makes 176. Stopping half-way through the sixth chunk keeps the result clear of a chunk's edge.
  for (u32 frames = 0; frames < 5 * chunk + chunk / 2; frames += 512) {
    std::fill(mix.begin(), mix.end(), 0.0f);
    recomp::mix_miles_samples(t.c, mix);
  }
  // One chunk from the start and five from refills, at offsets 1, 2, 0, 1 and 2 chunks. The last
  // one brings the pointer to the end, which is why it reads as the ring's start below.
  EXPECT_EQ(loaded_chunks, (std::vector<std::pair<u32, u32>>{{0, ring},
                                                              {0, ring + chunk},
                                                              {1, ring + 2 * chunk},
                                                              {0, ring},
                                                              {1, ring + chunk},
                                                              {0, ring + 2 * chunk}}));
  EXPECT_EQ(recomp::get(t.c, Dos::stream_bytes_handed_over), 5 * chunk);
  EXPECT_EQ(recomp::get(t.c, Dos::stream_read_pointer), ring);
  // Read before the stop, which sets the stored handle to 0; the status is asked for again
  // afterwards.
  const u32 sample = recomp::get(t.c, Dos::stream_sample_handle);
  EXPECT_EQ(dos_sound::call_sound_library(t.c, dos_sound::sound_library_calls().sample_status, {sample}, 0x1012c00),
            4u);
  // The mixer called the refill five times on the guest stack, so an argument left behind by any
  // call would show here.
  EXPECT_EQ(t.c.esp, initial_stack_pointer);

  ASSERT_TRUE(t.run(Dos::stop_sample_stream_dos.address));
  EXPECT_EQ(dos_sound::call_sound_library(t.c, dos_sound::sound_library_calls().sample_status, {sample}, 0x1012c00),
            2u);
}

}  // namespace
}  // namespace kolv::testing
