// CUE sheets and CloneCD files: which data file an image path stands for.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace recomp {

// Only the head of a sheet is read; a real one is a few hundred bytes.
inline constexpr std::size_t max_cue_sheet_bytes = 1 << 20;

// The data file named on the sheet's first FILE line (the keyword in capitals,
// after any leading white space): the text between the double quote after the
// keyword and the next one, or to the line's end when there is no closing
// quote. A FILE line without quotes names the first word after the keyword.
// Nothing when no line names a file.
std::optional<std::string> cue_data_file_name(std::string_view sheet_text);

// Whether the text reads as a CUE sheet: no NUL byte, a FILE line that names
// a file and a TRACK line (each keyword in capitals at the start of a line,
// after any leading white space).
bool is_cue_sheet_text(std::string_view text);

// Whether the file's head (its first 64 KiB) reads as a CUE sheet, whatever
// the file is named. Only regular files are read.
bool holds_cue_sheet(const std::filesystem::path& path);

// The data file behind an image path: for ".cue" (or a file of another name
// that holds a CUE sheet, `holds_cue_sheet`) the file its FILE line names,
// taken in the sheet's folder (a leading "/" does not leave it), else the
// sheet's own path with the extension "bin"; for ".ccd" the path with the
// extension "img"; any other path itself. A named file that isn't there
// exactly as spelled is looked for in its folder without regard to ASCII
// letter case (sheets made on other systems rarely match the case on disk);
// when that finds nothing too, the path as spelled is the answer.
std::filesystem::path disc_data_file(const std::filesystem::path& path);

}  // namespace recomp
