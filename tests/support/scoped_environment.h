// Sets and unsets environment variables for one test and restores them
// afterwards.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace recomp::testing {

// Each change first records the value the variable had before, and the destructor puts the
// recorded values back, so the object must live as long as the code that relies on its changes.
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
  }
  void set(const char* name, const std::string& value) {
    // Must come before setenv, or the new value would be recorded as the old one.
    remember(name);
    ::setenv(name, value.c_str(), 1);
  }
  void unset(const char* name) {
    remember(name);
    ::unsetenv(name);
  }
  // nullptr unsets.
  void put(const char* name, const char* value) { value ? set(name, value) : unset(name); }

 private:
  void remember(const char* name) {
    // After set("A", "1") and set("A", "2") the entry still holds what A had before both.
    for (const auto& entry : saved_)
      if (entry.first == name) return;
    const char* value = std::getenv(name);
    // Copies the text, since a later setenv or unsetenv may invalidate getenv's pointer; nullopt
    // means the variable was unset, unlike one set to empty text.
    saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace recomp::testing
