// The SDL3 keycodes and game-pad buttons the launcher's screens answer to.
#pragma once

#include <cstdint>

namespace recomp {

// A key with an ASCII code has that code as its keycode, so Escape is 27.
inline constexpr std::uint32_t key_backspace = 8;
inline constexpr std::uint32_t key_return = 13;
inline constexpr std::uint32_t key_escape = 27;
inline constexpr std::uint32_t key_space = 32;
inline constexpr std::uint32_t key_delete = 127;
// A key without a character has its scancode with bit 30 set: Right is scancode 0x4F, so
// 0x40000000 | 0x4F = 0x4000004F.
inline constexpr std::uint32_t key_right = 0x4000004F;
inline constexpr std::uint32_t key_left = 0x40000050;
inline constexpr std::uint32_t key_down = 0x40000051;
inline constexpr std::uint32_t key_up = 0x40000052;

// SDL_GamepadButton
inline constexpr std::uint8_t pad_south = 0;  // A
inline constexpr std::uint8_t pad_east = 1;   // B
inline constexpr std::uint8_t pad_west = 2;   // X
// The numbers skip because they are SDL's own; the launcher compares them with the event's button
// unconverted.
inline constexpr std::uint8_t pad_start = 6;
inline constexpr std::uint8_t pad_up = 11;
inline constexpr std::uint8_t pad_down = 12;
inline constexpr std::uint8_t pad_left = 13;
inline constexpr std::uint8_t pad_right = 14;

}  // namespace recomp
