#!/usr/bin/env bash
# Gives the logo transparent corners outside its rounded square and rebuilds the window icon's
# sizes from it. The square's colour is a vertical gradient: the edge pixels of the rounded corners
# take the gradient's colour of their row, so no dark fringe is left where the black corners were.
# Usage: scripts/logo-corners.sh [RESOURCE_DIR]   (ImageMagick)
set -euo pipefail
res=${1:-"$(cd "$(dirname "$0")/.." && pwd)/resources"}
png="$res/ai-logo.png"
ico="$res/logo.ico"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The square covers the pixels 8..247 of the 256-pixel picture, with corners of radius 56.
size=256
convert "$png" -alpha off -depth 8 "$tmp/src.png"
# One column of the gradient, taken beside the chain where the middle column crosses it.
convert "$tmp/src.png" -crop 1x86+128+0 +repage "$tmp/top.png"
convert "$tmp/src.png" -crop 1x85+20+86 +repage "$tmp/mid.png"
convert "$tmp/src.png" -crop 1x85+128+171 +repage "$tmp/bot.png"
convert "$tmp/top.png" "$tmp/mid.png" "$tmp/bot.png" -append -scale "${size}x${size}!" "$tmp/fill.png"
# Where the picture's own pixels are kept (inside the edge), and the anti-aliased outline.
convert -size "${size}x${size}" xc:black -fill white -draw "roundrectangle 9.5,9.5 245.5,245.5 54,54" \
  "$tmp/inner.png"
convert -size "${size}x${size}" xc:black -fill white -draw "roundrectangle 7.5,7.5 247.5,247.5 56,56" \
  "$tmp/outline.png"
convert "$tmp/fill.png" "$tmp/src.png" "$tmp/inner.png" -composite +repage "$tmp/colour.png"
convert "$tmp/colour.png" "$tmp/outline.png" -alpha off -compose CopyOpacity -composite +repage \
  -define png:color-type=6 -depth 8 "PNG32:$png"
convert "$png" -define icon:auto-resize=256,128,64,48,32,16 "$ico"
