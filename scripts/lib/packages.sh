# shellcheck shell=bash
# The Debian 12 packages that the scripts need, and the one way to install them.

# make: a release is optimised across units when it is linked, in parts that the compiler has make run at
# once. Without make it runs them one after another, and warns at every link.
BUILD_PACKAGES=(g++ cmake ninja-build make libosip2-dev libc-ares-dev libmxml-dev
                libncurses-dev libmicrohttpd-dev libspandsp-dev)
ARM_PACKAGES=(g++-arm-linux-gnueabihf cmake ninja-build make)
ARM_LIBRARIES=(libosip2-dev libosip2-15 libc-ares-dev libc-ares2 libmxml-dev libmxml1)
TEST_PACKAGES=(git python3 clang-format clang-tidy-14 libgtest-dev libgmock-dev iproute2 qemu-user
               kamailio baresip-core coturn dante-server dnsmasq-base sip-tester linphone-cli)
FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev llvm-14 libgtest-dev libgmock-dev)
BENCH_PACKAGES=(libgtest-dev libgmock-dev baresip-core strace valgrind)

# Servers that their packages would start and enable. We only ever run them as children of a script.
declare -A SERVICE_OF=([kamailio]=kamailio [coturn]=coturn [dante-server]=danted)

# need_packages <package>...: installs those that are missing.
need_packages() {
    local package missing=()
    for package in "$@"; do
        [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed ]] || missing+=("$package")
    done
    ((${#missing[@]})) || return 0

    echo "Installing: ${missing[*]}"
    local sudo=()
    ((EUID == 0)) || sudo=(sudo)
    "${sudo[@]}" bash -euc "$(declare -p SERVICE_OF; declare -f install_packages); install_packages ${missing[*]}"
}

# Runs as root, in a shell of its own.
install_packages() {
    local policy=/usr/sbin/policy-rc.d package service
    if [[ -e $policy ]]; then
        mv "$policy" "$policy.kept"
        # shellcheck disable=SC2064
        trap "mv $policy.kept $policy" EXIT
    else
        # shellcheck disable=SC2064
        trap "rm -f $policy" EXIT
    fi
    printf '#!/bin/sh\nexit 101\n' >"$policy" # tells the packages to start nothing
    chmod +x "$policy"

    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -qq -y --no-install-recommends "$@" >/dev/null </dev/null

    for package in "$@"; do
        service=${SERVICE_OF[$package]:-}
        [[ -n $service ]] || continue
        update-rc.d "$service" disable >/dev/null 2>&1 || true
        rm -f /etc/systemd/system/*.wants/"$service".service
    done
}

# need_arm_libraries <folder>: unpacks the ARM builds of our libraries there, with package lists of its own.
# Adding the architecture to the machine instead could upgrade its C library.
need_arm_libraries() {
    local sysroot=$PWD/$1 work package
    [[ -d $sysroot ]] && return 0

    echo "Unpacking for ARM into $1: ${ARM_LIBRARIES[*]}"
    work=$sysroot.download
    rm -rf "$work"
    mkdir -p "$work"/{lists,cache/archives}/partial
    local apt=(apt-get -qq -o APT::Architectures::=armhf -o "APT::Sandbox::User=$(id -un)"
               -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache")
    "${apt[@]}" update 2>&1 | grep -v 'Permission denied' || true # a system hook tidies the machine's own cache
    (cd "$work" && "${apt[@]}" download "${ARM_LIBRARIES[@]/%/:armhf}")
    for package in "$work"/*.deb; do
        dpkg -x "$package" "$work/root"
    done
    mv "$work/root" "$sysroot"
    rm -rf "$work"
}
