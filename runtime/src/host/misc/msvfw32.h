// msvfw32: the DrawDib functions with which the game shows still pictures.
#pragma once

#include <span>
#include <string_view>

#include "cpu/function_table.h"

namespace recomp {

HostFunction match_msvfw32_name(std::string_view name);
std::span<const std::string_view> msvfw32_function_names();

}  // namespace recomp
