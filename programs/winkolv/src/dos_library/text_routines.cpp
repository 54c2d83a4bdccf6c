// The DOS run-time library's text routines.
#include "dos_library/text_routines.h"

#include <algorithm>
#include <bitset>
#include <string>

#include "cpu/translated.h"

namespace kolv::dos_library {
namespace {

using recomp::rd8;
using recomp::stack_argument;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// The longest text the scan and the splitter look through for the zero.
constexpr u32 text_limit = 0x10000;

// Makes a host copy of a guest text. Without a zero, the copy ends at `text_limit` characters or
// at the end of the guest room, whichever comes first.
std::string guest_text(CpuState& c, u32 address) {
  std::string text;
  const u64 room = std::min<u64>(recomp::guest_room(address), text_limit);
  for (u64 i = 0; i < room; ++i) {
    const u8 ch = rd8(c, static_cast<u32>(address + i));
    if (ch == 0) break;
    text.push_back(static_cast<char>(ch));
  }
  return text;
}

// Writes `text` cut to `bytes` - 1 characters and a zero, when `buffer` is
// not 0.
void put_part(CpuState& c, u32 buffer, const std::string& text, u32 bytes) {
  if (buffer == 0) return;
  // One byte is held back for the zero: with `bytes` 3, "ABCD" is stored as A, B and the zero.
  // `bytes` must be at least 1, or the subtraction wraps.
  const u64 n = std::min<u64>({text.size(), bytes - 1, recomp::guest_room(buffer) - 1});
  for (u64 i = 0; i < n; ++i) wr8(c, static_cast<u32>(buffer + i), static_cast<u8>(text[i]));
  wr8(c, static_cast<u32>(buffer + n), 0);
}

// Only the letters A to Z change; bytes above 127 stay as they are.
u8 lower(u8 ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<u8>(ch + ('a' - 'A')) : ch; }

// Takes the texts from EAX and EDX and the limit from EBX, and compares unsigned bytes. A limit of
// 0, or no difference before the limit or the end of the room, gives 0.
i32 compare_bounded(CpuState& c, bool without_case) {
  const u32 a = c.eax, b = c.edx, limit = c.ebx;
  const u64 room = std::min<u64>({recomp::guest_room(a), recomp::guest_room(b), limit});
  for (u64 i = 0; i < room; ++i) {
    u8 x = rd8(c, static_cast<u32>(a + i)), y = rd8(c, static_cast<u32>(b + i));
    if (without_case) x = lower(x), y = lower(y);
    // Tested before the check for the zero, so a shorter text sorts first: "ab" against "abc"
    // meets 0 and 'c' and gives -1.
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) break;
  }
  return 0;
}

bool is_space(char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }

// The 99 lies above every base in use, so the test against the base stops at any character that is
// no digit.
int digit_value(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return 99;
}

// The formatted scan over host copies of the text and the format; each
// stored field goes to the guest address that `destination` gives.
class Scanner {
 public:
  Scanner(CpuState& c, std::string text, std::string format, u32 first_address)
      : c_(c), in_(std::move(text)), format_(std::move(format)), next_address_(first_address) {}

  // Walks the format once, moving `pos_` through the text. The result counts stored fields; a
  // mismatch returns the count so far, while running out of text goes through `failed_at_end`.
  i32 run() {
    for (std::size_t f = 0; f < format_.size();) {
      const char ch = format_[f];
      // White space in the format matches any run of white space in the text, an empty one
      // included.
      if (is_space(ch)) {
        skip_space();
        ++f;
        continue;
      }
      if (ch != '%') {
        if (at_end()) return failed_at_end();
        if (in_[pos_] != ch) return stored_;
        ++pos_, ++f;
        continue;
      }
      ++f;
      // A '*' makes the field consume its text without taking a destination address or adding to
      // the count.
      const bool store = !(f < format_.size() && format_[f] == '*');
      if (!store) ++f;
      // 0 stands for no width. The cap is applied at each digit, so the multiplication by 10 can't
      // overflow.
      u32 width = 0;
      while (f < format_.size() && format_[f] >= '0' && format_[f] <= '9') width = std::min<u32>(width * 10 + (format_[f++] - '0'), text_limit);
      // The last size letter decides: only a final 'h' stores 16 bits, and the other letters are
      // accepted without effect.
      bool half = false;
      while (f < format_.size() && (format_[f] == 'h' || format_[f] == 'l' || format_[f] == 'L' || format_[f] == 'N' || format_[f] == 'F'))
        half = format_[f++] == 'h';
      if (f >= format_.size()) return stored_;
      const char conversion = format_[f++];
      switch (conversion) {
        case '%':
          skip_space();
          if (at_end()) return failed_at_end();
          if (in_[pos_] != '%') return stored_;
          ++pos_;
          break;
        case 'n':
          // Stores the number of characters consumed so far. It needs no remaining text and is not
          // counted as a field.
          if (store) store_number(static_cast<u32>(pos_), half);
          break;
        case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': {
          skip_space();
          if (at_end()) return failed_at_end();
          const int base = conversion == 'x' || conversion == 'X' ? 16 : conversion == 'o' ? 8 : conversion == 'i' ? 0 : 10;
          u32 value = 0;
          if (!number(base, width == 0 ? text_limit : width, value)) return stored_;
          // The comma keeps both the store and the count under the `if`.
          if (store) store_number(value, half), ++stored_;
          break;
        }
        case 'c': {
          const u32 n = width == 0 ? 1 : width;
          if (at_end()) return failed_at_end();
          // Unlike 's', this conversion skips no white space and adds no zero; with fewer than `n`
          // characters left it stores nothing and ends the scan.
          if (in_.size() - pos_ < n) return stored_;
          if (store) put_bytes(in_.substr(pos_, n), false), ++stored_;
          pos_ += n;
          break;
        }
        case 's': {
          skip_space();
          if (at_end()) return failed_at_end();
          // With "%5s" the text "abcdefg" stores "abcde" and a zero, and the next conversion
          // starts at 'f'.
          const std::size_t start = pos_;
          while (!at_end() && !is_space(in_[pos_]) && (width == 0 || pos_ - start < width)) ++pos_;
          if (store) put_bytes(in_.substr(start, pos_ - start), true), ++stored_;
          break;
        }
        case '[': {
          std::bitset<256> set;
          bool complement = false;
          if (f < format_.size() && format_[f] == '^') complement = true, ++f;
          // A ']' directly after '[' or '[^' is a member of the set, not its end.
          if (f < format_.size() && format_[f] == ']') set.set(']'), ++f;
          while (f < format_.size() && format_[f] != ']') {
            const u8 from = static_cast<u8>(format_[f]);
            // A '-' forms a range only between two characters; right before the closing bracket it
            // is an ordinary member.
            if (f + 2 < format_.size() && format_[f + 1] == '-' && format_[f + 2] != ']') {
              // `x` is wider than a byte so that a range ending at 255 still finishes. A range
              // whose end lies below its start adds nothing.
              for (u32 x = from; x <= static_cast<u8>(format_[f + 2]); ++x) set.set(x);
              f += 3;
            } else {
              set.set(from), ++f;
            }
          }
          if (f < format_.size()) ++f;  // the closing bracket
          if (complement) set.flip();
          if (at_end()) return failed_at_end();
          const std::size_t start = pos_;
          while (!at_end() && set.test(static_cast<u8>(in_[pos_])) && (width == 0 || pos_ - start < width)) ++pos_;
          // A set must match at least one character, and leading white space is not skipped for
          // it.
          if (pos_ == start) return stored_;
          if (store) put_bytes(in_.substr(start, pos_ - start), true), ++stored_;
          break;
        }
        default:
          return stored_;  // a conversion this library doesn't know ends the scan
      }
    }
    return stored_;
  }

 private:
  bool at_end() const { return pos_ >= in_.size(); }
  void skip_space() {
    while (!at_end() && is_space(in_[pos_])) ++pos_;
  }
  // The text ran out: -1 before the first conversion, else what was stored.
  i32 failed_at_end() const { return stored_ == 0 ? -1 : stored_; }

  // A number in `base` (0: by its prefix, 0x hexadecimal, 0 octal) of at
  // most `width` characters, its sign included; false without a digit.
  bool number(int base, u32 width, u32& value) {
    // The sign and a hexadecimal prefix count towards the width.
    const std::size_t end = std::min(in_.size(), pos_ + width);
    std::size_t p = pos_;
    bool negative = false;
    if (p < end && (in_[p] == '-' || in_[p] == '+')) negative = in_[p++] == '-';
    const auto hex_prefix = [&] { return p + 1 < end && in_[p] == '0' && (in_[p + 1] == 'x' || in_[p + 1] == 'X'); };
    if (base == 0) {
      if (hex_prefix()) base = 16;
      else base = p < end && in_[p] == '0' ? 8 : 10;
    }
    // The prefix is skipped only when a hexadecimal digit follows within the width: "0x1F" gives
    // 31, while "0xg" gives 0 and leaves the scan at the 'x'.
    if (base == 16 && hex_prefix() && p + 2 < end && digit_value(in_[p + 2]) < 16) p += 2;
    const std::size_t digits = p;
    u32 v = 0;
    while (p < end && digit_value(in_[p]) < base) v = v * static_cast<u32>(base) + static_cast<u32>(digit_value(in_[p++]));
    if (p == digits) return false;
    // Arithmetic is modulo 2^32, so "-1" becomes 0xFFFFFFFF. `pos_` moves only on success.
    value = negative ? 0u - v : v;
    pos_ = p;
    return true;
  }

  // Takes the next 4-byte stack slot, so it must be called exactly once for each value stored, in
  // format order.
  u32 destination() {
    const u32 address = recomp::rd32(c_, next_address_);
    next_address_ += 4;
    return address;
  }
  void store_number(u32 value, bool half) {
    const u32 at = destination();
    // The address has already been taken here, so a store dropped for lack of room doesn't shift
    // the later fields.
    if (recomp::guest_room(at) < (half ? 2u : 4u)) return;
    if (half) wr16(c_, at, static_cast<u16>(value));
    else wr32(c_, at, value);
  }
  void put_bytes(const std::string& bytes, bool zero) {
    const u32 at = destination();
    // When a zero is wanted, one byte of the room is kept for it; 'c' fields use the whole room.
    const u64 n = std::min<u64>(bytes.size(), recomp::guest_room(at) - (zero ? 1 : 0));
    for (u64 i = 0; i < n; ++i) wr8(c_, static_cast<u32>(at + i), static_cast<u8>(bytes[i]));
    if (zero) wr8(c_, static_cast<u32>(at + n), 0);
  }

  CpuState& c_;
  std::string in_, format_;
  u32 next_address_;
  std::size_t pos_ = 0;
  i32 stored_ = 0;
};

}  // namespace

void dos_strlen(CpuState& c) {
  recomp::function_entry(c, Dos::strlen);
  const u32 text = c.eax;
  // Bounded by the guest room alone, not by `text_limit`.
  const u64 room = recomp::guest_room(text);
  u64 n = 0;
  while (n < room && rd8(c, static_cast<u32>(text + n)) != 0) ++n;
  c.eax = static_cast<u32>(n);
  recomp::guest_return(c);
}

void dos_strncmp(CpuState& c) {
  recomp::function_entry(c, Dos::strncmp);
  c.eax = static_cast<u32>(compare_bounded(c, false));
  recomp::guest_return(c);
}

void dos_strnicmp(CpuState& c) {
  recomp::function_entry(c, Dos::strnicmp);
  c.eax = static_cast<u32>(compare_bounded(c, true));
  recomp::guest_return(c);
}

// Splits "C:\GAMES\RUN.EXE" into "C:", "\GAMES\", "RUN" and ".EXE". The parts keep their colon,
// separators and dot, so joining them gives the path again, unless a buffer cut one short.
void dos_splitpath(CpuState& c) {
  recomp::function_entry(c, Dos::_splitpath);
  const std::string path = guest_text(c, c.eax);
  std::size_t p = 0;
  std::string drive;
  if (path.size() >= 2 && path[1] == ':') drive = path.substr(0, 2), p = 2;
  const std::size_t last_separator = path.find_last_of("\\/");
  std::string folder;
  // In a text such as "/:x" the only separator lies before `p`; without the second test the
  // folder's length would wrap.
  if (last_separator != std::string::npos && last_separator >= p) {
    folder = path.substr(p, last_separator + 1 - p);
    p = last_separator + 1;
  }
  const std::string rest = path.substr(p);
  // The search covers only what follows the last separator, so a dot in a folder name starts no
  // extension. "RUN.TAR.GZ" splits at its last dot, and ".CFG" has an empty name.
  const std::size_t dot = rest.find_last_of('.');
  const std::string name = dot == std::string::npos ? rest : rest.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string{} : rest.substr(dot);
  put_part(c, c.edx, drive, splitpath_drive_bytes);
  put_part(c, c.ebx, folder, splitpath_folder_bytes);
  put_part(c, c.ecx, name, splitpath_name_bytes);
  put_part(c, stack_argument(c, 1), extension, splitpath_extension_bytes);
  // The fifth argument, the extension buffer, is on the stack, and its 4 bytes are removed on
  // return.
  recomp::guest_return(c, 4);
}

void dos_sscanf(CpuState& c) {
  recomp::function_entry(c, Dos::sscanf);
  // ESP points at the return address, with the text at +4 and the format at +8, so the destination
  // addresses start at +12. Both texts are copied before the scan, so a destination that overlaps
  // them can't disturb it.
  Scanner scan(c, guest_text(c, stack_argument(c, 1)), guest_text(c, stack_argument(c, 2)), c.esp + 12);
  c.eax = static_cast<u32>(scan.run());
  recomp::guest_return(c);
}

}  // namespace kolv::dos_library
