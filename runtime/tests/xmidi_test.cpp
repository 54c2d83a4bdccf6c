/*
 * Checks the XMIDI reader at three levels: decoding a raw event stream, finding a numbered
 * sequence in a whole file, and measuring a file in guest memory from its headers alone. Expected
 * events are built with small helpers and compared field by field, byte offset included, so a
 * wrong skip shows up even when the decoded values agree. Damaged files are made by patching
 * well-formed ones, so that each has one defect.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "guest_harness.h"
#include "host/miles/xmidi.h"
#include "miles_test_support.h"

namespace recomp {

// For the comparisons below.
bool operator==(const XmidiEvent& a, const XmidiEvent& b) {
  return a.kind == b.kind && a.status == b.status && a.data1 == b.data1 && a.data2 == b.data2 &&
         a.duration == b.duration && a.delay == b.delay && a.offset == b.offset;
}
// This and the comparison sit in recomp, outside the unnamed namespace, because argument-dependent
// lookup must find them from inside std::vector's comparison and gtest's printer.
std::ostream& operator<<(std::ostream& out, const XmidiEvent& e) {
  // The unary plus promotes byte-sized fields to int; without it they would print as characters.
  // std::dec undoes std::hex, which would otherwise stick to the later numbers.
  return out << "{kind " << +e.kind << ", status 0x" << std::hex << +e.status << std::dec << ", " << +e.data1 << ", "
             << +e.data2 << ", duration " << e.duration << ", delay " << e.delay << ", offset " << e.offset << "}";
}

namespace {

using testing::XmidiEvents;
using testing::XmidiSequenceSpec;

// A note keeps just its channel in the status field: byte 0x91 is expected as 1, while a message
// keeps its full status byte.
XmidiEvent note(u8 channel, u8 key, u8 velocity, u32 duration, u32 delay, u32 offset) {
  return {0, channel, key, velocity, duration, delay, offset};
}
XmidiEvent message(u8 status, u8 d1, u8 d2, u32 delay, u32 offset) { return {1, status, d1, d2, 0, delay, offset}; }
// Closes each expected list. The delay is what piled up since the last event kept, and the offset
// is where reading stopped: the end marker's first byte, or the data's size if there is none.
XmidiEvent end(u32 delay, u32 offset) { return {2, 0, 0, 0, 0, delay, offset}; }

TEST(XmidiEvents, EachKindOfEventAsRead) {
  const struct {
    const char* what;
    std::vector<u8> data;
    std::vector<XmidiEvent> events;
    // True when the data stops inside an event. Running out between events, or having no data,
    // leaves it false even without an end marker.
    bool cut;
  } cases[] = {
      {"delays add up; a note's duration takes up to four bytes",
       {0x10, 0x20, 0x91, 60, 0xFF, 0x81, 0x00, 0x05, 0x81, 62, 0},
       {note(1, 60, 0x7F, 128, 0x30, 2), message(0x81, 62, 0, 5, 8), end(0, 11)},
       false},
      {"two-byte messages and an end of track that ends the reading",
       {0xC2, 7, 0xD3, 0x50, 0x01, 0xFF, 0x2F, 0x00, 0x90, 1, 1, 1},
       {message(0xC2, 7, 0, 0, 0), message(0xD3, 0x50, 0, 0, 2), end(1, 5)},
       false},
      {"meta events and system messages are skipped, their delays carried on",
       {0x03, 0xFF, 0x01, 0x02, 'h', 'i', 0x04, 0xF0, 0x01, 0xF7, 0xE0, 0x00, 0x40},
       {message(0xE0, 0, 0x40, 7, 10), end(0, 13)},
       false},
      {"a duration stops after its fourth byte; what follows is read afresh",
       {0x90, 1, 2, 0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 3, 4, 0},
       {note(0, 1, 2, (1 << 21) | (1 << 14) | (1 << 7) | 1, 0, 0), note(0, 3, 4, 0, 1, 8), end(0, 12)},
       false},
      {"a missing data byte reads as 0",
       {0x02, 0xB0, 7},
       {message(0xB0, 7, 0, 2, 1), end(0, 3)},
       true},
      {"a duration past the end drops its note",
       {0x05, 0x90, 60, 100, 0x81},
       {end(5, 5)},
       true},
      {"a meta block past the end ends the reading",
       {0xC0, 1, 0x06, 0xFF, 0x01, 0x09, 'x'},
       {message(0xC0, 1, 0, 0, 0), end(6, 7)},
       true},
      {"nothing at all", {}, {end(0, 0)}, false},
  };
  for (const auto& c : cases) {
    const XmidiSequence s = read_xmidi_events(c.data);
    EXPECT_EQ(s.events, c.events) << c.what;
    EXPECT_EQ(s.events_cut, c.cut) << c.what;
  }
}

TEST(XmidiFiles, SequencesAreFoundByNumber) {
  const std::vector<u8> first = XmidiEvents{}.note(0, 60, 100, 10).end().bytes;
  // Encodes as C3 09 04 and then the end marker, hence the end event below with delay 4 at offset
  // 3.
  const std::vector<u8> second = XmidiEvents{}.program(3, 9).wait(4).end().bytes;
  for (const bool directory : {true, false}) {
    const std::vector<u8> file = testing::xmidi_file({{first, {{7, 4}}}, {second}}, directory);
    auto read = read_xmidi_sequence(file, 0);
    ASSERT_TRUE(std::holds_alternative<XmidiSequence>(read));
    const XmidiSequence& s = std::get<XmidiSequence>(read);
    EXPECT_EQ(s.events, (std::vector<XmidiEvent>{note(0, 60, 100, 10, 0, 0), end(0, 4)}));
    // Must be an ASSERT, since the lines below index the first branch. Its offset 4 is just past
    // the four-byte note, at the end marker.
    ASSERT_EQ(s.branches.size(), 1u);
    EXPECT_EQ(s.branches[0].id, 7);
    EXPECT_EQ(s.branches[0].offset, 4u);
    if (!directory) continue;  // a lone form holds one sequence
    // Overwrites the variant that s refers into, so the checks on s have to come first.
    read = read_xmidi_sequence(file, 1);
    ASSERT_TRUE(std::holds_alternative<XmidiSequence>(read));
    EXPECT_EQ(std::get<XmidiSequence>(read).events, (std::vector<XmidiEvent>{message(0xC3, 9, 0, 0, 0), end(4, 3)}));
  }
}

TEST(XmidiFiles, WhatCantBeLoadedAndWhatIsDamage) {
  const std::vector<u8> events = XmidiEvents{}.note(0, 60, 100, 10).end().bytes;
  const std::vector<u8> good = testing::xmidi_file({{events}});
  std::vector<u8> short_table = testing::xmidi_file({{events, {{1, 0}, {2, 0}}}});
  // The table says three entries in a chunk that holds two.
  const auto rbrn = std::search(short_table.begin(), short_table.end(), std::begin("RBRN"), std::end("RBRN") - 1);
  // Index 8 skips the chunk's four-byte tag and four-byte length, reaching the entry count.
  rbrn[8] = 3;
  std::vector<u8> no_events = testing::xmidi_file({{events}});
  const auto evnt = std::search(no_events.begin(), no_events.end(), std::begin("EVNT"), std::end("EVNT") - 1);
  // The replacement tag has the same length, so every size in the file still holds.
  std::copy_n("EVNX", 4, evnt);
  std::vector<u8> long_form = testing::xmidi_file({{events}}, false);
  // Form lengths are big-endian, so byte 7 is the low byte.
  long_form[7] += 40;
  std::vector<u8> no_type = {'F', 'O', 'R', 'M', 0, 0, 0, 2, 'X', 'M', 0, 0};
  std::vector<u8> long_chunk = testing::xmidi_file({{events}}, false);
  const auto chunk = std::search(long_chunk.begin(), long_chunk.end(), std::begin("EVNT"), std::end("EVNT") - 1);
  // The enclosing form's length stays as it was, so the chunk overruns its sequence while the form
  // still fits the file.
  chunk[7] += 40;

  const struct {
    std::vector<u8> file;
    u32 number;
    std::string text;
    bool damaged;
  } cases[] = {
      {good, 1, "the file has no sequence 1", false},
      {std::vector<u8>(32, 'x'), 0, "not an XMIDI file", false},
      {{}, 0, "not an XMIDI file", false},
      {short_table, 0, "the branch table is cut short", false},
      {no_events, 0, "the sequence has no events", false},
      {long_form, 0, "a form runs past the end of the file", true},
      {no_type, 0, "a form is too short to hold its type", true},
      {long_chunk, 0, "a chunk runs past the end of its sequence", true},
  };
  for (const auto& c : cases) {
    const auto read = read_xmidi_sequence(c.file, c.number);
    // Stops here on the wrong alternative, because std::get would throw.
    ASSERT_TRUE(std::holds_alternative<XmidiError>(read)) << c.text;
    EXPECT_EQ(std::get<XmidiError>(read).text, c.text);
    EXPECT_EQ(std::get<XmidiError>(read).damaged, c.damaged) << c.text;
  }
}

TEST(XmidiFiles, TheSizeComesFromTheHeaders) {
  testing::GuestHarness t;
  const std::vector<u8> events = XmidiEvents{}.note(0, 60, 100, 10).end().bytes;
  for (const bool directory : {true, false}) {
    const std::vector<u8> file = testing::xmidi_file({{events}, {events}}, directory);
    for (std::size_t i = 0; i < file.size(); ++i) wr8(t.c, 0x100000 + static_cast<u32>(i), file[i]);
    // The size reader gets an address but no length. Nonzero filler keeps it from stopping on
    // convenient zeros, and covers what the longer directory file left just behind the lone form.
    for (u32 i = 0; i < 64; ++i) wr8(t.c, 0x100000 + static_cast<u32>(file.size()) + i, 0xEE);
    EXPECT_EQ(xmidi_file_size(t.c, 0x100000), file.size()) << directory;
  }
  // Headers at the very top of the guest space read as zeros past its end.
  EXPECT_EQ(xmidi_file_size(t.c, 0xFFFFFFFEu), 8u);
}

}  // namespace
}  // namespace recomp
