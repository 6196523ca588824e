#!/usr/bin/env python3
"""Draws the game's icon: a guy walking backwards to a score hole, hauling a fainted rival
by the feet, on the arena's grass. Writes packaging/knockhaul.svg and, drawn from the same
shapes by this script (no image library needed), packaging/knockhaul-256.png.

    tools/make_icon.py            # rewrites both files
"""

import math
import pathlib
import struct
import zlib

SIZE = 256
PACKAGING = pathlib.Path(__file__).resolve().parent.parent / "packaging"

GRASS = (0x7B, 0xC6, 0x7E)
GRASS_EDGE = (0x4E, 0x9A, 0x55)
HOLE = (0x1F, 0x22, 0x35)
HOLE_RIM = (0x3B, 0x3F, 0x5C)
CARRIER = (0x2E, 0x86, 0xDE)
FAINTED = (0xE6, 0x39, 0x46)
SHADOW = (0x1F, 0x22, 0x35)
DIZZY = (0xFF, 0xF3, 0xB0)

# Painted in order, each (kind, colour, opacity, geometry) in the 256 x 256 frame.
SHAPES = [
    ("box", GRASS_EDGE, 1.0, (16, 16, 240, 240, 48)),
    ("box", GRASS, 1.0, (24, 24, 232, 232, 42)),
    ("ellipse", HOLE_RIM, 1.0, (188, 192, 44, 21)),
    ("ellipse", HOLE, 1.0, (188, 195, 37, 15)),
    ("ellipse", SHADOW, 0.25, (150, 188, 30, 8)),
    ("ellipse", SHADOW, 0.2, (88, 216, 46, 7)),
    # the fainted rival, lying, its feet up in the carrier's hand
    ("capsule", FAINTED, 1.0, (74, 202, 104, 202, 16)),
    ("capsule", FAINTED, 1.0, (104, 202, 122, 176, 8)),
    ("circle", FAINTED, 1.0, (52, 202, 15)),
    ("circle", DIZZY, 1.0, (42, 174, 5)),
    ("circle", DIZZY, 1.0, (57, 166, 4)),
    ("circle", DIZZY, 1.0, (69, 177, 3)),
    # the carrier, leaning back as it walks backwards towards the hole
    ("capsule", CARRIER, 1.0, (148, 162, 156, 124, 24)),
    ("circle", CARRIER, 1.0, (162, 78, 22)),
    ("capsule", CARRIER, 1.0, (146, 136, 122, 176, 7)),
]


def sdf(kind, g, x, y):
    """Signed distance in pixels from (x, y) to the shape's edge (negative inside)."""
    if kind == "circle":
        cx, cy, r = g
        return math.hypot(x - cx, y - cy) - r
    if kind == "ellipse":
        cx, cy, rx, ry = g
        px, py = (x - cx) / rx, (y - cy) / ry
        k = math.hypot(px, py)
        grad = math.hypot(px / rx, py / ry)
        return (k - 1) * k / grad if grad > 0 else -min(rx, ry)
    if kind == "capsule":
        ax, ay, bx, by, r = g
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) - r
    if kind == "box":
        x0, y0, x1, y1, r = g
        hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
        qx = abs(x - (x0 + x1) / 2) - hx
        qy = abs(y - (y0 + y1) / 2) - hy
        outside = math.hypot(max(qx, 0), max(qy, 0))
        return outside + min(max(qx, qy), 0) - r
    raise ValueError(kind)


def svg():
    def hexcolour(c):
        return "#%02x%02x%02x" % c

    rows = []
    for kind, colour, opacity, g in SHAPES:
        paint = f'fill="{hexcolour(colour)}"'
        if opacity < 1:
            paint += f' fill-opacity="{opacity}"'
        if kind == "circle":
            rows.append(f'<circle cx="{g[0]}" cy="{g[1]}" r="{g[2]}" {paint}/>')
        elif kind == "ellipse":
            rows.append(f'<ellipse cx="{g[0]}" cy="{g[1]}" rx="{g[2]}" ry="{g[3]}" {paint}/>')
        elif kind == "box":
            x0, y0, x1, y1, r = g
            rows.append(f'<rect x="{x0}" y="{y0}" width="{x1 - x0}" height="{y1 - y0}" '
                        f'rx="{r}" {paint}/>')
        elif kind == "capsule":
            ax, ay, bx, by, r = g
            rows.append(f'<line x1="{ax}" y1="{ay}" x2="{bx}" y2="{by}" '
                        f'stroke="{hexcolour(colour)}" stroke-width="{2 * r}" '
                        f'stroke-linecap="round"/>')
    body = "\n  ".join(rows)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" '
            f'viewBox="0 0 {SIZE} {SIZE}">\n  <title>Knock &amp; Haul</title>\n  {body}\n</svg>\n')


def png():
    rows = bytearray()
    for py in range(SIZE):
        rows.append(0)  # no filter
        for px in range(SIZE):
            x, y = px + 0.5, py + 0.5
            r = g = b = a = 0.0  # premultiplied
            for kind, colour, opacity, geometry in SHAPES:
                cover = max(0.0, min(1.0, 0.5 - sdf(kind, geometry, x, y))) * opacity
                if cover == 0:
                    continue
                r = colour[0] / 255 * cover + r * (1 - cover)
                g = colour[1] / 255 * cover + g * (1 - cover)
                b = colour[2] / 255 * cover + b * (1 - cover)
                a = cover + a * (1 - cover)
            if a > 0:
                r, g, b = r / a, g / a, b / a
            rows += bytes(round(v * 255) for v in (r, g, b, a))

    def chunk(tag, data):
        return (struct.pack(">I", len(data)) + tag + data
                + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    PACKAGING.mkdir(exist_ok=True)
    (PACKAGING / "knockhaul.svg").write_text(svg())
    (PACKAGING / "knockhaul-256.png").write_bytes(png())
