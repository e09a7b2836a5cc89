# Sourced by the packaging checks: the commands and options a program's --help shows
# and those a manual page documents, as lines "SCOPE OPTION". SCOPE is "-" for the
# program's own options, else a command; a command also has a line of its own, "SCOPE".

# The option names (-x, --long-name) in the text on stdin, one per line.
option_tokens()
{
    grep -oE '(^|[^[:alnum:]_-])--?[[:alpha:]][[:alnum:]-]*' | sed -E 's/^[^-]//' | sort -u
}

# From PROGRAM --help: its "Commands:" list (a command's lines start with two spaces and
# its name; deeper lines go on with it) and the options on the other lines. A command's
# own --help, where it has one, adds its options.
help_table()
{
    local program=$1 help line command= in_commands=0 text
    local -a commands=()
    help=$("$program" --help) || { echo "'$program --help' failed" >&2; return 1; }
    [ -n "$help" ] || { echo "'$program --help' printed nothing" >&2; return 1; }
    while IFS= read -r line; do
        if [[ $line == Commands: ]]; then
            in_commands=1
        elif ((in_commands)) && [[ -z $line ]]; then
            in_commands=0
        elif ((in_commands)); then
            if [[ $line =~ ^\ \ ([[:lower:]][[:lower:][:digit:]-]*)(\ |$) ]]; then
                command=${BASH_REMATCH[1]}
                commands+=("$command")
                echo "$command"
            fi
            option_tokens <<<"$line" | sed "s/^/$command /"
        else
            option_tokens <<<"$line" | sed 's/^/- /'
        fi
    done <<<"$help"
    for command in "${commands[@]}"; do
        if text=$("$program" "$command" --help 2>/dev/null); then
            option_tokens <<<"$text" | sed "s/^/$command /"
        fi
    done
}

# From a manual page's roff: the tags of .TP entries under .SH OPTIONS (scope "-") and
# under each .SS of .SH COMMANDS (scope: the subsection's name).
man_table()
{
    local page=$1 scope line
    sed -E 's/\\f[BIRP]//g; s/\\f\(..//g; s/\\-/-/g' "$page" | awk '
        /^\.SH/ { section = $0; sub(/^\.SH[ \t]+/, "", section); gsub(/"/, "", section)
                  scope = section == "OPTIONS" ? "-" : ""; tag = 0; next }
        /^\.SS/ { scope = ""; if (section == "COMMANDS") { scope = $2; gsub(/"/, "", scope); print scope }
                  next }
        /^\.TP/ { tag = 1; next }
        tag     { tag = 0; if (scope != "") print scope "\t" $0 }' |
        while IFS=$'\t' read -r scope line; do
            if [ -z "$line" ]; then
                echo "$scope"
            else
                option_tokens <<<"$line" | sed "s/^/$scope /"
            fi
        done
}
