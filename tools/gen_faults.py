#!/usr/bin/env python3
"""Write the fault tables FAULT1A..FAULT1D as C++ sources from USGS fault sections.

Usage:
  python3 tools/gen_faults.py ../shared/data/faults/ca_faults_nshm23.txt viewer/layers

The input is the NSHM 2023 fault-section file: one trace per line, TAB
separated, with the display class (from the preferred geologic slip rate) in
column 2 and "lon lat lon lat ..." in column 18; the historic-rupture file
(RUPTURES) is read from the same folder. The tool writes fault1a.cpp to
fault1d.cpp into the output folder and prints its report to stdout, the
coverage of fault_coverage.py included.

Colours come from the class: 4 red for 5 mm/yr or more, 2 green for 1 to
5 mm/yr, 13 light magenta for slower faults, and 6 brown for the slower
faults inside the northern Sierra box (FOOTHILLS_BOX). The few rows that keep
a fixed colour against that rule are marked in PLAN and listed in the report.

PLAN below gives each colour block its lines: fixed lines (the map's given
rows, and lines that meet others at given points) with their traces, and
free lines, slots(k, ...), of k segments whose traces the tool chooses
(choose_free_lines, by the worth of fault_choice.py). Each trace is cut to
its table's extents and given the vertices that bring the most of it within
2 km of the line; where it has too few vertices its longest segments are
halved, which adds no shape. Fixed points are forced in; the report gives how
far each one lies from its trace.
Any broken invariant ends the tool with status 1 and writes nothing.
"""

import math
import os
import sys

import fault_choice
import fault_coverage
from map_tables import (KM_PER_DEG, SourceError, cpp_row, cpp_source, distance_km, point_pairs,
                        point_text, round3, short_decimal, tab_records)

MIN_SEGMENT = 0.015  # degrees; FAULT1B 131 (0.014) stays the shortest segment

TABLES = ["FAULT1A", "FAULT1B", "FAULT1C", "FAULT1D"]
OPERATIONS = {"FAULT1A": "FaultLines1A", "FAULT1B": "FaultLines1B",
              "FAULT1C": "FaultLines1C", "FAULT1D": "FaultLines1D"}

# Colour blocks in table order: (colour, segments).
BLOCKS = {
    "FAULT1A": [(4, 25), (2, 6), (13, 19), (2, 67), (4, 7), (2, 7), (13, 20)],
    "FAULT1B": [(13, 24), (2, 8), (4, 21), (2, 2), (4, 12), (13, 32), (2, 1), (4, 7),
                (13, 11), (2, 9), (4, 23), (2, 7), (13, 12), (2, 13)],
    "FAULT1C": [(2, 16), (4, 8), (13, 131)],
    "FAULT1D": [(13, 20), (2, 28), (4, 19), (2, 21), (6, 52), (13, 19), (2, 7)],
}

# Extents: longitude from, to; latitude from, to.
EXTENTS = {
    "FAULT1A": (-123.811, -115.703, 33.339, 39.123),
    "FAULT1B": (-120.973, -115.271, 32.568, 35.696),
    "FAULT1C": (-124.217, -116.217, 35.136, 41.055),
    "FAULT1D": (-124.433, -117.163, 32.487, 42.0),
}

POLYLINES = {"FAULT1A": 36, "FAULT1B": 81, "FAULT1C": 59, "FAULT1D": 61}
# Polylines of 1, 2 and 3 segments, of 10 or more, and the longest.
POLYLINE_LENGTHS = {1: 104, 2: 47, 3: 26, "10+": 7, "longest": 25}
# Distinct end points by how many segments end there, and how many of them
# are shared by segments of different colours.
END_POINTS = {1: 453, 2: 413, 3: 7, 4: 2}
MIXED_POINTS = 4

# The only block in colour 6 and the box it fills.
FOOTHILLS_BOX = (-121.507, -119.946, 37.305, 40.116)
FOOTHILLS_ROWS = ("FAULT1D", 89, [8, 9, 8, 14, 9, 4])  # first row, polylines

# The San Andreas, first and longest line: its first five and last three points.
SAN_ANDREAS_HEAD = [(-123.811, 39.123), (-123.352, 38.663), (-123.028, 38.339),
                    (-122.888, 38.136), (-122.595, 37.805)]
SAN_ANDREAS_TAIL = [(-116.231, 33.811), (-116.0, 33.582), (-115.703, 33.339)]
# FAULT1A 151 and FAULT1B 1 to 3, colour 13.
ELSINORE = [(-117.676, 33.86), (-117.541, 33.784), (-117.379, 33.676), (-117.271, 33.595),
            (-117.028, 33.352)]
# FAULT1B 182 and FAULT1C 1 and 2, colour 2.
OCEANIC = [(-120.622, 35.298), (-120.811, 35.433), (-120.973, 35.568), (-121.163, 35.676)]
# FAULT1B 131, colour 4.
GARLOCK_STEP = [(-118.0, 35.271), (-118.0, 35.285)]
# Shared by segments of colours 4, 13 and 2, the colour-2 one drawn last.
YUCCA = (-116.406, 34.136)

# The fixed points, as the lines they draw.
FIXED_POINTS = [SAN_ANDREAS_HEAD, SAN_ANDREAS_TAIL, ELSINORE, OCEANIC, GARLOCK_STEP]

# Where one fault ends on another: a vertex of both lines.
GARLOCK_SAN_ANDREAS = (-118.921, 34.812)  # Garlock (west) on the San Andreas
GARLOCK_EAST = (-116.879, 35.598)  # Garlock centre and east, Owl Lake, Panamint Valley
HAYWARD_CALAVERAS = (-121.658, 37.234)
BRAWLEY_IMPERIAL = (-115.5, 32.836)
PITAS_SAN_CAYETANO = (-119.008, 34.422)
LOS_OSOS_OCEANIC = (-120.457, 35.121)
LITTLE_LAKE_SIERRA = (-117.912, 35.934)
SAN_GREGORIO = (-122.176, 36.859)  # south (green) on north (red)
LANDERS = (-116.454, 34.308)  # Kickapoo on Johnson Valley, the 1992 rupture

RUPTURES = "ca_hist_ruptures_nshm23.txt"  # read from the traces' folder
CLASS_COLOUR = {1: 4, 2: 2, 3: 13, 4: 13}
COLOUR_NAMES = {4: "red", 2: "green", 13: "light magenta", 6: "brown"}


class ToolError(Exception):
    pass


# ---------------------------------------------------------------- the source


class Trace:
    def __init__(self, fields):
        self.fault_id = fields[0]
        self.cls = int(fields[1])
        self.slip = float(fields[3])
        self.name = fields[15]
        self.ruptures = []  # historic rupture traces on this section
        self.points = point_pairs(fields[17])
        if len(self.points) != int(fields[16]) or len(self.points) < 2:
            raise ToolError(f"{self.name}: vertex count does not match")


def read_traces(path):
    traces = {}
    for fields in tab_records(path):
        t = Trace(fields)
        if t.name in traces:
            raise ToolError(f"two traces named {t.name}")
        traces[t.name] = t
    return traces


def read_ruptures(path, traces):
    """Hangs each historic rupture trace on its section."""
    by_id = {t.fault_id: t for t in traces.values()}
    for fields in tab_records(path):
        if fields[1] not in by_id:
            raise ToolError(f"rupture of {fields[0]} on unknown section {fields[1]}")
        by_id[fields[1]].ruptures.append(point_pairs(fields[6]))


def in_box(p, box):
    return box[0] <= p[0] <= box[1] and box[2] <= p[1] <= box[3]


def mapped_colour(trace, points):
    colour = CLASS_COLOUR[trace.cls]
    if colour == 13 and all(in_box(p, FOOTHILLS_BOX) for p in points):
        return 6
    return colour


# ---------------------------------------------------------------- geometry


def deg(p, q):
    """Degrees between two points as the tables store them, longitude not
    shrunk: what MIN_SEGMENT measures."""
    return math.hypot(p[0] - q[0], p[1] - q[1])


def rnd(p):
    return (round3(p[0]), round3(p[1]))


def dedupe(points):
    out = [points[0]]
    for p in points[1:]:
        if p != out[-1]:
            out.append(p)
    return out


def project(p, points):
    """Nearest place on the line to p: (segment index, parameter, point)."""
    best = None
    for i, (a, b) in enumerate(zip(points, points[1:])):
        c = math.cos(math.radians((a[1] + b[1]) / 2))
        ax, ay, bx, by, px, py = a[0] * c, a[1], b[0] * c, b[1], p[0] * c, p[1]
        dx, dy = bx - ax, by - ay
        len2 = dx * dx + dy * dy
        t = 0.0 if len2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / len2))
        q = (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)
        d = distance_km(p, q)
        if best is None or d < best[3]:
            best = (i, t, q, d)
    return best


def sub_line(points, frm, to, log, what):
    """The stretch of the line from the place nearest frm to the place nearest
    to, its ends moved onto frm and to (None: the line's own end)."""
    i1, t1 = 0, 0.0
    i2, t2 = len(points) - 2, 1.0
    if frm is not None:
        i1, t1, _, d = project(frm, points)
        if not isinstance(frm, Near):
            log.snap(what, "start", frm, d)
    if to is not None:
        i2, t2, _, d = project(to, points)
        if not isinstance(to, Near):
            log.snap(what, "end", to, d)
    if (i1, t1) >= (i2, t2):
        raise ToolError(f"{what}: cut points in the wrong order")
    a, b = points[i1], points[i1 + 1]
    start = (a[0] + (b[0] - a[0]) * t1, a[1] + (b[1] - a[1]) * t1)
    if frm is not None and not isinstance(frm, Near):
        start = frm
    a, b = points[i2], points[i2 + 1]
    end = (a[0] + (b[0] - a[0]) * t2, a[1] + (b[1] - a[1]) * t2)
    if to is not None and not isinstance(to, Near):
        end = to
    line = dedupe([start] + points[i1 + 1:i2 + 1] + [end])
    # An end moved onto a point off the trace takes the shorter way there: the
    # vertex next to it goes if the line would turn back sharply at it.
    if frm is not None and not isinstance(frm, Near):
        while len(line) > 2 and sharp(line[0], line[1], line[2]):
            del line[1]
    if to is not None and not isinstance(to, Near):
        while len(line) > 2 and sharp(line[-1], line[-2], line[-3]):
            del line[-2]
    return line


def sharp(a, b, c):
    """True if the line a-b-c turns by more than a right angle at b."""
    return (a[0] - b[0]) * (c[0] - b[0]) + (a[1] - b[1]) * (c[1] - b[1]) > 0


def clip_segment(a, b, box):
    """Liang-Barsky: the parameters (t0, t1) of a..b inside box, or None."""
    t0, t1 = 0.0, 1.0
    dx, dy = b[0] - a[0], b[1] - a[1]
    for p, q in ((-dx, a[0] - box[0]), (dx, box[1] - a[0]), (-dy, a[1] - box[2]),
                 (dy, box[3] - a[1])):
        if p == 0:
            if q < 0:
                return None
        else:
            r = q / p
            if p < 0:
                t0 = max(t0, r)
            else:
                t1 = min(t1, r)
    return (t0, t1) if t0 <= t1 else None


def on_edge(a, b, t, box):
    """The point at t on a..b, exactly on the box edge it crosses there."""
    x, y = a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t
    for edge, k in ((box[0], 0), (box[1], 0), (box[2], 1), (box[3], 1)):
        if abs((x, y)[k] - edge) < 1e-9:
            return (edge, y) if k == 0 else (x, edge)
    return (x, y)


def clip(points, box):
    """The longest stretch of the line inside box, or []."""
    pieces, current = [], []
    for a, b in zip(points, points[1:]):
        r = clip_segment(a, b, box)
        if r is None:
            if current:
                pieces.append(current)
                current = []
            continue
        t0, t1 = r
        p = a if t0 == 0 else on_edge(a, b, t0, box)
        q = b if t1 == 1 else on_edge(a, b, t1, box)
        if current and current[-1] != p:
            pieces.append(current)
            current = []
        if not current:
            current = [p]
        current.append(q)
        if t1 < 1:
            pieces.append(current)
            current = []
    if current:
        pieces.append(current)
    pieces = [dedupe(s) for s in pieces]
    pieces = [s for s in pieces if len(s) >= 2]
    if not pieces:
        return []
    return max(pieces, key=lambda s: sum(distance_km(a, b) for a, b in zip(s, s[1:])))


def chord_distance(p, a, b):
    c = math.cos(math.radians((a[1] + b[1]) / 2))
    ax, ay, bx, by, px, py = a[0] * c, a[1], b[0] * c, b[1], p[0] * c, p[1]
    dx, dy = bx - ax, by - ay
    len2 = dx * dx + dy * dy
    if len2 == 0:
        return math.hypot(px - ax, py - ay)
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / len2))
    return math.hypot(px - ax - t * dx, py - ay - t * dy) * KM_PER_DEG


def simplify(points, fixed, k, what, log, worth):
    """k segments through the ends and the fixed vertex indices: the vertices
    that bring the most of the trace within reach (worth: the samples that
    measure it, fault_choice.worth). Chords shorter than MIN_SEGMENT are never
    chosen: only FAULT1B 131 may be as short as the Garlock step."""
    keep = sorted({0, len(points) - 1} | set(fixed))
    if len(keep) - 1 > k:
        raise ToolError(f"{what}: {len(keep) - 1} fixed segments, more than {k}")
    options = fault_choice.best_vertices(points, k, fixed, worth)
    if options:
        keep = options[max(options)][1]
    line = [points[i] for i in keep]
    dropped = max((chord_distance(points[i], points[a], points[b])
                   for a, b in zip(keep, keep[1:]) for i in range(a + 1, b)), default=0.0)
    splits = 0
    while len(line) - 1 < k:
        i = max(range(len(line) - 1), key=lambda j: (distance_km(line[j], line[j + 1]), -j))
        m = rnd(((line[i][0] + line[i + 1][0]) / 2, (line[i][1] + line[i + 1][1]) / 2))
        if min(deg(m, line[i]), deg(m, line[i + 1])) < MIN_SEGMENT:
            raise ToolError(f"{what}: segment too short to halve")
        line.insert(i + 1, m)
        splits += 1
    log.shape(what, len(points), k, dropped, splits)
    return line


# ---------------------------------------------------------------- the plan


class Near(tuple):
    """A cut at the place of the trace nearest a point, which stays on the trace."""


class T:
    """A piece of one trace, or of sections joined end to end (a tuple of names),
    cut at frm and to, with vertices forced through given points."""

    def __init__(self, source, k, frm=None, to=None, through=(), clip=True):
        self.sources = (source,) if isinstance(source, str) else tuple(source)
        self.k, self.frm, self.to = k, frm, to
        self.through, self.clip = tuple(through), clip


class F:
    """Fixed points: rows of the map that are given, taken as they are. The source names the
    trace they stand for (for the report and so it is used nowhere else)."""

    def __init__(self, points, source):
        self.points = list(points)
        self.k = len(points) - 1
        self.sources = (source,) if isinstance(source, str) else tuple(source)


class L:
    """One line of the table: pieces drawn end to end. colour and why: a fixed
    colour that the class would not give, and the reason."""

    def __init__(self, *pieces, colour=None, why=None):
        self.pieces, self.colour, self.why = pieces, colour, why

    @property
    def k(self):
        return sum(p.k for p in self.pieces)


def line(source, k, **kw):
    return L(T(source, k, **kw))


class S:
    """A free line of k segments; the tool chooses its trace (choose_free_lines)."""

    def __init__(self, k):
        self.k = k


def slots(*ks):
    return [S(k) for k in ks]


SAN_ANDREAS = ("San Andreas (North Coast)", "San Andreas (Peninsula)",
               "San Andreas (Santa Cruz Mountains)", "San Andreas (Creeping)",
               "San Andreas (Parkfield)", "San Andreas (Cholame)", "San Andreas (Carrizo)",
               "San Andreas (Big Bend)", "San Andreas (Mojave, north)",
               "San Andreas (Mojave, south)", "San Andreas (San Bernardino, north)",
               "San Andreas (San Bernardino, south)",
               "San Andreas (San Gorgonio Pass - Garnet Hill)", "San Andreas (Coachella)")

ELSINORE_WHY = "a fixed line of the map (sections of 2.5 to 5 mm/yr)"
OCEANIC_WHY = "a fixed line of the map (0.39 mm/yr)"
SAN_ANDREAS_WHY = "the San Andreas is one red line, San Gorgonio Pass (4 mm/yr) included"
YUCCA_WHY = "the red one of the three lines that meet at (-116.406, 34.136)"

# Per block, in table order: the lines and their segment counts. The comment
# gives the block's rows.
PLAN = {
    "FAULT1A": [
        # 1-25
        (4, [L(F(SAN_ANDREAS_HEAD, SAN_ANDREAS),
               T(SAN_ANDREAS, 19, frm=SAN_ANDREAS_HEAD[-1], to=SAN_ANDREAS_TAIL[0],
                 through=[GARLOCK_SAN_ANDREAS], clip=False),
               F(SAN_ANDREAS_TAIL, SAN_ANDREAS), colour=4, why=SAN_ANDREAS_WHY)]),
        # 26-31
        (2, [*slots(6)]),
        # 32-50
        (13, [*slots(5, 4, 3, 2, 3, 1, 1)]),
        # 51-117
        (2, [*slots(5), line("San Gregorio (south)", 6, to=SAN_GREGORIO),
             *slots(10, 3, 7, 6, 8, 4, 3, 2, 1, 5, 4, 2, 1)]),
        # 118-124
        (4, [line(("Hayward (south, extension)", "Hayward (south)", "Hayward (north)",
                   "Rodgers Creek - Healdsburg"), 7, frm=HAYWARD_CALAVERAS)]),
        # 125-131
        (2, [line("Whittier", 3, frm=Near(ELSINORE[0])), *slots(4)]),
        # 132-151
        (13, [*slots(4, 5, 1, 1, 2, 3, 2, 1),
              L(F(ELSINORE[:2], ("Whittier", "Elsinore (Glen Ivy)")), colour=13,
                why=ELSINORE_WHY)]),
    ],
    "FAULT1B": [
        # 1-24
        (13, [L(F(ELSINORE[1:], ("Elsinore (Glen Ivy)", "Elsinore (stepover)",
                                 "Elsinore (Temecula)")), colour=13, why=ELSINORE_WHY),
              *slots(5, 1, 3, 2, 1, 1, 1, 2, 1, 1, 1, 1, 1)]),
        # 25-32
        (2, [*slots(1, 4, 2, 1)]),
        # 33-53
        (4, [*slots(14),
             line("San Cayetano", 6, through=[PITAS_SAN_CAYETANO]), *slots(1)]),
        # 54-55
        (2, [*slots(1, 1)]),
        # 56-67
        (4, [*slots(6, 5, 1)]),
        # 68-99
        (13, [*slots(3), line("Johnson Valley (north)", 2, through=[LANDERS]), *slots(1),
              line("Burnt Mountain", 1, to=YUCCA), *slots(1, 4, 2),
              line("Kickapoo", 1, frm=LANDERS),
              *slots(1, 1, 2, 1, 1, 1, 1, 1, 3, 2, 3)]),
        # 100
        (2, [*slots(1)]),
        # 101-107
        (4, [line("Pitas Point", 4, frm=PITAS_SAN_CAYETANO),
             line("Brawley", 3, to=BRAWLEY_IMPERIAL)]),
        # 108-118
        (13, [*slots(2, 3, 1, 1, 1, 1, 1, 1)]),
        # 119-127
        (2, [*slots(5, 1, 1, 2)]),
        # 128-150: the Garlock's step is row 131.
        (4, [L(T("Garlock (west)", 3, frm=GARLOCK_SAN_ANDREAS, to=GARLOCK_STEP[0]),
               F(GARLOCK_STEP, ("Garlock (west)", "Garlock (center)")),
               T("Garlock (center)", 8, frm=GARLOCK_STEP[1], to=GARLOCK_EAST)),
             line("Imperial", 4, through=[BRAWLEY_IMPERIAL]), *slots(5),
             L(T("Eureka Peak", 2, to=YUCCA), colour=4, why=YUCCA_WHY)]),
        # 151-157
        (2, [line("Garlock (east)", 1, frm=GARLOCK_EAST), *slots(2, 2, 1, 1)]),
        # 158-169
        (13, [*slots(1, 1, 2, 1, 2),
              line("Los Osos", 3, to=LOS_OSOS_OCEANIC), *slots(1, 1)]),
        # 170-182: the Oceanic line is the last nine.
        (2, [*slots(1, 1),
             line("Pinto Mountain", 2, through=[YUCCA]),
             L(T("Oceanic - West Huasna", 8, to=OCEANIC[0], through=[LOS_OSOS_OCEANIC]),
               F(OCEANIC[:2], "Oceanic - West Huasna"), colour=2, why=OCEANIC_WHY)]),
    ],
    "FAULT1C": [
        # 1-16
        (2, [L(F(OCEANIC[1:], "Oceanic - West Huasna"), colour=2, why=OCEANIC_WHY),
             *slots(5, 1), line("Panamint Valley", 3, to=GARLOCK_EAST),
             *slots(2, 2),
             line("Owl Lake", 1, frm=GARLOCK_EAST)]),
        # 17-24
        (4, [line(("Calaveras (south, Paicines)", "Calaveras (south)", "Calaveras (center)",
                   "Calaveras (north)"), 8, through=[HAYWARD_CALAVERAS])]),
        # 25-155
        (13, [*slots(5),
              line(("Sierra Nevada (south)", "Sierra Nevada (north)"), 7,
                   through=[LITTLE_LAKE_SIERRA]),
              *slots(5, 2, 4, 2, 6, 3, 2, 6, 5, 5, 3, 5, 2, 3, 6, 2, 1, 1, 1, 1, 2, 2, 1, 3, 2,
                     2),
              line("Little Lake", 1, to=LITTLE_LAKE_SIERRA),
              *slots(3, 2, 5, 2, 3, 2, 1, 2, 1, 3, 1, 1, 2, 2, 2, 1, 2, 2, 1, 1, 1, 1)]),
    ],
    "FAULT1D": [
        # 1-20
        (13, [*slots(1, 1, 2, 1, 1, 2, 2, 1, 1, 1, 1, 1, 3, 1, 1)]),
        # 21-48
        (2, [*slots(11, 1, 2, 6, 1, 3, 1, 1, 1, 1)]),
        # 49-67
        (4, [line(("San Andreas (North Coast)", "San Andreas (Offshore)"), 8,
                  frm=SAN_ANDREAS_HEAD[0]),
             *slots(4), line("San Gregorio (north)", 6, to=SAN_GREGORIO), *slots(1)]),
        # 68-88
        (2, [*slots(4, 2, 5, 1, 1, 1, 1, 1, 1, 1, 3)]),
        # 89-140: the slow faults of the foothills box.
        (6, [line("Great Valley 7 (Orestimba)", 8), line("West Tahoe", 9),
             line("Incline Village", 8), line("Swain Ravine - Spenceville", 14),
             line("Mohawk Valley", 9), line("Skinner Flat", 4)]),
        # 141-159
        (13, [*slots(6, 1, 2, 3, 1, 1, 1, 1, 1, 1, 1)]),
        # 160-166
        (2, [*slots(1, 3, 1, 2)]),
    ],
}


# ---------------------------------------------------------------- building


class Log:
    def __init__(self):
        self.snaps, self.shapes, self.overrides, self.joins = [], [], [], []
        self.fixed, self.extents, self.apart = [], [], []

    def snap(self, what, where, point, d):
        self.snaps.append((what, where, point, d))

    def shape(self, what, vertices, k, dropped, splits):
        self.shapes.append((what, vertices, k, dropped, splits))


def join_sections(traces, names, what, log):
    parts = [list(traces[n].points) for n in names]
    if len(parts) > 1:
        a, b = parts[0], parts[1]
        options = [(distance_km(x[-1], y[0]), x, y) for x in (a, a[::-1]) for y in (b, b[::-1])]
        _, parts[0], parts[1] = min(options, key=lambda o: o[0])
    line = list(parts[0])
    for name, part in zip(names[1:], parts[1:]):
        if distance_km(line[-1], part[-1]) < distance_km(line[-1], part[0]):
            part = part[::-1]
        gap = distance_km(line[-1], part[0])
        if gap > 2.5:
            raise ToolError(f"{what}: {name} is {gap:.2f} km from the section before")
        if gap > 0:
            log.joins.append((what, name, gap))
        # Sections that do not quite meet are bridged, not moved.
        line.extend(part[1:] if gap == 0 else part)
    return line


def build_piece(piece, traces, box, what, log):
    if isinstance(piece, F):
        return [rnd(p) for p in piece.points]
    points = join_sections(traces, piece.sources, what, log)
    if piece.clip:
        points = clip(points, box)
        if not points:
            raise ToolError(f"{what}: nothing inside the table's extents")
    if piece.frm is not None or piece.to is not None:
        points = sub_line(points, piece.frm, piece.to, log, what)
    points = dedupe([rnd(p) for p in points])
    for p in piece.through:
        i, t, _, d = project(p, points)
        log.snap(what, "through", p, d)
        # A vertex within 0.3 km gives way to the point; else it goes in between.
        j = i if t < 0.5 else i + 1
        if 0 < j < len(points) - 1 and distance_km(points[j], p) < 0.3:
            points[j] = p
        else:
            points.insert(i + 1, p)
    points = dedupe(points)
    fixed = [points.index(p) for p in piece.through]
    worth = fault_choice.worth(points, [traces[n] for n in piece.sources])
    return simplify(points, fixed, piece.k, what, log, worth)


def describe(entry):
    names = []
    for p in entry.pieces:
        for s in p.sources:
            if s not in names:
                names.append(s)
    return names[0] if len(names) == 1 else f"{names[0]} .. {names[-1]}"


def build_table(name, blocks, traces, uses, log):
    """[Row] in table order."""
    rows, box = [], EXTENTS[name]
    got = [(c, sum(e.k for e in es)) for c, es in blocks]
    if got != BLOCKS[name]:
        raise ToolError(f"{name}: planned blocks {got} are not {BLOCKS[name]}")
    for colour, entries in blocks:
        for entry in entries:
            what = f"{name} {describe(entry)}"
            for p in entry.pieces:
                cut = isinstance(p, F) or p.frm is not None or p.to is not None
                for s in p.sources:
                    if s not in traces:
                        raise ToolError(f"{what}: no trace named {s}")
                    if isinstance(p, T):  # fixed points draw no part of a trace
                        uses.setdefault(s, []).append((id(entry), cut, what))
            piece_box = box
            if colour == 6:
                piece_box = (max(box[0], FOOTHILLS_BOX[0]), min(box[1], FOOTHILLS_BOX[1]),
                             max(box[2], FOOTHILLS_BOX[2]), min(box[3], FOOTHILLS_BOX[3]))
            points = []
            for piece in entry.pieces:
                if isinstance(piece, F):
                    for p in piece.points:
                        d = min(project(p, traces[s].points)[3] for s in piece.sources)
                        log.fixed.append((what, p, d))
                part = build_piece(piece, traces, piece_box, what, log)
                if points and points[-1] != part[0]:
                    raise ToolError(f"{what}: pieces do not meet at {points[-1]}")
                points = points + part[1:] if points else part
            first = entry.pieces[0]
            natural = None
            if isinstance(first, T):
                natural = mapped_colour(traces[first.sources[0]], points)
                if natural == 13 and any(in_box(p, FOOTHILLS_BOX) for p in points):
                    raise ToolError(f"{what}: a slow fault partly in the foothills box")
            if entry.colour is not None:
                if entry.colour != colour:
                    raise ToolError(f"{what}: colour {entry.colour} in a block of {colour}")
                classes = sorted({traces[s].cls for p in entry.pieces for s in p.sources})
                log.overrides.append((what, colour, entry.why, classes))
            elif natural != colour:
                raise ToolError(f"{what}: the class gives colour {natural}, the block {colour}")
            label = describe(entry)
            for a, b in zip(points, points[1:]):
                rows.append([a, b, colour, label, id(entry), getattr(entry, "free", False)])
                label = None
    return rows


def keep_apart(tables, log):
    """Moves a free line's end off a vertex of another line, so that lines
    meet only where the plan joins them."""
    rows = [r for name in TABLES for r in tables[name]]
    lines = {}
    for r in rows:
        lines.setdefault(r[4], []).append(r)
    for line_id, own in lines.items():
        if not own[0][5]:
            continue
        for r, k, other in ((own[0], 0, 1), (own[-1], 1, 0)):
            p = r[k]
            if not any(p in q[:2] for q in rows if q[4] != line_id):
                continue
            q = r[other]
            f = NUDGE / deg(p, q)
            new = rnd((p[0] + (q[0] - p[0]) * f, p[1] + (q[1] - p[1]) * f))
            if deg(new, q) < MIN_SEGMENT or any(new in s[:2] for s in rows):
                raise ToolError(f"{r[3] or line_id}: cannot move its end off {p}")
            r[k] = new
            log.apart.append((describe_rows(own), p, new, distance_km(p, new)))
    for line_id, own in lines.items():
        inner = {r[1] for r in own[:-1]}
        if own[0][5] and any(p in q[:2] for q in rows if q[4] != line_id for p in inner):
            raise ToolError(f"{own[0][3]}: a vertex on another line")


def describe_rows(own):
    return own[0][3] or "?"


def check_uses(uses):
    for name, entries in uses.items():
        if len({e for e, _, _ in entries}) > 1 and not all(cut for _, cut, _ in entries):
            raise ToolError(f"{name} is used whole in more than one line: "
                            + "; ".join(w for _, _, w in entries))


def replace_point(tables, old, new):
    for rows in tables.values():
        for r in rows:
            for k in (0, 1):
                if r[k] == old:
                    r[k] = new


def meet_extents(tables, log, fixed_points):
    """Moves the outermost point of a table onto an extent the traces miss."""
    for name, rows in tables.items():
        want = EXTENTS[name]
        for side, (k, pick) in enumerate(((0, min), (0, max), (1, min), (1, max))):
            points = [p for r in rows for p in r[:2]]
            have = pick(p[k] for p in points)
            if have == want[side]:
                continue
            if pick(have, want[side]) == have:
                raise ToolError(f"{name}: reaches {have} beyond its extent {want[side]}")
            old = next(p for p in points if p[k] == have)
            if old in fixed_points:
                raise ToolError(f"{name}: would have to move the fixed point {old}")
            new = (want[side], old[1]) if k == 0 else (old[0], want[side])
            replace_point(tables, old, new)
            log.extents.append((name, old, new, distance_km(old, new)))


def seg_len(r):
    return math.hypot(r[1][0] - r[0][0], r[1][1] - r[0][1])


def polylines(rows):
    """[(first row index, last row index)] over consecutive rows that join."""
    lines = []
    for i, r in enumerate(rows):
        if i and rows[i - 1][1] == r[0]:
            lines[-1][1] = i
        else:
            lines.append([i, i])
    return lines


def check(tables):
    """Every invariant of the tables; returns the statistics for the report."""
    everything, owner = [], []
    for name in TABLES:
        rows = tables[name]
        runs = []
        for r in rows:
            if r[2] not in COLOUR_NAMES:
                raise ToolError(f"{name}: colour {r[2]}")
            if runs and runs[-1][0] == r[2]:
                runs[-1][1] += 1
            else:
                runs.append([r[2], 1])
        if [tuple(x) for x in runs] != BLOCKS[name]:
            raise ToolError(f"{name}: blocks {runs}")
        xs = [p[0] for r in rows for p in r[:2]]
        ys = [p[1] for r in rows for p in r[:2]]
        if (min(xs), max(xs), min(ys), max(ys)) != EXTENTS[name]:
            raise ToolError(f"{name}: extents {(min(xs), max(xs), min(ys), max(ys))}")
        for i, r in enumerate(rows):
            for p in r[:2]:
                if rnd(p) != p:
                    raise ToolError(f"{name} {i + 1}: more than three decimals")
        everything += rows
        owner += [(name, i + 1) for i in range(len(rows))]

    seen = set()
    for (name, i), r in zip(owner, everything):
        if r[0] == r[1]:
            raise ToolError(f"{name} {i}: zero length")
        if (r[0], r[1]) in seen or (r[1], r[0]) in seen:
            raise ToolError(f"{name} {i}: segment drawn twice")
        seen.add((r[0], r[1]))

    lines = polylines(everything)
    for a, b in lines:
        if len({r[2] for r in everything[a:b + 1]}) > 1:
            raise ToolError(f"{owner[a]}: a polyline changes colour")
        vertices = [everything[a][0]] + [r[1] for r in everything[a:b + 1]]
        if len(set(vertices)) != len(vertices):
            raise ToolError(f"{owner[a]}: a polyline comes back to a point of its own")

    def row(name, i):
        return everything[owner.index((name, i))]

    def chain(name, first, last):
        rs = [row(name, i) for i in range(first, last + 1)]
        return [rs[0][0]] + [r[1] for r in rs]

    # Crossings of table boundaries: A-B and B-C, never C-D.
    crossings = [row(a, len(tables[a]))[1] == row(b, 1)[0] for a, b in zip(TABLES, TABLES[1:])]
    if crossings != [True, True, False]:
        raise ToolError(f"polylines across table boundaries: {crossings}")
    per_table = {}
    for name in TABLES:
        per_table[name] = len(polylines(tables[name]))
    if per_table != POLYLINES:
        raise ToolError(f"polylines per table {per_table}, not {POLYLINES}")

    sa = chain("FAULT1A", 1, 25)
    if sa[:5] != SAN_ANDREAS_HEAD or sa[-3:] != SAN_ANDREAS_TAIL:
        raise ToolError("FAULT1A 1-25: not through the San Andreas points")
    lengths = [b - a + 1 for a, b in lines]
    if lengths[0] != 25 or max(lengths[1:]) >= 25:
        raise ToolError("FAULT1A 1-25: not the one longest polyline")
    if chain("FAULT1A", 151, 151) + chain("FAULT1B", 1, 3)[1:] != ELSINORE:
        raise ToolError("FAULT1A 151, FAULT1B 1-3: not the fixed points")
    if row("FAULT1A", 150)[1] == row("FAULT1A", 151)[0] or row("FAULT1B", 3)[1] == row(
            "FAULT1B", 4)[0]:
        raise ToolError("FAULT1A 151 - FAULT1B 3: not one polyline of its own")
    if chain("FAULT1B", 182, 182) + chain("FAULT1C", 1, 2)[1:] != OCEANIC:
        raise ToolError("FAULT1B 182, FAULT1C 1-2: not the fixed points")
    if (row("FAULT1B", 173)[1] == row("FAULT1B", 174)[0]
            or any(row("FAULT1B", i)[1] != row("FAULT1B", i + 1)[0] for i in range(174, 182))
            or row("FAULT1C", 2)[1] == row("FAULT1C", 3)[0]):
        raise ToolError("FAULT1B 174 - FAULT1C 2: not one polyline of its own")
    step = row("FAULT1B", 131)
    if [step[0], step[1]] != GARLOCK_STEP or step[2] != 4:
        raise ToolError("FAULT1B 131: not the fixed segment")
    short = [(seg_len(r), o) for r, o in zip(everything, owner) if r is not step]
    shortest = min(short)[0]
    if shortest <= seg_len(step):
        bad = ", ".join(f"{o[0]} {o[1]} ({d:.4f})" for d, o in sorted(short) if d <= seg_len(step))
        raise ToolError(f"segments as short as FAULT1B 131 or shorter: {bad}")
    table, first, counts = FOOTHILLS_ROWS
    block = [row(table, i) for i in range(first, first + sum(counts))]
    brown = [r for r in everything if r[2] == 6]
    if block != brown or [b - a + 1 for a, b in polylines(block)] != counts:
        raise ToolError(f"{table} {first}: not the colour-6 block of {counts}")
    bxs = [p[0] for r in block for p in r[:2]]
    bys = [p[1] for r in block for p in r[:2]]
    if (min(bxs), max(bxs), min(bys), max(bys)) != FOOTHILLS_BOX:
        raise ToolError(f"{table} {first}: box {(min(bxs), max(bxs), min(bys), max(bys))}")
    at = [r for r in everything if YUCCA in r[:2]]
    if sorted({r[2] for r in at}) != [2, 4, 13] or at[-1][2] != 2:
        raise ToolError(f"{YUCCA}: colours {[r[2] for r in at]}")

    have = {k: sum(1 for n in lengths if n == k) for k in (1, 2, 3)}
    have["10+"] = sum(1 for n in lengths if n >= 10)
    have["longest"] = max(lengths)
    if have != POLYLINE_LENGTHS:
        raise ToolError(f"polyline lengths {have}, not {POLYLINE_LENGTHS}")
    degree, colours = {}, {}
    for r in everything:
        for p in r[:2]:
            degree[p] = degree.get(p, 0) + 1
            colours.setdefault(p, set()).add(r[2])
    by_degree = {}
    for n in degree.values():
        by_degree[n] = by_degree.get(n, 0) + 1
    mixed = sum(1 for c in colours.values() if len(c) > 1)
    if by_degree != END_POINTS or mixed != MIXED_POINTS:
        raise ToolError(f"end points by segments {by_degree}, {mixed} of mixed colours;"
                        f" not {END_POINTS}, {MIXED_POINTS}")
    return {
        "per_table": per_table,
        "lengths": lengths,
        "degree": degree,
        "mixed": sorted((p, sorted(c)) for p, c in colours.items() if len(c) > 1),
        "shortest": shortest,
    }


def build(traces):
    need = {}
    while True:
        log, uses = Log(), {}
        plan = choose_free_lines(traces, PLAN, need)
        tables = {name: build_table(name, plan[name], traces, uses, log) for name in TABLES}
        more = {t: [s for s in sides if s not in need.get(t, [])]
                for t, sides in missing_extents(tables).items()}
        if not any(more.values()):
            break
        for t, sides in more.items():
            need.setdefault(t, []).extend(sides)
    check_uses(uses)
    keep_apart(tables, log)
    fixed_points = set(SAN_ANDREAS_HEAD + SAN_ANDREAS_TAIL + ELSINORE + OCEANIC + GARLOCK_STEP
                       + [YUCCA])
    meet_extents(tables, log, fixed_points)
    return tables, log


# ---------------------------------------------------------------- free lines

# Sections drawn as one line, where they meet end to end. Sections of one
# fault that meet are joined as well (fault_chains).
CHAINS = [
    ("Concord", "Green Valley", "Hunting Creek - Berryessa"),
    ("San Jacinto (San Bernardino)", "San Jacinto (San Jacinto Valley)", "San Jacinto (stepover)",
     "San Jacinto (Anza)", "San Jacinto (Clark)"),
    ("San Jacinto (Coyote Creek)", "San Jacinto (Borrego)", "San Jacinto (Superstition Mountain)"),
    ("Fish Lake Valley", "Death Valley (Fish Lake Valley)", "Death Valley (north)",
     "Death Valley (Black Mountains)", "Death Valley (south)"),
    ("Great Valley 1", "Great Valley 2"),
    ("Hunting Creek - Bartlett Springs (connector)", "Bartlett Springs"),
]
CHAIN_GAP_KM = 1.0
# A free line's end that falls on another line's vertex moves this far back
# along its own first or last segment (degrees), so lines meet only where
# the plan joins them.
NUDGE = 0.004


def bucket(k):
    return k if k <= 3 else ("4-9" if k <= 9 else "10+")


BUCKET_RANGE = {"4-9": (4, 9), "10+": (10, 24)}


def fault_chains(traces, taken):
    """Runs of sections of one fault (same name before the bracket, same
    colour) that meet end to end."""
    groups = {}
    for t in traces.values():
        if t.name not in taken:
            groups.setdefault((t.name.split(" (")[0], CLASS_COLOUR[t.cls]), []).append(t)
    chains = []
    for members in groups.values():
        if len(members) < 2:
            continue
        links = {t.name: [] for t in members}
        for i, a in enumerate(members):
            for b in members[i + 1:]:
                ends = [distance_km(p, q) for p in (a.points[0], a.points[-1])
                        for q in (b.points[0], b.points[-1])]
                if min(ends) <= CHAIN_GAP_KM:
                    links[a.name].append(b.name)
                    links[b.name].append(a.name)
        seen = set()
        for name in sorted(links):
            if name in seen or len(links[name]) != 1:
                continue
            path = [name]
            while True:
                nxt = [n for n in links[path[-1]] if n not in path]
                if len(nxt) != 1 or (len(path) > 1 and len(links[path[-1]]) > 2):
                    break
                path.append(nxt[0])
            seen.update(path)
            if len(path) > 1:
                chains.append(tuple(path))
    return chains


class Candidate:
    def __init__(self, sources):
        self.sources = sources
        self.options = {}  # table: (points, {k: (worth, vertex indices)})


def candidate_options(c, traces, table, colour, kmax):
    if table in c.options:
        return c.options[table]
    got = None
    sections = [traces[n] for n in c.sources]
    if all(CLASS_COLOUR[t.cls] == colour for t in sections):
        try:
            points = join_sections(traces, c.sources, "", Log())
        except ToolError:
            points = []
        points = clip(points, EXTENTS[table])
        points = dedupe([rnd(p) for p in points]) if points else []
        if (len(points) >= 2 and sum(deg(a, b) for a, b in zip(points, points[1:])) >= MIN_SEGMENT
                and not any(in_box(p, FOOTHILLS_BOX) for p in points)
                and len(set(points)) == len(points)):
            worth = fault_choice.worth(points, sections, FIXED_POINTS)
            got = (points, fault_choice.best_vertices(points, kmax, (), worth))
    c.options[table] = got
    return got


def gain(c, table, k):
    """The worth of c drawn in table with k segments (a shorter line where
    the trace has too few vertices), or None."""
    got = c.options.get(table)
    if not got:
        return None
    points, options = got
    if k not in options and sum(deg(a, b) for a, b in zip(points, points[1:])) < 0.05 * k:
        return None  # too short to halve its segments
    have = [j for j in options if j <= k]
    return options[max(have)][0] if have else None


def choose_free_lines(traces, plan, need):
    """Puts a trace in every free line of the plan: per colour, the most worth
    over all its free lines (an assignment), each block's free lines of four
    or more segments sharing their segments where they are worth most. need:
    {table: [(axis, value)]}, extents that only a free line can reach; a
    trace that reaches one comes first there."""
    # Traces that fixed lines follow are taken; those that only fixed points
    # stand for may be drawn again where the points leave them.
    taken = {s for blocks in plan.values() for _, entries in blocks for e in entries
             if not isinstance(e, S) for p in e.pieces if isinstance(p, T) for s in p.sources}
    groups = [c for c in CHAINS if not taken & set(c)] + fault_chains(traces, taken)
    groups += [(n,) for n in traces if n not in taken]
    cands = [Candidate(g) for g in groups]
    chosen, reached = {}, set()
    for colour in (13, 2, 4):  # the many slow faults reach the extents cheapest
        slots_here = [(name, b, i, e) for name, blocks in plan.items()
                      for b, (col, entries) in enumerate(blocks) if col == colour
                      for i, e in enumerate(entries) if isinstance(e, S)]
        ks = {(n, b, i): e.k for n, b, i, e in slots_here}
        kmax = 24 if any(e.k >= 10 for *_, e in slots_here) else 9
        for c in cands:
            c.options = {}
            for name in {n for n, *_ in slots_here}:
                candidate_options(c, traces, name, colour, kmax)
        usable = [c for c in cands if any(c.options.get(n) for n, *_ in slots_here)]
        banned, last, good = set(), None, None
        # Choose, share out the segments, choose again for the new counts,
        # until the choice holds; traces that clash are dropped on the way.
        for _ in range(60):
            live = [c for c in usable if id(c) not in banned]
            # Each extent only a free line can reach goes to the best trace that reaches it.
            claimed = {}
            for table, sides in need.items():
                for side in sides:
                    if (table, *side) in reached:
                        continue
                    best = max(((gain(c, n, ks[(n, b, i)]), id(c)) for c in live
                                for n, b, i, _ in slots_here
                                if n == table and gain(c, n, ks[(n, b, i)]) is not None
                                and reaches(c, n, {n: [side]})), default=None)
                    if best:
                        claimed[(table, *side)] = best[1]
            profit = [[-1e18 if gain(c, n, ks[(n, b, i)]) is None
                       else gain(c, n, ks[(n, b, i)]) + EXTENT_BONUS * sum(
                           1 for side, who in claimed.items() if who == id(c) and side[0] == n)
                       for c in live] for n, b, i, _ in slots_here]
            got = fault_choice.hungarian(profit)
            pick = {(n, b, i): live[got[r]] for r, (n, b, i, _) in enumerate(slots_here)}
            rebalance(pick, ks)
            clash = clashes(pick, ks)
            if clash:
                banned.update(clash)
                continue
            good = (dict(pick), dict(ks))
            now = {k: id(c) for k, c in pick.items()}
            if now == last:
                break
            last = now
        if good is None:
            raise ToolError(f"colour {colour}: free lines still clash")
        pick, saved = good
        ks.update(saved)
        for key, c in pick.items():
            chosen[key] = (c, ks[key])
            for side in need.get(key[0], ()):
                if reaches(c, key[0], {key[0]: [side]}):
                    reached.add((key[0], *side))
    out = {}
    for name, blocks in plan.items():
        out[name] = []
        for b, (col, entries) in enumerate(blocks):
            new = []
            for i, e in enumerate(entries):
                if isinstance(e, S):
                    c, k = chosen[(name, b, i)]
                    e = L(T(c.sources, k))
                    e.free = True
                new.append(e)
            out[name].append((col, new))
    return out


EXTENT_BONUS = 1e6


def reaches(c, table, need):
    points = c.options[table][0]
    return sum(1 for axis, value in need.get(table, ()) if any(p[axis] == value for p in points))


def missing_extents(tables):
    """{table: [(axis, value)]}: the extents its rows fall short of."""
    out = {}
    for name, rows in tables.items():
        want = EXTENTS[name]
        for side, (k, pick) in enumerate(((0, min), (0, max), (1, min), (1, max))):
            if pick(p[k] for r in rows for p in r[:2]) != want[side]:
                out.setdefault(name, []).append((k, want[side]))
    return out


def rebalance(pick, ks):
    """Moves segments between a block's free lines of four or more while that adds worth."""
    blocks = {}
    for key in pick:
        if bucket(ks[key]) in BUCKET_RANGE:
            blocks.setdefault(key[:2], []).append(key)
    for keys in blocks.values():
        while True:
            best = None
            for a in keys:
                for b in keys:
                    if a == b:
                        continue
                    ra, rb = BUCKET_RANGE[bucket(ks[a])], BUCKET_RANGE[bucket(ks[b])]
                    if (ks[a] - 1 < ra[0] or ks[b] + 1 > rb[1]
                            or gain(pick[a], a[0], ks[a] - 1) is None
                            or gain(pick[b], b[0], ks[b] + 1) is None):
                        continue
                    d = (gain(pick[b], b[0], ks[b] + 1) - gain(pick[b], b[0], ks[b])
                         - gain(pick[a], a[0], ks[a]) + gain(pick[a], a[0], ks[a] - 1))
                    if d > 1e-6 and (best is None or d > best[0]):
                        best = (d, a, b)
            if best is None:
                break
            ks[best[1]] -= 1
            ks[best[2]] += 1


def clashes(pick, ks):
    """Candidates to drop: the lesser of two that share a section."""
    owner, out = {}, set()
    for key, c in pick.items():
        for s in c.sources:
            if s in owner and owner[s][1] is not c:
                other_key, other = owner[s]
                lose = min(((gain(c, key[0], ks[key]), id(c)),
                            (gain(other, other_key[0], ks[other_key]), id(other))))
                out.add(lose[1])
            owner[s] = (key, c)
    return out


# ---------------------------------------------------------------- output


HEADER = """\
// {table}: part {part} of the four-part ordered list of California fault
// traces, {count} segments in colour blocks, drawn by {op}.
// Generated; do not edit by hand. Regenerate from the repository root:
//   python3 tools/gen_faults.py ../shared/data/faults/ca_faults_nshm23.txt viewer/layers
//
// Derived from the U.S. Geological Survey's fault sections of the National
// Seismic Hazard Model 2023 (NSHM23 fault sections database v3, Hatem et al.
// 2022, doi:10.1038/s41597-022-01609-7) and the preferred slip rates of the
// NSHM23 geologic deformation model v1.0, as kept in the OpenSHA repository,
// with the NSHM23 historic surface ruptures on those sections (date of last
// event v1.1, read from ca_hist_ruptures_nshm23.txt beside the traces).
// Credit: U.S. Geological Survey. USGS data are in the U.S. public domain.
//
// One segment a row, {{x1, y1, x2, y2, colour}}: degrees, longitude negative
// west, three decimals at most. Colours and how they were chosen: docs/faults.md.
"""


def write_table(path, name, rows):
    part = TABLES.index(name) + 1
    array = "kFault" + name[-2:]
    lines = []
    spans = polylines(rows)
    starts = {a: b for a, b in spans}
    for i, r in enumerate(rows):
        if r[3] is not None or i in starts:
            end = next(b for a, b in spans if a <= i <= b)
            span = f"{i + 1}" if i == end else f"{i + 1}-{end + 1}"
            if r[3] is not None:
                lines.append(f"    // {span} {r[3]}")
        (x1, y1), (x2, y2) = r[0], r[1]
        lines.append(cpp_row([*(short_decimal(v) + "f" for v in (x1, y1, x2, y2)), str(r[2])]))
    text = cpp_source(HEADER.format(table=name, part=part, count=len(rows), op=OPERATIONS[name]),
                      "viewer/layers/fault_lines.h",
                      [(f"constexpr ColouredSegment {array}[]", lines)],
                      [f"const ColouredSegmentTable kFaultLines{name[-2:]}{{{array}}};"])
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


# ---------------------------------------------------------------- report


def report(tables, log, stats, source):
    p = print
    p(f"gen_faults: {', '.join(TABLES)} from {os.path.basename(source)}")
    p("  blocks, extents, fixed rows and invariants: all kept")
    lengths = stats["lengths"]
    hist = {k: sum(1 for n in lengths if n == k) for k in (1, 2, 3)}
    p(f"  polylines: {len(lengths)} ({', '.join(str(stats['per_table'][t]) for t in TABLES)});"
      f" 1 segment: {hist[1]}, 2: {hist[2]}, 3: {hist[3]},"
      f" 4-9: {sum(1 for n in lengths if 4 <= n <= 9)}, 10 or more:"
      f" {sum(1 for n in lengths if n >= 10)}; longest {max(lengths)}")
    deg = stats["degree"]
    by = {k: sum(1 for v in deg.values() if v == k) for k in range(1, 6)}
    p(f"  end points: {len(deg)}; {by[1]} end one segment, {by[2]} join two,"
      f" {by[3]} three, {by[4]} four, {sum(1 for v in deg.values() if v > 4)} more")
    p(f"  points shared by segments of different colours: {len(stats['mixed'])}")
    for pt, cs in stats["mixed"]:
        p(f"    {point_text(pt)}: colours {', '.join(map(str, cs))}")
    p(f"  shortest segment other than FAULT1B 131: {stats['shortest']:.4f} degree")
    p("  fixed points, distance from the trace they stand for:")
    for what, pt, d in log.fixed:
        p(f"    {what}: {point_text(pt)} {d:.2f} km")
    p("  line ends and forced vertices moved onto a point, and how far:")
    for what, where, pt, d in log.snaps:
        p(f"    {what}: {where} {point_text(pt)} {d:.2f} km")
    p("  sections joined across a gap:")
    for what, name, gap in log.joins:
        p(f"    {what}: {name} {gap:.2f} km")
    if not log.joins:
        p("    none")

    def moves(title, moved):
        p(title)
        for what, old, new, d in moved:
            p(f"    {what}: {point_text(old)} to {point_text(new)}"
              f" {d:.2f} km")
        if not moved:
            p("    none")

    moves("  extents met by moving a point:", log.extents)
    moves("  free line ends moved off another line's vertex, and how far:", log.apart)
    p("  lines with fewer vertices than segments (longest segments halved):")
    split = [s for s in log.shapes if s[4]]
    for what, vertices, k, dropped, splits in split:
        p(f"    {what}: {k - splits} from the trace, {splits} halved, {k} segments")
    if not split:
        p("    none")
    worst = max(log.shapes, key=lambda s: s[3])
    p(f"  largest distance of a dropped vertex from the simplified line: {worst[3]:.2f} km"
      f" ({worst[0]})")
    p("  colours fixed against the slip-rate rule:")
    for what, colour, why, classes in log.overrides:
        p(f"    {what}: {colour} ({COLOUR_NAMES[colour]}), class {'/'.join(map(str, classes))}:"
          f" {why}")


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        traces = read_traces(argv[1])
        read_ruptures(os.path.join(os.path.dirname(argv[1]), RUPTURES), traces)
        tables, log = build(traces)
        stats = check(tables)
        if not os.path.isdir(argv[2]):
            raise ToolError(f"{argv[2]}: no such folder")
        for name in TABLES:
            write_table(os.path.join(argv[2], name.lower() + ".cpp"), name, tables[name])
    except (ToolError, SourceError, OSError, ValueError, IndexError) as e:
        print(f"gen_faults: {e}", file=sys.stderr)
        return 1
    report(tables, log, stats, argv[1])
    try:
        sections, ruptures = fault_coverage.read_sources(os.path.dirname(argv[1]) or ".")
    except (SourceError, OSError, ValueError, IndexError) as e:
        print(f"gen_faults: coverage not measured: {e}", file=sys.stderr)
        return 1
    segments = [(r[0], r[1]) for name in TABLES for r in tables[name]]
    print("\n".join(fault_coverage.Coverage(sections, ruptures, EXTENTS.values(),
                                            segments).lines()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
