#!/usr/bin/env bash
# A cluster started as a user starts it (the demo's `db/cluster.sh start`)
# confirms a commit only once it is on disk: saves confirmed before the
# server is killed are there after it starts again. --async-commit, for the
# test suite's clusters, commits asynchronously, and a later start without
# it makes the cluster safe again, as it does a cluster made by an earlier
# version of cluster.sh that wrote "synchronous_commit = off" into its
# configuration.
#
#   tests/db/check_commit.sh CLUSTER_SCRIPT DIR
set -euo pipefail
script="$1" dir="$2"

fail() { echo "FAIL: $*" >&2; exit 1; }
cluster() { bash "$script" "$@"; }
sql() { cluster psql "$dir" -X -q -v ON_ERROR_STOP=1 -At "$@"; }
mode() { sql -c 'show synchronous_commit'; }

cluster stop "$dir" 2>/dev/null || true
rm -rf "$dir"
trap 'cluster stop "$dir" >/dev/null 2>&1 || true' EXIT

cluster start "$dir"
[[ "$(mode)" == on ]] || fail "a cluster started without options commits asynchronously: $(mode)"

# Confirmed saves, one transaction each, then the server killed at once
# (SIGQUIT to the postmaster: an immediate stop, nothing written on the
# way out). Every confirmed save is there after the restart.
sql -c 'create table saves (n integer)'
saves=200
for ((i = 1; i <= saves; ++i)); do
    echo "insert into saves values ($i);"
done | sql
postmaster="$(sql -c "select split_part(pg_read_file('postmaster.pid'), E'\n', 1)")"
kill -QUIT "$postmaster"
for _ in $(seq 100); do
    kill -0 "$postmaster" 2>/dev/null || break
    sleep 0.1
done
cluster start "$dir"
kept="$(sql -c 'select count(*) from saves')"
[[ "$kept" == "$saves" ]] || fail "$((saves - kept)) of $saves confirmed saves lost in a crash"

# The test suite's option, and a user's start afterwards.
cluster start "$dir" --async-commit 2>/dev/null
[[ "$(mode)" == off ]] || fail "--async-commit did not take: $(mode)"
cluster start "$dir" 2>/dev/null
[[ "$(mode)" == on ]] || fail "a start without --async-commit left the server committing asynchronously"
# load, template and upgrade leave a running server as it is.
cluster start "$dir" --async-commit 2>/dev/null
cluster template "$dir"
[[ "$(mode)" == off ]] || fail "template restarted the test cluster"

# A cluster of an earlier cluster.sh: the line in its configuration goes.
config="$(sql -c 'show config_file')"
cluster stop "$dir"
echo 'synchronous_commit = off' >>"$config"
cluster start "$dir"
[[ "$(mode)" == on ]] || fail "an old cluster's configuration still commits asynchronously"
! grep -qx 'synchronous_commit = off' "$config" || fail "the old setting is still in $config"
echo "commits: safe by default, asynchronous only with --async-commit"
