#!/bin/sh
# Builds the Debian package from a configured build folder and checks it: the files it must
# hold, its version and section, and lintian. lintian must report no error and no warning
# but the one the README explains (initial-upload-closes-no-bugs: the package is not an
# upload to Debian, so there is no ITP bug to close).
#
#   sh scripts/check-package.sh [BUILD_FOLDER]     (default: build)
set -e
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" -j"$(nproc)" --target orbctla orbctlc catmonitor
rm -f "$build"/orbctl_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/orbctl_*.deb)
echo "package: $deb"

failed=0
contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for path in ./usr/bin/orbctla ./usr/bin/orbctlc ./usr/bin/catmonitor \
    ./usr/share/man/man1/orbctla.1.gz ./usr/share/man/man1/orbctlc.1.gz \
    ./usr/share/man/man1/catmonitor.1.gz \
    ./usr/share/doc/orbctl/copyright ./usr/share/doc/orbctl/changelog.Debian.gz \
    ./usr/share/doc/orbctl/examples/SATDATA.DAT ./usr/share/doc/orbctl/examples/README \
    ./usr/share/doc/orbctl/examples/SATPARAM.INI \
    ./usr/share/bash-completion/completions/orbctla \
    ./usr/share/bash-completion/completions/orbctlc \
    ./usr/share/bash-completion/completions/catmonitor; do
    if ! printf '%s\n' "$contents" | grep -qx "$path"; then
        echo "package: $path is missing" >&2
        failed=1
    fi
done
for field in Version=1.0-1 Section=hamradio Package=orbctl; do
    name=${field%%=*}
    want=${field#*=}
    value=$(dpkg-deb -f "$deb" "$name")
    if [ "$value" != "$want" ]; then
        echo "package: $name is \"$value\", not \"$want\"" >&2
        failed=1
    fi
done
case $(dpkg-deb -f "$deb" Maintainer) in
    *@localhost* | "") echo "package: the maintainer has no real address" >&2; failed=1 ;;
esac

if ! lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs "$deb"; then
    echo "package: lintian reports the errors or warnings above" >&2
    failed=1
fi
[ "$failed" = 0 ] && echo "package: contents, fields and lintian are in order"
exit $failed
