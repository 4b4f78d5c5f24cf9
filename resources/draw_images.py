#!/usr/bin/env python3
"""Draws the program's images as PNG files (standard library only).

Usage: draw_images.py OUTPUT_DIR

Writes "Velmora_splash.png" (500 x 249), "Velmora_icon.png" (48 x 48) and the
status-list icons "node_error", "node_warning", "node_ok", "node_info" and
"node_debug" and the node legend's 25 state icons (battery, link, replay,
recording and fix) and the connection list's "green-dot", all 32 x 32, and the plot's zoom cursor "zoom_cursor"
(128 x 128, a magnifier in black on transparent: the plot recolours it),
the sensor dialogs' analog front end "analog" (400 x 105),
each a small flat drawing made of filled shapes.
"""
import math
import os
import struct
import sys
import zlib


class Canvas:
    def __init__(self, width, height, background=(0, 0, 0, 0)):
        self.width = width
        self.height = height
        self.pixels = [list(background) for _ in range(width * height)]

    def blend(self, x, y, colour, coverage=1.0):
        if not (0 <= x < self.width and 0 <= y < self.height) or coverage <= 0:
            return
        r, g, b, a = colour
        alpha = a / 255.0 * min(coverage, 1.0)
        dst = self.pixels[y * self.width + x]
        dst_alpha = dst[3] / 255.0
        out_alpha = alpha + dst_alpha * (1 - alpha)
        if out_alpha <= 0:
            return
        for i, c in enumerate((r, g, b)):
            dst[i] = round((c * alpha + dst[i] * dst_alpha * (1 - alpha)) / out_alpha)
        dst[3] = round(out_alpha * 255)

    def fill(self, inside, colour, samples=4):
        """Fills the points where inside(x, y) holds, with edge smoothing."""
        step = 1.0 / samples
        for y in range(self.height):
            for x in range(self.width):
                hits = 0
                for sy in range(samples):
                    for sx in range(samples):
                        if inside(x + (sx + 0.5) * step, y + (sy + 0.5) * step):
                            hits += 1
                if hits:
                    self.blend(x, y, colour, hits / (samples * samples))

    def png(self):
        rows = b"".join(
            b"\x00" + bytes(v for p in self.pixels[y * self.width:(y + 1) * self.width] for v in p)
            for y in range(self.height))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r_outer, r_inner):
    return lambda x, y: r_inner ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r_outer ** 2


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def thick_line(x0, y0, x1, y1, width):
    length = math.hypot(x1 - x0, y1 - y0)
    ux, uy = (x1 - x0) / length, (y1 - y0) / length

    def inside(x, y):
        t = (x - x0) * ux + (y - y0) * uy
        t = max(0.0, min(length, t))
        px, py = x0 + t * ux, y0 + t * uy
        return (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2
    return inside


WHITE = (255, 255, 255, 255)
TEAL = (0, 128, 128, 255)


def status_icon(colour, symbol):
    canvas = Canvas(32, 32)
    canvas.fill(circle(16, 16, 15), colour)
    for shape in symbol:
        canvas.fill(shape, WHITE)
    return canvas


def node_icons():
    return {
        "node_error": status_icon((200, 40, 40, 255), [thick_line(10, 10, 22, 22, 4),
                                                      thick_line(22, 10, 10, 22, 4)]),
        "node_warning": status_icon((230, 160, 20, 255), [thick_line(16, 7, 16, 19, 4),
                                                          circle(16, 25, 2.5)]),
        "node_ok": status_icon((40, 160, 60, 255), [thick_line(9, 17, 14, 22, 4),
                                                    thick_line(14, 22, 23, 10, 4)]),
        "node_info": status_icon((40, 100, 200, 255), [circle(16, 8, 2.5),
                                                       thick_line(16, 13, 16, 25, 4)]),
        "node_debug": status_icon((120, 120, 120, 255), [ring(16, 16, 9, 5),
                                                         thick_line(16, 3, 16, 29, 2)]),
    }


GREY = (110, 110, 110, 255)
DARK = (50, 50, 50, 255)


def battery(level, colour, charging):
    """A horizontal battery, filled to level (0-1), with a bolt when charging."""
    canvas = Canvas(32, 32)
    canvas.fill(lambda x, y: rect(3, 9, 27, 23)(x, y) and not rect(5, 11, 25, 21)(x, y), DARK)
    canvas.fill(rect(27, 13, 30, 19), DARK)
    if level > 0:
        canvas.fill(rect(6, 12, 6 + 18 * level, 20), colour)
    if charging:
        canvas.fill(polygon([(17, 5), (10, 17), (15, 17), (13, 27), (21, 14), (16, 14)]),
                    (250, 210, 30, 255))
    return canvas


def wireless(bars, colour, crossed=False):
    """A signal fan of four arcs, the first bars of them in colour."""
    canvas = Canvas(32, 32)
    canvas.fill(circle(16, 26, 2.5), colour if bars > 0 else GREY)
    for i in range(4):
        r = 7 + i * 5.5

        def arc(x, y, r=r):
            dx, dy = x - 16, y - 26
            return dy < 0 and abs(dx) <= -dy and (r - 2) ** 2 <= dx * dx + dy * dy <= r * r
        canvas.fill(arc, colour if i < bars else (190, 190, 190, 255))
    if crossed:
        canvas.fill(thick_line(6, 6, 26, 26, 3), (200, 40, 40, 255))
        canvas.fill(thick_line(26, 6, 6, 26, 3), (200, 40, 40, 255))
    return canvas


def page(lines_colour, marks):
    """A sheet with a folded corner and marks drawn over it."""
    canvas = Canvas(32, 32)
    canvas.fill(polygon([(6, 2), (20, 2), (26, 8), (26, 30), (6, 30)]), (245, 245, 245, 255))
    canvas.fill(lambda x, y: polygon([(6, 2), (20, 2), (26, 8), (26, 30), (6, 30)])(x, y) and
                not polygon([(7.5, 3.5), (19.5, 3.5), (24.5, 8.5), (24.5, 28.5), (7.5, 28.5)])(x, y),
                DARK)
    for shape in marks:
        canvas.fill(shape, lines_colour)
    return canvas


def legend_icons():
    green, amber, red = (40, 160, 60, 255), (230, 160, 20, 255), (200, 40, 40, 255)
    images = {}
    levels = [("low-3-v2", "low", 0.1, red), ("caution-3-v2", "caution", 0.25, amber),
              ("040-2", "040-2", 0.4, green), ("060-2", "060-2", 0.6, green),
              ("080-2", "080-2", 0.8, green), ("100-2", None, 1.0, green)]
    for plain, charging, level, colour in levels:
        images["battery-" + plain] = battery(level, colour, False)
        images["battery-charging" + ("-" + charging if charging else "")] = battery(level, colour,
                                                                                  True)
    images["network-wireless-disconnected"] = wireless(0, GREY, crossed=True)
    for bars, name in enumerate(["none", "low", "medium", "high", "full"]):
        images["network-wireless-" + name] = wireless(bars, (40, 100, 200, 255))
    bt = Canvas(32, 32)
    bt.fill(circle(16, 16, 15), (30, 90, 200, 255))
    for shape in [thick_line(14, 5, 14, 27, 2.5), thick_line(14, 5, 21, 11, 2.5),
                  thick_line(21, 11, 9, 21, 2.5), thick_line(14, 27, 21, 21, 2.5),
                  thick_line(21, 21, 9, 11, 2.5)]:
        bt.fill(shape, WHITE)
    images["bluetooth"] = bt
    usb = Canvas(32, 32)
    for shape in [thick_line(16, 4, 16, 28, 3), thick_line(16, 20, 8, 13, 2.5),
                  thick_line(16, 17, 24, 11, 2.5), circle(16, 27, 3.5), circle(8, 12, 2.5),
                  rect(22, 8, 26, 12), polygon([(16, 1), (12, 7), (20, 7)])]:
        usb.fill(shape, DARK)
    images["usb"] = usb
    images["text-csv"] = page((40, 130, 60, 255), [rect(9, 9 + 5 * i, 23, 10 + 5 * i)
                                                   for i in range(4)] +
                              [rect(15, 9, 16, 26)])
    images["text-x-hex"] = page((40, 100, 200, 255), [ring(12, 12, 3, 1.5), ring(12, 21, 3, 1.5),
                                                      thick_line(17, 9, 22, 15, 1.8),
                                                      thick_line(22, 9, 17, 15, 1.8),
                                                      thick_line(17, 18, 22, 24, 1.8),
                                                      thick_line(22, 18, 17, 24, 1.8)])
    record = Canvas(32, 32)
    record.fill(circle(16, 16, 12), (210, 30, 30, 255))
    images["media-record"] = record
    for name, colour in [("gps-no-fix", GREY), ("gps-fix", green)]:
        gps = Canvas(32, 32)
        gps.fill(ring(16, 16, 11, 8), colour)
        for shape in [rect(15, 1, 17, 8), rect(15, 24, 17, 31), rect(1, 15, 8, 17),
                      rect(24, 15, 31, 17)]:
            gps.fill(shape, colour)
        if name == "gps-fix":
            gps.fill(circle(16, 16, 4), colour)
        images[name] = gps
    # The connection list's mark of a port present in the last scan.
    dot = Canvas(32, 32)
    dot.fill(circle(16, 16, 9), green)
    images["green-dot"] = dot
    return images


def program_icon(size=48):
    canvas = Canvas(size, size)
    s = size / 48.0
    canvas.fill(circle(24 * s, 24 * s, 23 * s), TEAL)
    # A "V" of two strokes.
    canvas.fill(thick_line(12 * s, 12 * s, 24 * s, 36 * s, 6 * s), WHITE)
    canvas.fill(thick_line(24 * s, 36 * s, 36 * s, 12 * s, 6 * s), WHITE)
    return canvas


def splash():
    width, height = 500, 249
    canvas = Canvas(width, height, (250, 250, 250, 255))
    canvas.fill(rect(0, 0, width, 60), TEAL, samples=1)
    # A measured wave across the lower half.
    def wave(x):
        return 170 + 40 * math.sin(x / 35.0) * math.exp(-x / 600.0)
    canvas.fill(lambda x, y: wave(x) <= y <= wave(x) + 6, (0, 96, 96, 255), samples=2)
    # The program icon on the banner.
    icon = program_icon(48)
    for y in range(48):
        for x in range(48):
            p = icon.pixels[y * 48 + x]
            canvas.blend(20 + x, 6 + y, (p[0], p[1], p[2], 255), p[3] / 255.0)
    return canvas


def zoom_cursor():
    canvas = Canvas(128, 128)
    # The lens is centred a little beyond the hot spot at a quarter of the
    # size, so the spot falls inside the glass.
    canvas.fill(ring(44, 44, 38, 28), (0, 0, 0, 255))
    canvas.fill(thick_line(72, 72, 118, 118, 16), (0, 0, 0, 255))
    return canvas


def analog():
    """A sensor, the amplifier with its feedback and the converter, left to right."""
    canvas = Canvas(400, 105, (255, 255, 255, 255))
    grey = (70, 70, 70, 255)
    # Sensor: a ring with a wave inside.
    canvas.fill(ring(45, 55, 26, 22), grey)
    canvas.fill(lambda x, y: abs(y - (55 + 9 * math.sin((x - 30) / 5.0))) < 1.6 and 29 <= x <= 61,
                TEAL, samples=2)
    # Wires to the amplifier and on to the converter.
    canvas.fill(rect(71, 53, 150, 57), grey, samples=1)
    canvas.fill(rect(232, 53, 290, 57), grey, samples=1)
    # The amplifier, a triangle, with its feedback loop above.
    canvas.fill(polygon([(150, 20), (150, 90), (232, 55)]), TEAL)
    canvas.fill(polygon([(156, 31), (156, 79), (220, 55)]), (255, 255, 255, 255))
    canvas.fill(rect(128, 8, 132, 55), grey, samples=1)
    canvas.fill(rect(128, 8, 262, 12), grey, samples=1)
    canvas.fill(rect(258, 8, 262, 55), grey, samples=1)
    canvas.fill(rect(178, 2, 212, 18), TEAL, samples=1)
    # The converter: a box with a step line.
    canvas.fill(rect(290, 25, 380, 85), grey, samples=1)
    canvas.fill(rect(294, 29, 376, 81), (255, 255, 255, 255), samples=1)
    for step in range(5):
        x0 = 302 + 14 * step
        y = 72 - 9 * step
        canvas.fill(rect(x0, y, x0 + 15, y + 3), TEAL, samples=1)
    return canvas


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    images = dict(node_icons())
    images.update(legend_icons())
    images["Velmora_icon"] = program_icon()
    images["Velmora_splash"] = splash()
    images["zoom_cursor"] = zoom_cursor()
    images["analog"] = analog()
    for name, canvas in images.items():
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(canvas.png())


if __name__ == "__main__":
    main()
