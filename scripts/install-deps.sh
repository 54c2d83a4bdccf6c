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
