#!/usr/bin/env bash
# Tests scripts/check-layers against the small source trees in fixtures/ (C++ under src/, TypeScript
# under frontend/src/): each case runs it on one tree and compares its exit status and its whole output with what is expected, so a missed
# violation and a false one both fail. Ends with "N passed, N failed".
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
check="$here/../../scripts/check-layers"
fixtures="$here/fixtures"
passed=0
failed=0

# expect <name> <root> <status>, with the expected output on stdin.
expect() {
  local name=$1 root=$2 want_status=$3 want got status
  want=$(cat)
  got=$("$check" "$root" 2>&1)
  status=$?
  if [ "$status" -eq "$want_status" ] && [ "$got" == "$want" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL %s: status %s (want %s)\n' "$name" "$status" "$want_status"
    diff <(printf '%s\n' "$want") <(printf '%s\n' "$got") | sed 's/^/  /'
  fi
}

expect "clean tree, every layer, includes beside the file and unknown prefixes" "$fixtures/clean" 0 <<'EOF'
check-layers: ok (10 files)
EOF

expect "upward includes name file and line" "$fixtures/upward" 1 <<'EOF'
src/base/strings.h:3: base includes framework/runtime.h (layer framework is above base)
src/commands/area.cpp:3: commands includes main/run.h (layer main is above commands)
src/commands/area.cpp:4: commands includes ../main/run.h (layer main is above commands)
src/library/icons/icon_library.cpp:1: library includes search/search_icons.h (layer search is above library)
check-layers: 4 problem(s) in 7 files
EOF

expect "includes in comments and literals do not count, the one after them does" "$fixtures/hidden" 1 <<'EOF'
src/base/strings.cpp:13: base includes framework/runtime.h (layer framework is above base)
check-layers: 1 problem(s) in 2 files
EOF

expect "unknown top-level folders are named" "$fixtures/unknown" 1 <<'EOF'
src/icons/: unknown top-level folder 'icons' (place it in the order of layers in scripts/check-layers)
src/lib/: unknown top-level folder 'lib' (place it in the order of layers in scripts/check-layers)
check-layers: 2 problem(s) in 1 files
EOF

expect "front end: a clean tree, folder, root-file, query, type, dynamic and mocked imports" \
  "$fixtures/frontend-clean" 0 <<'EOF'
check-layers: ok (14 files)
EOF

expect "front end: every form of upward import names file and line" "$fixtures/frontend-upward" 1 <<'EOF'
frontend/src/ipc/client.ts:1: ipc imports ../i18n (layer i18n is above ipc)
frontend/src/launchpad/LaunchpadPage.tsx:1: launchpad imports ../app/app.css (layer app is above launchpad)
frontend/src/launchpad/LaunchpadPage.tsx:4: launchpad imports ../settings/Settings (layer settings is above launchpad)
frontend/src/layout/slots.ts:1: layout imports ../launchpad/LaunchpadPage (layer launchpad is above layout)
frontend/src/layout/slots.ts:2: layout imports ./../settings/Settings (layer settings is above layout)
frontend/src/lib/start.ts:1: lib imports ../main (layer app is above lib)
frontend/src/search/panel.test.ts:3: search imports ../settings/Settings (layer settings is above search)
frontend/src/search/panel.test.ts:4: search imports ../settings/Settings (layer settings is above search)
frontend/src/search/panel.test.ts:5: search imports ../launchpad/LaunchpadPage (layer launchpad is above search)
frontend/src/search/panel.test.ts:6: search imports ../app/AppRoot (layer app is above search)
frontend/src/search/panel.ts:5: search imports ../launchpad/grid/Grid (layer launchpad is above search)
check-layers: 11 problem(s) in 11 files
EOF

expect "front end: imports in comments, strings, templates and after regular expressions do not count" \
  "$fixtures/frontend-hidden" 1 <<'EOF'
frontend/src/ipc/client.tsx:13: ipc imports ../app/AppRoot (layer app is above ipc)
frontend/src/ipc/client.tsx:14: ipc imports ../app/AppRoot (layer app is above ipc)
frontend/src/ipc/client.tsx:19: ipc imports ../app/AppRoot (layer app is above ipc)
check-layers: 3 problem(s) in 2 files
EOF

expect "front end: unknown top-level folders are named" "$fixtures/frontend-unknown" 1 <<'EOF'
frontend/src/utils/: unknown top-level folder 'utils' (place it in the order of layers in scripts/check-layers)
frontend/src/widgets/: unknown top-level folder 'widgets' (place it in the order of layers in scripts/check-layers)
check-layers: 2 problem(s) in 2 files
EOF

expect "a root without src/ or frontend/src/ is a usage error" "$fixtures" 2 <<EOF
check-layers: $fixtures has no src/ or frontend/src/ folder
EOF

# In a git checkout the files git knows are read: tracked and new ones, not ignored ones.
repo=$(mktemp -d)
trap 'rm -rf "$repo"' EXIT
cp -r "$fixtures/clean/src" "$repo/"
cp -r "$fixtures/frontend-clean/frontend" "$repo/"
printf '#include "main/run.h"\n' >"$repo/src/base/ignored.h"
printf '\n#include "main/run.h"\n' >"$repo/src/base/untracked.h"
printf 'import "../app/AppRoot";\n' >"$repo/frontend/src/lib/ignored.ts"
printf '\nimport "../app/AppRoot";\n' >"$repo/frontend/src/lib/untracked.ts"
printf 'src/base/ignored.h\nfrontend/src/lib/ignored.ts\n' >"$repo/.gitignore"
if git -C "$repo" init -q && git -C "$repo" add .gitignore src/base/strings.h src/main frontend/src/ipc; then
  expect "git checkout: ignored files are skipped, untracked ones are read, in both trees" "$repo" 1 <<'EOF'
src/base/untracked.h:2: base includes main/run.h (layer main is above base)
frontend/src/lib/untracked.ts:2: lib imports ../app/AppRoot (layer app is above lib)
check-layers: 2 problem(s) in 26 files
EOF
else
  failed=$((failed + 1))
  echo "FAIL git checkout: could not make a repository in $repo"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
