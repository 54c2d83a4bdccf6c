#include "host/launcher/folder_verdict.h"

#include "host/launcher/launcher_rows.h"

namespace recomp {

GameFileVerdict folder_verdict(const ProgramDescription& description, const LaunchOptions& options) {
  if (options.folder.empty()) return {std::string(no_game_found_text), false};
  GameFileVerdict verdict = detect_game_files(description, options.folder);
  if (!verdict.found || !installed_copy_cached(description, options.folder)) return verdict;
  const FolderChoice disc = installed_copy_disc_cached(description, options.disc);
  if (disc.ok()) return {verdict.text + ", installed", true};
  if (options.disc.empty()) return {"Installed copy: choose its CD", false};
  return {disc.error, false};
}

}  // namespace recomp
