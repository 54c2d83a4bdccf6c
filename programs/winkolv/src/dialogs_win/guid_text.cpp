// The text form of the network set-up's identifiers: a GUID to its braced
// 16-bit text and back, GUID comparison and the two character-width
// conversions.
#include "dialogs_win/network_setup.h"

namespace kolv {
namespace {

using L = Win;
using recomp::return_point;
using recomp::stack_argument;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// Converts GUIDs between their sixteen raw bytes and the braced text form, working on guest memory
// and taking arguments from the guest stack. Going out, guid_to_text walks a byte map that fixes
// the order of bytes and dashes. Coming back, text_to_guid narrows the 16-bit text into a stack
// buffer and has parse_hex_bytes fill the GUID field by field, with one cursor carried from call
// to call. The width conversions are thin wrappers over the Windows code page functions.
constexpr u32 guid_text_positions = 20;
// This map value asks for a dash. It can't clash with a byte offset, as those run from 0 to 15.
constexpr u32 guid_text_dash = 45;
// One brace, 32 digits, 4 dashes and one brace; the terminator isn't counted.
constexpr u32 guid_text_length = 38;
constexpr u32 guid_narrow_buffer_size = 64;
constexpr u32 guid_failed = 0x80004005;  // E_FAIL
constexpr u32 current_code_page = 0;     // CP_ACP
constexpr u32 whole_text = 0xFFFFFFFF;   // the source runs to its terminator

}  // namespace

// The output needs room for 39 16-bit characters, 78 bytes, because a terminator follows the 38
// that are reported in EAX.
void guid_to_text(CpuState& c) {
  recomp::function_entry(c, L::guid_to_text);
  const u32 guid = stack_argument(c, 1);
  u32 out = stack_argument(c, 2);
  const auto put_character = [&](u32 ch) {
    wr16(c, out, static_cast<u16>(ch));
    out += 2;
  };
  // The digit table holds 16-bit characters, hence the factor of two.
  const auto digit = [&](u32 value) { return rd16(c, L::guid_text_digits + 2 * value); };
  put_character('{');
  for (u32 i = 0; i < guid_text_positions; ++i) {
    const u32 m = rd8(c, L::guid_text_byte_map + i);
    if (m == guid_text_dash) {
      put_character('-');
    } else {
      // The map gives the offset inside the GUID, so the text order may differ from the memory
      // order. A byte 0x3F becomes the digits numbered 3 and 15.
      const u32 byte = rd8(c, guid + m);
      put_character(digit(byte >> 4));
      put_character(digit(byte & 0x0F));
    }
  }
  put_character('}');
  put_character(0);
  c.eax = guid_text_length;
  recomp::guest_return(c);
}

// Compares four 32-bit words and stops at the first difference; EAX is 1 for equal and 0
// otherwise.
void guids_equal(CpuState& c) {
  recomp::function_entry(c, L::guids_equal);
  const u32 a = stack_argument(c, 1), b = stack_argument(c, 2);
  c.eax = 1;
  for (u32 offset = 0; offset < 16; offset += 4) {
    if (rd32(c, a + offset) != rd32(c, b + offset)) {
      c.eax = 0;
      break;
    }
  }
  recomp::guest_return(c);
}

void hex_digit_value(CpuState& c) {
  recomp::function_entry(c, L::hex_digit_value);
  // The byte is read as signed, so values from 0x80 up turn negative, match no range and give 0,
  // like other characters that aren't hex digits.
  const int ch = static_cast<recomp::i8>(rd8(c, stack_argument(c, 1)));
  int value = 0;
  if (ch >= '0' && ch <= '9') {
    value = ch - 48;
  } else if (ch >= 'a' && ch <= 'f') {
    // 'c' is 99 and gives 12; below, 'C' is 67 and gives 12 as well.
    value = ch - 87;
  } else if (ch >= 'A' && ch <= 'F') {
    value = ch - 55;
  }
  c.eax = static_cast<u32>(value);
  recomp::guest_return(c);
}

// The second argument is the address of a text pointer, which is moved forward in place so that
// the next call goes on where this one stopped. A count of zero or less reads nothing.
void parse_hex_bytes(CpuState& c) {
  constexpr recomp::Routine self = L::parse_hex_bytes;
  recomp::function_entry(c, self);
  const u32 out = stack_argument(c, 1), cursor = stack_argument(c, 2);
  const recomp::i32 count = static_cast<recomp::i32>(stack_argument(c, 3));
  const u32 reverse = stack_argument(c, 4);
  for (recomp::i32 i = 0; i < count; ++i) {
    recomp::service_check(c);
    // One dash is skipped before each byte, which lets an eight-byte run cross the dash after its
    // second byte.
    if (rd8(c, rd32(c, cursor)) == '-') wr32(c, cursor, rd32(c, cursor) + 1);
    GUEST_CALL_CDECL(c, L::hex_digit_value, return_point(self, 1), rd32(c, cursor));
    const u32 high = c.eax;
    GUEST_CALL_CDECL(c, L::hex_digit_value, return_point(self, 2), rd32(c, cursor) + 1);
    const u8 byte = static_cast<u8>((high << 4) + c.eax);
    // With reverse equal to 1 the first byte read lands last: "12345678" with count 4 is stored as
    // 78 56 34 12, the little-endian form of 0x12345678.
    wr8(c, reverse == 1 ? out + static_cast<u32>(count - 1 - i) : out + static_cast<u32>(i), byte);
    wr32(c, cursor, rd32(c, cursor) + 2);
  }
  recomp::guest_return(c);
}

void text_to_guid(CpuState& c) {
  constexpr recomp::Routine self = L::text_to_guid;
  recomp::function_entry(c, self);
  const u32 text = stack_argument(c, 1), guid = stack_argument(c, 2);
  c.esp -= 4 + guid_narrow_buffer_size;
  const u32 cursor = c.esp, buffer = c.esp + 4;
  // The locals must come off the stack before guest_return, which needs ESP back where it was at
  // entry.
  const auto leave = [&](u32 result) {
    c.esp += 4 + guid_narrow_buffer_size;
    c.eax = result;
    recomp::guest_return(c);
  };
  GUEST_CALL_CDECL(c, L::wide_to_narrow, return_point(self, 1), buffer, text, guid_narrow_buffer_size);
  if (rd8(c, buffer) != '{') return leave(guid_failed);
  wr32(c, cursor, buffer + 1);
  // The first three fields are little-endian numbers of 4, 2 and 2 bytes and are stored reversed;
  // the last eight bytes keep their text order.
  GUEST_CALL_CDECL(c, L::parse_hex_bytes, return_point(self, 2), guid, cursor, 4, 1);
  GUEST_CALL_CDECL(c, L::parse_hex_bytes, return_point(self, 3), guid + 4, cursor, 2, 1);
  GUEST_CALL_CDECL(c, L::parse_hex_bytes, return_point(self, 4), guid + 6, cursor, 2, 1);
  GUEST_CALL_CDECL(c, L::parse_hex_bytes, return_point(self, 5), guid + 8, cursor, 8, 0);
  if (rd8(c, rd32(c, cursor)) == '}') return leave(0);
  // Without the closing brace the partly filled GUID is cleared. A missing opening brace returns
  // earlier and leaves the GUID untouched.
  for (u32 offset = 0; offset < 16; offset += 4) wr32(c, guid + offset, 0);
  leave(guid_failed);
}

void wide_to_narrow(CpuState& c) {
  constexpr recomp::Routine self = L::wide_to_narrow;
  recomp::function_entry(c, self);
  // The count has to be read before the import call, since its stack slot then serves as the
  // output flag for a replaced character.
  const u32 destination = stack_argument(c, 1), source = stack_argument(c, 2), count = stack_argument(c, 3);
  const u32 used_default = c.esp + 12;  // the routine's own third argument
  GUEST_CALL_IMPORT(c, L::import_WideCharToMultiByte, return_point(self, 1), current_code_page, 0, source, whole_text,
                    destination, count, L::guid_text_default_character, used_default);
  recomp::guest_return(c);
}

// The count is the room at the destination in 16-bit characters, not bytes, as MultiByteToWideChar
// takes it.
void narrow_to_wide(CpuState& c) {
  constexpr recomp::Routine self = L::narrow_to_wide;
  recomp::function_entry(c, self);
  const u32 destination = stack_argument(c, 1), source = stack_argument(c, 2), count = stack_argument(c, 3);
  GUEST_CALL_IMPORT(c, L::import_MultiByteToWideChar, return_point(self, 1), current_code_page, 0, source, whole_text,
                    destination, count);
  recomp::guest_return(c);
}

}  // namespace kolv
