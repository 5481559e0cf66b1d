#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora: fuzz/corpus/{bmp,gif,jpeg,metafile}/seed-*.

Small files, one for each feature a reader has, valid ones and broken ones:
bitmaps of every header, depth, palette, coding and row order; GIFs plain,
interlaced, animated, transparent and broken; JPEGs baseline, progressive,
arithmetic coded, EXIF-rotated and broken; a metafile for each record kind.
Bitmaps, GIFs and metafiles are written byte by byte here; JPEGs are made
with cjpeg and jpegtran (Debian's libjpeg-turbo-progs) from pictures made
here, and their EXIF blocks are written here.

Every run writes the same bytes. Old seed-* files are removed first; the
regression inputs (regress-*) and any other file are left alone.

  fuzz/make-seeds.py [CORPUS_FOLDER]     (default: fuzz/corpus beside this script)
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

u8 = lambda v: struct.pack("<B", v & 0xFF)
le16 = lambda v: struct.pack("<H", v & 0xFFFF)
le32 = lambda v: struct.pack("<I", v & 0xFFFFFFFF)
be16 = lambda v: struct.pack(">H", v & 0xFFFF)
be32 = lambda v: struct.pack(">I", v & 0xFFFFFFFF)


def colours(n):
    """n distinct opaque colours as (r, g, b)."""
    return [((i * 67) % 256, (i * 131 + 40) % 256, (i * 29 + 90) % 256) for i in range(n)]


# ---- bitmaps -------------------------------------------------------------


def pack_row(values, bpp):
    """One row of pixel values packed at bpp bits, padded to 4 bytes."""
    out = bytearray()
    if bpp < 8:
        per = 8 // bpp
        for i in range(0, len(values), per):
            byte = 0
            for j, v in enumerate(values[i : i + per]):
                byte |= (v & ((1 << bpp) - 1)) << (8 - bpp * (j + 1))
            out.append(byte)
    else:
        for v in values:
            out += v.to_bytes(bpp // 8, "little")
    while len(out) % 4:
        out.append(0)
    return bytes(out)


def rows(width, height, value, bpp, top_down=False):
    """The pixel array: value(x, y) for each pixel, rows bottom-up unless top_down."""
    order = range(height) if top_down else range(height - 1, -1, -1)
    return b"".join(pack_row([value(x, y) for x in range(width)], bpp) for y in order)


def info_header(size, width, height, bpp, compression=0, image_size=0, used=0, masks=None):
    """A Windows bitmap header of 40, 52, 56, 108 or 124 bytes."""
    h = le32(size) + struct.pack("<ii", width, height) + le16(1) + le16(bpp)
    h += le32(compression) + le32(image_size) + struct.pack("<ii", 2835, 2835) + le32(used) + le32(0)
    if size > 40:
        r, g, b, a = masks or (0, 0, 0, 0)
        h += le32(r) + le32(g) + le32(b)
        if size > 52:
            h += le32(a)
        if size > 56:
            h += b"BGRs" + bytes(36) + bytes(12)  # sRGB, no end points, no gamma
        if size > 108:
            h += le32(4) + le32(0) + le32(0) + le32(0)  # intent, no profile
    assert len(h) == size, (len(h), size)
    return h


def os2_header(size, width, height, bpp, compression=0):
    """An OS/2 1.x header (12 bytes) or 2.x header (16 or 64 bytes)."""
    if size == 12:
        return le32(12) + le16(width) + le16(height) + le16(1) + le16(bpp)
    h = le32(size) + le32(width) + le32(height) + le16(1) + le16(bpp)
    if size == 16:
        return h
    h += le32(compression) + bytes(64 - 20)
    return h


def bmp_file(header, palette, pixels, extra=b"", offset=None):
    """BM, the file header, the bitmap header, masks or palette, then the pixels."""
    start = 14 + len(header) + len(extra) + len(palette)
    if offset is None:
        offset = start
    total = 14 + len(header) + len(extra) + len(palette) + len(pixels)
    return b"BM" + le32(total) + le32(0) + le32(offset) + header + extra + palette + pixels


def bgr0(cols):
    return b"".join(bytes([b, g, r, 0]) for r, g, b in cols)


def bgr(cols):
    return b"".join(bytes([b, g, r]) for r, g, b in cols)


def rle8_data():
    """RLE8 for a 16 x 8 picture: runs, an absolute run, a delta, an early end of line."""
    d = bytearray()
    d += bytes([16, 1, 0, 0])  # row 0: 16 of index 1, end of line
    d += bytes([4, 2, 0, 5, 3, 4, 5, 6, 7, 0, 7, 1, 0, 0])  # run, absolute of 5 (padded), run
    d += bytes([0, 2, 3, 1])  # delta: 3 right, 1 up
    d += bytes([8, 3, 0, 0])
    d += bytes([2, 4, 0, 0])  # a short row: the rest stays unset
    d += bytes([255, 5, 0, 0])  # a run past the row's end
    d += bytes([0, 1])  # end of bitmap, rows left unset
    return bytes(d)


def rle4_data():
    """RLE4 for a 16 x 6 picture: two-colour runs, an absolute run, a delta."""
    d = bytearray()
    d += bytes([16, 0x12, 0, 0])
    d += bytes([0, 6, 0x34, 0x56, 0x78, 0, 4, 0x9A, 0, 0])  # absolute of 6 (padded), a run
    d += bytes([0, 2, 2, 1])
    d += bytes([5, 0xF0, 0, 0])
    d += bytes([0, 9, 0x12, 0x34, 0x56, 0x78, 0x90, 0, 0, 0])  # absolute of 9 nibbles
    d += bytes([0, 1])
    return bytes(d)


def bitmaps():
    seeds = {}
    w, h = 7, 5  # odd, so that every depth's rows need padding
    pat = lambda n: (lambda x, y: (x + 2 * y) % n)
    for bpp, n in ((1, 2), (2, 4), (4, 16), (8, 256)):
        pal = colours(n)
        seeds[f"pal{bpp}"] = bmp_file(info_header(40, w, h, bpp), bgr0(pal), rows(w, h, pat(n), bpp))
    # A palette shorter than the depth's, and indices past its end.
    seeds["pal8-short"] = bmp_file(info_header(40, w, h, 8, used=5), bgr0(colours(5)), rows(w, h, pat(9), 8))
    seeds["pal4-used-too-many"] = bmp_file(info_header(40, w, h, 4, used=300), bgr0(colours(16)), rows(w, h, pat(16), 4))
    rgb = lambda x, y: ((x * 36) << 16) | ((y * 50) << 8) | ((x + y) * 20)
    seeds["rgb24"] = bmp_file(info_header(40, w, h, 24), b"", rows(w, h, rgb, 24))
    seeds["rgb24-top-down"] = bmp_file(info_header(40, w, -h, 24), b"", rows(w, h, rgb, 24, top_down=True))
    seeds["rgb32"] = bmp_file(info_header(40, w, h, 32), b"", rows(w, h, lambda x, y: rgb(x, y) | 0x80000000, 32))
    s555 = lambda x, y: ((x * 4) << 10) | ((y * 6) << 5) | (x + y)
    seeds["rgb16-555"] = bmp_file(info_header(40, w, h, 16), b"", rows(w, h, s555, 16))
    s565 = lambda x, y: ((x * 4) << 11) | ((y * 12) << 5) | (x + y)
    masks565 = le32(0xF800) + le32(0x07E0) + le32(0x001F)
    seeds["bitfields16-565"] = bmp_file(info_header(40, w, h, 16, compression=3), b"", rows(w, h, s565, 16), masks565)
    seeds["bitfields16-v3-4444"] = bmp_file(
        info_header(56, w, h, 16, compression=3, masks=(0x0F00, 0x00F0, 0x000F, 0xF000)),
        b"", rows(w, h, lambda x, y: (x << 12) | (y << 8) | (x << 4) | y, 16))
    seeds["bitfields32-v2-10bit"] = bmp_file(
        info_header(52, w, h, 32, compression=3, masks=(0x3FF00000, 0x000FFC00, 0x000003FF, 0)),
        b"", rows(w, h, lambda x, y: (x * 140 << 20) | (y * 200 << 10) | (x + y) * 90, 32))
    argb = lambda x, y: ((x * 36) << 24) | rgb(x, y)
    seeds["bitfields32-v4-alpha"] = bmp_file(
        info_header(108, w, h, 32, compression=3, masks=(0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)),
        b"", rows(w, h, argb, 32))
    seeds["bitfields32-v5-top-down"] = bmp_file(
        info_header(124, w, -h, 32, compression=3, masks=(0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)),
        b"", rows(w, h, argb, 32, top_down=True))
    seeds["alphabitfields32"] = bmp_file(info_header(40, w, h, 32, compression=6), b"", rows(w, h, argb, 32),
                                         le32(0xFF0000) + le32(0xFF00) + le32(0xFF) + le32(0xFF000000))
    seeds["bitfields-overlapping"] = bmp_file(info_header(40, w, h, 32, compression=3), b"", rows(w, h, argb, 32),
                                              le32(0xFFFF0000) + le32(0x00FFFF00) + le32(0))
    seeds["os2v1-pal8"] = bmp_file(os2_header(12, w, h, 8), bgr(colours(256)), rows(w, h, pat(256), 8))
    seeds["os2v1-rgb24"] = bmp_file(os2_header(12, w, h, 24), b"", rows(w, h, rgb, 24))
    seeds["os2v2-pal4"] = bmp_file(os2_header(64, w, h, 4), bgr0(colours(16)), rows(w, h, pat(16), 4))
    seeds["os2v2-short-header"] = bmp_file(os2_header(16, w, h, 24), b"", rows(w, h, rgb, 24))
    seeds["rle8"] = bmp_file(info_header(40, 16, 8, 8, compression=1, image_size=len(rle8_data())),
                             bgr0(colours(8)), rle8_data())
    seeds["rle4"] = bmp_file(info_header(40, 16, 6, 4, compression=2, image_size=len(rle4_data())),
                             bgr0(colours(16)), rle4_data())
    seeds["rle8-top-down"] = bmp_file(info_header(40, 16, -8, 8, compression=1), bgr0(colours(8)), rle8_data())
    seeds["rle8-no-end"] = bmp_file(info_header(40, 16, 8, 8, compression=1), bgr0(colours(8)), rle8_data()[:-2])
    seeds["rle8-delta-past-end"] = bmp_file(info_header(40, 8, 4, 8, compression=1), bgr0(colours(4)),
                                            bytes([4, 1, 0, 2, 200, 200, 4, 2, 0, 1]))
    seeds["rle4-odd-absolute-cut"] = bmp_file(info_header(40, 8, 2, 4, compression=2), bgr0(colours(4)),
                                              bytes([0, 200, 0x12, 0x34]))
    # Decompression bombs and absurd claims: all refused or cheap.
    seeds["rle8-bomb"] = bmp_file(info_header(40, 16384, 16384, 8, compression=1), bgr0(colours(2)), bytes([0, 1]))
    seeds["rle4-bomb"] = bmp_file(info_header(40, 30000, 30000, 4, compression=2), bgr0(colours(2)), bytes([0, 1]))
    seeds["huge-rgb24"] = bmp_file(info_header(40, 65536, 65536, 24), b"", bytes(64))
    seeds["negative-width"] = bmp_file(info_header(40, -w, h, 24), b"", rows(w, h, rgb, 24))
    seeds["zero-height"] = bmp_file(info_header(40, w, 0, 24), b"", b"")
    seeds["top-down-min"] = bmp_file(info_header(40, 1, -(2**31), 24), b"", bytes(4))
    seeds["depth-0"] = bmp_file(info_header(40, w, h, 0), b"", bytes(40))
    seeds["depth-3"] = bmp_file(info_header(40, w, h, 3), b"", bytes(40))
    seeds["rle8-depth-24"] = bmp_file(info_header(40, w, h, 24, compression=1), b"", bytes([2, 1, 0, 1]))
    seeds["jpeg-inside"] = bmp_file(info_header(40, w, h, 24, compression=4), b"", b"\xff\xd8\xff\xd9")
    seeds["png-inside"] = bmp_file(info_header(40, w, h, 24, compression=5), b"", b"\x89PNG\r\n\x1a\n")
    seeds["rows-cut"] = bmp_file(info_header(40, w, h, 24), b"", rows(w, h, rgb, 24)[:50])
    seeds["offset-past-end"] = bmp_file(info_header(40, w, h, 24), b"", rows(w, h, rgb, 24), offset=0x7FFFFFF0)
    seeds["offset-inside-header"] = bmp_file(info_header(40, w, h, 8), bgr0(colours(256)), rows(w, h, pat(256), 8),
                                             offset=20)
    seeds["header-size-unknown"] = bmp_file(le32(77) + info_header(40, w, h, 24)[4:] + bytes(37), b"",
                                            rows(w, h, rgb, 24))
    seeds["header-cut"] = bmp_file(info_header(40, w, h, 24), b"", b"")[:30]
    return {f"seed-{k}.bmp": v for k, v in seeds.items()}


# ---- GIFs ----------------------------------------------------------------


def lzw(indices, min_size):
    """GIF's LZW coding of indices with the given minimum code size, as sub-blocks."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    bits = bytearray()
    acc = nbits = 0

    def emit(code, size):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += size
        while nbits >= 8:
            bits.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    def reset():
        return {bytes([i]): i for i in range(clear)}, end + 1, min_size + 1

    table, next_code, size = reset()
    emit(clear, size)
    w = b""
    for k in indices:
        wk = w + bytes([k])
        if wk in table:
            w = wk
            continue
        emit(table[w], size)
        if next_code < 4095:
            table[wk] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear, size)
            table, next_code, size = reset()
        w = bytes([k])
    if w:
        emit(table[w], size)
    emit(end, size)
    if nbits:
        bits.append(acc & 0xFF)
    return sub_blocks(bytes(bits))


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i : i + 255]
        out += bytes([len(chunk)]) + chunk
    return bytes(out) + b"\x00"


def table_bits(n):
    """The size field of a colour table of n entries (rounded up to a power of two)."""
    bits = 1
    while (1 << bits) < n:
        bits += 1
    return bits


def colour_table(n):
    size = 1 << table_bits(n)
    return b"".join(bytes(c) for c in colours(size))


def gif_screen(width, height, global_colours=0, version=b"89a", background=0):
    flags = 0
    table = b""
    if global_colours:
        flags = 0x80 | ((table_bits(global_colours) - 1) << 4) | (table_bits(global_colours) - 1)
        table = colour_table(global_colours)
    return b"GIF" + version + le16(width) + le16(height) + bytes([flags, background, 0]) + table


def gif_frame(left, top, width, height, indices, min_size, local_colours=0, interlaced=False):
    flags = (0x40 if interlaced else 0)
    table = b""
    if local_colours:
        flags |= 0x80 | (table_bits(local_colours) - 1)
        table = colour_table(local_colours)
    if interlaced:
        order = list(range(0, height, 8)) + list(range(4, height, 8)) + list(range(2, height, 4)) + list(range(1, height, 2))
        indices = [indices[y * width + x] for y in order for x in range(width)]
    return (b"," + le16(left) + le16(top) + le16(width) + le16(height) + bytes([flags]) + table
            + bytes([min_size]) + lzw(indices, min_size))


def gce(delay=0, transparent=None, disposal=0):
    flags = (disposal << 2) | (1 if transparent is not None else 0)
    return b"!\xf9\x04" + bytes([flags]) + le16(delay) + bytes([transparent or 0]) + b"\x00"


def gifs():
    seeds = {}
    w, h = 10, 7
    idx = lambda n, w=w, h=h: [(x + 3 * y) % n for y in range(h) for x in range(w)]
    trailer = b";"
    seeds["87a-global"] = gif_screen(w, h, 4, b"87a") + gif_frame(0, 0, w, h, idx(4), 2) + trailer
    seeds["89a-local"] = gif_screen(w, h) + gif_frame(0, 0, w, h, idx(8), 3, local_colours=8) + trailer
    seeds["no-colour-table"] = gif_screen(w, h) + gif_frame(0, 0, w, h, idx(4), 2) + trailer
    seeds["two-colours"] = gif_screen(w, h, 2) + gif_frame(0, 0, w, h, idx(2), 2) + trailer
    seeds["256-colours"] = gif_screen(16, 16, 256) + gif_frame(0, 0, 16, 16, idx(256, 16, 16), 8) + trailer
    seeds["interlaced"] = gif_screen(w, 13, 16) + gif_frame(0, 0, w, 13, idx(16, w, 13), 4, interlaced=True) + trailer
    seeds["transparent"] = gif_screen(w, h, 4) + gce(transparent=1) + gif_frame(0, 0, w, h, idx(4), 2) + trailer
    loop = b"!\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    seeds["animated"] = (gif_screen(w, h, 4) + loop
                         + gce(10, None, 1) + gif_frame(0, 0, w, h, idx(4), 2)
                         + gce(10, 2, 2) + gif_frame(2, 1, 4, 3, idx(4, 4, 3), 2, local_colours=4)
                         + gce(10, 0, 3) + gif_frame(0, 0, w, h, idx(3), 2) + trailer)
    seeds["frame-inside"] = gif_screen(w, h, 4, background=3) + gif_frame(3, 2, 4, 3, idx(4, 4, 3), 2) + trailer
    seeds["frame-outside"] = gif_screen(w, h, 4) + gif_frame(8, 5, 6, 6, idx(4, 6, 6), 2) + trailer
    seeds["frame-far-outside"] = gif_screen(w, h, 4) + gif_frame(65000, 65000, 4, 4, idx(4, 4, 4), 2) + trailer
    seeds["extensions"] = (gif_screen(w, h, 4) + b"!\xfe" + sub_blocks(b"a comment")
                           + b"!\x01\x0c" + bytes(12) + sub_blocks(b"plain text")
                           + b"!\xff\x0bXMP DataXMP" + sub_blocks(b"<x/>") + b"!\x99" + sub_blocks(b"unknown")
                           + gif_frame(0, 0, w, h, idx(4), 2) + trailer)
    frame = gif_frame(0, 0, w, h, idx(4), 2)
    for size in (0, 1, 11, 12):
        at = frame.index(bytes([2]) + lzw(idx(4), 2))
        seeds[f"code-size-{size}"] = gif_screen(w, h, 4) + frame[:at] + bytes([size]) + frame[at + 1 :] + trailer
    data = lzw(idx(4), 2)
    seeds["no-end-code"] = gif_screen(w, h, 4) + frame[: len(frame) - len(data)] + sub_blocks(data[1:3])
    seeds["cut-in-image"] = (gif_screen(w, h, 4) + frame)[: -len(data) // 2]
    seeds["cut-in-header"] = gif_screen(w, h, 4)[:9]
    seeds["no-picture"] = gif_screen(w, h, 4) + trailer
    seeds["bad-indices"] = gif_screen(w, h, 2) + gif_frame(0, 0, w, h, idx(16), 4) + trailer
    seeds["bomb"] = gif_screen(65535, 65535, 2) + gif_frame(0, 0, 65535, 65535, [0] * 64, 2) + trailer
    seeds["zero-size"] = gif_screen(0, 0, 2) + gif_frame(0, 0, 0, 0, [], 2) + trailer
    seeds["bad-block"] = gif_screen(w, h, 4) + b"\x77" + frame + trailer
    return {f"seed-{k}.gif": v for k, v in seeds.items()}


# ---- JPEGs ---------------------------------------------------------------


def ppm(width, height, grey=False):
    if grey:
        pixels = bytes((x * 9 + y * 5) % 256 for y in range(height) for x in range(width))
        return b"P5 %d %d 255\n" % (width, height) + pixels
    pixels = bytes(v for y in range(height) for x in range(width)
                   for v in ((x * 8) % 256, (y * 10) % 256, ((x ^ y) * 16) % 256))
    return b"P6 %d %d 255\n" % (width, height) + pixels


def exif(orientation, big_endian=False, broken=None):
    """An APP1 Exif segment holding one IFD with an orientation tag."""
    p16, p32 = (be16, be32) if big_endian else (le16, le32)
    tiff = (b"MM\x00\x2a" if big_endian else b"II\x2a\x00") + p32(8)
    entry = p16(0x0112) + p16(3) + p32(1) + p16(orientation) + p16(0)
    if broken == "offset":
        tiff = tiff[:4] + p32(0xFFFFFF00)
    if broken == "count":
        tiff += p16(0xFFFF) + entry + p32(0)
    elif broken == "loop":
        tiff += p16(1) + entry + p32(8)
    elif broken == "type":
        tiff += p16(1) + p16(0x0112) + p16(4) + p32(0x40000000) + p32(8) + p32(0)
    else:
        tiff += p16(1) + entry + p32(0)
    body = b"Exif\x00\x00" + tiff
    return b"\xff\xe1" + be16(len(body) + 2) + body


def with_segment(jpeg, segment):
    """Puts a segment right after SOI (and after JFIF's APP0, where there is one)."""
    at = 2
    if jpeg[2:4] == b"\xff\xe0":
        at = 4 + int.from_bytes(jpeg[4:6], "big")
    return jpeg[:at] + segment + jpeg[at:]


def sof_at(jpeg):
    for at in range(2, len(jpeg) - 1):
        if jpeg[at] == 0xFF and jpeg[at + 1] in (0xC0, 0xC1, 0xC2, 0xC9, 0xCA):
            return at
    raise ValueError("no frame header")


def with_size(jpeg, width, height):
    at = sof_at(jpeg) + 5
    return jpeg[:at] + be16(height) + be16(width) + jpeg[at + 4 :]


def jpegs(work):
    for tool in ("cjpeg", "jpegtran"):
        if not shutil.which(tool):
            sys.exit(f"make-seeds: {tool} is missing (Debian: apt-get install libjpeg-turbo-progs)")

    def cjpeg(name, width, height, *options, grey=False):
        source = os.path.join(work, f"{name}.pnm")
        with open(source, "wb") as f:
            f.write(ppm(width, height, grey))
        return subprocess.run(["cjpeg", *options, source], check=True, capture_output=True).stdout

    def jpegtran(data, *options):
        return subprocess.run(["jpegtran", *options], input=data, check=True, capture_output=True).stdout

    seeds = {}
    base = cjpeg("base", 24, 16, "-quality", "60")
    seeds["baseline-420"] = base
    seeds["baseline-444"] = cjpeg("444", 24, 16, "-sample", "1x1")
    seeds["baseline-422"] = cjpeg("422", 24, 16, "-sample", "2x1")
    seeds["baseline-411"] = cjpeg("411", 24, 16, "-sample", "4x1")
    seeds["grey"] = cjpeg("grey", 17, 9, "-grayscale", grey=True)
    seeds["odd-size"] = cjpeg("odd", 17, 9)
    seeds["one-pixel"] = cjpeg("one", 1, 1)
    seeds["optimised"] = cjpeg("opt", 24, 16, "-optimize")
    seeds["restarts"] = cjpeg("restart", 24, 32, "-restart", "1")
    seeds["quality-1"] = cjpeg("q1", 24, 16, "-quality", "1")
    seeds["rgb-components"] = cjpeg("rgb", 16, 16, "-rgb")
    seeds["quality-100"] = cjpeg("q100", 16, 16, "-quality", "100", "-baseline")
    progressive = jpegtran(base, "-progressive")
    seeds["progressive"] = progressive
    seeds["progressive-grey"] = jpegtran(seeds["grey"], "-progressive")
    seeds["arithmetic"] = jpegtran(base, "-arithmetic")
    seeds["progressive-arithmetic"] = jpegtran(base, "-progressive", "-arithmetic")
    for orientation in range(1, 9):
        seeds[f"exif-{orientation}"] = with_segment(base, exif(orientation, big_endian=orientation % 2 == 0))
    seeds["exif-progressive-6"] = with_segment(progressive, exif(6))
    seeds["exif-orientation-9"] = with_segment(base, exif(9))
    for broken in ("offset", "count", "loop", "type"):
        seeds[f"exif-broken-{broken}"] = with_segment(base, exif(6, broken=broken))
    seeds["exif-short"] = with_segment(base, b"\xff\xe1\x00\x08Exif\x00\x00")
    seeds["adobe"] = with_segment(base, b"\xff\xee\x00\x0eAdobe\x00\x64\x00\x00\x00\x00\x01")
    seeds["comment"] = with_segment(base, b"\xff\xfe\x00\x07hello")
    sos = base.index(b"\xff\xda")
    seeds["cut-in-scan"] = base[: sos + (len(base) - sos) // 2]
    seeds["cut-in-headers"] = base[: sos - 10]
    seeds["progressive-cut"] = progressive[: len(progressive) * 2 // 3]
    seeds["no-scan"] = base[:sos] + b"\xff\xd9"
    seeds["no-end"] = base[:-2]
    seeds["soi-only"] = b"\xff\xd8"
    seeds["sof-zero-height"] = with_size(base, 24, 0)
    # Decompression bombs: small files that claim 16,384 x 16,384 pixels.
    seeds["bomb-baseline"] = with_size(base, 16384, 16384)
    seeds["bomb-arithmetic"] = with_size(seeds["arithmetic"], 16384, 16384)
    seeds["bomb-progressive"] = with_size(progressive, 16384, 16384)
    seeds["bomb-progressive-arithmetic"] = with_size(seeds["progressive-arithmetic"], 16384, 16384)
    seeds["past-limit"] = with_size(base, 65500, 65500)
    return {f"seed-{k}.jpg": v for k, v in seeds.items()}


# ---- metafiles -----------------------------------------------------------


def record(function, *words):
    return le32(3 + len(words)) + le16(function) + b"".join(le16(w) for w in words)


def record_bytes(function, data):
    if len(data) % 2:
        data += b"\x00"
    return le32(3 + len(data) // 2) + le16(function) + data


EOF_RECORD = record(0x0000)


def wmf(records, objects=8, placeable=None):
    """A standard header, then the records, then the end record; placeable is
    (left, top, right, bottom, units per inch) for an Aldus header in front."""
    body = b"".join(records) + EOF_RECORD
    words = 9 + len(body) // 2
    head = le16(1) + le16(9) + le16(0x0300) + le32(words) + le16(objects) + le32(64) + le16(0)
    if placeable is None:
        return head + body
    l, t, r, b, inch = placeable
    aldus = le32(0x9AC6CDD7) + le16(0) + b"".join(le16(v) for v in (l, t, r, b, inch)) + le32(0)
    checksum = 0
    for i in range(0, 20, 2):
        checksum ^= int.from_bytes(aldus[i : i + 2], "little")
    return aldus + le16(checksum) + head + body


def window(width=100, height=80):
    return [record(0x020B, 0, 0), record(0x020C, height, width)]


def colour(r, g, b):
    return (r | (g << 8), b)


def dib(width, height, bpp, compression=0, pixels=None):
    """A packed DIB: a 40-byte header, a palette for the indexed depths, the pixels."""
    n = 1 << bpp if bpp <= 8 else 0
    if pixels is None:
        pixels = rows(width, height, lambda x, y: (x + y) % n if n else (x * 30 << 16) | (y * 40 << 8), bpp)
    return info_header(40, width, height, bpp, compression) + bgr0(colours(n)) + pixels


def metafiles():
    seeds = {}
    pen = record(0x02FA, 0, 2, 0, *colour(200, 0, 0))
    brush = record(0x02FC, 0, *colour(0, 120, 200), 0)
    select = lambda i: record(0x012D, i)
    kit = [pen, select(0), brush, select(1)]
    face = b"Arial".ljust(32, b"\x00")
    font = record_bytes(0x02FB, le16((-20) & 0xFFFF) + le16(0) + le16(0) + le16(0) + le16(700)
                        + bytes([1, 1, 0, 0, 0, 0, 0, 0x22]) + face)
    kinds = {
        "set-window-org": [record(0x020B, 10, 10)],
        "set-viewport": [record(0x020D, 5, 5), record(0x020E, 50, 50)],
        "offset-origins": [record(0x020F, 3, 4), record(0x0211, 0xFFFE, 2)],
        "scale-extents": [record(0x0410, 2, 1, 3, 1), record(0x0412, 1, 2, 1, 3)],
        "map-mode-isotropic": [record(0x0103, 7), record(0x020E, 40, 100)],
        "bk-mode-colour": [record(0x0102, 2), record(0x0201, *colour(1, 2, 3)), record(0x0209, *colour(9, 8, 7))],
        "text-align-extra": [record(0x012E, 0x0018), record(0x0108, 3)],
        "poly-fill-mode": [record(0x0106, 2)],
        "save-restore": [record(0x001E), record(0x001E), record(0x0127, 0xFFFF), record(0x0127, 1)],
        "clip-rects": [record(0x0416, 70, 90, 10, 10), record(0x0415, 40, 40, 20, 20), record(0x0220, 5, 5),
                       record(0x012C, 0)],
        "move-line": [record(0x0214, 5, 5), record(0x0213, 70, 90)],
        "polyline": [record(0x0325, 4, 1, 1, 90, 1, 90, 70, 1, 70)],
        "polygon": [record(0x0324, 3, 10, 10, 90, 20, 50, 70)],
        "polypolygon": [record(0x0538, 2, 3, 4, 10, 10, 40, 10, 25, 40, 50, 50, 90, 50, 90, 70, 50, 70)],
        "rectangle": [record(0x041B, 70, 90, 10, 10)],
        "ellipse": [record(0x0418, 70, 90, 10, 10)],
        "round-rect": [record(0x061C, 10, 10, 70, 90, 10, 10)],
        "arc": [record(0x0817, 10, 90, 70, 10, 70, 90, 10, 10)],
        "pie": [record(0x081A, 10, 90, 70, 10, 70, 90, 10, 10)],
        "chord": [record(0x0830, 10, 90, 70, 10, 70, 90, 10, 10)],
        "set-pixel": [record(0x041F, *colour(255, 0, 0), 20, 30)],
        "text-out": [font, select(2), record_bytes(0x0521, le16(5) + b"Hello\x00" + le16(30) + le16(10))],
        "ext-text-out": [font, select(2), record_bytes(0x0A32, le16(30) + le16(10) + le16(4) + le16(0x0006)
                                                       + le16(0) + le16(0) + le16(90) + le16(60) + b"Tarv"
                                                       + le16(8) * 4)],
        "ext-text-out-dy": [record_bytes(0x0A32, le16(30) + le16(10) + le16(2) + le16(0x2000) + b"Hi"
                                         + le16(8) * 4)],
        "text-shift-jis": [record_bytes(0x02FB, le16(16) + bytes(8) + bytes([0, 0, 0, 128, 0, 0, 0, 0])
                                        + "ＭＳ Ｐゴシック".encode("shift_jis").ljust(32, b"\x00")),
                           select(2), record_bytes(0x0521, le16(4) + "日本".encode("shift_jis") + le16(30) + le16(10))],
        "pat-blt": [record(0x061D, *le32_words(0x00F00021), 40, 50, 10, 10)],
        "create-delete-objects": kit + [record(0x00F7, 0x0300, 2, 0, 0, 0xFFFF, 0xFFFF),
                                        record_bytes(0x06FF, bytes(22)), record_bytes(0x01F9, bytes(20)),
                                        record(0x01F0, 0), record(0x01F0, 1), select(7), record(0x01F0, 0x7FFF)],
        "hatched-brush": [record(0x02FC, 2, *colour(0, 0, 0), 3), select(0), record(0x041B, 70, 90, 10, 10)],
        "null-pen-brush": [record(0x02FA, 5, 0, 0, 0, 0), record(0x02FC, 1, 0, 0, 0), select(0), select(1),
                           record(0x041B, 70, 90, 10, 10)],
        "dashed-pens": [b"".join(record(0x02FA, style, 1, 0, 0, 0) + select(i) + record(0x0213, 10 + i * 10, 90)
                                 for i, style in enumerate((1, 2, 3, 4, 7, 0x0100 | 0x1000, 0x0200 | 0x2000)))],
        "dib-pattern-brush": [record_bytes(0x0142, le16(0) + le16(0) + dib(8, 8, 1)), select(0),
                              record(0x041B, 70, 90, 10, 10)],
        "stretch-dib": [record_bytes(0x0F43, le32_bytes(0x00CC0020) + le16(0) + le16(8) + le16(8) + le16(0)
                                     + le16(0) + le16(60) + le16(80) + le16(10) + le16(10) + dib(8, 8, 8))],
        "stretch-dib-rle8": [record_bytes(0x0F43, le32_bytes(0x00CC0020) + le16(0) + le16(8) + le16(16)
                                          + le16(0) + le16(0) + le16(60) + le16(80) + le16(10) + le16(10)
                                          + dib(16, 8, 8, 1, rle8_data()))],
        "dib-stretch-blt": [record_bytes(0x0B41, le32_bytes(0x00CC0020) + le16(8) + le16(8) + le16(0)
                                         + le16(0) + le16(50) + le16(50) + le16(5) + le16(5) + dib(8, 8, 24))],
        "dib-stretch-blt-no-bitmap": [record(0x0B41, *le32_words(0x00550009), 0, 8, 8, 0, 0, 50, 50, 5, 5)],
        "dib-bit-blt": [record_bytes(0x0940, le32_bytes(0x00CC0020) + le16(0) + le16(0) + le16(8) + le16(8)
                                     + le16(20) + le16(20) + dib(8, 8, 4))],
        "dib-bit-blt-no-bitmap": [record(0x0940, *le32_words(0x00FF0062), 0, 0, 0, 8, 8, 20, 20)],
        "set-dib-to-dev": [record_bytes(0x0D33, le16(0) + le16(8) + le16(0) + le16(0) + le16(0) + le16(8)
                                        + le16(8) + le16(20) + le16(20) + dib(8, 8, 32))],
        "dib-bitfields": [record_bytes(0x0F43, le32_bytes(0x00CC0020) + le16(0) + le16(4) + le16(4) + le16(0)
                                       + le16(0) + le16(40) + le16(40) + le16(0) + le16(0)
                                       + info_header(40, 4, 4, 16, 3) + le32(0xF800) + le32(0x07E0) + le32(0x1F)
                                       + bytes(32))],
        "unknown-record": [record(0x0626, 1, 2, 3), record(0x0001)],
    }
    for name, recs in kinds.items():
        seeds[name] = wmf(window() + kit + recs)
    seeds["placeable"] = wmf(kit + kinds["ellipse"], placeable=(0, 0, 1440, 960, 1440))
    seeds["placeable-flipped"] = wmf(kit + kinds["rectangle"], placeable=(1000, 800, 0, 0, 576))
    for mode in range(1, 9):
        seeds[f"map-mode-{mode}"] = wmf(window() + [record(0x0103, mode)] + kit + kinds["rectangle"])
    seeds["version-1"] = wmf(window() + kinds["rectangle"])[:4] + le16(0x0100) + wmf(window() + kinds["rectangle"])[6:]
    seeds["no-window"] = wmf(kit + kinds["rectangle"])
    seeds["cut-after-header"] = wmf([])[:18]
    seeds["record-too-long"] = wmf(window())[:-6] + le32(0x7FFFFFFF) + le16(0x041B)
    seeds["record-size-2"] = wmf(window()) + le32(2) + le16(0x0213)
    seeds["many-save-dc"] = wmf(window() + [record(0x001E)] * 2000 + [record(0x0127, 0xFFFF)])
    seeds["many-objects"] = wmf(window() + [pen] * 300, objects=0xFFFF)
    seeds["huge-window"] = wmf([record(0x020C, 16384, 16384)] + kinds["rectangle"])
    seeds["window-past-limit"] = wmf([record(0x020C, 32767, 32767)])
    seeds["huge-placeable"] = wmf(kinds["rectangle"], placeable=(0, 0, 32767, 32767, 1))
    seeds["huge-dib"] = wmf(window() + [record_bytes(0x0940, le32_bytes(0x00CC0020) + le16(0) + le16(0)
                                                     + le16(8) + le16(8) + le16(20) + le16(20)
                                                     + info_header(40, 30000, 30000, 24) + bytes(16))])
    seeds["huge-polygon-count"] = wmf(window() + [record(0x0324, 0xFFFF, 1, 1)])
    return {f"seed-{k}.wmf": v for k, v in seeds.items()}


def le32_words(v):
    return (v & 0xFFFF, v >> 16)


def le32_bytes(v):
    return le32(v)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    corpus = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "corpus")
    with tempfile.TemporaryDirectory() as work:
        sets = {"bmp": bitmaps(), "gif": gifs(), "jpeg": jpegs(work), "metafile": metafiles()}
    for name, seeds in sets.items():
        folder = os.path.join(corpus, name)
        os.makedirs(folder, exist_ok=True)
        for old in os.listdir(folder):
            if old.startswith("seed-"):
                os.remove(os.path.join(folder, old))
        for file_name, data in sorted(seeds.items()):
            with open(os.path.join(folder, file_name), "wb") as f:
                f.write(data)
        print(f"{folder}: {len(seeds)} seeds")


if __name__ == "__main__":
    main()
