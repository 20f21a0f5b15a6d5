#!/usr/bin/env bash
# The layers' includes: core/ uses the C++ standard library and itself alone;
# render/ adds core/; music/ and persist/ add core/; record/ adds render/,
# music/ and persist/; experiment/ adds core/, persist/ and record/; only ui/ (and tests, benchmarks, tools) reach ui/.
# Prints every include that crosses a layer the wrong way and fails on any.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
    [core]="core"
    [render]="core render"
    [music]="core music"
    [persist]="core persist"
    [record]="core render music persist record"
    [experiment]="core persist record experiment"
    [ui]="core render music persist record experiment ui"
)
# Headers the compiler brings that core may use beside the standard library.
compiler_headers="emmintrin.h"

status=0
complain() {
    echo "$1:$2: $3" >&2
    status=1
}

for layer in "${!allowed[@]}"; do
    for file in "$layer"/*.h "$layer"/*.cpp; do
        [[ -e "$file" ]] || continue
        line_no=0
        while IFS= read -r line; do
            line_no=$((line_no + 1))
            [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"\<])([^\"\>]+)[\"\>] ]] || continue
            quote="${BASH_REMATCH[1]}"
            header="${BASH_REMATCH[2]}"
            if [[ "$quote" == '"' ]]; then
                folder="${header%%/*}"
                if [[ "$header" != */* || "$header" == ../* ]]; then
                    complain "$file" "$line_no" "\"$header\": include a project header as \"<folder>/<header>\""
                elif [[ " ${allowed[$layer]} " != *" $folder "* ]]; then
                    complain "$file" "$line_no" "$layer/ may not include \"$header\""
                fi
            elif [[ "$layer" == core ]]; then
                # The standard library's headers have no extension and no folder.
                if [[ ! "$header" =~ ^[a-z_]+$ && " $compiler_headers " != *" $header "* ]]; then
                    complain "$file" "$line_no" "core/ uses the standard library alone, not <$header>"
                fi
            fi
        done < "$file"
    done
done

if [[ $status -eq 0 ]]; then
    echo "Includes keep to the layers."
fi
exit $status
