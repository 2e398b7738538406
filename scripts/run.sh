#!/usr/bin/env bash
# Installs what is needed, builds the bundle and starts Vantir on its shipped default.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTIR_BUILD_TESTS=OFF -DVANTIR_BUILD_BENCH=OFF
cmake --build build -j"$(nproc)"
exec build/Vantir.app/Contents/MacOS/Vantir "$@"
