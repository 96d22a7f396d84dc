# Sourced by the run wrappers. reap PID SECONDS: waits up to SECONDS for the
# child PID to end, then kills it. A child that has ended stays a zombie until
# it is waited for, which kill -0 does not tell from a live one; /proc's state
# field does.
reap() {
  local pid="$1" deadline=$((SECONDS + $2)) stat
  while stat="$(cat "/proc/$pid/stat" 2>/dev/null)"; do
    stat="${stat##*) }"
    [ "${stat%% *}" != Z ] && [ "$SECONDS" -lt "$deadline" ] || break
    sleep 0.05
  done
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}
