#!/usr/bin/env python3
"""Writes small bitmaps of every variant the bitmap reader knows, valid and
broken, into the folder given: the seeds of bitmap_fuzz.

    fuzz/bitmap_seeds.py FOLDER
"""

import os
import struct
import sys


def bitmap(header, width, height, bits, compression=0, palette=(), masks=(), data=b"", colours=0):
    if header == 12:
        info = struct.pack("<IHHHH", 12, width, height & 0xFFFF, 1, bits)
    else:
        info = struct.pack("<IiiHHIIiiII", header, width, height, 1, bits, compression, len(data), 2835, 2835,
                           colours, 0)
        if header >= 52:
            info += b"".join(struct.pack("<I", m) for m in masks)
        info = (info + bytes(124))[:header]
    after = b""
    if header < 52 and header != 12:
        after += b"".join(struct.pack("<I", m) for m in masks)
    for r, g, b in palette:
        after += bytes([b, g, r]) + (b"" if header == 12 else b"\0")
    offset = 14 + len(info) + len(after)
    return b"BM" + struct.pack("<IiI", offset + len(data), 0, offset) + info + after + data


def rows(width, height, bits):
    stride = (width * bits + 31) // 32 * 4
    return bytes((i * 37 + i // stride) & 0xFF for i in range(stride * abs(height)))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    palette = [(i * 40 % 256, 255 - i * 9 % 256, i * 77 % 256) for i in range(256)]
    seeds = {}
    for bits in (1, 2, 4, 8):
        seeds["pal%d.bmp" % bits] = bitmap(40, 7, 3, bits, palette=palette[:1 << bits], data=rows(7, 3, bits))
        seeds["pal%d-short.bmp" % bits] = bitmap(40, 7, 3, bits, palette=palette[:2], colours=2,
                                                 data=rows(7, 3, bits))
    seeds["os2v1-4.bmp"] = bitmap(12, 5, 3, 4, palette=palette[:5], data=rows(5, 3, 4))
    seeds["os2v1-24.bmp"] = bitmap(12, 5, 3, 24, data=rows(5, 3, 24))
    seeds["os2v2-16.bmp"] = bitmap(16, 5, 3, 8, palette=palette[:256], data=rows(5, 3, 8))
    seeds["os2v2-64.bmp"] = bitmap(64, 5, 3, 8, palette=palette[:4], colours=4, data=rows(5, 3, 8))
    seeds["os2v2-huffman.bmp"] = bitmap(64, 8, 2, 1, 3, palette=palette[:2], data=bytes(8))
    seeds["top-down.bmp"] = bitmap(40, 5, -3, 24, data=rows(5, 3, 24))
    seeds["rgb16.bmp"] = bitmap(40, 5, 3, 16, data=rows(5, 3, 16))
    seeds["rgb32.bmp"] = bitmap(40, 5, 3, 32, data=rows(5, 3, 32))
    seeds["bf565.bmp"] = bitmap(40, 5, 3, 16, 3, masks=(0xF800, 0x7E0, 0x1F), data=rows(5, 3, 16))
    seeds["bf3103-52.bmp"] = bitmap(52, 5, 3, 16, 3, masks=(0xE000, 0x1FF8, 0x7), data=rows(5, 3, 16))
    seeds["bf1555-124.bmp"] = bitmap(124, 5, 3, 16, 3, masks=(0x7C00, 0x3E0, 0x1F, 0x8000), data=rows(5, 3, 16))
    seeds["bf101010-56.bmp"] = bitmap(56, 5, 3, 32, 3, masks=(0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000),
                                      data=rows(5, 3, 32))
    seeds["bf111110.bmp"] = bitmap(40, 5, 3, 32, 3, masks=(0xFFE00000, 0x1FFC00, 0x3FF), data=rows(5, 3, 32))
    seeds["abf.bmp"] = bitmap(40, 5, 3, 32, 6, masks=(0xFF0000, 0xFF00, 0xFF, 0xFF000000), data=rows(5, 3, 32))
    seeds["v4-alpha.bmp"] = bitmap(108, 5, 3, 32, 3, masks=(0xFF0000, 0xFF00, 0xFF, 0xFF000000),
                                   data=rows(5, 3, 32))
    rle8 = bytes([3, 1, 0, 3, 2, 3, 4, 0, 2, 9, 0, 0, 2, 1, 0, 0, 0, 2, 3, 1, 2, 2, 0, 1])
    seeds["rle8.bmp"] = bitmap(40, 8, 4, 8, 1, palette=palette[:5], data=rle8)
    seeds["rle8-cut.bmp"] = bitmap(40, 8, 4, 8, 1, palette=palette[:5], data=rle8[:9])
    seeds["rle4.bmp"] = bitmap(40, 7, 3, 4, 2, palette=palette[:6],
                               data=bytes([5, 0x12, 0, 3, 0x34, 0x50, 0, 0, 0, 2, 2, 0, 2, 0x77, 0, 0, 1, 0x20, 0, 1]))
    seeds["rle8-bomb.bmp"] = bitmap(40, 16384, 16384, 8, 1, palette=palette[:2], data=bytes([0, 1]))
    seeds["jpeg-inside.bmp"] = bitmap(40, 8, 8, 0, 4, data=b"\xFF\xD8\xFF")
    seeds["cut.bmp"] = bitmap(40, 8, 8, 24, data=rows(8, 8, 24))[:100]
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
