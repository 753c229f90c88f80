/*
 * Builds and wires the whole program: dialogs, error report, window, core and screens. The
 * constructor creates the window first, then the core with an environment pointing at that window
 * and the dialogs, then hooks both reports to the core's log, and creates the screens last from
 * AmbienteTela. The destructor undoes this in reverse. It drops the screens, closes any open box,
 * detaches both logs and only then destroys the core. Window intents arrive through the private
 * TIntencoesOperador overrides.
 */
#include "app/Programa.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include "ui/IconeBandeja.h"

// The members start in declaration order, so m_dialogos is already set when m_relatorio
// dereferences it.
TPrograma::TPrograma(TConfiguracaoPrograma c)
    : m_dialogos(c.Dialogos ? c.Dialogos : &m_dialogosQt),
      m_relatorio(*m_dialogos, nullptr),
      m_pastaExportacao(std::move(c.PastaExportacao)) {
    // The window sees this object only through the operator-intents interface.
    TIntencoesOperador& intencoes = *this;
    // With no value given, the tray is used when TIconeBandeja reports one is available.
    m_janela = std::make_unique<TMenuPrin>(
        intencoes, m_relatorio,
        TMenuPrin::TConfiguracao{
            .UsaBandeja = c.UsaBandeja.value_or(TIconeBandeja::Disponivel()),
            .AvisoAberto = [this] { return m_dialogosQt.AvisoAberto() != nullptr; },
        });

    TAmbienteComunicador ambiente;
    ambiente.Dialogos = m_dialogos;
    ambiente.Relogio = c.Relogio ? c.Relogio : &m_relogioSistema;
    ambiente.Janela = m_janela.get();
    ambiente.DiretorioPrograma = c.DiretorioPrograma.isEmpty()
                                     ? QCoreApplication::applicationDirPath()
                                     : c.DiretorioPrograma;
    ambiente.DiretorioTrabalho =
        c.DiretorioTrabalho.isEmpty() ? QDir::currentPath() : c.DiretorioTrabalho;
    ambiente.FabricaConcentrador = std::move(c.FabricaConcentrador);
    ambiente.EsperaLigaBancoMs = c.EsperaLigaBancoMs;
    ambiente.Versao = c.Versao;
    ambiente.Supervisor = std::move(c.Supervisor);
    ambiente.Termino = c.Termino;
    // What escapes a polling cycle: a box that waits for nobody.
    ambiente.ReportaErro = [this](const QString& texto) {
        m_dialogos->Aviso(TTipoMensagem::Erro, texto);
    };
    // Created after the window, so ambiente.Janela already points at a live object.
    m_comunicador = std::make_unique<TComunicador>(std::move(ambiente));
    if (c.CapturaDoPrograma)
        m_comunicador->LigaCapturaDoPrograma();

    // The general report's second error of a burst goes to the error log,
    // and so does a cycle's box while another is up; that box keeps the
    // tray's alert on until someone has seen it.
    m_relatorio.DefineLog(&m_comunicador->Log());
    m_dialogosQt.DefineLog(&m_comunicador->Log());
    m_dialogosQt.DefinePai(m_janela.get());
    // A change of box schedules the tray refresh on the event loop rather than running it inside
    // the dialogs' own call. Because m_janela is the context object, Qt drops the call if the
    // window is gone.
    m_dialogosQt.DefineAoMudarAviso(
        [this] { QTimer::singleShot(0, m_janela.get(), [this] { m_janela->AtualizaBandeja(); }); });
    TRelatorioErro::DefineGeral(&m_relatorio);

    // Created last because AmbienteTela dereferences m_comunicador.
    m_telas = c.Telas ? std::move(c.Telas) : std::make_shared<TLancadorTelas>(AmbienteTela());
}

TPrograma::~TPrograma() {
    // Screens go first, because the environment they received holds references into the core and
    // window.
    m_telas.reset();
    // Its text goes to the error log while there is one.
    m_dialogosQt.FechaAviso();
    // Nothing reports to the core's log once it is gone.
    m_relatorio.DefineLog(nullptr);
    m_dialogosQt.DefineLog(nullptr);
    // The core is destroyed only after both logs that point into it are detached.
    m_comunicador.reset();
    // Clears the global report only if it is still this program's.
    if (TRelatorioErro::Geral() == &m_relatorio)
        TRelatorioErro::DefineGeral(nullptr);
}

void TPrograma::Inicia() {
    m_relatorio.Executa([this] { m_comunicador->FormCreate(); });
}

void TPrograma::DefineVersao(const QString& versao) {
    m_janela->DefineVersao(versao);
    m_comunicador->DefineVersao(versao);
}

// The lambdas capture the core by reference and stay valid only while m_comunicador lives.
TAmbienteTela TPrograma::AmbienteTela() {
    TComunicador& c = *m_comunicador;
    TAmbienteTela a;
    a.Conexao = &c.Estacao().CnVarmeno();
    a.Concentrador = [&c] { return c.Concentrador(); };
    a.Dialogos = &c.Dialogos();
    a.Relogio = &c.Relogio();
    a.ReportaErro = [this](const QString& texto) { m_relatorio.Reporta(texto); };
    a.Janela = m_janela.get();
    a.GravaLogErro = [&c](const QString& texto) { c.Log().GravaLogErro(texto); };
    a.DiretorioPrograma = c.DiretorioPrograma();
    a.PastaExportacao = m_pastaExportacao;
    a.AlteracoesPreco = &c.Avisos().AlteracoesPreco();
    a.ForaDoCiclo = [&c](std::function<void()> acao) { c.Ciclo().ForaDoCiclo(std::move(acao)); };
    return a;
}

void TPrograma::Executa(TAcao acao) {
    // The toolbar actions open screens, except AcertaRelogio, which goes straight to the core.
    switch (acao) {
        case TAcao::TirarEncerrantes:
            m_telas->AbreTirarEncerrantes();
            break;
        case TAcao::AlteraPreco:
            m_telas->AbreAlteraPreco();
            break;
        case TAcao::BloqueiaBico:
            m_telas->AbreBloqueiaBico();
            break;
        case TAcao::ConferenciaTurno:
            m_telas->AbreConferenciaTurno();
            break;
        case TAcao::AcertaRelogio:
            m_comunicador->SpeedButton2Click();
            break;
    }
}

bool TPrograma::CicloEmAndamento() const {
    return m_comunicador->Ciclo().CicloEmAndamento();
}

void TPrograma::ForaDoCiclo(std::function<void()> acao) {
    m_comunicador->Ciclo().ForaDoCiclo(std::move(acao));
}

void TPrograma::FechaTelas() {
    m_telas->FechaTelas();
}

void TPrograma::FormClose() {
    m_comunicador->FormClose();
}
