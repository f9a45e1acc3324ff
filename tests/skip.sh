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
