# Shared by the commands in this folder: installs what each of them needs on a Debian
# machine, then configures and builds one CMake preset.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${KH_JOBS:-$(nproc 2>/dev/null || echo 2)}"

# The Debian packages each command needs, in sets: building, playing (the window's: SDL2,
# OpenGL and its software renderer for machines without a display, Dear ImGui, fonts), the
# tests (and the tools that check the installed desktop entry and metainfo), the
# benchmarks, the formatting.
BUILD_PACKAGES=(g++ cmake ninja-build pkg-config ccache)
PLAY_PACKAGES=(
  nlohmann-json3-dev libglm-dev libfmt-dev libcli11-dev librecast-dev libbullet-dev
  libstb-dev
  libsdl2-dev libimgui-dev libgl-dev libegl-dev libgl1-mesa-dri fonts-dejavu-core
)
TEST_PACKAGES=(googletest libgtest-dev libgmock-dev appstream desktop-file-utils)
BENCH_PACKAGES=(libbenchmark-dev)
FORMAT_PACKAGES=(clang-format)

# kh_install_packages <package>...: installs those of them that are missing.
kh_install_packages() {
  local missing=()
  for p in "$@"; do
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
  local extra=()
  case "$preset" in
    test) extra=("${TEST_PACKAGES[@]}") ;;
    bench) extra=("${BENCH_PACKAGES[@]}") ;;
  esac
  kh_install_packages "${BUILD_PACKAGES[@]}" "${PLAY_PACKAGES[@]}" "${extra[@]}"
  cmake --preset "$preset" -S "$ROOT" >/dev/null
  if [ $# -gt 0 ]; then
    cmake --build --preset "$preset" -j "$JOBS" --target "$@"
  else
    cmake --build --preset "$preset" -j "$JOBS"
  fi
}
