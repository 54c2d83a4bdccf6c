// Placeholder until the guest strings are written.
#include "sys/guest_strings.h"
#include "sys/panic.h"
namespace recomp {
// None of the bodies from here on has a return statement, so the ones that yield a std::string
// rely on panic not coming back. If it did, control would run off the end of a non-void function,
// which is undefined behaviour. Their arguments are not looked at before that.
std::string read_guest_string(CpuState& c, u32 address) { panic("read_guest_string isn't built yet"); }
std::string read_guest_wide_string(CpuState& c, u32 address) { panic("read_guest_wide_string isn't built yet"); }
void write_guest_string(CpuState& c, u32 address, std::string_view text) { panic("write_guest_string isn't built yet"); }
void write_guest_wide_string(CpuState& c, u32 address, std::string_view text) { panic("write_guest_wide_string isn't built yet"); }
std::string read_dollar_string(CpuState& c, u32 base, u32 first, u32 last) { panic("read_dollar_string isn't built yet"); }
std::string convert_latin1_to_utf8(std::string_view bytes) { panic("convert_latin1_to_utf8 isn't built yet"); }
std::string take_first_chars(std::string_view text, std::size_t n) { panic("take_first_chars isn't built yet"); }
std::string skip_first_chars(std::string_view text, std::size_t n) { panic("skip_first_chars isn't built yet"); }
}
