# The message loop on a real display: a message another thread posts wakes it
# whenever it comes, also between the loop's look at its inbox and its sleep.
# No timer runs in the probe, so a wake-up lost there leaves the message
# unhandled for good.

scenario_posts_from_a_worker_always_wake_it() {
  local probe=$E2E_BUILD/tests/e2e/post_probe result
  [ -x "$probe" ] || fail "post_probe is not built"
  start_bare_display
  result=$(timeout 120 "$probe" 20000) || fail "the loop slept through a posted message: $result"
  log "$result"
}
