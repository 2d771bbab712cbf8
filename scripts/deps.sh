# Installs the Debian packages the build needs, only when some are missing.
# Sourced by run.sh and test.sh.
zazodur_packages="cmake g++ make pkg-config qt6-base-dev gettext libftdi1-dev libgtest-dev libgmock-dev fonts-dejavu-core qt6-translations-l10n"
# The command line's --json documents.
zazodur_packages="$zazodur_packages nlohmann-json3-dev"
# SHA-256 of the firmware image in the station log (POSIX; Windows uses CNG).
zazodur_packages="$zazodur_packages nettle-dev"
# The sanitizer run, the short fuzzing (clang's libFuzzer) and the package
# test in test.sh: dpkg-shlibdeps and dpkg-buildflags (dpkg-dev), the
# manual pages (help2man, man-db), the bash completion, the AppStream
# check and lintian.
zazodur_packages="$zazodur_packages clang libclang-rt-14-dev dpkg-dev file help2man man-db"
zazodur_packages="$zazodur_packages bash-completion appstream lintian"
# The format check in test.sh.
zazodur_packages="$zazodur_packages clang-format-14"
# The documentation's examples, run by the test suite (scripts/doc-test.sh).
zazodur_packages="$zazodur_packages python3-cram jq"
# The command line for Windows (build-windows.sh): the MinGW-w64 cross
# compiler, GoogleTest's sources to build it with, and Wine to run the
# Windows tests.
zazodur_windows_packages="cmake make gettext googletest nlohmann-json3-dev g++-mingw-w64-x86-64 wine wine64"
zazodur_packages="$zazodur_packages $zazodur_windows_packages"

zazodur_install_deps() {
    zazodur_install_packages $zazodur_packages "$@"
}

# Installs those of the given packages that are missing.
zazodur_install_packages() {
    local missing=""
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    if [ -n "$missing" ]; then
        echo "Installing:$missing"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq && apt-get install -y -qq --no-install-recommends $missing
    fi
}

zazodur_build() {
    local dir=$1
    shift
    cmake -S "$zazodur_root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null &&
        cmake --build "$dir" -j "$(nproc)"
}
