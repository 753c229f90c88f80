#!/usr/bin/env bash
# The packages on this machine, as an IT provider installs them at a
# station, purged at the end:
#   1. the previous release (Caminho.ini a conffile) installed and its
#      Caminho.ini edited by hand; the upgrade asks nothing and keeps the
#      edit;
#   2. after a purge, an installation with every answer given beforehand
#      (debconf-set-selections, no question asked): both files as answered,
#      root's and the group's, 0640; the password nowhere in the question
#      database; the connection tried as a member of the group;
#   3. the folder as the maintainer script leaves it: a member writes its
#      own files there but cannot rename, remove or replace root's;
#   4. the installed program, run as that member, stores a fueling with
#      those files;
#   5. dpkg-reconfigure changes the password, and a blank answer keeps it;
#   6. purge removes the configuration and the answers.
#   instala.sh <pasta dos pacotes> <versão> <raiz do projeto>
set -uo pipefail
pacotes=$1
versao=$2
projeto=$3
arq=$(dpkg --print-architecture)
programa="$pacotes/comunicador-posto_${versao}_${arq}.deb"
simulador="$pacotes/comunicador-posto-simulador_${versao}_${arq}.deb"
PASTA=/opt/comunicador-posto
INI=/etc/comunicador-posto/Caminho.ini
VARMENO=$PASTA/VarmenoECF.INI
GRUPO=comunicador-posto

if [ "$(id -u)" -ne 0 ]; then
    echo "IGNORADO: instalar pacotes exige root." >&2
    exit 77
fi
# A machine that has or had the package (its data kept after removal) is
# a station: left alone.
if dpkg-query -W comunicador-posto >/dev/null 2>&1 || [ -e "$PASTA" ] || [ -e "$INI" ]; then
    echo "IGNORADO: comunicador-posto está ou esteve instalado nesta máquina; este teste não mexe numa estação." >&2
    exit 77
fi

erros=0
falha() {
    echo "FALHA: $*" >&2
    erros=$((erros + 1))
}
etapa() { echo "== $*"; }

trabalho=$(mktemp -d)
chmod 755 "$trabalho"
membro="cpinst$$"
limpa() {
    pkill -u "$membro" 2>/dev/null
    DEBIAN_FRONTEND=noninteractive dpkg --purge comunicador-posto-simulador comunicador-posto \
        >/dev/null 2>&1
    userdel -r "$membro" >/dev/null 2>&1
    # What the test's program left in the folder (purge keeps station data).
    rm -rf "$trabalho" "$PASTA"
}
trap limpa EXIT

# The station database: an embedded file the operator reads and writes
# through the firebird group.
banco="$trabalho/estacao.fdb"
bash "$projeto/scripts/cria-banco.sh" "$banco" --demo >/dev/null || { echo "FALHA: cria-banco" >&2; exit 1; }
chown firebird:firebird "$banco" && chmod 0660 "$banco"
isql() { isql-fb -q -u SYSDBA "$banco" <<<"$1" 2>&1; }

instala() { # [ambiente...] -- pacotes...
    local ambiente=()
    while [ "$1" != -- ]; do ambiente+=("$1"); shift; done
    shift
    env "${ambiente[@]}" dpkg -i "$@" </dev/null >"$trabalho/saida" 2>&1
    local status=$?
    cat "$trabalho/saida"
    return $status
}

valor() { # arquivo seção chave
    awk -v s="$2" -v k="$3" '{ sub(/\r$/, "") }
        /^\[/ { dentro = (toupper($0) == "[" toupper(s) "]"); next }
        dentro && toupper(substr($0, 1, length(k) + 1)) == toupper(k) "=" { print substr($0, length(k) + 2); exit }' "$1"
}

dono_modo() { stat -c '%U:%G %a' "$1" 2>/dev/null; }

# --- 1. the previous release, edited by hand, then the upgrade -------------
etapa "versão anterior, editada à mão, e a atualização"
anterior="$trabalho/anterior"
dpkg-deb -R "$programa" "$anterior" || { echo "FALHA: dpkg-deb -R" >&2; exit 1; }
rm -f "$anterior/DEBIAN/config" "$anterior/DEBIAN/templates" "$anterior/DEBIAN/md5sums"
cp "$projeto/tests/pacote/anterior/postinst" "$projeto/tests/pacote/anterior/postrm" \
    "$projeto/tests/pacote/anterior/conffiles" "$anterior/DEBIAN/"
chmod 0755 "$anterior/DEBIAN/postinst" "$anterior/DEBIAN/postrm"
sed -i "s/^Version: .*/Version: 15.2/; s/debconf (>= 0.5) | debconf-2.0, //" "$anterior/DEBIAN/control"
mkdir -p "$anterior/etc/comunicador-posto"
cp "$projeto/tests/pacote/anterior/Caminho.ini" "$anterior/etc/comunicador-posto/"
rm -rf "$anterior/usr/share/comunicador-posto" "$anterior$PASTA/comunicador-verifica"
dpkg-deb -b --root-owner-group "$anterior" "$trabalho/anterior.deb" >/dev/null ||
    { echo "FALHA: dpkg-deb -b" >&2; exit 1; }
instala DEBIAN_FRONTEND=noninteractive -- "$trabalho/anterior.deb" >/dev/null ||
    falha "instalar a versão anterior: $(cat "$trabalho/saida")"

# The station's IT person edited it: another database, a comment of theirs.
sed -i "s|^CAMINHO=.*|CAMINHO=servidor-do-posto/3051:/dados/posto.fdb\r|; s|^SENHA=.*|SENHA=Antiga-1\r|" "$INI"
printf '; editado pela informatica em 10/12/2026\r\n' >>"$INI"
cp "$INI" "$trabalho/editado.ini"

# A question shown would print its text; readline with no input is how a
# person at the terminal would see it.
instala DEBIAN_FRONTEND=readline -- "$programa" >"$trabalho/atualizacao" ||
    falha "atualizar: $(cat "$trabalho/atualizacao")"
grep -Eq 'Servidor do banco|Arquivo do banco|Senha do usu|Configuration file|Arquivo de configura' \
    "$trabalho/atualizacao" && falha "a atualização fez perguntas: $(cat "$trabalho/atualizacao")"
cmp -s "$INI" "$trabalho/editado.ini" || falha "a atualização mudou o Caminho.ini: $(diff "$trabalho/editado.ini" "$INI")"
[ "$(dono_modo "$INI")" = "root:$GRUPO 640" ] || falha "Caminho.ini depois da atualização: $(dono_modo "$INI")"
dpkg-query -W -f='${Conffiles}\n' comunicador-posto | grep -q 'Caminho.ini [0-9a-f]*$' &&
    falha "Caminho.ini continua conffile: $(dpkg-query -W -f='${Conffiles}' comunicador-posto)"
[ "$(valor "$INI" DATABASEESTOQUE SENHA)" = Antiga-1 ] || falha "a senha editada mudou"

etapa "purge"
DEBIAN_FRONTEND=noninteractive dpkg --purge comunicador-posto >/dev/null 2>&1 || falha "purge"
[ -e "$INI" ] && falha "o purge deixou o Caminho.ini"
[ -n "$(debconf-show comunicador-posto 2>/dev/null)" ] && falha "o purge deixou as respostas: $(debconf-show comunicador-posto)"
getent group "$GRUPO" >/dev/null || falha "o purge apagou o grupo"

# --- 2. an installation answered beforehand ---------------------------------
etapa "instalação com respostas dadas antes"
# The operator as the manual says: in the package's group and in firebird's.
useradd -m -G "$GRUPO",firebird -s /bin/sh "$membro" || { echo "FALHA: useradd" >&2; exit 1; }
senha=Preseed-Secreta-42
debconf-set-selections <<EOF || falha "debconf-set-selections"
comunicador-posto comunicador-posto/banco-servidor string
comunicador-posto comunicador-posto/banco-arquivo string $banco
comunicador-posto comunicador-posto/usuario string SYSDBA
comunicador-posto comunicador-posto/senha password $senha
comunicador-posto comunicador-posto/usa-fid boolean true
EOF
# No terminal and the readline front end: any question would fail the run.
instala DEBIAN_FRONTEND=readline -- "$programa" "$simulador" >"$trabalho/instalacao" ||
    falha "instalar com respostas: $(cat "$trabalho/instalacao")"
grep -Eq 'Servidor do banco|Arquivo do banco|Senha do usu' "$trabalho/instalacao" &&
    falha "a instalação fez perguntas: $(cat "$trabalho/instalacao")"
[ "$(valor "$INI" DATABASEESTOQUE CAMINHO)" = "$banco" ] || falha "CAMINHO: $(cat "$INI")"
[ "$(valor "$INI" DATABASEESTOQUE USUARIO)" = SYSDBA ] || falha "USUARIO: $(cat "$INI")"
[ "$(valor "$INI" DATABASEESTOQUE SENHA)" = "$senha" ] || falha "SENHA não é a respondida"
[ "$(valor "$VARMENO" POSTO USA_FID)" = S ] || falha "USA_FID: $(cat "$VARMENO" 2>&1)"
for f in "$INI" "$VARMENO"; do
    [ "$(dono_modo "$f")" = "root:$GRUPO 640" ] || falha "$f: $(dono_modo "$f")"
done
grep -q "$senha" "$trabalho/instalacao" && falha "a senha apareceu na saída da instalação"
grep -rqs "$senha" /var/cache/debconf/ && falha "a senha ficou no banco de respostas"
# The connection tried as the member, its result in one line.
grep -q "^ok     banco de dados: $banco (usuário SYSDBA): conecta" "$trabalho/instalacao" ||
    falha "linha do teste de conexão: $(cat "$trabalho/instalacao")"
[ -n "$(find /tmp/firebird -user root -newer "$trabalho/anterior.deb" 2>/dev/null)" ] &&
    falha "o teste de conexão deixou arquivos do root em /tmp/firebird"

# --- 3. the folder ---------------------------------------------------------
etapa "a pasta do programa"
[ "$(dono_modo "$PASTA")" = "root:$GRUPO 3775" ] || falha "pasta: $(dono_modo "$PASTA")"
como_membro() { runuser -u "$membro" -- sh -c "$1" 2>/dev/null; }
como_membro "echo linha >'$PASTA/teste-do-membro'" || falha "o membro não cria arquivos na pasta"
[ "$(stat -c %G "$PASTA/teste-do-membro" 2>/dev/null)" = "$GRUPO" ] || falha "arquivo novo sem o grupo"
como_membro "rm '$PASTA/teste-do-membro'" || falha "o membro não remove o próprio arquivo"
for arquivo in comunicador comunicador-verifica libCompanytec.so qt.conf VarmenoECF.INI; do
    alvo="$PASTA/$arquivo"
    antes=$(sha256sum <"$alvo")
    como_membro "mv '$alvo' '$PASTA/outro'" && falha "o membro renomeou $arquivo"
    como_membro "rm -f '$alvo'" && falha "o membro removeu $arquivo"
    como_membro "echo x >>'$alvo'" && falha "o membro escreveu em $arquivo"
    como_membro "echo x >'$PASTA/falso' && mv -f '$PASTA/falso' '$alvo'" && falha "o membro trocou $arquivo"
    rm -f "$PASTA/falso"
    [ "$(stat -c %U "$alvo")" = root ] && [ "$(sha256sum <"$alvo")" = "$antes" ] || falha "$arquivo mudou"
done
como_membro "echo x >'$PASTA/platforms/libqxcb.so'" && falha "o membro criou um plugin"
como_membro "cat '$INI' >/dev/null" || falha "o membro não lê o Caminho.ini"
runuser -u nobody -- cat "$INI" >/dev/null 2>&1 && falha "outro usuário lê o Caminho.ini"

# --- 4. the installed program stores a fueling ----------------------------
etapa "o programa instalado grava um abastecimento"
estado="$trabalho/sim"
mkdir -p "$estado" && chown "$membro:$GRUPO" "$estado"
como_membro "COMPANYTEC_SIM_DIR='$estado' '$PASTA/simconc' abastece 004 10.5 5.899 >/dev/null" ||
    falha "simconc abastece"
(cd /etc/comunicador-posto &&
    runuser -u "$membro" -- env QT_QPA_PLATFORM=offscreen COMPANYTEC_SIM_DIR="$estado" \
        "$PASTA/comunicador" >"$trabalho/programa" 2>&1) &
# The running program holds the embedded database: its activity line says
# when the fueling is stored, the database is read once it has ended.
logdia="$PASTA/LogFluvio$(date +%d%m%Y)"
for _ in $(seq 60); do
    sleep 1
    [ -s "$logdia" ] && break
done
pkill -TERM -u "$membro" -x comunicador
wait
gravados=$(isql "select count(*) from MvAbast;" | awk 'NF == 1 && $1 ~ /^[0-9]+$/ { print $1 }')
[ "${gravados:-0}" -eq 1 ] || falha "o programa instalado gravou $gravados abastecimento(s): $(cat "$trabalho/programa"; cat "$PASTA/LogErroConcentrador" 2>/dev/null)"

# --- 5. dpkg-reconfigure ---------------------------------------------------
etapa "dpkg-reconfigure muda a senha; em branco, mantém"
outras=$(grep -v '^SENHA=' "$INI")
echo "comunicador-posto comunicador-posto/senha password Nova-Senha-9" | debconf-set-selections
DEBIAN_FRONTEND=noninteractive dpkg-reconfigure comunicador-posto >"$trabalho/reconfigura" 2>&1 ||
    falha "dpkg-reconfigure: $(cat "$trabalho/reconfigura")"
[ "$(valor "$INI" DATABASEESTOQUE SENHA)" = Nova-Senha-9 ] || falha "a senha não mudou"
[ "$(grep -v '^SENHA=' "$INI")" = "$outras" ] || falha "dpkg-reconfigure mudou outras linhas"
DEBIAN_FRONTEND=noninteractive dpkg-reconfigure comunicador-posto >"$trabalho/reconfigura" 2>&1 ||
    falha "dpkg-reconfigure em branco: $(cat "$trabalho/reconfigura")"
[ "$(valor "$INI" DATABASEESTOQUE SENHA)" = Nova-Senha-9 ] || falha "a senha em branco não manteve a atual"
[ "$(dono_modo "$INI")" = "root:$GRUPO 640" ] || falha "Caminho.ini depois de reconfigurar: $(dono_modo "$INI")"
grep -rqs Nova-Senha-9 /var/cache/debconf/ && falha "a senha nova ficou no banco de respostas"

# --- 6. purge --------------------------------------------------------------
etapa "purge"
DEBIAN_FRONTEND=noninteractive dpkg --purge comunicador-posto-simulador comunicador-posto \
    >"$trabalho/purge" 2>&1 || falha "purge: $(cat "$trabalho/purge")"
[ -e "$INI" ] && falha "o purge deixou o Caminho.ini"
[ -e "$VARMENO" ] && falha "o purge deixou o VarmenoECF.INI"
[ -n "$(debconf-show comunicador-posto 2>/dev/null)" ] && falha "o purge deixou as respostas"

[ "$erros" -eq 0 ] && echo "ok"
exit $((erros > 0))
