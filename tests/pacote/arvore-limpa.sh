#!/usr/bin/env bash
# The README's package command as a newcomer runs it: on a copy of the tree
# with no build folder, scripts/pacote.sh must make both packages, with every
# file they install. A target installed but not built fails here.
#   arvore-limpa.sh <raiz do projeto>
set -euo pipefail
raiz=$1
copia=$(mktemp -d)
trap 'rm -rf "$copia"' EXIT
if git -C "$raiz" rev-parse --git-dir >/dev/null 2>&1; then
    # The files of the tree as they are now, committed or not; nothing ignored.
    # A file deleted but not yet committed is left out.
    (cd "$raiz" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
        xargs -0 cp --parents -t "$copia")
else
    tar -C "$raiz" --exclude='./build*' --exclude='./demo-run' -cf - . | tar -C "$copia" -xf -
fi
[ ! -e "$copia/build" ] || { echo "a cópia já tem build/" >&2; exit 1; }
saida=$(bash "$copia/scripts/pacote.sh" 2>&1) || { echo "$saida" >&2; exit 1; }
programa=$(ls "$copia"/build/pacotes/comunicador-posto_*.deb)
simulador=$(ls "$copia"/build/pacotes/comunicador-posto-simulador_*.deb)
confere() {
    local pacote=$1 conteudo
    conteudo=$(dpkg-deb -c "$pacote")
    shift
    for arquivo in "$@"; do
        grep -q " ./opt/comunicador-posto/$arquivo\$" <<<"$conteudo" ||
            { echo "falta $arquivo em $pacote" >&2; exit 1; }
    done
}
confere "$programa" comunicador comunicador-retidos
confere "$simulador" libCompanytec.so simconc
echo "pacotes de uma árvore limpa: $(basename "$programa") $(basename "$simulador")"
