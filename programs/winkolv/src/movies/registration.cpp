// The translated routines of the movie player, by release.
#include "function_tables.h"
#include "movies/accessors.h"
#include "movies/movie_fades.h"
#include "movies/movie_file.h"
#include "movies/movie_header.h"
#include "movies/movie_start.h"
#include "text/entry_traps.h"

namespace kolv {

// Pairs guest addresses with the host functions that stand for them, grouped into three tables:
// movies, the movie file and the movie frames. Routines present in both releases sit in a list
// templated on the release, so one row yields the DOS address with the DOS instance and the
// Windows address with the Windows instance. Routines of a single release go into plain lists
// beside it. Each table then joins the shared list with the release's own list, DOS first and
// Windows second. A new routine takes effect in a table only through a row in one of these lists.
template <class L>
static constexpr recomp::FunctionEntry movies_functions[] = {
    {L::take_movie_error.address, &take_movie_error<L>},
    {L::take_movie_frame_flags.address, &take_movie_frame_flags<L>},
    {L::movie_has_ended.address, &movie_has_ended<L>},
};

// This function is not a template and its address comes from Dos, so it cannot go into the shared
// list, which is also instantiated for Win.
static constexpr recomp::FunctionEntry movies_dos_only[] = {
    {Dos::get_movie_header_address.address, &get_movie_header_address},
};

// The initialiser's order carries the meaning: the name, then the DOS lists, then the Windows
// lists. Swapping the two groups would still compile, but would file each release's addresses
// under the other. Windows needs nothing beyond the shared list here.
const SubsystemFunctions movies_table{
    "movies",
    {movies_functions<Dos>, movies_dos_only},
    {movies_functions<Win>},
};

// The movie file: streaming, header accessors, palette fades and start-up.
template <class L>
static constexpr recomp::FunctionEntry movies_file_functions[] = {
    {L::read_movie_bytes.address, &read_movie_bytes<L>},
    {L::reset_movie_read_buffer.address, &reset_movie_read_buffer<L>},
    {L::fill_movie_read_buffer.address, &fill_movie_read_buffer<L>},
    {L::take_movie_bytes.address, &take_movie_bytes<L>},
    {L::open_movie_file.address, &open_movie_file<L>},
    {L::close_movie_file.address, &close_movie_file<L>},
    {L::get_movie_frame_number.address, &get_movie_frame_number<L>},
    {L::get_movie_frame_count.address, &get_movie_frame_count<L>},
    {L::get_movie_frame_period.address, &get_movie_frame_period<L>},
    {L::get_movie_sound_rate.address, &get_movie_sound_rate<L>},
    {L::get_movie_sound_flag.address, &get_movie_sound_flag<L>},
    {L::start_movie_palette_fade.address, &start_movie_palette_fade<L>},
    {L::step_movie_palette_fade.address, &step_movie_palette_fade<L>},
    {L::set_up_movie.address, &set_up_movie<L>},
    {L::movie_volume_from_header.address, &movie_volume_from_header<L>},
    {L::unpack_movie_flags.address, &unpack_movie_flags<L>},
};

// The first two rows are whole routines. The others are addresses inside the bodies of routines
// from the shared list, such as set_up_movie, and each uses its own instance of entry_inside_code.
// The routine constant is written twice in such a row, once for the address and once as the
// template argument. Both must name the same entry, since a mismatch would still compile.
static constexpr recomp::FunctionEntry movies_file_dos_only[] = {
    {Dos::get_movie_width.address, &get_movie_width},
    {Dos::get_movie_chunk_buffer_size.address, &get_movie_chunk_buffer_size},
    {Dos::take_movie_bytes_inside_1.address, &entry_inside_code<Dos::take_movie_bytes_inside_1>},
    {Dos::take_movie_bytes_inside_2.address, &entry_inside_code<Dos::take_movie_bytes_inside_2>},
    {Dos::open_movie_file_inside_1.address, &entry_inside_code<Dos::open_movie_file_inside_1>},
    {Dos::open_movie_file_inside_2.address, &entry_inside_code<Dos::open_movie_file_inside_2>},
    {Dos::open_movie_file_inside_3.address, &entry_inside_code<Dos::open_movie_file_inside_3>},
    {Dos::open_movie_file_inside_4.address, &entry_inside_code<Dos::open_movie_file_inside_4>},
    {Dos::open_movie_file_inside_5.address, &entry_inside_code<Dos::open_movie_file_inside_5>},
    {Dos::get_movie_sound_rate_inside_1.address, &entry_inside_code<Dos::get_movie_sound_rate_inside_1>},
    {Dos::get_movie_sound_rate_inside_2.address, &entry_inside_code<Dos::get_movie_sound_rate_inside_2>},
    {Dos::get_movie_sound_rate_inside_3.address, &entry_inside_code<Dos::get_movie_sound_rate_inside_3>},
    {Dos::set_up_movie_inside_1.address, &entry_inside_code<Dos::set_up_movie_inside_1>},
};

// The key is the guest address, so the names need not agree: Win::play_movie is served by
// play_movie_from_file_win. That function reaches set_up_movie, which is in the shared list above,
// through the Win constant, not through a direct C++ call.
static constexpr recomp::FunctionEntry movies_file_win_only[] = {
    {Win::play_movie.address, &play_movie_from_file_win},
    {Win::fill_bytes.address, &fill_bytes},
};

// Both releases add a list of their own here, so each group holds the shared instances followed by
// the single-release rows.
const SubsystemFunctions movies_file_table{
    "movies_file",
    {movies_file_functions<Dos>, movies_file_dos_only},
    {movies_file_functions<Win>, movies_file_win_only},
};

}  // namespace kolv

// The movie frames: block-coded pictures, frame chunks, picture output and
// input polling, frame stepping and the frame loop.
#include "movies/block_picture.h"
#include "movies/frame_chunks.h"
#include "movies/frame_loop.h"
#include "movies/frame_stepping.h"
#include "movies/picture_output.h"
#include "text/entry_traps.h"

namespace kolv {

// These rows need an instance of each template for both releases. The run_movie_frames row uses
// the same constant that play_movie_from_file_win calls after a successful set-up.
template <class L>
static constexpr recomp::FunctionEntry movies_frames_functions[] = {
    {L::read_stream_byte.address, &read_stream_byte<L>},
    {L::read_stream_word.address, &read_stream_word<L>},
    {L::read_stream_dword.address, &read_stream_dword<L>},
    {L::decode_movie_frame_chunks.address, &decode_movie_frame_chunks<L>},
    {L::next_movie_frame.address, &next_movie_frame<L>},
    {L::run_movie_frames.address, &run_movie_frames<L>},
};

// Only set_movie_palette_dos and wait_20_ticks_dos are whole routines in this list; the rest are
// addresses inside other routines. Some of those, such as the ones inside take_movie_error and
// movie_has_ended, belong to routines registered in the first table, so a change to such a routine
// may concern rows in both places. As above, the two constants in a row must agree.
static constexpr recomp::FunctionEntry movies_frames_dos_only[] = {
    {Dos::inside_decode_movie_frame_chunks_a.address, &entry_inside_code<Dos::inside_decode_movie_frame_chunks_a>},
    {Dos::inside_decode_movie_frame_chunks_b.address, &entry_inside_code<Dos::inside_decode_movie_frame_chunks_b>},
    {Dos::set_movie_palette_dos.address, &set_movie_palette_dos},
    {Dos::inside_next_movie_frame_a.address, &entry_inside_code<Dos::inside_next_movie_frame_a>},
    {Dos::inside_next_movie_frame_b.address, &entry_inside_code<Dos::inside_next_movie_frame_b>},
    {Dos::inside_next_movie_frame_c.address, &entry_inside_code<Dos::inside_next_movie_frame_c>},
    {Dos::inside_next_movie_frame_d.address, &entry_inside_code<Dos::inside_next_movie_frame_d>},
    {Dos::inside_next_movie_frame_e.address, &entry_inside_code<Dos::inside_next_movie_frame_e>},
    {Dos::inside_take_movie_error.address, &entry_inside_code<Dos::inside_take_movie_error>},
    {Dos::inside_take_movie_frame_flags_a.address, &entry_inside_code<Dos::inside_take_movie_frame_flags_a>},
    {Dos::inside_take_movie_frame_flags_b.address, &entry_inside_code<Dos::inside_take_movie_frame_flags_b>},
    {Dos::inside_take_movie_frame_flags_c.address, &entry_inside_code<Dos::inside_take_movie_frame_flags_c>},
    {Dos::inside_take_movie_frame_flags_d.address, &entry_inside_code<Dos::inside_take_movie_frame_flags_d>},
    {Dos::inside_movie_has_ended_a.address, &entry_inside_code<Dos::inside_movie_has_ended_a>},
    {Dos::inside_movie_has_ended_b.address, &entry_inside_code<Dos::inside_movie_has_ended_b>},
    {Dos::inside_movie_has_ended_c.address, &entry_inside_code<Dos::inside_movie_has_ended_c>},
    {Dos::wait_20_ticks_dos.address, &wait_20_ticks_dos},
    {Dos::inside_run_movie_frames_a.address, &entry_inside_code<Dos::inside_run_movie_frames_a>},
    {Dos::inside_run_movie_frames_b.address, &entry_inside_code<Dos::inside_run_movie_frames_b>},
    {Dos::inside_run_movie_frames_c.address, &entry_inside_code<Dos::inside_run_movie_frames_c>},
    {Dos::inside_run_movie_frames_d.address, &entry_inside_code<Dos::inside_run_movie_frames_d>},
    {Dos::inside_run_movie_frames_e.address, &entry_inside_code<Dos::inside_run_movie_frames_e>},
    {Dos::inside_run_movie_frames_f.address, &entry_inside_code<Dos::inside_run_movie_frames_f>},
    {Dos::inside_run_movie_frames_g.address, &entry_inside_code<Dos::inside_run_movie_frames_g>},
    {Dos::inside_run_movie_frames_h.address, &entry_inside_code<Dos::inside_run_movie_frames_h>},
    {Dos::inside_run_movie_frames_i.address, &entry_inside_code<Dos::inside_run_movie_frames_i>},
    {Dos::inside_run_movie_frames_j.address, &entry_inside_code<Dos::inside_run_movie_frames_j>},
    {Dos::inside_run_movie_frames_k.address, &entry_inside_code<Dos::inside_run_movie_frames_k>},
    {Dos::inside_run_movie_frames_l.address, &entry_inside_code<Dos::inside_run_movie_frames_l>},
    {Dos::inside_run_movie_frames_m.address, &entry_inside_code<Dos::inside_run_movie_frames_m>},
    {Dos::inside_run_movie_frames_n.address, &entry_inside_code<Dos::inside_run_movie_frames_n>},
    {Dos::inside_run_movie_frames_o.address, &entry_inside_code<Dos::inside_run_movie_frames_o>},
    {Dos::inside_run_movie_frames_p.address, &entry_inside_code<Dos::inside_run_movie_frames_p>},
    {Dos::inside_run_movie_frames_q.address, &entry_inside_code<Dos::inside_run_movie_frames_q>},
    {Dos::inside_run_movie_frames_r.address, &entry_inside_code<Dos::inside_run_movie_frames_r>},
    {Dos::inside_run_movie_frames_s.address, &entry_inside_code<Dos::inside_run_movie_frames_s>},
    {Dos::inside_run_movie_frames_t.address, &entry_inside_code<Dos::inside_run_movie_frames_t>},
    {Dos::inside_run_movie_frames_u.address, &entry_inside_code<Dos::inside_run_movie_frames_u>},
    {Dos::inside_run_movie_frames_v.address, &entry_inside_code<Dos::inside_run_movie_frames_v>},
    {Dos::inside_run_movie_frames_w.address, &entry_inside_code<Dos::inside_run_movie_frames_w>},
    {Dos::inside_run_movie_frames_x.address, &entry_inside_code<Dos::inside_run_movie_frames_x>},
};

// The output routines form a chain: poll_and_show_movie_win calls the input poll and then the
// picture output through their Win constants, and all three have rows here. The last row is the
// one address inside a routine that the Windows lists of this file hold.
static constexpr recomp::FunctionEntry movies_frames_windows_only[] = {
    {Win::decode_block_picture_win.address, &decode_block_picture_win},
    {Win::decode_movie_block.address, &decode_movie_block},
    {Win::show_movie_picture_win.address, &show_movie_picture_win},
    {Win::poll_movie_input_win.address, &poll_movie_input_win},
    {Win::poll_and_show_movie_win.address, &poll_and_show_movie_win},
    {Win::movie_clock.address, &movie_clock_win},
    {Win::inside_movie_clock_win.address, &entry_inside_code<Win::inside_movie_clock_win>},
};

// The two release groups differ mainly in their second list: DOS adds its palette upload and its
// inside entries, Windows its block decoding, picture output, input poll and clock.
const SubsystemFunctions movies_frames_table{
    "movies frames",
    {movies_frames_functions<Dos>, movies_frames_dos_only},
    {movies_frames_functions<Win>, movies_frames_windows_only},
};

}  // namespace kolv
