# Shell helpers of the tests that drive the real program from outside, on
# an X server: sourced, not run. The sourcing script defines fail MESSAGE.

# wait_main_window PID LOG: waits (2 minutes at most) until the program PID
# shows its main window, and sets `main` to the window's id; fails, with
# the program's LOG, when the program ends first.
wait_main_window() {
  main= window_polls=0
  while [ -z "$main" ]; do
    kill -0 "$1" 2>/dev/null || { cat "$2" >&2; fail "the program ended before its main window showed"; }
    [ $window_polls -lt 1200 ] || fail "the main window did not come up"
    main=$(xdotool search --onlyvisible --name '^Tarvel Ver 2$' 2>/dev/null | head -n 1) || true
    window_polls=$((window_polls + 1))
    sleep 0.1
  done
}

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
