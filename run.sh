#!/usr/bin/env bash
# Installs what is missing, builds the tree, then plays the demo game in the
# app: the stand-in server serves demo/game/ as the game's site and answers as
# the channel SDK's and the platform SDK's server, on one free loopback port,
# and game-client runs it with a copy of the assembled bundle whose string
# table names that port (and with the platform API host set to it); in a
# window when a display is present, otherwise headless for a few seconds with
# a snapshot in out/. The server is stopped afterwards.
# Arguments are passed to game-client (for example: --seconds 10).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"

mkdir -p out
run_dir=$(mktemp -d)
port_file="$run_dir/port"
server_pid=
cleanup() {
  if [[ -n "$server_pid" ]]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$run_dir"
}
trap cleanup EXIT

# The home in out/home keeps the player's login from run to run; the
# stand-in keeps the logins it issued beside it (out/standin-state.json), so
# each run's new server still knows the player's auto-login token. It keeps
# its port there too (out/standin-port) and takes it again while it is free:
# the game's cached site is kept per host and port, so a new port every run
# would cache the whole site anew each time.
kept_port_file=out/standin-port
port_arg=0
if [[ -f "$kept_port_file" ]]; then
  kept_port=$(tr -d '[:space:]' < "$kept_port_file")
  # Taken again unless another program listens there now.
  if [[ "$kept_port" =~ ^[0-9]{1,5}$ ]] && (( 10#$kept_port > 0 && 10#$kept_port < 65536 )) \
      && ! (exec 3<>"/dev/tcp/127.0.0.1/$kept_port") 2>/dev/null; then
    port_arg=$((10#$kept_port))
  fi
fi
scripts/demo-standin-server.sh build/bin/standin-server --port "$port_arg" --port-file "$port_file" --quiet \
  --state "$PWD/out/standin-state.json" >/dev/null &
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
echo "$port" > "$kept_port_file"

# The channel SDK's server is the stand-in as well: a copy of the bundle gets
# a string table that names its port for this run; the built bundle is left
# as the tests expect it.
cp -r build/bin/resources "$run_dir/bundle"
build/bin/tarvo-strings --input resources/channel/strings.json --settings resources/Settings.json \
  --output "$run_dir/bundle/TarvoSDKAesString.txt" --set "TarvoSDKServerUrl1=http://127.0.0.1:${port}/cs"

# Without a sound card or sound server the game plays silently (OpenAL's null
# output) instead of failing to load its sounds.
if [[ -z "${ALSOFT_DRIVERS:-}" && ! -e /dev/snd && -z "${PULSE_SERVER:-}" \
      && ! -e "${XDG_RUNTIME_DIR:-/nonexistent}/pulse/native" && ! -e "${XDG_RUNTIME_DIR:-/nonexistent}/pipewire-0" ]]; then
  echo "run.sh: no sound device found; the game's sound plays silently"
  export ALSOFT_DRIVERS=null
fi

# The platform SDK's API, its web pages, its IM service and the audio rooms are
# the stand-in too, on the same port.
client=(build/bin/game-client --bundle "$run_dir/bundle" --setting "GameResourceHost=http://127.0.0.1:${port}"
  --setting "platform.apiHost=127.0.0.1:${port}" --setting "platform.webHost=127.0.0.1:${port}" --setting "im.serviceUrl=ws://127.0.0.1:${port}/im/ws"
  --setting "trtc.serviceUrl=ws://127.0.0.1:${port}/trtc/ws"
  --home out/home)
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && "${OSTREL_HEADLESS:-0}" != 1 ]]; then
  "${client[@]}" "$@"
else
  "${client[@]}" --headless --seconds 5 --snapshot out/game-client.png "$@"
  echo "run.sh: snapshot written to out/game-client.png"
fi
