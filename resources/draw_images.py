#!/usr/bin/env python3
"""Draws the program's images as PNG files (standard library only).

Usage: draw_images.py OUTPUT_DIR

Writes "Velmora_splash.png" (500 x 249), "Velmora_icon.png" (48 x 48) and the
status-list icons "node_error", "node_warning", "node_ok", "node_info" and
"node_debug" and the node legend's 25 state icons (battery, link, replay,
recording and fix), the connection list's "green-dot", the logging dialog's
"media-flash", the graph chooser's default-label arrow "edit-undo-5" and the
main toolbar's tools, all 32 x 32, and the plot's zoom cursor "zoom_cursor"
(128 x 128, a magnifier in black on transparent: the plot recolours it),
the sensor dialog's button images "view-refresh", "edit-undo-7-red" and
"document-save-5" (48 x 48, shown at 24 x 24) and its analog board picture
"analog" (400 x 105), the I/O dialog's port tool "bnc-port" (48 x 48, shown
at the toolbar's size), the About dialog's licence tool "licenses-copyright"
(32 x 32, a page with a seal) and the project manager's tools "document-new-7",
"document-open-8", "document-save-as-5", "edit-delete-9", "db_comit-2" and
"db_update-2" (48 x 48, shown at the toolbar's size), each a small flat
drawing made of filled shapes.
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
    # The logging dialog's page of the nodes' flash: a memory card with a bolt.
    flash = Canvas(32, 32)
    flash.fill(polygon([(7, 3), (21, 3), (26, 8), (26, 29), (7, 29)]), DARK)
    for i in range(4):
        flash.fill(rect(10 + 3.5 * i, 4, 12 + 3.5 * i, 9), (230, 190, 60, 255))
    flash.fill(polygon([(18, 11), (11, 20), (16, 20), (14, 27), (21, 17), (16, 17)]),
               (230, 190, 60, 255))
    images["media-flash"] = flash
    # The connection list's mark of a port present in the last scan.
    dot = Canvas(32, 32)
    dot.fill(circle(16, 16, 9), green)
    images["green-dot"] = dot
    return images


def clock_badge(canvas):
    """A small clock in the lower right corner: the timed variants."""
    canvas.fill(circle(24, 24, 7.5), WHITE)
    canvas.fill(ring(24, 24, 7, 5.5), DARK)
    canvas.fill(thick_line(24, 24, 24, 19.5, 1.6), DARK)
    canvas.fill(thick_line(24, 24, 27, 24, 1.6), DARK)


def chart(line_colour, hidden=False, some=False, clear=False):
    """Axes with a line over them; crossed out, half grey or with an eraser."""
    canvas = Canvas(32, 32)
    canvas.fill(rect(4, 4, 6, 28), DARK)
    canvas.fill(rect(4, 26, 28, 28), DARK)
    points = [(7, 22), (12, 14), (17, 18), (22, 8), (27, 12)]
    for i, ((x0, y0), (x1, y1)) in enumerate(zip(points, points[1:])):
        colour = GREY if some and i >= 2 else line_colour
        canvas.fill(thick_line(x0, y0, x1, y1, 2.5), colour)
    if hidden:
        canvas.fill(thick_line(5, 5, 27, 27, 3), (200, 40, 40, 255))
    if clear:
        canvas.fill(polygon([(16, 30), (22, 20), (30, 24), (24, 31)]), (230, 120, 150, 255))
    return canvas


def toolbar_icons():
    """The main toolbar's tools, 32 x 32."""
    red, blue, green = (210, 30, 30, 255), (40, 100, 200, 255), (40, 160, 60, 255)
    images = {}
    user = Canvas(32, 32)
    user.fill(circle(12, 10, 5), blue)
    user.fill(lambda x, y: circle(12, 26, 9)(x, y) and y <= 26, blue)
    user.fill(circle(22, 12, 4), GREY)
    user.fill(lambda x, y: circle(22, 26, 7.5)(x, y) and y <= 26 and x > 17, GREY)
    images["system-switch-user-3"] = user
    for name, joined in [("network-connect-3", True), ("network-disconnect-3", False)]:
        plug = Canvas(32, 32)
        gap = 0 if joined else 4
        plug.fill(rect(3, 14, 11 - gap, 18), DARK)
        plug.fill(rect(11 - gap, 9, 15 - gap, 23), green if joined else GREY)
        plug.fill(rect(17 + gap, 9, 21 + gap, 23), green if joined else GREY)
        plug.fill(rect(21 + gap, 14, 29, 18), DARK)
        images[name] = plug
    for name, timed in [("media-record-6", False), ("media-record-6-clock", True)]:
        record = Canvas(32, 32)
        record.fill(circle(15, 15, 11), red)
        if timed:
            clock_badge(record)
        images[name] = record
    for name, timed in [("media-playback-stop-8", False), ("media-playback-stop-8-clock", True)]:
        stop = Canvas(32, 32)
        stop.fill(rect(5, 5, 25, 25), DARK)
        if timed:
            clock_badge(stop)
        images[name] = stop
    pause = Canvas(32, 32)
    pause.fill(rect(8, 6, 13, 26), DARK)
    pause.fill(rect(19, 6, 24, 26), DARK)
    images["media-playback-pause-8"] = pause
    play = Canvas(32, 32)
    play.fill(polygon([(9, 5), (26, 16), (9, 27)]), DARK)
    images["media-playback-start-8"] = play
    gear = Canvas(32, 32)
    gear.fill(lambda x, y: ring(16, 16, 11, 4.5)(x, y) or
              (ring(16, 16, 14, 4.5)(x, y) and
               int((math.atan2(y - 16, x - 16) + math.pi) / (math.pi / 4)) % 2 == 0), GREY)
    images["system-run-6"] = gear
    prefs = Canvas(32, 32)
    for i, knob in enumerate([10, 20, 14]):
        y = 8 + i * 8
        prefs.fill(rect(4, y - 1, 28, y + 1), DARK)
        prefs.fill(circle(knob, y, 3), blue)
    images["preferences-system-4"] = prefs
    images["office-chart-line"] = chart(blue)
    images["office-chart-line-some"] = chart(blue, some=True)
    images["office-chart-line-hide"] = chart(GREY, hidden=True)
    images["office-chart-line-clear"] = chart(blue, clear=True)
    screen = Canvas(32, 32)
    screen.fill(lambda x, y: rect(3, 5, 29, 23)(x, y) and not rect(5, 7, 27, 21)(x, y), DARK)
    screen.fill(rect(6, 8, 15, 13), blue)
    screen.fill(rect(17, 8, 26, 13), green)
    screen.fill(rect(6, 15, 26, 20), (230, 160, 20, 255))
    screen.fill(rect(14, 23, 18, 27), DARK)
    screen.fill(rect(9, 27, 23, 29), DARK)
    images["video-display-3"] = screen
    tracker = Canvas(32, 32)
    tracker.fill(polygon([(16, 3), (28, 10), (16, 17), (4, 10)]), (120, 170, 230, 255))
    tracker.fill(polygon([(4, 10), (16, 17), (16, 30), (4, 23)]), blue)
    tracker.fill(polygon([(28, 10), (16, 17), (16, 30), (28, 23)]), (20, 60, 140, 255))
    images["tracker"] = tracker
    for name, plus in [("zoom-in", True), ("zoom-out", False)]:
        zoom = Canvas(32, 32)
        zoom.fill(ring(13, 13, 10, 7.5), DARK)
        zoom.fill(thick_line(20, 20, 28, 28, 4), DARK)
        zoom.fill(rect(8, 12, 18, 14), DARK)
        if plus:
            zoom.fill(rect(12, 8, 14, 18), DARK)
        images[name] = zoom
    for name, up in [("io-high", True), ("io-low", False)]:
        io = Canvas(32, 32)
        level_y = 8 if up else 22
        io.fill(rect(3, 22, 10, 24) if up else rect(3, 8, 10, 10), GREY)
        io.fill(rect(10, 8, 12, 24), GREY)
        io.fill(rect(12, level_y, 29, level_y + 2), green if up else red)
        images[name] = io
    leave = Canvas(32, 32)
    leave.fill(lambda x, y: rect(4, 4, 20, 28)(x, y) and not rect(6, 6, 18, 26)(x, y), DARK)
    leave.fill(thick_line(12, 16, 26, 16, 3), red)
    leave.fill(polygon([(22, 10), (30, 16), (22, 22)]), red)
    images["application-exit-4"] = leave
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


def undo_arrow():
    """A bent arrow turning back to the left: the default-label button."""
    canvas = Canvas(32, 32)
    colour = (40, 100, 200, 255)
    bend = ring(18, 18, 11, 6)
    # Three quarters of a ring: the upper half and the lower right.
    canvas.fill(lambda x, y: bend(x, y) and (y <= 18 or x >= 18), colour)
    # The head at the left end, pointing down.
    canvas.fill(polygon([(2, 17), (17, 17), (9.5, 27)]), colour)
    return canvas


def refresh_icon():
    """Two arrows chasing each other round a circle."""
    canvas = Canvas(48, 48)
    blue = (40, 110, 200, 255)

    def arc(x, y):
        dx, dy = x - 24, y - 24
        return 12 ** 2 <= dx * dx + dy * dy <= 17 ** 2 and abs(dx) > 3
    canvas.fill(arc, blue)
    canvas.fill(polygon([(21, 2), (21, 16), (31, 9)]), blue)
    canvas.fill(polygon([(27, 32), (27, 46), (17, 39)]), blue)
    return canvas


def undo_icon():
    """A red arrow bending back to the left."""
    canvas = Canvas(48, 48)
    red = (200, 40, 40, 255)

    def hook(x, y):
        dx, dy = x - 26, y - 28
        return dx >= 0 and 9 ** 2 <= dx * dx + dy * dy <= 15 ** 2
    canvas.fill(hook, red)
    canvas.fill(rect(16, 13, 26, 19), red)
    canvas.fill(polygon([(4, 16), (17, 5), (17, 27)]), red)
    canvas.fill(rect(14, 37, 26, 43), red)
    return canvas


def save_icon():
    """A floppy disk: body, shutter and label."""
    canvas = Canvas(48, 48)
    canvas.fill(polygon([(4, 4), (38, 4), (44, 10), (44, 44), (4, 44)]), (40, 70, 130, 255))
    canvas.fill(rect(12, 4, 34, 17), (200, 205, 215, 255))
    canvas.fill(rect(27, 7, 31, 15), (40, 70, 130, 255))
    canvas.fill(rect(10, 25, 38, 41), (250, 250, 250, 255))
    for y in (29, 33, 37):
        canvas.fill(rect(13, y, 35, y + 1), GREY)
    return canvas


def bnc_port():
    """A BNC socket seen from the front: the bayonet ring with its two studs,
    the insulator and the centre pin."""
    canvas = Canvas(48, 48)
    metal = (150, 155, 165, 255)
    canvas.fill(ring(24, 24, 19, 13), metal)
    canvas.fill(rect(2, 21, 7, 27), metal)
    canvas.fill(rect(41, 21, 46, 27), metal)
    canvas.fill(circle(24, 24, 13), (245, 245, 240, 255))
    canvas.fill(ring(24, 24, 13, 11), DARK)
    canvas.fill(circle(24, 24, 4), (210, 170, 60, 255))
    return canvas


def analog_board():
    """An analog input board: four input sockets along the front, the front
    ends behind them and the converter."""
    width, height = 400, 105
    canvas = Canvas(width, height)
    canvas.fill(rect(2, 8, 398, 100), (30, 110, 70, 255), samples=1)
    canvas.fill(rect(2, 8, 398, 11), (20, 80, 50, 255), samples=1)
    for i in range(4):
        cx = 55 + i * 97
        canvas.fill(ring(cx, 70, 20, 12), (190, 190, 190, 255), samples=2)
        canvas.fill(circle(cx, 70, 4), (60, 60, 60, 255), samples=2)
        canvas.fill(rect(cx - 22, 20, cx + 22, 40), DARK, samples=1)
        canvas.fill(rect(cx - 2, 40, cx + 2, 50), (210, 170, 60, 255), samples=1)
    canvas.fill(rect(180, 82, 220, 98), DARK, samples=1)
    return canvas


def licenses_icon():
    """A written page with a round seal at its foot: the licence texts."""
    canvas = Canvas(32, 32)
    canvas.fill(polygon([(6, 2), (21, 2), (26, 7), (26, 30), (6, 30)]), (90, 90, 90, 255))
    canvas.fill(polygon([(8, 4), (20, 4), (24, 8), (24, 28), (8, 28)]), WHITE)
    for y in (9, 13, 17):
        canvas.fill(rect(11, y, 21, y + 1.5), (90, 90, 90, 255), samples=2)
    canvas.fill(circle(20, 23, 5), (200, 40, 40, 255))
    canvas.fill(ring(20, 23, 3.5, 2.5), WHITE)
    return canvas


def project_sheet(canvas, fill=(250, 250, 250, 255)):
    """A sheet with a folded corner, 48 x 48: the project tools' base."""
    outline = polygon([(9, 3), (30, 3), (40, 13), (40, 45), (9, 45)])
    inner = polygon([(11, 5), (29, 5), (38, 14), (38, 43), (11, 43)])
    canvas.fill(outline, DARK)
    canvas.fill(inner, fill)
    canvas.fill(polygon([(29, 5), (38, 14), (29, 14)]), (200, 200, 200, 255))


def project_icons():
    """The project manager's tools, 48 x 48: new, open, save as, delete,
    import into and export from the project store."""
    green, blue, red = (40, 160, 60, 255), (40, 100, 200, 255), (210, 40, 40, 255)
    images = {}
    new = Canvas(48, 48)
    project_sheet(new)
    new.fill(rect(30, 30, 46, 34), green)
    new.fill(rect(36, 24, 40, 40), green)
    images["document-new-7"] = new

    folder = Canvas(48, 48)
    folder.fill(polygon([(3, 10), (17, 10), (21, 15), (42, 15), (42, 42), (3, 42)]),
                (190, 140, 40, 255))
    folder.fill(polygon([(9, 22), (46, 22), (40, 42), (3, 42)]), (235, 190, 80, 255))
    images["document-open-8"] = folder

    save_as = save_icon()
    save_as.fill(thick_line(22, 40, 42, 20, 5), (230, 170, 40, 255))
    save_as.fill(polygon([(18, 44), (20, 37), (25, 42)]), DARK)
    images["document-save-as-5"] = save_as

    delete = Canvas(48, 48)
    delete.fill(rect(10, 8, 38, 12), red)
    delete.fill(rect(19, 4, 29, 8), red)
    delete.fill(polygon([(12, 14), (36, 14), (33, 45), (15, 45)]), red)
    for x in (18, 23.5, 29):
        delete.fill(rect(x, 18, x + 1.5, 41), WHITE)
    images["edit-delete-9"] = delete

    for name, inward in [("db_comit-2", True), ("db_update-2", False)]:
        store = Canvas(48, 48)
        store.fill(rect(6, 14, 30, 40), blue)
        store.fill(lambda x, y: (x - 18) ** 2 / 144 + (y - 40) ** 2 / 16 <= 1, blue)
        store.fill(lambda x, y: (x - 18) ** 2 / 144 + (y - 14) ** 2 / 16 <= 1,
                   (120, 170, 230, 255))
        arrow = green if inward else (230, 140, 30, 255)
        if inward:
            store.fill(rect(32, 24, 46, 30), arrow)
            store.fill(polygon([(34, 17), (34, 37), (24, 27)]), arrow)
        else:
            store.fill(rect(30, 24, 38, 30), arrow)
            store.fill(polygon([(38, 17), (38, 37), (47, 27)]), arrow)
        images[name] = store
    return images


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    images = dict(node_icons())
    images.update(legend_icons())
    images.update(toolbar_icons())
    images.update(project_icons())
    images["Velmora_icon"] = program_icon()
    images["Velmora_splash"] = splash()
    images["zoom_cursor"] = zoom_cursor()
    images["edit-undo-5"] = undo_arrow()
    images["view-refresh"] = refresh_icon()
    images["edit-undo-7-red"] = undo_icon()
    images["document-save-5"] = save_icon()
    images["analog"] = analog_board()
    images["bnc-port"] = bnc_port()
    images["licenses-copyright"] = licenses_icon()
    for name, canvas in images.items():
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(canvas.png())


if __name__ == "__main__":
    main()
