#!/usr/bin/env python3
"""Draws the account UI's simple pictures (icons, spinner ring) as RGBA PNG
files under sdk/account/ui/assets/Resources/ZSDK/Images/. Run it again after
changing a shape; the PNG files are kept in the repository."""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "sdk", "account", "ui", "assets",
                   "Resources", "ZSDK", "Images")


def png(path, w, h, pixel):
    rows = b""
    for y in range(h):
        rows += b"\x00" + b"".join(bytes(pixel(x + 0.5, y + 0.5)) for x in range(w))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def cover(d):
    """Coverage of a pixel at signed distance d from an edge (inside < 0)."""
    return max(0.0, min(1.0, 0.5 - d))


def seg_dist(px, py, ax, ay, bx, by):
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy)))
    return math.hypot(px - ax - t * vx, py - ay - t * vy)


def badge(colour, strokes, size=64):
    c = size / 2
    def pixel(x, y):
        disc = cover(math.hypot(x - c, y - c) - (c - 1))
        ink = 0.0
        for (ax, ay, bx, by) in strokes:
            ink = max(ink, cover(seg_dist(x, y, ax * size, ay * size, bx * size, by * size) - size * 0.055))
        r, g, b = [int(colour[i] * (1 - ink) + 255 * ink) for i in range(3)]
        return (r, g, b, int(255 * disc))
    return pixel


def warning(size=48):
    def pixel(x, y):
        u, v = x / size, y / size
        # A triangle with its tip at the top.
        d = max(v - 0.92, abs(u - 0.5) * 2 * 0.92 - (v - 0.08))
        tri = cover(d * size)
        bar = cover(seg_dist(x, y, size * 0.5, size * 0.36, size * 0.5, size * 0.64) - size * 0.05)
        dot = cover(math.hypot(x - size * 0.5, y - size * 0.78) - size * 0.055)
        ink = max(bar, dot)
        r, g, b = [int(c * (1 - ink) + 255 * ink) for c in (245, 166, 35)]
        return (r, g, b, int(255 * tri))
    return pixel


def ring(size=96):
    c = size / 2
    def pixel(x, y):
        dist = math.hypot(x - c, y - c)
        inside = cover(abs(dist - size * 0.38) - size * 0.07)
        # Brightness grows clockwise from the gap: a visible turn.
        angle = (math.atan2(y - c, x - c) + math.pi) / (2 * math.pi)
        alpha = inside * (0.15 + 0.85 * angle)
        return (255, 255, 255, int(255 * alpha))
    return pixel


def main():
    os.makedirs(OUT, exist_ok=True)
    png(os.path.join(OUT, "toast_fail.png"), 64, 64,
        badge((229, 57, 53), [(0.32, 0.32, 0.68, 0.68), (0.68, 0.32, 0.32, 0.68)]))
    png(os.path.join(OUT, "toast_success.png"), 64, 64,
        badge((67, 160, 71), [(0.27, 0.52, 0.44, 0.68), (0.44, 0.68, 0.74, 0.34)]))
    png(os.path.join(OUT, "toast_warning.png"), 48, 48, warning())
    png(os.path.join(OUT, "loading_circle.png"), 96, 96, ring())


if __name__ == "__main__":
    main()
