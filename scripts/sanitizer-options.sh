# Sourced before running the tests of the AddressSanitizer/UndefinedBehavior-
# Sanitizer build (scripts/test.sh, scripts/repeat-gui-tests.sh): leaks are
# reported and fail the test; scripts/lsan.supp names the few that belong to
# libraries outside this project.
quorvane_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$quorvane_root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
unset quorvane_root
