#include "capture/DiarioAbastecimentos.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>

#include "base/Arquivo.h"
#include "base/ArquivoInteiro.h"
#include "base/Erro.h"
#include "base/RegistroLog.h"
#include "base/Relogio.h"
#include "base/Win1252.h"
#include "capture/RegistrosRetidos.h"

namespace {

const QString kFormatoMomento = QStringLiteral("dd/MM/yyyy HH:mm:ss");

// Reads one "P" line: P <n> <date> <time> <S|F> <hex>.
bool LeEntrada(const QList<QByteArray>& campos, TDiarioAbastecimentos::Entrada& e) {
    if (campos.size() != 6 || campos[0] != "P")
        return false;
    bool ok = false;
    e.Numero = campos[1].toLongLong(&ok);
    if (!ok || e.Numero <= 0)
        return false;
    e.Lido =
        QDateTime::fromString(QString::fromLatin1(campos[2] + ' ' + campos[3]), kFormatoMomento);
    if (!e.Lido.isValid())
        return false;
    const auto forma = FormaDaLetra(campos[4]);
    if (!forma)
        return false;
    e.Forma = *forma;
    const QByteArray& hex = campos[5];
    if (hex.isEmpty() || hex.size() % 2 != 0)
        return false;
    for (char c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    e.Bytes = QByteArray::fromHex(hex);
    return true;
}

}  // namespace

TDiarioAbastecimentos::TDiarioAbastecimentos(QString diretorio, TRegistroLog& log,
                                             const TRelogio& relogio)
    : m_diretorio(std::move(diretorio)), m_log(log), m_relogio(relogio) {}

QString TDiarioAbastecimentos::Caminho(const QString& nome) const {
    return QDir(m_diretorio).filePath(nome);
}

namespace {

// The entries still pending in a journal's bytes, in file order. `danificada`
// hears of every line that cannot be read (its number and its bytes).
std::vector<TDiarioAbastecimentos::Entrada> InterpretaDiario(
    const QByteArray& conteudo, const std::function<void(int, const QByteArray&)>& danificada) {
    std::vector<TDiarioAbastecimentos::Entrada> pendentes;
    const QList<QByteArray> linhas = conteudo.split('\n');
    int numeroLinha = 0;
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        ++numeroLinha;
        QByteArray linha = linhas[i];
        const bool ultima = i == linhas.size() - 1;
        if (ultima && linha.isEmpty())
            break;  // the file ends with a line end
        // A last line without its line end was cut by a crash mid-write.
        const bool cortada = ultima;
        if (linha.endsWith('\r'))
            linha.chop(1);
        const QList<QByteArray> campos = linha.split(' ');
        TDiarioAbastecimentos::Entrada e;
        if (!cortada && LeEntrada(campos, e)) {
            pendentes.push_back(std::move(e));
            continue;
        }
        if (!cortada && campos.size() == 4 && campos[0] == "T") {
            bool ok = false;
            bool okTentativas = false;
            const std::int64_t numero = campos[1].toLongLong(&ok);
            const int tentativas = campos[2].toInt(&okTentativas);
            const QByteArray& marcas = campos[3];
            auto alvo = std::find_if(pendentes.begin(), pendentes.end(),
                                     [&](const auto& p) { return p.Numero == numero; });
            if (ok && okTentativas && tentativas >= 0 && marcas.size() == 2 &&
                (marcas[0] == 'R' || marcas[0] == '-') && (marcas[1] == 'L' || marcas[1] == '-') &&
                alvo != pendentes.end()) {
                alvo->Tentativas = tentativas;
                alvo->Reportado = marcas[0] == 'R';
                alvo->LinhaEscrita = marcas[1] == 'L';
                continue;
            }
        }
        bool ok = false;
        const std::int64_t concluida =
            campos.size() == 2 && campos[0] == "C" ? campos[1].toLongLong(&ok) : 0;
        if (!cortada && ok) {
            std::erase_if(pendentes, [&](const auto& p) { return p.Numero == concluida; });
            continue;
        }
        if (danificada)
            danificada(numeroLinha, linha);
    }
    return pendentes;
}

QByteArray LeArquivoDiario(const QString& caminho, bool& existe) {
    QFile arquivo(caminho);
    existe = arquivo.exists();
    if (!existe)
        return {};
    if (!arquivo.open(QIODevice::ReadOnly)) {
        throw EErro(QStringLiteral("Erro ao ler o arquivo %1: %2")
                        .arg(arquivo.fileName(), arquivo.errorString()));
    }
    return arquivo.readAll();
}

}  // namespace

std::vector<TDiarioAbastecimentos::Entrada> TDiarioAbastecimentos::LePendentes(
    const QString& diretorio) {
    bool existe = false;
    const QByteArray conteudo = LeArquivoDiario(QDir(diretorio).filePath(NomeArquivo()), existe);
    return InterpretaDiario(conteudo, {});
}

void TDiarioAbastecimentos::Carrega() {
    m_pendentes.clear();
    bool existe = false;
    const QByteArray conteudo = LeArquivoDiario(Caminho(NomeArquivo()), existe);
    if (!existe)
        return;
    m_pendentes = InterpretaDiario(conteudo, [this](int numeroLinha, const QByteArray& linha) {
        m_log.GravaLogErro(QStringLiteral("Linha %1 danificada no arquivo %2 ignorada: %3")
                               .arg(numeroLinha)
                               .arg(NomeArquivo(), De1252(linha.left(200))));
    });
    for (const Entrada& e : m_pendentes)
        m_proximo = std::max(m_proximo, e.Numero + 1);
    // Start this run from a clean file: only what is pending, so a damaged
    // line is reported once and never runs into the next entry.
    Reescreve();
}

QByteArray TDiarioAbastecimentos::Linha(const Entrada& e) {
    return "P " + QByteArray::number(e.Numero) + ' ' + e.Lido.toString(kFormatoMomento).toLatin1() +
           ' ' + LetraForma(e.Forma) + ' ' + e.Bytes.toHex().toUpper() + "\r\n";
}

QByteArray TDiarioAbastecimentos::LinhaEstado(const Entrada& e) {
    return "T " + QByteArray::number(e.Numero) + ' ' + QByteArray::number(e.Tentativas) + ' ' +
           (e.Reportado ? 'R' : '-') + (e.LinhaEscrita ? 'L' : '-') + "\r\n";
}

bool TDiarioAbastecimentos::TemEstado(const Entrada& e) {
    return e.Tentativas > 0 || e.Reportado || e.LinhaEscrita;
}

void TDiarioAbastecimentos::Reescreve() {
    QByteArray conteudo;
    for (const Entrada& e : m_pendentes) {
        conteudo += Linha(e);
        if (TemEstado(e))
            conteudo += LinhaEstado(e);
    }
    GravaArquivoInteiro(Caminho(NomeArquivo()), conteudo, TSubstituicao::Substitui, true);
}

void TDiarioAbastecimentos::Acrescenta(const QString& arquivo, const QByteArray& linha,
                                       bool sincroniza) {
    m_erroSistema = 0;
    try {
        TArquivo f = TArquivo::Abre(Caminho(arquivo), TAbertura::AcrescentaOuCria);
        f.Acrescenta(linha);
        if (sincroniza)
            f.Sincroniza();
        f.Fecha();
    } catch (const EErroGravacao& e) {
        m_erroSistema = e.Erro();
        throw EErro(e.Mensagem());
    }
}

bool TDiarioAbastecimentos::CabeRegistro() {
    const QByteArray pasta = QFile::encodeName(m_diretorio);
    if (::access(pasta.constData(), W_OK) != 0)
        return false;
    const QByteArray diario = QFile::encodeName(Caminho(NomeArquivo()));
    if (::access(diario.constData(), F_OK) == 0 && ::access(diario.constData(), W_OK) != 0)
        return false;
    if (!RefazReserva())
        return false;
    const std::optional<qint64> livre = EspacoLivre(m_diretorio);
    return livre && *livre >= EspacoMinimo;
}

bool TDiarioAbastecimentos::RefazReserva() {
    const QString caminho = Caminho(NomeArquivoReserva());
    if (QFileInfo(caminho).size() == TamanhoReserva)
        return true;
    try {
        TArquivo f = TArquivo::Abre(caminho, TAbertura::EscreveOuCria);
        try {
            // Blocks really taken, not a sparse file that would free nothing.
            f.Reserva(TamanhoReserva);
            f.Sincroniza();
            f.Fecha();
            return true;
        } catch (const EErroGravacao&) {
            f.Fecha();
            RemoveArquivo(caminho);
        }
    } catch (const EErroGravacao&) {
    }
    return false;
}

void TDiarioAbastecimentos::LiberaReserva() {
    try {
        RemoveArquivo(Caminho(NomeArquivoReserva()));
    } catch (const EErroGravacao&) {
        // The write that needs the room says what is wrong.
    }
}

std::int64_t TDiarioAbastecimentos::Registra(const QByteArray& bytes, TFormaRegistro forma) {
    Entrada e;
    e.Numero = m_proximo;
    e.Lido = m_relogio.Agora();
    e.Forma = forma;
    e.Bytes = bytes;
    try {
        Acrescenta(NomeArquivo(), Linha(e), true);
    } catch (const EErro&) {
        // The disk filled between the check and this write: the reserve
        // makes room for the line of a fueling that is already out of the
        // concentrator.
        if (m_erroSistema != ENOSPC && m_erroSistema != EDQUOT)
            throw;
        LiberaReserva();
        Acrescenta(NomeArquivo(), Linha(e), true);
    }
    ++m_proximo;
    m_pendentes.push_back(std::move(e));
    return m_pendentes.back().Numero;
}

void TDiarioAbastecimentos::AnotaEstado(std::int64_t numero, int tentativas, bool reportado,
                                        bool linhaEscrita) {
    auto e = std::find_if(m_pendentes.begin(), m_pendentes.end(),
                          [&](const Entrada& p) { return p.Numero == numero; });
    if (e == m_pendentes.end())
        return;
    if (e->Tentativas == tentativas && e->Reportado == reportado && e->LinhaEscrita == linhaEscrita)
        return;
    e->Tentativas = tentativas;
    e->Reportado = reportado;
    e->LinhaEscrita = linhaEscrita;
    Acrescenta(NomeArquivo(), LinhaEstado(*e), true);
}

void TDiarioAbastecimentos::Conclui(std::int64_t numero) {
    const auto antes = m_pendentes.size();
    std::erase_if(m_pendentes, [&](const Entrada& p) { return p.Numero == numero; });
    if (m_pendentes.size() == antes)
        return;
    // A lost "C" line only means the entry is looked at again: its row is
    // found and it is cleared then, so no flush is needed here. The file is
    // emptied once the concentrator has nothing more to hand over (Esvazia):
    // emptied after every fueling, each new line would cost the disk a new
    // block and its flush a journal commit while a backlog drains.
    Acrescenta(NomeArquivo(), "C " + QByteArray::number(numero) + "\r\n", false);
}

void TDiarioAbastecimentos::Esvazia() {
    if (!m_pendentes.empty())
        return;
    const QByteArray nome = QFile::encodeName(Caminho(NomeArquivo()));
    struct stat info {};
    if (::lstat(nome.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0)
        return;
    try {
        TArquivo f = TArquivo::Abre(Caminho(NomeArquivo()), TAbertura::Acrescenta);
        f.Trunca(0);
        f.Fecha();
    } catch (const EErroGravacao&) {
        // Emptied at a later idle read.
    }
}

void TDiarioAbastecimentos::Retem(std::int64_t numero, const QString& motivo) {
    const Entrada* e = Procura(numero);
    if (!e)
        return;
    const QByteArray linha =
        LinhaRegistroRetido(e->Lido.toString(kFormatoMomento), e->Forma, e->Bytes, motivo) + "\r\n";
    Acrescenta(NomeArquivoRetidos(), linha, true);
    Conclui(numero);
}

const TDiarioAbastecimentos::Entrada* TDiarioAbastecimentos::Procura(std::int64_t numero) const {
    for (const Entrada& e : m_pendentes) {
        if (e.Numero == numero)
            return &e;
    }
    return nullptr;
}
