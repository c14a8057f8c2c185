#!/usr/bin/env bash
# Drawing from the keyboard, driven from outside on a virtual display:
#   drawing layer 2 (Alt+D, C, 2); the rectangle tool (Alt+D, P) with corners "10,10" and
#   "60,40" adds the closed polyline (10,10),(60,10),(60,40),(10,40),(10,10) on layer 2;
#   the circle tool (Alt+D, R) with centre "100,100" and radius "10" adds a closed "Arc" whose
#   points all lie 10 from the centre, on layer 2 as well.
# The result is saved with File > Save As and checked through `qxlaser-cli dump`.
# usage: draw_scenario.sh QXLASER qxlaser-cli [screenshot-folder]
source "$(dirname "$0")/e2e_lib.sh"
app=$1 cli=$2 shots=${3:-}
e2e_require
e2e_start_display

main_window() { e2e_wait_window "Tavrin" 30; }
shot() { [ -n "$shots" ] && mkdir -p "$shots" && e2e_screenshot "$shots/$1.png"; return 0; }

e2e_start_app "$app"
win=$(main_window)
e2e_focus "$win"
sleep 1

# Drawing layer 2, then the rectangle typed corner by corner.
e2e_key alt+d
e2e_key c
e2e_key 2
e2e_focus "$win"
e2e_key alt+d
e2e_key p
e2e_type "10,10"
e2e_key Return
# The rubber rectangle follows the pointer over the canvas.
xdotool mousemove --window "$win" 500 300
sleep 0.5
xdotool mousemove --window "$win" 520 320
sleep "$E2E_DELAY"
shot draw-rubber-rectangle
e2e_type "60,40"
e2e_key Return

e2e_key alt+d
e2e_key r
e2e_type "100,100"
e2e_key Return
xdotool mousemove --window "$win" 560 360
sleep "$E2E_DELAY"
shot draw-rubber-circle
e2e_type "10"
e2e_key Return
# Fit the drawing and select it: the start marker sits on the first shape's first point.
e2e_key F4
e2e_key ctrl+a
shot draw-done
e2e_key Escape

e2e_save_as "$cli" drawn

python3 - "$E2E_TMP/drawn.json" <<'PY' || e2e_fail "the drawn shapes are not as typed"
import json, math, sys
d = json.load(open(sys.argv[1]))
shapes = d["polylines"]
def fail(msg):
    print("draw_scenario:", msg, json.dumps(shapes)[:400])
    sys.exit(1)
if len(shapes) != 2:
    fail(f"{len(shapes)} shapes instead of 2")
rect, circle = shapes
if rect["points"] != [[10, 10], [60, 10], [60, 40], [10, 40], [10, 10]]:
    fail(f"rectangle points {rect['points']}")
if rect["layer"] != 2 or not rect["psw"] & 8 or rect["suit"] != "Polyline":
    fail("rectangle is not a closed polyline on layer 2")
if circle["suit"] != "Arc" or circle["layer"] != 2 or not circle["psw"] & 8:
    fail("circle is not a closed Arc on layer 2")
for x, y in circle["points"]:
    if abs(math.hypot(x - 100, y - 100) - 10) > 1e-9:
        fail(f"circle point {x},{y} is not 10 from the centre")
if d["layer_index"][2] != [1, 2]:
    fail(f"layer 2 lists {d['layer_index'][2]}")
PY
e2e_log "PASS"
