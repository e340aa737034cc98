#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build "$root/build-release" --target cuivrane
# The embedded web views refuse to start as root without this.
if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR=$(mktemp -d); chmod 700 "$XDG_RUNTIME_DIR"
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build-release/bin/cuivrane" "$@"
fi
echo "No display: starting the program inside a virtual X server (xvfb-run); nothing will be visible." >&2
exec xvfb-run -a "$root/build-release/bin/cuivrane" "$@"
