#!/usr/bin/env bash
# Runs the stand-in server as the demo uses it: it serves demo/game/ as the
# game's site and answers as the channel SDK's server and as the platform
# SDK's API and IM service with the shipped default scenarios, and serves the
# touch tools' tutorial clip and cover that the build makes beside the
# program's folder (build/standin-media) under /media/. run.sh and the
# program tests both start it here, so they meet the same server.
# Usage: demo-standin-server.sh SERVER_PROGRAM [SERVER_OPTION...]
# (for example --port 0 --port-file FILE --quiet). A relative program path is
# taken from the source tree's root.
set -euo pipefail
if [[ $# -lt 1 ]]; then
  echo "usage: $0 SERVER_PROGRAM [SERVER_OPTION...]" >&2
  exit 2
fi
program=$1
shift
cd "$(dirname "$0")/.."
media=()
media_dir="$(dirname "$program")/../standin-media"
if [[ -d "$media_dir" ]]; then
  media=(--media "$media_dir")
fi
exec "$program" "${media[@]}" --root demo/game --resource-prefix /p1branch1/normal/ \
  --channel-strings resources/channel/strings.json --channel-scenario tools/standin-server/data/channel-scenario.json \
  --platform-scenario tools/standin-server/scenarios/platform-default.json --settings resources/Settings.json "$@"
