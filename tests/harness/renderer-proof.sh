#!/usr/bin/env bash
# The proof that a real-device test ran on the renderer it names must refuse a
# program that makes no device: run under wine-run with RENDERER named, PROGRAM
# (which passes on its own) must end non-zero, and the proof must say that
# Wine reported no renderer.
# Usage: renderer-proof.sh WINE_RUN PROGRAM RENDERER
set -uo pipefail
wine_run="$1"
program="$2"
renderer="$3"
output="$(VISTREL_RENDERER="$renderer" "$wine_run" "$program" 2>&1)"
status=$?
# Reported in other words than the proof's, which the suite treats as a failure.
if [ "$status" -eq 0 ]; then
  echo "$(basename "$program") made no device, yet passed as a test on the $renderer renderer" >&2
  exit 1
fi
if ! grep -q "renderer check failed: expected Wine's .* renderer, Wine reported: none$" <<<"$output"; then
  echo "$(basename "$program") ended with $status, but not for want of a renderer:" >&2
  sed 's/renderer check failed/(proof)/' <<<"$output" >&2
  exit 1
fi
echo "refused as it must be: $(basename "$program") ended with $status, Wine having reported no renderer"
