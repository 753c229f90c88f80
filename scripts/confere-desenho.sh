#!/usr/bin/env bash
# Keeps the design document true to the tree: every path of the project it
# names in backticks (or as the first word of a line of a code block) exists,
# and every folder the build adds is named in it.
#   confere-desenho.sh <raiz do projeto> <documento> <arquivo com as pastas do build>
# The build writes the folder list at configure time (one folder a line,
# relative to the root). Paths of other projects are left out: a block that
# starts with the line "<!-- caminhos de outros projetos -->" and ends at the
# next heading.
set -euo pipefail
raiz=$1
documento=$2
pastas_build=$3

falhas=0
falha() {
    echo "$documento: $1" >&2
    falhas=$((falhas + 1))
}

# The project's top-level folders: those the build adds, and the ones no
# build adds (fuzz/ only in the fuzz preset).
declare -A topo=([docs]=1 [scripts]=1 [fuzz]=1 [.ci]=1)
while read -r pasta; do
    [ -n "$pasta" ] && topo[${pasta%%/*}]=1
done <"$pastas_build"

# The text that counts: other projects' paths left out.
texto=$(awk '
    /^<!-- caminhos de outros projetos -->/ { fora = 1; next }
    fora && /^#/ { fora = 0 }
    !fora { print }' "$documento")

existe() {
    local p=${1%/}
    [ -e "$raiz/$p" ] && return 0
    compgen -G "$raiz/$p.*" >/dev/null
}

confere_caminho() {
    local p=$1
    # Patterns ("tests/<pasta>/...") and absolute paths name no file of ours.
    [[ $p == *[\<\>\*\{\}]* || $p == /* || $p == ~* ]] && return 0
    [[ $p == */* ]] || return 0
    [ -n "${topo[${p%%/*}]:-}" ] || return 0
    existe "$p" || falha "não existe: $p"
}

# Backticked tokens, one per line.
while read -r token; do
    token=${token#\`}
    token=${token%\`}
    [[ $token =~ ^[A-Za-z0-9_.-]+(/[A-Za-z0-9_.\<\>*{}-]*)+$ ]] && confere_caminho "$token"
done < <(grep -o '`[^`]*`' <<<"$texto" || true)

# First words of code-block lines that end with "/" (the layout's folders).
while read -r token; do
    confere_caminho "$token"
done < <(awk '/^```/ { bloco = !bloco; next } bloco && $1 ~ /\/$/ { print $1 }' <<<"$texto")

# Every folder the build adds is named: "pasta/" after a non-path character,
# or "`pasta`".
while read -r pasta; do
    [ -n "$pasta" ] || continue
    padrao="(^|[^A-Za-z0-9_./-])${pasta//./\\.}/|\`${pasta//./\\.}\`"
    grep -Eq "$padrao" <<<"$texto" || falha "pasta do build não citada: $pasta/"
done <"$pastas_build"

if [ "$falhas" -gt 0 ]; then
    echo "$falhas problema(s) entre $documento e a árvore" >&2
    exit 1
fi
echo "$documento confere com a árvore"
