#!/bin/sh
# Installs the Debian packages the build and the tests need, where they are missing.
set -e
packages="cmake g++ libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev faketime clang-format python3-sgp4"
missing=""
for package in $packages; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing="$missing $package"
done
if [ -n "$missing" ]; then
    echo "installing:$missing"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
fi
