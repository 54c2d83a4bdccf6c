// The message area (the shown message and the input line with its cursor),
// its clicks, and the player-button row of a linked game.
#include "data_files/common.h"
#include "data_files/messages.h"

#include <algorithm>

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;

// Screen positions, low resolution / high resolution.
struct Geometry {
  // message_right does double duty: it ends the message body and starts the close zone, which runs
  // on to close_right; both zones share message_y and bottom.
  u32 message_x, message_y, input_x, input_y, message_right, close_right, bottom;
};
// In low resolution the body covers x 64 to 228 and the close zone 228 to 244, both on y 64 to 78.
constexpr Geometry low_geometry{64, 64, 56, 186, 228, 244, 78};
constexpr Geometry high_geometry{192, 128, 112, 377, 356, 372, 142};

// The flag is read on each call, so callers pick up a change of resolution without any cached
// state.
template <class L>
const Geometry& geometry(CpuState& c) {
  return get(c, L::high_resolution_flag) != 0 ? high_geometry : low_geometry;
}

// Draws image `image` at (x, y) through the active driver's first slot.
template <class L>
[[nodiscard]] bool draw_image(CpuState& c, recomp::Routine caller, u32 call_site, u32 image, u32 x, u32 y) {
  // The driver slot takes the image in ECX and the position in EAX and EBX. A false result makes
  // the callers return at once, without restoring registers or the view height.
  c.ecx = image;
  c.eax = x;
  c.ebx = y;
  return recomp::call_guest_indirect(c, rd32(c, L::render_driver_table), recomp::return_point(caller, call_site));
}

// Loads the text routine's registers: ESI the text, EAX and EBX the position, ECX the font, EDX
// the width. None is saved here, so callers keep what they still need.
template <class L>
[[nodiscard]] bool draw_text(CpuState& c, recomp::Routine routine, recomp::Routine caller, u32 call_site, u32 text,
                             u32 x, u32 y, u32 font, u32 width) {
  c.esi = text;
  c.eax = x, c.ebx = y;
  c.ecx = font, c.edx = width;
  return recomp::call_guest(c, routine, recomp::return_point(caller, call_site));
}

// The routine of player `player` with every register saved; it gets
// EAX = x, EBX = y, ECX = the player.
template <class L>
[[nodiscard]] bool call_player_routine(CpuState& c, recomp::Routine caller, u32 call_site, u32 player, u32 x, u32 y) {
  recomp::push_all_registers(c);
  c.eax = x, c.ebx = y, c.ecx = player;
  // The table holds one 4-byte routine address per player, so player 2 is found at +8. When the
  // call does not go on, the saved registers stay on the guest stack.
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, rd32(c, L::player_routine_table + 4 * player),
                                             recomp::return_point(caller, call_site)),
                 false);
  recomp::pop_all_registers(c);
  return true;
}

// The player's label at (x + 3, y + 3), cut below the line: the view's
// bottom becomes the label's baseline + 12 (+ 4 and 3 higher with the
// alternate glyph set). Every register kept.
template <class L>
[[nodiscard]] bool draw_label(CpuState& c, recomp::Routine caller, u32 call_site, u32 player, u32 x, u32 y) {
  // With y = 64 the ordinary glyphs are drawn at 67 under a bottom of 79; the alternate set is
  // drawn at 64 under a bottom of 83.
  recomp::push_all_registers(c);
  x += 3, y += 3;
  // The changed view height is left in place on return. draw_message_line saves the old value
  // beforehand and writes it back at its end.
  put(c, L::view_height, y + 12);
  if (get(c, L::font_variant_flag) != 0) {
    put(c, L::view_height, get(c, L::view_height) + 4);
    y -= 3;
  }
  GUEST_GO_ON_OR(draw_text<L>(c, L::draw_string, caller, call_site, rd32(c, L::player_label_table + 4 * player), x, y,
                              L::label_font, 128),
                 false);
  recomp::pop_all_registers(c);
  return true;
}

// The row's geometry for the player count N and the resolution: the
// position list and one of the width tables.
template <class L>
u32 button_positions(CpuState& c, u32 players) {
  const bool high = get(c, L::high_resolution_flag) != 0;
  // The table entry is itself an address: for 3 players the dword at +12 leads to a list of 16-bit
  // x positions, which both users walk in steps of 2.
  return rd32(c, (high ? L::button_positions_high : L::button_positions_low) + 4 * players);
}

// High-resolution row positions are written for a 400-line screen and moved down by the extra
// lines. With 480 lines the offset is 80, so a y of 378 becomes 458. Low resolution uses no
// offset.
template <class L>
void set_button_row_offset(CpuState& c) {
  put(c, L::button_row_offset, get(c, L::high_resolution_flag) != 0 ? get(c, L::screen_height) - 400 : 0u);
}

// The number of buttons: the player count, never more than the players a
// label exists for.
template <class L>
u32 button_count(CpuState& c) {
  return std::min<u32>(get(c, L::player_count), 4);
}

// Shared body of the click handlers. It walks the buttons until one contains the pointer, then
// passes that button's index on in CL as a player number. Carry is cleared for a miss; after a hit
// it is whatever the called routine leaves, as nothing here sets it.
template <class L>
void player_button_click(CpuState& c, recomp::Routine self, bool to_recipient_selection) {
  // The row takes clicks only in a linked game with no message being composed, the same condition
  // under which draw_player_button_labels draws it.
  if (get(c, L::linked_game_flag) == 0 || get(c, L::message_compose_flag) != 0) {
    c.cf = 0;
    return recomp::guest_return(c);
  }
  set_button_row_offset<L>(c);
  const bool high = get(c, L::high_resolution_flag) != 0;
  const u32 players = get(c, L::player_count);
  c.edi = button_positions<L>(c, players);
  // All buttons of a row share one width, a byte chosen by the player count. It is kept in
  // camera_view_width, whose former value is lost.
  put(c, L::camera_view_width, rd8(c, (high ? L::button_hit_widths_high : L::button_hit_widths_low) + players));
  put(c, L::player_button_hit_index, 0);
  const u32 offset = get(c, L::button_row_offset);
  bool hit = false;
  // ECX counts the remaining buttons down while player_button_hit_index counts up and EDI steps
  // through the positions. The rectangle test needs these registers for its own arguments, hence
  // the save and restore in each pass.
  for (c.ecx = button_count<L>(c); c.ecx != 0; --c.ecx) {
    recomp::push_all_registers(c);
    const u32 x = rd16(c, c.edi), width = get(c, L::camera_view_width);
    // A low-resolution button at x = 10 with width 50 is tested as 18 to 68 on y 189 to 199. High
    // resolution moves the left edge by 16 instead of 8 and adds the row offset to y.
    c.eax = x + (high ? 16 : 8);
    c.ecx = c.eax + width;
    c.ebx = high ? 378 + offset : 189;
    c.edx = high ? 398 + offset : 199;
    c.esi = get(c, L::pointer_x);
    c.edi = get(c, L::pointer_y);
    GUEST_CALL(c, L::point_in_rectangle, recomp::return_point(self, 1));
    hit = c.cf != 0;
    recomp::pop_all_registers(c);
    // Leaving before the increment keeps the index on the button that was hit.
    if (hit) break;
    put(c, L::player_button_hit_index, get(c, L::player_button_hit_index) + 1);
    c.edi += 2;
    recomp::service_check(c);
  }
  if (!hit) {
    c.cf = 0;
    return recomp::guest_return(c);
  }
  recomp::set_cl(c, get(c, L::player_button_hit_index));
  // The Windows routine is named directly because only the Windows recipient handler passes true;
  // the DOS handler passes false and never takes this branch.
  if (to_recipient_selection) {
    // The local player's own button steps back through the received messages, while another
    // player's button starts a message to that player.
    GUEST_CALL(c, Win::select_alliance_side, recomp::return_point(self, 2));
  } else if (recomp::cl(c) == get(c, L::local_player_side)) {
    GUEST_CALL(c, L::show_previous_message, recomp::return_point(self, 3));
  } else {
    GUEST_CALL(c, L::begin_message_to_player, recomp::return_point(self, 4));
  }
  recomp::guest_return(c);
}

}  // namespace

// Draws the input line first and then the current message, both through draw_message_line, where
// EBP tells them apart: 1 for the input line, 0 for a message. Each call also uses up one count of
// the display timer.
template <class L>
void draw_message_area(CpuState& c) {
  recomp::function_entry(c, L::draw_message_area);
  auto at = [](u32 call_site) { return recomp::return_point(L::draw_message_area, call_site); };
  const Geometry& g = geometry<L>(c);
  const bool high = get(c, L::high_resolution_flag) != 0;
  // The whole dword is saved and later written back, because the drawing below sets other heights.
  const u32 saved_height = rd32(c, L::view_height.address);
  put(c, L::view_height, high ? static_cast<u16>(get(c, L::screen_height)) : 200);

  // The input line while a message is composed.
  const u32 input = L::message_input_line;
  // A first word of 0xFFFF marks the record as free, so there is no input line to draw.
  if (rd16(c, input) != 0xFFFF) {
    c.edi = input;
    c.eax = g.input_x;
    // button_row_offset is read as stored, not recomputed here. With an offset of 80 the
    // high-resolution line lies at 377 + 80 = 457.
    c.ebx = g.input_y + (high ? get(c, L::button_row_offset) : 0);
    c.edx = 0;
    c.ebp = 1;
    c.ecx = rd8(c, input + 8);
    c.esi = rd32(c, input + 4);
    if (high) put(c, L::font_variant_flag, 1);
    if (const u8 composing = get(c, L::message_compose_flag); composing != 0) {
      bool draw = true;
      if constexpr (!L::is_dos) {
        // With bit 0x80 set, the recipient routine runs first, and carry set on its return
        // suppresses the ordinary input line.
        if (composing & 0x80) {
          GUEST_CALL(c, Win::compose_recipient_line, at(1));
          draw = !c.cf;
        }
      }
      if (draw) GUEST_CALL(c, L::draw_message_line, at(2));
    }
    // Cleared even when nothing was drawn, so the message below uses the ordinary glyph set and
    // not the input line's.
    put(c, L::font_variant_flag, 0);
  }

  // The current message while its timer runs.
  if (const u32 timer = get(c, L::message_display_timer); timer != 0) {
    // The timer counts calls, not time. A timer of 1 is stored as 0 but the message is still drawn
    // in this call; the next call draws none.
    put(c, L::message_display_timer, timer - 1);
    // Only the low byte of the index is used; index 2 gives the record at +146.
    c.edi = L::screen_message_table + (get(c, L::current_message_index) & 0xFF) * message_record_size;
    c.eax = g.message_x;
    c.ebx = g.message_y;
    c.ecx = rd8(c, c.edi + 8);
    c.esi = rd32(c, c.edi + 4);
    c.ebp = 0;
    if (rd16(c, c.edi) != 0xFFFF) GUEST_CALL(c, L::draw_message_line, at(3));
  }
  wr32(c, L::view_height.address, saved_height);
  recomp::guest_return(c);
}

// Draws one line from its parts: background, sender, text, cursor and recipients. ECX, EDX, ESI,
// EDI and EBP are given back unchanged, while AX and BX return the position as moved during
// drawing. An early return after a failed call skips these restores.
template <class L>
void draw_message_line(CpuState& c) {
  recomp::function_entry(c, L::draw_message_line);
  auto at = [](u32 call_site) { return recomp::return_point(L::draw_message_line, call_site); };
  const u32 ecx = c.ecx, edx = c.edx, esi = c.esi, edi = c.edi, ebp = c.ebp;
  u32 x = c.eax, y = c.ebx;
  const u8 sender = recomp::cl(c);
  const u32 text = c.esi;
  const bool input_line = c.ebp == 1;
  const u32 saved_height = rd32(c, L::view_height.address);
  if constexpr (!L::is_dos) put(c, L::text_pen_x, 0);
  // Windows: senders 0x80-0xFE carry a set of recipients instead.
  const bool recipients = !L::is_dos && sender >= 0x80 && sender != 0xFF;

  // Only a shown message has a background, in three pieces at x, x + 104 and x + 164. The last
  // piece starts at message_right in both resolutions (64 + 164 = 228, 192 + 164 = 356), so it
  // covers the close zone.
  if (!input_line) {
    for (u32 part = 0; part < 3; ++part)
      if (!draw_image<L>(c, L::draw_message_line, 1 + part, L::message_background_image + part,
                         x + (part == 0 ? 0 : part == 1 ? 104 : 164), y))
        return;
  }
  if constexpr (L::is_dos) {
    // Sender 0xFF stands for no player, so neither the player routine nor the label table is
    // indexed with it.
    if (sender != 0xFF) {
      if (!call_player_routine<L>(c, L::draw_message_line, 4, sender, x, y)) return;
      if (!draw_label<L>(c, L::draw_message_line, 5, sender, x, y)) return;
    }
  } else {
    if (sender < 0x80) {
      // draw_player_label puts a separator before the name when this flag is 1 and sets it itself
      // afterwards, so it must be cleared before the first name.
      put(c, L::label_separator_flag, 0);
      c.eax = x, c.ebx = y, c.ecx = sender;
      GUEST_CALL(c, Win::draw_player_label, at(4));
    }
  }

  const bool alternate = get(c, L::font_variant_flag) != 0;
  if (!alternate) {
    // A recipient set has no name in front, so its text starts at x + 4. With a single sender the
    // text starts at x + 39, behind the separator image.
    if (recipients) {
      if (!draw_text<L>(c, L::draw_string, L::draw_message_line, 6, text, x + 4, y + 3, L::message_font, 128)) return;
    } else {
      if (!draw_image<L>(c, L::draw_message_line, 7, L::message_separator_image, x + 35, y + 3)) return;
      put(c, L::font_variant_flag, 0);
      if (!draw_text<L>(c, L::draw_string, L::draw_message_line, 8, text, x + 39, y + 3, L::message_font, 128))
        return;
    }
  } else {
    // These changes of x and y also hold for the cursor and the returned position. An input line
    // at (112, 457) puts its separator at (182, 456) and its text at (190, 456).
    y -= 1;
    if (!recipients) {
      x += 70;
      if (!draw_image<L>(c, L::draw_message_line, 9, L::input_separator_image, x, y)) return;
    }
    if (!draw_text<L>(c, L::draw_string, L::draw_message_line, 10, text, x + 8, y, L::message_font, 256)) return;
  }

  // The cursor blinks by being drawn only when the low two bits of the tick counter are zero, one
  // tick in four.
  if (!recipients && input_line && (get(c, L::game_tick_counter) & 3) == 0) {
    recomp::push_all_registers(c);
    const bool empty = rd8(c, text) == 0;
    // With text present the cursor stands at the pen position left by the text. An empty line uses
    // the fixed text start instead.
    u32 cursor = empty ? x + 39 : get(c, L::text_pen_x);
    if (!alternate) {
      if (!draw_image<L>(c, L::draw_message_line, 11, L::cursor_image, cursor, y + 3)) return;
    } else {
      // x already includes the 70 added above, so x + 39 would be too far right; taking off 32
      // gives x + 7, just before the text start at x + 8.
      if (empty) cursor -= 32;
      // The alternate glyph set gets a cursor of two images, one 8 lines below the other.
      if (!draw_image<L>(c, L::draw_message_line, 12, L::cursor_image, cursor, y + 2)) return;
      if (!draw_image<L>(c, L::draw_message_line, 13, L::cursor_image, cursor, y + 10)) return;
    }
    recomp::pop_all_registers(c);
  }

  // The low four bits name the recipients: 0x85 lists players 0 and 2. With all four set, 0x8F, no
  // names are listed.
  if (recipients && sender != 0x8F) {
    put(c, L::label_separator_flag, 0);
    for (u32 k = 0; k < 4; ++k) {
      if (!(sender & (1u << k))) continue;
      // The names follow the text, each starting where the pen stopped.
      c.eax = get(c, L::text_pen_x);
      c.ebx = get(c, L::text_pen_y);
      // The ordinary text was drawn 3 lines below the line's top, and draw_label adds 3 again, so
      // the 3 is taken off first. With the alternate set draw_label cancels its own 3.
      if (!alternate) recomp::set_bx(c, recomp::bx(c) - 3);
      c.ecx = k;
      GUEST_CALL(c, Win::draw_player_label, at(14));
      recomp::service_check(c);
    }
  }
  wr32(c, L::view_height.address, saved_height);
  // Only the low halves are replaced; the upper halves of EAX and EBX stay as the calls left them.
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  c.ecx = ecx, c.edx = edx, c.esi = esi, c.edi = edi, c.ebp = ebp;
  recomp::guest_return(c);
}

// Draws one name of a list: a separator if a name came before, then the player's routine and the
// label. It takes 16-bit positions in AX and BX and the player in CL, and leaves the view height
// as draw_label set it.
void draw_player_label(CpuState& c) {
  using L = Win;
  recomp::function_entry(c, L::draw_player_label);
  u32 x = recomp::ax(c);
  const u32 y = recomp::bx(c), player = recomp::cl(c);
  const u32 eax = c.eax;
  recomp::push_all_registers(c);
  bool separated = false;
  if (get(c, L::label_separator_flag) == 1) {
    const bool alternate = get(c, L::font_variant_flag) != 0;
    // The separator is placed on the same row as the label that follows: y + 3 for ordinary
    // glyphs, y for the alternate set.
    if (!draw_text<L>(c, L::draw_string, L::draw_player_label, 1, L::recipient_separator_text, x,
                      alternate ? y : y + 3, L::message_font, 128))
      return;
    x = get(c, L::text_pen_x);
    separated = true;
  }
  if (!call_player_routine<L>(c, L::draw_player_label, 2, player, x, y)) return;
  if (!draw_label<L>(c, L::draw_player_label, 3, player, x, y)) return;
  // The next call will therefore draw a separator, until a caller clears the flag to begin a new
  // list.
  put(c, L::label_separator_flag, 1);
  recomp::pop_all_registers(c);
  // The restored EAX holds the incoming x. After a separator its low half is replaced by the moved
  // x, which has to happen after the registers are popped.
  c.eax = separated ? (eax & 0xFFFF0000u) | (x & 0xFFFF) : eax;
  recomp::guest_return(c);
}

// Carry set tells the caller that the click was used. A click on the body hides the message and
// starts a reply to its sender; one on the close zone only hides it.
template <class L>
void handle_message_area_click(CpuState& c) {
  recomp::function_entry(c, L::handle_message_area_click);
  if (get(c, L::linked_game_flag) == 0 || get(c, L::message_display_timer) == 0) {
    c.cf = 0;
    return recomp::guest_return(c);
  }
  // The count covers the five message slots but not the input line. Its result in EAX must be
  // tested before the registers are saved and reused.
  GUEST_CALL(c, L::count_screen_messages, recomp::return_point(L::handle_message_area_click, 1));
  if (c.eax == 0) {
    c.cf = 0;
    return recomp::guest_return(c);
  }
  recomp::push_all_registers(c);
  put(c, L::message_click_x, get(c, L::pointer_x));
  put(c, L::message_click_y, get(c, L::pointer_y));
  const Geometry& g = geometry<L>(c);
  // The lambda's own result only says whether to go on; whether the point lies inside is in carry.
  auto test = [&](u32 left, u32 right, u32 call_site) {
    c.eax = left, c.ebx = g.message_y, c.ecx = right, c.edx = g.bottom;
    c.esi = get(c, L::message_click_x), c.edi = get(c, L::message_click_y);
    return recomp::call_guest(c, L::point_in_rectangle, recomp::return_point(L::handle_message_area_click, call_site));
  };
  if (!test(g.message_x, g.message_right, 2)) return;
  if (c.cf) {
    put(c, L::message_display_timer, 0);
    c.edi = L::screen_message_table + get(c, L::current_message_index) * message_record_size;
    // The sender byte goes to begin_message_to_player in CL, just as a player number does from the
    // button row.
    recomp::set_cl(c, rd8(c, c.edi + 8));
    GUEST_CALL(c, L::begin_message_to_player, recomp::return_point(L::handle_message_area_click, 3));
    recomp::pop_all_registers(c);
    // Carry is set last, since the call above may have changed it.
    c.cf = 1;
    return recomp::guest_return(c);
  }
  if (!test(g.message_right, g.close_right, 4)) return;
  const u8 taken = c.cf;
  if (taken) put(c, L::message_display_timer, 0);
  recomp::pop_all_registers(c);
  c.cf = taken;
  recomp::guest_return(c);
}

void handle_player_button_click_dos(CpuState& c) {
  recomp::function_entry(c, Dos::handle_player_button_click);
  player_button_click<Dos>(c, Dos::handle_player_button_click, false);
}

// The flag is stored before any test, so it records which handler ran last, even when the click
// misses.
void handle_player_button_click_win(CpuState& c) {
  recomp::function_entry(c, Win::handle_player_button_click);
  put(c, Win::player_button_entry_flag, 1);
  player_button_click<Win>(c, Win::handle_player_button_click, false);
}

void handle_player_button_click_for_recipient(CpuState& c) {
  recomp::function_entry(c, Win::handle_player_button_click_for_recipient);
  put(c, Win::player_button_entry_flag, 0);
  player_button_click<Win>(c, Win::handle_player_button_click_for_recipient, true);
}

// Walks the same position list as player_button_click, so drawn labels and clickable areas stay in
// step. Label n stands over button n because both lists advance together.
template <class L>
void draw_player_button_labels(CpuState& c) {
  recomp::function_entry(c, L::draw_player_button_labels);
  if (get(c, L::linked_game_flag) == 0 || get(c, L::message_compose_flag) != 0) return recomp::guest_return(c);
  set_button_row_offset<L>(c);
  const bool high = get(c, L::high_resolution_flag) != 0;
  const u32 saved_height = rd32(c, L::view_height.address);
  // The lower limit is 198 in low resolution and 4 lines above the screen's end in high
  // resolution, 476 of 480.
  put(c, L::view_height, high ? get(c, L::screen_height) - 4 : 198u);
  const u32 players = get(c, L::player_count);
  c.edi = button_positions<L>(c, players);
  c.esi = L::player_label_table;
  put(c, L::camera_view_width, rd8(c, (high ? L::button_label_widths_high : L::button_label_widths_low) + players));
  for (u32 k = button_count<L>(c); k != 0; --k) {
    const u32 x = rd16(c, c.edi) + (high ? 22 : 11);
    const u32 y = high ? 379 + get(c, L::button_row_offset) : 189;
    if (high) put(c, L::font_variant_flag, 1);
    // Both list addresses are kept in locals because the text routine's arguments overwrite ESI,
    // and the call may change other registers.
    const u32 labels = c.esi, positions = c.edi;
    if (!draw_text<L>(c, L::draw_capitals_string, L::draw_player_button_labels, 1, rd32(c, labels), x, y,
                      L::button_label_font, get(c, L::camera_view_width)))
      return;
    put(c, L::font_variant_flag, 0);
    c.edi = positions + 2;
    c.esi = labels + 4;
    recomp::service_check(c);
  }
  wr32(c, L::view_height.address, saved_height);
  recomp::guest_return(c);
}

// Draws a button and, in a linked game with a player assigned (byte other than 0xFF), that
// player's routine and label on top. ECX comes back holding the final image number, not the one
// passed in.
template <class L>
void draw_player_panel_button(CpuState& c) {
  recomp::function_entry(c, L::draw_player_panel_button);
  const bool named = get(c, L::linked_game_flag) != 0 && get(c, L::panel_player_byte) != 0xFF;
  if (named)
    recomp::set_cx(c, recomp::cx(c) + L::panel_button_player_images);
  else
    c.ecx += L::panel_button_images;
  const u32 x = c.eax, y = c.ebx, image = c.ecx;
  GUEST_CALL_INDIRECT(c, rd32(c, L::render_driver_table), recomp::return_point(L::draw_player_panel_button, 1));
  // The driver may change the registers, so the position is set again before it is saved and used
  // for the label.
  c.eax = x, c.ebx = y;
  recomp::push_all_registers(c);
  if (named) {
    const u32 player = get(c, L::panel_player_byte);
    if (!call_player_routine<L>(c, L::draw_player_panel_button, 2, player, x, y)) return;
    // call_player_routine restores the registers, so AX and BX still hold the button's position
    // here.
    if (!draw_text<L>(c, L::draw_string, L::draw_player_panel_button, 3, rd32(c, L::player_label_table + 4 * player),
                      recomp::ax(c) + 22u, recomp::bx(c) + 5u, L::label_font, 128))
      return;
  }
  recomp::pop_all_registers(c);
  c.ecx = image;
  recomp::guest_return(c);
}

// The templates are defined only in a source file, so both builds must be instantiated here for
// callers elsewhere to link.
template void draw_message_area<Dos>(CpuState&);
template void draw_message_area<Win>(CpuState&);
template void draw_message_line<Dos>(CpuState&);
template void draw_message_line<Win>(CpuState&);
template void handle_message_area_click<Dos>(CpuState&);
template void handle_message_area_click<Win>(CpuState&);
template void draw_player_button_labels<Dos>(CpuState&);
template void draw_player_button_labels<Win>(CpuState&);
template void draw_player_panel_button<Dos>(CpuState&);
template void draw_player_panel_button<Win>(CpuState&);

}  // namespace kolv
