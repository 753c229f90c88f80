#!/usr/bin/env bash
# Builds and runs the whole test suite twice: the normal build and the
# AddressSanitizer + UndefinedBehaviorSanitizer build. In between, clang-tidy
# goes over every source (preset "tidy") and every fuzz target runs over its
# corpus for a bounded time (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

# The sanitizer options (ASAN_OPTIONS, LSAN_OPTIONS, UBSAN_OPTIONS) come with
# the test preset "sanitize" in CMakePresets.json. Its LSAN_OPTIONS has
# use_tls=0: this compiler's leak checker follows a stale dynamic-TLS pointer
# of the main thread at exit and crashes ("Tracer caught signal 11"), in the
# screen tests that type into the grids. Leaving TLS out of the root set can
# only report more leaks, never hide one.

for preset in normal sanitize; do
    echo "== build: $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    echo "== tests: $preset"
    ctest --preset "$preset" -j2 --timeout 900
    if [ "$preset" = normal ]; then
        echo "== clang-tidy"
        cmake --preset tidy >/dev/null
        cmake --build --preset tidy
        bash scripts/fuzz.sh
    fi
done
