#!/usr/bin/env bash
# Serves the built page on 127.0.0.1 and prints its address.
#   scripts/serve-web.sh [PORT] [SITE_FOLDER]
# Build it first with scripts/build-web.sh. Ctrl+C stops the server.
set -euo pipefail
cd "$(dirname "$0")/.."

port="${1:-8083}"
site="${2:-build-web/site}"
if [ ! -f "$site/index.html" ]; then
  echo "serve-web: no page in $site; build it with scripts/build-web.sh" >&2
  exit 1
fi
echo "Quorvane: http://127.0.0.1:$port/"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site"
