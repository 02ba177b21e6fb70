#!/usr/bin/env bash
# broken-lines.sh FILE... - finds prose lines broken in the wrong place in the
# READMEs: a line that ends with the first word of a sentence ("The", "A",
# "An") where the sentence does not go on in the next line (a blank line, a
# code fence, a line of code or of a table), or where the next line's first
# word would still have fitted on it: within the paragraph's longest line,
# the width it is filled to, and 78 columns (a line left overlong sets no
# width). Prints each such line as FILE:LINE: TEXT and exits 1 when there is
# one.
set -uo pipefail
status=0
for file in "$@"; do
    if [ ! -f "$file" ]; then
        echo "broken-lines: no file $file" >&2
        exit 2
    fi
    awk -v file="$file" '
        { text[NR] = $0 }
        END {
            # Paragraphs: runs of non-blank lines outside code fences.
            fenced = 0
            for (i = 1; i <= NR; i++) {
                fence[i] = text[i] ~ /^ *```/
                code[i] = fenced || fence[i]
                if (fence[i]) fenced = !fenced
            }
            start = 1
            for (i = 1; i <= NR + 1; i++) {
                if (i <= NR && text[i] != "" && !code[i]) continue
                width = 0
                for (k = start; k < i; k++) if (length(text[k]) > width) width = length(text[k])
                if (width > 78) width = 78
                for (k = start; k < i; k++) para[k] = width
                start = i + 1
            }
            bad = 0
            for (i = 1; i <= NR; i++) {
                if (code[i] || text[i] !~ /(^|[.!?:] )(The|A|An)$/) continue
                next_line = i < NR ? text[i + 1] : ""
                why = ""
                if (next_line == "" || code[i + 1] || next_line ~ /   / || next_line ~ /^ *[|#]/)
                    why = "the sentence does not go on"
                else {
                    word = next_line
                    sub(/^ +/, "", word)
                    sub(/ .*/, "", word)
                    if (length(text[i]) + 1 + length(word) <= para[i]) why = "broken before the line is full"
                }
                if (why != "") {
                    printf "%s:%d: %s (%s)\n", file, i, text[i], why
                    bad = 1
                }
            }
            exit bad
        }' "$file" || status=1
done
exit $status
