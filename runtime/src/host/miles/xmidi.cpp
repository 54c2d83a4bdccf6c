/*
 * Turns the bytes of an XMIDI file into a list of timed events and a table of branch points. The
 * size function works on guest memory and tells the caller how much to copy; the rest reads only
 * that copy. Reading first collects the sequence forms, then walks the chunks of the chosen one,
 * and last decodes its event data through a reader that notes when it runs out. Lengths are
 * checked against what holds them before they are used, and failures come back as error values.
 */
#include "host/miles/xmidi.h"

#include <optional>

#include "cpu/guest_memory.h"

namespace recomp {
namespace {

u32 be32(const u8* p) { return static_cast<u32>(p[0]) << 24 | static_cast<u32>(p[1] << 16 | p[2] << 8 | p[3]); }
bool is_id(std::span<const u8> data, std::size_t at, const char* id) {
  return data.size() >= at + 4 && std::equal(id, id + 4, data.begin() + static_cast<std::ptrdiff_t>(at));
}

// Reads the event data from its first byte; the position never passes the
// end, and every read past it is noticed.
struct EventReader {
  std::span<const u8> data;
  std::size_t at = 0;
  bool cut = false;  // something needed lay past the end

  bool more() const { return at < data.size(); }
  // A data byte; one missing at the end reads as 0.
  u8 data_byte() {
    if (at < data.size()) return data[at++] & 0x7F;
    cut = true;
    return 0;
  }
  // A variable-length number of at most four bytes; none when it runs past
  // the end.
  std::optional<u32> number() {
    // Seven bits come from each byte, highest first, and a clear top bit ends the number: 0x81
    // 0x00 gives 128. A fourth byte ends it in any case.
    u32 value = 0;
    for (int i = 0; i < 4; ++i) {
      if (at >= data.size()) {
        cut = true;
        return std::nullopt;
      }
      const u8 b = data[at++];
      value = value << 7 | (b & 0x7F);
      if ((b & 0x80) == 0) break;
    }
    return value;
  }
  bool skip(u32 count) {
    // Comparing with what is left, rather than adding first, keeps a huge count from overflowing.
    if (count > data.size() - at) {
      at = data.size();
      cut = true;
      return false;
    }
    at += count;
    return true;
  }
};

}  // namespace

u64 xmidi_file_size(CpuState& c, u32 address) {
  const auto word = [&](u64 at) { return at + 4 <= 0xFFFFFFFFull ? rd32(c, static_cast<u32>(at)) : 0u; };
  const auto big_endian = [&](u64 at) {
    const u32 v = word(at);
    return (v & 0xFF) << 24 | (v & 0xFF00) << 8 | (v >> 8 & 0xFF00) | v >> 24;
  };
  const u64 d = big_endian(u64{address} + 4);
  const bool directory = word(address) == 0x4D524F46u /* "FORM" */ && word(u64{address} + 8) == 0x52494458u /* "XDIR" */;
  if (!directory) return d + 8;
  // Forms are padded to an even length. A directory of length 14 puts the CAT at 22 and its length
  // field at 26, so the whole file is 30 bytes plus that length.
  const u64 padded = d + (d & 1);
  return padded + 16 + big_endian(u64{address} + padded + 12);
}

XmidiSequence read_xmidi_events(std::span<const u8> data) {
  XmidiSequence out;
  EventReader r{data};
  u32 delay = 0;
  bool ended = false;
  while (r.more() && !ended) {
    const u8 status = data[r.at];
    if (status < 0x80) {
      // Bytes below 0x80 add up to one delay: 0x7F 0x05 means 132 ticks.
      delay += status;
      ++r.at;
      continue;
    }
    const u32 offset = static_cast<u32>(r.at);
    ++r.at;
    XmidiEvent e;
    e.offset = offset;
    e.delay = delay;
    if (status >= 0x90 && status <= 0x9F) {
      e.kind = 0;
      e.status = status & 0x0F;
      e.data1 = r.data_byte();
      e.data2 = r.data_byte();
      const auto duration = r.number();
      if (!duration) break;
      e.duration = *duration;
    } else if (status < 0xC0 || (status >= 0xE0 && status <= 0xEF)) {
      e.kind = 1;
      e.status = status;
      e.data1 = r.data_byte();
      e.data2 = r.data_byte();
    } else if (status <= 0xDF) {
      e.kind = 1;
      e.status = status;
      e.data1 = r.data_byte();
    } else if (status == 0xFF) {
      const u8 type = r.more() ? data[r.at++] : (r.cut = true, 0);
      const auto length = r.number();
      if (!length || !r.skip(*length)) break;
      // Skipped events leave the delay standing, so the time before them passes to the next event
      // kept.
      if (type != 0x2F) continue;
      e.kind = 2;
      ended = true;
    } else {  // system exclusive and the like: skipped
      const auto length = r.number();
      if (!length || !r.skip(*length)) break;
      continue;
    }
    out.events.push_back(e);
    delay = 0;
  }
  // Data that stops without an end marker gets one here, after any delay still open, so the player
  // finds an end in every list.
  if (!ended) {
    XmidiEvent end;
    end.kind = 2;
    end.delay = delay;
    end.offset = static_cast<u32>(data.size());
    out.events.push_back(end);
  }
  out.events_cut = r.cut;
  return out;
}

std::variant<XmidiSequence, XmidiError> read_xmidi_sequence(std::span<const u8> file, u32 number) {
  // The sequences' forms, in order, found by the scan of the file's top.
  std::vector<std::span<const u8>> forms;
  std::size_t at = 0;
  while (file.size() - at >= 12) {
    if (is_id(file, at, "CAT ")) {
      // Only the header is stepped over, so the forms inside the CAT are scanned like those at the
      // top.
      at += 12;
      continue;
    }
    if (!is_id(file, at, "FORM") || file[at + 8] != 'X') break;
    const u64 length = be32(file.data() + at + 4);
    const u64 end = at + 8 + length;
    if (end > file.size()) return XmidiError{"a form runs past the end of the file", true};
    if (length < 4) return XmidiError{"a form is too short to hold its type", true};
    if (is_id(file, at + 8, "XMID")) forms.push_back(file.subspan(at + 12, static_cast<std::size_t>(end - at - 12)));
    at = static_cast<std::size_t>(end + (length & 1));
    // The pad byte may lie past the end, and the unsigned subtraction in the loop test would then
    // wrap.
    if (at > file.size()) break;
  }
  if (forms.empty()) return XmidiError{"not an XMIDI file", false};
  if (number >= forms.size()) return XmidiError{"the file has no sequence " + std::to_string(number), false};

  const std::span<const u8> form = forms[number];
  XmidiSequence sequence;
  std::optional<std::span<const u8>> events;
  for (std::size_t c = 0; form.size() - c >= 8;) {
    const u64 length = be32(form.data() + c + 4);
    if (c + 8 + length > form.size()) return XmidiError{"a chunk runs past the end of its sequence", true};
    const std::span<const u8> data = form.subspan(c + 8, static_cast<std::size_t>(length));
    if (is_id(form, c, "RBRN")) {
      const std::size_t count = data.size() >= 2 ? static_cast<std::size_t>(data[0] | data[1] << 8) : 0;
      // Each entry takes 6 bytes after the 2-byte count, so 3 branches need 20 bytes.
      if (data.size() < 2 || data.size() - 2 < 6 * count) return XmidiError{"the branch table is cut short", false};
      sequence.branches.clear();
      for (std::size_t i = 0; i < count; ++i) {
        const u8* entry = data.data() + 2 + 6 * i;
        // Byte 0 is the id and bytes 2 to 5 the offset, lowest byte first, unlike the big-endian
        // chunk lengths.
        sequence.branches.push_back(
            {entry[0], static_cast<u32>(entry[2] | entry[3] << 8 | entry[4] << 16) | static_cast<u32>(entry[5]) << 24});
      }
    } else if (is_id(form, c, "EVNT")) {
      events = data;
    }
    c += 8 + static_cast<std::size_t>(length) + (length & 1);
    if (c > form.size()) break;
  }
  if (!events) return XmidiError{"the sequence has no events", false};
  XmidiSequence read = read_xmidi_events(*events);
  sequence.events = std::move(read.events);
  sequence.events_cut = read.events_cut;
  return sequence;
}

}  // namespace recomp
