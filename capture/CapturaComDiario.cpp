#include "capture/CapturaComDiario.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <vector>

#include "base/Arquivo.h"
#include "base/Dialogos.h"
#include "base/Erro.h"
#include "base/RegistroLog.h"
#include "capture/Estacao.h"
#include "data/Conexao.h"

TCapturaComDiario::TCapturaComDiario(TCapturaAbastecimento::TAmbiente ambiente,
                                     const QString& diretorio, const TRelogio& relogio)
    : m_conexao(ambiente.Estacao.CnVarmeno()),
      m_log(ambiente.Log),
      m_dialogos(ambiente.Dialogos),
      m_restaura(ambiente.RestoreMainWindow),
      m_captura(std::move(ambiente)),
      m_diario(diretorio, m_log, relogio) {}

void TCapturaComDiario::ProcessaAbastecimento(const TAbastecimento& registro) {
    Novo(BytesDe(registro), TFormaRegistro::Padrao);
}

void TCapturaComDiario::ProcessaAbastecimentoFID(const TAbastecimentoFid& registro) {
    Novo(BytesDe(registro), TFormaRegistro::Fid);
}

void TCapturaComDiario::CarregaPendentes() {
    m_diario.Carrega();
}

bool TCapturaComDiario::DiscoDisponivel() {
    const bool cabe = m_diario.CabeRegistro();
    if (const auto& causa = m_diario.DiarioInutilizavel()) {
        // No fueling leaves the concentrator until a person mends it.
        m_log.FalhaArquivo(TDiarioAbastecimentos::NomeArquivo(), *causa);
        return false;
    }
    m_log.ArquivoVoltou(TDiarioAbastecimentos::NomeArquivo());
    if (cabe == !m_semDisco)
        return cabe;
    m_semDisco = !cabe;
    // One line when it starts and one when it ends, where the error log can
    // still be written; never a box each cycle.
    try {
        m_log.GravaLogErro(
            cabe
                ? QStringLiteral("Há espaço de novo para o arquivo ") +
                      TDiarioAbastecimentos::NomeArquivo() +
                      QStringLiteral(": a leitura dos abastecimentos foi retomada")
                : QStringLiteral("Sem espaço em disco ou sem permissão de gravação para o "
                                 "arquivo ") +
                      TDiarioAbastecimentos::NomeArquivo() +
                      QStringLiteral(": os abastecimentos ficam no concentrador até haver espaço"));
    } catch (...) {
    }
    return cabe;
}

bool TCapturaComDiario::RetomaPendentes() {
    m_esperouBloqueio = false;
    std::vector<std::int64_t> numeros;
    for (const TDiarioAbastecimentos::Entrada& e : m_diario.Pendentes())
        numeros.push_back(e.Numero);
    for (std::int64_t numero : numeros) {
        if (!Tenta(numero, false))
            return false;
    }
    return true;
}

void TCapturaComDiario::Novo(const QByteArray& bytes, TFormaRegistro forma) {
    const bool presente = !bytes.isEmpty() && bytes.at(0) != 0;
    Avisa(m_captura.Observadores(), [presente](TObservadorCaptura& o) { o.Lido(presente); });
    if (!presente) {
        // Nothing more in the concentrator: the journal starts afresh.
        m_diario.Esvazia();
        return;
    }
    std::int64_t numero = 0;
    try {
        numero = m_diario.Registra(bytes, forma);
    } catch (const std::exception& e) {
        // The fueling is no longer in the concentrator and not on disk here:
        // stored first, then told, with its bytes, so nothing waits on a
        // person between the two.
        const QString motivo = MensagemDe(e);
        const TResultadoCaptura r = m_captura.Armazena(TAbastecimentoLido::De(bytes, forma));
        try {
            m_log.GravaLogErro(QStringLiteral("Abastecimento não registrado em ") +
                               TDiarioAbastecimentos::NomeArquivo() + QStringLiteral(": ") +
                               motivo + QStringLiteral(" Registro: ") +
                               QString::fromLatin1(bytes.toHex().toUpper()));
        } catch (...) {
            // The box below still tells the operator.
        }
        if (m_restaura)
            m_restaura();
        m_dialogos.Aviso(TTipoMensagem::Erro, TextoErroLeitura(motivo));
        m_captura.Mostra(r);
        return;
    }
    Tenta(numero, true);
}

bool TCapturaComDiario::Tenta(std::int64_t numero, bool primeira) {
    const TDiarioAbastecimentos::Entrada* e = m_diario.Procura(numero);
    if (!e)
        return true;
    // A copy: the entry goes away as it is cleared.
    const TDiarioAbastecimentos::Entrada entrada = *e;
    try {
        return TentaRegistro(entrada, primeira);
    } catch (const std::exception& erro) {
        // A journal file that cannot be written: whatever is still pending
        // is tried again.
        try {
            m_log.GravaLogErro(MensagemDe(erro));
        } catch (...) {
        }
    }
    return m_diario.Procura(numero) == nullptr;
}

bool TCapturaComDiario::TentaRegistro(const TDiarioAbastecimentos::Entrada& e, bool primeira) {
    const std::int64_t numero = e.Numero;
    const auto tamanho = qsizetype(TamanhoRegistro(e.Forma));
    if (e.Bytes.size() != tamanho) {
        Retem(
            numero,
            QStringLiteral("Registro de %1 bytes, esperados %2").arg(e.Bytes.size()).arg(tamanho));
        return true;
    }
    // Its storing is over; only the kept-records file was missing.
    if (e.RetencaoPendente) {
        Retem(numero, *e.RetencaoPendente, e.RetencaoComLinha);
        return true;
    }
    // Decoded once, from the bytes the journal keeps.
    const TAbastecimentoLido abastecimento = TAbastecimentoLido::De(e.Bytes, e.Forma);
    // Kept by a run stopped before it cleared the entry: all it did is on
    // disk (its line is flushed before its record is kept).
    if (e.Reexecucao && m_diario.JaRetido(numero)) {
        Conclui(numero);
        return true;
    }
    if (!primeira) {
        // What an earlier attempt did and never cleared (a crash or a power
        // cut in between) is not done again.
        try {
            if (const auto gravado = m_captura.ProcuraGravado(abastecimento)) {
                if (e.Reexecucao && !e.LinhaEscrita)
                    GaranteLinha(e, abastecimento, *gravado);
                m_diario.ConcluiGravado(numero);
                return true;
            }
            // A refused INSERT committed with its increment: no row says so,
            // the counter does.
            if (e.SequenciaAntes && m_captura.Gravacao().SequenciaNoBanco() != *e.SequenciaAntes) {
                Retem(numero, e.MotivoRecusa, true);
                return true;
            }
        } catch (const std::exception&) {
            if (!m_conexao.Connected())
                return false;  // waits for the reconnect
            // Any other refusal: storing it reports what is wrong.
        }
    }

    TOpcoesArmazena opcoes;
    opcoes.LinhaJaEscrita = e.LinhaEscrita;
    if (e.Reexecucao)
        opcoes.ProcuraLinhaDesde = e.Lido.date();
    opcoes.AntesDeConfirmarSemLinha = [this, numero](int sequenciaAntes, const QString& motivo) {
        // Its line first: once committed, nothing of it is done again.
        SincronizaLinhas();
        m_diario.AnotaIncrementoSemLinha(numero, sequenciaAntes, motivo);
    };
    const TResultadoCaptura r = m_captura.Armazena(abastecimento, opcoes);
    const bool linhaEscrita = e.LinhaEscrita || r.LinhaEscrita;
    // Every box comes once the journal says what became of the fueling.
    switch (r.Desfecho) {
        case TDesfechoCaptura::SemAbastecimento:
            Conclui(numero);
            m_captura.Mostra(r);
            return true;
        case TDesfechoCaptura::Gravado:
            m_diario.ConcluiGravado(numero);
            m_captura.Mostra(r);
            return true;
        case TDesfechoCaptura::BicoDesconhecido:
        case TDesfechoCaptura::GravadoSemLinha:
            // Reported as always; kept so that its money is not lost, and
            // never stored again (that would repeat the log line and the
            // sequence increment).
            Retem(numero, r.Motivo, linhaEscrita);
            m_captura.Mostra(r);
            return true;
        case TDesfechoCaptura::SemConexao:
        case TDesfechoCaptura::Bloqueado:
            m_esperouBloqueio = r.Desfecho == TDesfechoCaptura::Bloqueado;
            Anota(e, e.Tentativas, e.Reportado, linhaEscrita);
            return false;
        case TDesfechoCaptura::SemEstrutura:
            // Not the fueling's fault and not counted against it: it waits in
            // the journal, and the next ones in the concentrator, until the
            // structure is put back. Told once, in a box and a line.
            Anota(e, e.Tentativas, true, linhaEscrita);
            if (!e.Reportado) {
                m_log.GravaLogErro(QStringLiteral("Abastecimento aguardando no arquivo ") +
                                   TDiarioAbastecimentos::NomeArquivo() + QStringLiteral(": ") +
                                   r.Motivo);
                m_captura.Mostra(r);
            }
            return false;
        case TDesfechoCaptura::ArquivoInutilizavel:
            // Neither the fueling's fault nor counted against it: it waits
            // in the journal, the next ones in the concentrator, until a
            // person mends the file. No box: nobody may be there; the line
            // and the tray tell it.
            Anota(e, e.Tentativas, e.Reportado, linhaEscrita);
            m_log.FalhaArquivo(r.Arquivo, r.CausaArquivo);
            return false;
        case TDesfechoCaptura::Falhou:
            break;
    }
    const int tentativas = e.Tentativas + 1;
    QString motivo = abastecimento.Defeito;
    if (motivo.isEmpty() && tentativas < TentativasMaximas) {
        Anota(e, tentativas, true, linhaEscrita);
        if (!e.Reportado)
            m_captura.Mostra(r);
        return false;
    }
    if (motivo.isEmpty())
        motivo = r.Motivo;
    // What this attempt did is on disk before keeping it can fail.
    Anota(e, tentativas, true, linhaEscrita);
    if (Retem(numero, motivo, linhaEscrita)) {
        m_log.GravaLogErro(QStringLiteral("Abastecimento guardado em ") +
                           TDiarioAbastecimentos::NomeArquivoRetidos() + QStringLiteral(": ") +
                           motivo);
    }
    if (!e.Reportado)
        m_captura.Mostra(r);
    return true;
}

void TCapturaComDiario::GaranteLinha(const TDiarioAbastecimentos::Entrada& e,
                                     const TAbastecimentoLido& a,
                                     const TAbastecimentoNoBanco& gravado) {
    // A power cut may have taken the line and left the committed row.
    const QString id = QString::number(a.Registro);
    if (!m_log.TemLinhaLog(a.Data, gravado.Hora, gravado.CodBico, a.Litros, id, e.Lido.date())) {
        m_log.EscreveLinhaLog(a.Data, gravado.Hora, gravado.CodBico, a.Litros, a.Valor, a.PrecoUnit,
                              QString::number(gravado.Sequencia), id, a.CodigoConcentrador);
    }
}

void TCapturaComDiario::Anota(const TDiarioAbastecimentos::Entrada& e, int tentativas,
                              bool reportado, bool linhaEscrita) {
    // The mark says the line is on disk: it is, first. If it cannot be, the
    // line is looked for in the log at every attempt instead.
    if (linhaEscrita && !e.LinhaEscrita && !SincronizaLinhas()) {
        m_diario.MarcaReexecucao(e.Numero);
        linhaEscrita = false;
    }
    m_diario.AnotaEstado(e.Numero, tentativas, reportado, linhaEscrita);
}

bool TCapturaComDiario::SincronizaLinhas() {
    try {
        m_log.SincronizaLinhasLog();
        return true;
    } catch (const std::exception& erro) {
        // A disk that loses what it was given: told, and the fueling goes on.
        try {
            m_log.GravaLogErro(MensagemDe(erro));
        } catch (...) {
        }
    }
    return false;
}

void TCapturaComDiario::Conclui(std::int64_t numero) {
    m_diario.Conclui(numero);
}

bool TCapturaComDiario::Retem(std::int64_t numero, const QString& motivo, bool linhaNoLog) {
    try {
        m_diario.Retem(numero, motivo, linhaNoLog);
    } catch (const EArquivoInutilizavel& e) {
        // Its money stays in the journal, and only keeping it is tried
        // again: never its storing, its line or its increment. The
        // fuelings after it go on meanwhile.
        m_diario.AguardaRetencao(numero, motivo, linhaNoLog);
        m_log.FalhaArquivo(e.Caminho(), e.Causa());
        return false;
    } catch (...) {
        // Not kept: the next attempt looks for what this one did.
        m_diario.MarcaReexecucao(numero);
        throw;
    }
    m_log.ArquivoVoltou(TDiarioAbastecimentos::NomeArquivoRetidos());
    Avisa(m_captura.Observadores(), [](TObservadorCaptura& o) { o.Retido(); });
    return true;
}

bool TCapturaComDiario::TemRetidos() const {
    return QuantosRetidos() > 0;
}

QDateTime TCapturaComDiario::PendenteMaisAntigo() const {
    QDateTime antigo;
    for (const TDiarioAbastecimentos::Entrada& e : m_diario.Pendentes()) {
        if (e.Lido.isValid() && (!antigo.isValid() || e.Lido < antigo))
            antigo = e.Lido;
    }
    return antigo;
}

int TCapturaComDiario::QuantosRetidos() const {
    const QFileInfo info(m_diario.Caminho(TDiarioAbastecimentos::NomeArquivoRetidos()));
    // Only the program's own plain file counts, never a link's target.
    const bool arquivo = info.isFile() && !info.isSymLink();
    const qint64 tamanho = arquivo ? info.size() : 0;
    const QDateTime modificado = arquivo ? info.lastModified() : QDateTime();
    TContagemRetidos& c = m_contagemRetidos;
    if (tamanho == c.Tamanho && modificado == c.Modificado)
        return c.Registros;
    c = TContagemRetidos{tamanho, modificado, 0};
    QFile retidos(info.filePath());
    if (tamanho > 0 && retidos.open(QIODevice::ReadOnly)) {
        // One record a line; a last line without its line end counts too.
        const QByteArray texto = retidos.readAll();
        c.Registros = int(std::count(texto.cbegin(), texto.cend(), '\n'));
        if (!texto.isEmpty() && !texto.endsWith('\n'))
            ++c.Registros;
    }
    return c.Registros;
}
