#!/usr/bin/env bash
# The bash completion offers exactly what the help lists: every command,
# each command's options, and the global options. A command or option added
# to the command table but not to the completion fails here.
# Usage: completion_test.sh ZAZODUR_CLI COMPLETION_FILE
set -u
cli=$1
completion=$2
if [ ! -f /usr/share/bash-completion/bash_completion ]; then
    echo "bash-completion is not installed"
    exit 77
fi

# The completion's offers for the words of a command line, the last being
# the word under the cursor; one per line, sorted.
offers() {
    bash -c '
        source /usr/share/bash-completion/bash_completion
        source "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
        _zazodur_cli zazodur-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
        printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@" | sed '/^$/d' | sort -u
}

help=$(cd / && "$cli" --lang en --help)
# A section's rows: "  LEFT  text", continuation lines indented further.
section_rows() {
    printf '%s\n' "$help" | sed -n "/^$1:\$/,/^\$/p" | sed -n 's/^  \([^ ]\)/\1/p'
}

failures=0
expect_same() {  # what, expected, offered
    if [ "$2" != "$3" ]; then
        echo "FAIL: $1: the help lists [$(echo $2)], the completion offers [$(echo $3)]"
        failures=$((failures + 1))
    fi
}

commands=$(section_rows Commands | cut -d' ' -f1 | sort -u)
[ -n "$commands" ] || { echo "FAIL: no commands in the help"; exit 1; }
expect_same "commands" "$commands" "$(offers zazodur-cli "")"
expect_same "help's topics" "$commands" "$(offers zazodur-cli help "")"

# Global options: "--simulate=FILE" is offered as "--simulate=" to go on typing.
globals=$(section_rows Options | cut -d' ' -f1 | tr ',' '\n' | sed 's/=.*/=/' | sed -n '/^--/p' |
    sort -u)
expect_same "global options" "$globals" "$(offers zazodur-cli --)"

# Each command's own options, from its usage line.
for command in $commands; do
    usage=$(section_rows Commands | sed -n "s/^$command\( \|\$\)//p" | head -n 1)
    own=$(printf '%s\n' "$usage" | grep -o -- '--[a-z][a-z-]*' | sort -u)
    offered=$(offers zazodur-cli "$command" -- | sed -n '/^--/p')
    expect_same "options of $command" "$own" "$offered"
done

[ "$failures" -eq 0 ] && echo "completion and help agree on $(echo $commands | wc -w) commands"
exit "$failures"
