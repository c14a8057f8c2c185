#!/usr/bin/env bash
# The 设置 menu driven from outside on a virtual display with the built-in emulated controller
# (its store lives in the program's data folder, where qxlaser-cli reads it too):
#   "系统参数" (Alt+S, R): 台面宽度 1000 and X轴间隙 2 → the controller holds a 1000 mm table and
#   a 1.27 mm gap;
#   "设备参数" (Alt+S, D): 复位速度 50, 激光功率 40, 手动模式 → the controller holds 49.99 (the
#   wire's step units), 40 and manual mode;
#   every other dialog of the menu opens from the keyboard and closes with Esc.
# usage: settings_scenario.sh QXLASER qxlaser-cli [screenshot-folder]
source "$(dirname "$0")/e2e_lib.sh"
app=$1 cli=$2 shots=${3:-}
e2e_require
e2e_start_display

store="$E2E_TMP/home/.local/share/Kelmora/QXLASER/emulator"

main_window() { e2e_wait_window "Tavrin" 30; }
shot() { [ -n "$shots" ] && mkdir -p "$shots" && e2e_screenshot "$shots/$1.png"; return 0; }
params() { "$cli" device params --emulator "$store" >"$E2E_TMP/$1.txt" 2>>"$E2E_TMP/cli.log" || e2e_fail "device params"; }
expect_line() { grep -qxF "$2" "$E2E_TMP/$1.txt" || e2e_fail "'$2' not in $1: $(tr '\n' ' ' <"$E2E_TMP/$1.txt")"; }

wait_gone() {
    local name=$1 timeout=${2:-30}
    for _ in $(seq $((timeout * 10))); do
        xdotool search --onlyvisible --name "$name" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    e2e_fail "window '$name' still open after ${timeout}s"
}

# Opens a dialog from the 设置 menu with the given keys, takes its picture, closes it with Esc.
peek() {
    local title=$1 picture=$2 wid
    shift 2
    e2e_focus "$(main_window)"
    e2e_key alt+s
    e2e_key "$@"
    wid=$(e2e_wait_window "$title" 15) || exit 1
    e2e_focus "$wid"
    shot "$picture"
    e2e_key Escape
    wait_gone "$title"
}

# Only the emulated controller: the machine's own serial ports stay untouched.
mkdir -p "$E2E_TMP/home/.config/Kelmora"
printf '[Device]\nSerialPorts=false\nEmulator=true\n' >"$E2E_TMP/home/.config/Kelmora/QXLASER.conf"

e2e_start_app "$app"
e2e_focus "$(main_window)"
sleep 4 # the port scan finds the emulated controller

# ---- 系统参数 --------------------------------------------------------------------------
e2e_key alt+s
e2e_key r
dialog=$(e2e_wait_window "系统参数" 15) || exit 1
e2e_focus "$dialog"
e2e_key Tab Tab Tab # 转距 → X轴细分步 → Y轴细分步 → 台面宽度
e2e_type "1000"
e2e_key Tab Tab # 台面高度 → X轴间隙
e2e_type "2"
shot system-parameters
e2e_key Return
wait_gone "系统参数"
params system
expect_line system "台面宽度(mm)：1000"
expect_line system "X轴间隙(mm)：1.27"

# ---- 设备参数 --------------------------------------------------------------------------
e2e_focus "$(main_window)"
e2e_key alt+s
e2e_key d
dialog=$(e2e_wait_window "设备参数" 15) || exit 1
e2e_focus "$dialog"
e2e_key Tab Tab Tab Tab # 点动步距 → 初 速 度 → 加 速 度 → 最高速度 → 复位速度
e2e_type "50"
e2e_key Tab Tab Tab Tab # 复位坐标X → 复位坐标Y → 读取当前坐标 → 激光功率
e2e_type "40"
e2e_key Tab Down # 控光模式: 手动模式
shot device-parameters
e2e_key Return
wait_gone "设备参数"
sleep 1
params device
expect_line device "复位速度：49.99"
expect_line device "激光功率：40"
expect_line device "控光模式：手动模式"

# ---- the other dialogs open and close ----------------------------------------------------
peek "切割参数" cut-parameters Return # the first entry is active
peek "雕刻参数" engraving-parameters e
peek "综合参数" integrated-parameters i
peek "通信设置" comm-settings c Return # the second entry with C

e2e_focus "$(main_window)"
e2e_key alt+s
e2e_key o
dialog=$(e2e_wait_window "登录" 15) || exit 1
e2e_focus "$dialog"
e2e_type "KTB"
shot login
e2e_key Return
dialog=$(e2e_wait_window "出厂参数" 15) || exit 1
e2e_focus "$dialog"
shot factory
e2e_key Escape
wait_gone "出厂参数"
e2e_log "PASS"
