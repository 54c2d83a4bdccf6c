#!/usr/bin/env bash
# Installs what building and testing need, from Debian's or Ubuntu's packages.
set -euo pipefail

packages=(cmake ninja-build g++ clang ccache libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
          # The sound host: the SoundFont synthesiser, the Ogg Vorbis decoder (and
          # encoder, for the tests' fixtures), the General MIDI bank embedded
          # in the program, and the synthesiser's command-line program that the
          # benchmarks measure against.
          pkg-config libfluidsynth-dev libvorbis-dev timgm6mb-soundfont fluidsynth
          # Mesa's OpenGL without a window (EGL's surfaceless platform), for the
          # tests of the OpenGL presenter and of Glide drawn through OpenGL, and
          # for the benchmarks of the latter.
          libgl1-mesa-dri libegl1 libegl-dev
          # The PNG files of scripted runs are written by libpng, and the game's
          # executables are recognised by SHA-256 digests from OpenSSL's libcrypto.
          libpng-dev libssl-dev
          # The launcher's letters beyond its own font come from the installed fonts
          # (a CJK font among them for the launcher font's tests; DejaVu Sans has
          # Hebrew and Arabic), right-to-left names are put in display order
          # by the bidirectional text library, and Arabic letters are joined by
          # the text shaping library.
          libfontconfig-dev libfreetype-dev fonts-dejavu-core fonts-wqy-zenhei libfribidi-dev libharfbuzz-dev)
# The fuzzing and sanitizer runtimes of clang; the package's name differs
# between releases, and only the corpus replay needs them.
optional=(libclang-rt-dev)

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
for p in "${optional[@]}"; do
  $sudo apt-get install -y -qq --no-install-recommends "$p" >/dev/null 2>&1 || echo "note: $p isn't available here"
done

# SDL3, which the program loads while it runs for its window, sound and
# launcher (the build and the tests don't need it): the distribution's, where
# it has one (Debian 13, newer Ubuntu releases).
sdl3_candidate=$(apt-cache policy libsdl3-0 2>/dev/null | sed -n 's/^ *Candidate: *//p')
if [ -n "$sdl3_candidate" ] && [ "$sdl3_candidate" != "(none)" ]; then
  $sudo apt-get install -y -qq --no-install-recommends libsdl3-0 >/dev/null
  sdl3_packaged=1
fi

# Without the package, an SDL3 built from its source serves as well: the
# library the program loads, beside it or where the system's loader looks
# (LD_LIBRARY_PATH, the loader's cache), or in /usr/local/lib, where SDL3's
# own install puts it.
find_sdl3() {
  local program_folder ldconfig_tool folder
  local -a library_path=()
  program_folder="$(cd "$(dirname "$0")/.." && pwd)/build/release/programs/winkolv"
  ldconfig_tool=$(command -v ldconfig || echo /sbin/ldconfig)
  IFS=: read -r -a library_path <<< "${LD_LIBRARY_PATH:-}"
  for folder in "$program_folder" "${library_path[@]}"; do
    if [ -n "$folder" ] && [ -e "$folder/libSDL3.so.0" ]; then return 0; fi
  done
  # Not grep -q: its early exit would fail the pipe (pipefail) on a long list.
  if "$ldconfig_tool" -p 2>/dev/null | grep 'libSDL3\.so\.0 ' >/dev/null; then return 0; fi
  for folder in /usr/local/lib /usr/local/lib64 /usr/local/lib/*-linux-gnu; do
    if [ -e "$folder/libSDL3.so.0" ]; then
      echo "note: SDL3 is in $folder, which the system's loader knows only once 'sudo ldconfig' has run"
      return 0
    fi
  done
  return 1
}
if [ -z "${sdl3_packaged:-}" ] && ! find_sdl3; then
  echo "note: this distribution has no SDL3 package (libsdl3-0), and no libSDL3.so.0 is installed, so the"
  echo "      program can't open a window or play sound here; build SDL3 3.2 or newer from its source and"
  echo "      install it, or put its libSDL3.so.0 beside the program. RECOMP_HEADLESS=1 runs the game"
  echo "      without a window."
fi
