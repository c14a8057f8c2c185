# Driving QXLASER from outside on a virtual X display. Source this file from a scenario:
#
#   source "$(dirname "$0")/e2e_lib.sh"
#   e2e_require                      # skips (exit 77) when Xvfb, xdotool or python3 is missing
#   e2e_start_display                # Xvfb on a free display number; sets DISPLAY
#   e2e_start_app /path/QXLASER [args]   # private HOME/XDG_* folders; sets E2E_APP_PID
#   wid=$(e2e_wait_window "Tavrin")  # waits for a window whose name matches
#   e2e_focus "$wid"; e2e_key ctrl+a; e2e_type "10,5"; e2e_key Return
#   e2e_screenshot out.png           # when a way to grab the screen exists
#   e2e_kill_app                     # kill -9 (a crash); e2e_stop_app asks the window to close
#
# Everything started here is stopped on exit. No window manager runs: keys go to the window
# given the input focus with e2e_focus (xdotool windowfocus).

set -u
E2E_TMP=$(mktemp -d /tmp/qxe2e-XXXXXX)
E2E_XVFB_PID=""
E2E_APP_PID=""
E2E_DELAY=${E2E_DELAY:-0.3} # seconds the program gets after each input

e2e_log() { echo "[e2e] $*" >&2; }
e2e_fail() { echo "[e2e] FAIL: $*" >&2; exit 1; }

e2e_cleanup() {
    [ -n "$E2E_APP_PID" ] && kill -9 "$E2E_APP_PID" 2>/dev/null
    [ -n "$E2E_XVFB_PID" ] && kill "$E2E_XVFB_PID" 2>/dev/null
    wait 2>/dev/null
    if [ -n "${E2E_KEEP:-}" ]; then e2e_log "kept $E2E_TMP"; else rm -rf "$E2E_TMP"; fi
}
trap e2e_cleanup EXIT

e2e_require() {
    for tool in Xvfb xdotool python3; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "[e2e] SKIP: $tool is not installed (scripts/install-deps.sh brings it)"
            exit 77
        fi
    done
}

e2e_start_display() {
    local n=90
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >"$E2E_TMP/xvfb.log" 2>&1 &
    E2E_XVFB_PID=$!
    for _ in $(seq 100); do
        [ -e "/tmp/.X11-unix/X$n" ] && break
        sleep 0.1
    done
    [ -e "/tmp/.X11-unix/X$n" ] || e2e_fail "Xvfb did not start on :$n"
    export DISPLAY=":$n"
    e2e_log "display $DISPLAY"
}

# Private home and XDG folders, so settings, recent files and the data folder start empty and
# survive a restart of the program within one scenario.
e2e_start_app() {
    export HOME="$E2E_TMP/home" XDG_CONFIG_HOME="$E2E_TMP/home/.config" XDG_DATA_HOME="$E2E_TMP/home/.local/share"
    export XDG_CACHE_HOME="$E2E_TMP/home/.cache" XDG_RUNTIME_DIR="$E2E_TMP/runtime"
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    QT_QPA_PLATFORM=xcb "$@" >>"$E2E_TMP/app.log" 2>&1 &
    E2E_APP_PID=$!
}

# Prints the id of the newest visible window whose name matches; fails after timeout seconds.
e2e_wait_window() {
    local name=$1 timeout=${2:-30} wid=""
    for _ in $(seq $((timeout * 10))); do
        wid=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | tail -1)
        [ -n "$wid" ] && break
        kill -0 "$E2E_APP_PID" 2>/dev/null || e2e_fail "the program ended (see $E2E_TMP/app.log)"
        sleep 0.1
    done
    [ -n "$wid" ] || e2e_fail "no window named '$name' within ${timeout}s"
    echo "$wid"
}

e2e_focus() { xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"; sleep "$E2E_DELAY"; }
e2e_key() { xdotool key --delay 60 "$@"; sleep "$E2E_DELAY"; }
e2e_type() { xdotool type --delay 60 "$1"; sleep "$E2E_DELAY"; }

e2e_kill_app() {
    kill -9 "$E2E_APP_PID" 2>/dev/null
    wait "$E2E_APP_PID" 2>/dev/null
    E2E_APP_PID=""
}

# Grabs the whole screen as PNG: xwd + convert when present, else a small ctypes grabber.
e2e_screenshot() {
    local out=$1
    if command -v xwd >/dev/null 2>&1 && convert -version 2>/dev/null | grep -q ImageMagick; then
        xwd -root -silent | convert xwd:- "$out" && return 0
    fi
    python3 "$(dirname "${BASH_SOURCE[0]}")/grab_screen.py" "$out" || e2e_log "no screenshot taken"
}

# e2e_save_as CLI NAME: File > Save As (Alt+F, A) from the main window, the path
# $E2E_TMP/NAME.qxl typed into the dialog's name box; the saved drawing is dumped with the
# batch tool CLI to $E2E_TMP/NAME.json. The main window has the focus again afterwards.
e2e_save_as() {
    local cli=$1 out=$E2E_TMP/$2.qxl main wid
    main=$(e2e_wait_window "Tavrin" 30)
    e2e_focus "$main"
    e2e_key alt+f
    e2e_key a
    wid=$(e2e_wait_window "另存为" 15)
    e2e_focus "$wid"
    e2e_key ctrl+a
    e2e_type "$out"
    e2e_key Return
    for _ in $(seq 50); do [ -s "$out" ] && break; sleep 0.1; done
    [ -s "$out" ] || e2e_fail "Save As did not write $out"
    "$cli" dump "$out" >"$E2E_TMP/$2.json" || e2e_fail "cannot dump $out"
    e2e_focus "$main"
}
