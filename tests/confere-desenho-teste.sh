#!/usr/bin/env bash
# The design document's check on a tree of its own: clean, it passes; a
# renamed file and a folder the document does not name each make it fail,
# naming what is wrong.
set -euo pipefail
script=$1
arvore=$(mktemp -d)
trap 'rm -rf "$arvore"' EXIT
mkdir -p "$arvore/a/b" "$arvore/c"
touch "$arvore/a/Unidade.h" "$arvore/a/b/Outra.cpp"
printf 'a\na/b\n' >"$arvore/pastas"
cat >"$arvore/DESIGN.md" <<'DOC'
```
a/     a pasta
```
- `a/Unidade`: sem extensão; `a/b/Outra.cpp`; `tests/<pasta>/x` é um padrão;
  `firebird/Interface.h` não é nosso.
<!-- caminhos de outros projetos -->
- `a/DeOutroProjeto.h`
## fim
DOC
bash "$script" "$arvore" "$arvore/DESIGN.md" "$arvore/pastas" >/dev/null

mv "$arvore/a/Unidade.h" "$arvore/a/Renomeada.h"
printf 'a\na/b\nc\n' >"$arvore/pastas"
if saida=$(bash "$script" "$arvore" "$arvore/DESIGN.md" "$arvore/pastas" 2>&1); then
    echo "passou com um arquivo renomeado e uma pasta não citada" >&2
    exit 1
fi
grep -q 'não existe: a/Unidade' <<<"$saida" || { echo "$saida" >&2; exit 1; }
grep -q 'pasta do build não citada: c/' <<<"$saida" || { echo "$saida" >&2; exit 1; }
grep -q 'DeOutroProjeto' <<<"$saida" && { echo "$saida" >&2; exit 1; }
echo ok
