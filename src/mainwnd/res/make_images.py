#!/usr/bin/env python3
"""Draws the recorder's and the player's button images (our own simple designs) as PNG files
beside this script. Run it again after changing a design; the PNGs are kept in the repository.

Recorder bitmaps are named by button and look: <NAME>U up, <NAME>D pressed, <NAME>E disabled.
Player icons and the two slider bitmaps are named by resource number."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(path, w, h, pixels):
    raw = b"".join(b"\x00" + bytes(c for px in pixels[y * w:(y + 1) * w] for c in px) for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


class Canvas:
    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [fill] * (w * h)

    def shape(self, inside, color):
        # 4x4 samples per pixel for smooth edges
        for y in range(self.h):
            for x in range(self.w):
                n = sum(inside(x + (i + 0.5) / 4, y + (j + 0.5) / 4) for i in range(4) for j in range(4))
                if n:
                    a = n / 16 * color[3] / 255
                    r, g, b, oa = self.px[y * self.w + x]
                    na = a + oa / 255 * (1 - a)
                    if na == 0:
                        continue
                    mix = [round((color[k] * a + (r, g, b)[k] * oa / 255 * (1 - a)) / na) for k in range(3)]
                    self.px[y * self.w + x] = (mix[0], mix[1], mix[2], round(na * 255))

    def rect(self, x0, y0, x1, y1, color):
        self.shape(lambda x, y: x0 <= x < x1 and y0 <= y < y1, color)

    def circle(self, cx, cy, r, color):
        self.shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, color)

    def ring(self, cx, cy, r0, r1, color, a0=0, a1=360):
        def inside(x, y):
            d = math.hypot(x - cx, y - cy)
            ang = math.degrees(math.atan2(cy - y, x - cx)) % 360
            return r0 <= d <= r1 and a0 <= ang <= a1
        self.shape(inside, color)

    def poly(self, pts, color):
        def inside(x, y):
            c = False
            j = len(pts) - 1
            for i in range(len(pts)):
                xi, yi = pts[i]
                xj, yj = pts[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    c = not c
                j = i
            return c
        self.shape(inside, color)

    def save(self, name):
        png(os.path.join(HERE, name + ".png"), self.w, self.h, self.px)


def sym_play(c, col, s):
    c.poly([(s * 0.34, s * 0.22), (s * 0.34, s * 0.78), (s * 0.78, s * 0.5)], col)


def sym_pause(c, col, s):
    c.rect(s * 0.30, s * 0.24, s * 0.44, s * 0.76, col)
    c.rect(s * 0.56, s * 0.24, s * 0.70, s * 0.76, col)


def sym_stop(c, col, s):
    c.rect(s * 0.28, s * 0.28, s * 0.72, s * 0.72, col)


def sym_record(c, col, s):
    c.circle(s * 0.5, s * 0.5, s * 0.24, col if col == GREY else (220, 30, 30, 255))


def sym_mixer(c, col, s):
    for i, h in enumerate((0.35, 0.6, 0.45)):
        x = s * (0.26 + i * 0.19)
        c.rect(x, s * 0.22, x + s * 0.06, s * 0.78, col)
        c.rect(x - s * 0.05, s * h, x + s * 0.11, s * (h + 0.1), col)


def sym_folder(c, col, s):
    c.rect(s * 0.18, s * 0.30, s * 0.45, s * 0.38, col)
    c.rect(s * 0.18, s * 0.36, s * 0.82, s * 0.74, col)


def sym_note(c, col, s):
    c.circle(s * 0.38, s * 0.68, s * 0.11, col)
    c.rect(s * 0.45, s * 0.22, s * 0.51, s * 0.68, col)
    c.poly([(s * 0.51, s * 0.22), (s * 0.74, s * 0.34), (s * 0.74, s * 0.44), (s * 0.51, s * 0.33)], col)


def sym_to_start(c, col, s):
    c.rect(s * 0.24, s * 0.26, s * 0.32, s * 0.74, col)
    c.poly([(s * 0.74, s * 0.26), (s * 0.74, s * 0.74), (s * 0.34, s * 0.5)], col)


def sym_to_end(c, col, s):
    c.poly([(s * 0.26, s * 0.26), (s * 0.26, s * 0.74), (s * 0.66, s * 0.5)], col)
    c.rect(s * 0.68, s * 0.26, s * 0.76, s * 0.74, col)


def sym_exit(c, col, s):
    c.ring(s * 0.5, s * 0.54, s * 0.20, s * 0.28, col, 0, 60)
    c.ring(s * 0.5, s * 0.54, s * 0.20, s * 0.28, col, 120, 360)
    c.rect(s * 0.46, s * 0.16, s * 0.54, s * 0.50, col)


def sym_repeat(c, col, s):
    c.ring(s * 0.5, s * 0.5, s * 0.18, s * 0.26, col, 30, 330)
    c.poly([(s * 0.66, s * 0.26), (s * 0.84, s * 0.38), (s * 0.64, s * 0.46)], col)


def sym_speaker(c, col, s):
    c.rect(s * 0.16, s * 0.38, s * 0.32, s * 0.62, col)
    c.poly([(s * 0.30, s * 0.38), (s * 0.52, s * 0.20), (s * 0.52, s * 0.80), (s * 0.30, s * 0.62)], col)
    c.ring(s * 0.52, s * 0.5, s * 0.16, s * 0.21, col, 0, 50)
    c.ring(s * 0.52, s * 0.5, s * 0.16, s * 0.21, col, 310, 360)
    c.ring(s * 0.52, s * 0.5, s * 0.28, s * 0.33, col, 0, 50)
    c.ring(s * 0.52, s * 0.5, s * 0.28, s * 0.33, col, 310, 360)


def sym_mic(c, col, s):
    c.rect(s * 0.40, s * 0.16, s * 0.60, s * 0.56, col)
    c.circle(s * 0.5, s * 0.18, s * 0.10, col)
    c.circle(s * 0.5, s * 0.55, s * 0.10, col)
    c.ring(s * 0.5, s * 0.50, s * 0.17, s * 0.22, col, 180, 360)
    c.rect(s * 0.47, s * 0.70, s * 0.53, s * 0.82, col)
    c.rect(s * 0.34, s * 0.80, s * 0.66, s * 0.86, col)


BLACK = (20, 20, 40, 255)
GREY = (150, 150, 150, 255)
FACE = (212, 208, 200, 255)
FACE_DOWN = (180, 176, 168, 255)


def recorder_button(name, sym, looks):
    s = 24
    for look in looks:
        c = Canvas(s, s, FACE_DOWN if look == "D" else FACE)
        light, dark = ((255, 255, 255, 255), (64, 64, 64, 255))
        if look == "D":
            light, dark = dark, light
        c.rect(0, 0, s, 1, light)
        c.rect(0, 0, 1, s, light)
        c.rect(0, s - 1, s, s, dark)
        c.rect(s - 1, 0, s, s, dark)
        col = GREY if look == "E" else BLACK
        sym(c, col, s)
        c.save(name + look)


def icon(number, sym, color):
    s = 32
    c = Canvas(s, s)
    sym(c, color, s)
    c.save(str(number))


def main():
    recorder_button("PLAY", sym_play, "UDE")
    recorder_button("PAUSE", sym_pause, "UDE")
    recorder_button("STOP", sym_stop, "UDE")
    recorder_button("RECORD", sym_record, "UDE")
    recorder_button("MIXER", sym_mixer, "UDE")
    recorder_button("FOLDER", sym_folder, "UD")
    recorder_button("PLAYER", sym_note, "UD")
    for number, sym in ((409, sym_speaker), (410, sym_mic)):
        c = Canvas(20, 20)
        sym(c, BLACK, 20)
        c.save(str(number))
    blue = (30, 60, 160, 255)
    icon(449, sym_play, (20, 130, 40, 255))
    icon(450, sym_folder, (200, 150, 30, 255))
    icon(451, sym_pause, blue)
    icon(452, lambda c, col, s: c.circle(s * 0.5, s * 0.5, s * 0.24, col), (210, 30, 30, 255))
    icon(453, sym_stop, blue)
    icon(454, sym_to_start, blue)
    icon(455, sym_to_end, blue)
    icon(456, sym_exit, (170, 30, 30, 255))
    icon(457, sym_repeat, blue)
    write_qrc()


def write_qrc():
    # bitmaps by name (and the two slider bitmaps), icons by number, as the buttons look them up
    names = sorted(f[:-4] for f in os.listdir(HERE) if f.endswith(".png"))
    icons = {str(n) for n in range(449, 458)}
    lines = ['<!DOCTYPE RCC><RCC version="1.0">', '<qresource prefix="/vl/res">']
    for n in names:
        kind = "icon" if n in icons else "bitmap"
        lines.append(f'  <file alias="{kind}/{n}">res/{n}.png</file>')
    lines += ["</qresource>", "</RCC>", ""]
    with open(os.path.join(HERE, "..", "WaveDialogImages.qrc"), "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
