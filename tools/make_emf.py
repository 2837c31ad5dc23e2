#!/usr/bin/env python3
"""Writes the vector pictures under res/emf/ as enhanced metafiles.

Usage: tools/make_emf.py [output folder, default res/emf]

Each picture is drawn in its own logical grid (for the 15-pixel menu icons a
240-unit square, 16 units to a pixel) with a geometric pen whose width scales
with the picture, so the strokes keep their weight at every size. Only the
records our metafile player reads are written: header, pens and brushes,
select/delete object, polylines, polygons and Bezier curves, ellipses, EOF.
"""
import math
import os
import struct
import sys

EMR_HEADER = 1
EMR_POLYBEZIER16 = 85
EMR_POLYGON16 = 86
EMR_POLYLINE16 = 87
EMR_EOF = 14
EMR_SELECTOBJECT = 37
EMR_CREATEPEN = 38
EMR_CREATEBRUSHINDIRECT = 39
EMR_DELETEOBJECT = 40
EMR_ELLIPSE = 42

PS_SOLID = 0
BS_SOLID = 0
EMF_SIGNATURE = 0x464D4520
# The reference device: 1 pixel = 0.01 mm, so the frame equals the bounds.
REFERENCE_PIXELS = 1000
REFERENCE_MILLIMETERS = 10


def rgb(r, g, b):
    return r | (g << 8) | (b << 16)


class Metafile:
    """Records of one picture; `save` adds the header and the end record."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.records = []
        self.handles = 0

    def _record(self, kind, payload):
        self.records.append(struct.pack("<II", kind, 8 + len(payload)) + payload)

    def _bounds(self, points):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        return struct.pack("<iiii", min(xs), min(ys), max(xs), max(ys))

    def _points16(self, kind, points):
        points = [(round(x), round(y)) for x, y in points]
        payload = self._bounds(points) + struct.pack("<I", len(points))
        payload += b"".join(struct.pack("<hh", x, y) for x, y in points)
        self._record(kind, payload)

    def pen(self, width, color):
        """Creates and selects a solid geometric pen; returns its handle index."""
        self.handles += 1
        self._record(EMR_CREATEPEN, struct.pack("<IIiiI", self.handles, PS_SOLID, round(width), 0, color))
        self._record(EMR_SELECTOBJECT, struct.pack("<I", self.handles))
        return self.handles

    def brush(self, color):
        self.handles += 1
        self._record(EMR_CREATEBRUSHINDIRECT, struct.pack("<IIII", self.handles, BS_SOLID, color, 0))
        self._record(EMR_SELECTOBJECT, struct.pack("<I", self.handles))
        return self.handles

    def delete(self, handle):
        self._record(EMR_DELETEOBJECT, struct.pack("<I", handle))

    def polyline(self, points):
        self._points16(EMR_POLYLINE16, points)

    def polygon(self, points):
        self._points16(EMR_POLYGON16, points)

    def bezier(self, start, *segments):
        """A Bezier chain: the start point, then (control, control, end) triples."""
        points = [start]
        for segment in segments:
            points.extend(segment)
        self._points16(EMR_POLYBEZIER16, points)

    def ellipse(self, left, top, right, bottom):
        self._record(EMR_ELLIPSE, struct.pack("<iiii", left, top, right, bottom))

    def save(self, path):
        self._record(EMR_EOF, struct.pack("<III", 0, 16, 20))
        header_size = 108
        body = b"".join(self.records)
        total = header_size + len(body)
        right, bottom = self.width - 1, self.height - 1
        header = struct.pack(
            "<II" + "iiii" + "iiii" + "IIIIHHIIIii" + "ii" + "IIIii",
            EMR_HEADER, header_size,
            0, 0, right, bottom,                      # bounds, device units
            0, 0, right, bottom,                      # frame, 0.01 mm
            EMF_SIGNATURE, 0x10000, total, len(self.records) + 1,
            self.handles + 1, 0, 0, 0, 0,
            REFERENCE_PIXELS, REFERENCE_PIXELS,       # device size, pixels
            REFERENCE_MILLIMETERS, REFERENCE_MILLIMETERS,
            0, 0, 0,                                  # no pixel format, no OpenGL
            REFERENCE_MILLIMETERS * 1000, REFERENCE_MILLIMETERS * 1000)
        assert len(header) == header_size
        with open(path, "wb") as out:
            out.write(header + body)


# Menu icons: 240 units square; a pixel of the 15-pixel icon is 16 units.
ICON = 240
INK = rgb(78, 78, 78)
STROKE = 19
ROW_GREY = rgb(170, 170, 170)


def heart_path(m, cx, top, scale):
    """The outline of a heart, 196 by 176 units times `scale`, top centre at (cx, top)."""
    def p(x, y):
        return (cx + x * scale, top + y * scale)
    m.bezier(p(0, 176),
             (p(-60, 130), p(-98, 94), p(-98, 54)),
             (p(-98, 22), p(-74, 0), p(-46, 0)),
             (p(-24, 0), p(-8, 14), p(0, 30)),
             (p(8, 14), p(24, 0), p(46, 0)),
             (p(74, 0), p(98, 22), p(98, 54)),
             (p(98, 94), p(60, 130), p(0, 176)))


def draw_heart():
    m = Metafile(ICON, ICON)
    pen = m.pen(STROKE, INK)
    heart_path(m, 120, 34, 1.0)
    m.delete(pen)
    return m


def draw_heart_grey():
    # Played stretched into the like column's box, 31 by 20 pixels at 96 DPI:
    # the picture has that shape, 10 units to a pixel, the heart in its middle.
    m = Metafile(310, 200)
    pen = m.pen(13, ROW_GREY)
    heart_path(m, 155, 44, 0.66)
    m.delete(pen)
    return m


def draw_download():
    m = Metafile(ICON, ICON)
    pen = m.pen(STROKE, INK)
    m.polyline([(120, 26), (120, 150)])
    m.polyline([(72, 104), (120, 152), (168, 104)])
    m.polyline([(28, 142), (28, 210), (212, 210), (212, 142)])
    m.delete(pen)
    return m


def circle(m, cx, cy, r):
    """A full circle as four Bezier quarters (drawn by the pen only)."""
    k = 0.5523 * r
    m.bezier((cx + r, cy),
             ((cx + r, cy + k), (cx + k, cy + r), (cx, cy + r)),
             ((cx - k, cy + r), (cx - r, cy + k), (cx - r, cy)),
             ((cx - r, cy - k), (cx - k, cy - r), (cx, cy - r)),
             ((cx + k, cy - r), (cx + r, cy - k), (cx + r, cy)))


def draw_clock():
    m = Metafile(ICON, ICON)
    pen = m.pen(STROKE, INK)
    circle(m, 120, 120, 96)
    m.polyline([(120, 62), (120, 126), (164, 152)])
    m.delete(pen)
    return m


def draw_cloud():
    m = Metafile(ICON, ICON)
    pen = m.pen(STROKE, INK)
    m.bezier((66, 186),
             ((38, 186), (18, 166), (18, 140)),
             ((18, 116), (36, 96), (60, 94)),
             ((64, 60), (92, 38), (124, 38)),
             ((160, 38), (188, 64), (192, 100)),
             ((210, 104), (224, 122), (224, 144)),
             ((224, 166), (206, 186), (182, 186)),
             ((144, 186), (104, 186), (66, 186)))
    m.delete(pen)
    return m


def draw_music():
    # A quaver: a filled, slightly tilted head, its stem and the flag.
    m = Metafile(ICON, ICON)
    pen = m.pen(STROKE, INK)
    brush = m.brush(INK)
    head = []
    for step in range(24):
        a = 2 * math.pi * step / 24
        x, y = 38 * math.cos(a), 28 * math.sin(a)
        tilt = -0.45
        head.append((112 + x * math.cos(tilt) - y * math.sin(tilt), 176 + x * math.sin(tilt) + y * math.cos(tilt)))
    m.polygon(head)
    m.polyline([(146, 166), (146, 30)])
    m.bezier((146, 30), ((154, 72), (206, 76), (196, 132)))
    m.delete(brush)
    m.delete(pen)
    return m


def draw_collect():
    # A five-pointed star.
    m = Metafile(ICON, ICON)
    pen = m.pen(STROKE, INK)
    cx, cy, outer, inner = 120, 130, 104, 46
    points = []
    for i in range(10):
        radius = outer if i % 2 == 0 else inner
        a = -math.pi / 2 + i * math.pi / 5
        points.append((cx + radius * math.cos(a), cy + radius * math.sin(a)))
    m.polyline(points + points[:2])
    m.delete(pen)
    return m


PICTURES = {
    "heart.emf": draw_heart,
    "heart_grey.emf": draw_heart_grey,
    "download.emf": draw_download,
    "clock.emf": draw_clock,
    "cloud.emf": draw_cloud,
    "music.emf": draw_music,
    "collect.emf": draw_collect,
}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "res", "emf")
    os.makedirs(folder, exist_ok=True)
    for name, draw in PICTURES.items():
        draw().save(os.path.join(folder, name))
        print(os.path.join(folder, name))


if __name__ == "__main__":
    main()
