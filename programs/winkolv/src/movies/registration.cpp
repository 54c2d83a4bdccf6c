// The translated routines of the movie player, by release.
#include "function_tables.h"
#include "movies/accessors.h"
#include "movies/movie_fades.h"
#include "movies/movie_file.h"
#include "movies/movie_header.h"
#include "movies/movie_start.h"
#include "text/entry_traps.h"

namespace kolv {

template <class L>
static constexpr recomp::FunctionEntry movies_functions[] = {
    {L::take_movie_error.address, &take_movie_error<L>},
    {L::take_movie_frame_flags.address, &take_movie_frame_flags<L>},
    {L::movie_has_ended.address, &movie_has_ended<L>},
};

static constexpr recomp::FunctionEntry movies_dos_only[] = {
    {Dos::get_movie_header_address.address, &get_movie_header_address},
};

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

static constexpr recomp::FunctionEntry movies_file_win_only[] = {
    {Win::play_movie.address, &play_movie_from_file_win},
    {Win::fill_bytes.address, &fill_bytes},
};

const SubsystemFunctions movies_file_table{
    "movies_file",
    {movies_file_functions<Dos>, movies_file_dos_only},
    {movies_file_functions<Win>, movies_file_win_only},
};

}  // namespace kolv
