#!/usr/bin/env python3
"""Write the county-line tables COULINN1, COULINN2, COULINS1 and COULINS2.

Usage (the views come from the viewer, so build it first):
  build/quavis --export-geojson build/export
  python3 tools/gen_counties.py ../shared/data/counties/ca_county_arcs_usatlas.txt \\
      viewer/layers --views build/export \\
      [--outline ../shared/data/outline/ca_outline_gshhg_full.txt]

The input holds the boundaries between California counties as arcs, each
shared boundary once, with a header line "> arc N: CountyA | CountyB (K
points)" and one "lon lat" pair a line. It comes from us-atlas 3.0.1
(counties-10m.json, ISC, Copyright 2013-2019 Michael Bostock), which is
derived from the US Census Bureau's 2017 cartographic boundary files.

The tool writes coulinn1.cpp, coulinn2.cpp, coulins1.cpp and coulins2.cpp
into the given directory, one segment a row with three decimals, after
checking every invariant of the tables; and a report to stderr: the points
it moved and how far, how each polyline was thinned or divided, the table
each boundary went to, and for each county view and the region views NO, SX
and LX the share of the area's own county boundaries that the view's
tables draw, and the source vertex farthest from the lines each view
draws. With --outline it also checks that no segment runs along the
state outline.

How the source is made to fit the four regional tables:
  * The fixed rows replace the source's vertices along their boundaries.
  * Each boundary goes to a table that every view of its two counties
    draws and whose extent holds it. Where several do, the choice balances
    the tables' sizes and keeps each table coverable by its number of
    polylines.
  * Where a table's extent reaches beyond its data, one boundary is cut
    where it crosses the edge or has its extreme vertex moved onto it
    (EXTENT_RULES); a vertex just outside the only table that may hold it
    is moved onto the edge; boundaries that end on the Nevada line end on
    the straight line the map draws.
  * Each table is cut into its polylines (a covering by trails, searched
    from a fixed seed), and each polyline is thinned, least visible vertex
    first, or has its long segments divided, to its number of segments.
    Junctions, table edges and fixed rows stay as they are.
"""

import argparse
import heapq
import json
import math
import os
import random
import re
import sys
from collections import defaultdict
from itertools import product

from map_tables import (SourceError, cpp_row, cpp_source, deg_to_km, degrees_apart,
                        distance_to_segment_km, read_point_groups, round3, three_decimals)

# The views come from the viewer itself: build/quavis --export-geojson DIR
# writes views.geojson, each view a window polygon with its code, name and
# the county-line tables it draws. VIEWS holds the views that draw county
# lines: (code, county name or None for a region view, window (x1, y1, x2,
# y2), the tables as "S1 S2").
VIEWS = []
VIEWS_FILE = "views.geojson"
# The menu's own spellings of three county names.
MENU_NAMES = {"COSTA CONTRA": "Contra Costa", "LASSON": "Lassen", "PLUMA": "Plumas"}


def read_views(folder, counties):
    """The views that draw county lines, from the viewer's GeoJSON export."""
    path = os.path.join(folder, VIEWS_FILE)
    try:
        with open(path, encoding="utf-8") as f:
            features = json.load(f)["features"]
    except FileNotFoundError:
        fail(f"{path}: no such file; build the viewer and run "
             f"build/quavis --export-geojson {folder} first")
    except (OSError, ValueError, KeyError, TypeError) as e:
        fail(f"{path}: not the viewer's views export ({e})")
    by_upper = {c.upper(): c for c in counties}
    by_upper.update(MENU_NAMES)
    views = []
    for f in features:
        try:
            props = f["properties"]
            ring = f["geometry"]["coordinates"][0]
            tables = [t.replace("CountyLines", "") for t in props["tables"]]
            code, name = props["code"], props["name"]
        except (KeyError, TypeError, IndexError) as e:
            fail(f"{path}: a view without {e}")
        if not tables:
            continue
        if any(t not in TABLE_ORDER for t in tables):
            fail(f"{path}: view {code} draws unknown tables {props['tables']}")
        xs, ys = [p[0] for p in ring], [p[1] for p in ring]
        window = (min(xs), max(ys), max(xs), min(ys))
        views.append((code, by_upper.get(name.upper()), window, " ".join(tables)))
    if not views:
        fail(f"{path}: no view draws county lines")
    return views



class Table:
    def __init__(self, key, box, polylines):
        self.key = key  # "N1"
        self.module = "COULIN" + key  # COULINN1
        self.operation = "CountyLines" + key
        self.symbol = "kCountyLines" + key
        self.file = self.module.lower() + ".cpp"
        self.box = box  # xmin, xmax, ymin, ymax
        self.polylines = polylines  # segments in each polyline, in order


TABLES = {
    t.key: t
    for t in [
        Table("N1", (-123.545, -119.629, 37.859, 40.156),
              [9, 18, 4, 22, 12, 19, 15, 25, 17, 14, 31, 20, 52]),
        Table("N2", (-124.062, -120.0, 38.847, 42.0),
              [12, 17, 11, 15, 25, 6, 7, 26, 24, 6, 16, 28, 24, 3, 31, 34]),
        Table("S1", (-121.81, -114.4, 32.6, 38.7),
              [18, 8, 9, 8, 1, 15, 16, 19, 25, 3, 51, 15, 32, 54, 1]),
        Table("S2", (-123.0, -119.023, 36.269, 38.73),
              [15, 49, 14, 34, 9, 14, 8, 1, 25, 4, 15, 21, 35, 7, 20, 10]),
    ]
}
TABLE_ORDER = ["N1", "N2", "S1", "S2"]

# The fixed rows: table, polyline (from 1), the boundaries whose source
# vertices they replace, and their points in drawing order.
FIXED_ROWS = {
    "stair": ("N1", 1, ["Mendocino|Sonoma"],
              [(-123.545, 38.765), (-123.523, 38.761), (-123.496, 38.781), (-123.359, 38.781),
               (-123.359, 38.804), (-123.14, 38.804), (-123.14, 38.839), (-123.078, 38.839),
               (-123.078, 38.851), (-122.816, 38.851)]),
    "lat42": ("N2", 10, ["Modoc|Siskiyou"], [(-121.445, 42.0), (-121.449, 41.949)]),
    "p41.183": ("N2", 10, ["Modoc|Shasta", "Lassen|Modoc"], [(-121.449, 41.183), (-120.0, 41.183)]),
    "m116.097": ("S1", 4, ["Imperial|San Diego"], [(-116.097, 33.078), (-116.097, 32.6)]),
    "p34.078": ("S1", 7, ["Riverside|San Bernardino"], [(-115.312, 34.078), (-114.4, 34.078)]),
    "p35.789w": ("S1", 9, ["Kings|San Luis Obispo", "Monterey|San Luis Obispo"],
                 [(-120.199, 35.789), (-121.364, 35.789)]),
    "p35.789e": ("S1", 10, ["Kern|Kings", "Kern|Tulare", "Inyo|Kern"],
                 [(-120.199, 35.789), (-117.921, 35.789)]),
}
# Polylines made only of fixed rows and the named boundaries between them.
WHOLE_POLYLINES = {
    ("N1", 1): ["stair"],
    ("N2", 10): ["lat42", "Modoc|Siskiyou", "p41.183"],
    ("S1", 10): ["p35.789e", "Inyo|Kern"],
}
# Fixed rows that end their polyline; the rest of it is the tool's choice.
POLYLINE_ENDS = {("S1", 4): "m116.097", ("S1", 7): "p34.078", ("S1", 9): "p35.789w"}

# How a table reaches an edge of its stated extent that its data falls short
# of. "split": the boundary is cut where it crosses the edge and the part
# inside goes to the table. "snap": the boundary goes to the table and its
# extreme vertex moves onto the edge. "assign": the boundary goes to the
# table; it already touches the edge.
EXTENT_RULES = [
    ("N1", "ymin", "split", "Calaveras|Tuolumne"),
    ("N1", "ymax", "snap", "Butte|Plumas"),
    ("N1", "xmax", "snap", "Alpine|Tuolumne"),
    ("N2", "ymin", "snap", "Lake|Mendocino"),
    ("S2", "ymin", "snap", "Fresno|San Benito"),
    ("S2", "ymax", "snap", "Placer|Sacramento"),
    ("S2", "xmax", "assign", "Fresno|Madera"),
]
EDGE_INDEX = {"xmin": 0, "xmax": 1, "ymin": 2, "ymax": 3}

# The Nevada state line from Lake Tahoe to the Colorado River as this system
# draws it, one straight line (the outline's and the views' extra lines).
# Boundaries that end on it in the source end on it here too: the source's
# line bends up to 0.1 degree away from the straight one.
NEVADA_LINE = ((-120.0, 39.0), (-114.63, 35.01))
NEVADA_REACH = 0.15

# A vertex just outside the only table that may hold it is moved onto the
# edge; further out is an error. Free ends of the original lie this close to
# the outline or to another boundary.
SNAP_LIMIT = 0.014
EPS = 1e-9
# The search that cuts each table into its polylines.
SEED = 1
ANNEAL_STEPS = 20000
# A segment whose points all lie this close to the state outline runs along it.
OUTLINE_TOL = 0.001


class Vertex:
    __slots__ = ("x", "y", "fixed")

    def __init__(self, x, y, fixed=False):
        self.x, self.y, self.fixed = x, y, fixed


class Arc:
    """A run of boundary that goes to one table as a whole."""

    serial = 0

    def __init__(self, pairs, verts, name=None):
        Arc.serial += 1
        self.uid = Arc.serial  # stable across the run, unlike id()
        self.pairs = pairs  # {pair: share of the arc's length}
        self.verts = verts
        self.name = name  # the fixed row's key, or None
        self.table = None
        self.pinned = False
        self.eligible = []
        self.source = None  # a fixed row's replaced source: [(pair, p, q)]
        self._length = None

    @property
    def label(self):
        return self.name or " + ".join(self.pairs)

    def segments(self):
        return len(self.verts) - 1

    def length(self):
        # Only asked once the points have stopped moving.
        if self._length is None:
            self._length = sum(dist(a, b) for a, b in zip(self.verts, self.verts[1:]))
        return self._length


def dist(a, b):
    """Two vertices' distance on the ground, in degrees of latitude."""
    return degrees_apart((a.x, a.y), (b.x, b.y))


def fail(message):
    sys.exit("gen_counties: " + message)


REPORT = []


def log(text):
    REPORT.append(text)


# ---------------------------------------------------------------- reading


def arc_pair(header):
    """"CountyA|CountyB" from an arc's header line."""
    m = re.match(r"arc \d+: (.+?) \| (.+?) \(\d+ points\)$", header)
    if not m:
        raise ValueError(header)
    return m.group(1) + "|" + m.group(2)


def read_source(path):
    """[(pair, [(lon, lat)])]: the source's arcs at their own precision."""
    try:
        return read_point_groups(path, "arc", arc_pair)
    except SourceError as e:
        fail(str(e))


def make_arcs(source):
    nodes = {}

    def node(x, y):
        key = (x, y)
        if key not in nodes:
            nodes[key] = Vertex(x, y)
        return nodes[key]

    # Work at the tables' resolution from the start, so that points the
    # rounding would merge are one point throughout.
    arcs = []
    for pair, pts in source:
        pts = [(round3(x), round3(y)) for x, y in pts]
        pts = [p for i, p in enumerate(pts) if i == 0 or p != pts[i - 1]]
        if len(pts) < 2:
            log(f"  {pair}: shorter than the tables' resolution, left out; its ends are one point")
            continue
        verts = [node(*pts[0])] + [Vertex(x, y) for x, y in pts[1:-1]] + [node(*pts[-1])]
        arcs.append(Arc({pair: 1.0}, verts))
    return arcs


def county_tables():
    tables = {}
    for code, name, _, tabs in VIEWS:
        if name:
            tables[name] = set(tabs.split())
    return tables


# ---------------------------------------------------------------- fixed rows


def project(v, pts):
    """The nearest point of the polyline pts to v, and its distance."""
    best = None
    for (ax, ay), (bx, by) in zip(pts, pts[1:]):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((v.x - ax) * dx + (v.y - ay) * dy) / (dx * dx + dy * dy)))
        px, py = ax + t * dx, ay + t * dy
        d = math.hypot(px - v.x, py - v.y)
        if best is None or d < best[0]:
            best = (d, px, py)
    return best


def apply_fixed_rows(arcs):
    """Replaces source vertices by the fixed rows; returns the new arcs by key."""
    rows = {}
    for key, (table, polyline, pairs, pts) in FIXED_ROWS.items():
        own = [a for a in arcs if len(a.pairs) == 1 and next(iter(a.pairs)) in pairs]
        if len(own) != len(pairs):
            fail(f"fixed row {key}: boundaries {pairs} not all found")
        verts = {id(v): v for a in own for v in a.verts}

        def nearest(p):
            return min(verts.values(), key=lambda v: math.hypot(v.x - p[0], v.y - p[1]))

        start, end = nearest(pts[0]), nearest(pts[-1])
        # Walk from start to end along the named boundaries.
        nbr = defaultdict(list)
        for a in own:
            for i, (u, w) in enumerate(zip(a.verts, a.verts[1:])):
                nbr[id(u)].append((w, a, i))
                nbr[id(w)].append((u, a, i))
        prev = {id(start): None}
        queue = [start]
        while queue:
            u = queue.pop(0)
            for w, a, i in nbr[id(u)]:
                if id(w) not in prev:
                    prev[id(w)] = (u, a, i)
                    queue.append(w)
        if id(end) not in prev:
            fail(f"fixed row {key}: no path along {pairs}")
        used = defaultdict(set)
        path = [end]
        while prev[id(path[-1])]:
            u, a, i = prev[id(path[-1])]
            used[id(a)].add(i)
            path.append(u)
        path.reverse()
        lengths = defaultdict(float)
        source = []
        for a in own:
            for i in used[id(a)]:
                p, q = a.verts[i], a.verts[i + 1]
                lengths[next(iter(a.pairs))] += dist(p, q)
                source.append((next(iter(a.pairs)), (p.x, p.y), (q.x, q.y)))
        # Cut the replaced stretch out of each source arc.
        for a in own:
            idx = sorted(used[id(a)])
            if not idx:
                continue
            lo, hi = idx[0], idx[-1] + 1
            if idx != list(range(lo, hi)):
                fail(f"fixed row {key}: replaced stretch of {a.label} is not contiguous")
            arcs.remove(a)
            for part in (a.verts[: lo + 1], a.verts[hi:]):
                if len(part) >= 2:
                    arcs.append(Arc(dict(a.pairs), part))
        # The ends move to the row's ends (with every boundary that meets
        # there); boundaries that met the stretch between are moved onto it.
        remaining = {id(v) for a in arcs for v in (a.verts[0], a.verts[-1])}
        for v, p in ((start, pts[0]), (end, pts[-1])):
            if (v.x, v.y) != p:
                log(f"  fixed row {key}: ({v.x:.4f}, {v.y:.4f}) -> {p} "
                    f"({deg_to_km(math.hypot(v.x - p[0], v.y - p[1])):.2f} km)")
            v.x, v.y, v.fixed = p[0], p[1], True
        for v in path[1:-1]:
            if id(v) in remaining:
                d, px, py = project(v, pts)
                log(f"  fixed row {key}: junction ({v.x:.4f}, {v.y:.4f}) onto the row "
                    f"({deg_to_km(d):.2f} km)")
                v.x, v.y = px, py
        total = sum(lengths.values())
        row = Arc({p: lengths[p] / total for p in pairs},
                  [start] + [Vertex(x, y, True) for x, y in pts[1:-1]] + [end], key)
        row.table, row.pinned, row.source = table, True, source
        arcs.append(row)
        rows[key] = row
    return rows


# ---------------------------------------------------------------- tables


def in_box(box, v, tol=0.0):
    return (box[0] - tol - EPS <= v.x <= box[1] + tol + EPS
            and box[2] - tol - EPS <= v.y <= box[3] + tol + EPS)


def fits(arc, key, tol=0.0):
    return all(in_box(TABLES[key].box, v, tol) for v in arc.verts)


def allowed(arc, tables):
    """The tables that every view of the arc's counties draws."""
    result = set(TABLE_ORDER)
    for pair in arc.pairs:
        for county in pair.split("|"):
            result &= tables[county]
    return result


def find_arc(arcs, pair):
    found = [a for a in arcs if a.name is None and list(a.pairs) == [pair]]
    if len(found) != 1:
        fail(f"expected one arc {pair}, found {len(found)}")
    return found[0]


def move(v, axis, value, what):
    old = (v.x, v.y)
    if axis == 0:
        v.x = value
    else:
        v.y = value
    log(f"  {what}: ({old[0]:.4f}, {old[1]:.4f}) -> ({v.x:.4f}, {v.y:.4f}) "
        f"({deg_to_km(math.hypot(v.x - old[0], v.y - old[1])):.2f} km)")


def apply_extent_rules(arcs):
    for key, edge, how, pair in EXTENT_RULES:
        arc = find_arc(arcs, pair)
        box = TABLES[key].box
        e = EDGE_INDEX[edge]
        axis, value = e // 2, box[e]
        coord = (lambda v: v.x) if axis == 0 else (lambda v: v.y)
        inside = (lambda c: c >= value) if e % 2 == 0 else (lambda c: c <= value)
        if how == "split":
            cuts = [i for i, (a, b) in enumerate(zip(arc.verts, arc.verts[1:]))
                    if inside(coord(a)) != inside(coord(b))]
            if len(cuts) != 1:
                fail(f"{pair} crosses the {key} {edge} edge {len(cuts)} times")
            i = cuts[0]
            a, b = arc.verts[i], arc.verts[i + 1]
            t = (value - coord(a)) / (coord(b) - coord(a))
            cut = Vertex(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y))
            cut.x, cut.y = (value, cut.y) if axis == 0 else (cut.x, value)
            first, second = arc.verts[: i + 1] + [cut], [cut] + arc.verts[i + 1:]
            arcs.remove(arc)
            parts = [Arc(dict(arc.pairs), first), Arc(dict(arc.pairs), second)]
            inner = parts[0] if inside(coord(first[0])) else parts[1]
            inner.table, inner.pinned = key, True
            arcs.extend(parts)
            log(f"  {key} {edge} {value}: {pair} cut at ({cut.x:.4f}, {cut.y:.4f}); "
                f"{inner.segments()} segments to {key}")
        else:
            arc.table, arc.pinned = key, True
            if how == "snap":
                v = (min if e % 2 == 0 else max)(arc.verts, key=coord)
                if v.fixed:  # a fixed row's point stays; this boundary gets its own
                    copy = Vertex(v.x, v.y)
                    arc.verts = [copy if w is v else w for w in arc.verts]
                    v = copy
                move(v, axis, value, f"{key} {edge} {value}: {pair}")
            elif min(abs(coord(w) - value) for w in arc.verts) > 0.0005:
                fail(f"{pair} does not touch the {key} {edge} edge")


def fit_state_line(arcs):
    """Moves the free ends near the Nevada line onto it, along the parallel."""
    degree = defaultdict(int)
    for a in arcs:
        degree[id(a.verts[0])] += 1
        degree[id(a.verts[-1])] += 1
    (ax, ay), (bx, by) = NEVADA_LINE
    for a in arcs:
        for v in (a.verts[0], a.verts[-1]):
            if degree[id(v)] != 1 or v.fixed or not by <= v.y <= ay:
                continue
            x = ax + (v.y - ay) * (bx - ax) / (by - ay)
            if abs(v.x - x) <= NEVADA_REACH:
                move(v, 0, x, f"Nevada line: {a.label}")


def snap_outliers(arcs, tables):
    """Moves vertices just outside the only tables an arc may go to."""
    for arc in arcs:
        if arc.pinned:
            continue
        ok = allowed(arc, tables)
        if any(fits(arc, t) for t in ok):
            continue
        near = [t for t in ok if fits(arc, t, SNAP_LIMIT)]
        if not near:
            fail(f"{arc.label} fits none of the tables {sorted(ok)}")
        t = near[0]
        box = TABLES[t].box
        for v in arc.verts:
            for axis, lo, hi in ((0, box[0], box[1]), (1, box[2], box[3])):
                c = v.x if axis == 0 else v.y
                if c < lo - EPS or c > hi + EPS:
                    move(v, axis, lo if c < lo else hi, f"{t} edge: {arc.label}")
        arc.table, arc.pinned = t, True


def box_centre(key):
    b = TABLES[key].box
    return (b[0] + b[1]) / 2, (b[2] + b[3]) / 2


def min_trails(arcs):
    """The fewest open trails that cover the arcs."""
    parent = {}

    def find(k):
        while parent.setdefault(k, k) != k:
            parent[k] = parent[parent[k]]
            k = parent[k]
        return k

    degree = defaultdict(int)
    for a in arcs:
        u, w = id(a.verts[0]), id(a.verts[-1])
        degree[u] += 1
        degree[w] += 1
        parent[find(u)] = find(w)
    odd = defaultdict(int)
    comps = set()
    for k, d in degree.items():
        comps.add(find(k))
        if d % 2:
            odd[find(k)] += 1
    # A component without odd vertices needs two, as no polyline may close.
    return sum(odd[c] // 2 if odd[c] else 2 for c in comps)


def assign_tables(arcs, tables, whole_arcs):
    """Gives each free arc one of its eligible tables, balancing table sizes."""
    free = []
    for a in arcs:
        a.eligible = sorted(t for t in allowed(a, tables) if fits(a, t))
        if a.pinned:
            continue
        if not a.eligible:
            fail(f"{a.label} fits none of its tables")
        if len(a.eligible) == 1:
            a.table = a.eligible[0]
        else:
            cx = sum(v.x for v in a.verts) / len(a.verts)
            cy = sum(v.y for v in a.verts) / len(a.verts)
            a.table = min(a.eligible, key=lambda t: math.hypot(cx - box_centre(t)[0],
                                                                cy - box_centre(t)[1]))
            free.append(a)
    total = sum(a.segments() for a in arcs)
    wanted = sum(sum(t.polylines) for t in TABLES.values())
    whole = {k: sum(1 for (t, _) in WHOLE_POLYLINES if t == k) for k in TABLES}

    def cost():
        c = 0.0
        for k, t in TABLES.items():
            own = [a for a in arcs if a.table == k]
            n = sum(a.segments() for a in own)
            c += ((n - sum(t.polylines) * total / wanted) / 10.0) ** 2
            trails = min_trails([a for a in own if id(a) not in whole_arcs])
            c += 1000 * max(0, trails - (len(t.polylines) - whole[k])) + 10 * trails
        return c

    # Hill climbing over single moves, then over pairs of moves.
    best = cost()
    improved = True
    while improved:
        improved = False
        pairs = [(a, b) for i, a in enumerate(free) for b in free[i + 1:]]
        for group in ([(a,) for a in free], pairs):
            for arcs_moved in group:
                here = [a.table for a in arcs_moved]
                options = [[t for t in a.eligible if t != a.table] for a in arcs_moved]
                for choice in product(*options):
                    for a, t in zip(arcs_moved, choice):
                        a.table = t
                    c = cost()
                    if c < best - 1e-9:
                        best, here, improved = c, list(choice), True
                    for a, t in zip(arcs_moved, here):
                        a.table = t
            if improved:
                break
    return free


# ---------------------------------------------------------------- polylines


class Trail:
    def __init__(self, steps):
        self.steps = steps  # [(arc, forward)]
        self.key = tuple((a.uid, f) for a, f in steps)
        self._segments = self._length = None

    def verts(self):
        out = []
        for arc, fwd in self.steps:
            vs = arc.verts if fwd else arc.verts[::-1]
            out.extend(vs if not out else vs[1:])
        return out

    def segments(self):
        if self._segments is None:
            self._segments = sum(a.segments() for a, _ in self.steps)
        return self._segments

    def length(self):
        if self._length is None:
            self._length = sum(a.length() for a, _ in self.steps)
        return self._length

    def start(self):
        a, fwd = self.steps[0]
        return a.verts[0] if fwd else a.verts[-1]

    def end(self):
        a, fwd = self.steps[-1]
        return a.verts[-1] if fwd else a.verts[0]

    def reversed(self):
        return Trail([(a, not f) for a, f in reversed(self.steps)])


def euler_trails(arcs):
    """Covers the arcs with the fewest open trails (Hierholzer over a graph
    whose odd vertices are paired by extra edges)."""
    adj = defaultdict(list)
    edges = []
    for a in arcs:
        e = len(edges)
        edges.append((a.verts[0], a.verts[-1], a))
        adj[id(a.verts[0])].append(e)
        adj[id(a.verts[-1])].append(e)
    verts = {id(v): v for a in arcs for v in (a.verts[0], a.verts[-1])}
    # Components, then pair each component's odd vertices in order along x.
    seen, comps = set(), []
    for k in verts:
        if k in seen:
            continue
        comp, stack = [], [k]
        seen.add(k)
        while stack:
            u = stack.pop()
            comp.append(u)
            for e in adj[u]:
                a, b, _ = edges[e]
                for w in (id(a), id(b)):
                    if w not in seen:
                        seen.add(w)
                        stack.append(w)
        comps.append(comp)
    trails = []
    used = [False] * len(edges)
    for comp in comps:
        odd = sorted((k for k in comp if len(adj[k]) % 2), key=lambda k: (verts[k].x, verts[k].y))
        virtual = set()
        for i in range(0, len(odd), 2):
            e = len(edges)
            edges.append((verts[odd[i]], verts[odd[i + 1]], None))
            used.append(False)
            adj[odd[i]].append(e)
            adj[odd[i + 1]].append(e)
            virtual.add(e)
        start = odd[0] if odd else comp[0]
        # Hierholzer, iterative.
        ptr = defaultdict(int)
        stack, circuit = [(start, None)], []
        while stack:
            u, via = stack[-1]
            while ptr[u] < len(adj[u]) and used[adj[u][ptr[u]]]:
                ptr[u] += 1
            if ptr[u] == len(adj[u]):
                circuit.append((u, via))
                stack.pop()
                continue
            e = adj[u][ptr[u]]
            used[e] = True
            a, b, _ = edges[e]
            w = id(b) if id(a) == u else id(a)
            stack.append((w, e))
        circuit.reverse()
        # circuit: [(v0, None), (v1, e01), ...]; cut at the extra edges.
        runs, cur = [], []
        for (u, _), (w, e) in zip(circuit, circuit[1:]):
            if e in virtual:
                runs.append(cur)
                cur = []
                continue
            arc = edges[e][2]
            cur.append((arc, id(arc.verts[0]) == u))
        runs.append(cur)
        if virtual and len(runs) > 1 and runs[0] and runs[-1]:
            # The circuit passes through its start: the last run goes on
            # into the first.
            runs = [runs[-1] + runs[0]] + runs[1:-1]
        runs = [r for r in runs if r]
        for r in runs:
            trails.append(Trail(r))
    return trails


def cut_arc(arc, j):
    a = Arc(dict(arc.pairs), arc.verts[: j + 1])
    b = Arc(dict(arc.pairs), arc.verts[j:])
    for part in (a, b):
        part.table, part.pinned, part.eligible = arc.table, arc.pinned, arc.eligible
    return a, b


def min_segments(trail):
    """The fewest segments the trail can be thinned to: every arc keeps one,
    a fixed row all of its own."""
    return sum(a.segments() if a.name else 1 for a, _ in trail.steps)


PINNED = set()  # ids of vertices no thinning may remove
_fit_costs = {}


def pin_vertices(arcs):
    """Every end of a boundary run, every point on an edge of its table's
    extent and every fixed row's point stays."""
    PINNED.clear()
    _fit_costs.clear()
    for a in arcs:
        PINNED.update(id(v) for v in (a.verts[0], a.verts[-1]))
        box = TABLES[a.table].box if a.table else None
        for v in a.verts:
            if v.fixed or box and (v.x in box[:2] or v.y in box[2:]):
                PINNED.add(id(v))


def fit_cost(tr, want):
    """What bringing the trail to want segments costs: one for each segment
    added or vertex left out, and 60 for each km that thinning moves the
    line; far more for pieces below the tables' resolution, a length out of
    reach or a closed trail."""
    key = (tr.key, want)
    if key not in _fit_costs:
        n = tr.segments()
        if min_segments(tr) > want:
            c = 1e4
        elif n < want:
            c = want - n
            if tr.length() < 0.005 * want:
                c += 100 * (want - n)
        elif n > want:
            got = fit_length(tr, want)
            c = 1e4 if got is None else n - want + 60 * deg_to_km(got[2])
        else:
            c = 0
        if tr.start() is tr.end():
            c += 1e4
        _fit_costs[key] = c
    return _fit_costs[key]


def match_slots(trails, key, fixed_slot):
    """Places the trails in the table's polylines: fixed ones where they
    belong, the rest by size and then by swaps while they lower the cost.
    Returns (cost, {slot: trail})."""
    lengths = TABLES[key].polylines
    placed = {}
    free = []
    for tr in trails:
        s = fixed_slot(tr)
        if s is None:
            free.append(tr)
        elif s < 0 or s in placed:
            return math.inf, None
        else:
            placed[s] = tr
    slots = sorted((s for s in range(len(lengths)) if s not in placed), key=lambda s: -lengths[s])
    if len(free) != len(slots):
        return (math.inf if len(free) > len(slots) else 1e6 * (len(slots) - len(free))), None
    free.sort(key=lambda tr: (-tr.segments(), -tr.length()))
    cost = [fit_cost(tr, lengths[s]) for tr, s in zip(free, slots)]
    improved = True
    while improved:
        improved = False
        for i in range(len(free)):
            for j in range(i + 1, len(free)):
                old = cost[i] + cost[j]
                ci, cj = fit_cost(free[j], lengths[slots[i]]), fit_cost(free[i], lengths[slots[j]])
                if ci + cj < old - 1e-9:
                    free[i], free[j] = free[j], free[i]
                    cost[i], cost[j] = ci, cj
                    improved = True
    total = sum(cost) + sum(fit_cost(tr, lengths[s]) for s, tr in placed.items())
    placed.update(zip(slots, free))
    return total, placed


def trail_places(trails):
    where = defaultdict(list)
    for ti, tr in enumerate(trails):
        v = tr.start()
        where[id(v)].append((ti, 0))
        for pos, (arc, fwd) in enumerate(tr.steps, 1):
            v = arc.verts[-1] if fwd else arc.verts[0]
            where[id(v)].append((ti, pos))
    return where


def swap_tails(trails, ai, i, bi, j, how):
    rev = lambda st: [(arc, not f) for arc, f in reversed(st)]
    A, B = trails[ai].steps, trails[bi].steps
    a1, a2, b1, b2 = A[:i], A[i:], B[:j], B[j:]
    x, y = (a1 + b2, b1 + a2) if how == 0 else (a1 + rev(b1), rev(a2) + b2)
    if not x or not y:
        return None
    return [t for k, t in enumerate(trails) if k not in (ai, bi)] + [Trail(x), Trail(y)]


def random_exchange(trails, rng):
    shared = [p for p in trail_places(trails).values() if len({ti for ti, _ in p}) > 1]
    if not shared:
        return None
    for _ in range(20):
        places = rng.choice(shared)
        (ai, i), (bi, j) = rng.sample(places, 2)
        if ai != bi:
            cand = swap_tails(trails, ai, i, bi, j, rng.randrange(2))
            if cand:
                return cand
    return None


def exchanges(trails):
    """Every way to swap the tails of two trails that meet at a vertex."""
    for places in trail_places(trails).values():
        for x in range(len(places)):
            for y in range(x + 1, len(places)):
                (ai, i), (bi, j) = places[x], places[y]
                if ai == bi:
                    continue
                for how in (0, 1):
                    cand = swap_tails(trails, ai, i, bi, j, how)
                    if cand:
                        yield cand


def build_polylines(arcs, rows, key):
    """Cuts a table into its polylines; returns trails in table order."""
    t = TABLES[key]
    own = [a for a in arcs if a.table == key]
    whole = {}
    for (k, slot), parts in WHOLE_POLYLINES.items():
        if k != key:
            continue
        steps = []
        for p in parts:
            arc = rows[p] if p in rows else find_arc(own, p)
            if arc.table != key:
                fail(f"{arc.label} must be in {key} for polyline {slot}")
            if not steps:
                fwd = p in rows
            else:
                prev_end = Trail(steps).end()
                fwd = arc.verts[0] is prev_end
                if not fwd and arc.verts[-1] is not prev_end:
                    fail(f"polyline {slot} of {key}: {arc.label} does not join")
            steps.append((arc, fwd))
        whole[slot - 1] = Trail(steps)
    in_whole = {id(a) for tr in whole.values() for a, _ in tr.steps}
    rest = [a for a in own if id(a) not in in_whole]
    trails = euler_trails(rest)
    ends = {rows[name]: slot - 1 for (k, slot), name in POLYLINE_ENDS.items() if k == key}
    lengths = list(t.polylines)

    def fixed_slot(tr):
        found = [ends[a] for a, _ in tr.steps if a in ends]
        if len(found) > 1:
            return -1  # two fixed ends in one trail
        return found[0] if found else None

    def slot_of(tr):
        for s, w in whole.items():
            if w is tr:
                return s
        return fixed_slot(tr)

    def cost(ts):
        return match_slots(ts + list(whole.values()), key, slot_of)[0]

    need = len(lengths) - len(whole)
    if len(trails) > need:
        fail(f"{key} needs at least {len(trails) + len(whole)} polylines, {len(lengths)} stated")
    # Cut trails one at a time between arcs where the cut brings the lengths
    # nearest to the stated ones.
    while len(trails) < need:
        best = None
        for i, tr in enumerate(trails):
            for k in range(1, len(tr.steps)):
                cand = trails[:i] + [Trail(tr.steps[:k]), Trail(tr.steps[k:])] + trails[i + 1:]
                c = cost(cand)
                if best is None or c < best[0]:
                    best = (c, cand)
            for si, (arc, fwd) in enumerate(tr.steps):
                if arc.name or arc.segments() < 2:
                    continue
                for j in range(1, arc.segments()):
                    a, b = cut_arc(arc, j)
                    first, second = ((a, True), (b, True)) if fwd else ((b, False), (a, False))
                    cand = (trails[:i] + [Trail(tr.steps[:si] + [first]),
                                          Trail([second] + tr.steps[si + 1:])] + trails[i + 1:])
                    c = cost(cand) + 5  # cuts between arcs come first
                    if best is None or c < best[0]:
                        best = (c, cand, arc, a, b)
        if best is None:
            fail(f"{key}: too few arcs for {len(lengths)} polylines")
        if len(best) == 5:
            _, cand, arc, a, b = best
            arcs.remove(arc)
            arcs.extend([a, b])
            pin_vertices(arcs)
        trails = best[1]
    # Swap tails of trails that meet: annealing from a fixed seed (so every
    # run gives the same tables), then plain descent.
    rng = random.Random(SEED)
    current = cost(trails)
    best = (current, trails)
    steps = ANNEAL_STEPS
    for step in range(steps):
        temp = 30.0 * (0.002 ** (step / steps))
        cand = random_exchange(trails, rng)
        if cand is None:
            break
        c = cost(cand)
        if c <= current or rng.random() < math.exp((current - c) / temp):
            trails, current = cand, c
            if c < best[0]:
                best = (c, cand)
    current, trails = best
    improved = True
    while improved:
        improved = False
        for cand in exchanges(trails):
            c = cost(cand)
            if c < current - 1e-9:
                trails, current, improved = cand, c, True
                break
    if thins(trails, key, slot_of, whole) and len(euler_trails(rest)) == need:
        fewest, exact = fitting_layouts(rest, key, slot_of, whole)
        log(f"  {key}: every layout in {len(lengths)} polylines leaves out at least "
            f"{fewest} source vertices")
        if exact:
            c, cand = min(((cost(ts), ts) for ts in exact), key=lambda x: x[0])
            if c < current:
                trails, current = cand, c
    if current >= 1e4:
        fail(f"{key}: no layout puts every fixed row in its polyline "
             f"and every polyline within reach of its length")
    placed = match_slots(trails + list(whole.values()), key, slot_of)[1]
    order = [placed[s] for s in range(len(lengths))]
    for s, tr in enumerate(order):
        row = next((a for a, _ in tr.steps if a in ends), None)
        if row is None:
            continue
        if tr.steps[-1][0] is not row:
            order[s] = tr = tr.reversed()
        if tr.steps[-1] != (row, True):
            fail(f"fixed row {row.name} does not end polyline {s + 1} of {key}")
    return orient(order, key)


def thins(trails, key, slot_of, whole):
    placed = match_slots(trails + list(whole.values()), key, slot_of)[1]
    return placed is None or any(tr.segments() > TABLES[key].polylines[s]
                                 for s, tr in placed.items())


def junction_pairings(ends):
    """The ways trails can pass a vertex with these arc ends: pairs of ends
    that join, one end left over (a trail ends there) where the count is odd."""
    if not ends:
        return [[]]
    if len(ends) % 2:
        return [m for i in range(len(ends)) for m in junction_pairings(ends[:i] + ends[i + 1:])]
    first, rest = ends[0], ends[1:]
    return [[(first, rest[i])] + m for i in range(len(rest))
            for m in junction_pairings(rest[:i] + rest[i + 1:])]


def trails_from(arcs, pairing):
    """The open trails a choice of pairings makes, or None if one closes."""
    partner = {}
    for x, y in pairing:
        partner[x], partner[y] = y, x
    trails, seen = [], set()
    for a in arcs:
        for side in (0, 1):
            if (a.uid, side) in partner or a.uid in seen:
                continue
            steps, arc, enter = [], a, side
            while True:
                seen.add(arc.uid)
                steps.append((arc, enter == 0))
                nxt = partner.get((arc.uid, 1 - enter))
                if nxt is None:
                    break
                arc, enter = by_uid[nxt[0]], nxt[1]
            trails.append(Trail(steps))
    if len(seen) != len(arcs):
        return None
    return trails


by_uid = {}
EXACT_LIMIT = 20000  # pairings tried per group of connected arcs


def fitting_layouts(rest, key, slot_of, whole):
    """Tries every layout with the fewest trails, the only ones that fit the
    table's polylines when the table has no polyline to spare (one per set
    of trail lengths): (the fewest source vertices a layout leaves out, up to
    EXACT_KEEP layouts that leave out no more), or (None, []) if there are
    too many to try."""
    by_uid.update((a.uid, a) for a in rest)
    ends = defaultdict(list)
    for a in rest:
        ends[id(a.verts[0])].append((a.uid, 0))
        ends[id(a.verts[-1])].append((a.uid, 1))
    # Connected groups of arcs, each tried on its own.
    group = {}
    for a in rest:
        group[a.uid] = a.uid

    def find(u):
        while group[u] != u:
            group[u] = group[group[u]]
            u = group[u]
        return u

    for es in ends.values():
        for uid, _ in es[1:]:
            group[find(uid)] = find(es[0][0])
    groups = defaultdict(list)
    for a in rest:
        groups[find(a.uid)].append(a)
    options = []
    for arcs in groups.values():
        uids = {a.uid for a in arcs}
        verts = [es for es in ends.values() if es[0][0] in uids]
        ways = [junction_pairings(es) for es in verts]
        if math.prod(len(w) for w in ways) > EXACT_LIMIT:
            return None, []
        found = {}
        for choice in product(*ways):
            trails = trails_from(arcs, [p for c in choice for p in c])
            if trails is None:
                continue
            sig = tuple(sorted((tr.segments(), slot_of(tr) is not None) for tr in trails))
            found.setdefault(sig, trails)
        options.append(list(found.values()))
    slots = TABLES[key].polylines
    taken = {s for s in (slot_of(tr) for tr in whole.values()) if s is not None}
    scored = []
    for combo in product(*options):
        trails = [tr for part in combo for tr in part]
        scored.append((excess(trails, slots, slot_of, taken), len(scored), trails))
    scored.sort(key=lambda x: x[:2])
    return scored[0][0], [trails for _, _, trails in scored[:EXACT_KEEP]]


EXACT_KEEP = 2000  # layouts, fewest vertices left out first, that are compared in full


def excess(trails, slots, slot_of, taken):
    """The fewest source segments the trails lose to their polylines' lengths:
    fixed trails in their own polylines, the rest longest to longest."""
    over, free = 0, []
    for tr in trails:
        s = slot_of(tr)
        if s is None:
            free.append(tr.segments())
        elif s < 0:
            return math.inf
        else:
            over += max(0, tr.segments() - slots[s])
            taken = taken | {s}
    rest = sorted((n for i, n in enumerate(slots) if i not in taken), reverse=True)
    if len(rest) != len(free):
        return math.inf
    return over + sum(max(0, n - m) for n, m in zip(sorted(free, reverse=True), rest))


def fixed_direction(tr):
    return any(a.name for a, _ in tr.steps)


def orient(order, key):
    """Turns free polylines so that none starts where the one before ends."""
    for i in range(1, len(order)):
        prev, cur = order[i - 1], order[i]
        if cur.start() is not prev.end():
            continue
        if not fixed_direction(cur) and cur.end() is not prev.end():
            order[i] = cur.reversed()
        elif not fixed_direction(prev) and prev.start() is not cur.start() and (
                i < 2 or prev.end() is not order[i - 2].end()):
            order[i - 1] = prev.reversed()
        else:
            fail(f"{key}: polylines {i} and {i + 1} cannot be kept apart")
    for i, tr in enumerate(order):
        if tr.start() is tr.end():
            fail(f"{key}: polyline {i + 1} closes on itself")
    return order


# ---------------------------------------------------------------- segment counts


def area(a, b, c):
    k = math.cos(math.radians(b.y))
    return abs((b.x - a.x) * k * (c.y - a.y) - (c.x - a.x) * k * (b.y - a.y)) / 2


def off_line(v, a, b):
    """Distance of v from segment ab, in degrees of latitude."""
    k = math.cos(math.radians(v.y))
    ax, ay, bx, by, px, py = a.x * k, a.y, b.x * k, b.y, v.x * k, v.y
    dx, dy = bx - ax, by - ay
    dd = dx * dx + dy * dy
    t = 0.0 if dd == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / dd))
    return math.hypot(ax + t * dx - px, ay + t * dy - py)


def fit_length(trail, want):
    """The trail's vertices thinned or divided to want segments."""
    vs = trail.verts()
    frozen = set()  # segments of fixed rows, by their start vertex
    for arc, fwd in trail.steps:
        if arc.name:
            seq = arc.verts if fwd else arc.verts[::-1]
            frozen.update(id(v) for v in seq[:-1])
    have = len(vs) - 1
    if have > want:
        # Visvalingam: drop the vertex whose triangle with its neighbours is
        # smallest, over a linked list with a heap of stale-checked entries.
        prev = list(range(-1, len(vs) - 1))
        nxt = list(range(1, len(vs) + 1))
        alive = [True] * len(vs)
        heap = []

        def push(i):
            if 0 < i < len(vs) - 1 and id(vs[i]) not in PINNED:
                heapq.heappush(heap, (area(vs[prev[i]], vs[i], vs[nxt[i]]), i, prev[i], nxt[i]))

        for i in range(1, len(vs) - 1):
            push(i)
        count = have
        while count > want:
            if not heap:
                return None
            _, i, p, n = heapq.heappop(heap)
            if not alive[i] or prev[i] != p or nxt[i] != n:
                continue
            alive[i] = False
            nxt[p], prev[n] = n, p
            count -= 1
            push(p)
            push(n)
        keep = [v for v, a in zip(vs, alive) if a]
        # How far the thinned line lies from the dropped vertices.
        worst, last = 0.0, 0
        for i in range(1, len(vs)):
            if alive[i]:
                for k in range(last + 1, i):
                    worst = max(worst, off_line(vs[k], vs[last], vs[i]))
                last = i
        return keep, have - want, worst
    if have < want:
        spans = [(i, dist(a, b)) for i, (a, b) in enumerate(zip(vs, vs[1:]))
                 if id(a) not in frozen]
        if not spans:
            return None
        parts = {i: 1 for i, _ in spans}
        length = dict(spans)
        for _ in range(want - have):
            i = max(parts, key=lambda i: (length[i] / parts[i], -i))
            parts[i] += 1
        out = [vs[0]]
        for i, (a, b) in enumerate(zip(vs, vs[1:])):
            for k in range(1, parts.get(i, 1)):
                f = k / parts[i]
                out.append(Vertex(a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)))
            out.append(b)
        return out, 0, 0.0
    return vs, 0, 0.0


# ---------------------------------------------------------------- checks and report


def clip_length(p, q, window):
    """Length of segment pq inside the window (Liang-Barsky)."""
    x1, y1, x2, y2 = window
    xmin, xmax, ymin, ymax = min(x1, x2), max(x1, x2), min(y1, y2), max(y1, y2)
    t0, t1 = 0.0, 1.0
    dx, dy = q[0] - p[0], q[1] - p[1]
    for pv, qv in ((-dx, p[0] - xmin), (dx, xmax - p[0]), (-dy, p[1] - ymin), (dy, ymax - p[1])):
        if pv == 0:
            if qv < 0:
                return 0.0
            continue
        t = qv / pv
        if pv < 0:
            t0 = max(t0, t)
        else:
            t1 = min(t1, t)
    if t0 >= t1:
        return 0.0
    k = math.cos(math.radians((p[1] + q[1]) / 2))
    return (t1 - t0) * math.hypot(dx * k, dy)


def read_outline(path):
    try:
        return [pts for _, pts in read_point_groups(path, "ring")]
    except SourceError as e:
        fail(str(e))


def near_outline(p, rings, tol):
    for ring in rings:
        for a, b in zip(ring, ring[1:]):
            dx, dy = b[0] - a[0], b[1] - a[1]
            dd = dx * dx + dy * dy
            t = ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / dd if dd else 0.0
            t = max(0.0, min(1.0, t))
            if math.hypot(a[0] + t * dx - p[0], a[1] + t * dy - p[1]) <= tol:
                return True
    return False


def check(tables_out, outline):
    """Every invariant the tables must keep; returns the problems found."""
    problems = []
    seen = {}
    for key in TABLE_ORDER:
        segs = tables_out[key]
        t = TABLES[key]
        if len(segs) != sum(t.polylines):
            problems.append(f"{key}: {len(segs)} segments, {sum(t.polylines)} stated")
        xs = [c for s in segs for c in (s[0], s[2])]
        ys = [c for s in segs for c in (s[1], s[3])]
        if (min(xs), max(xs), min(ys), max(ys)) != t.box:
            problems.append(f"{key}: extent {(min(xs), max(xs), min(ys), max(ys))}, {t.box} stated")
        runs, n = [], 0
        for i, s in enumerate(segs):
            n += 1
            if i + 1 == len(segs) or (segs[i + 1][0], segs[i + 1][1]) != (s[2], s[3]):
                runs.append(n)
                n = 0
        if runs != t.polylines:
            problems.append(f"{key}: polylines {runs}, {t.polylines} stated")
        for i, s in enumerate(segs, 1):
            if (s[0], s[1]) == (s[2], s[3]):
                problems.append(f"{key} segment {i} has zero length")
            for k in ((s[0], s[1], s[2], s[3]), (s[2], s[3], s[0], s[1])):
                if k in seen:
                    problems.append(f"{key} segment {i} repeats {seen[k]}")
            seen[(s[0], s[1], s[2], s[3])] = f"{key} segment {i}"
            if outline:
                mids = [(s[0] + f * (s[2] - s[0]), s[1] + f * (s[3] - s[1]))
                        for f in (0.0, 0.25, 0.5, 0.75, 1.0)]
                if all(near_outline(p, outline, OUTLINE_TOL) for p in mids):
                    problems.append(f"{key} segment {i} runs along the state outline")
    # In table order, and S2 then N1 as the CTY command draws them.
    for a, b in zip(TABLE_ORDER, TABLE_ORDER[1:] + TABLE_ORDER[:1]):
        if (tables_out[a][-1][2], tables_out[a][-1][3]) == tables_out[b][0][:2]:
            problems.append(f"the last polyline of {a} runs on into {b}")
    for name, (key, slot, _, pts) in FIXED_ROWS.items():
        t = TABLES[key]
        first = sum(t.polylines[: slot - 1])
        segs = tables_out[key]
        want = [(round3(a[0]), round3(a[1]), round3(b[0]), round3(b[1]))
                for a, b in zip(pts, pts[1:])]
        at_start = segs[first:first + len(want)]
        at_end = segs[first + t.polylines[slot - 1] - len(want):first + t.polylines[slot - 1]]
        if want != at_start and want != at_end:
            problems.append(f"fixed row {name} not at polyline {slot} of {key}")
    return problems


def coverage(arcs, tables):
    """Share of each view's own county boundaries that its tables draw."""
    lines = []
    for code, name, window, tabs in VIEWS:
        drawn = set(tabs.split())
        total = shown = inwin = 0.0
        missing = defaultdict(float)
        for a in arcs:
            if a.source:
                pieces = a.source
            else:
                pair = next(iter(a.pairs))
                pieces = [(pair, (p.x, p.y), (q.x, q.y)) for p, q in zip(a.verts, a.verts[1:])]
            for pair, pp, qq in pieces:
                if name and name not in pair.split("|"):
                    continue
                full = clip_length(pp, qq, (-180, 90, 0, 0))
                win = clip_length(pp, qq, window)
                part = win if name is None else full
                total += part
                inwin += win
                if a.table in drawn:
                    shown += part
                elif part > 0:
                    missing[pair] += part
        if total == 0:
            lines.append(f"  {code} {name or '(region)'}: no county boundary")
            continue
        text = f"  {code} {(name or 'region, in window'):16} {tabs:12} {100 * shown / total:6.2f}%"
        if name:
            text += f"   (inside its window {100 * inwin / total:6.2f}%)"
        if missing:
            text += "  not drawn: " + ", ".join(
                f"{p} {deg_to_km(l):.1f} km" for p, l in sorted(missing.items()))
        lines.append(text)
    return lines


def source_vertices(source):
    """{pair: [(lon, lat)]}: every vertex of the source at its own precision."""
    out = defaultdict(list)
    for pair, pts in source:
        out[pair] += pts
    return out


def farthest_vertices(vertices, tables_out):
    """Per view: the source vertex of its county's boundaries (of a region
    view: inside its window) farthest from the segments its tables draw."""
    lines = []
    for code, name, window, tabs in VIEWS:
        segs = [s for t in tabs.split() for s in tables_out[t]]
        xmin, xmax = sorted((window[0], window[2]))
        ymin, ymax = sorted((window[1], window[3]))
        worst = (0.0, None, None)
        for pair, pts in vertices.items():
            if name and name not in pair.split("|"):
                continue
            for p in pts:
                if not name and not (xmin <= p[0] <= xmax and ymin <= p[1] <= ymax):
                    continue
                d = min(distance_to_segment_km(p, s[:2], s[2:]) for s in segs)
                if d > worst[0]:
                    worst = (d, pair, p)
        d, pair, p = worst
        where = f"  ({pair}, {p[0]:.4f} {p[1]:.4f})" if pair else ""
        lines.append(f"  {code} {(name or 'region, in window'):16} {tabs:12} {d:5.2f} km{where}")
    return lines


# ---------------------------------------------------------------- output


COMMENT = """\
// County-line table {module}: the boundaries between California counties
// that {operation} draws, one segment (x1, y1, x2, y2) a row, in world
// coordinates (longitude west negative, latitude). Polylines follow one
// another; each boundary is stored once over the four tables.
//
// Generated from us-atlas 3.0.1 counties-10m.json (Copyright 2013-2019 Michael
// Bostock, ISC licence), derived from the US Census Bureau's 2017 cartographic
// boundary files, by, from the repository, with the views the viewer exports:
// build/quavis --export-geojson build/export
// python3 tools/gen_counties.py --views build/export
//     ../shared/data/counties/ca_county_arcs_usatlas.txt viewer/layers
// (--outline ../shared/data/outline/ca_outline_gshhg_full.txt also checks that no segment runs
// along the state outline). Do not edit by hand.
"""


def write_table(directory, key, segs):
    t = TABLES[key]
    rows = [cpp_row(three_decimals(c) + "f" for c in s) for s in segs]
    text = cpp_source(COMMENT.format(module=t.module, operation=t.operation),
                      "viewer/layers/county_lines.h", [(f"constexpr Segment k{t.module}[]", rows)],
                      [f"const SegmentTable {t.symbol}{{k{t.module}}};"], format_off=True)
    with open(os.path.join(directory, t.file), "w", encoding="utf-8") as f:
        f.write(text)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("arcs", help="county arcs, as ca_county_arcs_usatlas.txt")
    ap.add_argument("outdir", help="directory for coulinn1.cpp ... coulins2.cpp")
    ap.add_argument("--outline", help="state outline rings, to check against")
    ap.add_argument("--views", required=True, metavar="DIR",
                    help="the viewer's export (build/quavis --export-geojson DIR)")
    args = ap.parse_args()

    source = read_source(args.arcs)
    arcs = make_arcs(source)
    source_segments = sum(a.segments() for a in arcs)
    counties = {c for a in arcs for p in a.pairs for c in p.split("|")}
    VIEWS[:] = read_views(args.views, counties)
    tables = county_tables()
    if counties != set(tables):
        fail(f"counties in the data and the views differ: {sorted(counties ^ set(tables))}")
    log(f"source: {len(arcs)} boundaries, {source_segments} segments, {len(counties)} counties")
    log("points moved:")
    rows = apply_fixed_rows(arcs)
    apply_extent_rules(arcs)
    snap_outliers(arcs, tables)
    fit_state_line(arcs)
    whole_arcs = {id(rows[p] if p in rows else find_arc(arcs, p))
                  for parts in WHOLE_POLYLINES.values() for p in parts}
    assign_tables(arcs, tables, whole_arcs)

    pin_vertices(arcs)
    order = {}
    for key in TABLE_ORDER:
        order[key] = build_polylines(arcs, rows, key)
    out = {}
    log("polylines (source segments -> table segments):")
    for key in TABLE_ORDER:
        t = TABLES[key]
        segs = []
        thinned = divided = 0
        for i, tr in enumerate(order[key]):
            got = fit_length(tr, t.polylines[i])
            if got is None:
                fail(f"{key} polyline {i + 1}: cannot reach {t.polylines[i]} segments "
                     f"from {tr.segments()}")
            vs, lost, worst = got
            thinned += lost
            divided += max(0, t.polylines[i] - tr.segments())
            note = f" (thinned, at most {deg_to_km(worst):.2f} km off)" if lost else ""
            log(f"  {key} {i + 1:2}: {tr.segments():3} -> {t.polylines[i]:3}  "
                + ", ".join(a.label for a, _ in tr.steps) + note)
            segs.append(vs)
        out[key] = segs
        log(f"  {key}: {thinned} vertices left out, {divided} added by dividing segments")

    # Round once, shared points together.
    for key in TABLE_ORDER:
        for vs in out[key]:
            for v in vs:
                v.x, v.y = round3(v.x), round3(v.y)
    rounded = {key: [(a.x, a.y, b.x, b.y) for vs in out[key] for a, b in zip(vs, vs[1:])]
               for key in TABLE_ORDER}
    outline = read_outline(args.outline) if args.outline else None
    problems = check(rounded, outline)

    log("tables:")
    for key in TABLE_ORDER:
        segs = rounded[key]
        straight = sum(1 for s in segs if s[0] == s[2] or s[1] == s[3])
        log(f"  {TABLES[key].module}: {len(segs)} segments, "
            f"{len(TABLES[key].polylines)} polylines, {straight} along a meridian or parallel")
    log("boundaries by table:")
    by_table = defaultdict(list)
    for a in arcs:
        by_table[a.table].append(a)
    for key in TABLE_ORDER:
        names = sorted({a.label for a in by_table[key]})
        log(f"  {key}: " + "; ".join(names))
    log("coverage: share of each view's own county boundary length its tables draw")
    for line in coverage(arcs, tables):
        log(line)
    log("largest distance of a source vertex from the lines its view draws:")
    for line in farthest_vertices(source_vertices(source), rounded):
        log(line)
    print("\n".join(REPORT), file=sys.stderr)
    if problems:
        fail("invariants broken:\n  " + "\n  ".join(problems))
    for key in TABLE_ORDER:
        write_table(args.outdir, key, rounded[key])


if __name__ == "__main__":
    main()
