#!/bin/sh
# Installs Quaverly into a temporary prefix and checks what a desktop needs:
# the program, the tag module where the program looks for it, a desktop entry and AppStream metadata that pass the
# freedesktop validators and carry German and French names and comments,
# the icons in the hicolor theme, the manual page;
# and the installed program's --help, --version and wrong options, which
# need no display.
build=$1
tags_from_bin=$2  # the tag module's folder, relative to the program's
status=0
fail() { echo "FAIL: $*"; status=1; }
command -v desktop-file-validate >/dev/null && command -v appstreamcli >/dev/null ||
    { echo "desktop-file-validate or appstreamcli missing"; exit 77; }

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
id=io.github.quaverly.Quaverly
share=$prefix/share
for f in bin/quaverly share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
         share/man/man1/quaverly.1 share/icons/hicolor/scalable/apps/$id.svg; do
    [ -s "$prefix/$f" ] || fail "$f not installed"
done
[ -x "$prefix/bin/quaverly" ] || fail "the program is not executable"
[ -s "$prefix/bin/$tags_from_bin/quaverly-tags.so" ] || fail "no tag module in bin/$tags_from_bin"

# PNG sizes: the width and height in the image header match the folder.
for size in 16 22 24 32 48 64 128 256; do
    png=$share/icons/hicolor/${size}x${size}/apps/$id.png
    [ -s "$png" ] || { fail "no ${size}x${size} icon"; continue; }
    header=$(od -An -tx1 -j12 -N12 "$png" | tr -d ' \n')
    expected=$(printf '49484452%08x%08x' "$size" "$size")
    [ "$header" = "$expected" ] || fail "$png is not a ${size}x${size} PNG ($header)"
done
grep -q '<svg' "$share/icons/hicolor/scalable/apps/$id.svg" || fail "the scalable icon is no SVG"
if command -v rsvg-convert >/dev/null; then
    rsvg-convert -w 64 "$share/icons/hicolor/scalable/apps/$id.svg" -o "$prefix/svg.png" ||
        fail "the scalable icon does not render"
fi

desktop=$share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx 'Categories=AudioVideo;Audio;Player;' "$desktop" || fail "Categories"
# MP3s and the playlist types Quaverly reads; no folders, which file
# managers would then open with Quaverly.
grep -qx 'MimeType=audio/mpeg;audio/x-mpegurl;audio/mpegurl;application/vnd.apple.mpegurl;audio/x-scpls;application/xspf+xml;' "$desktop" ||
    fail "MimeType"
grep -q 'inode/directory' "$desktop" "$share/metainfo/$id.metainfo.xml" && fail "folders registered"
for type in audio/mpeg audio/x-mpegurl audio/mpegurl application/vnd.apple.mpegurl audio/x-scpls application/xspf+xml; do
    grep -q "<mediatype>$type</mediatype>" "$share/metainfo/$id.metainfo.xml" || fail "AppStream mediatype $type"
done
grep -q '^Exec=quaverly .*%F$' "$desktop" || fail "Exec with %F"
grep -qx "Icon=$id" "$desktop" || fail "Icon"
for lang in de fr; do
    grep -q "^Name\[$lang\]=." "$desktop" || fail "no Name[$lang] in the desktop entry"
    grep -q "^Comment\[$lang\]=." "$desktop" || fail "no Comment[$lang] in the desktop entry"
    # Every action is named in the language too.
    actions=$(grep -c '^\[Desktop Action ' "$desktop")
    named=$(sed -n '/^\[Desktop Action /,$p' "$desktop" | grep -c "^Name\[$lang\]=.")
    [ "$actions" -gt 0 ] && [ "$named" = "$actions" ] || fail "$named of $actions actions named in $lang"
    grep -q "<name xml:lang=\"$lang\">" "$share/metainfo/$id.metainfo.xml" || fail "no $lang name in the metainfo"
    grep -q "<summary xml:lang=\"$lang\">" "$share/metainfo/$id.metainfo.xml" || fail "no $lang summary in the metainfo"
done
appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
grep -q "<id>$id</id>" "$share/metainfo/$id.metainfo.xml" || fail "AppStream id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$share/metainfo/$id.metainfo.xml" ||
    fail "AppStream launchable"
head -1 "$share/man/man1/quaverly.1" | grep -q '^\.TH QUAVERLY 1' || fail "manual page header"
grep -q 'desktop\\-launch' "$share/man/man1/quaverly.1" || fail "the manual page omits --desktop-launch"

# The options need no display and open no window.
cd "$prefix" || exit 1
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/quaverly" --version) && [ "$out" = "Quaverly 0.5" ] ||
    fail "--version: '$out'"
env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/quaverly" --help >"$prefix/help" || fail "--help status"
grep -q -- '--desktop-launch' "$prefix/help" || fail "--help omits --desktop-launch"
env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/quaverly" --bogus a.mp3 >"$prefix/out" 2>"$prefix/err"
rc=$?
[ "$rc" -eq 2 ] || fail "a wrong option exits $rc"
[ "$(wc -l <"$prefix/err")" -eq 1 ] && grep -q "^Quaverly: unknown option '--bogus'" "$prefix/err" ||
    fail "a wrong option: $(cat "$prefix/err")"
[ -s "$prefix/out" ] && fail "a wrong option wrote to standard output"
[ $status -eq 0 ] && echo PASS
exit $status
