#!/bin/sh
# Runs a client window-test program under an X server of its own, so that
# many run side by side without sharing a display: Mesa's software renderer
# (llvmpipe, which gives OpenGL 3.3 core and the same pixels everywhere),
# OpenAL's null output and a fixed screen. Listing the tests needs no display.
case " $* " in
*" --gtest_list_tests "*) exec "$@" ;;
esac
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=2 ALSOFT_DRIVERS=null SDL_VIDEODRIVER=x11
# The message-bus library loses one block of its own at start; the leak
# checker is told of that one library (it still checks everything of ours).
# The checker's walk over dynamic TLS now and then trips over a bogus record
# of a library the GL driver loads (the checker crashes at exit), so TLS is
# no root: fewer roots can only report more, and what they then
# report of the dynamic loader's own blocks is suppressed as well.
export LSAN_OPTIONS="use_tls=0:suppressions=$(dirname "$0")/library_leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# xvfb-run -a takes the next free display and moves on when a parallel run
# took it first; starting each run at its own number keeps such races rare.
# -noreset: the server would otherwise reset when a test's window closes its
# last connection, and the next start in the same run could find no display.
# The program's own exit status is kept in a file and given back: xvfb-run's
# clean-up after it can fail on a loaded machine and turn a pass into 1.
status=$(mktemp "${TMPDIR:-/tmp}/quarrow-display-status.XXXXXX")
xvfb-run -a -n $((100 + $$ % 3000)) -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" \
  sh -c '"$@"; echo $? >"$0"' "$status" "$@"
ran=$?
code=$(cat "$status")
rm -f "$status"
# Empty when the program never ran (no display could be started).
exit "${code:-$ran}"
