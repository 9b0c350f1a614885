#!/usr/bin/env bash
# Draws the program's toolbar glyph pictures (RT_RCDATA 22101-22135) with ImageMagick into
# app/program/glyphs/. The pictures are drawn on a 20-unit grid scaled to 256 pixels (the two
# arrows 171 x 256); the PNG files are committed, so this runs only when a picture changes:
#   tools/scripts/make_toolbar_glyphs.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
out=app/program/glyphs
mkdir -p "$out"

# glyph <resource> <width> <mvg>: the MVG is in grid units (20 = the picture's height).
glyph() {
  local id=$1 width=$2 mvg=$3
  convert -size "${width}x256" xc:none -draw "scale 12.8,12.8 stroke-linecap round
    stroke-linejoin round $mvg" -strip -define png:color-type=6 "$out/$id.png"
}

# Shared shapes.
doc="path 'M 4,2 L 12,2 L 16,6 L 16,18 L 4,18 Z' path 'M 12,2 L 12,6 L 16,6'"
page_fill="fill white stroke-width 1.5"
folder="path 'M 2,6 L 2,4 L 8,4 L 10,6 L 18,6 L 18,17 L 2,17 Z'"
ledger="rectangle 2,3 13,17 line 7.5,3 7.5,17"
letters_dk="stroke '#1E50BE' stroke-width 1.1 fill none polyline 3.6,10 3.6,9.4 4.4,9.4 5.2,5
  6.4,5 7,9.4 7.8,9.4 7.8,10 line 4.4,9.4 7,9.4
  stroke '#D03131' polyline 8.6,7 8.6,13 line 8.6,10 11.4,7 line 9.4,9.6 11.6,13"

glyph 22101 256 "stroke '#1970CD' $page_fill $doc fill none line 10,9 10,15 line 7,12 13,12"
glyph 22102 256 "stroke '#3B8B5B' $page_fill $doc fill none stroke-width 1.7
  line 8,14 15,7 polyline 11,7 15,7 15,11"
glyph 22103 256 "stroke '#4271AF' stroke-width 1.5 fill white
  path 'M 7,2 L 14,2 L 17,5 L 17,15 L 7,15 Z' path 'M 3,5 L 10,5 L 13,8 L 13,18 L 3,18 Z'"
glyph 22104 256 "stroke '#BD3543' stroke-width 1.6 fill none line 3.5,5 16.5,5
  polyline 8,5 8,3 12,3 12,5 fill '#F6D5D9' path 'M 5,5 L 6,18 L 14,18 L 15,5 Z' fill none
  line 8.5,8 8.5,15 line 11.5,8 11.5,15"
glyph 22105 256 "stroke '#20995B' $page_fill $doc fill none stroke-width 1.8
  polyline 7,12 10,15 18,6"
glyph 22106 256 "stroke '#956000' $page_fill $doc fill none stroke-width 1.6
  path 'M 14,12 C 14,16 9,17 6,14' polyline 5.5,11 6,14 9,14"
glyph 22107 256 "stroke '#44536A' stroke-width 1.4 fill white $ledger fill none $letters_dk"
glyph 22108 256 "stroke '#44536A' fill none $letters_dk stroke '#44536A' stroke-width 1.4
  line 3,16 17,16 polyline 5,14 3,16 5,18 polyline 15,14 17,16 15,18"
glyph 22109 256 "stroke '#44536A' $page_fill $doc fill none line 6.5,8 12,8 line 6.5,11 10,11
  fill '#3B8B5B' stroke '#3B8B5B' polygon 10,12 15.5,15 10,18"
glyph 22110 256 "stroke '#44536A' stroke-width 1.4 fill white rectangle 2,3 13,16
  line 7.5,3 7.5,16 fill none $letters_dk stroke '#44536A' stroke-width 1.5
  line 10,17.5 18.5,17.5 polyline 15.5,15 18.5,17.5 15.5,20"
glyph 22111 256 "stroke '#248999' $page_fill $doc fill none stroke-width 1.3
  path 'M 5,13 C 7,10 13,10 15,13 C 13,16 7,16 5,13' fill '#248999' circle 10,13 10,14.2"
glyph 22112 256 "stroke '#1970CD' stroke-width 1.4 fill white rectangle 2,2 10,14
  path 'M 8,6 L 15,6 L 18,9 L 18,18 L 8,18 Z' fill none line 13,10 13,16 line 10,13 16,13"
glyph 22113 256 "stroke '#248999' $page_fill $doc fill none stroke-width 1.3
  line 9,8.5 13.5,8.5 line 9,12 13.5,12 line 9,15.5 13.5,15.5
  polyline 5.5,7.5 7,8.5 5.5,9.5 polyline 5.5,11 7,12 5.5,13 polyline 5.5,14.5 7,15.5 5.5,16.5"
hierarchy="rectangle 7,2 13,6 rectangle 2,14 8,18 rectangle 12,14 18,18 fill none
  line 10,6 10,10 polyline 5,14 5,10 15,10 15,14"
glyph 22114 256 "stroke '#23898F' stroke-width 1.4 fill '#D8F0EF' $hierarchy"
glyph 22115 256 "stroke '#3B8B5B' stroke-width 1.2 fill white rectangle 2,4 18,18
  fill '#3B8B5B' rectangle 2,4 18,8 rectangle 5,2 7,6 rectangle 13,2 15,6
  stroke '#D63031' stroke-width 1.3 fill none polyline 5,10 8.5,10 6.5,12.5 8.5,13.5 8,15.5
  5,15.5 line 12,10 12,16 polyline 10.8,11.2 12,10"
glyph 22116 256 "stroke '#7E4EA2' stroke-width 1.5 fill '#E9DDF3'
  polygon 3,4 17,4 11.5,11 11.5,17 8.5,15 8.5,11"
glyph 22117 256 "stroke '#44536A' stroke-width 1.5 fill none circle 10,10 10,13
  line 10,2.5 10,5 line 10,15 10,17.5 line 2.5,10 5,10 line 15,10 17.5,10
  line 4.7,4.7 6.5,6.5 line 13.5,13.5 15.3,15.3 line 4.7,15.3 6.5,13.5 line 13.5,6.5 15.3,4.7
  circle 10,10 10,11.5"
glyph 22118 256 "stroke '#1970CD' stroke-width 1.4 fill '#DCE9F8' $hierarchy"
glyph 22119 256 "stroke '#B17B28' stroke-width 1.4 fill '#F7E3BE' $folder fill none
  stroke '#E0A62A' stroke-width 1.6 line 10,9 10,15 line 7,12 13,12"
glyph 22120 256 "stroke '#248999' stroke-width 1.8 fill '#E1F3F5' circle 8.5,8.5 8.5,14
  fill none line 12.5,12.5 17.5,17.5"
glyph 22121 256 "stroke '#20995B' stroke-width 1.6 fill none
  path 'M 4,10 C 4,5 9,3 14,5' polyline 12,2.5 14.5,5 11.5,6.5
  path 'M 16,10 C 16,15 11,17 6,15' polyline 8,17.5 5.5,15 8.5,13.5"
glyph 22122 256 "fill '#586577' stroke none circle 4,10 4,11.6 circle 10,10 10,11.6
  circle 16,10 16,11.6"
glyph 22123 256 "stroke '#44536A' stroke-width 1.3 fill white roundrectangle 2,3 18,17 1.5,1.5
  fill none line 10,3 10,17 line 4,7 8,7 line 12,7 16,7 line 4,10 8,10 line 12,10 16,10
  line 4,13 8,13 line 12,13 16,13"
glyph 22124 256 "stroke '#44536A' stroke-width 2 line 4,4 16,16 line 16,4 4,16"
glyph 22125 256 "stroke '#1970CD' stroke-width 2.2 line 10,3 10,17 line 3,10 17,10"
glyph 22126 171 "stroke '#1970CD' stroke-width 2 fill none line 6.7,3 6.7,18
  polyline 2,8 6.7,3 11.4,8"
glyph 22127 171 "stroke '#1970CD' stroke-width 2 fill none line 6.7,2 6.7,17
  polyline 2,12 6.7,17 11.4,12"
glyph 22128 256 "stroke '#44536A' stroke-width 1.4 fill white rectangle 6,2 14,7
  fill '#DDE2EA' roundrectangle 3,7 17,14 1,1 fill white rectangle 6,12 14,18
  fill '#3B8B5B' stroke none circle 14.5,9.5 14.5,10.3"
glyph 22129 256 "stroke '#248999' stroke-width 1.5 fill none
  path 'M 5,6 A 7,7 0 1 1 3.5,11' polyline 2.5,4.5 5,6 6.5,3.5 line 10,10 10,6 line 10,10 13,12"
glyph 22130 256 "stroke '#BD3543' stroke-width 1.5 fill '#F6D5D9'
  polygon 7,2 13,2 12,8 15,11 5,11 8,8 fill none line 10,11 10,18"
az_a="polyline 3,9 5.5,2 8,9 line 4,6.5 7,6.5"
az_z="polyline 3,11 8,11 3,18 8,18"
glyph 22131 256 "stroke '#586577' stroke-width 1.4 fill none $az_a $az_z
  stroke '#1970CD' stroke-width 1.6 line 14,3 14,17 polyline 11,14 14,17 17,14"
glyph 22132 256 "stroke '#586577' stroke-width 1.4 fill none
  polyline 3,2 8,2 3,9 8,9 polyline 3,18 5.5,11 8,18 line 4,15.5 7,15.5
  stroke '#1970CD' stroke-width 1.6 line 14,3 14,17 polyline 11,6 14,3 17,6"
glyph 22133 256 "stroke '#20995B' stroke-width 1.6 fill none
  path 'M 16.5,8 A 7,7 0 1 0 17,12' polyline 17.5,4.5 16.5,8 13,7
  stroke-width 1.8 polyline 6.5,10 9,12.5 13.5,7.5"
glyph 22134 256 "stroke '#B17B28' stroke-width 1.4 fill '#F7E3BE' $folder
  stroke '#1D4ED8' stroke-width 0.8 fill white rectangle 10.25,3.75 17.5,12.75
  stroke-width 1 fill none line 13.9,5.5 13.9,10.5 polyline 12.2,8.8 13.9,10.5 15.6,8.8"
glyph 22135 256 "stroke '#1468CE' stroke-width 1.3 fill white rectangle 2,3 18,18
  fill none line 2,6 18,6 line 6,2 6,4 line 14,2 14,4 stroke none fill '#1468CE'
  circle 4,8 4,8.6 circle 6,8 6,8.6 circle 8,8 8,8.6 circle 10,8 10,8.6 circle 12,8 12,8.6
  circle 4,10.5 4,11.1 circle 6,10.5 6,11.1 circle 8,10.5 8,11.1 circle 10,10.5 10,11.1
  circle 4,13 4,13.6 circle 6,13 6,13.6 circle 8,13 8,13.6 circle 10,13 10,13.6 circle 12,13 12,13.6
  circle 4,15.5 4,16.1 circle 6,15.5 6,16.1 circle 8,15.5 8,16.1 circle 10,15.5 10,16.1
  fill '#E61E1E' circle 14,8 14,8.6 circle 16,8 16,8.6 circle 14,10.5 14,11.1
  circle 14,13 14,13.6 circle 16,13 16,13.6 circle 14,15.5 14,16.1 circle 16,15.5 16,16.1"
echo "glyphs written to $out"
