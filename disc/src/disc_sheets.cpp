/*
 * Resolves an image path to the file that holds the sectors, and recognises CUE sheets by their
 * text. disc_data_file picks the route by extension, looks inside a file only when its extension
 * isn't a known one, and passes the resulting name to locate, which tries the exact spelling
 * before a case-insensitive search. Sheets are parsed line by line without building a model: the
 * first FILE line that yields a name decides. The result is a path that may not exist, so the
 * caller's open has to report that.
 */
#include "disc_sheets.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "disc_file_access.h"
#include "disc_image.h"
#include "base/find_file.h"
#include "base/text.h"

namespace recomp {

namespace {

// '\n' is absent because callers have already split the text at it. '\r' is included, so a "TRACK"
// line ending in CR LF still has a blank after the keyword.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

// How much of a file is read to tell whether it is a sheet.
constexpr std::size_t sheet_sniff_bytes = 64 << 10;

// The sheet's text (at most its first `limit` bytes); empty when it can't be read.
std::string read_sheet(const std::filesystem::path& path, std::size_t limit = max_cue_sheet_bytes) {
  DiscFileHandle file = open_disc_file(path, false);
  if (!file.is_open()) return {};
  std::string text;
  char buffer[16384];
  while (text.size() < limit) {
    // Asking for no more than what remains keeps the text within `limit` exactly.
    const ssize_t got = ::read(file.fd, buffer, std::min(sizeof buffer, limit - text.size()));
    if (got < 0 && errno == EINTR) continue;
    // A failure midway drops what was already read, so a partial sheet is never parsed.
    if (got < 0) return {};
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// The link itself counts, even a dangling one, so locate() keeps the spelled path rather than
// turning to a file of another case.
bool exists_no_follow(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Where a case-insensitive look-up searches: the folder, "." for none.
std::filesystem::path search_folder(const std::filesystem::path& folder) {
  // A bare "game.cue" has an empty parent path.
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// `relative` under `folder` as spelled, else matched without regard to letter case.
std::filesystem::path locate(const std::filesystem::path& folder, const std::string& relative) {
  // An absolute `relative` would replace the folder in this join, so callers pass names without a
  // leading slash.
  const std::filesystem::path exact = folder / relative;
  if (exists_no_follow(exact)) return exact;
  if (std::optional<std::filesystem::path> found = find_file_case_insensitive(search_folder(folder), relative))
    return *found;
  return exact;
}

// The path with its extension replaced, found beside it.
std::filesystem::path sibling_with_extension(const std::filesystem::path& path, const char* extension) {
  // "GAME.CUE" with "bin" asks for "GAME.bin", and the case-insensitive search can then find
  // "GAME.BIN".
  return locate(path.parent_path(), std::filesystem::path(path.filename()).replace_extension(extension).string());
}

}  // namespace

std::optional<std::string> cue_data_file_name(std::string_view sheet_text) {
  // The views below point into this local copy, so names are returned as strings of their own.
  const std::string text = utf8_lossy(sheet_text);
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    std::size_t start = 0;
    while (start < line.size() && is_blank(line[start])) ++start;
    line.remove_prefix(start);
    if (!line.starts_with("FILE")) continue;
    line.remove_prefix(4);

    const std::size_t quote = line.find('"');
    if (quote != std::string_view::npos) {
      // Inside quotes blanks belong to the name: FILE "my game.bin" BINARY gives my game.bin.
      std::string_view name = line.substr(quote + 1);
      const std::size_t closing = name.find('"');
      if (closing != std::string_view::npos) name = name.substr(0, closing);
      return std::string(name);
    }
    // FILE game.bin BINARY: a name without spaces needs no quotes.
    std::size_t word = 0;
    while (word < line.size() && is_blank(line[word])) ++word;
    if (word == 0) continue;  // "FILEX": another word
    std::size_t word_end = word;
    while (word_end < line.size() && !is_blank(line[word_end])) ++word_end;
    // With nothing but blanks after the keyword there is no name, and the search goes on with the
    // next line.
    if (word_end > word) return std::string(line.substr(word, word_end - word));
  }
  return std::nullopt;
}

bool is_cue_sheet_text(std::string_view text) {
  // Both tests run before the TRACK search. The FILE and TRACK lines may stand in either order.
  if (text.find('\0') != std::string_view::npos || !cue_data_file_name(text)) return false;
  for (std::string_view rest = text; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    std::size_t start = 0;
    while (start < line.size() && is_blank(line[start])) ++start;
    line.remove_prefix(start);
    // The character after the keyword is checked so that "TRACKS" doesn't count, while a bare
    // "TRACK" does.
    if (line.starts_with("TRACK") && (line.size() == 5 || is_blank(line[5]))) return true;
  }
  return false;
}

bool holds_cue_sheet(const std::filesystem::path& path) {
  // A FILE or TRACK line that starts beyond the sniffed head goes unseen, and the file is then not
  // taken for a sheet.
  return is_cue_sheet_text(read_sheet(path, sheet_sniff_bytes));
}

std::filesystem::path disc_data_file(const std::filesystem::path& path) {
  const std::string extension = lower_extension(path);
  // Known image extensions are taken at their word, so opening an ".iso" or ".bin" doesn't read it
  // as text first.
  const bool other_name = extension != "ccd" && !has_disc_image_extension(path);
  if (extension == "cue" || (other_name && holds_cue_sheet(path))) {
    // Read again with the larger limit, because the test above saw only the head.
    std::optional<std::string> name = cue_data_file_name(read_sheet(path));
    if (!name) return sibling_with_extension(path, "bin");
    // Relative to the sheet, whatever the sheet says.
    std::size_t slashes = 0;
    while (slashes < name->size() && (*name)[slashes] == '/') ++slashes;
    // "/sub/game.bin" becomes "sub/game.bin"; with its slash it would discard the sheet's folder
    // when joined.
    return locate(path.parent_path(), name->substr(slashes));
  }
  if (extension == "ccd") return sibling_with_extension(path, "img");
  return path;
}

}  // namespace recomp
