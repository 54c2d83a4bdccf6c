// The MIDI stream device against a recording stream: opening, priming both
// buffers, the callback's refills, the stop handshake, the song's end,
// pause and resume, volume and the failures of each step.
#include "midi_stream_standin.h"

namespace kolv::testing {
namespace {

using Log = std::vector<std::string>;

class WinMidiDevice : public MidiStreamMachine {
 protected:
  std::string b(u32 i) const { return hex(buffer(i)); }
  // The log of a successful priming: each buffer is filled, prepared and queued before the next
  // one is begun. The first fill after loading passes 1 and the other passes 0. Numbers in the log
  // are hexadecimal, so the default of 120 bytes reads 78.
  Log primed_log(u32 first_bytes = 120, u32 second_bytes = 120) const {
    return {"load song " + hex(song_path),
            "property " + hex(stream_handle),
            "fill 1 " + b(0),
            "prepare " + b(0) + " 40",
            "out " + b(0) + " " + hex(first_bytes),
            "fill 0 " + b(1),
            "prepare " + b(1) + " 40",
            "out " + b(1) + " " + hex(second_bytes)};
  }
  // The first log is taken by value, so the caller's copy stays as it was.
  static Log joined(Log a, const Log& more) {
    a.insert(a.end(), more.begin(), more.end());
    return a;
  }
};

TEST_F(WinMidiDevice, OpeningMakesTheEventAndThePausedStreamSetsFullVolumeAndAllocatesBothBlocks) {
  put(Win::midi_device_id, 3);
  EXPECT_EQ(call(Win::open_midi_device), 0u);
  // The event comes before the stream, whose callback signals it. The volume ffffffff is ffff for
  // each of the two channels, and 800 is the 2048 bytes of one block.
  EXPECT_EQ(log, (Log{"create event " + hex(Win::midi_event_name), "open", "caps 3 34",
                      "volume " + hex(stream_handle) + " ffffffff", "hook " + hex(Win::midi_volume_trace_text) + " ffff",
                      "alloc 800", "alloc 800"}));
  ASSERT_EQ(opens.size(), 1u);
  // The open call gets the address of the device number, not the number itself.
  EXPECT_EQ(opens[0].device_id_pointer, Win::midi_device_id.address);
  EXPECT_EQ(opens[0].callback, Win::midi_stream_callback.address);
  EXPECT_EQ(opens[0].instance, 0u);
  EXPECT_EQ(opens[0].flags, midi_callback_function);
  EXPECT_EQ(get(Win::midi_done_event), event_handle);
  EXPECT_EQ(get(Win::midi_stream), stream_handle);
  EXPECT_EQ(get(Win::midi_device_opened), 1u);
  EXPECT_EQ(get(Win::midi_available), 1u);
  EXPECT_EQ(get(Win::midi_volume_supported), 1u);
  for (u32 i = 0; i < 2; ++i) {
    EXPECT_EQ(dword(buffer(i) + midi_stream_buffer::data), first_block + 0x1000 * i);
    EXPECT_EQ(dword(buffer(i) + midi_stream_buffer::buffer_length), 2048u);
  }
  // Once the event exists, a second open makes neither the event nor a
  // stream.
  log.clear();
  allocations_left = 2;
  EXPECT_EQ(call(Win::open_midi_device), 0u);
  EXPECT_EQ(log.at(0), "caps 3 34");
  EXPECT_EQ(opens.size(), 1u);
}

TEST_F(WinMidiDevice, OpeningFailures) {
  // The stream can't be opened: no capabilities, no blocks, both flags 0.
  put(Win::midi_device_opened, 1);
  // The flags start at 1 to show that a failed open clears them rather than leaving them alone.
  put(Win::midi_available, 1);
  open_result = 4;
  EXPECT_EQ(call(Win::open_midi_device), 1u);
  EXPECT_EQ(log, (Log{"create event " + hex(Win::midi_event_name), "open"}));
  EXPECT_EQ(get(Win::midi_device_opened), 0u);
  EXPECT_EQ(get(Win::midi_available), 0u);

  // A device without volume control, and a second block that can't be
  // allocated: the first stays.
  put(Win::midi_done_event, 0);
  open_result = 0;
  // 8 lacks the volume bit, which is 1, so neither the volume call nor its trace appears in the
  // log.
  caps_support = 8;
  allocations_left = 1;
  log.clear();
  EXPECT_EQ(call(Win::open_midi_device), 1u);
  EXPECT_EQ(log, (Log{"create event " + hex(Win::midi_event_name), "open", "caps 0 34", "alloc 800", "alloc 800"}));
  EXPECT_EQ(get(Win::midi_volume_supported), 0u);
  // The device counts as opened although the call reports failure, because the stream itself was
  // opened.
  EXPECT_EQ(get(Win::midi_device_opened), 1u);
  EXPECT_EQ(dword(buffer(0) + midi_stream_buffer::data), first_block);
  EXPECT_EQ(dword(buffer(1) + midi_stream_buffer::data), 0u);
}

TEST_F(WinMidiDevice, ASongIsPrimedIntoBothBuffersAndTheCallbackRefillsThemInTurn) {
  open_device();
  // A mark is left in each block and in the header's `span_mark`; priming must clear them before
  // the first fill, or old data would mix with the new song.
  for (u32 i = 0; i < 2; ++i) set_dword(dword(buffer(i)) + 100, 0xEEEEEEEE);
  set_dword(buffer(0) + midi_stream_buffer::span_mark, 9);
  EXPECT_EQ(call(Win::play_midi_file, {song_path, 1}), 0u);
  EXPECT_EQ(log, joined(primed_log(), {"restart " + hex(stream_handle)}));
  EXPECT_EQ(time_division, 480u);
  EXPECT_EQ(property_size, 8u);
  EXPECT_EQ(property_flags, midi_set_time_division);
  // A new song starts with each channel's cached volume at 100.
  for (u32 ch = 0; ch < 16; ++ch) EXPECT_EQ(dword(Win::channel_volume_cache + 4 * ch), 100u);
  EXPECT_EQ(get(Win::music_loop), 1u);
  EXPECT_EQ(get(Win::music_playing), 1u);
  EXPECT_EQ(get(Win::midi_file_loaded), 1u);
  EXPECT_EQ(get(Win::stream_headers_prepared), 1u);
  EXPECT_EQ(get(Win::current_stream_buffer), 0u);
  EXPECT_EQ(get(Win::empty_stream_buffers), 0u);
  EXPECT_EQ(get(Win::stream_callback_status), midi_status_playing);
  // Both fills saw a header with its 2048-byte length set and the other recorded fields at 0.
  EXPECT_EQ(fill_states, (std::vector<FillState>(2, {0, 2048, 0, 0, 0})));
  EXPECT_EQ(dword(dword(buffer(0)) + 100), 0u);  // the blocks were cleared

  log.clear();
  fill_states.clear();
  // Each entry is the number of bytes a fill produces and its result. The lengths queued below are
  // the same numbers in hexadecimal: 200 is c8, 36 is 24 and 48 is 30.
  fills = {{200, 0}, {36, 0}, {48, 0}};
  // The count starts at 5 to show that the callback adds to it rather than setting it.
  put(Win::stream_bytes_played, 5);
  set_dword(buffer(0) + midi_stream_buffer::first_tick, 77);
  device_done();
  device_done();
  device_done();
  EXPECT_EQ(log, (Log{"fill 0 " + b(0), "out " + b(0) + " c8", "fill 0 " + b(1), "out " + b(1) + " 24",
                      "fill 0 " + b(0), "out " + b(0) + " 30"}));
  EXPECT_EQ(fill_states, (std::vector<FillState>(3, {0, 2048, 0, 0, 0})));
  // Bytes count as played when their buffer comes back, before the refill. The three returns bring
  // 120, 120 and 200; the refills of 36 and 48 are still queued.
  EXPECT_EQ(get(Win::stream_bytes_played), 5u + 120 + 120 + 200);
  // Buffer 0 came back last, so buffer 1 is the next one expected, as the order of the queue
  // shows.
  EXPECT_EQ(get(Win::current_stream_buffer), 1u);
  EXPECT_EQ(get(Win::empty_stream_buffers), 0u);
  EXPECT_EQ(queue, (std::deque<u32>{buffer(1), buffer(0)}));
}

TEST_F(WinMidiDevice, ASongThatEndsInTheFirstBufferWaitsForBothBuffersThenSignals) {
  open_device();
  // The song ends while the second buffer is being primed. That buffer is still queued, with
  // length 0, so that two buffers come back in the end.
  fills = {{60, 0}, {0, music_song_ended}, {0, music_song_ended}};
  EXPECT_EQ(call(Win::play_midi_file, {song_path, 0}), 0u);
  EXPECT_EQ(log, joined(primed_log(0x3c, 0), {"restart " + hex(stream_handle)}));
  log.clear();
  device_done();
  // The song has no more data, so the returned buffer is neither queued again nor answered with
  // the signal: the other one is still with the device.
  EXPECT_EQ(log, (Log{"fill 0 " + b(0)}));
  EXPECT_EQ(get(Win::music_ended), 1u);
  EXPECT_EQ(get(Win::stream_callback_status), midi_status_song_ended);
  EXPECT_EQ(get(Win::empty_stream_buffers), 1u);
  EXPECT_EQ(get(Win::stream_bytes_played), 60u);
  log.clear();
  device_done();
  EXPECT_EQ(log, (Log{"signal " + hex(event_handle)}));
  EXPECT_EQ(get(Win::stream_callback_status), midi_status_finished);
  EXPECT_EQ(get(Win::empty_stream_buffers), 2u);
  // The end of the song alone doesn't clear the playing flag; the stop does that.
  EXPECT_EQ(get(Win::music_playing), 1u);
  // A late return is ignored once finished.
  send(midi_callback_done, buffer(0));
  EXPECT_EQ(get(Win::empty_stream_buffers), 2u);

  // The stop finds the event signalled and closes the stream at once.
  log.clear();
  call(Win::stop_midi_playback);
  const std::string s = hex(stream_handle);
  // There is no new signal between the stop and the wait: the event was set when the last buffer
  // came back. The wait is 7d0, or 2000 milliseconds.
  EXPECT_EQ(log, (Log{"stop " + s, "reset " + s, "wait " + hex(event_handle) + " 7d0", "close " + s}));
  EXPECT_EQ(get(Win::midi_stream), 0u);
  EXPECT_EQ(get(Win::music_playing), 0u);
}

TEST_F(WinMidiDevice, AStopWhileTheSongEndWaitsIsAnsweredWhenTheLastBufferComesBack) {
  open_device();
  // Both primed buffers hold data and the song ends at the first refill, which leaves one buffer
  // with the device when the stop is called.
  fills = {{60, 0}, {24, 0}, {0, music_song_ended}};
  start_song(0);
  device_done();
  EXPECT_EQ(get(Win::stream_callback_status), midi_status_song_ended);
  log.clear();
  call(Win::stop_midi_playback);
  const std::string s = hex(stream_handle);
  EXPECT_EQ(log, (Log{"stop " + s, "signal " + hex(event_handle), "reset " + s, "wait " + hex(event_handle) + " 7d0",
                      "close " + s}));
  EXPECT_EQ(get(Win::stream_callback_status), midi_status_finished);
}

TEST_F(WinMidiDevice, AStopIsAnsweredByTheCallbackOnceBothBuffersAreBack) {
  open_device();
  start_song();
  // The pause flag is set by hand to show that a stop clears it too.
  put(Win::music_paused, 1);
  call(Win::stop_midi_playback);
  const std::string s = hex(stream_handle);
  EXPECT_EQ(log, (Log{"stop " + s, "signal " + hex(event_handle), "reset " + s, "wait " + hex(event_handle) + " 7d0",
                      "close " + s}));
  EXPECT_EQ(get(Win::stream_callback_status), midi_status_finished);
  EXPECT_EQ(get(Win::empty_stream_buffers), 2u);
  EXPECT_EQ(get(Win::midi_stream), 0u);
  EXPECT_EQ(get(Win::music_playing), 0u);
  EXPECT_EQ(get(Win::music_paused), 0u);
  // The song stays loaded until it is unloaded, once.
  EXPECT_EQ(get(Win::midi_file_loaded), 1u);
  // The loaded flag guards the unloading, so the second call frees nothing.
  log.clear();
  call(Win::unload_midi_file);
  call(Win::unload_midi_file);
  EXPECT_EQ(log, (Log{"free song"}));
  EXPECT_EQ(get(Win::midi_file_loaded), 0u);

  // Not playing: a stop does nothing at all.
  log.clear();
  // The status and stream get recognisable values, so that a stop which acts without a playing
  // song would be noticed.
  put(Win::stream_callback_status, 7);
  put(Win::midi_stream, stream_handle);
  call(Win::stop_midi_playback);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(get(Win::stream_callback_status), 7u);
  EXPECT_EQ(get(Win::midi_stream), stream_handle);
}

TEST_F(WinMidiDevice, AStopThatTimesOutMarksTheStatusFinishedSoALateReturnDoesNothing) {
  open_device();
  start_song();
  queue.clear();  // the device never hands the buffers back
  wait_result = midi_wait_timeout;
  call(Win::stop_midi_playback);
  const std::string s = hex(stream_handle);
  // No signal appears, as no buffer came back. The stop waits its full time, leaves a trace and
  // closes the stream all the same.
  EXPECT_EQ(log, (Log{"stop " + s, "reset " + s, "wait " + hex(event_handle) + " 7d0",
                      "hook " + hex(Win::midi_stop_timeout_text) + " " + hex(recomp::testing::sentinel_return_address),
                      "close " + s}));
  EXPECT_EQ(get(Win::stream_callback_status), midi_status_finished);
  send(midi_callback_done, buffer(0));
  // The finished status makes the callback ignore the late buffer, so it isn't counted.
  EXPECT_EQ(get(Win::empty_stream_buffers), 0u);
}

TEST_F(WinMidiDevice, StartingASongWhileAnotherPlaysStopsUnloadsAndPrimesAFreshStream) {
  open_device();
  start_song();
  EXPECT_EQ(call(Win::play_midi_file, {song_path, 1}), 0u);
  const std::string s = hex(stream_handle);
  Log expected{"stop " + s, "signal " + hex(event_handle), "reset " + s, "wait " + hex(event_handle) + " 7d0",
               "close " + s, "free song", "open", "load song " + hex(song_path), "property " + s,
               "unprepare " + b(0) + " 40", "unprepare " + b(1) + " 40"};
  // The headers are still prepared from the last song and are released between the property call
  // and the first fill. The first two entries of the priming log, load and property, are therefore
  // already in the expected log and are skipped here.
  Log primed = primed_log();
  expected.insert(expected.end(), primed.begin() + 2, primed.end());
  expected.push_back("restart " + s);
  EXPECT_EQ(log, expected);
  EXPECT_EQ(get(Win::music_playing), 1u);
  EXPECT_EQ(get(Win::empty_stream_buffers), 0u);
  EXPECT_EQ(get(Win::stream_callback_status), midi_status_playing);
}

TEST_F(WinMidiDevice, PrimingFailures) {
  struct Case {
    const char* what;
    u32 open, load, property, fill, prepare;
    u32 result;
    Log log;
  };
  const std::string p = hex(song_path), s = hex(stream_handle);
  // The result numbers the step that failed, from 1 for the stream to 5 for the prepare. The log
  // must end there, except that a song already loaded is freed; a failed open or load has no song
  // to free.
  const Case cases[] = {
      {"stream", 4, 0, 0, 0, 0, 1, {"open"}},
      {"song", 0, 1, 0, 0, 0, 2, {"open", "load song " + p}},
      {"property", 0, 0, 5, 0, 0, 3, {"open", "load song " + p, "property " + s, "free song"}},
      {"fill", 0, 0, 0, static_cast<u32>(-101), 0, 4, {"open", "load song " + p, "property " + s, "fill 1 " + b(0), "free song"}},
      {"prepare", 0, 0, 0, 0, 11, 5,
       {"open", "load song " + p, "property " + s, "fill 1 " + b(0), "prepare " + b(0) + " 40", "free song"}},
  };
  for (const Case& k : cases) {
    // Every round opens the device anew and uses up two allocations.
    allocations_left = 2;
    open_device();
    put(Win::midi_stream, 0);  // as after a stop
    put(Win::midi_file_loaded, 0);
    open_result = k.open, load_result = k.load, property_result = k.property, prepare_result = k.prepare;
    // The fill result travels with the byte count; the -101 of the fill case is passed as an
    // unsigned word.
    fills = {{120, k.fill}};
    log.clear();
    EXPECT_EQ(call(Win::play_midi_file, {song_path, 1}), k.result) << k.what;
    EXPECT_EQ(log, k.log) << k.what;
    EXPECT_EQ(get(Win::midi_file_loaded), 0u) << k.what;
    EXPECT_EQ(get(Win::music_playing), 0u) << k.what;
    // Clearing the event makes the next `open_device` go through the whole opening again, and for
    // that the stream has to open without error.
    put(Win::midi_done_event, 0);
    open_result = 0;
  }
}

TEST_F(WinMidiDevice, AFailedQueueEndsThePrimingAndAFailedRestartLeavesTheSongLoaded) {
  open_device();
  // Only the first queueing fails. Priming stops there without reaching the second buffer, but the
  // start goes on to the restart, whose failure is what the caller gets.
  out_results = {1};
  restart_result = 5;
  EXPECT_EQ(call(Win::play_midi_file, {song_path, 1}), music_restart_failed);
  EXPECT_EQ(log, (Log{"load song " + hex(song_path), "property " + hex(stream_handle), "fill 1 " + b(0),
                      "prepare " + b(0) + " 40", "out " + b(0) + " 78", "restart " + hex(stream_handle)}));
  // One prepared header is enough to set this flag, so it doesn't show that both buffers were
  // reached.
  EXPECT_EQ(get(Win::stream_headers_prepared), 1u);
  EXPECT_EQ(get(Win::current_stream_buffer), 0u);
  EXPECT_EQ(get(Win::midi_file_loaded), 1u);
  EXPECT_EQ(get(Win::music_playing), 0u);
  EXPECT_EQ(get(Win::stream_callback_status), midi_status_playing);
  // The next start's stop finds nothing playing; the stream stays open.
  log.clear();
  restart_result = 0;
  EXPECT_EQ(call(Win::play_midi_file, {song_path, 1}), 0u);
  EXPECT_EQ(log.at(0), "free song");
  // Neither a stop nor an open comes before these entries: the old song is freed and the new one
  // loaded on the same stream.
  EXPECT_EQ(log.at(1), "load song " + hex(song_path));
}

TEST_F(WinMidiDevice, ARefillThatFailsFreesTheSongAndQueuesNothingMore) {
  for (const bool out_fails : {false, true}) {
    allocations_left = 2;
    open_device();
    start_song();
    // The refill fails either when the data is fetched or when the filled buffer is queued; both
    // must end in the same state.
    if (out_fails)
      out_results = {2};
    else
      fills = {{0, static_cast<u32>(-101)}};
    device_done();
    EXPECT_EQ(log.back(), "free song") << out_fails;
    // The returned buffer stays out of the queue and counts as empty, while the other is still
    // with the device. The current index doesn't move on, because the refill wasn't completed.
    EXPECT_EQ(queue.size(), 1u) << out_fails;
    EXPECT_EQ(get(Win::music_playing), 1u) << out_fails;
    EXPECT_EQ(get(Win::midi_file_loaded), 1u) << out_fails;
    EXPECT_EQ(get(Win::empty_stream_buffers), 1u) << out_fails;
    EXPECT_EQ(get(Win::current_stream_buffer), 0u) << out_fails;
    // The stop clears the playing flag, and the cleared event lets the next round open a new
    // stream.
    call(Win::stop_midi_playback);
    put(Win::midi_done_event, 0);
    out_results.clear();
  }
}

TEST_F(WinMidiDevice, PauseAndResumeOnlyWhilePlaying) {
  open_device();
  start_song();
  const std::string s = hex(stream_handle);
  // The second call finds the music already paused and must not reach the device; the same holds
  // for the second resume below.
  call(Win::pause_music);
  call(Win::pause_music);
  EXPECT_EQ(log, (Log{"pause " + s}));
  EXPECT_EQ(get(Win::music_paused), 1u);
  call(Win::resume_music);
  call(Win::resume_music);
  EXPECT_EQ(log, (Log{"pause " + s, "restart " + s}));
  EXPECT_EQ(get(Win::music_paused), 0u);
  // A stop during a pause clears both flags, so neither resuming nor pausing has anything to act
  // on afterwards.
  call(Win::pause_music);
  call(Win::stop_midi_playback);
  log.clear();
  call(Win::resume_music);
  call(Win::pause_music);
  EXPECT_TRUE(log.empty());
  // Playing without a stream: the flag alone.
  put(Win::music_playing, 1);
  call(Win::pause_music);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(get(Win::music_paused), 1u);
}

TEST_F(WinMidiDevice, TheVolumeGoesToBothChannelsOnlyWhenTheDeviceHasVolumeControl) {
  open_device();
  // The one value is copied into both halves of the word, 0x0FFF to 0x0FFF0FFF, and the log drops
  // the leading zero.
  call(Win::set_midi_volume, {0x0FFF});
  EXPECT_EQ(log, (Log{"volume " + hex(stream_handle) + " fff0fff", "hook " + hex(Win::midi_volume_trace_text) + " fff"}));
  log.clear();
  // Without a stream only the trace is left. Without volume control, as tested next, the call
  // returns before the trace as well.
  put(Win::midi_stream, 0);
  call(Win::set_midi_volume, {0x1234});
  EXPECT_EQ(log, (Log{"hook " + hex(Win::midi_volume_trace_text) + " 1234"}));
  log.clear();
  put(Win::midi_volume_supported, 0);
  put(Win::midi_stream, stream_handle);
  call(Win::set_midi_volume, {0xFFFF});
  EXPECT_TRUE(log.empty());
}

TEST_F(WinMidiDevice, APositionCallbackKeepsTheChannelVolumePlayed) {
  constexpr u32 block = 0x00480000;
  set_dword(buffer(1) + midi_stream_buffer::data, block);
  // The offset points to the event in the block, and its message word lies 8 bytes in, after the
  // delta time and the stream number.
  set_dword(buffer(1) + midi_stream_buffer::event_offset, 24);
  for (u32 ch = 0; ch < 16; ++ch) set_dword(Win::channel_volume_cache + 4 * ch, 100);
  struct Case {
    u32 word;
    u32 channel, cached;
  };
  // The low byte holds status and channel, the next the controller, the third the value. In
  // 0x407F07B9 that is B9, a control change on channel 9, then controller 7, then 127. A value of
  // FF is cut to 7F, which is 127 again.
  const Case cases[] = {
      {0x407F07B9, 9, 127},  // controller 7 on channel 9
      {0x407F27B9, 9, 127},  // controller 39: unchanged
      {0x40FF07B3, 3, 127},  // the value's low 7 bits
      {0x40200790, 0, 100},  // a note: unchanged
      {0x400507B0, 0, 5},
  };
  for (const Case& k : cases) {
    set_dword(block + 24 + 8, k.word);
    send(midi_callback_position, buffer(1));
    EXPECT_EQ(dword(Win::channel_volume_cache + 4 * k.channel), k.cached) << std::hex << k.word;
  }
  // Channel 7 shares its number with the volume controller, but no message addressed it, so its
  // entry is untouched.
  EXPECT_EQ(dword(Win::channel_volume_cache + 4 * 7), 100u);
  // Other messages change nothing.
  send(0x3C7, buffer(0));
  // A return would have raised this count; the other message carried a buffer too, but must not be
  // taken for one.
  EXPECT_EQ(get(Win::empty_stream_buffers), 0u);
  EXPECT_TRUE(log.empty());
}

TEST_F(WinMidiDevice, ClosingStopsUnloadsFreesTheBlocksAndTheEvent) {
  open_device();
  start_song();
  call(Win::close_midi_device);
  const std::string s = hex(stream_handle);
  // The event is closed last, since the stop still waits on it. The headers are unprepared before
  // their blocks are freed, because a prepared header still refers to its block.
  EXPECT_EQ(log, (Log{"stop " + s, "signal " + hex(event_handle), "reset " + s, "wait " + hex(event_handle) + " 7d0",
                      "close " + s, "free song", "unprepare " + b(0) + " 40", "unprepare " + b(1) + " 40",
                      "free " + hex(first_block), "free " + hex(first_block + 0x1000),
                      "close handle " + hex(event_handle)}));
  EXPECT_EQ(get(Win::midi_done_event), 0u);
  EXPECT_EQ(get(Win::stream_headers_prepared), 0u);
  EXPECT_EQ(dword(buffer(0)), 0u);
  EXPECT_EQ(dword(buffer(1)), 0u);

  // A device opened but never played: the open stream is closed here.
  log.clear();
  // The first close freed both blocks and cleared the event, so this open makes a new event and
  // stream and gets the next two block addresses.
  allocations_left = 2;
  open_device();
  call(Win::close_midi_device);
  // Nothing was playing, so the stop logs nothing, and nothing was primed, so no header is
  // unprepared.
  EXPECT_EQ(log, (Log{"free " + hex(first_block + 0x2000), "free " + hex(first_block + 0x3000), "close " + s,
                      "close handle " + hex(event_handle)}));
  EXPECT_EQ(get(Win::midi_stream), 0u);
}

}  // namespace
}  // namespace kolv::testing
