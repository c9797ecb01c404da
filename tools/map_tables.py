"""What the table generators share: reading the source points, measuring them
on the ground, and writing them as C++ tables.

Points are (longitude, latitude) in degrees, longitude negative west.

Two kinds of length: a length in degrees of latitude (what the generators
that work in degrees carry, turned into kilometres only for the report:
deg_to_km), and the distance on the ground between points (distance_km and
distance_to_segment_km), with a degree of longitude shrunk by the cosine of
the latitude. Both count KM_PER_DEG kilometres to the degree of latitude.
"""

import math

KM_PER_DEG = 111.2


class SourceError(Exception):
    """A source file that cannot be read as the generator expects; the text
    names the file, and the line where there is one."""


# ---------------------------------------------------------------- reading


def point_pairs(text):
    """[(lon, lat)] from "lon lat lon lat ..."."""
    values = [float(v) for v in text.split()]
    return list(zip(values[0::2], values[1::2]))


def tab_records(path):
    """The tab-separated fields of each line of a file, comments (#) and blank
    lines left out."""
    with _open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            yield line.rstrip("\n").split("\t")


def read_point_groups(path, kind, parse_header=None):
    """[(header, [(lon, lat)])] from a file of groups of points (kind: what a
    group is, for the messages): each group after a header line that starts
    with ">", then one "lon lat" pair a line. The header is the text after
    the ">", stripped, or what parse_header makes of it (a ValueError from it
    is a bad header)."""
    groups = []
    with _open(path) as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line:
                continue
            if line.startswith(">"):
                header = line[1:].strip()
                if parse_header:
                    try:
                        header = parse_header(header)
                    except ValueError:
                        raise SourceError(f"{path}:{number}: bad {kind} header") from None
                groups.append((header, []))
                continue
            if not groups:
                raise SourceError(f"{path}:{number}: a point before the first {kind} header")
            try:
                x, y = map(float, line.split())
            except ValueError:
                raise SourceError(f"{path}:{number}: expected 'lon lat'") from None
            groups[-1][1].append((x, y))
    return groups


def _open(path):
    try:
        return open(path, encoding="utf-8")
    except OSError as e:
        raise SourceError(f"{path}: {e.strerror}") from None


# ---------------------------------------------------------------- lengths


def deg_to_km(d):
    """A length in degrees of latitude, in kilometres."""
    return d * KM_PER_DEG


def degrees_apart(p, q):
    """The distance on the ground between two points, in degrees of latitude
    (longitude shrunk at their mean latitude)."""
    c = math.cos(math.radians((p[1] + q[1]) / 2))
    return math.hypot((p[0] - q[0]) * c, p[1] - q[1])


def distance_km(p, q):
    """The distance on the ground between two points, in kilometres."""
    c = math.cos(math.radians((p[1] + q[1]) / 2))
    return math.hypot((p[0] - q[0]) * c, p[1] - q[1]) * KM_PER_DEG


def distance_to_segment_km(p, a, b):
    """The distance on the ground from p to the nearest point of the segment
    a-b, in kilometres (longitude shrunk at p's latitude)."""
    c = math.cos(math.radians(p[1]))
    ax, ay = (a[0] - p[0]) * c, a[1] - p[1]
    bx, by = (b[0] - p[0]) * c, b[1] - p[1]
    dx, dy = bx - ax, by - ay
    d2 = dx * dx + dy * dy
    t = 0.0 if d2 == 0 else max(0.0, min(1.0, -(ax * dx + ay * dy) / d2))
    return math.hypot(ax + t * dx, ay + t * dy) * KM_PER_DEG


# ---------------------------------------------------------------- writing


def round3(v):
    """A coordinate at the tables' resolution, never a negative zero."""
    return round(v + 0.0, 3) + 0.0


def short_decimal(v):
    """v with at most three decimals and at least one: 32.5, 120.0."""
    s = f"{v:.3f}".rstrip("0")
    return s + "0" if s.endswith(".") else s


def point_text(p):
    """A point for a report: (-117.125, 32.5)."""
    return f"({short_decimal(p[0])}, {short_decimal(p[1])})"


def three_decimals(v):
    """v with exactly three decimals, never a negative zero."""
    s = f"{v:.3f}"
    return "0.000" if s == "-0.000" else s


def cpp_row(fields):
    """One row of a table: "    {a, b, ...},"."""
    return "    {" + ", ".join(fields) + "},"


def cpp_source(comment, include, arrays, definitions, format_off=False):
    """A generated C++ file: the comment block, the include, each array in an
    unnamed namespace, and the definitions that name them in quavis.
    arrays: [(declaration, lines)], as ("constexpr Segment kA[]", rows);
    format_off keeps clang-format off the arrays."""
    out = [comment.rstrip("\n"), "", f'#include "{include}"', "", "namespace quavis {",
           "namespace {", ""]
    if format_off:
        out.append("// clang-format off")
    for i, (declaration, lines) in enumerate(arrays):
        if i:
            out.append("")
        out.append(f"{declaration} = {{")
        out += lines
        out.append("};")
    if format_off:
        out.append("// clang-format on")
    out += ["", "}  // namespace", ""] + list(definitions) + ["", "}  // namespace quavis", ""]
    return "\n".join(out)
