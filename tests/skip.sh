# Sourced by the script tests. skip_or_fail MESSAGE: where something the test
# needs is missing, exit 77 (ctest shows the test as skipped); under CI
# (CI=true, set by .ci/run), where scripts/install-deps has installed
# everything and we are root, exit 1 instead.
skip_or_fail() {
    if [ "${CI:-}" = true ]; then
        echo "FAIL (under CI nothing may be missing): $*"
        exit 1
    fi
    echo "SKIP: $*"
    exit 77
}

# need_soffice: LibreOffice must be there (scripts/install-deps installs it),
# unless PELINOR_NO_LIBREOFFICE=1 left it out on purpose: then a skip, even
# under CI.
need_soffice() {
    command -v soffice >/dev/null && return 0
    if [ "${PELINOR_NO_LIBREOFFICE:-0}" = 1 ]; then
        echo "SKIP: soffice not installed (PELINOR_NO_LIBREOFFICE=1)"
        exit 77
    fi
    skip_or_fail "soffice not installed (scripts/install-deps)"
}
