#!/bin/bash
# Renders FirmwareUpdate.svg into FirmwareUpdate.ico: 16, 32, 48 and 256 px images, 32 bits
# with alpha (the 256 px image stored as PNG, as Windows expects). Each size is rendered
# from the drawing itself, not scaled from a larger bitmap, so the small ones stay sharp.
# Needs ImageMagick. Run it after changing the drawing; the .ico is kept in the repository.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for size in 16 32 48 256; do
    convert -background none -density "$(echo "scale=3; 72 * $size / 256" | bc)" \
        "$here/FirmwareUpdate.svg" -resize "${size}x${size}!" \
        -define png:color-type=6 "PNG32:$work/icon-$size.png"
done
convert "$work/icon-16.png" "$work/icon-32.png" "$work/icon-48.png" "$work/icon-256.png" \
    "$here/FirmwareUpdate.ico"
identify "$here/FirmwareUpdate.ico"
