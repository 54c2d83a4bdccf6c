// The pictures of the level result screens. Both routines keep the candidate
// they tried last, so that results of one outcome cycle through the four
// pictures of the world. A picture that can't be found is skipped; after
// five tries, or at once when the data-file layer says the failure may not
// be retried, the game ends on its data-file error. In a linked game the
// name comes from this machine's side, its first letter is the world's and
// it is loaded without an existence test.
#include "pictures/result_pictures.h"

namespace kolv {

using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

enum class Outcome { victory, defeat };

constexpr char picture_extension[] = ".lbm";

template <class L, Outcome outcome>
struct ResultTables {
  static constexpr bool is_victory = outcome == Outcome::victory;
  static constexpr recomp::Routine self = is_victory ? L::load_victory_picture : L::load_defeat_picture;
  static constexpr auto index = is_victory ? L::victory_candidate_index : L::defeat_candidate_index;
  static constexpr u32 lists = is_victory ? L::victory_candidate_lists : L::defeat_candidate_lists;
  static constexpr u32 side_names = is_victory ? L::victory_side_names : L::defeat_side_names;
  static constexpr u32 name_buffer = is_victory ? L::victory_name_buffer : L::defeat_name_buffer;
};

template <class L, Outcome outcome>
void load_result_picture(CpuState& c) {
  using T = ResultTables<L, outcome>;
  constexpr recomp::Routine self = T::self;
  recomp::function_entry(c, self);

  c.eax = u32{get(c, L::current_level_number)} * LEVEL_RECORD_SIZE;
  const u8 world = rd8(c, L::level_records + c.eax + LEVEL_WORLD_TYPE_OFFSET);
  c.eax = world;
  put(c, L::current_world_type, world);
  put(c, L::picture_world_type, u32{world});
  c.ebx = rd32(c, T::lists + 4 * u32{world});

  if (get(c, L::link_game_flag) != 0) {
    const u32 index = (get(c, T::index) + 1) & 3;
    put(c, T::index, index);
    c.edx = rd32(c, T::side_names + 16 * u32{get(c, L::local_player_side)} + 4 * index);
    u32 length = 0;
    while (length < LINKED_PICTURE_NAME_CHARACTERS) {
      const u8 ch = rd8(c, c.edx + length);
      if (ch == 0) break;
      wr8(c, T::name_buffer + length, ch);
      ++length;
      recomp::service_check(c);
    }
    for (u32 i = 0; i < sizeof picture_extension; ++i) {
      wr8(c, T::name_buffer + length + i, static_cast<u8>(picture_extension[i]));
    }
    wr8(c, T::name_buffer, rd8(c, L::world_letters + get(c, L::current_world_type)));
    c.edx = T::name_buffer;
    GUEST_CALL(c, L::load_lbm_picture, return_point(self, 1));
    GUEST_CALL(c, L::fill_small_table_with_16, return_point(self, 2));
    return recomp::guest_return(c);
  }

  if (get(c, L::picture_start_flag) != 0) {
    c.edx = rd32(c, L::picture_start_offsets + 4 * u32{world});
    if constexpr (T::is_victory) {
      put(c, L::victory_streak_counter, (get(c, L::victory_streak_counter) + 1) & 3);
    } else {
      put(c, L::victory_streak_counter, 0u);
    }
    put(c, T::index, u32{rd8(c, get(c, L::picture_start_table_pointer) + c.edx)} & 7);
  }

  u32 tries = 0;
  for (;;) {
    const u32 index = (get(c, T::index) + 1) & 3;
    put(c, T::index, index);
    c.edx = rd32(c, c.ebx + 4 * index);
    ++tries;
    put(c, L::file_abort_flag, u8{0});
    GUEST_CALL(c, L::try_open_data_file, return_point(self, 3));
    if (!c.cf) {
      GUEST_CALL(c, L::load_lbm_picture, return_point(self, 4));
      return recomp::guest_return(c);
    }
    if (get(c, L::file_abort_flag) != 0 || tries == RESULT_PICTURE_TRIES) {
      return recomp::enter_guest_function(c, L::fatal_file_error_exit.address);
    }
    recomp::service_check(c);
  }
}

}  // namespace

template <class L>
void load_victory_picture(CpuState& c) {
  load_result_picture<L, Outcome::victory>(c);
}

template <class L>
void load_defeat_picture(CpuState& c) {
  load_result_picture<L, Outcome::defeat>(c);
}

KOLV_FOR_BOTH_RELEASES(load_victory_picture)
KOLV_FOR_BOTH_RELEASES(load_defeat_picture)

}  // namespace kolv
