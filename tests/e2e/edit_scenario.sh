#!/usr/bin/env bash
# Editing from the keyboard, driven from outside on a virtual display:
#   open a drawing; Ctrl+A, Ctrl+M, Enter, "10,5", Enter moves every point by (10, 5);
#   Ctrl+A, Ctrl+R, c, "90", Enter turns (x, y) into (-y, x) about the bottom-left corner;
#   Ctrl+Z until nothing is left to undo gives the drawing exactly as opened;
#   an import placed with "100,50" has its top-left corner there;
#   after one more move, killed and started again, the restored drawing equals the moved one.
# Each state is saved with File > Save As and compared through `qxlaser-cli dump`.
# usage: edit_scenario.sh QXLASER qxlaser-cli drawing.qxl [screenshot-folder]
source "$(dirname "$0")/e2e_lib.sh"
app=$1 cli=$2 drawing=$3 shots=${4:-}
e2e_require
e2e_start_display

cp "$drawing" "$E2E_TMP/start.qxl"
"$cli" dump "$E2E_TMP/start.qxl" >"$E2E_TMP/start.json" || e2e_fail "cannot dump the drawing"

main_window() { e2e_wait_window "Tavrin" 30; }
shot() { [ -n "$shots" ] && mkdir -p "$shots" && e2e_screenshot "$shots/$1.png"; return 0; }

save_as() { e2e_save_as "$cli" "$1"; }

# compare.py BEFORE AFTER MODE ...: checks the points of AFTER against BEFORE.
compare() { python3 "$(dirname "$0")/compare_dumps.py" "$@" || e2e_fail "compare $*"; }

e2e_start_app "$app" "$E2E_TMP/start.qxl"
e2e_focus "$(main_window)"
sleep 1

e2e_key ctrl+a ctrl+m Return
e2e_type "10,5"
e2e_key Return
save_as moved
compare "$E2E_TMP/start.json" "$E2E_TMP/moved.json" shift 10 5

e2e_key ctrl+a ctrl+r c
e2e_type "90"
shot rotate-prompt
e2e_key Return
save_as rotated
compare "$E2E_TMP/moved.json" "$E2E_TMP/rotated.json" quarter

e2e_key ctrl+z ctrl+z ctrl+z
save_as undone
compare "$E2E_TMP/start.json" "$E2E_TMP/undone.json" same

e2e_key alt+f
e2e_key i
e2e_focus "$(e2e_wait_window "导入" 15)"
e2e_key ctrl+a
e2e_type "$E2E_TMP/start.qxl"
e2e_key Return
e2e_focus "$(main_window)"
e2e_type "100,50"
shot import-placing
e2e_key Return
save_as imported
compare "$E2E_TMP/start.json" "$E2E_TMP/imported.json" placed 100 50

# A command after the last save, then a crash: the next start offers the recovery file.
e2e_key ctrl+a ctrl+m Return
e2e_type "1,1"
e2e_key Return
sleep 1.5
e2e_kill_app
e2e_start_app "$app"
sleep 3
shot recovery-question
e2e_key Return
sleep 1
save_as recovered
compare "$E2E_TMP/imported.json" "$E2E_TMP/recovered.json" shift 1 1
shot recovered
e2e_log "PASS"
