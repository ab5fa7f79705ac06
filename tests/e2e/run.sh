#!/usr/bin/env bash
# Runs the end-to-end tests with the Playwright installed in frontend/ (npm ci there).
# Needs PINNACOVE_EXE (default build/windows/pinnacove.exe) and a working Wine
# environment (WINEPREFIX, DISPLAY, wineserver) in the caller's environment.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
frontend="$here/../../frontend"
# The specs import @playwright/test; resolve it from frontend's node_modules.
export NODE_PATH="$frontend/node_modules${NODE_PATH:+:$NODE_PATH}"
exec "$frontend/node_modules/.bin/playwright" test -c "$here/playwright.config.ts" "$@"
