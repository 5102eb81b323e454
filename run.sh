#!/usr/bin/env bash
# Installs what is missing, builds the tree, then plays the demo game: the
# stand-in server serves demo/game/ on a free loopback port and ostrel-player
# runs it, in a window when a display is present, otherwise headless for a few
# seconds with a snapshot in out/. The server is stopped afterwards.
# Arguments are passed to ostrel-player (for example: --seconds 10).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"

mkdir -p out
port_file=$(mktemp)
server_pid=
cleanup() {
  if [[ -n "$server_pid" ]]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -f "$port_file"
  # The bundle's string table goes back to the built one, so tests run after
  # the demo read the table they expect.
  if [[ -n "$table_pointed" ]]; then
    build/bin/tarvo-strings --input resources/channel/strings.json --settings resources/Settings.json \
      --output build/bin/resources/TarvoSDKAesString.txt >/dev/null || true
  fi
}
table_pointed=
trap cleanup EXIT

build/bin/standin-server --root demo/game --port 0 --port-file "$port_file" --quiet \
  --channel-strings resources/channel/strings.json --channel-scenario tools/standin-server/data/channel-scenario.json >/dev/null &
server_pid=$!
for _ in $(seq 1 100); do
  [[ -s "$port_file" ]] && break
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "run.sh: the stand-in server did not start" >&2
    exit 1
  fi
  sleep 0.05
done
port=$(tr -d '[:space:]' < "$port_file")
if [[ -z "$port" ]]; then
  echo "run.sh: the stand-in server did not announce its port" >&2
  exit 1
fi

# The channel SDK's server is the stand-in as well: the bundle's string table
# gets its port for this run.
table_pointed=1
build/bin/tarvo-strings --input resources/channel/strings.json --settings resources/Settings.json \
  --output build/bin/resources/TarvoSDKAesString.txt --set "TarvoSDKServerUrl1=http://127.0.0.1:${port}/cs"

# Without a sound card or sound server the game plays silently (OpenAL's null
# output) instead of failing to load its sounds.
if [[ -z "${ALSOFT_DRIVERS:-}" && ! -e /dev/snd && -z "${PULSE_SERVER:-}" \
      && ! -e "${XDG_RUNTIME_DIR:-/nonexistent}/pulse/native" && ! -e "${XDG_RUNTIME_DIR:-/nonexistent}/pipewire-0" ]]; then
  echo "run.sh: no sound device found; the game's sound plays silently"
  export ALSOFT_DRIVERS=null
fi

player=(build/bin/ostrel-player --entry "http://127.0.0.1:${port}/index.html" --home out/home)
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && "${OSTREL_HEADLESS:-0}" != 1 ]]; then
  "${player[@]}" "$@"
else
  "${player[@]}" --headless --seconds 5 --snapshot out/ostrel-player.png "$@"
  echo "run.sh: snapshot written to out/ostrel-player.png"
fi
