#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "app/Comunicador.h"
#include "app/LancadorTelas.h"
#include "app/Menu.h"
#include "app/Supervisor.h"
#include "ui/DialogosQt.h"
#include "ui/RelatorioErro.h"

class TConcentrador;
class TDialogos;
class TRelogio;

// What the program entry and the tests hand the program; every empty member
// takes the program's own default.
struct TConfiguracaoPrograma {
    TDialogos* Dialogos = nullptr;      // message boxes over Qt
    const TRelogio* Relogio = nullptr;  // the computer's clock
    QString DiretorioPrograma;          // the running program's directory
    QString DiretorioTrabalho;          // the process's current directory
    std::function<std::unique_ptr<TConcentrador>()> FabricaConcentrador;  // TCompanyTec
    int EsperaLigaBancoMs = 7000;
    // The journal's capture and the status publishing in the cycle; without
    // them the cycle reads nothing until it is given a capture of its own.
    bool CapturaDoPrograma = true;
    // The screens behind the toolbar; by default the program's own.
    std::shared_ptr<TTelasOperador> Telas;
    // Where the reconciliation's exports go; empty, the folder
    // "Conferencias" in the user's documents.
    QString PastaExportacao;
    // Whether the window lives in the tray; by default, whether the desktop
    // has a tray host.
    std::optional<bool> UsaBandeja;
    // The program's version for its metrics file from the first write on.
    QString Versao;
    // The service manager; by default what the environment says.
    std::optional<TSupervisor::TAmbiente> Supervisor;
    // Set when the program is asked to end (SIGTERM); start-up looks at it.
    const std::atomic<bool>* Termino = nullptr;
};

// The program assembled: the dialogs and the general error report, the
// window, the core (station, cycle, monitor, supervisor, log) and the
// screens, wired once here. The window's intents come here and are done by
// the screens or the core.
class TPrograma final : private TIntencoesOperador {
  public:
    explicit TPrograma(TConfiguracaoPrograma configuracao);
    ~TPrograma() override;
    Q_DISABLE_COPY_MOVE(TPrograma)

    // The start-up sequence (FormCreate), its errors to the report.
    void Inicia();
    void DefineVersao(const QString& versao);
    // The window as the program starts (in the tray), and the event loop.
    void MostraInicial() { m_janela->MostraInicial(); }
    int Executa() { return m_janela->Executa(); }

    TMenuPrin& Janela() { return *m_janela; }
    TComunicador& Comunicador() { return *m_comunicador; }
    TTelasOperador& Telas() { return *m_telas; }
    TRelatorioErro& Relatorio() { return m_relatorio; }
    // What the program's screens get.
    TAmbienteTela AmbienteTela();

  private:
    // TIntencoesOperador
    void Executa(TAcao acao) override;
    bool CicloEmAndamento() const override;
    void ForaDoCiclo(std::function<void()> acao) override;
    void FechaTelas() override;
    void FormClose() override;

    TDialogosQt m_dialogosQt;
    TDialogos* m_dialogos;
    TRelogioSistema m_relogioSistema;
    TRelatorioErro m_relatorio;
    QString m_pastaExportacao;
    std::unique_ptr<TMenuPrin> m_janela;
    std::unique_ptr<TComunicador> m_comunicador;
    std::shared_ptr<TTelasOperador> m_telas;
};
