#!/usr/bin/env bash
# Draws the demo interface's picture strip "Панели.bmp" with ImageMagick: one 16 x 16 cell per
# command listed under "КнопкиСПиктограммами:" in Панели.txt, in that order, on white (which the
# program shows as transparent). The strip is committed; run this when a picture changes:
#   tools/scripts/make_demo_panel_pictures.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
folder="tools/demo_base/Src/Интерфейсы/Общий"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# cell <n> <mvg>: drawn on a 20-unit grid at 160 pixels, then reduced to 16 x 16.
cell() {
  convert -size 160x160 xc:white -draw "scale 8,8 stroke-linecap round stroke-linejoin round
    $2" -resize 16x16 "$work/$1.png"
}
doc="path 'M 4,2 L 12,2 L 16,6 L 16,18 L 4,18 Z' path 'M 12,2 L 12,6 L 16,6'"
# Товары: a box of goods.
cell 0 "stroke '#B17B28' stroke-width 1.8 fill '#F7E3BE' polygon 2,7 10,3 18,7 18,15 10,19 2,15
  fill none polyline 2,7 10,11 18,7 line 10,11 10,19"
# Приход: a document with a green arrow coming in.
cell 1 "stroke '#1970CD' stroke-width 1.6 fill white $doc stroke '#20995B' stroke-width 2.2
  fill none line 10,8 10,15 polyline 7,12 10,15 13,12"
# Расход: a document with a red arrow going out.
cell 2 "stroke '#1970CD' stroke-width 1.6 fill white $doc stroke '#BD3543' stroke-width 2.2
  fill none line 10,15 10,8 polyline 7,11 10,8 13,11"
# Журнал: a bound book with lines.
cell 3 "stroke '#44536A' stroke-width 1.6 fill '#DDE2EA' rectangle 3,2 17,18 fill none
  line 7,2 7,18 line 9.5,7 15,7 line 9.5,10.5 15,10.5 line 9.5,14 15,14"
# Остатки: a bar chart.
cell 4 "stroke '#44536A' stroke-width 1.4 fill none polyline 2,2 2,18 18,18 stroke none
  fill '#3B8B5B' rectangle 4.5,10 7.5,17 fill '#1970CD' rectangle 9,5 12,17
  fill '#E0A62A' rectangle 13.5,8 16.5,17"
convert "$work"/0.png "$work"/1.png "$work"/2.png "$work"/3.png "$work"/4.png +append \
  -type TrueColor BMP3:"$folder/Панели.bmp"
echo "written: $folder/Панели.bmp"
