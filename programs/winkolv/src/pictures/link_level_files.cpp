// The level data of a linked game sent over the link. The machine that
// chose the level loads it and sends six blocks (the level record, the
// placement list, the map area table, the structure table, the map file and
// the region file), each behind a 24-byte header with its CRC, length and
// id; the other machine receives them into the same places. Both write the
// blocks as the data files of level 0, which the linked game then plays.
//
// A block goes out in pieces: 100-byte messages on a network link, 24-byte
// pieces packed into 30-byte messages on the two-player link, whose bytes
// carry seven bits. After each group of pieces the sender waits for the
// other machine's acknowledgement of the group; after the whole block it
// waits for the block's done message and sends the block again when that
// doesn't come.
#include "pictures/link_level_files.h"

#include "display_driver/driver.h"

namespace kolv {

using L = Win;
using recomp::pop32;
using recomp::push32;
using recomp::rd32;
using recomp::return_point;

namespace {

constexpr u32 level_record_size = 240;
constexpr u32 header_size = 24;
constexpr u32 file_layer_argument = 4;
constexpr u32 level_file_category = 4;
constexpr u32 resend_countdown = 10000;
constexpr i8 network_link_mode = 2;

// The sequence number of a group acknowledgement: seven bits, never 0, as
// the receiving side counts them.
u8 next_group_number(u32 value) {
  const u8 group = static_cast<u8>(value & 0x7F);
  return group == 0 ? 1 : group;
}

// The pieces of a block: their size, how many make a group that the other
// machine acknowledges, and the routine that sends one.
struct PieceForm {
  recomp::Routine self;
  u32 piece_bytes;
  u32 pieces_per_group;
  recomp::Routine send;
};

// The wait step of every waiting pass: the quit keys and the link, then a
// key taken, with the registers kept around the key where `keep_around_key`.
[[nodiscard]] bool serve_wait(CpuState& c, recomp::Routine self, u32 site, bool keep_around_key) {
  GUEST_CALL_OR(c, L::wait_service_step, return_point(self, site), false);
  if (keep_around_key) recomp::push_all_registers(c);
  GUEST_CALL_OR(c, L::take_key_press, return_point(self, site + 1), false);
  if (keep_around_key) recomp::pop_all_registers(c);
  return true;
}

// Writes a block as the level-0 copy of the data file `name`.
[[nodiscard]] bool write_level_zero_file(CpuState& c, recomp::Routine self, u32 name, u32 block, u32 length,
                                         u32 site) {
  recomp::push_all_registers(c);
  c.eax = name;
  c.edx = name;
  GUEST_CALL_OR(c, L::prepare_data_file_name_win, return_point(self, site), false);
  recomp::pop_all_registers(c);
  const u8 level = get(c, L::current_level_number);
  put(c, L::current_level_number, 0);
  GUEST_CALL_OR(c, L::compose_drive_path, return_point(self, site + 1), false);
  GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::write_whole_file_win, {name, file_layer_argument, block, length},
                                          return_point(self, site + 2)),
                 false);
  put(c, L::current_level_number, level);
  return true;
}

// Writes the level record as the level-0 level file, whose path the level
// path buffer holds. The level number is 0 meanwhile.
[[nodiscard]] bool write_level_zero_record(CpuState& c, recomp::Routine self, u32 record, u32 length,
                                           u32 site) {
  const u8 level = get(c, L::current_level_number);
  put(c, L::current_level_number, 0);
  GUEST_CALL_OR(c, L::format_drive_path, return_point(self, site), false);
  GUEST_CALL_OR(c, L::compose_drive_path, return_point(self, site + 1), false);
  GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::write_whole_file_win,
                                          {L::level_name_text, file_layer_argument, record, length},
                                          return_point(self, site + 2)),
                 false);
  put(c, L::current_level_number, level);
  return true;
}

// Reads a level data file into `destination` (the data-file layer keeps the
// byte count of the read).
[[nodiscard]] bool read_level_file(CpuState& c, recomp::Routine self, u32 name, u32 destination, u32 site) {
  c.edx = name;
  c.ebx = destination;
  push32(c, c.ebp);
  c.ebp = level_file_category;
  GUEST_CALL_OR(c, L::open_data_file, return_point(self, site), false);
  c.ebp = pop32(c);
  return true;
}

// Sends the block at `block` with the read count as its length and id `id`,
// then writes it as the level-0 copy of `name`.
[[nodiscard]] bool send_and_write(CpuState& c, recomp::Routine self, u32 block, u32 id, u32 name, u32 site) {
  c.esi = block;
  c.ecx = get(c, L::data_file_size);
  c.ebp = id;
  GUEST_CALL_OR(c, L::send_link_block, return_point(self, site), false);
  return write_level_zero_file(c, self, name, block, get(c, L::data_file_size), site + 1);
}

// Receives block `block` from the other machine and writes it as the
// level-0 copy of `name`, with the length that the block's header gave.
[[nodiscard]] bool receive_and_write(CpuState& c, recomp::Routine self, u32 block, u32 name, u32 site) {
  c.edi = block;
  GUEST_CALL_OR(c, L::receive_link_block, return_point(self, site), false);
  return write_level_zero_file(c, self, name, block, rd32(c, L::link_block_header + 4), site + 1);
}

// The blocks 1 to 3: the table files that the level's loaders read.
struct TableBlock {
  recomp::Routine loader;
  u32 address;
  u32 name;
};
constexpr TableBlock table_blocks[] = {
    {L::load_placement_list, L::level_item_list, L::placement_file_name},
    {L::load_map_area_table, L::map_area_table, L::map_area_file_name},
    {L::load_structure_table, L::structure_records, L::structure_file_name},
};

// Sends a block in pieces of the form `f`: after each full group of pieces
// the progress is shown and the other machine's acknowledgement awaited. A
// last group that isn't full is awaited by the block's transfer.
void send_block_in_form(CpuState& c, const PieceForm& f) {
  const recomp::Routine self = f.self;
  recomp::function_entry(c, self);
  put(c, L::link_block_length, c.ecx);
  put(c, L::link_bytes_to_send, c.ecx);
  // The 16-bit division of the length's low word by a group's bytes.
  u32 esi = c.esi;
  u32 ecx = c.ecx;
  c.eax = ecx & 0xFFFF;
  c.edx = 0;
  recomp::divide_u16(c, f.piece_bytes * f.pieces_per_group);
  u8 group = static_cast<u8>(c.eax);
  put(c, L::link_ack_group_number, next_group_number(group == 0 ? 1 : group));
  u32 pieces_left = f.pieces_per_group;
  while (ecx != 0) {
    recomp::push_all_registers(c);
    if (!serve_wait(c, self, 1, false)) return;
    recomp::pop_all_registers(c);
    const u32 piece = ecx >= f.piece_bytes ? f.piece_bytes : ecx;
    c.esi = esi;
    c.ecx = piece;
    GUEST_CALL(c, f.send, return_point(self, 3));
    put(c, L::link_bytes_to_send, get(c, L::link_bytes_to_send) - piece);
    esi += piece;
    ecx -= piece;
    c.esi = esi;
    c.ecx = ecx;
    if (--pieces_left == 0) {
      GUEST_CALL(c, L::show_link_transfer_progress, return_point(self, 4));
      recomp::push_all_registers(c);
      for (;; recomp::service_check(c)) {
        if (!serve_wait(c, self, 5, false)) return;
        c.esi = L::link_group_ack_message;
        GUEST_CALL(c, L::poll_link_messages, return_point(self, 7));
        if (c.cf) break;
      }
      c.esi = L::link_group_ack_message;
      GUEST_CALL(c, L::reset_link_message_buffers, return_point(self, 8));
      recomp::pop_all_registers(c);
      put(c, L::link_ack_group_number, next_group_number(get(c, L::link_ack_group_number) + 1u));
      pieces_left = f.pieces_per_group;
    }
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// The progress panel: a picture of 14 x 8 by 16 pixels with a bar of one
// column per percent, drawn at (100, 152).
constexpr u32 panel_image_number = 184;
constexpr u8 panel_rows = 16;
constexpr u8 panel_width_units = 14;
constexpr u32 panel_row_bytes = 8 * panel_width_units;
constexpr u32 panel_picture_dwords = panel_row_bytes * panel_rows / 4;
constexpr u32 bar_left = 6;
constexpr u32 bar_top = 5;
constexpr u32 bar_rows = 6;
constexpr u8 bar_colour = 80;
constexpr u16 panel_x = 100;
constexpr u16 panel_y = 152;
constexpr u32 full_percentage = 100;

// Where an image's pixels start: after its two size bytes and one flag byte
// per row, at the next multiple of 4.
constexpr u32 image_pixels(u32 image, u32 rows) { return (image + 2 + rows + 3) & ~3u; }

}  // namespace

void send_link_level_files(CpuState& c) {
  static constexpr recomp::Routine self = L::send_link_level_files;
  recomp::function_entry(c, self);
  const auto at = [](u32 n) { return return_point(self, n); };
  recomp::push_all_registers(c);
  c.eax = 1;
  GUEST_CALL(c, L::show_level_loading_screen, at(1));
  recomp::pop_all_registers(c);
  GUEST_CALL(c, L::load_level_data, at(2));
  GUEST_CALL(c, L::set_up_loaded_level, at(3));

  // Block 0: the level's record.
  const u32 record = L::level_records + level_record_size * get(c, L::current_level_number);
  c.esi = record;
  c.ecx = level_record_size;
  c.ebp = 0;
  GUEST_CALL(c, L::send_link_block, at(4));
  if (!write_level_zero_record(c, self, record, level_record_size, 5)) return;

  // Blocks 1 to 3: the tables, as their loaders read them.
  u32 site = 8;
  for (u32 id = 1; id <= 3; ++id, site += 5) {
    const TableBlock& b = table_blocks[id - 1];
    GUEST_CALL(c, b.loader, at(site));
    if (!send_and_write(c, self, b.address, id, b.name, site + 1)) return;
  }

  // Block 4: the map file, read whole into the large file buffer.
  GUEST_CALL(c, L::call_picture_routine, at(23));
  put(c, L::plain_load_flag, 1);
  if (!read_level_file(c, self, L::map_file_name, get(c, L::memory_block_address), 24)) return;
  put(c, L::plain_load_flag, 0);
  if (!send_and_write(c, self, get(c, L::memory_block_address), 4, L::map_file_name, 25)) return;

  // Block 5: the region file, from the disk first.
  GUEST_CALL(c, L::release_memory_block, at(29));
  GUEST_CALL(c, L::compose_drive_path, at(30));
  put(c, L::loose_file_flag, 1);
  if (!read_level_file(c, self, L::region_file_name, L::region_table, 31)) return;
  if (!send_and_write(c, self, L::region_table, 5, L::region_file_name, 32)) return;

  GUEST_CALL(c, L::load_level_data, at(36));
  recomp::guest_return(c);
}

void receive_link_level_files(CpuState& c) {
  static constexpr recomp::Routine self = L::receive_link_level_files;
  recomp::function_entry(c, self);
  const auto at = [](u32 n) { return return_point(self, n); };
  recomp::push_all_registers(c);
  c.eax = 2;
  GUEST_CALL(c, L::show_level_loading_screen, at(1));
  recomp::pop_all_registers(c);

  // Block 0: the level's record, received as level 0's.
  c.edi = L::level_records;
  GUEST_CALL(c, L::receive_link_block, at(2));
  if (!write_level_zero_record(c, self, L::level_records, rd32(c, L::link_block_header + 4), 3)) return;
  GUEST_CALL(c, L::load_level_data, at(6));

  u32 site = 7;
  for (const TableBlock& b : table_blocks) {
    if (!receive_and_write(c, self, b.address, b.name, site)) return;
    site += 4;
  }
  GUEST_CALL(c, L::call_picture_routine, at(19));
  if (!receive_and_write(c, self, get(c, L::memory_block_address), L::map_file_name, 20)) return;
  GUEST_CALL(c, L::release_memory_block, at(24));
  if (!receive_and_write(c, self, L::region_table, L::region_file_name, 25)) return;
  recomp::guest_return(c);
}

void send_link_block(CpuState& c) {
  constexpr recomp::Routine self = L::send_link_block;
  recomp::function_entry(c, self);
  push32(c, c.esi);
  push32(c, c.ecx);
  GUEST_CALL(c, L::crc16_block, return_point(self, 1));
  const u32 length = rd32(c, c.esp);
  recomp::wr32(c, L::link_block_header, c.edx);
  recomp::wr32(c, L::link_block_header + 4, length);
  recomp::wr32(c, L::link_block_header + 8, c.ebp);
  c.esi = L::link_block_header;
  c.ecx = header_size;
  GUEST_CALL(c, L::transfer_link_block, return_point(self, 2));
  c.ecx = pop32(c);
  c.esi = pop32(c);
  c.ecx = (c.ecx + 7) & ~7u;
  GUEST_CALL(c, L::transfer_link_block, return_point(self, 3));
  recomp::guest_return(c);
}

void transfer_link_block(CpuState& c) {
  static constexpr recomp::Routine self = L::transfer_link_block;
  recomp::function_entry(c, self);
  put(c, L::link_transfer_length, c.ecx);
  put(c, L::link_transfer_address, c.esi);
  for (bool done = false; !done;) {
    c.ecx = get(c, L::link_transfer_length);
    c.esi = get(c, L::link_transfer_address);
    if (static_cast<i8>(get(c, L::link_mode)) >= network_link_mode) {
      GUEST_CALL(c, L::send_block_in_pieces, return_point(self, 1));
    } else {
      GUEST_CALL(c, L::send_block_in_packed_pieces, return_point(self, 2));
    }
    // The block's done message; without it, the whole block again.
    for (u32 countdown = resend_countdown;; recomp::service_check(c)) {
      if (--countdown == 0) {
        recomp::service_check(c);
        break;
      }
      if (!serve_wait(c, self, 3, true)) return;
      c.esi = L::link_block_done_message;
      GUEST_CALL(c, L::poll_link_messages, return_point(self, 5));
      if (c.cf) {
        done = true;
        break;
      }
    }
  }
  c.esi = L::link_block_done_message;
  GUEST_CALL(c, L::reset_link_message_buffers, return_point(self, 6));
  c.cf = 0;
  recomp::guest_return(c);
}

void send_block_in_pieces(CpuState& c) {
  static constexpr PieceForm form{L::send_block_in_pieces, 100, 4, L::link_send_message};
  send_block_in_form(c, form);
}

void send_block_in_packed_pieces(CpuState& c) {
  static constexpr PieceForm form{L::send_block_in_packed_pieces, 24, 3, L::send_packed_link_message};
  send_block_in_form(c, form);
}

void send_packed_link_message(CpuState& c) {
  constexpr recomp::Routine self = L::send_packed_link_message;
  recomp::function_entry(c, self);
  const u32 groups = c.ecx >> 3;
  u32 in = c.esi;
  u32 out = L::packed_message_buffer;
  for (u32 g = 0; g < groups; ++g) {
    u8 flags = 0;
    for (u32 k = 0; k < 8; ++k) {
      const u8 b = recomp::rd8(c, in + k);
      if (b & 0x80) flags |= static_cast<u8>(0x80 >> k);
      recomp::wr8(c, out + k, b & 0x7F);
    }
    recomp::wr8(c, out + 8, flags >> 4);
    recomp::wr8(c, out + 9, flags & 0x0F);
    in += 8;
    out += 10;
    recomp::service_check(c);
  }
  c.esi = L::packed_message_buffer;
  c.ecx = groups * 10;
  GUEST_CALL(c, L::link_send_message, return_point(self, 1));
  recomp::guest_return(c);
}

void show_link_transfer_progress(CpuState& c) {
  constexpr recomp::Routine self = L::show_link_transfer_progress;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 length = get(c, L::link_block_length);
  if (length != header_size) {
    c.eax = get(c, L::link_bytes_to_send) * full_percentage;
    c.edx = 0;
    recomp::divide_u32(c, length);
    c.eax = full_percentage - c.eax;
    c.ebx = c.eax;
    GUEST_CALL(c, L::draw_link_progress_panel, return_point(self, 1));
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

void draw_link_progress_panel(CpuState& c) {
  constexpr recomp::Routine self = L::draw_link_progress_panel;
  recomp::function_entry(c, self);
  const u32 percentage = c.eax > full_percentage ? full_percentage : c.eax;
  put(c, L::link_progress_percentage, percentage);

  const u32 image = L::link_progress_panel_image;
  recomp::wr8(c, image, panel_rows);
  recomp::wr8(c, image + 1, panel_width_units);
  const u32 pixels = image_pixels(image, panel_rows);
  for (u32 k = 0; k < panel_picture_dwords; ++k)
    recomp::wr32(c, pixels + 4 * k, rd32(c, L::link_progress_picture + 4 * k));
  for (u32 column = 0; column < percentage; ++column) {
    for (u32 row = 0; row < bar_rows; ++row)
      recomp::wr8(c, pixels + (bar_top + row) * panel_row_bytes + bar_left + column, bar_colour);
    recomp::service_check(c);
  }

  // The pixels go into the image's plane groups before it is drawn.
  const u16 current_image = get(c, L::image_load_number);
  put(c, L::image_load_number, panel_image_number);
  recomp::wr8(c, L::image_prepared_flags + panel_image_number, 1);
  c.esi = image;
  GUEST_CALL(c, L::show_link_status_win, return_point(self, 1));
  recomp::set_ax(c, panel_x);
  recomp::set_bx(c, panel_y);
  recomp::set_cx(c, panel_image_number);
  CALL_SLOT(L, c, slot::draw_image, return_point(self, 2));
  put(c, L::image_load_number, current_image);
  recomp::guest_return(c);
}

}  // namespace kolv
