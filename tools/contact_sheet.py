#!/usr/bin/env python3
"""Tiles screenshots into one contact sheet PNG, each scaled down by an integer factor,
or picks the shot that shows a firework best.
Standard library only (8-bit RGB/RGBA, non-interlaced PNGs, as the game writes them).
Usage: contact_sheet.py OUT.png COLUMNS FACTOR IN.png...
       contact_sheet.py --best IN.png...   prints the best shot's file name"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, w = 8, b"", 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and not interlace, path
            bpp = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return w, h, bpp, rows


def shrink(img, k):
    w, h, bpp, rows = img
    out = []
    for y in range(0, h - h % k, k):
        line = bytearray()
        for x in range(0, w - w % k, k):
            for ch in range(3):
                s = 0
                for dy in range(k):
                    r = rows[y + dy]
                    for dx in range(k):
                        s += r[(x + dx) * bpp + ch]
                line.append(s // (k * k))
        out.append(line)
    return w // k, h // k, out


def write_png(path, w, h, rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def measures(img):
    """How much a shot shows of a firework: its light (every pixel above the night's
    dark by its brightness, coloured light more than white) and its detail (the steps
    in brightness between neighbouring pixels: sparks, not smooth glow). The banner ad
    at the foot of the screen is left out."""
    w, h, bpp, rows = img
    light, detail = 0.0, 0
    prev = None
    for r in rows[:int(h * 0.92)]:
        line = bytes(max(p) for p in zip(r[0::bpp], r[1::bpp], r[2::bpp]))
        for p in zip(r[0::bpp], r[1::bpp], r[2::bpp]):
            m = max(p)
            if m > 70:
                light += (m - 70) * (0.3 + (m - min(p)) / m)
        for a, b in zip(line, line[1:]):
            if abs(a - b) > 8:
                detail += abs(a - b)
        if prev is not None:
            for a, b in zip(line, prev):
                if abs(a - b) > 8:
                    detail += abs(a - b)
        prev = line
    return light, detail


def best(paths):
    """The shot with the most detail, and some weight for light: a burst at its widest
    beats the smooth glow of its first flash, and a firecracker's flash beats the
    smoke after it."""
    m = [measures(read_png(p)) for p in paths]
    top_light = max(1.0, max(x[0] for x in m))
    top_detail = max(1, max(x[1] for x in m))
    return max(zip(paths, m), key=lambda pm: 0.3 * pm[1][0] / top_light + pm[1][1] / top_detail)[0]


def main():
    if sys.argv[1] == "--best":
        print(best(sys.argv[2:]))
        return
    out, cols, k = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    tiles = [shrink(read_png(p), k) for p in sys.argv[4:]]
    tw, th = tiles[0][0], tiles[0][1]
    gap = 4
    rows_n = (len(tiles) + cols - 1) // cols
    W, H = cols * tw + (cols + 1) * gap, rows_n * th + (rows_n + 1) * gap
    canvas = [bytearray(b"\x10\x10\x14" * W) for _ in range(H)]
    for i, (w, h, rows) in enumerate(tiles):
        ox = gap + (i % cols) * (tw + gap)
        oy = gap + (i // cols) * (th + gap)
        for y in range(h):
            canvas[oy + y][ox * 3:(ox + w) * 3] = rows[y]
    write_png(out, W, H, canvas)


if __name__ == "__main__":
    main()
