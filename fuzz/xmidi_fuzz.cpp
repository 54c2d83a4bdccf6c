// Feeds arbitrary bytes to the XMIDI reader: the first byte picks the
// sequence, the rest is the file. Checks what the player relies on: a
// sequence read always ends with its end event, its events' offsets lie
// inside the event data and only grow, and a refusal says why.
//
// Parser file: runtime/src/host/miles/xmidi.cpp
#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>

#include "host/miles/xmidi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace recomp;
  if (size == 0) return 0;
  const std::span<const u8> file(data + 1, size - 1);
  const auto read = read_xmidi_sequence(file, data[0] & 3);
  if (const auto* error = std::get_if<XmidiError>(&read)) {
    if (error->text.empty()) std::abort();
    return 0;
  }
  const XmidiSequence& s = std::get<XmidiSequence>(read);
  if (s.events.empty() || s.events.back().kind != 2) std::abort();
  u32 last = 0;
  for (const XmidiEvent& e : s.events) {
    if (e.kind > 2 || e.offset < last || e.offset > file.size()) std::abort();
    if (e.kind == 0 && e.status > 15) std::abort();
    if (e.kind == 1 && e.status < 0x80) std::abort();
    last = e.offset;
  }
  if (s.branches.size() * 6 > file.size()) std::abort();
  return 0;
}
