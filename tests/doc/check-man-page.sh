#!/bin/bash
# A manual page renders without warnings and names every command and option that the
# program's --help offers.
#   check-man-page.sh PROGRAM PAGE   (PAGE as the build writes it, gzip-compressed roff)
set -u -o pipefail
program=${1:?usage: check-man-page.sh PROGRAM PAGE} page=${2:?usage: check-man-page.sh PROGRAM PAGE}
. "$(dirname "$0")/help-words.sh"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 > /dev/null)
[ -z "$warnings" ] && echo "ok: $(basename "$page") renders without warnings" ||
    fail "man --warnings: $warnings"
# One line per paragraph and no hyphenation, so that every name is whole on the page.
text=$(MANWIDTH=1000 man --nh --nj -l "$page" 2>/dev/null | col -b)
[ -n "$text" ] || fail "$page renders to nothing"

words=$(help_words "$program") || exit 1
[ -n "$words" ] || fail "$program --help lists no options"
while read -r command word; do
    [ "$command" = - ] && command="" || command=" $command"
    if grep -qE -- "(^|[^[:alnum:]-])${word}([^[:alnum:]-]|$)" <<< "$text"; then
        echo "ok: $word (of$command --help) is on the page"
    else
        fail "$(basename "$program")$command --help offers $word, which the page does not name"
    fi
done <<< "$words"

# The SYNOPSIS shows every command, and on that command's own lines every long option its
# --help offers (the program's own options anywhere in it).
name=$(basename "$program")
synopsis=$(awk '/^SYNOPSIS$/ { on = 1; next } /^[A-Z][A-Z ]+$/ { on = 0 } on' <<< "$text")
[ -n "$synopsis" ] || fail "the page has no SYNOPSIS"
while read -r command word; do
    if [ "$command" = - ] && [[ $word != -* ]]; then
        grep -qE "^ *$name $word( |$)" <<< "$synopsis" && echo "ok: SYNOPSIS shows $word" ||
            fail "the SYNOPSIS has no line for the command $word"
        continue
    fi
    [[ $word == --* && $word != --help ]] || continue
    if [ "$command" = - ]; then lines=$synopsis; else lines=$(grep -E "^ *$name $command( |$)" <<< "$synopsis"); fi
    if grep -qE -- "(^|[^[:alnum:]-])${word}([^[:alnum:]-]|$)" <<< "$lines"; then
        echo "ok: SYNOPSIS of ${command/#-/$name} shows $word"
    else
        fail "the SYNOPSIS of ${command/#-/$name} lacks $word, which its --help offers"
    fi
done <<< "$words"

[ "$failures" -eq 0 ] && echo "manual page check passed" || echo "manual page check: $failures failed"
exit $((failures > 0))
