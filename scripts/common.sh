# Shared by the commands in this folder: installs what the project needs on a Debian
# machine, then configures and builds one CMake preset.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="$(nproc 2>/dev/null || echo 2)"

# Every Debian package the build, the tests and the benchmarks use (the window's: SDL2,
# OpenGL and its software renderer for machines without a display, Dear ImGui, fonts).
PACKAGES=(
  g++ cmake ninja-build pkg-config ccache clang-format
  nlohmann-json3-dev libglm-dev libfmt-dev libcli11-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev librecast-dev libbullet-dev
  libstb-dev
  libsdl2-dev libimgui-dev libgl-dev libegl-dev libgl1-mesa-dri fonts-dejavu-core
)

kh_install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

# kh_build <preset> [targets...]
kh_build() {
  local preset="$1"; shift
  kh_install_packages
  cmake --preset "$preset" -S "$ROOT" >/dev/null
  if [ $# -gt 0 ]; then
    cmake --build --preset "$preset" -j "$JOBS" --target "$@"
  else
    cmake --build --preset "$preset" -j "$JOBS"
  fi
}
