#!/bin/sh
# Makes sure the Debian packages a job needs are installed, installing the missing ones with
# apt-get when run as root.
#
#   sh scripts/install-deps.sh run    compiler, CMake, ncurses: enough to build and run
#   sh scripts/install-deps.sh test   the above and the test tools
#
# Without apt-get and dpkg, or as a user other than root with packages missing, it names the
# packages and stops. ORBCTL_SKIP_DEPS=1 skips the check (for systems that are not Debian).
set -e
run_packages="g++ make cmake libncurses-dev"
test_packages="$run_packages pkg-config libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev faketime clang-format man-db groff-base libhamlib-utils python3-sgp4 clang"

case "${1:-test}" in
    run) packages=$run_packages ;;
    test) packages=$test_packages ;;
    *) echo "usage: sh scripts/install-deps.sh run|test" >&2; exit 2 ;;
esac

if [ "${ORBCTL_SKIP_DEPS:-0}" = 1 ]; then
    exit 0
fi

if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "This system has no dpkg, so the packages cannot be checked. Install the" >&2
    echo "equivalents of these Debian packages with your system's package manager:" >&2
    echo "    $packages" >&2
    echo "then run again with ORBCTL_SKIP_DEPS=1." >&2
    exit 1
fi

missing=""
for package in $packages; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing="$missing $package"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" != 0 ]; then
    echo "These Debian packages are needed and missing:$missing" >&2
    echo "Install them as root, then run again:" >&2
    echo "    sudo apt-get install$missing" >&2
    exit 1
fi
if ! command -v apt-get >/dev/null 2>&1; then
    echo "These Debian packages are needed and missing:$missing" >&2
    echo "This system has no apt-get: install them with its package tool, then run again." >&2
    exit 1
fi

echo "installing:$missing"
if ! { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing; }; then
    echo "apt-get could not install:$missing" >&2
    echo "See its messages above (no network? another apt-get running?); install them by hand" >&2
    echo "and run again." >&2
    exit 1
fi
