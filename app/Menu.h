#pragma once

#include <QMainWindow>
#include <functional>
#include <optional>

#include "app/EstadoCiclo.h"
#include "app/FimAplicacao.h"
#include "app/JanelaComunicador.h"
#include "ui/Ocupacao.h"

class QLabel;
class QPlainTextEdit;
class QStatusBar;
class QToolButton;
class TIconeBandeja;
class TRelatorioErro;

// What the operator asks of the program through the window, its toolbar and
// its tray; the program decides how each is done.
class TIntencoesOperador {
  public:
    enum class TAcao {
        TirarEncerrantes,
        AlteraPreco,
        BloqueiaBico,
        ConferenciaTurno,
        AcertaRelogio
    };

    virtual ~TIntencoesOperador() = default;
    // A toolbar button's action, done now: the window runs it one at a
    // time, never inside a polling cycle, its errors to the report.
    virtual void Executa(TAcao acao) = 0;
    // Whether a polling cycle runs, and `acao` run once it has ended (at
    // once when none does).
    virtual bool CicloEmAndamento() const = 0;
    virtual void ForaDoCiclo(std::function<void()> acao) = 0;
    // Asks every open screen to close, as its close box does; a screen in
    // the middle of an action closes once the action ends.
    virtual void FechaTelas() = 0;
    // The window closes for good (FormClose).
    virtual void FormClose() = 0;
};

// The main window: a view of the program. It shows the log views, the
// status bar and the tray's alerts it is told of, and hands the operator's
// clicks to the program as intents. Closing it ends the program.
class TMenuPrin final : public QMainWindow, public TJanelaComunicador {
    Q_OBJECT
  public:
    struct TConfiguracao {
        // Whether the window lives in the tray.
        bool UsaBandeja = false;
        // Whether one of the cycle's boxes is up, for the tray's alert; may
        // be empty.
        std::function<bool()> AvisoAberto;
    };

    TMenuPrin(TIntencoesOperador& intencoes, TRelatorioErro& relatorio, TConfiguracao configuracao);
    ~TMenuPrin() override;

    static QString TituloProjeto();

    void DefineVersao(const QString& versao) { m_versao = versao; }
    // At start the window stays in the tray; without a tray host it is an
    // ordinary minimised window.
    void MostraInicial();
    // The event loop, honouring an end request made during start-up.
    int Executa();

    TIconeBandeja& CoolTrayIcon1() { return *m_icone; }
    bool UsaBandeja() const { return m_usaBandeja; }
    bool FimPedido() const { return m_fim.Pedido(); }

    void RestoreMainWindow() override;
    void HideMainWindow() override;
    // The right button on the tray icon brings the program forward before
    // its menu shows.
    void AplicacaoEmPrimeiroPlano();
    // The tray's alerts again, as last told, now that a box of the cycle
    // came or went.
    void AtualizaBandeja();

    void FormShow();
    bool FormCloseQuery() { return true; }

    void Sair1Click();
    void Abrir1Click();
    void CoolTrayIcon1DblClick();
    void SpEncerrantesClick();
    void SpAlteraPrecoClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpConferenciaClick();
    void VisualizaLogChange();

    // Most recent lines the log view keeps.
    static constexpr int MaximoLinhasLog = 10000;

    QWidget* Panel1 = nullptr;
    QToolButton* SpEncerrantes = nullptr;
    QToolButton* SpAlteraPreco = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpConferencia = nullptr;
    QPlainTextEdit* CabecalhoLog = nullptr;
    QPlainTextEdit* VisualizaLog = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* Painel0 = nullptr;
    QLabel* Painel1 = nullptr;

    // TJanelaComunicador
    void MostraCabecalho(const QStringList& linhas) override;
    void LimpaLog() override;
    void CarregaLog(const QStringList& linhas) override;
    void AcrescentaLinhaLog(const QString& linha) override;
    void MostraStatus(const QString& texto) override;
    void PedeFechamento() override;
    void FechaJanela() override;
    void PedeFimAplicacao(int codigo) override;
    void AguardaBanco(bool aguardando) override;
    void MostraSituacao(const TEstadoCiclo& estado) override;

  protected:
    void showEvent(QShowEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;
    void changeEvent(QEvent* evento) override;

  private:
    void MontaTela();
    // A toolbar button's action: one at a time, its errors to the report.
    // A click never arrives inside a polling cycle (its event steps keep user
    // input waiting); one asked for from there all the same (a tray's
    // message, a signal) waits for the cycle's end: a screen's own loop never
    // runs inside a cycle, which would hold polling until it closed.
    void ExecutaAcao(TIntencoesOperador::TAcao acao);

    TIntencoesOperador& m_intencoes;
    TRelatorioErro& m_relatorio;
    std::function<bool()> m_avisoAberto;
    TFimAplicacao m_fim;
    TOcupacao m_ocupacao;
    bool m_usaBandeja;
    bool m_fechada = false;
    QString m_versao;
    TSituacaoEstacao m_situacao;
    // The tray's hint before start-up began to wait for the database.
    std::optional<QString> m_hintAntesDaEspera;
    TIconeBandeja* m_icone = nullptr;
};
