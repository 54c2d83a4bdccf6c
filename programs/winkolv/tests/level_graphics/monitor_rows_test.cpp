/*
 * Checks how the monitor picture reaches the screen row by row, for each of the Releases types.
 * The first fixture runs the real draw_monitor_row and looks at its output bytes, its work buffer
 * and the registers it leaves. The frame and band fixtures replace that routine with a stub and
 * check which codes, picture rows and shifts it is asked for. Frame tests predict these calls by
 * running the same pseudo-random generators from the stored seeds, so the prediction must be made
 * before the frame is drawn, because drawing steps the seeds.
 */
#include <vector>

#include "monitor_fixture.h"

namespace kolv {
namespace {

constexpr u32 source = 0x3100000;
constexpr u32 row = 0x3200000;

template <class L>
class MonitorRows : public MonitorHarness<L> {
 public:
  MonitorRows() {
    this->fill_picture(source, 80);
    // The marker fills 96 bytes, the wider row, so a low-resolution draw that runs past its 48
    // bytes is noticed.
    for (u32 k = 0; k < 96; ++k) this->set_byte(row + k, 0xEE);
  }
  // Draws one row of picture row 3 with `code` and expects EDI one row on
  // and every other register kept.
  void draw(u32 code) {
    this->t.poison_registers();
    this->t.c.eax = code;
    this->t.c.ebx = 3;
    this->t.c.esi = source;
    this->t.c.edi = row;
    const CpuState before = this->t.c;
    this->run(L::draw_monitor_row);
    EXPECT_EQ(this->t.c.edi, row + (this->get(L::high_resolution_flag) != 0 ? 96u : 48u));
    this->expect_registers_kept(before, kept::edi);
  }
  // Source rows are 96 bytes apart in both resolutions; only the destination stride changes.
  // Picture row 3 therefore starts at byte 288.
  u8 src(u32 k) { return this->byte(source + 96 * 3 + k); }
  u8 out(u32 k) { return this->byte(row + k); }
};

TYPED_TEST_SUITE(MonitorRows, Releases);

TYPED_TEST(MonitorRows, SolidRowsTakeTheShadeTableOfTheShade) {
  using L = TypeParam;
  struct Case {
    bool high;
    u32 shade;
    u8 expected;
  };
  // Shade 1 turns 0x12 into 0x50 | (0x12 >> 4) = 0x51, the same rule that picture rows follow
  // under that shade. Shades 2 and 7 give the same result, 0x32.
  for (const Case& k : {Case{false, 0, 0x12}, Case{false, 1, 0x51}, Case{false, 7, 0x32}, Case{true, 0, 0x12},
                        Case{true, 2, 0x32}}) {
    SCOPED_TRACE(k.shade);
    // The cases share one destination row, so the bytes of the last case must go before the edges
    // are checked again.
    for (u32 i = 0; i < 96; ++i) this->set_byte(row + i, 0xEE);
    this->put(L::high_resolution_flag, k.high ? 1 : 0);
    this->put(L::monitor_shade, k.shade);
    this->draw(0x12);
    // Only this window is written. In low resolution it is bytes 2 to 44 of 48, in high resolution
    // 4 to 89 of 96, and the bytes on both sides must keep the marker.
    const u32 first = k.high ? 4 : 2, last = k.high ? 89 : 44;
    for (u32 i = 0; i < 96; ++i) EXPECT_EQ(this->out(i), i >= first && i <= last ? k.expected : 0xEE) << i;
  }
}

TYPED_TEST(MonitorRows, PictureRowsPassThroughTheColourTable) {
  using L = TypeParam;
  // Shade 0: the base colour table; code 300 draws what code 256 draws, and
  // leaves the row in the work buffer.
  this->draw(256);
  for (u32 k = 2; k <= 44; ++k) EXPECT_EQ(this->out(k), this->src(k) ^ 0x80) << k;
  EXPECT_EQ(this->out(1), 0xEE);
  EXPECT_EQ(this->out(45), 0xEE);
  // Code 256 does not pass through the work buffer. This must be checked before code 300 is drawn,
  // which fills the buffer with the source row.
  EXPECT_NE(this->byte(L::monitor_row_buffer), this->src(0));
  this->draw(300);
  for (u32 k = 2; k <= 44; ++k) EXPECT_EQ(this->out(k), this->src(k) ^ 0x80) << k;
  for (u32 k = 0; k < 48; ++k) EXPECT_EQ(this->byte(L::monitor_row_buffer + k), this->src(k)) << k;
  // Shade 1: the second shade table also for picture rows.
  this->put(L::monitor_shade, 1);
  this->draw(256);
  for (u32 k = 2; k <= 44; ++k) EXPECT_EQ(this->out(k), 0x50 | (this->src(k) >> 4)) << k;
}

TYPED_TEST(MonitorRows, ShiftedRowsMoveTheirRunInTheWorkRow) {
  using L = TypeParam;
  struct Case {
    bool high;
    i32 shift;
    // The source byte that destination byte k shows.
    u32 (*shown)(u32 k);
  };
  // A run of the row is moved and what it does not cover stays. In high resolution the run ends at
  // source byte 45: shift 1 puts that byte at 46 and leaves 47 onwards alone, shift -4 puts it at
  // 41 and leaves 42 onwards alone. With shift 1 the first visible byte also keeps its old value,
  // as nothing is moved onto it. A shift of 53 lands beyond the last visible byte, 44, so the row
  // looks unshifted.
  const Case cases[] = {
      {false, 1, [](u32 k) { return k == 2 ? 2 : k - 1; }},
      {false, -1, [](u32 k) { return k + 1; }},
      {false, 53, [](u32 k) { return k < 55 ? k : k - 53; }},
      {true, 1, [](u32 k) { return k == 4 ? 4 : k <= 46 ? k - 1 : k; }},
      {true, -4, [](u32 k) { return k <= 41 ? k + 4 : k; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.shift);
    this->put(L::high_resolution_flag, k.high ? 1 : 0);
    this->put(L::monitor_row_shift, k.shift);
    this->draw(256);
    const u32 first = k.high ? 4 : 2, last = k.high ? 89 : 44;
    for (u32 i = first; i <= last; ++i) EXPECT_EQ(this->out(i), this->src(k.shown(i)) ^ 0x80) << i;
  }
}

TYPED_TEST(MonitorRows, NoiseRowsOrAPatternAndAreNeverShifted) {
  using L = TypeParam;
  for (const bool high : {false, true}) {
    SCOPED_TRACE(high);
    this->put(L::high_resolution_flag, high ? 1 : 0);
    this->put(L::monitor_row_shift, 5);
    // The seed is put back for each resolution, as the draw stores the stepped one.
    this->put(L::monitor_noise_seed, 0x1234);
    const u16 seed = step_monitor_seed(0x1234);
    // The seed is stepped first, and the low four bits of the new value choose one of 16 patterns.
    const u32 pattern = seed & 15;
    this->draw(257);
    EXPECT_EQ(this->get(L::monitor_noise_seed), seed);
    const u32 stride = high ? 96 : 48;
    for (u32 i = 0; i < stride; ++i) {
      // A pattern is 48 bytes long, so a high-resolution row uses it twice.
      const u8 p = this->byte(L::monitor_noise_patterns + 48 * pattern + i % 48);
      // Byte i of the buffer is compared with byte i of the source although a shift of 5 is set,
      // which shows that the shift is ignored. The noise is merged before the colour table is
      // applied.
      EXPECT_EQ(this->byte(L::monitor_row_buffer + i), this->src(i) | p) << i;
    }
    for (u32 i = high ? 4 : 2; i <= (high ? 89u : 44u); ++i)
      EXPECT_EQ(this->out(i), this->byte(L::monitor_row_buffer + i) ^ 0x80) << i;
  }
}

// The monitor picture drawn with draw_monitor_row as a stub.
template <class L>
class MonitorFrame : public MonitorHarness<L> {
 public:
  MonitorFrame() {
    this->stub_rows();
    this->stub(L::compose_monitor_picture);
    this->stub(L::stop_graphic_set);
    this->put(L::monitor_channel, 1);
    // A row of -1 means that no roll, or no black line, is running.
    this->put(L::monitor_roll_row, -1);
    this->put(L::monitor_line_row, -1);
    // The five seeds differ, so a routine that stepped the wrong generator would store a value
    // that does not match.
    this->put(L::monitor_noise_seed, 11);
    this->put(L::monitor_roll_seed, 22);
    this->put(L::monitor_hold_seed, 33);
    this->put(L::monitor_line_seed, 44);
    this->put(L::monitor_jitter_seed, 55);
    // Table a repeats -1, 0, 1, 0, the small shifts. Table b runs from -10 up to 11 in steps of 3,
    // so the shifts recorded show which table was read.
    for (u32 i = 0; i < 8; ++i) this->set_byte(L::monitor_jitter_table_a + i, static_cast<u8>(i % 4 == 0 ? -1 : i % 4 == 2));
    for (u32 i = 0; i < 8; ++i) this->set_byte(L::monitor_jitter_table_b + i, static_cast<u8>(i * 3 - 10));
  }
  void draw() {
    this->t.poison_registers();
    this->t.c.esi = 0x3100000;
    this->t.c.edi = 0x3200000;
    this->run(L::draw_monitor_frame);
    EXPECT_EQ(this->t.c.esi, 0x3100000u);
  }
  // The rows the stub saw: (code, picture row, shift).
  struct Row {
    u32 code, picture;
    i32 shift;
    bool operator==(const Row&) const = default;
  };
  // Pairs call i with shift i. Both lists must be cleared together before a new frame, or old
  // shifts would be matched with new rows.
  std::vector<Row> rows() {
    std::vector<Row> out;
    const auto calls = this->calls_of(L::draw_monitor_row);
    for (size_t i = 0; i < calls.size(); ++i) out.push_back({calls[i].eax, calls[i].ebx, this->shifts[i]});
    return out;
  }

  // The rows as the monitor's rules give them, from the seeds before the
  // call; the roll and line rows as they stand after their steps.
  std::vector<Row> expected(u32 height, i32 roll, i32 line) {
    u16 noise = this->get(L::monitor_noise_seed), hold = this->get(L::monitor_hold_seed),
        jitter = this->get(L::monitor_jitter_seed);
    const u8 noise_level = this->get(L::monitor_noise_level), hold_level = this->get(L::monitor_hold_level),
             jitter_level = this->get(L::monitor_jitter_level);
    // A chance steps its seed even when it fails. Level 0 never succeeds, and level 255 fails only
    // when the low byte is 255.
    auto chance = [](u16& seed, u8 level) {
      seed = step_monitor_seed(seed);
      return static_cast<u8>(seed) < level;
    };
    std::vector<Row> out;
    // Without a roll the picture starts at row 0.
    u32 r = roll < 0 ? 0 : static_cast<u32>(roll);
    for (u32 n = 0; n < height; ++n) {
      i32 shift = 0;
      if (chance(jitter, jitter_level)) {
        // The generator is stepped a second time only for a row that is shifted, and the low three
        // bits pick one of eight shifts.
        jitter = step_monitor_seed(jitter);
        const u32 table = jitter_level >= 128 ? L::monitor_jitter_table_b : L::monitor_jitter_table_a;
        shift = static_cast<i8>(this->byte(table + (jitter & 7)));
      }
      u32 code = 0;
      // On the black line the noise generator is not stepped. Stepping it there would put all
      // later noise rows out of step.
      if (static_cast<i32>(n) != line) code = chance(noise, noise_level) ? 257 : 256;
      out.push_back({code, r, shift});
      // A successful hold shows the same picture row again on the next line. Otherwise the row
      // moves on and goes back to 0 after the last one.
      if (!chance(hold, hold_level) && ++r >= height) r = 0;
    }
    return out;
  }
};

TYPED_TEST_SUITE(MonitorFrame, Releases);

TYPED_TEST(MonitorFrame, WithoutInterferenceShowsThePictureRowsInOrder) {
  using L = TypeParam;
  for (const bool high : {false, true}) {
    SCOPED_TRACE(high);
    this->t.forget_calls();
    this->shifts.clear();
    this->put(L::high_resolution_flag, high ? 1 : 0);
    // The seeds are not put back between the two resolutions, so they are read afresh before each
    // draw.
    const u16 jitter = this->get(L::monitor_jitter_seed), roll = this->get(L::monitor_roll_seed);
    this->draw();
    const u32 height = high ? 74 : 37;
    EXPECT_EQ(this->get(L::monitor_height), height);
    const auto calls = this->calls_of(L::draw_monitor_row);
    ASSERT_EQ(calls.size(), height);
    for (u32 n = 0; n < height; ++n) {
      EXPECT_EQ(calls[n].eax, 256u) << n;
      EXPECT_EQ(calls[n].ebx, n) << n;
      EXPECT_EQ(calls[n].esi, 0x3100000u) << n;
      EXPECT_EQ(calls[n].edi, 0x3200000u + n * (high ? 96 : 48)) << n;
    }
    EXPECT_EQ(this->t.c.edi, 0x3200000u + height * (high ? 96 : 48));
    // The composition first; the row seeds step once per row, the roll's
    // once per call.
    EXPECT_EQ(this->calls().front(), L::compose_monitor_picture.address);
    u16 j = jitter;
    for (u32 n = 0; n < height; ++n) j = step_monitor_seed(j);
    EXPECT_EQ(this->get(L::monitor_jitter_seed), j);
    EXPECT_EQ(this->get(L::monitor_roll_seed), step_monitor_seed(roll));
  }
}

TYPED_TEST(MonitorFrame, RollsAndBlackLinesRunFromTheirStartTicks) {
  using L = TypeParam;
  struct Case {
    i32 roll_before;
    u16 roll_start;
    i32 line_before;
    u16 line_start;
    u32 tick;
    i32 roll, line;
  };
  // The position is the low 16 bits of the tick minus the start tick. 100 - 90 gives row 10, and
  // the difference goes on over the 16-bit wrap: 3 - 0xFFFE gives 5 and 3 - 0xFFFB gives 8. Row 36
  // is the last of 37, so a difference of 37 ends the roll or line and stores -1. One that is
  // already at -1 stays there.
  for (const Case& k : {Case{0, 90, -1, 0, 100, 10, -1}, Case{5, 0xFFFE, 0, 0xFFFB, 3, 5, 8},
                        Case{0, 63, 0, 64, 100, -1, 36}, Case{0, 0, 0, 0, 37, -1, -1}}) {
    SCOPED_TRACE(k.tick);
    this->t.forget_calls();
    this->shifts.clear();
    this->put(L::monitor_roll_row, k.roll_before);
    this->put(L::monitor_roll_start, k.roll_start);
    this->put(L::monitor_line_row, k.line_before);
    this->put(L::monitor_line_start, k.line_start);
    // The 7 above the low 16 bits must have no effect on the positions.
    this->set_game_tick(0x70000 + k.tick);
    const auto expected = this->expected(37, k.roll, k.line);
    this->draw();
    EXPECT_EQ(this->get(L::monitor_roll_row), k.roll);
    EXPECT_EQ(this->get(L::monitor_line_row), k.line);
    EXPECT_EQ(this->rows(), expected);
    // Screen row n shows picture row 10 + n, so row 26 shows the last picture row, 36, and row 27
    // begins again at 0.
    if (k.roll == 10) {
      EXPECT_EQ(this->rows()[0].picture, 10u);
      EXPECT_EQ(this->rows()[27].picture, 0u);
    }
  }
}

TYPED_TEST(MonitorFrame, InterferenceFollowsTheFiveGenerators) {
  using L = TypeParam;
  struct Case {
    u8 noise, hold, jitter;
    bool high;
  };
  // A jitter level of 100 takes its shifts from table a, while 200 and 255 are over the limit of
  // 128 and take table b. A hold level of 0 lets the picture move on at every row, 255 repeats
  // nearly every one.
  for (const Case& k : {Case{100, 60, 100, false}, Case{40, 255, 200, false}, Case{255, 0, 255, true}}) {
    SCOPED_TRACE(k.jitter);
    this->t.forget_calls();
    this->shifts.clear();
    this->put(L::high_resolution_flag, k.high ? 1 : 0);
    this->put(L::monitor_noise_level, k.noise);
    this->put(L::monitor_hold_level, k.hold);
    this->put(L::monitor_jitter_level, k.jitter);
    this->put(L::monitor_line_row, 4);
    // A start of 0 with tick 4 keeps the line on row 4, where the prediction expects it.
    this->put(L::monitor_line_start, 0);
    this->set_game_tick(4);
    const auto expected = this->expected(k.high ? 74 : 37, -1, 4);
    this->draw();
    EXPECT_EQ(this->rows(), expected);
    EXPECT_EQ(this->rows()[4].code, 0u);
  }
}

TYPED_TEST(MonitorFrame, RollsAndLinesBeginByChance) {
  using L = TypeParam;
  // A level of 255 begins them unless the generator's low byte is 255.
  this->put(L::monitor_roll_level, 255);
  this->put(L::monitor_line_level, 255);
  this->set_game_tick(0x12345);
  this->draw();
  EXPECT_EQ(this->get(L::monitor_roll_row), 0);
  // Only the low 16 bits of the tick are stored as the start.
  EXPECT_EQ(this->get(L::monitor_roll_start), 0x2345);
  EXPECT_EQ(this->get(L::monitor_line_row), 0);
  EXPECT_EQ(this->get(L::monitor_line_start), 0x2345);
  // The new line already counts in the frame that begins it.
  EXPECT_EQ(this->rows()[0].code, 0u);
}

TYPED_TEST(MonitorFrame, PlaysTheGraphicSetUntilItsEnd) {
  using L = TypeParam;
  constexpr u32 set = 0x3300000;
  this->set_dword(set + 4, 3);
  // The frame words lie from byte 40 of the set, two bytes each, so frame index 2 reads 0x102.
  for (u32 i = 0; i < 3; ++i) this->set_word(set + 40 + 2 * i, 0x100 + i);
  this->put(L::monitor_set, set);
  this->put(L::monitor_frame_count, 3);
  this->put(L::monitor_mode, 4);
  for (u32 index = 0; index < 3; ++index) {
    this->set_frame_index(index);
    this->draw();
    EXPECT_EQ(this->get(L::monitor_frame_word), 0x100 + index);
    EXPECT_EQ(this->get(L::monitor_mode), 4u);
  }
  EXPECT_TRUE(this->calls_of(L::stop_graphic_set).empty());
  this->t.forget_calls();
  // Index 3 is one past the last of the three frames. The set is stopped before anything else is
  // called and the mode drops from 4 to 3, yet the frame is still drawn in full.
  this->set_frame_index(3);
  this->draw();
  EXPECT_EQ(this->calls().front(), L::stop_graphic_set.address);
  EXPECT_EQ(this->get(L::monitor_mode), 3u);
  EXPECT_EQ(this->calls_of(L::draw_monitor_row).size(), 37u);
}

TYPED_TEST(MonitorFrame, ChannelZeroComposesButDrawsNoRow) {
  using L = TypeParam;
  this->put(L::monitor_channel, 0);
  this->put(L::monitor_roll_row, 2);
  this->put(L::monitor_roll_start, 0);
  this->set_game_tick(6);
  this->draw();
  EXPECT_EQ(this->calls(), std::vector<u32>{L::compose_monitor_picture.address});
  // The row comes from the tick, 6 - 0, and not from counting on from 2. It moves although no row
  // is drawn.
  EXPECT_EQ(this->get(L::monitor_roll_row), 6);
}

template <class L>
class MonitorBands : public MonitorHarness<L> {
 public:
  MonitorBands() { this->stub_rows(); }
};

TYPED_TEST_SUITE(MonitorBands, Releases);

TYPED_TEST(MonitorBands, DrawsThreeBandsOfTheEntry) {
  using L = TypeParam;
  struct Case {
    bool high;
    u32 band, entry;
    u8 counts[3];
  };
  // Band 20 reads entry 4, which is 16 lower, while bands 2, 7 and 9 read their own entries. The
  // counts 2, 3, 1 give six rows with codes 0, 0, 85, 85, 85, 0 and EBX 2, 1, 3, 2, 1, 1. A count
  // of 0 leaves its band out, and three zeros draw nothing.
  for (const Case& k : {Case{false, 2, 2, {2, 3, 1}}, Case{true, 20, 4, {1, 1, 2}}, Case{false, 7, 7, {0, 2, 0}},
                        Case{true, 9, 9, {0, 0, 0}}}) {
    SCOPED_TRACE(k.band);
    this->t.forget_calls();
    this->put(L::high_resolution_flag, k.high ? 1 : 0);
    const u32 table = k.high ? L::monitor_band_table_high : L::monitor_band_table_low;
    for (u32 i = 0; i < 3; ++i) this->set_byte(table + 3 * k.entry + i, k.counts[i]);
    this->t.poison_registers();
    this->t.c.eax = 85;
    this->t.c.ebp = k.band;
    this->t.c.esi = 0x3100000;
    this->t.c.edi = 0x3200000;
    this->run(L::draw_monitor_bands);
    std::vector<std::pair<u32, u32>> expected;  // (code, EBX)
    for (u32 b = 0; b < 3; ++b)
      for (u32 n = k.counts[b]; n > 0; --n) expected.push_back({b == 1 ? 85u : 0u, n});
    std::vector<std::pair<u32, u32>> seen;
    for (const auto& call : this->calls_of(L::draw_monitor_row)) seen.push_back({call.eax, call.ebx});
    EXPECT_EQ(seen, expected);
    // The registers are part of the result: ECX holds the number of rows drawn, EBP the address of
    // the table entry, and EDI the place just after the last row.
    EXPECT_EQ(this->t.c.ecx, expected.size());
    EXPECT_EQ(this->t.c.eax, 0u);
    EXPECT_EQ(this->t.c.ebx, 0u);
    EXPECT_EQ(this->t.c.ebp, table + 3 * k.entry);
    EXPECT_EQ(this->t.c.edi, 0x3200000u + expected.size() * (k.high ? 96 : 48));
  }
}

}  // namespace
}  // namespace kolv
