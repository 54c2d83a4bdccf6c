#include "host/launcher/folder_verdict.h"

#include <system_error>
#include <utility>

#include "host/launcher/launcher_rows.h"

namespace recomp {

namespace fs = std::filesystem;

GameFileVerdict folder_verdict(const ProgramDescription& description, const LaunchOptions& options) {
  if (options.folder.empty()) return {std::string(no_game_found_text), false};
  GameFileVerdict verdict = detect_game_files(description, options.folder);
  if (!verdict.found || !installed_copy_cached(description, options.folder)) return verdict;
  const FolderChoice disc = installed_copy_disc_cached(description, options.disc);
  if (disc.ok()) return {verdict.text + ", installed", true};
  if (options.disc.empty()) return {"Installed copy: choose its CD", false};
  // A CD taken out, or an image moved away, since it was chosen: said as for
  // a game folder that isn't there.
  std::error_code error;
  if (fs::symlink_status(options.disc, error).type() == fs::file_type::not_found)
    if (auto gone = unusable_game_path(options.disc)) return {std::move(*gone), false};
  return {disc.error, false};
}

}  // namespace recomp
