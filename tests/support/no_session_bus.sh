# Sourced by the desktop tests that run without a session bus.
# without_session_bus: the session bus address names a socket in $dir that
# nobody serves, so connecting fails at once. With no address at all and an
# X display, libdbus and GLib would each launch a bus of their own through
# dbus-launch (where dbus-x11 is installed), which outlives the test; an
# address that is set is never autolaunched and keeps the runtime folder's
# bus socket out of it too. Needs $dir.
without_session_bus() {
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-session-bus"
}
