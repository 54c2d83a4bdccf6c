// The panel monitor's rows: one row from a row code, the picture with its
// rolls, black lines, noise, jitter and held rows, and the three bands of
// the sweeps.
#include "level_graphics/panel_monitor.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::rd8;
using recomp::wr8;

// Where a row writes within its 48 or 96 bytes, and the run the sideways
// shift moves in the work row.
struct RowGeometry {
  u32 first, last, stride, shifted_from, shifted_bytes;
};
// Writes bytes 2 to 44; the shift moves bytes 2 to 46 of the work row.
constexpr RowGeometry row_low{2, 44, 48, 2, 45};
// Writes bytes 4 to 89, while the shift moves only bytes 4 to 45.
constexpr RowGeometry row_high{4, 89, 96, 4, 42};

// Half a high resolution row, which therefore repeats the pattern twice.
constexpr u32 noise_pattern_bytes = 48;

// The colour table of the shade: 1 the second shade table, 2 and above the
// first, 0 none (picture rows then pass through the base colour table).
template <class L>
u32 shade_table(u32 shade) {
  return shade == 1 ? L::shade_table_2 : L::shade_table_1;
}

// Moves `count` bytes at `from` by `shift`, overlap-safe.
void move_run(CpuState& c, u32 from, u32 count, i32 shift) {
  const u32 to = from + static_cast<u32>(shift);
  // A move to higher addresses copies from the end backwards; going forwards would overwrite
  // source bytes before they are read.
  if (shift > 0) {
    for (u32 i = count; i-- > 0;) wr8(c, to + i, rd8(c, from + i));
  } else {
    for (u32 i = 0; i < count; ++i) wr8(c, to + i, rd8(c, from + i));
  }
}

}  // namespace

// Draws one row at EDI from the code in EAX: a code below monitor_picture_row is a solid colour,
// otherwise picture row EBX of the picture at ESI is shown. EDI is left one stride further on, so
// callers draw successive rows without setting it again.
template <class L>
void draw_monitor_row(CpuState& c) {
  recomp::function_entry(c, L::draw_monitor_row);
  const RowGeometry& g = high_resolution<L>(c) ? row_high : row_low;
  const u32 shade = get(c, L::monitor_shade);
  const u32 code = c.eax;
  if (code < monitor_picture_row) {
    u8 colour = static_cast<u8>(code);
    // A solid colour is used as it stands when there is no shade; the base colour table is for
    // picture rows only.
    if (shade != 0) colour = rd8(c, shade_table<L>(shade) + colour);
    for (u32 k = g.first; k <= g.last; ++k) wr8(c, c.edi + k, colour);
  } else {
    const u32 offsets = high_resolution<L>(c) ? L::monitor_row_offsets_high : L::monitor_row_offsets_low;
    const u32 row = c.esi + rd32(c, offsets + 4 * c.ebx);
    const i32 shift = get(c, L::monitor_row_shift);
    u32 source = L::monitor_row_buffer;
    // An unshifted plain row is read straight from the picture. The other cases build a copy in
    // the work row, so that the picture itself stays unaltered for later frames.
    if (code == monitor_picture_row && shift == 0) {
      source = row;
    } else if (code == monitor_noise_row) {
      const u16 seed = step_monitor_seed(get(c, L::monitor_noise_seed));
      put(c, L::monitor_noise_seed, seed);
      // The low four bits of the new seed choose among 16 patterns: a seed ending in 7 uses the
      // one at +336. The pattern is merged by OR, and a noise row ignores the sideways shift.
      const u32 pattern = L::monitor_noise_patterns + noise_pattern_bytes * (seed & 15);
      for (u32 i = 0; i < g.stride; ++i)
        wr8(c, L::monitor_row_buffer + i, rd8(c, row + i) | rd8(c, pattern + i % noise_pattern_bytes));
    } else {
      for (u32 i = 0; i < g.stride; ++i) wr8(c, L::monitor_row_buffer + i, rd8(c, row + i));
      if (shift != 0) move_run(c, L::monitor_row_buffer + g.shifted_from, g.shifted_bytes, shift);
    }
    const u32 table = shade == 0 ? u32{L::base_colour_table} : shade_table<L>(shade);
    for (u32 k = g.first; k <= g.last; ++k) wr8(c, c.edi + k, rd8(c, table + rd8(c, source + k)));
  }
  c.edi += g.stride;
  recomp::guest_return(c);
}

// The roll and the black line: idle at -1; a chance per call to begin;
// once begun, the ticks since the start until the height is reached.
template <class L>
static void step_sweeping_row(CpuState& c, recomp::Global<i32> row, recomp::Global<u16> start,
                              recomp::Global<u16> seed, recomp::Global<u8> level) {
  const u16 now = static_cast<u16>(game_tick<L>(c));
  if (get(c, row) == -1) {
    if (monitor_chance(c, seed, get(c, level))) {
      put(c, row, 0);
      put(c, start, now);
    }
    return;
  }
  // The position follows the clock, not the number of calls: 12 ticks after the start the row is
  // 12, even if frames were missed. The 16-bit difference survives a wrap of the counter.
  const u32 ticks = static_cast<u16>(now - get(c, start));
  put(c, row, ticks < get(c, L::monitor_height) ? static_cast<i32>(ticks) : -1);
}

// Takes the frame word from the active set, moves the roll and the black line, composes the
// picture and then draws monitor_height rows. ESI and EDI must be set as
// select_render_mode_and_dispatch sets them. ECX counts the rows drawn and EBX is the picture row
// being shown; the two part company under a roll or held rows.
template <class L>
void draw_monitor_frame(CpuState& c) {
  constexpr recomp::Routine self = L::draw_monitor_frame;
  recomp::function_entry(c, self);
  put(c, L::monitor_height, high_resolution<L>(c) ? monitor_rows_high : monitor_rows_low);

  const u32 set = get(c, L::monitor_set);
  if (set != 0xFFFFFFFFu) {
    const u32 index = get(c, monitor_frame_index_of<L>());
    // The frame index is only read here. Once it passes the last frame the set ends and mode 3
    // follows, but this call still draws a frame.
    if (index < get(c, L::monitor_frame_count)) {
      put(c, L::monitor_frame_word, recomp::rd16(c, set + graphic_set_frame_words + 2 * index));
    } else {
      GUEST_CALL(c, L::stop_graphic_set, recomp::return_point(self, 1));
      put(c, L::monitor_mode, 3);
    }
  }
  step_sweeping_row<L>(c, L::monitor_roll_row, L::monitor_roll_start, L::monitor_roll_seed, L::monitor_roll_level);
  step_sweeping_row<L>(c, L::monitor_line_row, L::monitor_line_start, L::monitor_line_seed, L::monitor_line_level);
  GUEST_CALL(c, L::compose_monitor_picture, recomp::return_point(self, 2));
  // Channel 0 needs only the composed picture.
  if (get(c, L::monitor_channel) == 0) return recomp::guest_return(c);

  const i32 roll = get(c, L::monitor_roll_row);
  // A roll starts the display at a later picture row: with a roll of 10 the top row shows row 10,
  // and the rows above it follow after the wrap at the bottom.
  c.ebx = roll < 0 ? 0 : static_cast<u32>(roll);
  c.ecx = 0;
  for (;;) {
    // Cleared for every row, so that jitter displaces just the row it was drawn for.
    put(c, L::monitor_row_shift, 0);
    const u8 jitter = get(c, L::monitor_jitter_level);
    if (monitor_chance(c, L::monitor_jitter_seed, jitter)) {
      const u16 value = step_monitor_seed(get(c, L::monitor_jitter_seed));
      put(c, L::monitor_jitter_seed, value);
      // A level of 128 or more also changes the set of shifts. The low three bits of the seed pick
      // one of eight signed bytes, negative for a move to the left.
      const u32 table = jitter >= 128 ? L::monitor_jitter_table_b : L::monitor_jitter_table_a;
      put(c, L::monitor_row_shift, static_cast<i8>(rd8(c, table + (value & 7))));
    }
    // An idle line is -1, which as an unsigned number never equals a row counter, so no black row
    // is drawn.
    if (c.ecx == static_cast<u32>(get(c, L::monitor_line_row)))
      c.eax = 0;
    else
      c.eax = monitor_chance(c, L::monitor_noise_seed, get(c, L::monitor_noise_level)) ? monitor_noise_row
                                                                                        : monitor_picture_row;
    GUEST_CALL(c, L::draw_monitor_row, recomp::return_point(self, 3));
    // A held row keeps EBX, so the same picture row is drawn again below and the rest of the
    // picture slides down. ECX still advances, which keeps the number of rows drawn fixed.
    if (!monitor_chance(c, L::monitor_hold_seed, get(c, L::monitor_hold_level))) {
      ++c.ebx;
      if (c.ebx >= get(c, L::monitor_height)) c.ebx = 0;
    }
    ++c.ecx;
    if (c.ecx == get(c, L::monitor_height)) break;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// Draws three solid bands from EDI downwards: colour 0, the colour in EAX, then colour 0 again.
// EBP picks the three row counts.
template <class L>
void draw_monitor_bands(CpuState& c) {
  constexpr recomp::Routine self = L::draw_monitor_bands;
  recomp::function_entry(c, self);
  // EAX carries the colour of each band to draw_monitor_row, so the middle colour waits on the
  // guest stack.
  recomp::push32(c, c.eax);
  c.ecx = 0;
  // Sixteen steps of three bytes; the mask keeps the step in the table, and step 10 is read at
  // +30.
  c.ebp = (high_resolution<L>(c) ? L::monitor_band_table_high : L::monitor_band_table_low) + 3 * (c.ebp & 15);
  // A band of 0 rows draws nothing.
  for (u32 band = 0; band < 3; ++band) {
    c.ebx = rd8(c, c.ebp + band);
    // Popped ahead of the row loop, so the stack is balanced for the return even when the middle
    // band has no rows.
    c.eax = band == 1 ? recomp::pop32(c) : 0;
    while (c.ebx != 0) {
      GUEST_CALL(c, L::draw_monitor_row, recomp::return_point(self, 1 + band));
      ++c.ecx;
      if (--c.ebx != 0) recomp::service_check(c);
    }
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_monitor_row)
KOLV_FOR_BOTH_RELEASES(draw_monitor_frame)
KOLV_FOR_BOTH_RELEASES(draw_monitor_bands)

}  // namespace kolv
