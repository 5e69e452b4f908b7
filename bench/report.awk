# SPDX-License-Identifier: MIT
# Turns the "key value" lines the bench collected into its one table.
#   awk -f bench/report.awk results.log
# Each figure's samples: <key>_n taken against <key>_expected asked for (run.sh
# writes those before a part runs, so a part that wrote nothing lost them all).
# A row whose samples fall short says LOST, a line under the table names each
# one, and the exit status is 1.

{ val[$1] = $2 }

function has(k) { return (k in val) && val[k] != "nan" && val[k] != "" }
function num(k, fmt) { return has(k) ? sprintf(fmt, val[k]) : "n/a" }
function ratio(a, b) { return (has(a) && has(b) && val[b] + 0 != 0) ? sprintf("%.2f", val[a] / val[b]) : "-" }
function verdict(ok, known) { return known ? (ok ? "met" : "NOT MET") : "n/a" }
function asked(k) { return (k "_expected") in val }
function lost(k) { return asked(k) && val[k "_n"] + 0 < val[k "_expected"] + 0 }
function cnt(k) { return asked(k) ? sprintf("%d/%d", val[k "_n"], val[k "_expected"]) : ((k "_n") in val ? sprintf("%d", val[k "_n"]) : "-") }
# The samples of a row's two columns, and its verdict: LOST before any other.
function n2(a, b) { return b == "" ? cnt(a) : cnt(a) " " cnt(b) }
function v2(a, b, v) { return (lost(a) || (b != "" && lost(b))) ? "LOST" : v }
function row(figure, ponto, bare, r, target, met, a, b) {
    printf "%-50s | %14s | %14s | %6s | %-22s | %-7s | %s\n", figure, ponto, bare, r, target, v2(a, b, met), a == "" ? "" : n2(a, b)
}

END {
    line = "---------------------------------------------------+----------------+----------------+--------+------------------------+---------+----------------"
    printf "%-50s | %14s | %14s | %6s | %-22s | %-7s | %s\n", "figure", "ponto", "bare window", "ratio", "target", "met?", "samples (taken/asked)"
    print line

    row("tick after its second, median (ms)",
        num("phase_median", "%.2f"), num("plain_median", "%.2f"), ratio("phase_median", "plain_median"), "-", "-", "phase", "plain")
    row("tick after its second, p99 (ms)", num("phase_p99", "%.2f"), num("plain_p99", "%.2f"),
        ratio("phase_p99", "plain_p99"), "<= 5 ms", verdict(val["phase_p99"] <= 5, has("phase_p99")), "phase", "plain")
    row("tick after its second, max (ms)", num("phase_max", "%.2f"), num("plain_max", "%.2f"),
        ratio("phase_max", "plain_max"), "-", "-", "phase", "plain")
    row("  of which timer wake-up, p99 (ms)", num("wake_p99", "%.2f"), "-", "-", "-", "-", "wake")
    row("displayed seconds skipped", num("phase_skipped", "%d"), num("plain_skipped", "%d"), "-", "0",
        verdict(val["phase_skipped"] == 0, has("phase_skipped")), "phase", "plain")
    row("displayed seconds repeated", num("phase_repeated", "%d"), num("plain_repeated", "%d"), "-", "0",
        verdict(val["phase_repeated"] == 0, has("phase_repeated")), "phase", "plain")

    for (i = 1; i <= 2; i++) {
        n = i == 1 ? "quiet" : "busy"
        p = "sec" n "_ponto"; x = "sec" n "_xclock"
        row(sprintf("displayed second change, %s: median (ms)", n), num(p "_median_ms", "%.2f"),
            num(x "_median_ms", "%.2f") " xc", ratio(p "_median_ms", x "_median_ms"),
            "<= xclock + 1.5 ms", verdict(val[p "_median_ms"] <= val[x "_median_ms"] + 1.5, has(p "_median_ms")), p, x)
        row(sprintf("  %s: p99 (ms)", n), num(p "_p99_ms", "%.2f"), num(x "_p99_ms", "%.2f") " xc",
            ratio(p "_p99_ms", x "_p99_ms"), "<= xclock + 1 ms",
            verdict(val[p "_p99_ms"] <= val[x "_p99_ms"] + 1, has(p "_p99_ms") && has(x "_p99_ms")), p, x)
        row(sprintf("  %s: early / skipped / twice", n),
            num(p "_early", "%d") "/" num(p "_skipped", "%d") "/" num(p "_twice", "%d"),
            num(x "_early", "%d") "/" num(x "_skipped", "%d") "/" num(x "_twice", "%d"),
            "-", "0/0/0", verdict(val[p "_early"] + val[p "_skipped"] + val[p "_twice"] == 0, has(p "_early")), p, x)
    }
    row(sprintf("ringing tone 01, %s min: clock late at start (ms)", num("longring_minutes", "%d")),
        num("longring_first_ms", "%.2f"), "-", "-", "-", "-", "longring")
    row("  clock late at the end (ms)", num("longring_last_ms", "%.2f"), "-", "-", "<= start + 2 ms",
        verdict(val["longring_last_ms"] <= val["longring_first_ms"] + 2, has("longring_last_ms")), "longring")
    row("  seconds skipped / shown twice", num("longring_skipped", "%d") "/" num("longring_twice", "%d"), "-", "-", "0/0",
        verdict(val["longring_skipped"] + val["longring_twice"] == 0, has("longring_skipped")), "longring")
    row("  wake-ups per second", num("longring_wakeups", "%.1f"), "-", "-", "-", "-", "longring")
    row("  CPU (%, utime+stime)", num("longring_cpu_pct", "%.3f"), "-", "-", "<= 0.5 %",
        verdict(val["longring_cpu_pct"] <= 0.5, has("longring_cpu_pct")), "longring")

    # The alarm's onset, quiet and with the program's cores busy: the bare
    # window in the same run is the yardstick.
    for (i = 1; i <= 2; i++) {
        o = i == 1 ? "onset" : "onsetbusy"; b = o "bare"; n = i == 1 ? "" : ", busy"
        row(sprintf("alarm%s: second -> takeover, median (ms)", n),
            num(o "_takeover_median", "%.2f"), num(b "_takeover_median", "%.2f"),
            ratio(o "_takeover_median", b "_takeover_median"), "-", "-", o "_takeover", b "_takeover")
        row(sprintf("alarm%s: second -> takeover, p99 (ms)", n), num(o "_takeover_p99", "%.2f"), num(b "_takeover_p99", "%.2f"),
            ratio(o "_takeover_p99", b "_takeover_p99"), "<= 10 ms",
            verdict(val[o "_takeover_p99"] <= 10, has(o "_takeover_p99")), o "_takeover", b "_takeover")
        row(sprintf("alarm%s: second -> first tone bytes, median", n),
            num(o "_audio_median", "%.2f"), num(b "_audio_median", "%.2f"),
            ratio(o "_audio_median", b "_audio_median"), "-", "-", o "_audio", b "_audio")
        row(sprintf("alarm%s: second -> first tone bytes, p99 (ms)", n), num(o "_audio_p99", "%.2f"), num(b "_audio_p99", "%.2f"),
            ratio(o "_audio_p99", b "_audio_p99"), "<= 10 ms, <= bare + 2",
            verdict(val[o "_audio_p99"] <= 10 && val[o "_audio_p99"] <= val[b "_audio_p99"] + 2,
                    has(o "_audio_p99") && has(b "_audio_p99")), o "_audio", b "_audio")
    }

    row("start-up to first frame drawn, median (ms)",
        num("ponto_startup_ms", "%.1f"), num("bare_startup_ms", "%.1f"), ratio("ponto_startup_ms", "bare_startup_ms"),
        "<= 1.1 x bare", verdict(val["ponto_startup_ms"] <= 1.1 * val["bare_startup_ms"], has("ponto_startup_ms") && has("bare_startup_ms")),
        "ponto_startup", "bare_startup")
    row("start-up to the honest first frame, median (ms)",
        num("ponto_honest_ms", "%.1f"), num("bare_startup_ms", "%.1f"), ratio("ponto_honest_ms", "bare_startup_ms"),
        "<= 1.1 x bare", verdict(val["ponto_honest_ms"] <= 1.1 * val["bare_startup_ms"] && val["ponto_honest_missing"] == 0,
            has("ponto_honest_ms") && has("bare_startup_ms")), "ponto_honest", "bare_startup")
    row("  of which to first expose, median (ms)", num("ponto_expose_ms", "%.1f"), num("bare_expose_ms", "%.1f"),
        ratio("ponto_expose_ms", "bare_expose_ms"), "-", "-", "ponto_startup", "bare_startup")
    row("peak RSS, median (MiB)", num("ponto_hwm_kib", "%.0f") == "n/a" ? "n/a" : sprintf("%.2f", val["ponto_hwm_kib"] / 1024),
        has("bare_hwm_kib") ? sprintf("%.2f", val["bare_hwm_kib"] / 1024) : "n/a", ratio("ponto_hwm_kib", "bare_hwm_kib"),
        "<= bare + 3 MiB", verdict(val["ponto_hwm_kib"] <= val["bare_hwm_kib"] + 3072, has("ponto_hwm_kib") && has("bare_hwm_kib")),
        "ponto_startup", "bare_startup")

    # Samples of the CPU and wake-up rows: the seconds measured.
    row("idle, armed: wake-ups per second",
        num("idle_wakeups", "%.2f"), num("bareidle_wakeups", "%.2f"), ratio("idle_wakeups", "bareidle_wakeups"),
        "<= bare + 1", verdict(val["idle_wakeups"] <= val["bareidle_wakeups"] + 1 && val["idle_armed"] == 1,
        has("idle_wakeups") && has("bareidle_wakeups")), "idle", "bareidle")
    row(sprintf("  settled: the same, %s s later", num("idle_settle", "%.0f")),
        num("idlesettled_wakeups", "%.2f"), num("bareidlesettled_wakeups", "%.2f"),
        ratio("idlesettled_wakeups", "bareidlesettled_wakeups"), "<= bare + 1",
        verdict(val["idlesettled_wakeups"] <= val["bareidlesettled_wakeups"] + 1,
        has("idlesettled_wakeups") && has("bareidlesettled_wakeups")), "idlesettled", "bareidlesettled")
    row("idle, armed: CPU (%, utime+stime)", num("idle_cpu_pct", "%.3f"), num("bareidle_cpu_pct", "%.3f"),
        ratio("idle_cpu_pct", "bareidle_cpu_pct"), "<= 0.05 %", verdict(val["idle_cpu_pct"] <= 0.05, has("idle_cpu_pct")),
        "idle", "bareidle")
    row("idle, armed: CPU (%, schedstat run time)", num("idle_cpu_sched_pct", "%.3f"), num("bareidle_cpu_sched_pct", "%.3f"),
        ratio("idle_cpu_sched_pct", "bareidle_cpu_sched_pct"), "<= 0.05 %", verdict(val["idle_cpu_sched_pct"] <= 0.05, has("idle_cpu_sched_pct")),
        "idle", "bareidle")
    row("ringing tone 01: CPU (%; bare idle)",
        num("ring_cpu_pct", "%.3f"), num("bareidle_cpu_pct", "%.3f"), ratio("ring_cpu_pct", "bareidle_cpu_pct"),
        "<= 2 %", verdict(val["ring_cpu_pct"] <= 2 && val["ring_armed"] == 1 && val["ring_sound_bytes_per_s"] > 0,
        has("ring_cpu_pct")), "ring", "bareidle")
    row("ringing tone 01: wake-ups per second", num("ring_wakeups", "%.1f"), "-", "-", "-", "-", "ring")

    row("RSS growth, 1,000 -> 100,000 ticks (KiB)", num("growth_ponto_kib", "%.0f"), num("growth_bare_kib", "%.0f"), "-",
        "<= 64 KiB", verdict(val["growth_ponto_kib"] <= 64, has("growth_ponto_kib")), "growth_ponto", "growth_bare")
    row("valgrind: leaks from our code (records)", num("vgponto_our_records", "%d"), num("vgbare_our_records", "%d"), "-",
        "0", verdict(val["vgponto_our_records"] == 0 && val["vgponto_complete"] == 1, has("vgponto_our_records")), "vgponto", "vgbare")
    row("valgrind: definitely lost, all frames (bytes)", num("vgponto_all_definite_bytes", "%d"),
        num("vgbare_all_definite_bytes", "%d"), ratio("vgponto_all_definite_bytes", "vgbare_all_definite_bytes"), "-", "-",
        "vgponto", "vgbare")
    nwm = split("openbox xfwm4 metacity mutter kwin_x11 marco fluxbox icewm", wms, " ")
    for (i = 1; i <= nwm; i++) {
        w = wms[i]; k = "screen_" w; b = "screenbare_" w
        row(sprintf("red on screen, %s: median (ms)", w),
            num(k "_median", "%.2f"), num(b "_median", "%.2f"), ratio(k "_median", b "_median"), "-", "-", k, b)
        row(sprintf("red on screen, %s: p99 (ms)", w), num(k "_p99", "%.2f"), num(b "_p99", "%.2f"),
            ratio(k "_p99", b "_p99"), w == "openbox" ? "<= 20 ms" : "-",
            w == "openbox" ? verdict(val[k "_p99"] <= 20 && val[k "_missing"] == 0, has(k "_p99")) : "-", k, b)
    }
    print line
    print "bare window column: for the tick rows a plain 1000 ms QTimer in the same process; for the alarm"
    print "rows a bare window whose precise timer plays the same tone through the same speaker; ringing"
    print "CPU is set against the idle bare window; growth against a bare label set as often; for the"
    print "screen rows a bare window that at the same second turns a panel red and takes the screen over"
    print "through the same calls. Screen rows: departure second -> the panel pure red at the window's"
    print "maximised place on the screen, read back after every screen change; p99 of a dozen is the worst."
    printf "checks: idle armed=%s, ringing armed=%s (%s sound bytes/s reached the device), onset alarms missed=%s (bare %s),\n",
        num("idle_armed", "%d"), num("ring_armed", "%d"), num("ring_sound_bytes_per_s", "%.0f"),
        num("onset_missing", "%d"), num("onsetbare_missing", "%d")
    printf "        ponto takeover under valgrind armed=%s, start-up windows seen late (median)=%s/%s, growth run taken over=%s,\n",
        num("vgponto_armed", "%d"), num("ponto_raced", "%d"), num("bare_raced", "%d"), num("growth_ponto_taken_over", "%d")
    printf "        screen alarms missed/redone for a late start (ponto; bare), red seen at the old place first, composited:\n"
    for (i = 1; i <= nwm; i++) {
        w = wms[i]; k = "screen_" w; b = "screenbare_" w
        if (!has(k "_n"))
            printf "          %-8s not measured (bench-logs/screen-%s.log)\n", w, w
        else
            printf "          %-8s %s/%s; %s/%s, %s of %s (median %s ms; bare %s), %s\n", w, num(k "_missing", "%d"),
                num(k "_late", "%d"), num(b "_missing", "%d"), num(b "_late", "%d"), num(k "_early_n", "%d"), num(k "_n", "%d"),
                num(k "_early_median", "%.2f"), num(b "_early_median", "%.2f"),
                val[k "_composited"] == "1" ? "composited" : (val[k "_composited"] == "0" ? "not composited" : "?")
    }
    printf "        RSS after 1,000 ticks %s KiB (bare %s), whole bench %s s\n",
        num("growth_ponto_rss_1000_kib", "%.0f"), num("growth_bare_rss_1000_kib", "%.0f"), num("bench_seconds", "%d")
    if (has("idle_armed_wakeups_per_s") || has("onset_ringing_ms_n")) {
        printf "        through PipeWire: wake-ups/s idle unarmed %s, armed 10 min ahead %s (streams held %s), xclock %s;\n",
            num("idle_unarmed_wakeups_per_s", "%.1f"), num("idle_armed_wakeups_per_s", "%.1f"), num("idle_armed_streams", "%d"),
            num("idle_xclock_wakeups_per_s", "%.1f")
        printf "          (seconds measured %s, %s, %s)\n", cnt("sound_idle_unarmed"), cnt("sound_idle_armed"), cnt("sound_idle_xclock")
        printf "          CPU ms/min unarmed %s, armed %s, xclock %s; departure -> sink median/p99 %s/%s ms (%s alarms);\n",
            num("idle_unarmed_cpu_ms_per_min", "%d"), num("idle_armed_cpu_ms_per_min", "%d"), num("idle_xclock_cpu_ms_per_min", "%d"),
            num("onset_departure_ms_median", "%d"), num("onset_departure_ms_p99", "%d"), cnt("onset_departure_ms")
        printf "          each ringing second -> sink median/p99 %s/%s ms (%s s), bare ALSA client %s/%s ms (%s s);\n",
            num("onset_ringing_ms_median", "%d"), num("onset_ringing_ms_p99", "%d"), cnt("onset_ringing_ms"),
            num("onset_bare_ms_median", "%d"), num("onset_bare_ms_p99", "%d"), cnt("onset_bare_ms")
        printf "          long ringing: CPU %s ms/min, %s wake-ups/s (%s s), onset first/last minute median %s/%s ms (%s, %s s)\n",
            num("ring_cpu_ms_per_min", "%d"), num("ring_wakeups_per_s", "%.1f"), cnt("sound_ring"),
            num("ring_first_minute_onset_ms_median", "%d"), num("ring_last_minute_onset_ms_median", "%d"),
            cnt("ring_first_minute_onset_ms"), cnt("ring_last_minute_onset_ms")
    }
    if (has("code_commit"))
        printf "        program code measured: %s (tree %s)\n", val["code_commit"], val["tree_commit"]
    if (has("onsetbusy_load") || has("secbusy_load"))
        printf "        busy runs on cores %s; load at their end: onset %s, seconds quiet %s, busy %s\n",
            val["busy_cores"], num("onsetbusy_load", "%.2f"), num("secquiet_load", "%.2f"), num("secbusy_load", "%.2f")
    if (has("screen_part_seconds"))
        printf "        screen part %s s\n", num("screen_part_seconds", "%d")

    # Every figure asked for that holds fewer samples, by name.
    for (k in val) {
        if (k !~ /_expected$/)
            continue
        f = substr(k, 1, length(k) - 9)
        if (lost(f)) {
            printf "LOST: %s took %d of %d samples\n", f, val[f "_n"], val[k]
            status = 1
        }
    }
    exit status
}
