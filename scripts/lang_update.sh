#!/usr/bin/env bash
# Brings the catalogues in translations/ up to date with the texts of the
# program: builds the shell tests, starts the whole program in the catalogue
# test and lets it add new texts (English and Chinese then still to be
# translated: empty message strings), mark texts whose German changed as fuzzy
# and drop texts no longer used. Then rebuild, so the program carries the new
# catalogues, and run the test again to see what is still to translate.
#   scripts/lang_update.sh [build-dir]     (default: build-test)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-test}"
cmake --build "$build" -j4 --target dw_shell_tests
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0
DW_LANG_UPDATE=1 "$build/tests/shell/dw_shell_tests" \
    --gtest_filter='Catalogues.*' --gtest_brief=1 >/tmp/dw_lang_update.log 2>&1 || true
grep -E '^(de|en|zh): ([0-9]+ added|dropped)' /tmp/dw_lang_update.log || true
for f in translations/Dashwerk.*.po; do
    n=$(msgattrib --untranslated --no-obsolete "$f" 2>/dev/null | grep -c '^msgctxt' || true)
    z=$(msgattrib --only-fuzzy --no-obsolete "$f" 2>/dev/null | grep -c '^msgctxt' || true)
    echo "$f: $n untranslated, $z fuzzy"
done
