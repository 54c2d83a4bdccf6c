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
          libgl1-mesa-dri libegl1 libegl-dev)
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
else
  echo "note: this distribution has no SDL3 package (libsdl3-0), so the program can't open a window or play"
  echo "      sound here; build SDL3 3.2 or newer from its source and install it, or put its libSDL3.so.0"
  echo "      beside the program. RECOMP_HEADLESS=1 runs the game without a window."
fi
