# Makes pil_toolbar_3_slots.bmp with Debian's python3-pil, a BMP writer independent of ours: a
# 48 x 16 palette image (8 bits per pixel), three 16-pixel icon slots of different colours.
#   /usr/bin/python3 tests/metadata/interfaces/data/make_pil_toolbar.py tests/metadata/interfaces/data/pil_toolbar_3_slots.bmp
import sys
from PIL import Image

image = Image.new('P', (48, 16), 0)
image.putpalette([255, 0, 255, 200, 0, 0, 0, 160, 0, 0, 0, 220] + [0] * (252 * 3))
for slot in range(3):
    for y in range(2, 14):
        for x in range(2, 14):
            image.putpixel((16 * slot + x, y), slot + 1)
image.save(sys.argv[1], format='BMP')
