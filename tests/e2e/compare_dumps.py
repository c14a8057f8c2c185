#!/usr/bin/env python3
"""Compares two `qxlaser-cli dump` outputs of the edit scenario.

modes: same (exactly equal points); shift DX DY (every point moved); quarter (turned 90 degrees
counter-clockwise about the bottom-left corner of all points); placed X Y (the shapes appended
after the first drawing's have their top-left corner at X, Y and the first ones are unchanged).
"""
import json
import sys

TOL = 1e-9


def shapes(path):
    with open(path) as f:
        return [p["points"] for p in json.load(f)["polylines"]]


def close(a, b):
    return abs(a - b) <= TOL * max(1.0, abs(a), abs(b))


def fail(msg):
    print("compare_dumps:", msg)
    sys.exit(1)


def main():
    before, after, mode = shapes(sys.argv[1]), shapes(sys.argv[2]), sys.argv[3]
    args = [float(v) for v in sys.argv[4:]]
    if mode == "placed":
        if len(after) <= len(before):
            fail("nothing was imported")
        if after[:len(before)] != before:
            fail("the drawing changed under the import")
        new = [pt for shape in after[len(before):] for pt in shape]
        minx, maxy = min(p[0] for p in new), max(p[1] for p in new)
        if not (close(minx, args[0]) and close(maxy, args[1])):
            fail(f"top-left corner at {minx},{maxy}")
        return
    if len(before) != len(after):
        fail(f"{len(before)} shapes before, {len(after)} after")
    pts = [p for s in before for p in s]
    cx, cy = min(p[0] for p in pts), min(p[1] for p in pts)
    for i, (s, t) in enumerate(zip(before, after)):
        if len(s) != len(t):
            fail(f"shape {i + 1}: point count changed")
        for (x, y), (u, v) in zip(s, t):
            if mode == "same":
                want = (x, y)
                if (u, v) != want:
                    fail(f"shape {i + 1}: {(u, v)} is not exactly {want}")
                continue
            if mode == "shift":
                want = (x + args[0], y + args[1])
            else:  # quarter
                want = (cx - (y - cy), cy + (x - cx))
            if not (close(u, want[0]) and close(v, want[1])):
                fail(f"shape {i + 1}: {(u, v)} instead of {want}")


if __name__ == "__main__":
    main()
