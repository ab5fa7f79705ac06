#!/usr/bin/env python3
"""Draws the six built-in wallpapers into public/wallpapers/.

Standard library only: each picture is a function from a pixel position to a
colour, written out by a small PNG writer (zlib) or a baseline JPEG encoder.
The pictures are deliberately small; the launchpad blurs and covers them.

    python3 scripts/draw-wallpapers.py [out_dir]
"""

import math
import os
import random
import struct
import sys
import zlib

W, H = 640, 360


def clamp(v):
    return 0 if v < 0 else 255 if v > 255 else int(v)


def mix(a, b, t):
    t = 0.0 if t < 0 else 1.0 if t > 1 else t
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def smooth(edge0, edge1, x):
    t = (x - edge0) / (edge1 - edge0)
    t = 0.0 if t < 0 else 1.0 if t > 1 else t
    return t * t * (3 - 2 * t)


# ---------------------------------------------------------------- scenes


def cloud(x, y):
    c = mix((52, 132, 220), (182, 222, 250), y / H)
    for cx, cy, rx, ry in ((140, 250, 170, 55), (470, 280, 210, 60), (330, 120, 120, 35), (560, 90, 90, 25)):
        d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
        c = mix(c, (250, 252, 255), 1 - smooth(0.55, 1.0, d))
    return c


def starry_sky(x, y, stars):
    c = mix((8, 12, 38), (44, 40, 92), y / H)
    if (x, y) in stars:
        c = mix(c, (255, 250, 230), stars[(x, y)])
    hill = H - 60 - 25 * math.sin(x / 90.0)
    if y > hill:
        c = (14, 18, 30)
    # a small lit tent on the hill
    tx, ty = 420, H - 60 - 25 * math.sin(420 / 90.0)
    if ty - 42 < y < ty and abs(x - tx) < (y - (ty - 42)) * 0.8:
        c = (236, 150, 60) if abs(x - tx) < (y - (ty - 42)) * 0.35 else (120, 70, 40)
    return c


def cartoon_apple(x, y):
    c = mix((40, 22, 70), (90, 40, 120), (x + y) / (W + H))
    cx, cy, r = 320, 190, 120
    d = math.hypot(x - cx, y - cy)
    if d < r:
        shade = 1 - 0.45 * ((x - cx + 50) ** 2 + (y - cy + 50) ** 2) ** 0.5 / (2 * r)
        c = tuple(v * shade for v in (120, 210, 70))
    ring = abs(((x - cx) / 190) ** 2 + ((y - cy) / 40) ** 2 - 1)
    if ring < 0.06 and not (d < r and y < cy):
        c = (250, 210, 120)
    # leaf
    lx, ly = x - 350, y - 60
    if (lx / 38) ** 2 + ((ly + lx * 0.5) / 14) ** 2 < 1:
        c = (60, 160, 60)
    if 312 < x < 322 and 55 < y < 80:
        c = (110, 70, 40)
    return c


def two_dimensional(x, y):
    c = mix((255, 182, 214), (150, 170, 255), x / W)
    c = mix(c, (255, 240, 250), 0.35 * (1 - y / H))
    for i, (cx, cy, r) in enumerate(((120, 90, 60), (520, 260, 90), (300, 300, 40), (450, 70, 30))):
        d = math.hypot(x - cx, y - cy)
        if d < r:
            c = mix(c, (255, 255, 255) if i % 2 == 0 else (255, 220, 120), 0.5 * (1 - d / r))
    if abs((x - y * 1.6 - 80) % 160 - 80) < 3:
        c = mix(c, (255, 255, 255), 0.5)
    return c


def grassland_trees(x, y):
    c = mix((255, 170, 90), (120, 70, 140), 1 - y / (H * 0.7))
    sun = math.hypot(x - 470, y - 190)
    if sun < 45:
        c = (255, 224, 150)
    hill = H * 0.68 + 18 * math.sin(x / 70.0) + 10 * math.sin(x / 23.0)
    if y > hill:
        c = mix((70, 120, 50), (30, 60, 30), (y - hill) / (H - hill + 1))
    # tree: trunk and round crown
    if 176 < x < 186 and hill - 70 < y <= hill + 4:
        c = (40, 30, 25)
    if math.hypot(x - 181, y - (hill - 90)) < 40:
        c = (35, 55, 35)
    return c


def ocean_highway(x, y):
    horizon = H * 0.45
    if y < horizon:
        c = mix((120, 190, 240), (230, 240, 250), y / horizon)
    else:
        c = mix((30, 120, 170), (10, 60, 110), (y - horizon) / (H - horizon))
        if int(y * 3 + 8 * math.sin(x / 17.0)) % 23 == 0:
            c = mix(c, (255, 255, 255), 0.35)
    # causeway with a train
    top = H * 0.62
    if top < y < top + 10:
        c = (200, 200, 205)
    if top + 10 <= y < top + 16 and x % 40 < 6:
        c = (120, 120, 130)
    if top - 22 < y < top and 150 < x < 470:
        c = (240, 240, 235) if (x - 150) % 50 > 4 else (90, 90, 100)
        if top - 16 < y < top - 9 and (x - 150) % 50 > 12 and (x - 150) % 50 < 40:
            c = (60, 120, 170)
    return c


# ---------------------------------------------------------------- writers


def render(fn):
    return [[tuple(clamp(v) for v in fn(x, y)) for x in range(W)] for y in range(H)]


def write_png(path, pixels):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14,
          21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60,
          61, 54, 47, 55, 62, 63]
LUMA_Q = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29,
          51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92, 49, 64, 78, 87, 103, 121,
          120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
CHROMA_Q = [17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99,
            99, 99, 99, 99] + [99] * 32
# Standard Huffman tables (ITU T.81 Annex K): code-length counts, then symbols.
DC_LUMA = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
DC_CHROMA = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
AC_LUMA = ([0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D], bytes.fromhex(
    "01020300041105122131410613516107227114328191a1082342b1c11552d1f02433627282090a161718191a25262728292a3435363738"
    "393a434445464748494a535455565758595a636465666768696a737475767778797a838485868788898a92939495969798999aa2a3a4a5"
    "a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4f5f6f7f8f9fa"))
AC_CHROMA = ([0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77], bytes.fromhex(
    "000102031104052131061241510761711322328108144291a1b1c109233352f0156272d10a162434e125f11718191a262728292a3536"
    "3738393a434445464748494a535455565758595a636465666768696a737475767778797a82838485868788898a92939495969798999a"
    "a2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae2e3e4e5e6e7e8e9eaf2f3f4f5f6f7f8f9fa"))


def huffman_codes(table):
    counts, symbols = table
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(counts[length - 1]):
            codes[symbols[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


COS = [[math.cos((2 * x + 1) * u * math.pi / 16) * (math.sqrt(0.5) if u == 0 else 1) / 2 for x in range(8)] for u in range(8)]


def dct(block):
    rows = [[sum(block[y * 8 + x] * COS[u][x] for x in range(8)) for u in range(8)] for y in range(8)]
    return [sum(rows[y][u] * COS[v][y] for y in range(8)) for v in range(8) for u in range(8)]


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def write(self, code, length):
        self.acc = (self.acc << length) | code
        self.n += length
        while self.n >= 8:
            self.n -= 8
            byte = (self.acc >> self.n) & 0xFF
            self.out.append(byte)
            if byte == 0xFF:
                self.out.append(0)
        self.acc &= (1 << self.n) - 1

    def flush(self):
        if self.n:
            self.write((1 << (8 - self.n)) - 1, 8 - self.n)


def magnitude(v):
    size = abs(v).bit_length()
    return size, (v if v >= 0 else v + (1 << size) - 1)


def write_jpeg(path, pixels, quality=80):
    scale = 5000 / quality if quality < 50 else 200 - quality * 2
    qtables = [[max(1, min(255, (q * scale + 50) // 100)) for q in table] for table in (LUMA_Q, CHROMA_Q)]
    dc = [huffman_codes(DC_LUMA), huffman_codes(DC_CHROMA)]
    ac = [huffman_codes(AC_LUMA), huffman_codes(AC_CHROMA)]
    bits = BitWriter()
    previous = [0, 0, 0]
    for by in range(0, H, 8):
        for bx in range(0, W, 8):
            planes = ([], [], [])
            for y in range(by, by + 8):
                row = pixels[min(y, H - 1)]
                for x in range(bx, bx + 8):
                    r, g, b = row[min(x, W - 1)]
                    planes[0].append(0.299 * r + 0.587 * g + 0.114 * b - 128)
                    planes[1].append(-0.168736 * r - 0.331264 * g + 0.5 * b)
                    planes[2].append(0.5 * r - 0.418688 * g - 0.081312 * b)
            for comp in range(3):
                t = 0 if comp == 0 else 1
                coefficients = dct(planes[comp])
                quantized = [int(round(coefficients[z] / qtables[t][z])) for z in ZIGZAG]
                size, value = magnitude(quantized[0] - previous[comp])
                previous[comp] = quantized[0]
                bits.write(*dc[t][size])
                if size:
                    bits.write(value, size)
                run = 0
                for coefficient in quantized[1:]:
                    if coefficient == 0:
                        run += 1
                        continue
                    while run > 15:
                        bits.write(*ac[t][0xF0])
                        run -= 16
                    size, value = magnitude(coefficient)
                    bits.write(*ac[t][(run << 4) | size])
                    bits.write(value, size)
                    run = 0
                if run:
                    bits.write(*ac[t][0x00])
    bits.flush()

    def segment(marker, data):
        return struct.pack(">BBH", 0xFF, marker, len(data) + 2) + data

    def dht(cls, ident, table):
        counts, symbols = table
        return bytes([(cls << 4) | ident]) + bytes(counts) + bytes(symbols)

    with open(path, "wb") as f:
        f.write(b"\xff\xd8")
        f.write(segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"))
        for i, table in enumerate(qtables):
            f.write(segment(0xDB, bytes([i]) + bytes(table[z] for z in ZIGZAG)))
        f.write(segment(0xC0, struct.pack(">BHHB", 8, H, W, 3) + bytes([1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1])))
        f.write(segment(0xC4, dht(0, 0, DC_LUMA) + dht(1, 0, AC_LUMA) + dht(0, 1, DC_CHROMA) + dht(1, 1, AC_CHROMA)))
        f.write(segment(0xDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0])))
        f.write(bytes(bits.out))
        f.write(b"\xff\xd9")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "public", "wallpapers")
    os.makedirs(out, exist_ok=True)
    rng = random.Random(7)
    stars = {(rng.randrange(W), rng.randrange(int(H * 0.75))): rng.uniform(0.4, 1.0) for _ in range(260)}
    write_png(os.path.join(out, "cloud.png"), render(cloud))
    write_png(os.path.join(out, "starry-sky.png"), render(lambda x, y: starry_sky(x, y, stars)))
    write_jpeg(os.path.join(out, "Cartoon-Apple.jpg"), render(cartoon_apple))
    write_jpeg(os.path.join(out, "Two-dimensional.jpg"), render(two_dimensional))
    write_jpeg(os.path.join(out, "Grassland-trees.jpg"), render(grassland_trees))
    write_jpeg(os.path.join(out, "Ocean-Highway.jpg"), render(ocean_highway))


if __name__ == "__main__":
    main()
