// comunicador-verifica: tells the station's IT person, a line each, what is
// right and what is wrong with this station and what to do about it. Reads
// the same settings as the program and changes nothing; never prints the
// database password. Exit status 0 when all is well, 1 otherwise, 2 on a
// usage error.
#include <QCoreApplication>
#include <QDir>
#include <clocale>
#include <cstdio>

#include "app/ConfiguracaoEstacao.h"
#include "base/FormatSettings.h"
#include "base/Relogio.h"
#include "data/EncerramentoBanco.h"
#include "verifica/AmbienteVerificacao.h"
#include "verifica/VerificaArquivos.h"
#include "verifica/VerificaBanco.h"
#include "verifica/VerificaBiblioteca.h"
#include "verifica/VerificaConfiguracao.h"
#include "verifica/VerificaInicio.h"
#include "verifica/VerificaPasta.h"
#include "verifica/Verificacao.h"

namespace {

// Writes the raw bytes with no conversion and flushes at once, so each output is complete before
// the program goes on or exits.
void Escreve(FILE* destino, const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), destino);
    std::fflush(destino);
}

void Ajuda(FILE* destino) {
    // COMUNICADOR_PASTA_CONFIG is spliced in by literal concatenation, so it must expand to a
    // string literal.
    Escreve(destino,
            QStringLiteral(
                "Uso: comunicador-verifica [--json] [--so-banco] [--trabalho PASTA] "
                "[--programa PASTA]\n"
                "  Verifica a estação: os arquivos de configuração, o banco de dados, a\n"
                "  biblioteca do concentrador, a pasta do programa, o início automático e\n"
                "  os arquivos do programa. Uma linha por item: ok, AVISO ou FALHA com o que\n"
                "  fazer. Não muda nada. Saída 0 quando está tudo bem, 1 quando não.\n"
                "  --json              o mesmo em JSON\n"
                "  --so-banco          só a conexão com o banco, numa linha\n"
                "  --trabalho PASTA    onde está o Caminho.ini (padrão: a pasta atual, se\n"
                "                      tiver um, senão " COMUNICADOR_PASTA_CONFIG ")\n"
                "  --programa PASTA    a pasta do programa (padrão: a desta ferramenta)\n")
                .toLocal8Bit());
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    InicializaFormatSettings();
    QCoreApplication aplicacao(argc, argv);
    // Reset after the application object is created, because QCoreApplication on Unix sets the
    // whole locale from the environment. Keeping LC_NUMERIC at C keeps number parsing and printing
    // with a decimal point.
    std::setlocale(LC_NUMERIC, "C");

    bool json = false;
    bool soBanco = false;
    QString trabalho;
    QString programa = QCoreApplication::applicationDirPath();
    const QStringList argumentos = aplicacao.arguments().mid(1);
    // A later --trabalho or --programa overrides an earlier one, and parsing stops at the first
    // unknown argument.
    for (qsizetype i = 0; i < argumentos.size(); ++i) {
        const QString& a = argumentos.at(i);
        if (a == QLatin1String("--json")) {
            json = true;
        } else if (a == QLatin1String("--so-banco")) {
            soBanco = true;
        } else if ((a == QLatin1String("--trabalho") || a == QLatin1String("--programa")) &&
                   i + 1 < argumentos.size()) {
            (a == QLatin1String("--trabalho") ? trabalho : programa) = argumentos.at(++i);
        } else {
            // Also reached for --trabalho or --programa with no value after it. Usage then goes to
            // stderr with status 2, while --ajuda or -h print it to stdout and exit with 0.
            const bool pediu = a == QLatin1String("--ajuda") || a == QLatin1String("-h");
            Ajuda(pediu ? stdout : stderr);
            return pediu ? 0 : 2;
        }
    }
    // Without --trabalho, the current folder is used only if it holds a Caminho.ini. Otherwise the
    // built-in settings folder is used, so running from a folder with no Caminho.ini checks
    // COMUNICADOR_PASTA_CONFIG.
    if (trabalho.isEmpty()) {
        trabalho = QDir::currentPath();
        if (TConfiguracaoEstacao(programa, trabalho).ArquivoCaminho().isEmpty())
            trabalho = QStringLiteral(COMUNICADOR_PASTA_CONFIG);
    }

    const TRelogioSistema relogio;
    const TAmbienteVerificacao ambiente{
        .DiretorioPrograma = programa, .DiretorioTrabalho = trabalho, .Relogio = &relogio};
    TVerificacao v;
    int saida = 0;
    // Separate collectors keep the settings' other findings out of the single line. Warnings, such
    // as the alias fallback, and the VarmenoECF.INI result are dropped here.
    if (soBanco) {
        // One line: the connection's own (always the database check's first
        // item), or what kept it from being tried.
        TVerificacao configuracao;
        const auto caminho = VerificaConfiguracao(ambiente, configuracao);
        TVerificacao banco;
        if (caminho)
            VerificaBanco(*caminho, banco);
        const TVerificacao& origem = caminho ? banco : configuracao;
        for (const TItemVerificacao& item : origem.Itens()) {
            // With a path, the database check's first item is taken whatever its state. Without a
            // path, the first settings fault is taken, and a missing path always comes with one.
            if (caminho || item.Estado == TEstadoItem::Falha) {
                v.Acrescenta(item);
                break;
            }
        }
        saida = v.CodigoSaida();
    } else {
        // The database is tried only when the settings named one. The other checks run regardless,
        // and their order here is the order of the report.
        const auto caminho = VerificaConfiguracao(ambiente, v);
        if (caminho)
            VerificaBanco(*caminho, v);
        VerificaBiblioteca(programa, v);
        VerificaPasta(ambiente, v);
        VerificaInicio(ambiente, v);
        VerificaArquivos(ambiente, v);
        saida = v.CodigoSaida();
    }
    // The exit status was already fixed from the items before any output. The JSON form also
    // carries the build's version.
    Escreve(stdout, json ? v.Json(QStringLiteral(COMUNICADOR_VERSAO)) : v.Texto().toLocal8Bit());
    EncerraBanco();
    return saida;
}
