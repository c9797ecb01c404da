#!/usr/bin/env python3
"""Write the town list CALTOWNS.DAT from a GeoNames populated-places list.

Usage:
  python3 tools/gen_towns.py ../shared/data/towns/ca_towns_places_only.csv > data/CALTOWNS.DAT

The input is UTF-8 text without a header, one place a line as
name,lon,lat,population (GeoNames populated places of California, already
without the city districts). Places under 1,000 people are left out. The
output has one town a line as longitude,latitude with three decimals, ended
by carriage return and line feed, in the input's order (largest first). Towns
that fall on the same rounded position are written once. A report of what was
kept and dropped goes to stderr.

Data: GeoNames (geonames.org), CC BY 3.0.
"""

import sys

MIN_POPULATION = 1000
# California with a margin; a position outside means a broken input row.
LON_RANGE = (-124.5, -114.0)
LAT_RANGE = (32.4, 42.1)


def read_places(path):
    places = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            if not line:
                continue
            fields = line.split(",")
            if len(fields) != 4:
                sys.exit(f"{path}:{number}: expected name,lon,lat,population")
            name, lon, lat, population = fields
            try:
                places.append((name, float(lon), float(lat), int(population)))
            except ValueError:
                sys.exit(f"{path}:{number}: bad number in {line!r}")
    return places


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__.strip().split("\n\n")[1])
    places = read_places(argv[1])

    seen = set()
    rows = []
    small = 0
    duplicates = []
    for name, lon, lat, population in places:
        if population < MIN_POPULATION:
            small += 1
            continue
        if not (LON_RANGE[0] <= lon <= LON_RANGE[1] and LAT_RANGE[0] <= lat <= LAT_RANGE[1]):
            sys.exit(f"{name}: position {lon}, {lat} lies outside California")
        row = f"{lon:.3f},{lat:.3f}"
        if row in seen:
            duplicates.append(name)
            continue
        seen.add(row)
        rows.append(row)

    sys.stdout.buffer.write("".join(row + "\r\n" for row in rows).encode("ascii"))

    print(f"gen_towns: {len(places)} places read, {len(rows)} towns written", file=sys.stderr)
    print(f"gen_towns: {small} under {MIN_POPULATION} people left out", file=sys.stderr)
    if duplicates:
        print(f"gen_towns: {len(duplicates)} on an earlier town's rounded position left out: "
              + ", ".join(duplicates), file=sys.stderr)


if __name__ == "__main__":
    main(sys.argv)
