#!/usr/bin/env bash
# From drawing to controller, driven from outside on a virtual display with the built-in emulated
# controller (its store lives in the program's data folder, where qxlaser-cli reads it too):
#   a large drawing, Alt+O L Enter, then Esc while its blocks go out: no file is stored and the
#   used space stays as it was;
#   the drawing given, Alt+O L Enter: the controller lists one file "001" of the job's size, and
#   exporting it gives back the drawing within one motor step per vertex, from the start corner;
#   a second download named "001" is refused with "重命名文件是出错" and nothing is stored.
# usage: operate_scenario.sh QXLASER qxlaser-cli drawing.qxl [screenshot-folder]
source "$(dirname "$0")/e2e_lib.sh"
app=$1 cli=$2 drawing=$3 shots=${4:-}
e2e_require
e2e_start_display

here=$(dirname "$0")
store="$E2E_TMP/home/.local/share/Kelmora/QXLASER/emulator"
step_mm=$(python3 -c 'print(24 / 6400 + 1e-6)') # one motor step of the emulated controller

main_window() { e2e_wait_window "Tavrin" 30; }
shot() { [ -n "$shots" ] && mkdir -p "$shots" && e2e_screenshot "$shots/$1.png"; return 0; }
check() { python3 "$here/operate_compare.py" "$@" || e2e_fail "operate_compare $*"; }
files() { "$cli" device files --emulator "$store" >"$E2E_TMP/$1.txt" 2>>"$E2E_TMP/cli.log" || e2e_fail "device files"; }

# Waits until no window of that name is shown (the dialog closed).
wait_gone() {
    local name=$1 timeout=${2:-60}
    for _ in $(seq $((timeout * 10))); do
        xdotool search --onlyvisible --name "$name" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    e2e_fail "window '$name' still open after ${timeout}s"
}

# Only the emulated controller: the machine's own serial ports stay untouched.
mkdir -p "$E2E_TMP/home/.config/Kelmora"
printf '[Device]\nSerialPorts=false\nEmulator=true\n' >"$E2E_TMP/home/.config/Kelmora/QXLASER.conf"

# A zigzag of 12000 points (HPGL, 40 units per mm) made into a drawing: a job of many blocks.
python3 - "$E2E_TMP/big.plt" <<'EOF'
import sys
pts = []
for i in range(12000):
    x, y = 40 * (i % 3000) // 6, 40 * (i // 3000) * 20 + (i % 2) * 12
    pts.append(f"{x},{y}")
open(sys.argv[1], "w").write("IN;SP1;PU0,0;PD" + ",".join(pts) + ";PU;")
EOF
"$cli" convert "$E2E_TMP/big.plt" "$E2E_TMP/big.qxl" >/dev/null || e2e_fail "cannot make the large drawing"
cp "$drawing" "$E2E_TMP/start.qxl"
"$cli" dump "$E2E_TMP/start.qxl" >"$E2E_TMP/start.json" || e2e_fail "cannot dump the drawing"

# ---- Esc during a long transfer ----------------------------------------------------------------
e2e_start_app "$app" "$E2E_TMP/big.qxl"
e2e_focus "$(main_window)"
sleep 5 # the port scan finds the emulated controller
files before
e2e_focus "$(main_window)"
e2e_key alt+o
e2e_key l
dialog=$(e2e_wait_window "数据输出" 20)
e2e_focus "$dialog"
e2e_key Return
sleep 2.5
shot output-sending
e2e_key Escape
wait_gone "数据输出" 60
shot output-cancelled
files cancelled
[ "$(tail -n +2 "$E2E_TMP/cancelled.txt" | grep -c $'\t')" = 0 ] || e2e_fail "a file was stored after Esc"
[ "$(check used "$E2E_TMP/before.txt")" = "$(check used "$E2E_TMP/cancelled.txt")" ] ||
    e2e_fail "the used space changed: $(check used "$E2E_TMP/cancelled.txt")"
e2e_kill_app

# ---- the drawing into the controller, and back -----------------------------------------------
e2e_start_app "$app" "$E2E_TMP/start.qxl"
e2e_focus "$(main_window)"
sleep 5
e2e_key alt+o
e2e_key l
dialog=$(e2e_wait_window "数据输出" 20)
shot output-dialog
e2e_focus "$dialog"
e2e_key Return
wait_gone "数据输出" 60
shot output-done
files stored
"$cli" device export "$E2E_TMP/stored.job" --emulator "$store" >/dev/null 2>>"$E2E_TMP/cli.log" || e2e_fail "export of the raw job"
check stored "$E2E_TMP/stored.txt" 001 "$E2E_TMP/stored.job"
"$cli" device export "$E2E_TMP/back.qxl" --emulator "$store" >/dev/null 2>>"$E2E_TMP/cli.log" || e2e_fail "export into a drawing"
"$cli" dump "$E2E_TMP/back.qxl" >"$E2E_TMP/back.json" || e2e_fail "cannot dump the exported drawing"
check roundtrip "$E2E_TMP/start.json" "$E2E_TMP/back.json" "$step_mm"

# ---- the same name again ---------------------------------------------------------------------
e2e_focus "$(main_window)"
e2e_key alt+o
e2e_key l
dialog=$(e2e_wait_window "数据输出" 20)
e2e_focus "$dialog"
e2e_key ctrl+a
e2e_type "001"
e2e_key Return
clash=$(e2e_wait_window "重命名文件是出错" 20)
shot output-name-taken
e2e_focus "$clash"
e2e_key Return
e2e_focus "$dialog"
e2e_key Escape
wait_gone "数据输出" 20
files again
check stored "$E2E_TMP/again.txt" 001 "$E2E_TMP/stored.job"
e2e_log "PASS"
