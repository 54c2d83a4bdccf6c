#include "cpu/guest_strings.h"

#include "cpu/guest_memory.h"

namespace recomp {
namespace {

constexpr char32_t replacement_character = 0xFFFD;

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

struct DecodedChar {
  char32_t code;
  std::size_t length;  // bytes taken from the text, at least 1
};

// The character that begins at `pos` (pos < text.size()). Host text should be
// UTF-8, but it can come from file names or the player's command line: a byte
// that doesn't begin a well-formed sequence (a stray continuation byte, a
// truncated or overlong sequence, an encoded surrogate, a code above U+10FFFF)
// counts as one character U+FFFD on its own, and decoding goes on with the
// next byte. Every routine here counts characters the same way.
DecodedChar decode_utf8(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return {lead, 1};

  std::size_t length;
  char32_t code;
  char32_t smallest;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, smallest = 0x10000;
  } else {
    return {replacement_character, 1};
  }
  if (text.size() - pos < length) return {replacement_character, 1};
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) return {replacement_character, 1};
    code = (code << 6) | (next & 0x3F);
  }
  if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {replacement_character, 1};
  return {code, length};
}

// Bytes at the front of `text` that hold its first n characters.
std::size_t prefix_bytes(std::string_view text, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t count = 0; count < n && pos < text.size(); ++count) pos += decode_utf8(text, pos).length;
  return pos;
}

void append_latin1(std::string& out, u8 byte) {
  if (byte < 0x80) {
    out.push_back(static_cast<char>(byte));
  } else {
    out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
    out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
  }
}

}  // namespace

// Guest addresses wrap at 4 GiB; a string is read until its terminator or
// until it has covered the whole address space, so even a space without a
// zero anywhere can't make the read run for ever.
std::string read_guest_string(CpuState& c, u32 address) {
  std::string out;
  if (address == 0) return out;
  for (u64 i = 0; i < guest_space_size; ++i) {
    const u8 byte = rd8(c, static_cast<u32>(address + i));
    if (byte == 0) break;
    append_latin1(out, byte);
  }
  return out;
}

std::string read_guest_wide_string(CpuState& c, u32 address) {
  std::string out;
  if (address == 0) return out;
  for (u64 i = 0; i < guest_space_size / 2; ++i) {
    const u16 unit = rd16(c, static_cast<u32>(address + 2 * i));
    if (unit == 0) break;
    append_wide_unit(out, unit);
  }
  return out;
}

void write_guest_string(CpuState& c, u32 address, std::string_view text) {
  u32 at = address;
  for (std::size_t pos = 0; pos < text.size();) {
    const DecodedChar ch = decode_utf8(text, pos);
    wr8(c, at++, ch.code & 0xFF);
    pos += ch.length;
  }
  wr8(c, at, 0);
}

void write_guest_wide_string(CpuState& c, u32 address, std::string_view text) {
  u32 at = address;
  for (std::size_t pos = 0; pos < text.size();) {
    const DecodedChar ch = decode_utf8(text, pos);
    wr16(c, at, ch.code & 0xFFFF);
    at += 2;
    pos += ch.length;
  }
  wr16(c, at, 0);
}

std::string read_dollar_string(CpuState& c, u32 base, u32 first, u32 last) {
  std::string out;
  for (u32 i = first; i < last; ++i) {
    const u8 byte = rd8(c, base + i);
    if (byte == '$') break;
    append_latin1(out, byte);
  }
  return out;
}

// Surrogates are not paired: each half stands for a character the game's
// 16-bit text can't show on its own.
void append_wide_unit(std::string& out, u16 unit) {
  if (unit >= 0xD800 && unit <= 0xDFFF)
    out.push_back('?');
  else
    append_utf8(out, unit);
}

std::string convert_latin1_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char byte : bytes) append_latin1(out, static_cast<u8>(byte));
  return out;
}

std::string take_first_chars(std::string_view text, std::size_t n) {
  return std::string(text.substr(0, prefix_bytes(text, n)));
}

std::string skip_first_chars(std::string_view text, std::size_t n) {
  return std::string(text.substr(prefix_bytes(text, n)));
}

}  // namespace recomp
