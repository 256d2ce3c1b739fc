# Sourced by the measuring scripts, with $build and $blocks set: a private
# home in $world holding the largest project (effect.db) and its completed
# layout, removed when the script ends.
world=$(mktemp -d)
trap 'rm -rf "$world"' EXIT
mkdir -m 700 "$world/run"
mkdir -p "$world/config/Vk/HaloDraft" "$world/tmp"
"$build/bench/make_largest_project" "$world/effect.db" "$world/config/Vk/HaloDraft/BoxInformatin.ini" "$blocks"

# measure_player LABEL ARGS...: runs `halodraft ARGS...` in that home on 16
# virtual boxes without a display (the boxes keep no transfers and write no
# capture), lets it start for 5 s, then over $seconds its CPU (user +
# system, in percent of one core) and its resident set, sampled every
# second and the kernel's high-water mark at the end; stops it with SIGTERM
# and prints one line after LABEL.
measure_player() {
    label=$1
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY -u HALODRAFT_CAPTURE \
        XDG_RUNTIME_DIR="$world/run" XDG_CONFIG_HOME="$world/config" HOME="$world" TMPDIR="$world/tmp" \
        HALODRAFT_COMPANION_PORT=0 HALODRAFT_VIRTUAL_MEMORY=0 \
        "$build/halodraft" "$@" --virtual=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15 \
        >"$world/said.txt" 2>&1 &
    pid=$!
    sleep 5
    kill -0 "$pid" || { cat "$world/said.txt"; exit 1; }
    head -1 "$world/said.txt"

    ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
    rss() { awk '/^VmRSS/ {print $2}' "/proc/$pid/status"; }
    hz=$(getconf CLK_TCK)
    start_ticks=$(ticks)
    start_ns=$(date +%s%N)
    max_rss=0
    i=0
    while [ "$i" -lt "$seconds" ]; do
        sleep 1
        r=$(rss)
        [ "$r" -gt "$max_rss" ] && max_rss=$r
        i=$((i + 1))
    done
    end_ticks=$(ticks)
    end_ns=$(date +%s%N)
    hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
    kill -TERM "$pid"
    wait "$pid" && status=0 || status=$?

    awk -v t=$((end_ticks - start_ticks)) -v hz="$hz" -v ns=$((end_ns - start_ns)) -v rss="$max_rss" -v hwm="$hwm" \
        -v label="$label" -v status="$status" 'BEGIN {
        printf "%s: CPU %.2f %% of one core over %.1f s; resident max %.1f MiB, high-water %.1f MiB; exit %d\n",
               label, 100 * t / hz / (ns / 1e9), ns / 1e9, rss / 1024, hwm / 1024, status
    }'
}
