#!/usr/bin/env bash
# Redraws Velmora's icon set into data/icons (ImageMagick; icnsutils for icon.icns).
# The PNGs are committed; the build never runs this.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/data/icons"
tmp="$(mktemp -d)"; trap 'rm -rf "$tmp"' EXIT
convert -size 512x512 gradient:'#7c5cff'-'#1fa89a' \
  \( -size 512x512 xc:black -fill white -draw "roundrectangle 16,16 495,495 110,110" \) -alpha off -compose CopyOpacity -composite \
  -fill none -stroke white -strokewidth 58 -draw "stroke-linecap round stroke-linejoin round polyline 140,150 256,380 372,150" \
  -fill '#ffd166' -stroke none -draw "circle 372,150 372,190" -depth 8 "PNG32:$tmp/master.png"
convert "$tmp/master.png" -resize 32x32 "PNG32:$out/32x32.png"
convert "$tmp/master.png" -resize 128x128 "PNG32:$out/128x128.png"
convert "$tmp/master.png" -resize 256x256 "PNG32:$out/128x128@2x.png"
convert "$tmp/master.png" -define icon:auto-resize=256,128,64,48,32,16 "$out/icon.ico"
png2icns "$out/icon.icns" "$out/128x128@2x.png" "$out/128x128.png" "$out/32x32.png" >/dev/null
