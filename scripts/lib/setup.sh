# Shared set-up for the project's scripts: installs the Debian packages the
# build needs (only those missing) and configures and builds one build tree.
# Sourced by scripts/run, scripts/test and bench/run.

MICROCOSM_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# Packages every build needs.
MICROCOSM_PACKAGES=(g++ cmake ninja-build make libboost-dev libgtest-dev libgmock-dev
  libbenchmark-dev libcli11-dev nlohmann-json3-dev libssl-dev libcereal-dev libnetcdf-dev python3 python3-matplotlib
  python3-xarray python3-netcdf4 python3-pandas parallel help2man)
# The test of the installation reads the manual page and builds a plug-in with
# the pkg-config flags; the Debian package (cpack -G DEB) needs dpkg-shlibdeps.
MICROCOSM_INSTALL_PACKAGES=(man-db pkgconf dpkg-dev)
# The ensemble test on a one-node Slurm cluster (scripts/slurm-local).
MICROCOSM_SLURM_PACKAGES=(slurm-wlm munge)
# The script fuzzer (scripts/fuzz and the smoke step of scripts/test) also needs
# clang with its runtime libraries (libFuzzer, the sanitizers and OpenMP).
MICROCOSM_FUZZ_PACKAGES=(clang libclang-rt-14-dev libomp-14-dev)
# The ThreadSanitizer build of scripts/test: clang with its own OpenMP runtime.
MICROCOSM_TSAN_PACKAGES=(clang libclang-rt-14-dev libomp-14-dev)

package_missing() {
  [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" != "install ok installed" ]
}

# ensure_packages PKG...: installs whatever is not installed yet; apt-get update
# runs once, and only when something is missing.
ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    if package_missing "$pkg"; then missing+=("$pkg"); fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}" >&2
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then sudo=(sudo); else
      echo "These packages are missing and installing them needs root: ${missing[*]}" >&2
      return 1
    fi
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q || return 1
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" || return 1
}

# build_tree DIR [CMAKE ARGS...]: configures and builds one tree (only the
# targets named in BUILD_TARGETS when that is set).
build_tree() {
  local dir="$1"; shift
  cmake -S "$MICROCOSM_ROOT" -B "$dir" -G Ninja "$@" >/dev/null || return 1
  if [ -n "${BUILD_TARGETS:-}" ]; then
    cmake --build "$dir" --target $BUILD_TARGETS || return 1
  else
    cmake --build "$dir" || return 1
  fi
}
