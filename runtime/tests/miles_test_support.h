// Calling the Miles entry points the way the DOS release's code does: the
// arguments stay on the stack for the caller, the result comes in EAX.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "guest_harness.h"
#include "host/miles/miles.h"

namespace recomp::testing {

// An entry point has to take this value off the stack as its return address; call_miles finds it
// again in return_check.
inline constexpr u32 miles_return_address = 0x7E57C000u;

inline u32 call_miles(GuestHarness& t, HostFunction entry, const std::vector<u32>& arguments) {
  // Pushed last to first, so that the first argument ends up just above the return address.
  for (auto word = arguments.rbegin(); word != arguments.rend(); ++word) push32(t.c, *word);
  push32(t.c, miles_return_address);
  // Noted with the return address already pushed: the entry point may remove that one word and
  // nothing else.
  const u32 esp = t.c.esp;
  entry(t.c);
  EXPECT_EQ(t.c.return_check, miles_return_address);
  EXPECT_EQ(t.c.esp, esp + 4);  // the caller removes the arguments
  t.c.esp += 4 * static_cast<u32>(arguments.size());
  // For an entry point without a result this is just what EAX holds, and tests ignore it.
  return t.c.eax;
}

}  // namespace recomp::testing

namespace recomp::testing {

// XMIDI event data, byte by byte.
struct XmidiEvents {
  std::vector<u8> bytes;

  // Writes seven bits a byte, highest group first, with the top bit set on all but the last: 1000
  // becomes 0x87 0x68. Zero still gives one byte. Four groups is the limit, so bits from the 28th
  // up are lost.
  static void number(std::vector<u8>& out, u32 value) {
    u8 groups[5];
    int n = 0;
    do {
      groups[n++] = value & 0x7F;
      value >>= 7;
    } while (value != 0 && n < 4);
    for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<u8>(groups[i] | (i > 0 ? 0x80 : 0)));
  }
  XmidiEvents& wait(u32 ticks) {
    // A delay is the sum of its bytes, each below 0x80: 300 becomes 0x7F 0x7F 0x2E. A wait of 0
    // writes nothing.
    for (; ticks > 0x7F; ticks -= 0x7F) bytes.push_back(0x7F);
    if (ticks) bytes.push_back(static_cast<u8>(ticks));
    return *this;
  }
  // The duration follows the velocity, and no separate note-off is written.
  XmidiEvents& note(u8 channel, u8 key, u8 velocity, u32 duration) {
    bytes.insert(bytes.end(), {static_cast<u8>(0x90 | channel), key, velocity});
    number(bytes, duration);
    return *this;
  }
  XmidiEvents& control(u8 channel, u8 controller, u8 value) {
    bytes.insert(bytes.end(), {static_cast<u8>(0xB0 | channel), controller, value});
    return *this;
  }
  XmidiEvents& program(u8 channel, u8 number) {
    bytes.insert(bytes.end(), {static_cast<u8>(0xC0 | channel), number});
    return *this;
  }
  XmidiEvents& end() {
    bytes.insert(bytes.end(), {0xFF, 0x2F, 0x00});
    return *this;
  }
  // The place of whatever is appended next, as a branch target needs it.
  u32 offset() const { return static_cast<u32>(bytes.size()); }
};

struct XmidiSequenceSpec {
  std::vector<u8> events;
  std::vector<std::pair<u16, u32>> branches = {};  // id, offset
};

// Chunk sizes are big-endian, unlike the counts and offsets inside the branch table.
inline void put_be32(std::vector<u8>& out, u32 v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<u8>(v >> shift));
}
// Reads exactly four characters of the id, so a shorter name needs its trailing space. Odd data
// gets a padding byte that the size does not count.
inline std::vector<u8> iff_chunk(const char* id, const std::vector<u8>& data) {
  std::vector<u8> out(id, id + 4);
  put_be32(out, static_cast<u32>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() & 1) out.push_back(0);
  return out;
}

// A file of one or more sequences: a directory form and a CAT of XMID forms,
// or a lone XMID form.
inline std::vector<u8> xmidi_file(const std::vector<XmidiSequenceSpec>& sequences, bool directory = true) {
  std::vector<std::vector<u8>> forms;
  for (const XmidiSequenceSpec& s : sequences) {
    std::vector<u8> body = {'X', 'M', 'I', 'D'};
    const std::vector<u8> timbres = iff_chunk("TIMB", {0, 0});
    body.insert(body.end(), timbres.begin(), timbres.end());
    if (!s.branches.empty()) {
      // A 16-bit count, then six bytes a branch, low byte first: id 3 at offset 11 is 03 00 0B 00
      // 00 00.
      std::vector<u8> table = {static_cast<u8>(s.branches.size()), static_cast<u8>(s.branches.size() >> 8)};
      for (const auto& [id, offset] : s.branches)
        for (const u8 b : {static_cast<u8>(id), static_cast<u8>(id >> 8), static_cast<u8>(offset),
                           static_cast<u8>(offset >> 8), static_cast<u8>(offset >> 16), static_cast<u8>(offset >> 24)})
          table.push_back(b);
      const std::vector<u8> rbrn = iff_chunk("RBRN", table);
      body.insert(body.end(), rbrn.begin(), rbrn.end());
    }
    const std::vector<u8> evnt = iff_chunk("EVNT", s.events);
    body.insert(body.end(), evnt.begin(), evnt.end());
    forms.push_back(iff_chunk("FORM", body));
  }
  // A lone form holds just the first sequence; others in the list are dropped, and an empty list
  // throws.
  if (!directory) return forms.at(0);
  std::vector<u8> dir_body = {'X', 'D', 'I', 'R'};
  // Only the low byte of the count is written, which limits a file to 255 sequences.
  const std::vector<u8> info = iff_chunk("INFO", {static_cast<u8>(sequences.size()), 0});
  dir_body.insert(dir_body.end(), info.begin(), info.end());
  std::vector<u8> file = iff_chunk("FORM", dir_body);
  std::vector<u8> cat = {'X', 'M', 'I', 'D'};
  for (const auto& f : forms) cat.insert(cat.end(), f.begin(), f.end());
  const std::vector<u8> cat_chunk = iff_chunk("CAT ", cat);
  file.insert(file.end(), cat_chunk.begin(), cat_chunk.end());
  return file;
}

}  // namespace recomp::testing
