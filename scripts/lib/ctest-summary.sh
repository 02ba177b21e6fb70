# ctest-summary.sh - sourced by the test scripts: the counts of one CTest
# run, and the names and causes of its failures, read from its log.
#
# ctest_counts LOG prints "P passed, F failed, S skipped" from CTest's line
# per test ("  3/268 Test   #3: Name .....   Passed    0.10 sec"). A test that
# GoogleTest skipped, or that is disabled, counts as skipped; one that failed,
# timed out, crashed or could not run ("Not Run", such as a program that was
# not built) counts as failed. A run that never reached its tests (configure
# or build failed) prints "no tests ran".
ctest_counts() {
    awk '
        /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
            total++
            if ($0 ~ / Passed +[0-9.]+ sec/) passed++
            else if ($0 ~ /Skipped|\(Disabled\)/) skipped++
            else failed++
        }
        END {
            if (total == 0) print "no tests ran"
            else printf "%d passed, %d failed, %d skipped\n", passed, failed, skipped
        }' "$1"
}

# The names of the tests that failed, one a line, from CTest's closing list.
ctest_failures() {
    sed -n '/^The following tests FAILED:/,/^Errors while running CTest/p' "$1" | grep -E '^[[:space:]]+[0-9]+ - ' || true
}

# The same names on one line, for the FAIL line itself: a CI page that shows
# only part of the output still names what failed.
ctest_failed_names() {
    ctest_failures "$1" | sed -E 's/^[[:space:]]*[0-9]+ - //; s/[[:space:]]+\(.*$//' | paste -sd ' ' -
}

# Why they failed: each failed assertion and any sanitizer report, with what
# follows it (a Windows test's lines may end in CR under Wine).
ctest_why() {
    grep -E -A8 ': Failure.?$|WARNING: ThreadSanitizer|ERROR: AddressSanitizer|runtime error:' "$1" |
        head -80 | sed 's/^/    ! /'
}
