#!/usr/bin/env bash
# Runs a command under a private Xvfb server of its own and exits with the command's status.
#
#   scripts/with_xvfb.sh [-s "SERVER ARGS"] COMMAND [ARGS...]     (default: -screen 0 1280x1024x24)
#
# Made for many windows opening at once (the test suite starts a dozen side by side), where
# `xvfb-run -a` is not safe: it picks "a free display" by looking for lock files before it starts
# the server, so parallel runs race for the same number, and after ten lost races it runs the
# command with no server at all; and the server, on its reset when the last client leaves, signals
# xvfb-run while it is cleaning up, which turns a good run into exit 5. Here the server picks its
# own display (-displayfd: the number is taken under the server's own lock and written once the
# server accepts connections), never resets (-noreset), and is stopped and waited for by this
# script, which is its parent. Only local clients that read the cookie in this script's private
# folder can connect (-nolisten tcp, MIT-MAGIC-COOKIE-1).
#
# A server that does not start is one line on stderr, "with_xvfb: Xvfb did not start: ...", and
# exit 70 (never a status the command itself could have returned for its own reasons).
set -uo pipefail

server_args="-screen 0 1280x1024x24"
if [ "${1:-}" = "-s" ]; then
  server_args="$2"
  shift 2
fi
if [ $# -eq 0 ]; then
  echo "usage: with_xvfb.sh [-s \"SERVER ARGS\"] COMMAND [ARGS...]" >&2
  exit 2
fi

dir="$(mktemp -d "${TMPDIR:-/tmp}/tv-xvfb-XXXXXX")" || exit 70
server=""
stop() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    server=""
  fi
  rm -rf "$dir"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The server reads the cookie's name and data from every entry of the file it is given, whatever
# display the entry names; the client looks for its own display's entry, added once that is known.
auth="$dir/Xauthority"
cookie="$(mcookie)"
: >"$auth"
if ! xauth -q -f "$auth" add :0 . "$cookie" 2>"$dir/xauth.log"; then
  echo "with_xvfb: Xvfb did not start: xauth failed: $(head -c 300 "$dir/xauth.log")" >&2
  exit 70
fi

mkfifo "$dir/display"
# shellcheck disable=SC2086  # the server arguments are words
Xvfb -displayfd 3 -noreset -nolisten tcp -auth "$auth" $server_args 3>"$dir/display" >"$dir/server.log" 2>&1 &
server=$!
display=""
# The fifo's read ends with the number once the server listens, or with nothing if it died first;
# the timeout only bounds a server that hangs while it starts.
read -r -t 120 display <"$dir/display"
case "$display" in
  '' | *[!0-9]*)
    echo "with_xvfb: Xvfb did not start: $(grep -m 3 -E 'EE|rror' "$dir/server.log" | tr '\n' ' ')" >&2
    exit 70
    ;;
esac
xauth -q -f "$auth" add ":$display" . "$cookie" 2>/dev/null

DISPLAY=":$display" XAUTHORITY="$auth" "$@"
status=$?
exit $status
