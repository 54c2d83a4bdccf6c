// XMIDI files: IFF forms holding one or more MIDI sequences in the extended
// form of the DOS release's sound library (notes carry their durations, 120
// ticks a second, loop and callback controllers, branch points).
#pragma once

#include <span>
#include <string>
#include <variant>
#include <vector>

#include "cpu/types.h"
#include "host/miles/miles.h"

namespace recomp {

struct CpuState;

struct XmidiSequence {
  std::vector<XmidiEvent> events;  // always ending with an end-of-sequence event
  std::vector<XmidiBranch> branches;
  // Set when the event data ends inside an event: the reading stopped there.
  bool events_cut = false;
};

// The most of a file that is taken out of guest memory.
inline constexpr u32 xmidi_most_bytes = 0x400000;

// The size of the file at `address` as its IFF headers give it: a directory
// form and the CAT that follows it, or the one form there.
u64 xmidi_file_size(CpuState& c, u32 address);

struct XmidiError {
  std::string text;
  // A form or chunk that runs past the end of what holds it: the file is
  // damaged, not merely without the sequence asked for.
  bool damaged = false;
};

// Sequence `number` (from 0) of the file, or why it can't be read: not an
// XMIDI file, no such sequence, a branch table longer than its chunk, no
// event chunk, or damage.
std::variant<XmidiSequence, XmidiError> read_xmidi_sequence(std::span<const u8> file, u32 number);

// The events of an EVNT chunk.
XmidiSequence read_xmidi_events(std::span<const u8> data);

}  // namespace recomp
