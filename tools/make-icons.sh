#!/usr/bin/env bash
# Draws the side-menu, toolbar and header images of ressources/ (ImageMagick).
# Each menu icon is a coloured rounded tile with a white glyph, drawn at
# 256 px and reduced to 64 px for clean edges.
set -euo pipefail
out=$(cd "$(dirname "$0")/.." && pwd)/ressources
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

W='fill white stroke white'
S='fill none stroke white stroke-width 18 stroke-linecap round stroke-linejoin round'

tile() { # name colour_top colour_bottom draw...
  local name=$1 top=$2 bottom=$3; shift 3
  convert -size 256x256 xc:none \
    \( -size 240x240 gradient:"$top"-"$bottom" \) -geometry +8+8 -composite \
    \( -size 256x256 xc:none -fill white -draw "roundrectangle 8,8 247,247 56,56" \) \
    -compose DstIn -composite -compose Over \
    -draw "$*" -resize 64x64 "$out/$name"
}

tile accueil.png '#38bdf8' '#2563eb' \
  "$W polygon 128,52 206,120 186,120 186,200 70,200 70,120 50,120" \
  "fill #2563eb stroke none roundrectangle 110,146 146,200 6,6"
tile reservations.png '#a78bfa' '#6d28d9' \
  "$W roundrectangle 52,66 204,204 18,18" \
  "fill #6d28d9 stroke none rectangle 64,108 192,192" \
  "$W rectangle 80,124 104,146 rectangle 116,124 140,146 rectangle 152,124 176,146 rectangle 80,158 104,180 rectangle 116,158 140,180" \
  "$W roundrectangle 84,46 98,84 6,6 roundrectangle 158,46 172,84 6,6"
tile temperature.png '#fb7185' '#dc2626' \
  "$W roundrectangle 108,40 148,170 20,20 circle 128,184 128,216" \
  "fill #dc2626 stroke none roundrectangle 120,92 136,176 8,8" \
  "$S line 164,70 188,70 line 164,100 182,100 line 164,130 188,130"
tile fournisseurs.png '#fbbf24' '#d97706' \
  "$W roundrectangle 40,78 152,172 10,10 polygon 156,108 196,108 218,140 218,172 156,172" \
  "fill #d97706 stroke white stroke-width 12 circle 84,182 84,202 circle 182,182 182,202" \
  "fill #d97706 stroke none polygon 168,118 192,118 206,140 168,140"
tile inventaires.png '#34d399' '#059669' \
  "$W roundrectangle 48,120 124,196 8,8 roundrectangle 132,120 208,196 8,8 roundrectangle 90,44 166,114 8,8" \
  "fill #059669 stroke none rectangle 76,120 96,142 rectangle 160,120 180,142 rectangle 118,44 138,66"
tile commandes.png '#60a5fa' '#1d4ed8' \
  "$S polyline 40,64 70,64 96,164 190,164 212,94 80,94" \
  "$W circle 104,196 104,212 circle 180,196 180,212"
tile plannings.png '#2dd4bf' '#0f766e' \
  "$W circle 128,128 128,206" \
  "fill #0f766e stroke none circle 128,128 128,190" \
  "$S line 128,128 128,84 line 128,128 160,150"
tile ai.png '#f472b6' '#be185d' \
  "$W circle 92,104 92,144 circle 164,104 164,144 circle 128,84 128,128" \
  "$W roundrectangle 84,120 172,176 10,10 roundrectangle 80,184 176,210 10,10"
tile fiche.png '#94a3b8' '#475569' \
  "$W polygon 66,36 160,36 196,72 196,220 66,220" \
  "fill #cbd5e1 stroke none polygon 160,36 160,72 196,72" \
  "fill none stroke #475569 stroke-width 12 stroke-linecap round line 94,104 168,104 line 94,140 168,140 line 94,176 140,176"
tile backup.png '#818cf8' '#4338ca' \
  "$W ellipse 128,70 68,26 0,360 rectangle 60,70 196,186 ellipse 128,186 68,26 0,360" \
  "fill none stroke #4338ca stroke-width 10 ellipse 128,70 56,16 0,360 arc 60,100 196,152 0,180 arc 60,140 196,192 0,180"
# Gear: a toothed disc with a hole.
gear=""
for a in 0 45 90 135 180 225 270 315; do
  gear="$gear rotate $a roundrectangle -18,-92 18,-56 6,6 rotate -$a"
done
tile help.png '#9ca3af' '#374151' \
  "$W translate 128,128 $gear circle 0,0 0,66 fill #4b5563 stroke none circle 0,0 0,26"

# Toolbar: hamburger and report bubble, blue so they read on both themes.
convert -size 256x256 xc:none -fill '#2563eb' -stroke none \
  -draw "roundrectangle 40,58 216,86 14,14 roundrectangle 40,114 216,142 14,14 roundrectangle 40,170 216,198 14,14" \
  -resize 64x64 "$out/menu.png"
convert -size 256x256 xc:none -fill '#2563eb' -stroke none \
  -draw "roundrectangle 28,36 228,184 40,40 polygon 70,170 118,170 62,226" \
  -fill white -draw "roundrectangle 116,66 140,132 10,10 circle 128,156 128,170" \
  -resize 64x64 "$out/report.png"

# Header logo: a serving dome on a translucent disc, white on the blue headers.
convert -size 512x512 xc:none -fill 'rgba(255,255,255,0.22)' -stroke none -draw "circle 256,256 256,20" \
  -fill white -draw "circle 256,150 256,180" \
  -draw "path 'M 106,330 A 150,150 0 0 1 406,330 Z'" \
  -draw "roundrectangle 80,344 432,372 14,14" \
  -fill 'rgba(255,255,255,0.55)' -draw "path 'M 160,300 A 110,110 0 0 1 230,214 L 236,228 A 96,96 0 0 0 176,302 Z'" \
  -resize 128x128 "$out/logo2.png"
