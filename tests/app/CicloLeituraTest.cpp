#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <functional>

#include "DialogosRoteiro.h"
#include "Posto.h"
#include "data/Conexao.h"
#include "data/Transacao.h"
#include "ui/RelatorioErro.h"

namespace {

class Ciclo : public ::testing::Test {
  protected:
    void Inicia(const QString& visualiza = QStringLiteral("S")) {
        TParaPosto p;
        p.VisualizaStatus = visualiza;
        TComunicador& c = posto.Inicia(p);
        ASSERT_TRUE(posto.Dialogos.Caixas.empty());
        ASSERT_TRUE(c.Ciclo().LeConcentrador().isActive());
        auto captura = std::make_unique<TCapturaFalsa>();
        Captura = captura.get();
        c.Ciclo().DefineCaptura(std::move(captura));
        auto publicacao = std::make_unique<TPublicacaoFalsa>();
        Publicacao = publicacao.get();
        c.Ciclo().DefinePublicacaoStatus(std::move(publicacao));
    }
    TComunicador& C() { return *posto.Comunicador; }

    // Set when the cycle's event step has run.
    bool PostaMarcaDeEventos() {
        m_eventos = false;
        // Dropped with the fixture when the event step never comes.
        QTimer::singleShot(0, &m_contexto, [this] { m_eventos = true; });
        return true;
    }
    bool EventosRodaram() const { return m_eventos; }

    TPosto posto;
    TCapturaFalsa* Captura = nullptr;
    TPublicacaoFalsa* Publicacao = nullptr;

  private:
    bool m_eventos = false;
    QObject m_contexto;
};

TEST_F(Ciclo, QuatorzeCiclosTrazemAAnimacaoDeVolta) {
    Inicia();
    const QString base = QStringLiteral(" Procurando Abastecimentos");
    ASSERT_EQ(C().Ciclo().TextoStatus(), base);
    for (int k = 1; k <= 14; ++k) {
        C().Ciclo().LeConcentradorTimer();
        const QString esperado = base + QString(k % 14, u'.');
        ASSERT_EQ(C().Ciclo().TextoStatus(), esperado) << "ciclo " << k;
        ASSERT_EQ(posto.Janela.Status, esperado) << "ciclo " << k;
    }
}

TEST_F(Ciclo, UmCicloLeUmRegistroEntregaPublicaDeixaEventosRodarERelignaOTimer) {
    Inicia();
    PostaMarcaDeEventos();
    C().Ciclo().LeConcentradorTimer();
    EXPECT_EQ(posto.Concentrador->Leituras, 1);
    EXPECT_EQ(posto.Concentrador->LeiturasFid, 0);
    EXPECT_EQ(Captura->Padrao, 1);
    EXPECT_TRUE(Captura->Presente);
    EXPECT_EQ(Publicacao->Passes, 1);
    EXPECT_TRUE(EventosRodaram());
    EXPECT_TRUE(C().Ciclo().LeConcentrador().isActive());
    EXPECT_FALSE(C().Ciclo().CicloEmAndamento());
}

// Looks at the timer while the fueling is stored.
class TCapturaOlhaTimer final : public TCaptura {
  public:
    explicit TCapturaOlhaTimer(const QTimer& timer) : m_timer(timer) {}
    void ProcessaAbastecimento(const TAbastecimento&) override {
        ++Processados;
        AtivoDurante = AtivoDurante || m_timer.isActive();
    }
    void ProcessaAbastecimentoFID(const TAbastecimentoFid&) override {}
    int Processados = 0;
    bool AtivoDurante = false;

  private:
    const QTimer& m_timer;
};

// Off while the cycle works and started again at its end: the next cycle
// counts 1000 ms from the end of this one, however long the storing took.
TEST_F(Ciclo, OProximoCicloContaDoFimDoAnterior) {
    Inicia();
    ASSERT_TRUE(C().Ciclo().LeConcentrador().isActive());
    auto captura = std::make_unique<TCapturaOlhaTimer>(C().Ciclo().LeConcentrador());
    TCapturaOlhaTimer* olha = captura.get();
    C().Ciclo().DefineCaptura(std::move(captura));
    C().Ciclo().LeConcentradorTimer();
    EXPECT_EQ(olha->Processados, 1);
    EXPECT_FALSE(olha->AtivoDurante);
    EXPECT_TRUE(C().Ciclo().LeConcentrador().isActive());
    EXPECT_TRUE(C().Ciclo().LeConcentrador().isSingleShot());
}

TEST_F(Ciclo, ComFidLeAFormaFid) {
    Inicia();
    C().Estacao().DefineUsaFid(true);
    C().Ciclo().LeConcentradorTimer();
    EXPECT_EQ(posto.Concentrador->LeiturasFid, 1);
    EXPECT_EQ(posto.Concentrador->Leituras, 0);
    EXPECT_EQ(Captura->Fid, 1);
    EXPECT_EQ(Captura->Padrao, 0);
}

TEST_F(Ciclo, ErroDeLeituraDaUmaLinhaDeLogEOProximoCicloRoda) {
    Inicia();
    posto.Concentrador->FalhaLeitura = QStringLiteral("Falha na porta\rserial");
    PostaMarcaDeEventos();
    C().Ciclo().LeConcentradorTimer();
    EXPECT_EQ(posto.ErrosLog(),
              QStringList{TPosto::Carimbo() +
                          QStringLiteral("Erro ao ler abastecimento: Falha na porta\rserial")});
    EXPECT_EQ(Captura->Padrao, 0);
    // Publishing and the event step still run.
    EXPECT_EQ(Publicacao->Passes, 1);
    EXPECT_TRUE(EventosRodaram());
    EXPECT_TRUE(C().Ciclo().LeConcentrador().isActive());
    EXPECT_TRUE(posto.Relatados.isEmpty());

    posto.Concentrador->FalhaLeitura.reset();
    C().Ciclo().LeConcentradorTimer();
    EXPECT_EQ(posto.Concentrador->Leituras, 2);
    EXPECT_EQ(Captura->Padrao, 1);
    EXPECT_EQ(posto.ErrosLog().size(), 1);
}

TEST_F(Ciclo, ErroDaPublicacaoSaiDoCicloComOTimerLigadoEVaiAoRelatorio) {
    Inicia();
    Publicacao->Falha = QStringLiteral("Erro ao atualizar o status");
    PostaMarcaDeEventos();
    EXPECT_THROW(C().Ciclo().LeConcentradorTimer(), EErro);
    EXPECT_TRUE(C().Ciclo().LeConcentrador().isActive());
    EXPECT_FALSE(EventosRodaram());
    EXPECT_FALSE(C().Ciclo().CicloEmAndamento());

    // The timer's expiry hands it to the general report. The fake hands a
    // fueling over at every read, so the next cycle comes at once and its
    // status pass waits for the second to pass.
    posto.Cronometro.Avanca(1000);
    C().Ciclo().DisparoLeConcentrador();
    EXPECT_EQ(posto.Relatados, QStringList{QStringLiteral("Erro ao atualizar o status")});
    EXPECT_TRUE(C().Ciclo().LeConcentrador().isActive());
}

TEST_F(Ciclo, StatusSoPublicadoComSExatoDoParaPostoComoAberto) {
    TPosto outro;
    for (const QString& valor : {QStringLiteral("N"), QStringLiteral("s")}) {
        outro.Reinicia();
        TParaPosto p;
        p.VisualizaStatus = valor;
        TComunicador& c = outro.Inicia(p);
        auto publicacao = std::make_unique<TPublicacaoFalsa>();
        TPublicacaoFalsa* pub = publicacao.get();
        c.Ciclo().DefinePublicacaoStatus(std::move(publicacao));
        c.Ciclo().LeConcentradorTimer();
        c.Ciclo().LeConcentradorTimer();
        EXPECT_EQ(pub->Passes, 0) << valor.toStdString();
    }

    // A change in the database after start-up does not count until reopened.
    Inicia(QStringLiteral("S"));
    ExecutaSql(posto.Banco,
               QStringLiteral("UPDATE ParaPosto SET visualizastatusbomba = 'N'; COMMIT;"));
    C().Ciclo().LeConcentradorTimer();
    EXPECT_EQ(Publicacao->Passes, 1);
}

TEST_F(Ciclo, UnidadeDeTrabalhoDeTelaAbertaDeixaOAbastecimentoNoConcentrador) {
    Inicia();
    auto tela = std::make_unique<TTransacao>(C().Estacao().CnVarmeno(), TDonoTransacao::Tela);
    C().Ciclo().LeConcentradorTimer();
    EXPECT_EQ(posto.Concentrador->Leituras, 0);
    EXPECT_EQ(Publicacao->Passes, 0);
    EXPECT_EQ(C().Ciclo().TextoStatus(), QStringLiteral(" Procurando Abastecimentos."));
    EXPECT_TRUE(C().Ciclo().LeConcentrador().isActive());
    // The screen's unit of work is neither committed nor undone.
    EXPECT_TRUE(C().Estacao().CnVarmeno().InTransaction());
    tela.reset();

    C().Ciclo().LeConcentradorTimer();
    EXPECT_EQ(posto.Concentrador->Leituras, 1);
    EXPECT_EQ(Publicacao->Passes, 1);
}

TEST_F(Ciclo, TransacaoSemDonoNaoSeguraOCiclo) {
    Inicia();
    // Left open by nobody's unit of work: the cycle undoes it and goes on.
    IniciaTransacao(C().Estacao().CnVarmeno());
    C().Ciclo().LeConcentradorTimer();
    EXPECT_EQ(posto.Concentrador->Leituras, 1);
    EXPECT_EQ(Publicacao->Passes, 1);
    EXPECT_FALSE(C().Estacao().CnVarmeno().InTransaction());
}

TEST_F(Ciclo, SemDecodificadorNaoTiraNadaDoConcentrador) {
    Inicia();
    C().Ciclo().DefineCaptura(nullptr);
    C().Ciclo().LeConcentradorTimer();
    EXPECT_EQ(posto.Concentrador->Leituras, 0);
}

TEST_F(Ciclo, FechamentoPedidoDentroDoCicloEsperaOFimDoCiclo) {
    Inicia();
    int fechamentos = 0;
    bool cicloNoFechamento = true;
    const auto fecha = [&] {
        ++fechamentos;
        cicloNoFechamento = C().Ciclo().CicloEmAndamento();
    };
    // A close asked for from the cycle's event step, as a signal would.
    QTimer::singleShot(0, [&] { C().Ciclo().ForaDoCiclo(fecha); });
    C().Ciclo().LeConcentradorTimer();
    EXPECT_EQ(fechamentos, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(fechamentos, 1);
    EXPECT_FALSE(cicloNoFechamento);

    C().Ciclo().ForaDoCiclo(fecha);
    EXPECT_EQ(fechamentos, 2);
}

// A backlog restarts the cycle at once. What was asked for inside a cycle
// (an action that checks again whether a cycle runs, as the toolbar's
// does) still runs before the next cycle starts, once, and finds none.
TEST_F(Ciclo, PedidoDentroDoCicloRodaAntesDoProximoMesmoComFila) {
    Inicia();
    int leiturasNaAcao = -1;
    int adiamentos = 0;
    std::function<void()> acao = [&] {
        if (C().Ciclo().CicloEmAndamento()) {
            ++adiamentos;
            C().Ciclo().ForaDoCiclo(acao);
            return;
        }
        leiturasNaAcao = posto.Concentrador->Leituras;
    };
    posto.Concentrador->AoLer = [&] {
        if (posto.Concentrador->Leituras == 1)
            C().Ciclo().ForaDoCiclo(acao);
    };
    // Cycles from the timer, as the program runs them: every read returns a
    // fueling, so each cycle restarts the next one at once.
    for (int i = 0; i < 200 && posto.Concentrador->Leituras < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ASSERT_GE(posto.Concentrador->Leituras, 2);
    EXPECT_TRUE(C().Ciclo().Recuperando());
    EXPECT_EQ(leiturasNaAcao, 1) << "the action ran after the first cycle, before the second";
    EXPECT_EQ(adiamentos, 0);
}

}  // namespace
