/*
 * Turns a DOS path into a drive number and a normalized path from that drive's root, without
 * touching the host's files. The drive is settled first, because it decides which current folder a
 * relative path starts from. The folder's components and then the path's go onto one stack, where
 * ".." pops, and what is left is joined.
 */
#include "host/kernel32/files/dos_paths.h"

#include <vector>

namespace recomp {
namespace {

// Appends the components of a "\"-separated text, resolving "." and "..".
void push_components(std::vector<std::string_view>& out, std::string_view text) {
  while (!text.empty()) {
    const std::size_t cut = text.find('\\');
    const std::string_view component = text.substr(0, cut);
    if (component == "..") {
      if (!out.empty()) out.pop_back();
    } else if (!component.empty() && component != ".") {
      out.push_back(component);
    }
    if (cut == std::string_view::npos) break;
    text.remove_prefix(cut + 1);
  }
}

}  // namespace

DosPath map_dos_path(const DosDriveState& drives, std::string_view guest_path) {
  std::string text(guest_path);
  for (char& ch : text)
    if (ch == '/') ch = '\\';

  DosPath result;
  result.drive = drives.current_drive;
  std::string_view rest = text;
  // Without a letter before the colon, as in "1:\A", the current drive stays and "1:" is kept as a
  // component.
  if (rest.size() >= 2 && rest[1] == ':') {
    const char letter = rest[0];
    if (letter >= 'a' && letter <= 'z') {
      result.drive = static_cast<u8>(letter - 'a');
      rest.remove_prefix(2);
    } else if (letter >= 'A' && letter <= 'Z') {
      result.drive = static_cast<u8>(letter - 'A');
      rest.remove_prefix(2);
    }
  }

  // These are views into text and the drive's current folder, so both must stay unchanged until
  // the join below. With the current folder "GAME", "C:SAVE\..\A.DAT" becomes "GAME\A.DAT".
  std::vector<std::string_view> components;
  if (!rest.starts_with('\\') && result.drive < drives.current_folders.size())
    push_components(components, drives.current_folders[result.drive]);
  push_components(components, rest);

  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i) result.path += '\\';
    result.path += components[i];
  }
  return result;
}

}  // namespace recomp
