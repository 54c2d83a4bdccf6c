// Loading the two-button panel's files. A failed read leaves through the
// session's data error path. The archive reader isn't told the buffers'
// sizes: an entry larger than its buffer has been stored whole by the time
// its size is known, so it counts as read like any other.
#include "render/two_button_panel.h"

namespace kolv {

namespace {

constexpr u32 panel_file_category = 8;

// The entry's name takes the language's letter as its first character, then
// the entry is read into its buffer. Returns whether the routine goes on.
template <class L>
[[nodiscard]] bool read_entry(CpuState& c, u32 name, u32 buffer, u32 return_address) {
  c.ebx = name;
  c.eax = get(c, L::language_number);
  recomp::wr8(c, name, recomp::rd8(c, L::language_file_letters + c.eax));
  c.eax = L::two_button_archive_name;
  c.ecx = buffer;
  c.edx = panel_file_category;
  return recomp::call_guest(c, L::archive_open, return_address);
}

// A negative status.
bool read_failed(const CpuState& c) { return static_cast<i32>(c.eax) < 0; }

}  // namespace

template <class L>
void load_two_button_panel_files(CpuState& c) {
  recomp::function_entry(c, L::load_two_button_panel_files);
  if (!read_entry<L>(c, L::two_button_panel_entry_name, L::two_button_panel, L::two_button_panel_read_return))
    return;
  if (read_failed(c))
    return recomp::enter_guest_function(c, L::data_file_error_exit.address);
  if (!read_entry<L>(c, L::two_button_picture_entry_name, L::two_button_picture,
                     L::two_button_picture_read_return))
    return;
  if (read_failed(c))
    return recomp::enter_guest_function(c, L::data_file_error_exit.address);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(load_two_button_panel_files)

}  // namespace kolv
