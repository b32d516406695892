# shellcheck shell=bash
# Sourced by every script: strict mode, the working folder and the private Wine environment.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

export LC_ALL=C.UTF-8
export WINEPREFIX=$root/build/wine
# Quiet, but for Wine's own reasons when it cannot start a process.
export WINEDEBUG=${WINEDEBUG:--all,err+virtual,err+process}
# No download prompts, no desktop entries on the host, and no debugger window after a crash.
export WINEDLLOVERRIDES='mscoree,mshtml=;winedbg.exe,winemenubuilder.exe=d'

# quietly COMMAND...: shows the command's output only when it fails.
quietly() {
    local output
    output=$("$@" 2>&1) || {
        printf '%s\n' "$output" >&2
        return 1
    }
}

# build_preset PRESET [TARGET...]
build_preset() {
    quietly cmake --preset "$1"
    cmake --build --preset "$1" --target "${2:-all}" "${@:3}"
}

stop_wine() {
    wineserver --kill 2>/dev/null || true
    wineserver --wait
}
