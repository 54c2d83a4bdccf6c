// Other fonts for the launcher's letters while a test runs, the process's
// own put back after it.
#pragma once

#include <memory>
#include <utility>

#include "host/launcher/system_font.h"

namespace recomp::testing {

class ScopedSystemFonts {
 public:
  explicit ScopedSystemFonts(std::unique_ptr<SystemFonts> fonts)
      : kept_(replace_launcher_system_fonts(std::move(fonts))) {}
  ~ScopedSystemFonts() { replace_launcher_system_fonts(std::move(kept_)); }
  ScopedSystemFonts(const ScopedSystemFonts&) = delete;
  ScopedSystemFonts& operator=(const ScopedSystemFonts&) = delete;

 private:
  std::unique_ptr<SystemFonts> kept_;
};

}  // namespace recomp::testing
