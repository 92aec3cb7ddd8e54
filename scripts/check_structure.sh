#!/usr/bin/env bash
# The tree's layering, style and wiring rules. Prints each violation as "file:line: rule" and
# fails when there is any. Fix the code; never widen a rule to make it pass.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

readme=src/core/di/README.md
sources() { find "$@" -type f \( -name '*.h' -o -name '*.cpp' \) | sort; }
# "file:line:text" of every line matching $1 in the sources under the folders that follow.
hits() { local pattern=$1; shift; sources "$@" | xargs -r grep -nHE "$pattern"; }
# Turns "file:line:text" hits into "file:line: rule".
as() { awk -v rule="$1" -F: '{ print $1 ":" $2 ": " rule }'; }

check() {
    # 1. Layers point down: root -> presentation -> data -> core.
    hits '^\s*#\s*include\s*[<"]presentation/' src/core src/data |
        as "core and data include nothing from presentation"
    hits '^\s*#\s*include\s*[<"]root/' src/core src/data src/presentation |
        as "only the composition root and app_main include the root"
    hits '^\s*#\s*include\s*[<"]data/' src/core | grep -vE ':\s*#\s*include\s*[<"]data/models/' |
        as "core includes only data/models of data"

    # 2. Widgets paint from a style struct in core/theme and the tokens.
    hits 'palette::|QColor\(\s*[0-9]|\b0[xX][fF]{2}[0-9a-fA-F]{6}\b|#[0-9a-fA-F]{6}\b|constexpr\s+QRgb\b' src/presentation |
        as "no palette value, colour literal or colour constant in a widget: read a style struct from core/theme"

    # 3. Collaborators come through constructors, filled by the composition root. The accessors
    # kept for code the root cannot reach are listed in the README, one line per accessor and
    # file with its reason:   - `Type::instance()` in `src/path/file.cpp`: why
    # A path ending in "/" covers a folder. An accessor's own definition ("T &T::instance()" and
    # its "return ProcessInstance<T>::get();") is not a use; Qt's accessors are not ours.
    sources src/core/services src/data src/presentation | xargs awk -v readme="$readme" '
        BEGIN {
            while ((getline entry < readme) > 0)
                if (match(entry, /^- `[^`]+` in `[^`]+`/)) {
                    split(substr(entry, 4, RLENGTH - 4), part, /` in `/)
                    allowed[part[1]] = allowed[part[1]] " " part[2]
                }
        }
        function listed(accessor, file,    n, paths, i) {
            n = split(allowed[accessor], paths, " ")
            for (i = 1; i <= n; i++)
                if (file == paths[i] || (paths[i] ~ /\/$/ && index(file, paths[i]) == 1))
                    return 1
            return 0
        }
        FNR == 1 { defined = "" }
        /^[A-Za-z].*&[ \t]*[A-Za-z_]+::instance\(\)[ \t]*$/ {
            match($0, /[A-Za-z_]+::instance\(\)/)
            defined = substr($0, RSTART, RLENGTH - 12)
            next
        }
        {
            text = $0
            gsub(/Q[A-Za-z]+::instance\(\)/, "", text)
            if (defined != "" && index(text, "return ProcessInstance<" defined ">::get();"))
                next
            while (match(text, /[A-Za-z_]+::instance\(\)|ProcessInstance<[A-Za-z_:]+>::(find|get)/)) {
                accessor = substr(text, RSTART, RLENGTH)
                text = substr(text, RSTART + RLENGTH)
                if (!listed(accessor, FILENAME))
                    printf "%s:%d: a collaborator comes through the constructor, not %s (or a line in %s)\n",
                           FILENAME, FNR, accessor, readme
            }
        }'

    # 4. One concept per file: nothing over 800 lines.
    sources src | xargs wc -l | awk '$2 != "total" && $1 > 800 {
        printf "%s:801: %d lines; split it by concept below 800\n", $2, $1 }'
}

report=$(check)
if [[ -n "$report" ]]; then
    echo "$report"
    echo "check_structure: $(wc -l <<<"$report") violation(s)" >&2
    exit 1
fi
echo "check_structure: no violations"
