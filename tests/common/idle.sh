# Shell helper of the tests that drive the real program: sourced, not run.

# wait_idle PID: waits (30 s at most) until the process's CPU time stops
# growing, so that keys sent next find the program done with what it was
# doing (a pick at start, which a slow build, under the sanitizers, is still
# reading when the window shows: keys that come during a read are held and
# go where the focus was then).
wait_idle() {
  idle_last= idle_polls=0
  while [ $idle_polls -lt 100 ]; do
    idle_now=$(awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null) || return 0
    [ "$idle_now" = "$idle_last" ] && return 0
    idle_last=$idle_now idle_polls=$((idle_polls + 1))
    sleep 0.3
  done
}
