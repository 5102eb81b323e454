#!/usr/bin/env bash
# Installs every Debian package (and pinned npm package) that the build, the
# programs and the tests need. Idempotent: when everything is present it only
# checks and returns; the package lists are refreshed only when something is
# missing.
set -euo pipefail

packages=(
  # toolchain and build
  build-essential cmake ninja-build ccache pkg-config git
  # a fast linker (the build picks it up when present)
  mold
  # tests and benchmarks; stress-ng loads the CPU for scripts/stress-tests.sh
  googletest libgtest-dev libgmock-dev libbenchmark-dev stress-ng
  # the window tests: a private X server (xvfb, below), read back and clicked
  # through Xlib and its XTest extension
  libx11-dev libxtst-dev
  # foundation: crypto, JSON, text
  libssl-dev rapidjson-dev nlohmann-json3-dev libicu-dev
  # engine I/O: HTTP client, zip packages; loopback HTTP server for tests
  libcurl4-openssl-dev zlib1g-dev libminizip-dev libcpp-httplib-dev
  # WebSocket client and the loopback stand-in servers (Boost.Beast, Asio)
  libboost-dev
  # views: Cairo and Pango with CJK fonts
  libcairo2-dev libpango1.0-dev fonts-noto-cjk fonts-dejavu-core fontconfig
  # colour emoji in texts
  fonts-noto-color-emoji
  # the icon font the bundle's pictures are drawn from at build time
  fonts-material-design-icons-iconfont
  # entry page HTML and image codecs
  libgumbo-dev libstb-dev
  # sound and video: OpenAL Soft, FFmpeg's decoders
  libopenal-dev libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libswscale-dev
  # voice effects of the audio rooms: Rubber Band pitch shifting, SoX effects
  librubberband-dev libsox-dev
  # engine storage
  libsqlite3-dev
  # scripts
  libjavascriptcoregtk-4.1-dev
  # web views: the web engine (run by the web host program), the X server it
  # draws offscreen on when there is no display, and its sandbox
  libwebkit2gtk-4.1-dev xvfb xauth bubblewrap
  # GL: EGL + GLES2 on Mesa (software rendering works without a GPU), window, PNG
  libegl-dev libgles-dev libgl1-mesa-dri libegl-mesa0 libsdl2-dev libpng-dev
  # the stand-in platform's QR code pictures
  libqrencode-dev
)

# Optional, with --with-bench-browser: headless Chromium, which the page
# benchmarks compare the player with (bench/README.md). Neither the build,
# the demo nor the tests need it.
if [[ "${1:-}" == "--with-bench-browser" ]]; then
  packages+=(chromium)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Pinned script libraries (third_party/js): the XML parser embedded in the
# engine's built-in scripts at build time, and the published WebGL library
# that the player's page tests draw with (a development dependency: a test
# fixture, never embedded). Paths are taken from this script's place, so it
# works from any directory.
js_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/third_party/js"
if [[ -f "$js_dir/package.json" ]]; then
  if ! command -v npm >/dev/null 2>&1; then
    echo "install-deps: installing npm"
    sudo_cmd=()
    if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends npm >/dev/null
  fi
  # A copied node_modules can be newer than the lock file and still lack a
  # package pinned since: every package the lock file lists must be there.
  js_complete=1
  while read -r package; do
    [[ -d "$js_dir/$package" ]] || js_complete=0
  done < <(grep -o '"node_modules/[^"]*"' "$js_dir/package-lock.json" | tr -d '"')
  if ((!js_complete)) || [[ "$js_dir/package-lock.json" -nt "$js_dir/node_modules" ]]; then
    (cd "$js_dir" && npm ci --include=dev --no-audit --no-fund --silent)
  fi
fi
