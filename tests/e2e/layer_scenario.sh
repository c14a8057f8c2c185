#!/usr/bin/env bash
# Layer assignment and engraving objects from the keyboard, driven from outside on a virtual
# display, starting from two nested squares on cut layers 0 and 2:
#   Ctrl+A, 选项 > 切割层选择 > 切割层1 puts both squares on layer 1, listed in layer_index[1];
#   Ctrl+A, 选项 > 生成雕刻对象 > 雕刻层1 makes one engraving object on layer 9 whose scan lines
#   burn the ring between the squares (checked through `qxlaser-cli engrave`).
# usage: layer_scenario.sh QXLASER qxlaser-cli two_squares.qxl [screenshot-folder]
source "$(dirname "$0")/e2e_lib.sh"
app=$1 cli=$2 drawing=$3 shots=${4:-}
e2e_require
e2e_start_display

cp "$drawing" "$E2E_TMP/start.qxl"
main_window() { e2e_wait_window "Tavrin" 30; }
shot() { [ -n "$shots" ] && mkdir -p "$shots" && e2e_screenshot "$shots/$1.png"; return 0; }

save_as() { e2e_save_as "$cli" "$1"; }

# check NAME PYTHON: runs the Python check with `d` = the dump of NAME.qxl (and `e` = its
# engraving lines when asked for).
check() {
    local name=$1 code=$2
    "$cli" engrave "$E2E_TMP/$name.qxl" >"$E2E_TMP/$name.engrave.json" || e2e_fail "cannot compute the scan lines"
    python3 - "$E2E_TMP/$name.json" "$E2E_TMP/$name.engrave.json" <<PY || e2e_fail "check $name"
import json, sys
d = json.load(open(sys.argv[1]))
e = json.load(open(sys.argv[2]))
$code
PY
}

e2e_start_app "$app" "$E2E_TMP/start.qxl"
e2e_focus "$(main_window)"
sleep 1

e2e_key ctrl+a
e2e_key alt+p
e2e_key c
shot cut-layer-menu
e2e_key 1
save_as assigned
check assigned '
assert d["layer_index"][1] == [1, 2], d["layer_index"]
assert all(not l for i, l in enumerate(d["layer_index"]) if i != 1), d["layer_index"]
assert [p["layer"] for p in d["polylines"]] == [1, 1]
assert d["layer_order"][:2] == [1, 1], d["layer_order"]
'

e2e_key ctrl+a
e2e_key alt+p
e2e_key b
e2e_key 1
shot engraving-preview
save_as engraved
check engraved '
tags = d["eng_tags"]
assert len(tags) == 1, tags
assert d["layer_index"][9] == [1], d["layer_index"]
assert all(p["psw"] & 192 == 192 and p["layer"] >> 4 == 2 for p in d["polylines"]), d["polylines"]
lines = e["tags"][0]["lines"]
assert len(lines) > 5, lines
for line in lines:
    y, xs = line["y"], line["x"]
    assert 10 <= y <= 70, line
    pairs = list(zip(xs[0::2], xs[1::2]))
    if 25 < y < 55:   # through the hole: two pieces, each outside the inner square
        assert len(pairs) == 2 and abs(pairs[0][0] - 10) < 1e-6 and abs(pairs[0][1] - 25) < 1e-6 \
            and abs(pairs[1][0] - 55) < 1e-6 and abs(pairs[1][1] - 70) < 1e-6, line
    elif not (abs(y - 25) < 1e-6 or abs(y - 55) < 1e-6):
        assert len(pairs) == 1 and abs(pairs[0][0] - 10) < 1e-6 and abs(pairs[0][1] - 70) < 1e-6, line
'
e2e_key F7
shot scan-lines
e2e_log "PASS"
