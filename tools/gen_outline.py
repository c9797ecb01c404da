#!/usr/bin/env python3
"""Write the five state outline pieces as C++ tables from a coastline ring file.

Usage:
  python3 tools/gen_outline.py ../shared/data/outline/ca_outline_gshhg_full.txt \\
      > viewer/shell/state_outline_data.cpp

The input holds closed rings in degrees, one "lon lat" pair a line, each ring
after a header line that starts with ">": the mainland ring first (from the
Oregon corner south along the coast, round the Bay, along the Mexican border,
up the Colorado River, the Nevada and Oregon lines and back), then San Miguel,
Santa Rosa, Santa Cruz, West and Middle Anacapa (one ring), East Anacapa,
Santa Barbara, San Nicolas, Santa Catalina and San Clemente.

Each line of coast is simplified top-down (Douglas-Peucker order, the vertex
farthest from its chord first) to the fixed segment counts, with the joins,
the border corners and the extreme points forced in. A required coordinate
that the source misses is met by moving the nearest source vertex onto it;
source vertices beyond a required extent are left out. The C++ source goes to
stdout; a report of every moved point and of how far each piece strays from
the source goes to stderr. Any broken invariant ends the tool with status 1.
"""

import heapq
import math
import sys

from map_tables import (SourceError, cpp_row, cpp_source, distance_km, distance_to_segment_km,
                        read_point_groups, short_decimal)

MAX_SEGMENT = 0.22  # degrees; only the border rows below may be longer

OREGON_CORNER = (-124.207, 41.996)
JOINS = [(-124.148, 41.656), (-122.531, 37.89), (-121.27, 35.656), (-117.625, 33.375)]
COAST_END = (-117.13, 32.546)  # the coast's last vertex before the border
MEXICO_COAST = (-117.125, 32.531)
MEXICO_RIVER = (-114.718, 32.703)
RIVER_NEVADA = (-114.63, 35.01)
TAHOE_BEND = (-120.0, 39.0)
NEVADA_OREGON = (-120.0, 42.0)

# Piece extents: longitude from, to; latitude from, to.
PIECE_BOXES = [
    (-124.265, -118.312, 32.79, 41.996),
    (-124.406, -122.468, 37.812, 41.656),
    (-122.531, -121.27, 35.656, 38.156),
    (-121.27, -117.625, 33.375, 35.656),
    (-124.207, -114.14, 32.531, 42.0),
]
PIECE_SEGMENTS = [270, 270, 270, 270, 228]
PIECE1_COAST_SEGMENTS = 24
# Piece 5 after its free coast and river: the coast's last row, the Mexican
# border, the Nevada line, the northern Nevada line and the Oregon line.
PIECE5_FIXED_SEGMENTS = 5

# Drawing order of the island rings: source ring index, name, segments, box.
# West and Middle Anacapa come from one source ring (split at its waist).
ANACAPA_BOX = (-119.44, -119.343, 34.01, 34.028)
ANACAPA_CHANNEL_KM = 0.2
ISLANDS = [
    (9, "San Clemente Island", 53, (-118.609, -118.351, 32.79, 33.039)),
    (2, "Santa Rosa Island", 38, (-120.25, -119.968, 33.899, 34.039)),
    (1, "San Miguel Island", 26, (-120.461, -120.296, 34.015, 34.07)),
    (7, "San Nicolas Island", 23, (-119.574, -119.417, 33.206, 33.284)),
    (6, "Santa Barbara Island", 9, (-119.046, -119.015, 33.468, 33.5)),
    (8, "Santa Catalina Island", 49, (-118.613, -118.312, 33.288, 33.475)),
    (3, "Santa Cruz Island", 34, (-119.953, -119.531, 33.937, 34.075)),
    ("west", "West Anacapa Island", 4, None),
    ("middle", "Middle Anacapa Island", 5, None),
    (5, "East Anacapa Island", 5, None),
]

SEEDS = [
    (-125, 43), (-122.375, 38.125), (-122.25, 37.625), (-122, 36), (-123, 35.6),
    (-124.6, 42.3), (-119.25, 34.125), (-118.625, 34), (-118.875, 34.031), (-117.5, 33.25),
    (-117.25, 32.625), (-120.625, 34.5), (-120.75, 35.125), (-121.75, 36.125), (-122.25, 37),
    (-122.5, 37.375), (-122.375, 37.812), (-123, 38.125), (-123.875, 39.375),
    (-124.25, 40.125), (-124.125, 41.5), (-124.125, 42),
]
SEA_SEEDS = range(1, 21)  # seeds 2 to 21, zero-based
# The simplified coast keeps at least this share of a sea seed's distance
# from the source coast, so the seed stays well on the sea side.
SEED_CLEARANCE = 0.75
# Seed 2 lies in San Pablo Bay just off its north shore. Where the AC view
# draws that shore over the seed's pixel, the fill there does nothing and the
# bay stays black; so the shore vertices above the seed move north onto the
# circle of SHORE_PUSH_PX AC pixels about it, and every segment must keep
# SEED_PIXEL_CLEARANCE from it. Piece 3's north extent (38.156) allows at
# most 1.31 pixels there. No vertex moves farther than MAX_SHORE_PUSH_KM, the
# largest move the required coordinates already make.
AC_WINDOW = (-125.0, 42.5, -113.0, 32.0)  # west, north, east, south
AC_PORT = (1, 33, 638, 478)  # view-port pixels: left, top, right, bottom
SEED_PIXEL_CLEARANCE = [(1, 1.2)]  # zero-based seed index, AC pixels
# Chords keep a little more, for the rounding to thousandths.
ROUNDING_PX = 0.05
SHORE_PUSH_PX = 1.3
MAX_SHORE_PUSH_KM = 2.6
# Land beyond Carquinez Strait: the Bay shore must close it off.
DELTA_POINTS = [(-122.15, 38.045), (-121.95, 38.08), (-121.6, 38.1)]


def fail(message):
    sys.exit(f"gen_outline: {message}")


def read_rings(path):
    try:
        rings = read_point_groups(path, "ring")
    except SourceError as e:
        fail(str(e))
    if len(rings) != 10:
        fail(f"{path}: expected 10 rings, found {len(rings)}")
    for name, pts in rings:
        if len(pts) < 4 or pts[0] != pts[-1]:
            fail(f"{path}: ring '{name}' is not closed")
    return rings


# --- geometry in kilometres (for shape) and in thousandths (for checks) ---


def km_to_polyline(p, pts):
    return min(distance_to_segment_km(p, pts[i], pts[i + 1]) for i in range(len(pts) - 1))


def ac_pixel(p):
    """Where a world point falls in the AC view, in unrounded pixels."""
    (west, north, east, south), (left, top, right, bottom) = AC_WINDOW, AC_PORT
    return (left + (p[0] - west) * (right - left) / (east - west),
            bottom - (p[1] - south) * (bottom - top) / (north - south))


def ac_latitude(y):
    (_, north, _, south), (_, top, _, bottom) = AC_WINDOW, AC_PORT
    return south + (bottom - y) * (north - south) / (bottom - top)


def pixels_to_segment(p, a, b):
    """AC pixels from world point p to the segment a-b."""
    (px, py), (ax, ay), (bx, by) = ac_pixel(p), ac_pixel(a), ac_pixel(b)
    dx, dy = bx - ax, by - ay
    d2 = dx * dx + dy * dy
    t = 0.0 if d2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / d2))
    return math.hypot(ax + t * dx - px, ay + t * dy - py)


def thousandths(v):
    return int(math.floor(v * 1000 + 0.5))


def grid(p):
    return (thousandths(p[0]), thousandths(p[1]))


def orient(a, b, c):
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])


def on_segment(a, b, p):
    return min(a[0], b[0]) <= p[0] <= max(a[0], b[0]) and min(a[1], b[1]) <= p[1] <= max(a[1], b[1])


def segments_meet(a, b, c, d):
    """True if closed segments ab and cd share a point (exact integers)."""
    d1, d2, d3, d4 = orient(c, d, a), orient(c, d, b), orient(a, b, c), orient(a, b, d)
    if ((d1 > 0 and d2 < 0) or (d1 < 0 and d2 > 0)) and ((d3 > 0 and d4 < 0) or (d3 < 0 and d4 > 0)):
        return True
    return ((d1 == 0 and on_segment(c, d, a)) or (d2 == 0 and on_segment(c, d, b))
            or (d3 == 0 and on_segment(a, b, c)) or (d4 == 0 and on_segment(a, b, d)))


def inside(p, ring):
    """Even-odd test of point p against a closed ring of grid points."""
    hit = False
    for a, b in zip(ring, ring[1:]):
        if (a[1] > p[1]) != (b[1] > p[1]):
            x = a[0] + (p[1] - a[1]) * (b[0] - a[0]) / (b[1] - a[1])
            if p[0] < x:
                hit = not hit
    return hit


def crossings(segments):
    """Pairs of indices of segments that meet other than at a shared end of
    neighbours in one ring. Each segment is (a, b, ring_id, position, ring_len)."""
    cell = 50  # thousandths
    buckets = {}
    for i, (a, b, *_) in enumerate(segments):
        for gx in range(min(a[0], b[0]) // cell, max(a[0], b[0]) // cell + 1):
            for gy in range(min(a[1], b[1]) // cell, max(a[1], b[1]) // cell + 1):
                buckets.setdefault((gx, gy), []).append(i)
    found = set()
    for members in buckets.values():
        for m, i in enumerate(members):
            a, b, ri, pi, n = segments[i]
            for j in members[m + 1:]:
                c, d, rj, pj, _ = segments[j]
                if (i, j) in found:
                    continue
                if ri == rj and (abs(pi - pj) == 1 or abs(pi - pj) == n - 1):
                    # Neighbours share one end and may only fold back onto
                    # each other, collinear and in the same direction.
                    shared, mine, other = (b, a, d) if b == c else (a, b, c)
                    if orient(mine, shared, other) == 0 and (
                            (mine[0] - shared[0]) * (other[0] - shared[0])
                            + (mine[1] - shared[1]) * (other[1] - shared[1])) > 0:
                        found.add((i, j))
                    continue
                if segments_meet(a, b, c, d):
                    found.add((i, j))
    return found


# --- chains: runs of source vertices simplified together ---


class Chain:
    """Source vertices of one line of coast with its forced and allowed marks.
    pts may be moved by snap(); the original positions stay in source."""

    def __init__(self, name, pts):
        self.name = name
        self.source = list(pts)
        self.pts = list(pts)
        self.forced = [False] * len(pts)
        self.allowed = [True] * len(pts)
        self.forced[0] = self.forced[-1] = True
        self.kept = []
        self.moved = {}

    def snap(self, i, target, what, report, reason=None):
        """Moves vertex i onto target. A vertex moved again (a corner of a
        box) keeps one report line that adds the second reason."""
        self.forced[i] = True
        self.pts[i] = target
        entry = [what, self.source[i], target, distance_km(self.source[i], target)]
        if i in self.moved:
            old = self.moved[i]
            entry[0] = f"{old[0]} and {reason or what}"
            old[:] = entry
        else:
            self.moved[i] = entry
            report.append(entry)


def nearest_index(pts, target, lo=0, hi=None):
    hi = len(pts) if hi is None else hi
    return min(range(lo, hi), key=lambda i: distance_km(pts[i], target))


def apply_box(chain, box, report, what, skip_sides=(), ring=False):
    """Leaves out vertices beyond the box and makes its extreme vertices meet
    each side exactly. A ring's last vertex repeats its first and is left to
    the caller."""
    x1, x2, y1, y2 = box
    last = len(chain.pts) - 1 if ring else len(chain.pts)
    for i, p in enumerate(chain.pts):
        if not chain.forced[i] and not (x1 <= p[0] <= x2 and y1 <= p[1] <= y2):
            chain.allowed[i] = False
    sides = [("west", 0, x1, min), ("east", 0, x2, max), ("south", 1, y1, min), ("north", 1, y2, max)]
    for side, axis, value, pick in sides:
        if side in skip_sides:
            continue
        candidates = [i for i in range(last) if chain.allowed[i] or chain.forced[i]]
        i = pick(candidates, key=lambda k: chain.pts[k][axis])
        if grid(chain.pts[i])[axis] == thousandths(value):
            chain.forced[i] = True
            continue
        target = list(chain.pts[i])
        target[axis] = value
        reason = f"{side} extent {value}"
        chain.snap(i, tuple(target), f"{what} {reason}", report, reason)


def chord_must_split(a, b, seed_clearance):
    ga, gb = grid(a), grid(b)
    if math.hypot(ga[0] - gb[0], ga[1] - gb[1]) > MAX_SEGMENT * 1000:
        return True
    for s, need in seed_clearance:
        if distance_to_segment_km(s, a, b) < need:
            return True
    for i, need in SEED_PIXEL_CLEARANCE:
        if pixels_to_segment(SEEDS[i], a, b) < need + ROUNDING_PX:
            return True
    return False


def best_split(chain, a, b):
    pa, pb = chain.pts[a], chain.pts[b]
    ga, gb = grid(pa), grid(pb)
    best, best_dev = None, -1.0
    for k in range(a + 1, b):
        if not chain.allowed[k]:
            continue
        gk = grid(chain.pts[k])
        if gk == ga or gk == gb:
            continue
        dev = distance_to_segment_km(chain.pts[k], pa, pb)
        if dev > best_dev:
            best, best_dev = k, dev
    return best, best_dev


def simplify(chains, segments, seed_clearance):
    """Keeps the forced vertices of the chains and adds, one at a time, the
    vertex farthest from its chord until the chains hold `segments` segments.
    Chords that are too long or pass too near a sea seed are split first."""
    heap = []
    total = 0
    for ci, ch in enumerate(chains):
        ch.kept = [i for i in range(len(ch.pts)) if ch.forced[i]]
        total += len(ch.kept) - 1
        for a, b in zip(ch.kept, ch.kept[1:]):
            push_span(heap, chains, ci, a, b, seed_clearance)
    if total > segments:
        fail(f"{chains[0].name}: {total} forced segments exceed the {segments} allowed")
    added = {ci: [] for ci in range(len(chains))}
    while total < segments:
        if not heap:
            fail(f"{chains[0].name}: ran out of source vertices at {total} of {segments} segments")
        _, _, ci, a, b, k = heapq.heappop(heap)
        added[ci].append(k)
        total += 1
        push_span(heap, chains, ci, a, k, seed_clearance)
        push_span(heap, chains, ci, k, b, seed_clearance)
    for ci, ch in enumerate(chains):
        ch.kept = sorted(ch.kept + added[ci])
        for a, b in zip(ch.kept, ch.kept[1:]):
            if chord_must_split(ch.pts[a], ch.pts[b], seed_clearance):
                fail(f"{ch.name}: a chord from {ch.pts[a]} to {ch.pts[b]} is too long or too "
                     f"near a sea seed, and the segment count leaves no vertex to split it")


def push_span(heap, chains, ci, a, b, seed_clearance):
    ch = chains[ci]
    k, dev = best_split(ch, a, b)
    if k is None:
        return
    must = chord_must_split(ch.pts[a], ch.pts[b], seed_clearance)
    heapq.heappush(heap, (0 if must else 1, -dev, ci, a, b, k))


# --- building the pieces ---


def build(rings):
    report = []
    main = rings[0][1]
    n = len(main) - 1

    # Key vertices of the mainland ring, in ring order.
    corner = nearest_index(main, OREGON_CORNER, 0, 50)
    keys = [corner]
    for target in JOINS + [COAST_END, MEXICO_COAST, MEXICO_RIVER, RIVER_NEVADA, TAHOE_BEND,
                           NEVADA_OREGON]:
        keys.append(nearest_index(main, target, keys[-1] + 1, n))
    (i_corner, i_j1, i_j2, i_j3, i_j4, i_coast_end, i_mexico, i_river, i_nevada, i_tahoe,
     i_oregon) = keys

    def coast(name, a, b):
        return Chain(name, main[a:b + 1])

    piece1 = coast("piece 1 coast", i_corner, i_j1)
    piece2 = coast("piece 2", i_j1, i_j2)
    piece3 = coast("piece 3", i_j2, i_j3)
    piece4 = coast("piece 4", i_j3, i_j4)
    coast5 = coast("piece 5 coast", i_j4, i_coast_end)
    river = coast("piece 5 Colorado River", i_river, i_nevada)

    def snap_end(chain, end, target, what):
        i = 0 if end == "start" else len(chain.pts) - 1
        if chain.pts[i] != target:
            chain.snap(i, target, what, report)
        else:
            chain.forced[i] = True

    snap_end(piece1, "start", OREGON_CORNER, "Oregon corner")
    for prev, nxt, target, what in [(piece1, piece2, JOINS[0], "join of pieces 1 and 2"),
                                    (piece2, piece3, JOINS[1], "join of pieces 2 and 3"),
                                    (piece3, piece4, JOINS[2], "join of pieces 3 and 4"),
                                    (piece4, coast5, JOINS[3], "join of pieces 4 and 5")]:
        snap_end(prev, "end", target, what)
        nxt.pts[0] = target
        nxt.forced[0] = True
    snap_end(coast5, "end", COAST_END, "coast's last vertex before the border")
    mexico_at_coast = main[i_mexico]
    report.append(("Mexican border at the coast", mexico_at_coast, MEXICO_COAST,
                   distance_km(mexico_at_coast, MEXICO_COAST)))
    snap_end(river, "start", MEXICO_RIVER, "Mexican border at the Colorado River")
    snap_end(river, "end", RIVER_NEVADA, "Colorado River at the Nevada line")
    for i, target, what in [(i_tahoe, TAHOE_BEND, "Lake Tahoe bend"),
                            (i_oregon, NEVADA_OREGON, "Nevada-Oregon corner")]:
        report.append((what, main[i], target, distance_km(main[i], target)))

    # Extents of each piece: the pieces' own ends already meet some sides.
    apply_box(piece1, PIECE_BOXES[0], report, "piece 1 coast",
              skip_sides=("east", "south"))  # met by the islands
    apply_box(piece2, PIECE_BOXES[1], report, "piece 2")
    apply_box(piece3, PIECE_BOXES[2], report, "piece 3")
    apply_box(piece4, PIECE_BOXES[3], report, "piece 4")
    # Only the river reaches the east side of piece 5; its other sides are
    # the fixed border points.
    apply_box(river, PIECE_BOXES[4], report, "piece 5 Colorado River",
              skip_sides=("west", "south", "north"))

    push_shore_off_seeds(piece3, report)

    islands = build_islands(rings, report)
    return [piece1, piece2, piece3, piece4, coast5, river], islands, report


def push_shore_off_seeds(chain, report):
    """Moves each vertex within SHORE_PUSH_PX of a seed in the AC view due
    north onto that circle about the seed."""
    north_extent = PIECE_BOXES[2][3]
    for i_seed, _ in SEED_PIXEL_CLEARANCE:
        sx, sy = ac_pixel(SEEDS[i_seed])
        moved = []
        for i, p in enumerate(chain.pts):
            x, y = ac_pixel(p)
            if math.hypot(x - sx, y - sy) >= SHORE_PUSH_PX:
                continue
            if y > sy:
                fail(f"{chain.name}: shore south of seed {i_seed + 1} within {SHORE_PUSH_PX} "
                     f"AC pixels")
            lat = ac_latitude(sy - math.sqrt(SHORE_PUSH_PX ** 2 - (x - sx) ** 2))
            chain.pts[i] = (p[0], min(lat, north_extent))
            moved.append((distance_km(chain.source[i], chain.pts[i]), i))
        if not moved:
            continue
        far, i = max(moved)
        if far > MAX_SHORE_PUSH_KM:
            fail(f"{chain.name}: the shore off seed {i_seed + 1} would move {far:.3f} km")
        report.append((f"shore north of seed {i_seed + 1}, {len(moved)} vertices (the farthest)",
                       chain.source[i], chain.pts[i], far))


def build_islands(rings, report):
    # West and Middle Anacapa: cut the joined ring at its narrowest waist.
    wm = rings[4][1][:-1]
    m = len(wm)
    best = None
    for i in range(m):
        for j in range(i + 10, m):
            if m - (j - i) < 10:
                continue
            d = distance_km(wm[i], wm[j])
            if best is None or d < best[0]:
                best = (d, i, j)
    if best is None:
        fail("West and Middle Anacapa: too few vertices to split the ring at its waist")
    _, wi, wj = best
    part_a = wm[wi:wj + 1]
    part_b = wm[wj:] + wm[:wi + 1]
    west, middle = (part_a, part_b) if min(p[0] for p in part_a) < min(p[0] for p in part_b) \
        else (part_b, part_a)
    # Middle Anacapa gives up the shore next to the cut, so the two rings
    # keep a channel between them and share no point.
    waist = (west[0], west[-1])
    while distance_to_segment_km(middle[0], *waist) < ANACAPA_CHANNEL_KM:
        middle = middle[1:]
    while distance_to_segment_km(middle[-1], *waist) < ANACAPA_CHANNEL_KM:
        middle = middle[:-1]
    west, middle = west + [west[0]], middle + [middle[0]]
    # The Anacapa rings lie a little south-west of their box: move the group
    # by the least shift that puts it inside.
    group = west + middle + rings[5][1]
    shift = [0.0, 0.0]
    for axis, lo, hi in ((0, ANACAPA_BOX[0], ANACAPA_BOX[1]), (1, ANACAPA_BOX[2], ANACAPA_BOX[3])):
        vmin = min(p[axis] for p in group)
        vmax = max(p[axis] for p in group)
        if vmin < lo:
            shift[axis] = lo - vmin
        elif vmax > hi:
            shift[axis] = hi - vmax
    moved = lambda pts: [(p[0] + shift[0], p[1] + shift[1]) for p in pts]
    if shift != [0.0, 0.0]:
        report.append(("Anacapa group (every vertex)", (0.0, 37.0), (shift[0], 37.0 + shift[1]),
                       distance_km((0.0, 37.0), (shift[0], 37.0 + shift[1]))))

    out = []
    for src, name, count, box in ISLANDS:
        if src == "west":
            ring, cut = moved(west), True
        elif src == "middle":
            ring, cut = moved(middle), True
        elif box is None:
            ring, cut = moved(rings[src][1]), False
        else:
            ring, cut = list(rings[src][1]), False
        if not cut:
            # Start the ring at its westernmost vertex.
            body = ring[:-1]
            w = min(range(len(body)), key=lambda k: (body[k][0], body[k][1]))
            ring = body[w:] + body[:w] + [body[w]]
        ch = Chain(name, ring)
        if cut:
            # The closing chord across the waist stays one segment.
            ch.forced[-2] = True
        if box is not None:
            apply_box(ch, box, report, name, ring=True)
            # The ring's start and end are one vertex: keep them equal.
            ch.pts[-1] = ch.pts[0]
        out.append((ch, count, box))
    return out


def seed_clearances(rings):
    sources = [pts for _, pts in rings]
    out = []
    for s in (SEEDS[i] for i in SEA_SEEDS):
        d = min(km_to_polyline(s, pts) for pts in sources)
        out.append((s, d * SEED_CLEARANCE))
    return out


def assemble(chains, islands):
    piece1, piece2, piece3, piece4, coast5, river = chains

    def path(ch):
        return [grid(ch.pts[i]) for i in ch.kept]

    mainland = path(piece1)
    for ch in (piece2, piece3, piece4, coast5):
        mainland += path(ch)[1:]
    mainland += [grid(MEXICO_COAST)] + path(river) + [grid(TAHOE_BEND), grid(NEVADA_OREGON),
                                                      grid(OREGON_CORNER)]
    island_rings = [path(ch) for ch, _, _ in islands]
    return mainland, island_rings


def segs(path):
    return list(zip(path, path[1:]))


def all_segments(mainland, island_rings):
    """Each segment with the ring and position that crossings() needs."""
    out = []
    for ri, ring in enumerate([mainland] + island_rings):
        n = len(ring) - 1
        for pi, (a, b) in enumerate(segs(ring)):
            out.append((a, b, ri, pi, n))
    return out


def owner(chains, islands, seg_index):
    """The chain and span that produced segment seg_index of all_segments()."""
    flat = []
    piece1, piece2, piece3, piece4, coast5, river = chains
    for ch in (piece1, piece2, piece3, piece4, coast5):
        flat += [(ch, a, b) for a, b in zip(ch.kept, ch.kept[1:])]
    flat += [None, None]  # the coast's last row and the Mexican border
    flat += [(river, a, b) for a, b in zip(river.kept, river.kept[1:])]
    flat += [None, None, None]
    for ch, _, _ in islands:
        flat += [(ch, a, b) for a, b in zip(ch.kept, ch.kept[1:])]
    return flat[seg_index]


def make_simple(chains, islands, clearance):
    piece1, piece2, piece3, piece4, coast5, river = chains
    jobs = [([piece1], PIECE1_COAST_SEGMENTS), ([piece2], 270), ([piece3], 270), ([piece4], 270),
            ([coast5, river], PIECE_SEGMENTS[4] - PIECE5_FIXED_SEGMENTS)]
    jobs += [([ch], count) for ch, count, _ in islands]
    for rounds in range(1, 60):
        for group, count in jobs:
            simplify(group, count, clearance)
        mainland, island_rings = assemble(chains, islands)
        bad = crossings(all_segments(mainland, island_rings))
        if not bad:
            return mainland, island_rings, rounds
        for pair in bad:
            for s in pair:
                span = owner(chains, islands, s)
                if span is None:
                    continue
                ch, a, b = span
                k, _ = best_split(ch, a, b)
                if k is not None:
                    ch.forced[k] = True
    fail("could not make the rings simple")


# --- checks and output ---


def check(mainland, island_rings, islands):
    problems = []

    def need(ok, message):
        if not ok:
            problems.append(message)

    need(len(mainland) - 1 == 1062, f"mainland ring has {len(mainland) - 1} segments")
    need(mainland[0] == mainland[-1] == grid(OREGON_CORNER), "mainland ring not closed at the corner")
    for ring, (ch, count, box) in zip(island_rings, islands):
        need(len(ring) - 1 == count, f"{ch.name}: {len(ring) - 1} segments, want {count}")
        need(ring[0] == ring[-1], f"{ch.name}: ring not closed")
        xs, ys = [p[0] for p in ring], [p[1] for p in ring]
        got = (min(xs), max(xs), min(ys), max(ys))
        if box is not None:
            need(got == tuple(thousandths(v) for v in box), f"{ch.name}: box {got}")
        else:
            b = tuple(thousandths(v) for v in ANACAPA_BOX)
            need(b[0] <= got[0] and got[1] <= b[1] and b[2] <= got[2] and got[3] <= b[3],
                 f"{ch.name}: outside the Anacapa box")
    pieces = split_pieces(mainland, island_rings)
    for k, (rows, count, box) in enumerate(zip(pieces, PIECE_SEGMENTS, PIECE_BOXES), 1):
        need(len(rows) == count, f"piece {k}: {len(rows)} segments")
        pts = [p for s in rows for p in s]
        got = (min(p[0] for p in pts), max(p[0] for p in pts), min(p[1] for p in pts),
               max(p[1] for p in pts))
        need(got == tuple(thousandths(v) for v in box), f"piece {k}: extent {got}")
    joins = [pieces[0][-1][1], pieces[1][-1][1], pieces[2][-1][1], pieces[3][-1][1]]
    need(joins == [grid(j) for j in JOINS], f"joins {joins}")
    for k in range(1, 5):
        need(pieces[k][0][0] == joins[k - 1], f"piece {k + 1} does not start at its join")
    telling = [(COAST_END, MEXICO_COAST), (MEXICO_COAST, MEXICO_RIVER)]
    tail = [(RIVER_NEVADA, TAHOE_BEND), (TAHOE_BEND, NEVADA_OREGON), (NEVADA_OREGON, OREGON_CORNER)]
    p5 = pieces[4]
    at = next((i for i, s in enumerate(p5) if s[0] == grid(COAST_END)), None)
    need(at is not None and [(a, b) for a, b in p5[at:at + 2]] ==
         [(grid(a), grid(b)) for a, b in telling], "telling rows at the Mexican border")
    need(p5[-3:] == [(grid(a), grid(b)) for a, b in tail], "telling rows of the land borders")
    long_rows = {(grid(a), grid(b)) for a, b in telling + tail}
    for ring in [mainland] + island_rings:
        for a, b in segs(ring):
            need(a != b, f"zero-length segment at {a}")
            if (a, b) not in long_rows:
                need(math.hypot(a[0] - b[0], a[1] - b[1]) <= MAX_SEGMENT * 1000,
                     f"segment {a}-{b} longer than {MAX_SEGMENT}")
    need(not crossings(all_segments(mainland, island_rings)), "rings cross or touch")
    land = [mainland] + island_rings
    for i in SEA_SEEDS:
        g = grid(SEEDS[i])
        need(not any(inside(g, r) for r in land), f"seed {i + 1} {SEEDS[i]} lies on land")
    need(not inside(grid(SEEDS[21]), mainland), "seed 22 lies inside the state")
    for p in DELTA_POINTS:
        need(inside(grid(p), mainland), f"{p} beyond Carquinez Strait is not land")
    for i, clear in SEED_PIXEL_CLEARANCE:
        near = min(pixels_to_segment(SEEDS[i], (a[0] / 1000, a[1] / 1000), (b[0] / 1000, b[1] / 1000))
                   for a, b in segs(mainland))
        need(near >= clear, f"seed {i + 1} lies {near:.2f} AC pixels from the outline")
    return problems


def split_pieces(mainland, island_rings):
    rows = segs(mainland)
    islands = [s for r in island_rings for s in segs(r)]
    p1 = islands + rows[:PIECE1_COAST_SEGMENTS]
    rest = rows[PIECE1_COAST_SEGMENTS:]
    p2, p3, p4 = rest[:270], rest[270:540], rest[540:810]
    return [p1, p2, p3, p4, rest[810:]]


def deviation(ch):
    """Largest distance, km, of the source from the simplified line and of
    the simplified line from the source, with where each occurs."""
    worst_src = (0.0, None)
    worst_simple = (0.0, None)
    for a, b in zip(ch.kept, ch.kept[1:]):
        ga = tuple(v / 1000 for v in grid(ch.pts[a]))
        gb = tuple(v / 1000 for v in grid(ch.pts[b]))
        src = ch.source[a:b + 1]
        for p in src:
            d = distance_to_segment_km(p, ga, gb)
            if d > worst_src[0]:
                worst_src = (d, p)
        for t in [i / 16 for i in range(17)]:
            q = (ga[0] + t * (gb[0] - ga[0]), ga[1] + t * (gb[1] - ga[1]))
            d = km_to_polyline(q, src) if len(src) > 1 else distance_km(q, src[0])
            if d > worst_simple[0]:
                worst_simple = (d, q)
    return worst_src, worst_simple


def write_report(report, chains, islands, rounds, clearance, mainland, island_rings):
    err = sys.stderr
    print("Moved points (source vertex -> required position, distance):", file=err)
    for what, src, target, d in report:
        if what.startswith("Anacapa"):
            dx, dy = target[0] - src[0], target[1] - src[1]
            print(f"  {what}: shifted by ({dx:+.4f}, {dy:+.4f}) deg, {d:.3f} km", file=err)
        else:
            target = tuple(v / 1000 for v in grid(target))
            print(f"  {what}: ({src[0]:.6f}, {src[1]:.6f}) -> ({target[0]:g}, {target[1]:g}),"
                  f" {distance_km(src, target):.3f} km", file=err)
    print("Largest distances, source coast from simplified line / simplified line from source:",
          file=err)
    groups = [("piece 1 coast", [chains[0]]), ("piece 2", [chains[1]]), ("piece 3", [chains[2]]),
              ("piece 4", [chains[3]]), ("piece 5 coast", [chains[4]]),
              ("piece 5 Colorado River", [chains[5]]),
              ("piece 1 islands", [ch for ch, _, _ in islands])]
    for name, chs in groups:
        src = max((deviation(ch)[0] + (ch.name,) for ch in chs), key=lambda t: t[0])
        simple = max((deviation(ch)[1] + (ch.name,) for ch in chs), key=lambda t: t[0])
        kept = sum(len(ch.kept) for ch in chs)
        total = sum(len(ch.source) for ch in chs)
        at = lambda t: f"({t[1][0]:.3f}, {t[1][1]:.3f})" + (f" {t[2]}" if len(chs) > 1 else "")
        print(f"  {name}: {kept} of {total} vertices kept; {src[0]:.3f} km at {at(src)}"
              f" / {simple[0]:.3f} km at {at(simple)}", file=err)
    print("Sea seeds, distance from source coast -> from simplified outline (km):", file=err)
    rings = [[(x / 1000, y / 1000) for x, y in r] for r in [mainland] + island_rings]
    for i, (s, need) in zip(SEA_SEEDS, clearance):
        d = min(km_to_polyline(s, r) for r in rings)
        print(f"  seed {i + 1} ({s[0]:g}, {s[1]:g}): {need / SEED_CLEARANCE:.2f} -> {d:.2f}",
              file=err)
    print(f"Rings simple after {rounds} round(s) of simplification.", file=err)


COMMENT = """\
// The state outline in five pieces: the mainland ring from the Oregon corner
// south along the coast and round the Bay, then the land borders back, and
// the Channel Islands first in piece 1. Generated; do not edit by hand.
//
// Regenerate from the repository root (one command line):
//   python3 tools/gen_outline.py ../shared/data/outline/{source}
//       > viewer/shell/state_outline_data.cpp
//
// Derived from GSHHG 2.3.7 (Global Self-consistent, Hierarchical,
// High-resolution Geography Database), full-resolution shorelines and
// political borders, by Paul Wessel and Walter H. F. Smith, distributed by
// the GMT Team. Copyright 2014 The GMT Team. This derived data is free
// software: you can redistribute it and/or modify it under the terms of the
// GNU Lesser General Public License as published by the Free Software
// Foundation, either version 3 of the License, or (at your option) any later
// version. It is distributed WITHOUT ANY WARRANTY; without even the implied
// warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE. See
// <https://www.gnu.org/licenses/>. Keep this notice with the tables.
//
// Simplified to fixed segment counts with the joins, corners and extents
// forced in; coordinates in degrees, longitude negative west, three decimals.
"""


def write_cpp(source_name, mainland, island_rings, islands):
    def rows(path):
        # The path holds thousandths of a degree.
        return [cpp_row(short_decimal(v / 1000) + "f" for v in (*a, *b)) for a, b in segs(path)]

    coast = segs(mainland)
    p1_coast = mainland[:PIECE1_COAST_SEGMENTS + 1]
    k = PIECE1_COAST_SEGMENTS
    p2 = mainland[k:k + 271]
    p3 = mainland[k + 270:k + 541]
    p4 = mainland[k + 540:k + 811]
    p5 = mainland[k + 810:]
    assert len(segs(p5)) == PIECE_SEGMENTS[4] and len(coast) == 1062

    piece1 = []
    for ring, (ch, count, _) in zip(island_rings, islands):
        piece1.append(f"    // {ch.name}, {count} segments")
        piece1 += rows(ring)
    piece1.append("    // Coast from the Oregon corner")
    piece1 += rows(p1_coast)
    piece3 = ["    // Bay shore from Richardson Bay, closed at Carquinez Strait, then the coast"]
    piece3 += rows(p3)
    body = rows(p5)
    n_coast = next(i for i, (a, _) in enumerate(segs(p5)) if a == grid(COAST_END)) + 1
    n_river = len(body) - n_coast - 4
    piece5 = body[:n_coast]
    piece5 += ["    // Mexican border", body[n_coast]]
    piece5.append("    // Colorado River")
    piece5 += body[n_coast + 1:n_coast + 1 + n_river]
    piece5.append("    // Nevada line, north along 120 W, Oregon line")
    piece5 += body[-3:]
    pieces = [piece1, rows(p2), piece3, rows(p4), piece5]
    arrays = [(f"constexpr Segment kPiece{i}[]", lines) for i, lines in enumerate(pieces, 1)]
    definitions = [f"const SegmentTable kStateOutline{i}{{kPiece{i}}};" for i in range(1, 6)]
    return cpp_source(COMMENT.format(source=source_name), "viewer/shell/state_outline.h", arrays,
                      definitions, format_off=True)


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__.strip().split("\n\n")[1])
    rings = read_rings(argv[1])
    chains, islands, report = build(rings)
    clearance = seed_clearances(rings)
    mainland, island_rings, rounds = make_simple(chains, islands, clearance)
    problems = check(mainland, island_rings, islands)
    write_report(report, chains, islands, rounds, clearance, mainland, island_rings)
    if problems:
        for p in problems:
            print(f"gen_outline: {p}", file=sys.stderr)
        sys.exit(1)
    source_name = argv[1].replace("\\", "/").rsplit("/", 1)[-1]
    sys.stdout.write(write_cpp(source_name, mainland, island_rings, islands))


if __name__ == "__main__":
    main(sys.argv)
