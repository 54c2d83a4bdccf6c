// The level score and the rating. The score is the level's number times
// 1000 plus the difference of two statistics, weighted by the level's par
// time over the time taken (8-bit fixed point). The rating carries from
// level to level within 0..100: each level adds how far the player stayed
// below two references, in percent, and the rating's title is shown on the
// statistics screen. Linked games leave the rating alone.
#include "pictures/level_score.h"

namespace kolv {

using recomp::guest_return;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

constexpr i32 highest_rating = 100;
constexpr u32 title_length = 16;
constexpr u32 screen_centre_x = 160;
constexpr u32 rating_line_y = 163;
constexpr u32 points_per_level = 1000;

// EAX = (reference - EBX) x 100 / the divisor scratch, signed, through the
// runtime's division (a divisor of 0 stops the game there); EBX = 100,
// EDX = the remainder.
template <class L>
void percent_below(CpuState& c, u32 reference) {
  const recomp::i64 product = recomp::i64{static_cast<i32>(reference - c.ebx)} * 100;
  c.ebx = 100;
  c.eax = static_cast<u32>(product);
  c.edx = static_cast<u32>(static_cast<u64>(product) >> 32);
  recomp::divide_i32(c, static_cast<u32>(get(c, L::percent_divisor)));
}

}  // namespace

template <class L>
void percent_below_level_par(CpuState& c) {
  recomp::function_entry(c, L::percent_below_level_par);
  const u32 par = rd32(c, L::par_time_table + 4 * c.eax);
  put(c, L::percent_divisor, par);
  percent_below<L>(c, par);
  guest_return(c);
}

template <class L>
void percent_below_value(CpuState& c) {
  recomp::function_entry(c, L::percent_below_value);
  const u32 reference = c.eax == 0 ? 1 : c.eax;
  put(c, L::percent_divisor, reference);
  percent_below<L>(c, reference);
  guest_return(c);
}

template <class L>
void combined_result_percent(CpuState& c) {
  constexpr recomp::Routine self = L::combined_result_percent;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::percent_below_value, return_point(self, 1));
  put(c, L::result_percent_sum, c.eax);
  recomp::pop_all_registers(c);
  c.ebx = c.ecx;
  c.eax = get(c, L::current_level_number);
  GUEST_CALL(c, L::percent_below_level_par, return_point(self, 2));
  put(c, L::result_percent_sum, get(c, L::result_percent_sum) + c.eax);
  recomp::pop_all_registers(c);
  c.eax = get(c, L::result_percent_sum);
  guest_return(c);
}

template <class L>
void update_and_draw_rating(CpuState& c) {
  constexpr recomp::Routine self = L::update_and_draw_rating;
  recomp::function_entry(c, self);
  if (get(c, L::link_game_flag) != 0) return guest_return(c);
  GUEST_CALL(c, L::combined_result_percent, return_point(self, 1));
  i32 rating = static_cast<i32>(static_cast<u32>(get(c, L::rating_accumulator)) + c.eax);
  if (rating >= highest_rating)
    rating = highest_rating;
  else if (rating < 0)
    rating = 0;
  put(c, L::rating_accumulator, rating);

  const u32 title = rd32(c, L::rating_titles + 4 * static_cast<u32>(rating));
  const u32 slot = get(c, L::rating_title_slot);
  for (u32 i = 0; i < title_length; ++i) {
    wr8(c, slot + i, rd8(c, title + i));
    recomp::service_check(c);
  }

  c.esi = get(c, L::rating_line_text);
  GUEST_CALL(c, L::measure_screen_text_large, return_point(self, 2));
  c.eax = screen_centre_x - (recomp::ax(c) >> 1);
  c.ebx = rating_line_y;
  c.esi = get(c, L::rating_line_text);
  GUEST_CALL(c, L::draw_screen_text_large, return_point(self, 3));
  guest_return(c);
}

template <class L>
void compute_level_score(CpuState& c) {
  recomp::function_entry(c, L::compute_level_score);
  u32 difference = c.eax - c.ebx;
  if (static_cast<i32>(difference) < 0) difference = 0;
  put(c, L::level_score_difference, difference);
  u32 time = c.ecx * 60 + c.edx;
  if (time == 0) time = 1;
  put(c, L::level_score_time, time);

  const u32 level = get(c, L::current_level_number);
  c.eax = rd32(c, L::par_time_table + 4 * level) << 8;
  c.edx = 0;
  recomp::divide_u32(c, get(c, L::level_score_time));
  const u64 weighted = u64{c.eax} * get(c, L::level_score_difference);
  const u32 points = static_cast<u32>(weighted) >> 8;
  const u32 level_points = (level * points_per_level) & 0xFFFF;
  c.ebx = points_per_level;
  c.ecx = time;
  c.edx = (level * points_per_level) >> 16;
  c.eax = points + level_points;
  guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(percent_below_level_par)
KOLV_FOR_BOTH_RELEASES(percent_below_value)
KOLV_FOR_BOTH_RELEASES(combined_result_percent)
KOLV_FOR_BOTH_RELEASES(update_and_draw_rating)
KOLV_FOR_BOTH_RELEASES(compute_level_score)

}  // namespace kolv
