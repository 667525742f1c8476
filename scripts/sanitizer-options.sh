# Sourced before running the tests of the AddressSanitizer/UndefinedBehavior-
# Sanitizer build (scripts/test.sh, scripts/repeat-gui-tests.sh). Leak
# detection is on: a leak fails its test. The suite, Qt's offscreen platform
# and the other libraries it loads show none, but for the link libraries'
# own small leaks, which lsan.supp names.
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="print_suppressions=0:suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lsan.supp"
