#!/usr/bin/env bash
# Layer parameters from outside on a virtual display: open a drawing with shapes on layer 0,
# double-click layer 0's row in the layer list, set 最高速度 123.5 and untick 输出, Enter, save
# with 文件 > 保存; the saved file's layer-0 record then holds TopSpeed 123.5 and NoOutput 1.
# usage: machining_scenario.sh QXLASER qxlaser-cli drawing.dxf [screenshot-folder]
source "$(dirname "$0")/e2e_lib.sh"
app=$1 cli=$2 source_drawing=$3 shots=${4:-}
e2e_require
e2e_start_display

drawing=$E2E_TMP/start.qxl
"$cli" convert "$source_drawing" "$drawing" >/dev/null 2>&1 || e2e_fail "cannot convert the drawing"
"$cli" dump "$drawing" | grep -q '"layer_index":\[\[1' || e2e_fail "the drawing has nothing on layer 0"
shot() { [ -n "$shots" ] && mkdir -p "$shots" && e2e_screenshot "$shots/$1.png"; return 0; }

# The 28-byte layer-0 record follows the 4-byte magic: Accel, StartSpeed, TopSpeed (float),
# LayerColor, PauseOrDensity (int32), then eight bytes ending with NoOutput.
layer0() {
    python3 - "$1" <<'PY'
import struct, sys
r = struct.unpack_from("<fffii8B", open(sys.argv[1], "rb").read(), 4)
print(f"TopSpeed {r[2]:g} NoOutput {r[-1]}")
PY
}
[ "$(layer0 "$drawing")" != "TopSpeed 123.5 NoOutput 1" ] || e2e_fail "the drawing already holds the values"

e2e_start_app "$app" "$drawing"
win=$(e2e_wait_window "Tavrin" 30)
e2e_focus "$win"
sleep 1
read -r row_x row_y < <(python3 "$(dirname "$0")/machining_find_row.py") || e2e_fail "layer 0's row not found"
xdotool mousemove "$row_x" "$row_y" click --repeat 2 --delay 80 1
dialog=$(e2e_wait_window "层参数" 15)
e2e_focus "$dialog"
# The focus starts in 初速度; two Tabs reach 最高速度, seven more the 输出 box.
e2e_key Tab Tab ctrl+a
e2e_type "123.5"
e2e_key Tab Tab Tab Tab Tab Tab Tab space
shot machining-layer-dialog
before=$(stat -c %Y.%s "$drawing")
e2e_key Return
for _ in $(seq 50); do xdotool search --onlyvisible --name "层参数" >/dev/null 2>&1 || break; sleep 0.1; done
xdotool search --onlyvisible --name "层参数" >/dev/null 2>&1 && e2e_fail "Enter did not close the dialog"

e2e_focus "$win"
sleep 1.1 # a later modification time than the opened file's
e2e_key alt+f
e2e_key s
# 保存 writes in place, or asks for a name (另存为) when the drawing is not bound to its file yet.
saved=$drawing
for _ in $(seq 50); do
    [ "$(stat -c %Y.%s "$drawing")" != "$before" ] && break
    if ask=$(xdotool search --onlyvisible --name "另存为" 2>/dev/null | tail -1) && [ -n "$ask" ]; then
        saved=$E2E_TMP/saved.qxl
        e2e_focus "$ask"
        e2e_key ctrl+a
        e2e_type "$saved"
        e2e_key Return
        for _ in $(seq 50); do [ -s "$saved" ] && break; sleep 0.1; done
        break
    fi
    sleep 0.1
done
[ -s "$saved" ] || e2e_fail "保存 wrote nothing"
got=$(layer0 "$saved")
[ "$got" = "TopSpeed 123.5 NoOutput 1" ] || e2e_fail "saved layer 0: $got"
e2e_focus "$win"
shot machining-saved

# 选项 > 加工阵列 opens the array dialog modeless; 3 columns preview on the canvas, Esc restores.
e2e_key alt+p
e2e_key m
array=$(e2e_wait_window "阵列切割参数" 15)
e2e_focus "$array"
e2e_key ctrl+a
e2e_type "3"
sleep 0.5
shot machining-array
e2e_key Escape
for _ in $(seq 30); do xdotool search --onlyvisible --name "阵列切割参数" >/dev/null 2>&1 || break; sleep 0.1; done
# 选项 > 自动排序 opens the auto-sort dialog; Esc leaves the order.
e2e_focus "$win"
e2e_key alt+p
e2e_key a
sort=$(e2e_wait_window "优化排序" 15)
e2e_focus "$sort"
shot machining-auto-sort
e2e_key Escape
e2e_log "PASS"
