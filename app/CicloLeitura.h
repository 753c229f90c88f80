#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "app/EstadoCiclo.h"
#include "app/JanelaComunicador.h"
#include "base/Adiamento.h"

class TAvisosCaptura;
class TCaptura;
class TConcentrador;
class TCronometro;
class TEstacao;
class TPublicacaoStatus;
class TRegistroLog;
class TSaudeBanco;

// What the polling cycle works with; everything outlives it.
struct TAmbienteCiclo {
    TEstacao& Estacao;
    TSaudeBanco& Saude;
    TJanelaComunicador& Janela;
    TRegistroLog& Log;
    // The driver, empty until start-up has created it.
    const std::unique_ptr<TConcentrador>& Concentrador;
    // Lets pending events run; a person's input must wait (PassoEventosDoCiclo).
    std::function<void()> ProcessaEventos;
    // The general error report for what escapes the cycle; when empty, the
    // error log.
    std::function<void(const QString&)> ReportaErro;
    // What the checks on the stored fuelings found; may be null.
    const TAvisosCaptura* Avisos = nullptr;
    // Told the station's state when a cycle has ended, whatever it did, as
    // the window is; may be empty.
    std::function<void(const TEstadoCiclo&)> CicloConcluido;
    // Spaces the status passes while a backlog drains; may be empty (a
    // pass at every cycle).
    const TCronometro* Cronometro = nullptr;
};

// The polling cycle: the timer LeConcentrador, one fueling read and handed
// to the capture per cycle, the status publishing and the status-bar
// animation. The cycle never overlaps itself: the timer is off while it
// runs and counts again from its end.
//
// A backlog (fuelings kept in the concentrator over a weekend with the
// computer off) drains at the pace of storing, not one a second: while
// reads return fuelings the next cycle comes as soon as events have run,
// and the status pass still runs at most once a second. The first empty
// read brings the one-second pace back.
class TCicloLeitura final : public QObject {
    Q_OBJECT
  public:
    explicit TCicloLeitura(TAmbienteCiclo ambiente, QObject* dono = nullptr);
    ~TCicloLeitura() override;

    static constexpr int IntervaloMs = 1000;

    static QString TextoStatusInicial();
    static QString TextoStatusBancoInacessivel();

    // Start-up step 11; Desliga stops polling for good (tests and screens
    // that want no cycle of their own).
    void Liga();
    void Desliga();
    const QTimer& LeConcentrador() const { return m_leConcentrador; }

    // One polling cycle. An error of the status publishing leaves it (the
    // timer is on again by then); DisparoLeConcentrador reports it.
    void LeConcentradorTimer();
    // What the timer's expiry runs: one cycle, with whatever escapes it sent
    // to the general error report.
    void DisparoLeConcentrador();
    void AnimaStatus();
    const QString& TextoStatus() const { return m_textoStatus; }

    // Runs `acao` now, or right after the cycle in progress when called from
    // inside one (before the next cycle starts), so a close never cuts a
    // cycle.
    void ForaDoCiclo(std::function<void()> acao) { m_ciclo.QuandoLivre(std::move(acao)); }
    bool CicloEmAndamento() const { return m_ciclo.EmAndamento(); }
    // The last read returned a fueling: the next cycle comes at once.
    bool Recuperando() const { return m_recuperando; }

    // What the cycle hands records and status passes to; without them the
    // cycle leaves the fuelings waiting in the concentrator.
    void DefineCaptura(std::unique_ptr<TCaptura> captura);
    void DefinePublicacaoStatus(std::unique_ptr<TPublicacaoStatus> publicacao);
    TCaptura* Captura() const { return m_captura.get(); }
    const TPublicacaoStatus* Publicacao() const { return m_publicacao.get(); }

    // The station as it stands; what the window and the metrics are told
    // after every cycle.
    TEstadoCiclo Estado() const;

  private:
    // Tells the window and CicloConcluido; a failure to find out is no
    // reason to stop a cycle.
    void Publica() noexcept;
    // Whether the database answers; panel 0 says so when it does not.
    bool BancoAcessivel();
    // True when the concentrator handed a fueling over.
    bool LeUmRegistro(TConcentrador& concentrador);
    bool HoraDaPassagemStatus() const;
    void ProcessaEventos();

    TAmbienteCiclo m_ambiente;
    QTimer m_leConcentrador;
    std::unique_ptr<TCaptura> m_captura;
    std::unique_ptr<TPublicacaoStatus> m_publicacao;
    QString m_textoStatus;
    TAdiamento m_ciclo;
    bool m_recuperando = false;  // the last read returned a fueling
    bool m_desligado = false;    // Desliga: no cycle until Liga
    std::optional<qint64> m_ultimaPassagemMs;
};
