# Starts openbox on $DISPLAY, with the configuration file given (or its
# own), and returns once it manages windows; sets wm to its process id.
# Openbox names itself on the root window (_NET_SUPPORTING_WM_CHECK, the work
# area) before its event loop runs, and a window mapped in that moment is
# never managed: it stays unmapped for good. So probe windows are mapped, a
# new one for each that is lost, until openbox frames one, which it does only
# from its event loop. Returns 1 when openbox manages none within 10 s.
start_openbox() {
    openbox --sm-disable ${1:+--config-file "$1"} >/dev/null 2>&1 &
    wm=$!
    _tries=0
    while :; do
        _tries=$((_tries + 1))
        [ $_tries -gt 10 ] && return 1
        xmessage -name wm_probe -title "window manager probe" probe 2>/dev/null &
        _probe=$!
        _i=0
        until managed_windows || [ $_i -ge 20 ]; do _i=$((_i + 1)); sleep 0.05; done
        managed_windows && break
        kill $_probe; wait $_probe 2>/dev/null
    done
    kill $_probe; wait $_probe 2>/dev/null
    # The probe has left the list before the caller maps its own windows.
    _i=0
    while managed_windows; do
        _i=$((_i + 1)); [ $_i -gt 200 ] && return 1; sleep 0.05
    done
}

# Whether the window manager lists any window as managed.
managed_windows() { [ -n "$(xprop -root _NET_CLIENT_LIST 2>/dev/null | sed -n 's/.*# //p')" ]; }
