# Sourced by the record tests, with the test's own arguments: PROGRAM SCRATCH-DIR. Sets
# program (absolute), firmware (the example file), ok/fail and their count, loads
# pg-server.sh, and makes SCRATCH-DIR the working folder, empty.
program=$(readlink -f "${1:?usage: $(basename "$0") PROGRAM SCRATCH-DIR}")
scratch=${2:?usage: $(basename "$0") PROGRAM SCRATCH-DIR}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
firmware=$here/../../examples/example-firmware.hex
. "$here/pg-server.sh"
failures=0
ok() { echo "ok: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
rm -rf "$scratch" && mkdir -p "$scratch" && cd "$scratch" || exit 1
