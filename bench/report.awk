# SPDX-License-Identifier: MIT
# Turns the "key value" lines the bench collected into its one table.
#   awk -f bench/report.awk results.log

{ val[$1] = $2 }

function has(k) { return (k in val) && val[k] != "nan" && val[k] != "" }
function num(k, fmt) { return has(k) ? sprintf(fmt, val[k]) : "n/a" }
function ratio(a, b) { return (has(a) && has(b) && val[b] + 0 != 0) ? sprintf("%.2f", val[a] / val[b]) : "-" }
function verdict(ok, known) { return known ? (ok ? "met" : "NOT MET") : "n/a" }
function row(figure, ponto, bare, r, target, met) {
    printf "%-46s | %14s | %14s | %6s | %-22s | %s\n", figure, ponto, bare, r, target, met
}

END {
    line = "-----------------------------------------------+----------------+----------------+--------+------------------------+--------"
    row("figure", "ponto", "bare window", "ratio", "target", "met?")
    print line

    row(sprintf("tick after its second, median (ms, %s ticks)", num("phase_n", "%d")),
        num("phase_median", "%.2f"), num("plain_median", "%.2f"), ratio("phase_median", "plain_median"), "-", "-")
    row("tick after its second, p99 (ms)", num("phase_p99", "%.2f"), num("plain_p99", "%.2f"),
        ratio("phase_p99", "plain_p99"), "<= 5 ms", verdict(val["phase_p99"] <= 5, has("phase_p99")))
    row("tick after its second, max (ms)", num("phase_max", "%.2f"), num("plain_max", "%.2f"),
        ratio("phase_max", "plain_max"), "-", "-")
    row("  of which timer wake-up, p99 (ms)", num("wake_p99", "%.2f"), "-", "-", "-", "-")
    row("displayed seconds skipped", num("phase_skipped", "%d"), num("plain_skipped", "%d"), "-", "0",
        verdict(val["phase_skipped"] == 0, has("phase_skipped")))
    row("displayed seconds repeated", num("phase_repeated", "%d"), num("plain_repeated", "%d"), "-", "0",
        verdict(val["phase_repeated"] == 0, has("phase_repeated")))

    for (i = 1; i <= 2; i++) {
        n = i == 1 ? "quiet" : "busy"
        row(sprintf("displayed second change, %s: median (ms)", n), num("sec" n "_ponto_median_ms", "%.2f"),
            num("sec" n "_xclock_median_ms", "%.2f") " xc", ratio("sec" n "_ponto_median_ms", "sec" n "_xclock_median_ms"),
            "<= xclock + 1.5 ms", verdict(val["sec" n "_ponto_median_ms"] <= val["sec" n "_xclock_median_ms"] + 1.5, has("sec" n "_ponto_median_ms")))
        row(sprintf("  %s: p99 (ms)", n), num("sec" n "_ponto_p99_ms", "%.2f"), num("sec" n "_xclock_p99_ms", "%.2f") " xc",
            ratio("sec" n "_ponto_p99_ms", "sec" n "_xclock_p99_ms"), "<= xclock + 3 ms",
            verdict(val["sec" n "_ponto_p99_ms"] <= val["sec" n "_xclock_p99_ms"] + 3, has("sec" n "_ponto_p99_ms")))
        row(sprintf("  %s: early / skipped / twice", n),
            num("sec" n "_ponto_early", "%d") "/" num("sec" n "_ponto_skipped", "%d") "/" num("sec" n "_ponto_twice", "%d"),
            num("sec" n "_xclock_early", "%d") "/" num("sec" n "_xclock_skipped", "%d") "/" num("sec" n "_xclock_twice", "%d"),
            "-", "0/0/0", verdict(val["sec" n "_ponto_early"] + val["sec" n "_ponto_skipped"] + val["sec" n "_ponto_twice"] == 0,
                                  has("sec" n "_ponto_early")))
    }
    row(sprintf("ringing tone 01, %s min: clock late at start (ms)", num("longring_minutes", "%d")),
        num("longring_first_ms", "%.2f"), "-", "-", "-", "-")
    row("  clock late at the end (ms)", num("longring_last_ms", "%.2f"), "-", "-", "<= start + 2 ms",
        verdict(val["longring_last_ms"] <= val["longring_first_ms"] + 2, has("longring_last_ms")))
    row("  seconds skipped / shown twice", num("longring_skipped", "%d") "/" num("longring_twice", "%d"), "-", "-", "0/0",
        verdict(val["longring_skipped"] + val["longring_twice"] == 0, has("longring_skipped")))
    row("  wake-ups per second", num("longring_wakeups", "%.1f"), "-", "-", "-", "-")
    row("  CPU (%, utime+stime)", num("longring_cpu_pct", "%.3f"), "-", "-", "<= 0.5 %",
        verdict(val["longring_cpu_pct"] <= 0.5, has("longring_cpu_pct")))

    row(sprintf("alarm: second -> takeover, median (ms, %s)", num("onset_takeover_n", "%d")),
        num("onset_takeover_median", "%.2f"), num("onsetbare_takeover_median", "%.2f"),
        ratio("onset_takeover_median", "onsetbare_takeover_median"), "-", "-")
    row("alarm: second -> takeover, p99 (ms)", num("onset_takeover_p99", "%.2f"), num("onsetbare_takeover_p99", "%.2f"),
        ratio("onset_takeover_p99", "onsetbare_takeover_p99"), "<= 10 ms",
        verdict(val["onset_takeover_p99"] <= 10, has("onset_takeover_p99")))
    row(sprintf("alarm: second -> first tone bytes, median (%s)", num("onset_audio_n", "%d")),
        num("onset_audio_median", "%.2f"), num("onsetbare_audio_median", "%.2f"),
        ratio("onset_audio_median", "onsetbare_audio_median"), "-", "-")
    row("alarm: second -> first tone bytes, p99 (ms)", num("onset_audio_p99", "%.2f"), num("onsetbare_audio_p99", "%.2f"),
        ratio("onset_audio_p99", "onsetbare_audio_p99"), "<= 10 ms",
        verdict(val["onset_audio_p99"] <= 10 && val["onset_missing"] == 0, has("onset_audio_p99")))

    row(sprintf("start-up to first frame drawn, median (ms, %s)", num("startup_runs", "%d")),
        num("ponto_startup_ms", "%.1f"), num("bare_startup_ms", "%.1f"), ratio("ponto_startup_ms", "bare_startup_ms"),
        "<= 1.1 x bare", verdict(val["ponto_startup_ms"] <= 1.1 * val["bare_startup_ms"], has("ponto_startup_ms") && has("bare_startup_ms")))
    row("start-up to the honest first frame, median (ms)",
        num("ponto_honest_ms", "%.1f"), num("bare_startup_ms", "%.1f"), ratio("ponto_honest_ms", "bare_startup_ms"),
        "<= 1.1 x bare", verdict(val["ponto_honest_ms"] <= 1.1 * val["bare_startup_ms"] && val["ponto_honest_missing"] == 0,
            has("ponto_honest_ms") && has("bare_startup_ms")))
    row("  of which to first expose, median (ms)", num("ponto_expose_ms", "%.1f"), num("bare_expose_ms", "%.1f"),
        ratio("ponto_expose_ms", "bare_expose_ms"), "-", "-")
    row("peak RSS, median (MiB)", num("ponto_hwm_kib", "%.0f") == "n/a" ? "n/a" : sprintf("%.2f", val["ponto_hwm_kib"] / 1024),
        has("bare_hwm_kib") ? sprintf("%.2f", val["bare_hwm_kib"] / 1024) : "n/a", ratio("ponto_hwm_kib", "bare_hwm_kib"),
        "<= bare + 3 MiB", verdict(val["ponto_hwm_kib"] <= val["bare_hwm_kib"] + 3072, has("ponto_hwm_kib") && has("bare_hwm_kib")))

    row(sprintf("idle, armed: wake-ups per second (%s s)", num("idle_seconds", "%.0f")),
        num("idle_wakeups", "%.2f"), num("bareidle_wakeups", "%.2f"), ratio("idle_wakeups", "bareidle_wakeups"),
        "<= bare + 1", verdict(val["idle_wakeups"] <= val["bareidle_wakeups"] + 1 && val["idle_armed"] == 1,
        has("idle_wakeups") && has("bareidle_wakeups")))
    row(sprintf("  settled: the same, %s s later", num("idle_settle", "%.0f")),
        num("idlesettled_wakeups", "%.2f"), num("bareidlesettled_wakeups", "%.2f"),
        ratio("idlesettled_wakeups", "bareidlesettled_wakeups"), "<= bare + 1",
        verdict(val["idlesettled_wakeups"] <= val["bareidlesettled_wakeups"] + 1,
        has("idlesettled_wakeups") && has("bareidlesettled_wakeups")))
    row("idle, armed: CPU (%, utime+stime)", num("idle_cpu_pct", "%.3f"), num("bareidle_cpu_pct", "%.3f"),
        ratio("idle_cpu_pct", "bareidle_cpu_pct"), "<= 0.05 %", verdict(val["idle_cpu_pct"] <= 0.05, has("idle_cpu_pct")))
    row("idle, armed: CPU (%, schedstat run time)", num("idle_cpu_sched_pct", "%.3f"), num("bareidle_cpu_sched_pct", "%.3f"),
        ratio("idle_cpu_sched_pct", "bareidle_cpu_sched_pct"), "<= 0.05 %", verdict(val["idle_cpu_sched_pct"] <= 0.05, has("idle_cpu_sched_pct")))
    row(sprintf("ringing tone 01: CPU (%%, %s s; bare idle)", num("ring_seconds", "%.0f")),
        num("ring_cpu_pct", "%.3f"), num("bareidle_cpu_pct", "%.3f"), ratio("ring_cpu_pct", "bareidle_cpu_pct"),
        "<= 2 %", verdict(val["ring_cpu_pct"] <= 2 && val["ring_armed"] == 1 && val["ring_sound_bytes_per_s"] > 0,
        has("ring_cpu_pct")))

    row("RSS growth, 1,000 -> 100,000 ticks (KiB)", num("growth_ponto_kib", "%.0f"), num("growth_bare_kib", "%.0f"), "-",
        "<= 64 KiB", verdict(val["growth_ponto_kib"] <= 64, has("growth_ponto_kib")))
    row("valgrind: leaks from our code (records)", num("vgponto_our_records", "%d"), num("vgbare_our_records", "%d"), "-",
        "0", verdict(val["vgponto_our_records"] == 0 && val["vgponto_complete"] == 1, has("vgponto_our_records")))
    row("valgrind: definitely lost, all frames (bytes)", num("vgponto_all_definite_bytes", "%d"),
        num("vgbare_all_definite_bytes", "%d"), ratio("vgponto_all_definite_bytes", "vgbare_all_definite_bytes"), "-", "-")
    nwm = split("openbox xfwm4 metacity mutter kwin_x11 marco fluxbox icewm", wms, " ")
    for (i = 1; i <= nwm; i++) {
        w = wms[i]; k = "screen_" w; b = "screenbare_" w
        row(sprintf("red on screen, %s: median (ms, %s)", w, num(k "_n", "%d")),
            num(k "_median", "%.2f"), num(b "_median", "%.2f"), ratio(k "_median", b "_median"), "-", "-")
        row(sprintf("red on screen, %s: p99 (ms)", w), num(k "_p99", "%.2f"), num(b "_p99", "%.2f"),
            ratio(k "_p99", b "_p99"), w == "openbox" ? "<= 20 ms" : "-",
            w == "openbox" ? verdict(val[k "_p99"] <= 20 && val[k "_missing"] == 0, has(k "_p99")) : "-")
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
        printf "          CPU ms/min unarmed %s, armed %s, xclock %s; departure -> sink median/p99 %s/%s ms (%s alarms);\n",
            num("idle_unarmed_cpu_ms_per_min", "%d"), num("idle_armed_cpu_ms_per_min", "%d"), num("idle_xclock_cpu_ms_per_min", "%d"),
            num("onset_departure_ms_median", "%d"), num("onset_departure_ms_p99", "%d"), num("onset_departure_ms_n", "%d")
        printf "          each ringing second -> sink median/p99 %s/%s ms (%s s), bare ALSA client %s/%s ms (%s s);\n",
            num("onset_ringing_ms_median", "%d"), num("onset_ringing_ms_p99", "%d"), num("onset_ringing_ms_n", "%d"),
            num("onset_bare_ms_median", "%d"), num("onset_bare_ms_p99", "%d"), num("onset_bare_ms_n", "%d")
        printf "          long ringing: CPU %s ms/min, %s wake-ups/s, onset first/last minute median %s/%s ms\n",
            num("ring_cpu_ms_per_min", "%d"), num("ring_wakeups_per_s", "%.1f"),
            num("ring_first_minute_onset_ms_median", "%d"), num("ring_last_minute_onset_ms_median", "%d")
    }
    if (has("code_commit"))
        printf "        program code measured: %s\n", val["code_commit"]
    if (has("screen_part_seconds"))
        printf "        screen part %s s\n", num("screen_part_seconds", "%d")
}
