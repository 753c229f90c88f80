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
#include "capture/LinhasDiario.h"
#include "capture/RegistrosRetidos.h"

namespace {
const QString kFormatoMomento = QStringLiteral("dd/MM/yyyy HH:mm:ss");
}  // namespace

TDiarioAbastecimentos::TDiarioAbastecimentos(QString diretorio, TRegistroLog& log,
                                             const TRelogio& relogio)
    : m_diretorio(std::move(diretorio)), m_log(log), m_relogio(relogio) {}

QString TDiarioAbastecimentos::Caminho(const QString& nome) const {
    return QDir(m_diretorio).filePath(nome);
}

namespace {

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
    return InterpretaDiario(conteudo, TLeituraDiario::Vista, {});
}

void TDiarioAbastecimentos::Carrega() {
    m_pendentes.clear();
    // Left by a run stopped while it rewrote one of them.
    RemoveTemporarios(Caminho(NomeArquivo()));
    RemoveTemporarios(Caminho(NomeArquivoRetidos()));
    // Never read through a link or from a folder planted at its name: no
    // fueling is taken while it stays (CabeRegistro), and the line says why.
    struct stat info {};
    if (::lstat(QFile::encodeName(Caminho(NomeArquivo())).constData(), &info) == 0 &&
        !S_ISREG(info.st_mode)) {
        m_log.FalhaArquivo(NomeArquivo(), CausaFalhaArquivo(Caminho(NomeArquivo()), ELOOP));
        return;
    }
    bool existe = false;
    const QByteArray conteudo = LeArquivoDiario(Caminho(NomeArquivo()), existe);
    if (!existe)
        return;
    m_pendentes = InterpretaDiario(
        conteudo, TLeituraDiario::Programa, [this](int numeroLinha, const QByteArray& linha) {
            m_log.GravaLogErro(QStringLiteral("Linha %1 danificada no arquivo %2 ignorada: %3")
                                   .arg(numeroLinha)
                                   .arg(NomeArquivo(), De1252(linha.left(200))));
        });
    for (Entrada& e : m_pendentes) {
        m_proximo = std::max(m_proximo, e.Numero + 1);
        e.Reexecucao = true;
    }
    // Start this run from a clean file: only what is pending, so a damaged
    // line is reported once and never runs into the next entry. A full disk
    // does not stop the start: the reserve gives its room, and without any
    // the file stays as it is, the next line put on a line of its own.
    try {
        Reescreve();
    } catch (const std::exception& erro) {
        const auto* gravacao = dynamic_cast<const EErroGravacao*>(&erro);
        if (gravacao && ErroDeArquivoInutilizavel(gravacao->Erro())) {
            // Another account's file, which the folder's sticky bit lets no
            // one else replace: appends and emptying serve as well, and
            // CabeRegistro tells it when even those are refused.
            m_fimPorConferir = true;
            return;
        }
        LiberaReserva();
        try {
            Reescreve();
        } catch (const std::exception& denovo) {
            m_fimPorConferir = true;
            try {
                m_log.GravaLogErro(MensagemDe(denovo));
            } catch (...) {
            }
        }
    }
}

void TDiarioAbastecimentos::Reescreve() {
    GravaArquivoInteiro(Caminho(NomeArquivo()), ConteudoDiario(m_pendentes),
                        TSubstituicao::Substitui, true);
}

void TDiarioAbastecimentos::Acrescenta(const QString& arquivo, const QByteArray& linha,
                                       bool sincroniza) {
    m_erroSistema = 0;
    m_nadaEscrito = true;
    try {
        TArquivo f = TArquivo::Abre(Caminho(arquivo), TAbertura::AcrescentaOuCria);
        // A file made here is found after a power cut only once its folder
        // is on disk too: then its flushed line is.
        if (sincroniza && f.Criado())
            SincronizaPasta(m_diretorio);
        const bool diario = arquivo == NomeArquivo();
        f.Acrescenta(diario && m_fimPorConferir && !TerminaEmFimDeLinha(Caminho(arquivo))
                         ? "\r\n" + linha
                         : linha);
        m_nadaEscrito = false;
        if (diario)
            m_fimPorConferir = false;
        if (sincroniza)
            f.Sincroniza();
        f.Fecha();
    } catch (const EErroGravacao& e) {
        m_erroSistema = e.Erro();
        if (ErroDeArquivoInutilizavel(e.Erro()))
            throw EArquivoInutilizavel(arquivo, CausaFalhaArquivo(Caminho(arquivo), e.Erro()));
        throw EErro(e.Mensagem());
    }
}

bool TDiarioAbastecimentos::TerminaEmFimDeLinha(const QString& caminho) {
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly) || arquivo.size() == 0)
        return true;
    arquivo.seek(arquivo.size() - 1);
    char ultimo = 0;
    return arquivo.getChar(&ultimo) && ultimo == '\n';
}

bool TDiarioAbastecimentos::CabeRegistro() {
    m_diarioInutilizavel.reset();
    const QByteArray diario = QFile::encodeName(Caminho(NomeArquivo()));
    struct stat info {};
    if (::lstat(diario.constData(), &info) == 0) {
        int erro = 0;
        if (!S_ISREG(info.st_mode))
            erro = ELOOP;
        else if (::access(diario.constData(), W_OK) != 0)
            erro = errno;
        if (erro != 0) {
            m_diarioInutilizavel = CausaFalhaArquivo(Caminho(NomeArquivo()), erro);
            return false;
        }
    }
    const QByteArray pasta = QFile::encodeName(m_diretorio);
    if (::access(pasta.constData(), W_OK) != 0)
        return false;
    if (!RefazReserva())
        return false;
    const std::optional<qint64> livre = EspacoLivre(m_diretorio);
    return livre && *livre >= EspacoMinimo;
}

bool TDiarioAbastecimentos::RefazReserva() {
    const QString caminho = Caminho(NomeArquivoReserva());
    const QFileInfo info(caminho);
    if (info.isFile() && !info.isSymLink() && info.size() == TamanhoReserva) {
        m_log.ArquivoVoltou(NomeArquivoReserva());
        return true;
    }
    try {
        TArquivo f = TArquivo::Abre(caminho, TAbertura::EscreveOuCria);
        try {
            // Blocks really taken, not a sparse file that would free nothing.
            f.Reserva(TamanhoReserva);
            f.Sincroniza();
            f.Fecha();
            m_log.ArquivoVoltou(NomeArquivoReserva());
            return true;
        } catch (const EErroGravacao&) {
            // No room: whatever part was taken is given back.
            try {
                f.Trunca(0);
            } catch (const EErroGravacao&) {
            }
        }
    } catch (const EErroGravacao& e) {
        // A file that cannot be used takes no room away: the fuelings go on
        // without the reserve, and the line says why.
        if (ErroDeArquivoInutilizavel(e.Erro())) {
            m_log.FalhaArquivo(NomeArquivoReserva(), CausaFalhaArquivo(caminho, e.Erro()));
            return true;
        }
    }
    return false;
}

void TDiarioAbastecimentos::LiberaReserva() {
    try {
        RemoveArquivo(Caminho(NomeArquivoReserva()));
    } catch (const EErroGravacao&) {
        // Another account's under the sticky bit: its room is given back
        // in place. The write that needs the room says what else is wrong.
        try {
            EsvaziaNoLugar(Caminho(NomeArquivoReserva()));
        } catch (const EErroGravacao&) {
        }
    }
}

std::int64_t TDiarioAbastecimentos::Registra(const QByteArray& bytes, TFormaRegistro forma) {
    Entrada e;
    // Never given again, whatever becomes of this write: a line that failed
    // its flush may still be in the file.
    e.Numero = m_proximo++;
    e.Lido = m_relogio.Agora();
    e.Forma = forma;
    e.Bytes = bytes;
    try {
        Acrescenta(NomeArquivo(), LinhaEntrada(e), true);
    } catch (const EErro&) {
        // The disk filled between the check and this write: the reserve
        // makes room for the line of a fueling that is already out of the
        // concentrator. Only a write that left nothing is tried again: after
        // a failed flush a second one would prove nothing.
        if (!m_nadaEscrito || (m_erroSistema != ENOSPC && m_erroSistema != EDQUOT))
            throw;
        LiberaReserva();
        Acrescenta(NomeArquivo(), LinhaEntrada(e), true);
    }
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

void TDiarioAbastecimentos::AnotaIncrementoSemLinha(std::int64_t numero, int sequenciaAntes,
                                                    const QString& motivo) {
    auto e = std::find_if(m_pendentes.begin(), m_pendentes.end(),
                          [&](const Entrada& p) { return p.Numero == numero; });
    if (e == m_pendentes.end())
        return;
    e->SequenciaAntes = sequenciaAntes;
    e->MotivoRecusa = motivo;
    Acrescenta(NomeArquivo(), LinhaIncremento(*e), true);
}

void TDiarioAbastecimentos::MarcaReexecucao(std::int64_t numero) {
    for (Entrada& e : m_pendentes) {
        if (e.Numero == numero)
            e.Reexecucao = true;
    }
}

void TDiarioAbastecimentos::ConcluiGravado(std::int64_t numero) {
    const auto antes = m_pendentes.size();
    std::erase_if(m_pendentes, [&](const Entrada& p) { return p.Numero == numero; });
    if (m_pendentes.size() == antes)
        return;
    // For other programs, the fueling is in the database now; this one looks
    // at it again after a restart until the file is emptied.
    Acrescenta(NomeArquivo(), LinhaConclusao('G', numero), false);
}

void TDiarioAbastecimentos::Conclui(std::int64_t numero) {
    const auto antes = m_pendentes.size();
    std::erase_if(m_pendentes, [&](const Entrada& p) { return p.Numero == numero; });
    if (m_pendentes.size() == antes)
        return;
    // A lost "C" line only means the entry is looked at again, and a replay
    // does nothing twice, so no flush is needed here. The file is emptied
    // once the concentrator has nothing more to hand over (Esvazia): emptied
    // after every fueling, each new line would cost the disk a new block and
    // its flush a journal commit while a backlog drains.
    Acrescenta(NomeArquivo(), LinhaConclusao('C', numero), false);
}

void TDiarioAbastecimentos::Esvazia() {
    if (!m_pendentes.empty())
        return;
    const QByteArray nome = QFile::encodeName(Caminho(NomeArquivo()));
    struct stat info {};
    if (::lstat(nome.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0)
        return;
    const QDateTime agora = m_relogio.Agora();
    if (m_ultimoEsvaziamento.isValid() &&
        qAbs(m_ultimoEsvaziamento.secsTo(agora)) < IntervaloEsvaziamentoS)
        return;
    // The stored fuelings leave the file only once their activity-log lines
    // are on disk.
    try {
        m_log.SincronizaLinhasLog();
    } catch (const std::exception& erro) {
        try {
            m_log.GravaLogErro(MensagemDe(erro));
        } catch (...) {
        }
        return;
    }
    m_ultimoEsvaziamento = agora;
    try {
        EsvaziaNoLugar(Caminho(NomeArquivo()));
    } catch (const EErroGravacao&) {
        // Emptied at a later idle read.
    }
}

bool TDiarioAbastecimentos::RetidoComInicio(const QByteArray& inicio) const {
    // What a link planted at the name points to is no record kept here.
    if (QFileInfo(Caminho(NomeArquivoRetidos())).isSymLink())
        return false;
    QFile arquivo(Caminho(NomeArquivoRetidos()));
    if (!arquivo.open(QIODevice::ReadOnly))
        return false;
    const QByteArray texto = arquivo.readAll();
    return texto.startsWith(inicio) || texto.contains("\n" + inicio);
}

bool TDiarioAbastecimentos::JaRetido(std::int64_t numero) const {
    const Entrada* e = Procura(numero);
    return e && RetidoComInicio(LinhaRegistroRetido(e->Lido.toString(kFormatoMomento), e->Forma,
                                                    e->Bytes, QString()));
}

void TDiarioAbastecimentos::Retem(std::int64_t numero, const QString& motivo, bool linhaNoLog) {
    const Entrada* e = Procura(numero);
    if (!e)
        return;
    if (linhaNoLog) {
        try {
            m_log.SincronizaLinhasLog();
        } catch (const std::exception& erro) {
            // Its money is kept all the same; the failing disk is told.
            try {
                m_log.GravaLogErro(MensagemDe(erro));
            } catch (...) {
            }
        }
    }
    // A run stopped after keeping it and before clearing it kept it already.
    if (!e->Reexecucao || !JaRetido(numero)) {
        Acrescenta(
            NomeArquivoRetidos(),
            LinhaRegistroRetido(e->Lido.toString(kFormatoMomento), e->Forma, e->Bytes, motivo) +
                "\r\n",
            true);
    }
    Conclui(numero);
}

void TDiarioAbastecimentos::AguardaRetencao(std::int64_t numero, const QString& motivo,
                                            bool linhaNoLog) {
    for (Entrada& e : m_pendentes) {
        if (e.Numero == numero) {
            e.RetencaoPendente = motivo;
            e.RetencaoComLinha = linhaNoLog;
            e.Reexecucao = true;
        }
    }
}

const TDiarioAbastecimentos::Entrada* TDiarioAbastecimentos::Procura(std::int64_t numero) const {
    for (const Entrada& e : m_pendentes) {
        if (e.Numero == numero)
            return &e;
    }
    return nullptr;
}
