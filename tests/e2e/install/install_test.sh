#!/usr/bin/env bash
# Installs a build tree into a scratch prefix and uses the installation the way
# its users do, from directories that have nothing to do with the sources: the
# program and its tools called through PATH, --help, an example model, the
# example plug-ins built against the installed package and loaded by a run,
# and the manual page.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"
sources="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

prefix="$(realpath "$scratch")/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
docdir="$prefix/share/doc/microcosm"

# The example plug-ins, each with its kind and a model that uses its strategy.
plugins=(
  "synthesis basal_synthesis $here/basal_model.txt"
  "trophic monod_increaser $docdir/examples/10_plugin_strategy.txt"
)
export PATH="$prefix/bin:$PATH"
cd "$scratch"

# The plug-in interface is every header of include/microcosm.
for header in "$sources"/include/microcosm/*.h; do
  [ -f "$prefix/include/microcosm/$(basename "$header")" ] || fail "$(basename "$header") is not installed"
done

# --help names the installed documents, all of which exist, and nothing of the
# source tree.
help="$(microcosm --help)"
grep -qxF "Documentation (in $docdir):" <<<"$help" || fail "--help does not name $docdir"
for file in $(grep -oE '(docs|examples)/[A-Za-z0-9_./-]+\.md' <<<"$help"); do
  [ -f "$docdir/$file" ] || fail "--help lists $file, which is not installed"
done
if grep -qE 'scripts/|tools/|source tree' <<<"$help"; then fail "--help points into the source tree"; fi
microcosm-plot --help >/dev/null || fail "microcosm-plot does not run"
microcosm-ensemble --help >/dev/null || fail "microcosm-ensemble does not run"

# run DIR ARGS...: runs the installed program in DIR; the run's output and
# error stream go to DIR/out and DIR/err.
run() {
  local dir="$1"; shift
  local status=0
  (cd "$dir" && microcosm "$@" >out 2>err) || status=$?
  [ "$status" -eq 0 ] || fail "microcosm $* in $dir exited with $status: $(cat "$dir/err" "$dir/log.txt")"
}

mkdir chemostat
cp "$docdir/examples/01_chemostat.txt" chemostat/
run chemostat 01_chemostat.txt
[ -s chemostat/popSize.txt ] || fail "the example wrote no popSize.txt"

# Each example plug-in is built outside the source tree, once with CMake
# through find_package and once by hand with the pkg-config flags, and a run
# loads it and uses its strategy.
pcdir="$(dirname "$(find "$prefix" -name microcosm.pc)")"
for entry in "${plugins[@]}"; do
  read -r kind name model <<<"$entry"
  project="$scratch/$name"
  cp -r "$here/plugin_project" "$project"
  cp "$sources/plugins/$name/$name.cpp" "$project/strategy.cpp"
  if ! cmake -S "$project" -B "$project/build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >"$project/log" 2>&1 ||
     ! cmake --build "$project/build" >>"$project/log" 2>&1; then
    fail "$name does not build against the installed package: $(cat "$project/log")"
    continue
  fi
  PKG_CONFIG_PATH="$pcdir" g++ -std=c++20 -fPIC -shared $(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags microcosm) \
    "$project/strategy.cpp" -o "$project/by_hand.so" || fail "$name does not build with the pkg-config flags"

  rundir="$scratch/run_$name"
  mkdir -p "$rundir/plugin/$kind"
  cp "$project/build/libstrategy.so" "$rundir/plugin/$kind/$name.so"
  cp "$model" "$rundir/"
  run "$rundir" "$(basename "$model")"
  grep -qF "Processing file:	\"$rundir/plugin/$kind/$name.so\"" "$rundir/out" || fail "the run did not load $name"
  # The messages of a strategy that is not found or a library that cannot be
  # used, in the run log.
  if grep -E "Can't|Bad .* index|Dynamic library|already added" "$rundir/log.txt"; then
    fail "the run with $name could not use it"
  fi
done

# The manual page renders without a warning and has its sections, with the
# documentation directory of this installation filled in.
page="$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/microcosm.1" 2>"$scratch/man.err")" ||
  fail "man -l failed"
[ ! -s "$scratch/man.err" ] || fail "man -l warns: $(cat "$scratch/man.err")"
for heading in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" ENVIRONMENT FILES EXAMPLES; do
  grep -qx "$heading" <<<"$page" || fail "the manual page has no $heading section"
done
grep -qF "$docdir/examples/01_chemostat.txt" <<<"$page" || fail "the manual page does not name $docdir"
if grep -qF "@MICROCOSM_DOCDIR@" <<<"$page"; then fail "the manual page still holds the mark of its directory"; fi

[ "$failures" -eq 0 ]
