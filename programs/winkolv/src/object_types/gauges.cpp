// The panel's measured values: the structure's level gauge with its
// percentage, the production progress bar and the remaining production time.
#include "object_types/gauges.h"

#include "object_types/panel_drawing.h"
#include "object_types/panel_images.h"
#include "object_types/type_records.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

// Turns a structure's level and production work into a percentage, a partly covered bar and a
// minutes and seconds text. The three panel routines take the corner in EAX and EBX and the
// structure in EBP, and put them back before returning because the panel draws its elements one
// after another on the same registers. Times travel through the shared time_minutes and
// time_seconds, which must be stored before draw_time_text or its small-font twin runs. Divisions
// go through divide, which overwrites EAX and EDX.
constexpr u32 gauge_colour = 121;
constexpr u8 percent_sign = 37;
constexpr u8 colon = 58;
constexpr u32 work_factor = 221;
constexpr u32 bar_rows = 37;
constexpr u32 time_divisor = 17;
constexpr u32 most_minutes = 9;

namespace Structure {
inline constexpr u32 full_level = 26;
inline constexpr u32 level = 28;
inline constexpr u32 work_left = 34;
}  // namespace Structure

// EAX = dividend / divisor through the processor's DIV (EDX cleared first).
u32 divide(CpuState& c, u32 dividend, u32 divisor) {
  c.eax = dividend;
  c.edx = 0;
  // The remainder stays in EDX, where draw_remaining_time picks it up as the seconds.
  recomp::divide_u32(c, divisor);
  return c.eax;
}

// The total work of type `t`: its part sum times 221, over the build-time
// divisor. Whether the routine goes on.
template <class L>
[[nodiscard]] bool total_work(CpuState& c, u32 return_address, u8 t, u32& work) {
  c.eax = type_record_address<L>(c, t);
  GUEST_CALL_OR(c, L::scan_record28_table, return_address, false);
  // The scan leaves the part sum in EAX. A sum of 40 with a divisor of 10 gives 40 * 221 / 10 =
  // 884.
  work = divide(c, c.eax * work_factor, get(c, L::build_time_divisor));
  return true;
}

template <class L>
[[nodiscard]] bool draw_font_text(CpuState& c, u32 return_address, u32 text, u32 x, u32 y) {
  c.esi = text;
  c.eax = x;
  c.ebx = y;
  GUEST_CALL_OR(c, L::draw_panel_font_string, return_address, false);
  return true;
}

// Stores `seconds` as minutes and seconds and draws them.
template <class L>
[[nodiscard]] bool draw_remaining_time(CpuState& c, u32 return_address, u32 seconds, u32 x, u32 y) {
  put(c, L::time_minutes, divide(c, seconds, 60));
  // Must follow the division directly, while EDX still holds its remainder: 125 seconds become 2
  // minutes and 5 seconds, shown as 2:05.
  put(c, L::time_seconds, c.edx);
  c.eax = x + 92;
  c.ebx = y + 35;
  GUEST_CALL_OR(c, L::draw_time_text, return_address, false);
  return true;
}

// Builds the text as one minute digit, a colon, two second digits and a closing zero, then draws
// it in the given font. Of the registers it uses, only ECX is put back, so callers restore the
// corner themselves.
template <class L>
void draw_time_text_in(CpuState& c, recomp::Routine self, recomp::Routine font) {
  recomp::function_entry(c, self);
  const u32 x = c.eax, y = c.ebx, ecx = c.ecx;
  u32 minutes = get(c, L::time_minutes);
  // There is room for one minute digit, so 12:34 is shown as 9:59. The stored seconds are
  // overwritten, but the stored minutes keep their value.
  if (minutes >= 10) {
    minutes = most_minutes;
    put(c, L::time_seconds, 59);
  }
  recomp::set_dx(c, minutes);
  recomp::set_cx(c, 1);
  GUEST_CALL(c, L::format_decimal_16, return_point(self, 1));
  // The digit is copied out at once because the seconds are formatted into the same number_text.
  wr8(c, L::time_text_buffer, rd8(c, L::number_text));
  wr8(c, L::time_text_buffer + 1, colon);
  recomp::set_dx(c, get(c, L::time_seconds));
  recomp::set_cx(c, 2);
  GUEST_CALL(c, L::format_decimal_16, return_point(self, 2));
  wr8(c, L::time_text_buffer + 2, rd8(c, L::number_text));
  wr8(c, L::time_text_buffer + 3, rd8(c, L::number_text + 1));
  wr8(c, L::time_text_buffer + 4, 0);
  c.esi = L::time_text_buffer;
  c.eax = x;
  c.ebx = y;
  GUEST_CALL(c, font, return_point(self, 3));
  c.ecx = ecx;
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void draw_panel_level_gauge(CpuState& c) {
  constexpr recomp::Routine self = L::draw_panel_level_gauge;
  recomp::function_entry(c, self);
  const u32 x = c.eax, y = c.ebx, subject = c.ebp;
  const u16 level = rd16(c, subject + Structure::level), full = rd16(c, subject + Structure::full_level);
  if (level == full) {
    if (!draw_font_text<L>(c, return_point(self, 1), L::panel_condition_text, x + 89, y + 6)) return;
  } else {
    // A level below the full one rounds down to 99 at most, so two digits are enough: 333 of 500
    // gives 66.
    const u32 p = divide(c, level * 100u, full);
    put(c, L::level_percentage, p);
    // The tens as the processor's 8-bit quotient: only its low bits count.
    c.eax = p;
    recomp::divide_u8(c, 10);
    // 66 percent has the tens digit 6 and so 4 dark rows, which puts the rectangle's lower edge at
    // y + 9; below 10 percent there are 10.
    const u32 dark_rows = (10u - recomp::al(c)) & 15;
    c.eax = x + 88;
    c.ebx = y + 5;
    c.ecx = x + 107;
    c.edx = y + 5 + dark_rows;
    // EBP carries the colour into the fill, so the structure's address has to be put back at the
    // end.
    c.ebp = gauge_colour;
    GUEST_CALL(c, L::fill_view_rectangle, return_point(self, 2));
    recomp::set_dx(c, get(c, L::level_percentage));
    recomp::set_cx(c, 2);
    GUEST_CALL(c, L::format_decimal_16, return_point(self, 3));
    // The sign and the closing zero go right behind the two digits, which makes the text 66%.
    wr8(c, L::number_text + 2, percent_sign);
    wr8(c, L::number_text + 3, 0);
    if (!draw_font_text<L>(c, return_point(self, 4), L::number_text, x + 91, y + 6)) return;
  }
  c.eax = x, c.ebx = y, c.ebp = subject;
  recomp::guest_return(c);
}

template <class L>
void draw_panel_progress_bar(CpuState& c) {
  constexpr recomp::Routine self = L::draw_panel_progress_bar;
  recomp::function_entry(c, self);
  const u32 x = c.eax, y = c.ebx, subject = c.ebp;
  const u8 producing = rd8(c, subject + StructureRecord::producing);
  const auto finish = [&] {
    c.eax = x, c.ebx = y, c.ebp = subject;
    recomp::guest_return(c);
  };
  if (producing == no_type) return finish();
  if (!draw_screen_image<L>(c, return_point(self, 1), panel_image<L>(4710), x + 53, y + 21)) return;
  // With a unit waiting, only the first image is shown, as no work is left to measure.
  if (rd8(c, subject + StructureRecord::waiting) != no_type) return finish();
  u32 total = 0;
  if (!total_work<L>(c, return_point(self, 2), producing, total)) return;
  // Rows stand for work still to do: 442 left of 884 gives 442 * 37 / 884 = 18, and the number
  // shrinks as production goes on.
  const u32 rows = divide(c, rd32(c, subject + Structure::work_left) * bar_rows, total);
  // The filled bar is cut off at its row `rows` by the view's bottom edge.
  const u32 bottom = y + 21 + rows;
  const u32 view_height = rd32(c, L::view_height.address);
  // The cut is made only strictly inside the view; otherwise the second image is left out and the
  // view height stays untouched.
  if (static_cast<i32>(bottom) >= static_cast<i32>(view_height) || static_cast<i32>(bottom) <= 0) return finish();
  wr32(c, L::view_height.address, bottom);
  if (!draw_screen_image<L>(c, return_point(self, 3), panel_image<L>(4711), x + 53, y + 21)) return;
  // The height is shared with other code, such as check_panel_on_screen, so the lowered value may
  // last only for this one image.
  wr32(c, L::view_height.address, view_height);
  finish();
}

template <class L>
void draw_panel_production_time(CpuState& c) {
  constexpr recomp::Routine self = L::draw_panel_production_time;
  recomp::function_entry(c, self);
  const u32 x = c.eax, y = c.ebx, subject = c.ebp;
  const auto finish = [&] {
    c.eax = x, c.ebx = y, c.ebp = subject;
    recomp::guest_return(c);
  };
  if (rd8(c, subject + StructureRecord::waiting) != no_type) {
    // A finished unit waits: 0:00, blinking.
    if (blink_phase<L>(c)) {
      put(c, L::time_minutes, 0);
      put(c, L::time_seconds, 0);
      c.eax = x + 92;
      c.ebx = y + 35;
      GUEST_CALL(c, L::draw_time_text, return_point(self, 1));
    }
    return finish();
  }
  const u8 producing = rd8(c, subject + StructureRecord::producing);
  u32 work = 0;
  // A running production shows the work left; an idle structure shows what the offered type would
  // take in full.
  if (producing != no_type) {
    work = rd32(c, subject + Structure::work_left);
  } else if (!total_work<L>(c, return_point(self, 2), get(c, L::panel_object_type), work)) {
    return;
  }
  // The speed is asked for the structure in EBP, which the work scan may have changed.
  c.ebp = subject;
  GUEST_CALL(c, L::percent_of_capacity, return_point(self, 3));
  const u32 speed = c.eax;
  // A speed of 0 gets its own text, which also keeps it from being used as a divisor below.
  if (speed == 0) {
    if (!draw_font_text<L>(c, return_point(self, 4), L::panel_no_speed_text, x + 88, y + 35)) return;
    return finish();
  }
  // Both divisions round down: work 8840 at speed 20 gives 442, and 442 / 17 gives 26 seconds,
  // shown as 0:26.
  const u32 seconds = divide(c, divide(c, work, speed), time_divisor);
  if (!draw_remaining_time<L>(c, return_point(self, 5), seconds, x, y)) return;
  finish();
}

template <class L>
void draw_time_text(CpuState& c) {
  draw_time_text_in<L>(c, L::draw_time_text, L::draw_panel_font_string);
}

template <class L>
void draw_time_text_small(CpuState& c) {
  draw_time_text_in<L>(c, L::draw_time_text_small, L::draw_small_font_string);
}

KOLV_FOR_BOTH_RELEASES(draw_panel_level_gauge)
KOLV_FOR_BOTH_RELEASES(draw_panel_progress_bar)
KOLV_FOR_BOTH_RELEASES(draw_panel_production_time)
KOLV_FOR_BOTH_RELEASES(draw_time_text)
KOLV_FOR_BOTH_RELEASES(draw_time_text_small)

}  // namespace kolv
