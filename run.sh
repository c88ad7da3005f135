#!/usr/bin/env bash
# Installs what is missing, builds the program and its runnable tree (no tests, no benchmarks:
# ./test.sh builds those), and starts labelprint on the bundled sample project
# (build/VLB/VLB.vlb). Extra arguments go to labelprint.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target labelprint lp_runtime_tree
exec build/labelprint "$@"
