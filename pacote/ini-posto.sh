# Shell functions the maintainer scripts share for the station's INI files,
# read as the program reads them: sections and keys without regard to case,
# no inline comments, CR LF or LF line ends.

# The value of KEY in SECTION of FILE; nothing when absent.
ini_valor() {
    awk -v secao="$2" -v chave="$3" '
        { sub(/\r$/, "") }
        /^[ \t]*\[/ {
            nome = $0; sub(/^[ \t]*\[/, "", nome); sub(/\].*$/, "", nome)
            dentro = (toupper(nome) == toupper(secao)); next
        }
        dentro && index($0, "=") {
            k = substr($0, 1, index($0, "=") - 1); gsub(/^[ \t]+|[ \t]+$/, "", k)
            if (toupper(k) == toupper(chave)) { print substr($0, index($0, "=") + 1); exit }
        }' "$1"
}

# Writes FILE's text to stdout with the keys of SECTION set to the values
# of the environment variables named in the list KEY=VARIABLE...; every
# other line stays as it is, missing keys are added at the end of the
# section, a missing section at the end. Values come from the environment
# so that no escape in them is interpreted and none shows in a process list.
ini_com_valores() {
    arquivo=$1
    secao=$2
    shift 2
    # The missing keys are written where the section ends: before the next
    # section's header, or at the end of the file.
    awk -v secao="$secao" -v pares="$*" '
        BEGIN {
            n = split(pares, lista, " ")
            for (i = 1; i <= n; i++) {
                split(lista[i], kv, "=")
                chaves[i] = kv[1]; valores[toupper(kv[1])] = ENVIRON[kv[2]]
            }
            fim = "\n"
        }
        {
            linha = $0; cr = sub(/\r$/, "", linha)
            if (cr) fim = "\r\n"
            if (linha ~ /^[ \t]*\[/) {
                for (i = 1; dentro && i <= n; i++) {
                    ku = toupper(chaves[i])
                    if (!(ku in feitas)) { printf "%s=%s%s", chaves[i], valores[ku], fim; feitas[ku] = 1 }
                }
                nome = linha; sub(/^[ \t]*\[/, "", nome); sub(/\].*$/, "", nome)
                dentro = toupper(nome) == toupper(secao)
                if (dentro) achou = 1
            } else if (dentro && index(linha, "=")) {
                k = substr(linha, 1, index(linha, "=") - 1); gsub(/^[ \t]+|[ \t]+$/, "", k)
                ku = toupper(k)
                if (ku in valores && !(ku in feitas)) {
                    printf "%s=%s%s", k, valores[ku], (cr ? "\r\n" : "\n")
                    feitas[ku] = 1
                    next
                }
            }
            print $0
        }
        END {
            if (!achou) { printf "[%s]%s", secao, fim; dentro = 1 }
            for (i = 1; dentro && i <= n; i++) {
                ku = toupper(chaves[i])
                if (!(ku in feitas)) printf "%s=%s%s", chaves[i], valores[ku], fim
            }
        }' "$arquivo"
}
