#!/usr/bin/env bash
# Installs what is missing, builds, and starts labelprint on the bundled sample project
# (build/VLB/VLB.vlb). Extra arguments go to labelprint.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
exec build/labelprint "$@"
