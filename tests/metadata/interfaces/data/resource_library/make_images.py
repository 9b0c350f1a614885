# Made two_by_two.bmp and two_by_two.ico (run: python3 make_images.py in this folder).
import struct

# 2x2 24-bit bitmap: rows of 6 pixel bytes padded to 8.
pixels = bytes([0, 0, 255, 0, 255, 0, 0, 0]) + bytes([255, 0, 0, 255, 255, 255, 0, 0])
info = struct.pack('<IiiHHIIiiII', 40, 2, 2, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
header = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
open('two_by_two.bmp', 'wb').write(header + info + pixels)

# One 2x2 32-bit icon image: header (height doubled for the mask), colour rows, mask rows.
image = struct.pack('<IiiHHIIiiII', 40, 2, 4, 1, 32, 0, 0, 0, 0, 0, 0)
image += bytes([0x10, 0x20, 0x30, 0xFF]) * 4 + bytes(8)
directory = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', 2, 2, 0, 0, 1, 32, len(image), 22)
open('two_by_two.ico', 'wb').write(directory + image)
