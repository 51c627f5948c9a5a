#!/usr/bin/env python3
"""Draws the program's icons (resources/data) with nothing but the standard library.

Run it again after changing a shape; the output files are committed.
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(__file__), "..", "resources", "data")
SS = 4  # supersampling per axis


def canvas(n):
    return [[(0.0, 0.0, 0.0, 0.0) for _ in range(n)] for _ in range(n)]


def render(n, shapes):
    """shapes: list of (inside(x, y) -> bool, (r, g, b)) painted in order."""
    img = canvas(n)
    for py in range(n):
        for px in range(n):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    x = (px + (sx + 0.5) / SS) / n
                    y = (py + (sy + 0.5) / SS) / n
                    col = None
                    for inside, rgb in shapes:
                        if inside(x, y):
                            col = rgb
                    if col is not None:
                        acc[0] += col[0]
                        acc[1] += col[1]
                        acc[2] += col[2]
                        acc[3] += 1.0
            cover = acc[3] / (SS * SS)
            if acc[3] > 0:
                img[py][px] = (acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3], cover)
    return img


def png_bytes(img):
    n = len(img)
    raw = b"".join(
        b"\x00" + bytes(
            v for (r, g, b, a) in row for v in (int(r), int(g), int(b), int(round(a * 255)))
        )
        for row in img
    )

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico_bytes(img):
    """A classic ICO with one 32-bit BGRA bitmap entry and its AND mask."""
    n = len(img)
    xor = b"".join(
        bytes(v for (r, g, b, a) in row for v in (int(b), int(g), int(r), int(round(a * 255))))
        for row in reversed(img)
    )
    mask_row = ((n + 31) // 32) * 4
    andmask = b"\x00" * (mask_row * n)
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, len(xor) + len(andmask), 0, 0, 0, 0)
    data = header + xor + andmask
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(data), 22) + data


def ring(cx, cy, r0, r1, a0=None, a1=None):
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if not (r0 <= d <= r1):
            return False
        if a0 is None:
            return True
        ang = math.degrees(math.atan2(-(y - cy), x - cx)) % 360
        if a0 <= a1:
            return a0 <= ang <= a1
        return ang >= a0 or ang <= a1
    return inside


def disc(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) <= r


def triangle(p, q, s):
    def sign(a, b, c):
        return (a[0] - c[0]) * (b[1] - c[1]) - (b[0] - c[0]) * (a[1] - c[1])

    def inside(x, y):
        pt = (x, y)
        d1, d2, d3 = sign(pt, p, q), sign(pt, q, s), sign(pt, s, p)
        neg = d1 < 0 or d2 < 0 or d3 < 0
        pos = d1 > 0 or d2 > 0 or d3 > 0
        return not (neg and pos)
    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def arrow_icon(clockwise):
    blue = (30, 90, 200)
    # An open ring with an arrow head at the end of the arc.
    shapes = [(ring(0.5, 0.5, 0.26, 0.38, 110, 70), blue)]
    # The arc runs round the bottom between the gap's edges at 70 and 110
    # degrees (angles grow anticlockwise on screen). Its head sits where the
    # motion ends and points on into the gap: clockwise motion ends at 110
    # (top left), anticlockwise at 70 (top right).
    ang = math.radians(110 if clockwise else 70)
    cx, cy = 0.5 + 0.32 * math.cos(ang), 0.5 - 0.32 * math.sin(ang)
    tx, ty = math.sin(ang), math.cos(ang)  # tangent pointing clockwise on screen (y down)
    if not clockwise:
        tx, ty = -tx, -ty
    nx, ny = math.cos(ang), -math.sin(ang)
    tip = (cx + 0.2 * tx, cy + 0.2 * ty)
    a = (cx + 0.2 * nx, cy + 0.2 * ny)
    b = (cx - 0.2 * nx, cy - 0.2 * ny)
    shapes.append((triangle(tip, a, b), blue))
    return shapes


def question_icon():
    grey = (110, 110, 110)
    return [
        (ring(0.5, 0.34, 0.12, 0.22, 300, 200), grey),
        (rect(0.44, 0.5, 0.56, 0.68), grey),
        (disc(0.5, 0.82, 0.07), grey),
    ]


def shoot_icon():
    green = (40, 150, 60)
    brown = (120, 80, 40)
    return [
        (rect(0.0, 0.84, 1.0, 1.0), brown),
        (rect(0.46, 0.35, 0.54, 0.86), green),
        (ring(0.22, 0.52, 0.18, 0.28, 300, 30), green),
        (ring(0.78, 0.38, 0.18, 0.28, 150, 240), green),
        (disc(0.5, 0.27, 0.11), (230, 40, 40)),
    ]


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, shapes in (("cw.png", arrow_icon(True)), ("ccw.png", arrow_icon(False)),
                         ("unknown.png", question_icon())):
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(png_bytes(render(32, shapes)))
    with open(os.path.join(OUT, "small_icon.ico"), "wb") as f:
        f.write(ico_bytes(render(32, shoot_icon())))
    with open(os.path.join(OUT, "helvora.png"), "wb") as f:
        f.write(png_bytes(render(128, shoot_icon())))


if __name__ == "__main__":
    main()
