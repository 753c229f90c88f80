#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

#include "app/EstadoCiclo.h"
#include "app/Metricas.h"
#include "capture/ObservadorCaptura.h"

class TCronometro;
class TRegistroLog;
class TRelogio;
class TSupervisor;

// The station's health as seen from afar: the counters the capture reports,
// the metrics file written after a cycle when something changed (at most
// once a second while a backlog drains) and at least every minute, and the
// service manager's readiness and keep-alive.
class TMonitorEstacao final : public TObservadorCaptura {
  public:
    struct TAmbiente {
        const TRelogio& Relogio;
        // Spaces the writes; a clock set back or forward does not.
        const TCronometro& Cronometro;
        TRegistroLog& Log;
        // Empty: no file.
        QString ArquivoMetricas;
        // Absent or inactive: no service manager to tell.
        TSupervisor* Supervisor = nullptr;
        // Concentrator code -> CodBico, asked for when a code shows that has
        // none yet (at most every ten minutes); may be empty.
        std::function<QHash<QString, QString>()> CodigosBicos;
    };
    static constexpr qint64 IntervaloMaximoMs = 60000;
    static constexpr qint64 IntervaloMinimoMs = 1000;
    static constexpr qint64 IntervaloCodigosMs = 600000;

    TMonitorEstacao(TAmbiente ambiente, QString versao);
    Q_DISABLE_COPY_MOVE(TMonitorEstacao)

    void DefineVersao(const QString& versao) { m_metricas.Versao = versao; }
    void PortaSerial(bool aberta) { m_metricas.PortaAberta = aberta; }
    // Start-up finished: the service manager hears READY and the file is
    // written a first time.
    void Pronto(const TEstadoCiclo& estado);
    void CicloConcluido(const TEstadoCiclo& estado);
    void Parando();

    // The concentrator answered a read.
    void Lido(bool abastecimento) override;
    void Gravado(const TAbastecimentoGravado& abastecimento) override;
    void Retido() override { ++m_metricas.Retidos; }
    void Descartado() override { ++m_metricas.Descartados; }
    void Lacuna() override { ++m_metricas.LacunasContinuidade; }
    void DivergenciaEncerrante() override { ++m_metricas.DivergenciasEncerrante; }

    const TMetricas& Metricas() const { return m_metricas; }

  private:
    void Atualiza(const TEstadoCiclo& estado);
    bool MudouAlemDoRelogio() const;
    void GravaSeMudou(bool sempre);

    TAmbiente m_ambiente;
    TMetricas m_metricas;
    std::optional<TMetricas> m_gravadas;
    std::optional<qint64> m_ultimaGravacaoMs;
    bool m_falhaReportada = false;
    bool m_recuperando = false;
    bool m_recuperouAntes = false;
    QHash<QString, QString> m_codBicos;
    std::optional<qint64> m_ultimaConsultaCodigosMs;
};
