#include "app/MonitorEstacao.h"

#include <algorithm>
#include <utility>

#include "app/Supervisor.h"
#include "base/Arquivo.h"
#include "base/ArquivoInteiro.h"
#include "base/Erro.h"
#include "base/RegistroLog.h"
#include "base/Relogio.h"

TMonitorEstacao::TMonitorEstacao(TAmbiente ambiente, QString versao)
    : m_ambiente(std::move(ambiente)) {
    m_metricas.Versao = std::move(versao);
    m_metricas.Inicio = m_ambiente.Relogio.Agora();
}

void TMonitorEstacao::Pronto(const TEstadoCiclo& estado) {
    Atualiza(estado);
    GravaSeMudou(true);
    // Ready means the file is there too.
    if (m_ambiente.Supervisor)
        m_ambiente.Supervisor->Pronto();
}

void TMonitorEstacao::Lido(bool /*abastecimento*/) {
    m_metricas.UltimaLeitura = m_ambiente.Relogio.Agora();
}

void TMonitorEstacao::CicloConcluido(const TEstadoCiclo& estado) {
    // The keep-alive first: a file that cannot be written is no hung cycle.
    if (m_ambiente.Supervisor)
        m_ambiente.Supervisor->CicloConcluido();
    Atualiza(estado);
    GravaSeMudou(false);
}

void TMonitorEstacao::Parando() {
    if (m_ambiente.Supervisor)
        m_ambiente.Supervisor->Parando();
    // A file left saying "running" would hide that the station stopped.
    m_metricas.Rodando = false;
    m_metricas.PortaAberta = false;
    GravaSeMudou(true);
}

void TMonitorEstacao::Gravado(const TAbastecimentoGravado& abastecimento) {
    ++m_metricas.Gravados;
    m_metricas.UltimoGravado = m_ambiente.Relogio.Agora();
    if (!abastecimento.Lido.CodigoConcentrador.isEmpty())
        m_codBicos.insert(abastecimento.Lido.CodigoConcentrador, abastecimento.Bico.CodBico);
}

void TMonitorEstacao::Atualiza(const TEstadoCiclo& estado) {
    TMetricas& m = m_metricas;
    if (m.BancoAcessivel && !estado.BancoAcessivel) {
        ++m.QuedasBanco;
        m.UltimaQuedaBanco = m_ambiente.Relogio.Agora();
    }
    m.BancoAcessivel = estado.BancoAcessivel;
    m.PendentesDiario = estado.PendentesDiario;
    m.PendenteMaisAntigo = estado.PendenteMaisAntigo.isValid()
                               ? std::optional<QDateTime>(estado.PendenteMaisAntigo)
                               : std::nullopt;
    m.RetidosArquivo = estado.RetidosArquivo;
    // This cycle came at once after one that read a fueling.
    m_recuperando = std::exchange(m_recuperouAntes, estado.Recuperando);

    const bool faltaCodigo =
        std::any_of(estado.Letras.keyBegin(), estado.Letras.keyEnd(),
                    [this](const QString& c) { return !m_codBicos.contains(c); });
    const qint64 agoraMs = m_ambiente.Cronometro.Milissegundos();
    if (faltaCodigo && m_ambiente.CodigosBicos &&
        (!m_ultimaConsultaCodigosMs ||
         agoraMs - *m_ultimaConsultaCodigosMs >= IntervaloCodigosMs)) {
        m_ultimaConsultaCodigosMs = agoraMs;
        try {
            const QHash<QString, QString> codigos = m_ambiente.CodigosBicos();
            for (auto i = codigos.cbegin(); i != codigos.cend(); ++i)
                m_codBicos.insert(i.key(), i.value());
        } catch (...) {
            // Labelled by the concentrator code alone until the next try.
        }
    }
    // A series only for a code wired to a nozzle: the status area has 129
    // codes, a station a dozen nozzles, and a chain pays for every series.
    m.Bicos.clear();
    for (auto i = estado.Letras.cbegin(); i != estado.Letras.cend(); ++i) {
        const QString codBico = m_codBicos.value(i.key());
        if (!codBico.isEmpty() && !i.key().isEmpty())
            m.Bicos.push_back(TMetricas::TBico{codBico, i.key(), i.value()});
    }
    // A stable order: the file changes only when a letter does.
    std::sort(m.Bicos.begin(), m.Bicos.end(),
              [](const auto& a, const auto& b) { return a.CodConcentrador < b.CodConcentrador; });
}

bool TMonitorEstacao::MudouAlemDoRelogio() const {
    if (!m_gravadas)
        return true;
    // The last read moves at every cycle, and the journal's age with the
    // clock: alone they wait for the minute's refresh, or a station would
    // rewrite the file every second.
    TMetricas agora = m_metricas;
    agora.UltimaLeitura = m_gravadas->UltimaLeitura;
    return !(agora == *m_gravadas);
}

void TMonitorEstacao::GravaSeMudou(bool sempre) {
    if (m_ambiente.ArquivoMetricas.isEmpty())
        return;
    const qint64 agoraMs = m_ambiente.Cronometro.Milissegundos();
    const bool venceu = !m_ultimaGravacaoMs || agoraMs - *m_ultimaGravacaoMs >= IntervaloMaximoMs;
    // After a failure, tried again only at the next interval; a backlog
    // draining changes the counters at every cycle, the file once a second.
    const bool cedo =
        m_recuperando && m_ultimaGravacaoMs && agoraMs - *m_ultimaGravacaoMs < IntervaloMinimoMs;
    if (!sempre && !venceu && (m_falhaReportada || cedo || !MudouAlemDoRelogio()))
        return;
    m_ultimaGravacaoMs = agoraMs;
    // What a run stopped in the middle of a write left beside the file.
    if (!m_gravadas && !m_falhaReportada)
        RemoveTemporarios(m_ambiente.ArquivoMetricas);
    try {
        GravaArquivoMetricas(m_ambiente.ArquivoMetricas,
                             TextoMetricas(m_metricas, m_ambiente.Relogio.Agora()));
        m_gravadas = m_metricas;
        m_falhaReportada = false;
        m_ambiente.Log.ArquivoVoltou(m_ambiente.ArquivoMetricas);
    } catch (const EArquivoInutilizavel& e) {
        // Again once an hour while it lasts, as every file of the folder.
        m_falhaReportada = true;
        m_ambiente.Log.FalhaArquivo(e.Caminho(), e.Causa());
    } catch (const std::exception& e) {
        // One line while it keeps failing, not one a minute.
        if (!m_falhaReportada) {
            m_falhaReportada = true;
            try {
                m_ambiente.Log.GravaLogErro(MensagemDe(e));
            } catch (...) {
            }
        }
    }
}
