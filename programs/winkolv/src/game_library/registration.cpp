// The translated routines of the game's C run-time library, by release.
#include "function_tables.h"
#include "game_library/library.h"

namespace kolv {

// Ties the guest address a library routine has in each release to the host function that does its
// work, then gathers both lists into one named table. The functions share one signature, so an
// address paired with the wrong one still compiles.
static constexpr recomp::FunctionEntry game_library_windows[] = {
    {Win::fseek.address, &library::fseek},   {Win::fopen.address, &library::fopen},
    {Win::fclose.address, &library::fclose}, {Win::fread.address, &library::fread},
    {Win::ftell.address, &library::ftell},   {Win::_ftol.address, &library::_ftol},
    {Win::pow.address, &library::pow},       {Win::sprintf.address, &library::sprintf},
    {Win::fwrite.address, &library::fwrite}, {Win::strchr.address, &library::strchr},
    {Win::malloc.address, &library::malloc}, {Win::free.address, &library::free},
    {Win::_ftime.address, &library::_ftime}, {Win::_strlwr.address, &library::_strlwr},
    {Win::printf.address, &library::printf}, {Win::_assert.address, &library::_assert},
    {Win::_except_handler3.address, &library::_except_handler3},
};

// The Windows pow can't serve here: it takes its operands from the x87 stack, while this one reads
// two doubles from the guest stack and removes their 16 bytes.
static constexpr recomp::FunctionEntry game_library_dos[] = {
    {Dos::pow.address, &library::dos_pow},
};

// Position alone tells the releases apart: DOS first, then Windows.
const SubsystemFunctions game_library_table{
    "game library",
    {game_library_dos},
    {game_library_windows},
};

}  // namespace kolv
