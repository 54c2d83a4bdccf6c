// The DOS release's serial port screen: the line speed, the COM port, its
// interrupt line and its I/O address, with their arrows, on the front end's
// set-up screen loop. The Windows release keeps a copy of its drawing from
// the speed row's arrows on, which nothing calls.
#include "display_driver/driver.h"
#include "front_end_screens/screen_loop.h"
#include "front_end_screens/serial_port.h"

namespace kolv {

using recomp::return_point;

namespace {

// The drawing's call sites, in order.
namespace site {
enum : u32 {
  frame = 1,
  speed_highlight = 8,
  port_highlight = 11,
  line_highlight = 14,
  address_highlight = 17,
  cancel = 20,
  accept = 23,
  speed_text = 26,
  line_text = 29,
  port_text = 31,
  address_text = 33,
};
}  // namespace site

struct Image {
  u16 number;
  u16 x, y;
};

// The frame of the screen, always drawn (DOS numbers).
constexpr Image frame_images[] = {{6723, 32, 32}, {6722, 256, 48}, {6658, 197, 60}, {6724, 8, 128},
                                  {6725, 128, 128}, {5790, 160, 120}, {5791, 280, 120}};

// A value row: its name and value highlighted while its look is not 0, and
// the arrow pressed (base + look) for looks 2 and 3.
struct Row {
  u32 button;
  Image name, value;
  u16 arrow_base, arrow_y;
  u32 site;
};
constexpr u16 forward_arrow_x = 280, back_arrow_x = 272;
constexpr Row speed_row{link_button::speed, {6706, 32, 32}, {6710, 256, 48}, 6709, 56, site::speed_highlight};
constexpr Row rows_after_speed[] = {
    {link_button::com_port, {6708, 32, 32}, {6713, 256, 64}, 6712, 72, site::port_highlight},
    {link_button::interrupt_line, {6707, 32, 56}, {6716, 256, 80}, 6715, 96, site::line_highlight},
    {link_button::port_address, {6709, 32, 64}, {6719, 256, 96}, 6718, 112, site::address_highlight},
};

constexpr Image cancel_pointed[] = {{6726, 8, 136}};
constexpr Image cancel_pressed[] = {{6727, 8, 128}, {6728, 128, 128}};
constexpr Image accept_pointed[] = {{5789, 160, 136}};
constexpr Image accept_pressed[] = {{5787, 160, 120}, {5788, 280, 120}};

constexpr u16 text_x = 204;
constexpr u16 speed_text_y = 64, line_text_y = 96, port_text_y = 80, address_text_y = 112;

// 115200 in DX:AX, divided by the UART divisor.
constexpr u16 line_clock_high = 1, line_clock_low = 0xC200;
constexpr u16 speed_digits = 5, skipped_leading_zeros = 4;
constexpr u16 address_digits = 3;
constexpr u8 irq_mask = 15, port_mask = 15;

template <class L>
u8 look_of(CpuState& c, u32 button) {
  return recomp::rd8(c, L::link_button_states + button);
}

template <class L>
[[nodiscard]] bool draw_image(CpuState& c, u32 number, u32 x, u32 y, u32 call) {
  recomp::set_cx(c, number);
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  return call_slot<L>(c, slot::draw_image, return_point(L::draw_serial_port_screen, call));
}

template <class L>
[[nodiscard]] bool draw_images(CpuState& c, std::span<const Image> images, u32 shift, u32 call) {
  for (const Image& i : images) GUEST_GO_ON_OR(draw_image<L>(c, i.number + shift, i.x, i.y, call++), false);
  return true;
}

template <class L>
constexpr u32 row_shift = L::is_dos ? 0 : L::serial_port_row_image_shift;

// The row's name and value; the arrow's image and x are left in CX and AX,
// as the Windows copy's entry finds them.
template <class L>
[[nodiscard]] bool draw_row_highlight(CpuState& c, const Row& row, u8 look) {
  const Image images[] = {row.name, row.value};
  GUEST_GO_ON_OR(draw_images<L>(c, images, row_shift<L>, row.site), false);
  recomp::set_cx(c, row.arrow_base + look + row_shift<L>);
  recomp::set_ax(c, look == look_forward ? forward_arrow_x : back_arrow_x);
  return true;
}

template <class L>
[[nodiscard]] bool draw_arrow(CpuState& c, const Row& row) {
  recomp::set_bx(c, row.arrow_y);
  return call_slot<L>(c, slot::draw_image, return_point(L::draw_serial_port_screen, row.site + 2));
}

template <class L>
[[nodiscard]] bool draw_row(CpuState& c, const Row& row) {
  const u8 look = look_of<L>(c, row.button);
  if (look == 0) return true;
  GUEST_GO_ON_OR(draw_row_highlight<L>(c, row, look), false);
  if (look != look_forward && look != look_back) return true;
  return draw_arrow<L>(c, row);
}

// A button by its press state: pointed at (1), or pressed and counting (2
// and above, 128..255 among them).
template <class L>
[[nodiscard]] bool draw_button(CpuState& c, u8 state, std::span<const Image> pointed, std::span<const Image> pressed,
                               u32 shift, u32 call) {
  if (state == 1) return draw_images<L>(c, pointed, shift, call);
  if (state >= press_state_pressed) return draw_images<L>(c, pressed, shift, call + 1);
  return true;
}

// The text at ESI, plain while the field's look is not 0, else in the
// accent glyphs.
template <class L>
[[nodiscard]] bool draw_field_text(CpuState& c, u32 text, u16 y, u32 button, u32 call) {
  c.esi = text;
  recomp::set_ax(c, text_x);
  recomp::set_bx(c, y);
  const recomp::Routine drawer = look_of<L>(c, button) != 0 ? L::draw_text_plain : L::draw_text_accent;
  return recomp::call_guest(c, drawer, return_point(L::draw_serial_port_screen, call));
}

// The line speed: 115200 / divisor with its leading zeros dropped (one
// digit at least), or the top speed's text for a divisor of 1. A divisor of
// 0, which only a damaged settings file can pick, shows the top speed too.
template <class L>
[[nodiscard]] bool speed_text(CpuState& c, u32& text) {
  const u8 offset = static_cast<u8>(get(c, L::serial_speed_index) * 2);
  const u16 divisor = recomp::rd16(c, L::serial_speed_divisors + offset);
  if (divisor <= 1) {
    text = L::top_speed_text;
    return true;
  }
  recomp::set_dx(c, line_clock_high);
  recomp::set_ax(c, line_clock_low);
  recomp::divide_u16(c, divisor);
  recomp::set_dx(c, recomp::ax(c));
  recomp::set_cx(c, speed_digits);
  GUEST_GO_ON_OR(recomp::call_guest(c, L::format_decimal_16, return_point(L::draw_serial_port_screen, site::speed_text)),
                 false);
  text = L::number_text;
  for (u32 i = 0; i < skipped_leading_zeros && recomp::rd8(c, text) == '0'; ++i) ++text;
  return true;
}

// The interrupt line in one or two decimal digits.
template <class L>
void line_text(CpuState& c) {
  const u8 line = get(c, L::com_port_irq) & irq_mask;
  if (line < 10) {
    recomp::wr8(c, L::port_digits_text, '0' + line);
    recomp::wr8(c, L::port_digits_text + 1, 0);
    return;
  }
  c.eax = line;
  recomp::divide_u8(c, 10);
  recomp::wr8(c, L::port_digits_text, '0' + recomp::al(c));
  recomp::wr8(c, L::port_digits_text + 1, '0' + recomp::ah(c));
  recomp::wr8(c, L::port_digits_text + 2, 0);
}

template <class L>
void port_text(CpuState& c) {
  recomp::wr8(c, L::port_digits_text, '0' + 1 + (get(c, L::com_port_index) & port_mask));
  recomp::wr8(c, L::port_digits_text + 1, 0);
}

// Everything after the speed row's arrow: the other rows, the buttons and
// the four texts. The Windows copy formats the address from DX as it finds
// it (its release keeps no port base).
template <class L>
void draw_from_port_row(CpuState& c) {
  for (const Row& row : rows_after_speed)
    if (!draw_row<L>(c, row)) return;
  const u32 accept_shift = L::is_dos ? 0 : L::serial_port_accept_image_shift;
  if (!draw_button<L>(c, get(c, L::cancel_button_state), cancel_pointed, cancel_pressed, row_shift<L>, site::cancel))
    return;
  if (!draw_button<L>(c, get(c, L::accept_button_state), accept_pointed, accept_pressed, accept_shift, site::accept))
    return;
  u32 text = 0;
  if (!speed_text<L>(c, text)) return;
  if (!draw_field_text<L>(c, text, speed_text_y, link_button::speed, site::speed_text + 1)) return;
  line_text<L>(c);
  if (!draw_field_text<L>(c, L::port_digits_text, line_text_y, link_button::interrupt_line, site::line_text)) return;
  port_text<L>(c);
  if (!draw_field_text<L>(c, L::port_digits_text, port_text_y, link_button::com_port, site::port_text)) return;
  if constexpr (L::is_dos) recomp::set_dx(c, get(c, L::serial_port_base));
  recomp::set_cx(c, address_digits);
  GUEST_CALL(c, L::format_hex_16_a_to_f, return_point(L::draw_serial_port_screen, site::address_text));
  if (!draw_field_text<L>(c, L::number_text, address_text_y, link_button::port_address, site::address_text + 1))
    return;
  recomp::guest_return(c);
}

bool clear_looks_after_drawing(CpuState& c, const FrontEndScreen& s) {
  return recomp::call_guest(c, Dos::clear_link_button_states, return_point(s.self, screen_site::first_own));
}

constexpr u32 cleared_at_start[] = {Dos::cancel_button_state.address, Dos::accept_button_state.address};
constexpr ScreenExitTest exits[] = {ScreenExitTest::escape, ScreenExitTest::quit_keys, ScreenExitTest::cancel_button,
                                    ScreenExitTest::accept_button};

}  // namespace

template <>
void draw_serial_port_screen<Dos>(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::draw_serial_port_screen);
  if (!draw_images<L>(c, frame_images, 0, site::frame)) return;
  if (!draw_row<L>(c, speed_row)) return;
  draw_from_port_row<L>(c);
}

template <>
void draw_serial_port_screen<Win>(CpuState& c) {
  using L = Win;
  recomp::function_entry(c, L::draw_serial_port_screen);
  if (!draw_arrow<L>(c, speed_row)) return;
  draw_from_port_row<L>(c);
}

void save_serial_port_settings(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::save_serial_port_settings);
  recomp::wr8(c, L::modem_settings_snapshot, get(c, L::serial_speed_index));
  recomp::set_ax(c, recomp::rd16(c, L::com_port_index.address));
  recomp::wr8(c, L::modem_settings_snapshot + 1, recomp::al(c));
  recomp::set_al(c, get(c, L::com_port_irq));
  recomp::wr8(c, L::modem_settings_snapshot + 2, recomp::al(c));
  recomp::guest_return(c);
}

// The saved line comes back unless a device now holds it; then the first
// free line counting from 2 (2..15, 0, 1), round and round until one is
// free (the table marks only the lines that other devices hold).
void restore_serial_port_settings(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::restore_serial_port_settings);
  put(c, L::serial_speed_index, recomp::rd8(c, L::modem_settings_snapshot));
  recomp::wr16(c, L::com_port_index.address, recomp::rd8(c, L::modem_settings_snapshot + 1));
  u8 line = recomp::rd8(c, L::modem_settings_snapshot + 2);
  if (recomp::rd8(c, L::irq_claimed_table + line) != irq_line_claimed) {
    put(c, L::com_port_irq, line);
  } else {
    line = 1;
    put(c, L::com_port_irq, line);
    for (;;) {
      line = static_cast<u8>(line + 1);
      if (line == irq_lines) line = 0;
      put(c, L::com_port_irq, line);
      if (recomp::rd8(c, L::irq_claimed_table + line) != irq_line_claimed) break;
      recomp::service_check(c);
    }
  }
  recomp::set_al(c, line);
  recomp::guest_return(c);
}

void run_serial_port_screen(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::run_serial_port_screen);
  static const FrontEndScreen screen{.self = L::run_serial_port_screen,
                                     .picture_name = L::serial_port_picture_name,
                                     .hotspot_list = L::serial_port_hotspots,
                                     .save = L::save_serial_port_settings,
                                     .restore = L::restore_serial_port_settings,
                                     .draw = L::draw_serial_port_screen,
                                     .cleared_bytes = cleared_at_start,
                                     .exit_tests = exits,
                                     .advances_blink_counter = true,
                                     .after_draw = &clear_looks_after_drawing,
                                     .after_failed_exits = nullptr};
  run_front_end_screen(c, screen);
}

}  // namespace kolv
