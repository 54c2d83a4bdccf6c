// The library's printf grammar, as sprintf uses it: flags "-+ #0", a width
// and a precision (digits or "*"), the sizes h, l, L and I64, and the
// conversions d i u o x X c s f e E g G p n %. Exponents have at least three
// digits, as the library writes them. Text is 8-bit: every byte is one
// character.
#include <cstdio>
#include <string>

#include "game_library/library.h"

namespace kolv::library {
namespace {

using recomp::rd32;
using recomp::rd8;

struct Spec {
  std::string flags;
  int width = 0;
  int precision = -1;
  bool left = false;
  bool zero = false;
};

// Reads a guest text of at most `limit` bytes, ending at its zero byte or at
// the end of the guest space.
std::string guest_bytes(CpuState& c, u32 address, u64 limit) {
  std::string out;
  const u64 room = recomp::guest_room(address);
  for (u64 i = 0; i < limit && i < room; ++i) {
    const u8 byte = rd8(c, static_cast<u32>(address + i));
    if (byte == 0) break;
    out.push_back(static_cast<char>(byte));
  }
  return out;
}

void pad(std::string& out, const Spec& k, const std::string& body) {
  const std::size_t width = static_cast<std::size_t>(k.width);
  const std::size_t fill = body.size() >= width ? 0 : width - body.size();
  if (k.left) {
    out.append(body).append(fill, ' ');
  } else if (k.zero) {
    const bool sign = !body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ');
    out.append(body, 0, sign ? 1 : 0).append(fill, '0').append(body, sign ? 1 : 0, std::string::npos);
  } else {
    out.append(fill, ' ').append(body);
  }
}

// An exponent of one or two digits gets a leading zero.
std::string widen_exponent(std::string text) {
  const std::size_t e = text.find_first_of("eE");
  if (e == std::string::npos || e + 2 >= text.size()) return text;
  const std::size_t digits = text.size() - (e + 2);
  if (digits < 3) text.insert(e + 2, 3 - digits, '0');
  return text;
}

std::string host_format(const std::string& spec, auto value) {
  // Measured first, then written into the string itself: one named result,
  // whatever the length.
  const int n = std::snprintf(nullptr, 0, spec.c_str(), value);
  if (n < 0) return {};
  std::string text(static_cast<std::size_t>(n), '\0');
  std::snprintf(text.data(), text.size() + 1, spec.c_str(), value);
  return text;
}

}  // namespace

std::string format_print_text(CpuState& c, u32 format, u32 arguments) {
  std::string out;
  u32 next = arguments;
  const auto take32 = [&] {
    const u32 v = rd32(c, next);
    next += 4;
    return v;
  };
  const auto take64 = [&] {
    const u64 low = take32();
    return low | u64{take32()} << 32;
  };

  const u64 room = recomp::guest_room(format);
  u64 i = 0;
  const auto peek = [&]() -> u8 { return i < room ? rd8(c, static_cast<u32>(format + i)) : 0; };
  while (u8 ch = peek()) {
    ++i;
    if (ch != '%') {
      out.push_back(static_cast<char>(ch));
      continue;
    }
    Spec k;
    for (;; ++i) {
      const u8 f = peek();
      if (f == '-')
        k.left = true;
      else if (f == '0')
        k.zero = true;
      else if (f != '+' && f != ' ' && f != '#')
        break;
      if (k.flags.find(static_cast<char>(f)) == std::string::npos) k.flags.push_back(static_cast<char>(f));
    }
    const auto number = [&](int& field) {
      if (peek() == '*') {
        ++i;
        field = static_cast<int>(static_cast<recomp::i32>(take32()));
        return;
      }
      field = 0;
      while (peek() >= '0' && peek() <= '9') field = field > 100000 ? field : field * 10 + (peek() - '0'), ++i;
    };
    number(k.width);
    if (k.width < 0) k.left = true, k.width = -k.width;
    if (peek() == '.') {
      ++i;
      number(k.precision);
      if (k.precision < 0) k.precision = -1;
    }
    int size = 32;  // 16 for h, 64 for I64
    if (peek() == 'h')
      ++i, size = 16;
    else if (peek() == 'l' || peek() == 'L')
      ++i;
    else if (peek() == 'I' && i + 2 < room && rd8(c, static_cast<u32>(format + i + 1)) == '6' &&
             rd8(c, static_cast<u32>(format + i + 2)) == '4')
      i += 3, size = 64;

    // The host format of a number: the flags other than "-" and "0" (width
    // padding is applied here afterwards), and the precision.
    std::string spec = "%";
    for (char f : k.flags)
      if (f != '-' && f != '0') spec.push_back(f);
    if (k.precision >= 0) spec += "." + std::to_string(k.precision);
    // Zero padding of an integer with a precision is ignored, as in C.
    Spec padded = k;

    const u8 conversion = peek();
    if (conversion == 0) break;
    ++i;
    switch (conversion) {
      case 'd':
      case 'i': {
        const long long v = size == 64   ? static_cast<long long>(take64())
                            : size == 16 ? static_cast<recomp::i16>(take32())
                                         : static_cast<recomp::i32>(take32());
        if (k.precision >= 0) padded.zero = false;
        pad(out, padded, host_format(spec + "lld", v));
        break;
      }
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        const unsigned long long v = size == 64 ? take64() : size == 16 ? u16(take32()) : take32();
        if (k.precision >= 0) padded.zero = false;
        pad(out, padded, host_format(spec + "ll" + static_cast<char>(conversion), v));
        break;
      }
      case 'p':
        padded.zero = false;
        pad(out, padded, host_format(std::string("%08X"), take32()));
        break;
      case 'c':
        padded.zero = false;
        pad(out, padded, std::string(1, static_cast<char>(take32() & 0xFF)));
        break;
      case 's': {
        const u32 text = take32();
        padded.zero = false;
        const u64 limit = k.precision >= 0 ? static_cast<u64>(k.precision) : ~u64{0};
        pad(out, padded, text == 0 ? std::string("(null)").substr(0, limit) : guest_bytes(c, text, limit));
        break;
      }
      case 'f':
      case 'e':
      case 'E':
      case 'g':
      case 'G': {
        const u64 bits = take64();
        double v;
        static_assert(sizeof v == sizeof bits);
        __builtin_memcpy(&v, &bits, sizeof v);
        pad(out, padded, widen_exponent(host_format(spec + static_cast<char>(conversion), v)));
        break;
      }
      case 'n':
        recomp::wr32(c, take32(), static_cast<u32>(out.size()));
        break;
      default:  // "%%" and unknown conversions write the character itself
        out.push_back(static_cast<char>(conversion));
        break;
    }
  }
  return out;
}

std::string text_stream_bytes(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (const char ch : text) {
    if (ch == '\n') out.push_back('\r');
    out.push_back(ch);
  }
  return out;
}

}  // namespace kolv::library
