#!/usr/bin/env python3
"""How much of the USGS fault traces the fault tables draw.

Usage:
  python3 tools/fault_coverage.py ../shared/data/faults viewer/layers

Reads ca_faults_nshm23.txt and ca_hist_ruptures_nshm23.txt from the first
folder and the tables fault1a.cpp to fault1d.cpp from the second, and prints
the length-weighted share of source trace that lies within 2 km of a drawn
segment (of any colour), per slip-rate class, per named fault and per
historic rupture. Only trace inside the tables' extents counts: what no
table may reach cannot be drawn. gen_faults.py prints the same report for the
tables it writes.
"""

import math
import os
import re
import sys

from map_tables import (KM_PER_DEG, SourceError, distance_km, distance_to_segment_km, point_pairs,
                        tab_records)

NEAR_KM = 2.0
STEP_KM = 0.25  # trace is measured in pieces of at most this length
CELL = 0.05  # degrees: the grid that finds the drawn segments near a point

CLASS_NAMES = {1: "5 mm/yr or more", 2: "1 to 5 mm/yr", 3: "0.2 to 1 mm/yr",
               4: "under 0.2 mm/yr"}
# Well-known faults a seismologist looks for; each should be drawn.
NAMED_GOALS = ["Santa Monica", "Hollywood", "Mohawk Valley", "Helendale - Lockhart",
               "Blackwater"]
# Goals for the shares, and for how many historic ruptures may fall short.
CLASS_GOALS = {1: 98.0, 2: 85.0}
HISTORIC_GOOD = 90.0
HISTORIC_SHORT_MAX = 4
NAMED_GOOD = 80.0


class Source:
    def __init__(self, name, cls, points, year=0):
        self.name, self.cls, self.points, self.year = name, cls, points, year


def read_sources(folder):
    """(section traces, historic ruptures) from the fault data folder."""
    traces = [Source(c[15], int(c[1]), point_pairs(c[17]))
              for c in tab_records(os.path.join(folder, "ca_faults_nshm23.txt"))]
    ruptures = [Source(c[2], 0, point_pairs(c[6]), int(c[0]))
                for c in tab_records(os.path.join(folder, "ca_hist_ruptures_nshm23.txt"))]
    return traces, ruptures


ROW = re.compile(r"^\s*\{(-?[\d.]+)f, (-?[\d.]+)f, (-?[\d.]+)f, (-?[\d.]+)f, (\d+)\},")


def read_tables(folder, names):
    """{table: [((x1, y1), (x2, y2), colour)]} from the generated sources."""
    tables = {}
    for name in names:
        rows = []
        with open(os.path.join(folder, name.lower() + ".cpp"), encoding="utf-8") as f:
            for line in f:
                m = ROW.match(line)
                if m:
                    x1, y1, x2, y2 = (float(m.group(i)) for i in range(1, 5))
                    rows.append(((x1, y1), (x2, y2), int(m.group(5))))
        tables[name] = rows
    return tables


def fault_name(section):
    """The fault a section belongs to: its name without the part in brackets."""
    return section.split(" (")[0]


class Drawn:
    """The drawn segments, found by grid cell."""

    def __init__(self, segments):
        self.cells = {}
        pad = NEAR_KM / KM_PER_DEG / math.cos(math.radians(43))
        for a, b in segments:
            x0, x1 = sorted((a[0], b[0]))
            y0, y1 = sorted((a[1], b[1]))
            for i in range(math.floor((x0 - pad) / CELL), math.floor((x1 + pad) / CELL) + 1):
                for j in range(math.floor((y0 - pad) / CELL), math.floor((y1 + pad) / CELL) + 1):
                    self.cells.setdefault((i, j), []).append((a, b))

    def near(self, p):
        for a, b in self.cells.get((math.floor(p[0] / CELL), math.floor(p[1] / CELL)), ()):
            if distance_to_segment_km(p, a, b) <= NEAR_KM:
                return True
        return False


def inside(p, boxes):
    return any(b[0] <= p[0] <= b[1] and b[2] <= p[1] <= b[3] for b in boxes)


def measure(points, boxes, drawn):
    """(km of the line inside the extents, km of that within reach of a drawn segment)."""
    total = near = 0.0
    for a, b in zip(points, points[1:]):
        n = max(1, math.ceil(distance_km(a, b) / STEP_KM))
        piece = distance_km(a, b) / n
        for k in range(n):
            t = (k + 0.5) / n
            p = (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)
            if inside(p, boxes):
                total += piece
                if drawn.near(p):
                    near += piece
    return total, near


def pct(near, total):
    return 100.0 * near / total if total else 100.0


class Coverage:
    def __init__(self, traces, ruptures, boxes, segments):
        drawn = Drawn(segments)
        self.sections = [(t, *measure(t.points, boxes, drawn)) for t in traces]
        self.ruptures = [(r, *measure(r.points, boxes, drawn)) for r in ruptures]
        self.classes, self.faults = {}, {}
        for t, total, near in self.sections:
            for key, into in ((t.cls, self.classes), (fault_name(t.name), self.faults)):
                have = into.setdefault(key, [0.0, 0.0, t.cls])
                have[0] += total
                have[1] += near
                have[2] = min(have[2], t.cls)

    def class_share(self, cls):
        total, near, _ = self.classes[cls]
        return pct(near, total)

    def fault_share(self, name):
        total, near, _ = self.faults[name]
        return pct(near, total)

    def short_ruptures(self):
        return [(r, total, near) for r, total, near in self.ruptures
                if total > 0 and pct(near, total) < HISTORIC_GOOD]

    def lines(self):
        out = ["  share of source trace within 2 km of a drawn line (trace inside the extents):"]
        for cls in sorted(self.classes):
            total, near, _ = self.classes[cls]
            goal = f", goal {CLASS_GOALS[cls]:.0f}%" if cls in CLASS_GOALS else ""
            out.append(f"    class {cls} ({CLASS_NAMES[cls]}): {pct(near, total):5.1f}%"
                       f" of {total:7.0f} km{goal}")
        short = self.short_ruptures()
        counted = sum(1 for _, total, _ in self.ruptures if total > 0)
        out.append(f"    historic ruptures under {HISTORIC_GOOD:.0f}%: {len(short)} of {counted}"
                   f" inside the extents (goal at most {HISTORIC_SHORT_MAX})")
        out.append("    named faults (goal " + f"{NAMED_GOOD:.0f}%): " + ", ".join(
            f"{n} {self.fault_share(n):.0f}%" for n in NAMED_GOALS))
        out.append("  historic ruptures (year, section, km inside, share):")
        for r, total, near in self.ruptures:
            share = f"{pct(near, total):5.1f}%" if total else "  outside"
            out.append(f"    {r.year} {r.name}: {total:5.1f} km {share}")
        out.append("  faults by class (name, km inside, share); sections joined by name:")
        for cls in sorted(self.classes):
            row = [f"{n} {v[0]:.0f} {pct(v[1], v[0]):.0f}%"
                   for n, v in sorted(self.faults.items()) if v[2] == cls and v[0] > 0]
            out.append(f"    class {cls}: " + "; ".join(row))
        return out


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    from gen_faults import EXTENTS, TABLES
    try:
        traces, ruptures = read_sources(argv[1])
        tables = read_tables(argv[2], TABLES)
    except (SourceError, OSError, ValueError, IndexError) as e:
        print(f"fault_coverage: {e}", file=sys.stderr)
        return 1
    segments = [(a, b) for rows in tables.values() for a, b, _ in rows]
    if not segments:
        print(f"fault_coverage: no fault rows in {argv[2]}", file=sys.stderr)
        return 1
    print("\n".join(Coverage(traces, ruptures, EXTENTS.values(), segments).lines()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
