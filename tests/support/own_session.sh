# Sourced by the desktop tests: a session of the test's own, so that the
# Quaverlys and buses other tests start at the same time are not this one's
# neighbours.
#
# on_own_session_bus "$@", before any other set-up: runs the calling script
# again under a session bus of its own (dbus-run-session, which ends the bus
# with the script), whatever bus the caller has.
on_own_session_bus() {
    [ -n "${QUAVERLY_TEST_OWN_BUS-}" ] && return 0
    QUAVERLY_TEST_OWN_BUS=1 exec dbus-run-session -- sh "$0" "$@"
}

# own_runtime_folder: $dir/run, mode 700, exported as XDG_RUNTIME_DIR (where
# Quaverly's hand-over socket goes). Needs $dir.
own_runtime_folder() {
    mkdir -m 700 "$dir/run" && export XDG_RUNTIME_DIR="$dir/run"
}
