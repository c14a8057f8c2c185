#!/usr/bin/env python3
"""Checks of the job-output scenario on `qxlaser-cli` outputs.

usage:
  operate_compare.py roundtrip ORIGINAL.json EXPORTED.json TOL
      every vertex of each shape the job cuts (not deleted, pick-marked or shielded) lies within
      TOL mm of the exported drawing once that is shifted to the original drawing's top-left
      corner (the job's start corner), and every exported vertex lies within TOL of the original shapes
  operate_compare.py stored FILES.txt NAME RAW.job
      the listing holds exactly one file, NAME, and its size is the blocks the raw job needs
  operate_compare.py used FILES.txt
      prints the used-space line of the listing
"""
import json
import math
import sys

OUTPUT_MASK, OUTPUT_MATCH = 0x83, 0
BLOCK = 508


def fail(msg):
    print("operate_compare:", msg)
    sys.exit(1)


def cut_shapes(path):
    with open(path) as f:
        polys = json.load(f)["polylines"]
    return [p["points"] for p in polys if (p["psw"] & OUTPUT_MASK) == OUTPUT_MATCH and len(p["points"]) >= 2]


def distance_to_path(pt, path):
    best = math.inf
    for (ax, ay), (bx, by) in zip(path, path[1:]):
        dx, dy = bx - ax, by - ay
        l2 = dx * dx + dy * dy
        t = 0.0 if l2 == 0 else max(0.0, min(1.0, ((pt[0] - ax) * dx + (pt[1] - ay) * dy) / l2))
        best = min(best, math.hypot(pt[0] - ax - t * dx, pt[1] - ay - t * dy))
    return best


def nearest(pt, paths):
    return min(distance_to_path(pt, p) for p in paths)


def roundtrip(original_json, exported_json, tol):
    original = cut_shapes(original_json)
    back = cut_shapes(exported_json)
    if not original or not back:
        fail(f"{len(original)} shapes to cut, {len(back)} exported")
    with open(original_json) as f:
        size = json.load(f)["draw_size"]  # the output extents of the whole drawing
    sx, sy = size["minx"], size["maxy"]
    back = [[(x + sx, y + sy) for x, y in s] for s in back]
    for i, s in enumerate(original):
        for p in s:
            d = nearest(p, back)
            if d > tol:
                fail(f"original shape {i + 1}: vertex {p} is {d} mm from the exported drawing")
    for i, s in enumerate(back):
        for p in s:
            d = nearest(p, original)
            if d > tol:
                fail(f"exported shape {i + 1}: vertex {p} is {d} mm from the original")


def listing(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    files = [l.split("\t") for l in lines[1:] if "\t" in l]
    info = [l for l in lines[1:] if "\t" not in l]
    return files, info


def stored(files_txt, name, raw_job):
    files, _ = listing(files_txt)
    if len(files) != 1 or files[0][1] != name:
        fail(f"the controller holds {[f[1] for f in files]}, not just {name}")
    with open(raw_job, "rb") as f:
        data = f.read()
    end = len(data.rstrip(b"\0"))  # the stored blocks end in the zero fill of the last one
    if end == 0 or data[end - 1] != 0x27:
        fail("the stored file does not end with the job's end mark")
    blocks = (end - 1) // BLOCK + 1
    want = f"{blocks * 0.5:g}KB"
    if files[0][2] != want or len(data) != blocks * BLOCK:
        fail(f"size {files[0][2]} ({len(data)} bytes exported) for a job of {end} bytes ({want})")


def used(files_txt):
    _, info = listing(files_txt)
    lines = [l for l in info if l.startswith("已用空间")]
    if not lines:
        fail("no used-space line")
    print(lines[0])


def main():
    mode = sys.argv[1]
    if mode == "roundtrip":
        roundtrip(sys.argv[2], sys.argv[3], float(sys.argv[4]))
    elif mode == "stored":
        stored(sys.argv[2], sys.argv[3], sys.argv[4])
    elif mode == "used":
        used(sys.argv[2])
    else:
        fail(f"unknown mode {mode}")


if __name__ == "__main__":
    main()
