// Writing and reading the DOS release's settings file through its platform
// file routines, one field at a time, with the outcome in the carry flag.
#include "saved_games/settings_file.h"

#include "host/kernel32/files/guest_paths.h"

namespace kolv {
namespace {

using D = Dos;
using recomp::return_point;

constexpr u32 no_handle = 0xFFFFFFFFu;
constexpr u8 unwritten_mark = 0x80;  // bit 7 of the two volume bytes
constexpr u32 mode_choice_after_read = 27;

// Call sites of the writer: the create, one per field, the closes.
namespace write_site {
enum : u32 { create = 1, field = 2, close = field + settings_fields.size(), close_on_failure };
}

// Call sites of the reader.
namespace read_site {
enum : u32 {
  mouse = 1,
  exists,
  open,
  field,
  close = field + settings_fields.size(),
  next_com_port,
  close_on_failure
};
}

enum class Transfer { whole, short_count, unwound };

// One field through the open file: ECX = EBX = its length, EDX = its global.
[[nodiscard]] Transfer write_field(CpuState& c, const SettingsField& f, u32 site) {
  c.ecx = f.size;
  c.edx = f.address;
  c.ebx = f.size;
  GUEST_CALL_OR(c, D::write_open_file_dos, return_point(D::write_settings_file, site), Transfer::unwound);
  return get(c, D::bytes_written) == f.size ? Transfer::whole : Transfer::short_count;
}

[[nodiscard]] Transfer read_field(CpuState& c, const SettingsField& f, u32 site) {
  c.eax = get(c, D::slot_file_handle);
  c.ecx = f.size;
  c.edx = f.address;
  c.ebx = f.size;
  GUEST_CALL_OR(c, D::read_open_data_file_dos, return_point(D::read_settings_file, site), Transfer::unwound);
  return get(c, D::bytes_read) == f.size ? Transfer::whole : Transfer::short_count;
}

void clear_unwritten_mark(CpuState& c, const SettingsField& f) {
  recomp::wr8(c, f.address, recomp::rd8(c, f.address) & ~unwritten_mark);
}

// The volumes as the file brought them never keep bit 7: the fields read so
// far, of the two (all fields when the file was read to its end).
void clear_volume_marks(CpuState& c, std::size_t fields_read) {
  for (const std::size_t i : {settings_field::music_volume, settings_field::sound_effects_volume})
    if (i < fields_read) clear_unwritten_mark(c, settings_fields[i]);
}

// The game's text for a missing or invalid file, printed in text mode. The
// DOS print service stops at its own bound when the text has no '$'.
void report_missing_settings(CpuState& c) {
  put(c, D::settings_missing, 1);
  recomp::set_ah(c, 0x09);
  c.edx = get(c, D::settings_message);
  recomp::raise_software_interrupt(c, 0x21);
}

}  // namespace

void write_settings_file(CpuState& c) {
  constexpr recomp::Routine self = D::write_settings_file;
  recomp::function_entry(c, self);
  if (get(c, D::settings_file_enabled) == 0) {
    c.cf = 0;
    return recomp::guest_return(c);
  }

  const auto fail = [&] {
    const u32 handle = get(c, D::save_file_handle);
    if (handle != no_handle) {
      c.eax = handle;
      GUEST_CALL(c, D::close_file_dos, return_point(self, write_site::close_on_failure));
    }
    c.cf = 1;
    recomp::guest_return(c);
  };

  put(c, D::save_file_handle, no_handle);
  {
    // The new file is written beside the old one and takes its place when
    // it is closed whole: a full disk leaves the old settings as they were.
    const recomp::ReplacingCreates replacing(*c.machine);
    c.eax = D::settings_file_name;
    c.edx = 0;
    GUEST_CALL(c, D::create_file_dos, return_point(self, write_site::create));
  }
  if (static_cast<i32>(c.eax) < 0) return fail();
  put(c, D::save_file_handle, c.eax);
  put(c, D::dos_write_handle, static_cast<u16>(c.eax));
  put(c, D::settings_format_byte, SETTINGS_FORMAT);

  for (std::size_t i = 0; i < settings_fields.size(); ++i) {
    const Transfer t = write_field(c, settings_fields[i], write_site::field + static_cast<u32>(i));
    if (t == Transfer::unwound) return;
    if (t == Transfer::short_count) return fail();
  }

  c.eax = get(c, D::save_file_handle);
  GUEST_CALL(c, D::close_file_dos, return_point(self, write_site::close));
  // A close that failed goes to the failure path, which closes once more.
  if (c.eax != 0) return fail();
  c.cf = 0;
  recomp::guest_return(c);
}

void read_settings_file(CpuState& c) {
  constexpr recomp::Routine self = D::read_settings_file;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  GUEST_CALL(c, D::init_mouse_dos, return_point(self, read_site::mouse));
  recomp::pop_all_registers(c);
  put(c, D::settings_missing, 0);
  if (get(c, D::settings_file_enabled) == 0) {
    c.cf = 0;
    return recomp::guest_return(c);
  }

  const auto fail = [&] {
    const u32 handle = get(c, D::slot_file_handle);
    if (handle != no_handle) {
      c.eax = handle;
      GUEST_CALL(c, D::close_file_dos, return_point(self, read_site::close_on_failure));
    }
    c.cf = 1;
    recomp::guest_return(c);
  };

  recomp::push_all_registers(c);
  c.eax = D::settings_file_name;
  c.edx = 0;
  GUEST_CALL(c, D::data_file_exists_dos, return_point(self, read_site::exists));
  const bool missing = static_cast<u16>(c.eax) == 0xFFFF;
  recomp::pop_all_registers(c);
  if (missing) {
    report_missing_settings(c);
    recomp::service_check(c);
    clear_volume_marks(c, settings_fields.size());
    c.cf = 1;
    return recomp::guest_return(c);
  }

  put(c, D::slot_file_handle, no_handle);
  c.eax = D::settings_file_name;
  c.edx = 0;
  GUEST_CALL(c, D::open_data_file_dos, return_point(self, read_site::open));
  const u16 handle = static_cast<u16>(c.eax);
  put(c, D::dos_read_handle, handle);
  if (static_cast<i16>(handle) < 0) return fail();
  put(c, D::slot_file_handle, u32{handle});

  // The format byte first: a file of another format is not read further.
  {
    const Transfer t = read_field(c, settings_fields[0], read_site::field);
    if (t == Transfer::unwound) return;
    if (t == Transfer::short_count) return fail();
  }
  if (get(c, D::settings_format_byte) != SETTINGS_FORMAT) {
    report_missing_settings(c);
  } else {
    for (std::size_t i = 1; i < settings_fields.size(); ++i) {
      const Transfer t = read_field(c, settings_fields[i], read_site::field + static_cast<u32>(i));
      if (t == Transfer::unwound) return;
      if (t == Transfer::short_count) {
        clear_volume_marks(c, i);
        return fail();
      }
    }
    put(c, D::screen_mode_choice, mode_choice_after_read);
    put(c, D::effects_detail_level,
        get(c, D::high_resolution_flag) != 0 ? get(c, D::detail_level_high_resolution)
                                              : get(c, D::detail_level_low_resolution));
  }

  clear_volume_marks(c, settings_fields.size());
  c.eax = get(c, D::slot_file_handle);
  GUEST_CALL(c, D::close_file_dos, return_point(self, read_site::close));
  if (c.eax != 0) return fail();

  // A port whose interrupt line another device holds is stepped on.
  const u8 line = get(c, D::com_port_irq) & 0x0F;
  if (recomp::rd8(c, D::irq_claimed_table + line) == 0xFF)
    GUEST_CALL(c, D::select_next_com_port, return_point(self, read_site::next_com_port));
  c.cf = 0;
  recomp::guest_return(c);
}

}  // namespace kolv
