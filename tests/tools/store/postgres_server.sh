#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests and benchmarks of the run store.
#
#   postgres_server.sh start DIR     initdb into DIR/data (DIR is created; under /tmp, so that the server's user can
#                                    reach it and the socket path stays short) and start a server that listens only
#                                    on a Unix socket in DIR, with password authentication for the superuser "zox".
#                                    Prints the connection URI of the database "postgres".
#   postgres_server.sh stop DIR      stop that server (immediately) and remove DIR.
#   postgres_server.sh fixture-start STATE   for ctest's fixture: start a server in a new /tmp directory and write
#                                    its URI to STATE/uri (or the failure to STATE/error); writes nothing when the
#                                    server binaries are not installed, so that the tests skip.
#   postgres_server.sh fixture-stop STATE    stop the server fixture-start started.
#
# The server runs as an unprivileged user: "nobody" when this runs as root (PostgreSQL refuses to run as root), else
# the caller. It is made for tests: no fsync, no durability across a crash of the machine.
set -euo pipefail
bin=${VELK_POSTGRES_BIN:-/usr/lib/postgresql/15/bin}
password=zox-test-password

as_server_user() {
  if [ "$(id -u)" = 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}

start() {
  local dir=$1
  mkdir -p "$dir"
  chmod 700 "$dir"
  [ "$(id -u)" = 0 ] && chown nobody: "$dir"
  printf '%s\n' "$password" >"$dir/password"
  chmod 644 "$dir/password"
  if ! as_server_user "$bin/initdb" -D "$dir/data" -U zox --pwfile="$dir/password" -A scram-sha-256 -E UTF8 \
         --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1; then
    echo "initdb failed:" >&2; cat "$dir/initdb.log" >&2; return 1
  fi
  if ! as_server_user "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 120 \
         -o "-k $dir -c listen_addresses= -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
         start >/dev/null 2>&1; then
    echo "the server did not start:" >&2; cat "$dir/server.log" >&2; return 1
  fi
  echo "postgresql://zox:$password@/postgres?host=$dir"
}

stop() {
  local dir=$1
  [ -d "$dir" ] || return 0
  [ -f "$dir/data/postmaster.pid" ] && as_server_user "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}

case ${1:-} in
  start) start "$2" ;;
  stop) stop "$2" ;;
  fixture-start)
    state=$2
    mkdir -p "$state"
    [ -f "$state/dir" ] && stop "$(cat "$state/dir")"
    rm -f "$state/uri" "$state/error" "$state/dir"
    [ -x "$bin/initdb" ] || { echo "no PostgreSQL server in $bin: the PostgreSQL tests are skipped"; exit 0; }
    dir=$(mktemp -d /tmp/velk-pg.XXXXXX)
    echo "$dir" >"$state/dir"
    if uri=$(start "$dir" 2>"$state/error"); then
      rm -f "$state/error"
      echo "$uri" >"$state/uri"
    else
      cat "$state/error" >&2
      exit 1
    fi
    ;;
  fixture-stop)
    state=$2
    [ -f "$state/dir" ] && stop "$(cat "$state/dir")"
    rm -f "$state/uri" "$state/error" "$state/dir"
    ;;
  *) echo "usage: $0 start DIR | stop DIR | fixture-start STATE | fixture-stop STATE" >&2; exit 2 ;;
esac
