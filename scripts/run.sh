#!/usr/bin/env bash
# Installs what is needed, builds the bundle and starts Vantir in the demo
# classroom: a local room server on 127.0.0.1:18080, the test frame producer
# when it is built, and a room launch with a demo session token.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTIR_BUILD_TESTS=OFF -DVANTIR_BUILD_BENCH=OFF
cmake --build build -j"$(nproc)"

room_port=18080
room_url="http://127.0.0.1:${room_port}/"
# The room URL percent-encoded after "urlpath=", the token after "&token=",
# and a closing "&" that ends the token.
launch="vantir://open?urlpath=http%3A%2F%2F127.0.0.1%3A${room_port}%2F&token=demo-token-0001&from=demo"

helpers=()
stop_helpers() {
  for pid in "${helpers[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${helpers[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
}
trap stop_helpers EXIT
trap 'exit 130' INT TERM

build/tools/demo_room/demo_room --port "$room_port" &
helpers+=("$!")
for _ in $(seq 50); do
  if (exec 3<>"/dev/tcp/127.0.0.1/${room_port}") 2>/dev/null; then break; fi
  sleep 0.1
done
if ! kill -0 "${helpers[0]}" 2>/dev/null; then
  echo "run.sh: demo_room did not start (is port ${room_port} taken?)" >&2
fi

if [ -x build/tools/frame_producer/frame_producer ]; then
  build/tools/frame_producer/frame_producer --user demo &
  helpers+=("$!")
fi

# Without a display of the user's, the client runs on a private Xvfb and its
# class window is written to a picture every few seconds.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  source scripts/xvfb.sh
  start_xvfb
  shot="${VANTIR_SCREENSHOT:-$PWD/build/vantir-screen.png}"
  control_dir="$(mktemp -d)"
  export PLATFORM_CONTROL_SOCKET="$control_dir/control.sock"
  echo "run.sh: no display; Vantir runs on Xvfb ${DISPLAY}, its window is written to ${shot} every 5 s"
  python3 scripts/screenshots.py "$PLATFORM_CONTROL_SOCKET" "$shot" 5 &
  helpers+=("$!")
  trap 'stop_helpers; stop_xvfb; rm -rf "$control_dir"' EXIT
fi

echo "run.sh: room ${room_url}, launch with a demo token"
status=0
build/Vantir.app/Contents/MacOS/Vantir "$launch" "$@" || status=$?
exit "$status"
