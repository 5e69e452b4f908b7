# SPDX-License-Identifier: MIT
# Sourced by the desktop tests and the bench.
# write_capture_config <conf> <command>: an ALSA configuration whose "default"
# device takes anything a program opens, converts it to 48 kHz mono S16 and
# pipes the raw samples into <command>.
write_capture_config() {
    cat >"$1" <<EOF
pcm.!default { type plug; slave { pcm "tap"; format S16_LE; rate 48000; channels 1 } }
pcm.tap { type file; slave.pcm "nullsink"; file "|$2"; format "raw" }
pcm.nullsink { type null }
EOF
}
