#!/usr/bin/env bash
# Builds the tests with clang's address and undefined-behaviour checks into
# build-asan/ (programs and libraries in build-asan/bin) and runs them. Any
# read past a buffer, leak or undefined operation fails the test that met it.
# The crash handler's tests fault on purpose and are left out.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
out=build-asan
# No vptr check: the tests name classes of plug-ins they only open at run time.
flags="-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" -DCMAKE_MODULE_LINKER_FLAGS="$flags" \
  -DVX_BIN_DIR="$PWD/$out/bin" -DVX_TEST_TIMEOUT_SCALE=4 >/dev/null
cmake --build "$out" -j "${JOBS:-$(nproc)}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Tests of windows, GL and sound load system drivers that are unloaded
# before the leak check, so their leaks cannot be told apart: those tests run
# without it.
drivers="Sdl|Splash|GL|GameArt|ScreenText|GuiPixels|BattlePixels|EffectPixels|ShipLookPixels|OpenAL|SystemInfoQuery|PlatformFiles.DeleteDirectory"
# The match through the lossy relay waits on the relay's delays in wall time;
# the checks' slowdown stretches the players past their time-outs. It runs in
# the plain test run.
# The short load run waits on its clients in wall time too.
slow="NetMatchProcesses.ThroughALossyRelay|online_load_short"
run() {
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
  else
    "$@"
  fi
}
ctest=(ctest --test-dir "$out" --output-on-failure -j "${JOBS:-$(nproc)}")
status=0
ASAN_OPTIONS="detect_leaks=1" run "${ctest[@]}" -E "CrashHandler|$slow|$drivers" "$@" || status=1
ASAN_OPTIONS="detect_leaks=0" run "${ctest[@]}" -E "CrashHandler|$slow" -R "$drivers" "$@" || status=1
exit $status
