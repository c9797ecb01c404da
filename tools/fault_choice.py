"""Which traces fill the free rows of the fault tables, and where their vertices go.

Used by gen_faults.py. A line's worth is the trace it brings within reach
(NEAR_KM) of the map, weighted by seismic importance: each kilometre counts
its section's preferred slip rate (at least CLASS_FLOOR for its class) to the
power SLIP_POWER, and each kilometre of a historic surface rupture counts
HISTORIC_WEIGHT times that again.
Vertices are chosen for that worth, so a line's segments go where the trace
bends and a straight stretch gets one chord.
"""

import math

from map_tables import KM_PER_DEG

# Reach of a chord measured against the 2 km of the report, less what the
# rounding to three decimals can move a point.
NEAR_KM = 1.9
STEP_KM = 0.5
MIN_SEGMENT = 0.015  # degrees, as in gen_faults
MAX_SPAN = 40  # no chord skips more vertices than this
HISTORIC_WEIGHT = 1.0  # a rupture's kilometre counts once more, at least 1 mm/yr
# A kilometre is worth its slip rate to this power: the faster faults come
# first, but a long slow fault still outweighs a short fast one, so each rate
# class keeps its long faults (with the plain slip rate the 1-5 mm/yr class
# drew 82% of its trace instead of 85%, the slowest 52% instead of 70%).
SLIP_POWER = 0.25
# The slowest faults still count: without a floor a slip rate of 0.01 mm/yr
# would make a long, well-mapped fault worth nothing.
CLASS_FLOOR = {1: 5.0, 2: 1.0, 3: 0.3, 4: 0.12}
# Faults a seismologist looks for on a California map.
WELL_KNOWN = {"Santa Monica": 3.0, "Hollywood": 3.0, "Mohawk Valley": 3.0,
              "Helendale - Lockhart": 3.0, "Blackwater": 3.0}


def frame(points):
    c = math.cos(math.radians(sum(p[1] for p in points) / len(points)))
    return lambda p: (p[0] * c * KM_PER_DEG, p[1] * KM_PER_DEG)


def seg_dist(p, a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    len2 = dx * dx + dy * dy
    t = 0.0 if len2 == 0 else max(0.0, min(1.0, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / len2))
    return math.hypot(a[0] + t * dx - p[0], a[1] + t * dy - p[1])


def samples(points, weight, extra=()):
    """[(segment index, (x, y) in km, weight)] along the line, and along the
    extra lines (rupture traces: (points, weight per km)) where they lie by it."""
    to_km = frame(points)
    line = [to_km(p) for p in points]
    out = []
    for s, (a, b) in enumerate(zip(line, line[1:])):
        n = max(1, math.ceil(math.hypot(b[0] - a[0], b[1] - a[1]) / STEP_KM))
        piece = math.hypot(b[0] - a[0], b[1] - a[1]) / n
        for k in range(n):
            t = (k + 0.5) / n
            out.append((s, (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t), piece * weight))
    for pts, w in extra:
        other = [to_km(p) for p in pts]
        for a, b in zip(other, other[1:]):
            n = max(1, math.ceil(math.hypot(b[0] - a[0], b[1] - a[1]) / STEP_KM))
            piece = math.hypot(b[0] - a[0], b[1] - a[1]) / n
            for k in range(n):
                t = (k + 0.5) / n
                p = (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)
                d, s = min((seg_dist(p, u, v), i) for i, (u, v) in enumerate(zip(line, line[1:])))
                if d <= NEAR_KM:
                    out.append((s, p, piece * w))
    return line, out


def best_vertices(points, k_max, fixed=(), extra_samples=None, weight=1.0):
    """{k: (worth, vertex indices)} for 1..k_max segments through the ends and
    the fixed indices, each chord at least MIN_SEGMENT long."""
    n = len(points)
    line, smp = extra_samples if extra_samples is not None else samples(points, weight)
    by_seg = [[] for _ in range(n - 1)]
    for s, p, w in smp:
        by_seg[s].append((p, w))
    fixed = set(fixed)
    # worth[i][j]: the chord i-j.
    worth = {}
    for i in range(n - 1):
        ends = list(range(i + 1, min(n, i + 1 + MAX_SPAN)))
        if i == 0 and n - 1 not in ends and not fixed:
            ends.append(n - 1)
        for j in ends:
            if j - 1 > i and (j - 1) in fixed:
                break
            if j < n - 1 or i > 0:
                a, b = points[i], points[j]
                if math.hypot(b[0] - a[0], b[1] - a[1]) < MIN_SEGMENT:
                    continue
            a, b = line[i], line[j]
            total = 0.0
            for s in range(i, j):
                for p, w in by_seg[s]:
                    if seg_dist(p, a, b) <= NEAR_KM:
                        total += w
            worth[(i, j)] = total
    # best[k][j]: k chords from vertex 0 to vertex j.
    best = [{0: (0.0, None)}]
    result = {}
    for k in range(1, min(k_max, n - 1) + 1):
        row = {}
        for (i, j), w in worth.items():
            if i in best[k - 1]:
                v = best[k - 1][i][0] + w
                if j not in row or v > row[j][0]:
                    row[j] = (v, i)
        best.append(row)
        if n - 1 in row:
            idx, j = [n - 1], n - 1
            for kk in range(k, 0, -1):
                j = best[kk][j][1]
                idx.append(j)
            result[k] = (row[n - 1][0], idx[::-1])
    return result


def hungarian(profit, forbidden=-1e18):
    """Rows to distinct columns (rows <= columns) with the most profit: {row: column}."""
    n, m = len(profit), len(profit[0]) if profit else 0
    if n == 0:
        return {}
    big = max(abs(v) for r in profit for v in r if v > forbidden) + 1.0
    cost = [[(big - v) if v > forbidden else 1e12 for v in r] for r in profit]
    u, v = [0.0] * (n + 1), [0.0] * (m + 1)
    p, way = [0] * (m + 1), [0] * (m + 1)
    for i in range(1, n + 1):
        p[0] = i
        j0 = 0
        minv = [math.inf] * (m + 1)
        used = [False] * (m + 1)
        while True:
            used[j0] = True
            i0, delta, j1 = p[j0], math.inf, 0
            for j in range(1, m + 1):
                if not used[j]:
                    cur = cost[i0 - 1][j - 1] - u[i0] - v[j]
                    if cur < minv[j]:
                        minv[j], way[j] = cur, j0
                    if minv[j] < delta:
                        delta, j1 = minv[j], j
            for j in range(m + 1):
                if used[j]:
                    u[p[j]] += delta
                    v[j] -= delta
                else:
                    minv[j] -= delta
            j0 = j1
            if p[j0] == 0:
                break
        while True:
            j1 = way[j0]
            p[j0] = p[j1]
            j0 = j1
            if j0 == 0:
                break
    return {p[j] - 1: j - 1 for j in range(1, m + 1) if p[j]}


def base_weight(sections):
    """Worth of a kilometre of these sections: the length-weighted slip rate
    to the power SLIP_POWER."""
    total = worth = 0.0
    for t in sections:
        length = sum(math.hypot((a[0] - b[0]) * math.cos(math.radians(a[1])), a[1] - b[1])
                     for a, b in zip(t.points, t.points[1:]))
        w = (max(t.slip, CLASS_FLOOR[t.cls]) ** SLIP_POWER
             * WELL_KNOWN.get(t.name.split(" (")[0], 1.0))
        total += length
        worth += length * w
    return worth / total if total else 0.0


def worth(points, sections, drawn=()):
    """The samples that measure a line drawn for these sections (see samples);
    trace already within reach of the drawn polylines is worth nothing."""
    w = base_weight(sections)
    extra = [(r, HISTORIC_WEIGHT * max(w, 1.0)) for t in sections for r in t.ruptures]
    line, smp = samples(points, w, extra)
    if drawn:
        to_km = frame(points)
        others = [[to_km(p) for p in d] for d in drawn]
        smp = [(s, p, 0.0 if any(seg_dist(p, a, b) <= NEAR_KM for o in others
                                 for a, b in zip(o, o[1:])) else wt) for s, p, wt in smp]
    return line, smp
