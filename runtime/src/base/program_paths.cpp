/*
 * Derives the program's folder and log name from the APPIMAGE variable and the /proc/self/exe
 * link, looked up afresh on each call, with a failed lookup giving none, false or a fixed name.
 */
#include "base/program_paths.h"

#include <cstdlib>
#include <system_error>

namespace recomp {
namespace {

std::optional<std::filesystem::path> running_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || path.empty()) return std::nullopt;
  return path;
}

}  // namespace

std::optional<std::filesystem::path> program_folder() {
  if (const char* appimage = std::getenv("APPIMAGE")) {
    const std::filesystem::path path(appimage);
    // A bare name such as "game.AppImage", or an empty value, has no parent path and falls through
    // to the executable's link.
    if (path.has_parent_path()) return path.parent_path();
  }
  if (auto exe = running_executable(); exe && exe->has_parent_path()) return exe->parent_path();
  return std::nullopt;
}

bool runs_from_build_folder() {
  const auto folder = program_folder();
  if (!folder) return false;
  std::error_code error;
  return std::filesystem::is_regular_file(*folder / build_folder_marker, error);
}

std::string log_name_stem() {
  if (auto exe = running_executable(); exe && !exe->stem().empty()) return exe->stem().string();
  return "recomp";
}

}  // namespace recomp
