#include "host/user32/formatted_text.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "cpu/guest_memory.h"
#include "cpu/import_rule.h"

namespace recomp {
namespace {

// A zero-terminated guest text read a byte at a time; it also ends where the
// guest space ends, so a text without a zero can't wrap around to address 0.
struct GuestTextReader {
  CpuState& c;
  u32 address;
  u64 room;  // bytes before the end of the guest space; 0 for a null text
  u64 position = 0;

  GuestTextReader(CpuState& cpu, u32 start) : c(cpu), address(start), room(start == 0 ? 0 : guest_room(start)) {}

  u8 peek() { return position < room ? rd8(c, static_cast<u32>(address + position)) : 0; }
  u8 next() {
    const u8 byte = peek();
    if (byte != 0) ++position;
    return byte;
  }
};

// The output text, which stops growing at its limit.
struct Output {
  std::string text;
  std::size_t limit;

  std::size_t room() const { return limit - text.size(); }
  bool full() const { return text.size() >= limit; }
  void append(std::string_view bytes) { text.append(bytes.substr(0, std::min(bytes.size(), room()))); }
  void repeat(u64 count, char ch) { text.append(static_cast<std::size_t>(std::min<u64>(count, room())), ch); }
};

struct Conversion {
  bool left = false;  // "-"
  bool zero = false;  // "0"
  u32 width = 0;      // held at the largest u32 instead of overflowing
};

bool is_digit(u8 b) { return b >= '0' && b <= '9'; }

// Pads `body` to the width. Zero padding goes after the sign of a negative
// number; left-justification always pads with spaces.
void append_padded(Output& out, const Conversion& k, std::string_view body, bool negative = false) {
  const u64 padding = k.width > body.size() ? k.width - body.size() : 0;
  if (k.left) {
    out.append(body);
    out.repeat(padding, ' ');
  } else if (k.zero) {
    if (negative) {
      out.append(body.substr(0, 1));
      body.remove_prefix(1);
    }
    out.repeat(padding, '0');
    out.append(body);
  } else {
    out.repeat(padding, ' ');
    out.append(body);
  }
}

// The text of an "s" conversion. Its length matters only up to the width or
// the room left (whichever is larger): a longer text takes no padding and
// shows only what fits, so the read stops there.
void append_guest_text(Output& out, CpuState& c, const Conversion& k, u32 address) {
  GuestTextReader text(c, address);
  const u64 wanted = std::max<u64>(k.width, out.room());
  std::string shown;
  u64 length = 0;
  for (; length < wanted; ++length) {
    const u8 byte = text.next();
    if (byte == 0) break;
    if (shown.size() < out.room()) shown.push_back(static_cast<char>(byte));
  }
  const u64 padding = k.width > length ? k.width - length : 0;
  if (k.left) {
    out.append(shown);
    out.repeat(padding, ' ');
  } else {
    out.repeat(padding, k.zero ? '0' : ' ');
    out.append(shown);
  }
}

template <typename Number>
std::string_view number_text(char (&buffer)[16], Number value, int base, bool uppercase = false) {
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, base).ptr;
  if (uppercase)
    for (char* p = buffer; p != end; ++p)
      if (*p >= 'a' && *p <= 'f') *p = static_cast<char>(*p - 'a' + 'A');
  return {buffer, static_cast<std::size_t>(end - buffer)};
}

}  // namespace

std::string format_guest_text(CpuState& c, u32 format, u32 arguments, u32 max_characters) {
  Output out{{}, max_characters};
  GuestTextReader f(c, format);
  u32 next_argument = arguments;
  const auto take_argument = [&] {
    const u32 value = rd32(c, next_argument);
    next_argument += 4;
    return value;
  };

  while (!out.full()) {
    u8 ch = f.next();
    if (ch == 0) break;
    if (ch != '%') {
      out.text.push_back(static_cast<char>(ch));
      continue;
    }

    Conversion k;
    for (;;) {  // flags in any order and number; space, "#" and "+" change nothing
      const u8 flag = f.peek();
      if (flag == '-')
        k.left = true;
      else if (flag == '0')
        k.zero = true;
      else if (flag != ' ' && flag != '#' && flag != '+')
        break;
      f.next();
    }
    while (is_digit(f.peek())) {
      const u32 digit = f.next() - '0';
      k.width = k.width > (0xFFFFFFFFu - digit) / 10 ? 0xFFFFFFFFu : k.width * 10 + digit;
    }
    if (f.peek() == '.') {  // a precision: read and ignored
      f.next();
      while (is_digit(f.peek())) f.next();
    }
    while (f.peek() == 'h' || f.peek() == 'l') f.next();  // every argument is 32 bits

    char buffer[16];
    switch (ch = f.next()) {
      case 'd':
      case 'i': {
        const i32 value = static_cast<i32>(take_argument());
        append_padded(out, k, number_text(buffer, value, 10), value < 0);
        break;
      }
      case 'u':
        append_padded(out, k, number_text(buffer, take_argument(), 10));
        break;
      case 'x':
      case 'X':
        append_padded(out, k, number_text(buffer, take_argument(), 16, ch == 'X'));
        break;
      case 'c':
        buffer[0] = static_cast<char>(take_argument() & 0xFF);
        append_padded(out, k, {buffer, 1});
        break;
      case 's':
        append_guest_text(out, c, k, take_argument());
        break;
      case '%':
        append_padded(out, k, "%");
        break;
      default:  // an unknown character, or the end of the format: an empty text
        append_padded(out, k, {});
        break;
    }
    if (ch == 0) break;
  }
  return std::move(out.text);
}

namespace {

// Formats into the game's buffer, which receives at most
// `formatted_text_limit` bytes and never more than fit below 4 GiB; gives the
// characters written before the zero byte.
u32 write_formatted_text(CpuState& c, u32 buffer, u32 format, u32 arguments) {
  const u32 capacity = static_cast<u32>(std::min<u64>(formatted_text_limit, guest_room(buffer)));
  std::string text = format_guest_text(c, format, arguments, capacity - 1);
  const u32 count = static_cast<u32>(text.size());
  text.push_back('\0');
  copy_to_guest(c, buffer, text.data(), text.size());
  return count;
}

}  // namespace

namespace user32 {

void wvsprintfA(CpuState& c) {
  const u32 count = write_formatted_text(c, stdcall_argument(c, 1), stdcall_argument(c, 2), stdcall_argument(c, 3));
  finish_import(c, 3, count);
}

void wsprintfA(CpuState& c) {
  // The arguments follow the format on the stack; the caller removes them.
  const u32 count = write_formatted_text(c, stdcall_argument(c, 1), stdcall_argument(c, 2), c.esp + 12);
  finish_import(c, 0, count);
}

}  // namespace user32
}  // namespace recomp
