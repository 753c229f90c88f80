// The polling cycle with the journal-backed capture over a real embedded
// station database: the database going away and coming back, a fueling
// that keeps failing holding the next ones in the concentrator, and what a
// previous run left stored before anything new is read.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <deque>
#include <functional>
#include <memory>

#include "AmbienteSimulador.h"
#include "AnalisaMetricas.h"
#include "EstacaoTeste.h"
#include "Posto.h"
#include "RelogioFixo.h"
#include "Tmpfs.h"
#include "capture/CapturaComDiario.h"
#include "capture/RegistrosRetidos.h"
#include "concentrator/ClassCompanyTec.h"
#include "data/Conexao.h"
#include "data/DataSet.h"
#include "data/Transacao.h"

namespace {

TAbastecimento Registro(int id) {
    TCampos c;
    c.Registro = id;
    c.Hora = QStringLiteral("10:%1").arg(id, 2, 10, QLatin1Char('0')).toStdString();
    // One litre each: the totalizers follow one another.
    c.Litros = 1;
    c.Encerrante = 1000 + id;
    return RegistroPadrao(c);
}

class CicloComDiario : public ::testing::Test {
  protected:
    void SetUp() override {
        ExecutaSql(posto.Banco,
                   QStringLiteral("INSERT INTO Produto VALUES ('001', 'GASOLINA COMUM');"
                                  "INSERT INTO Tanques VALUES ('01', '001');"
                                  "INSERT INTO Bombas (CodBico, Descricao, CodTanque, "
                                  "CodConcentrador) VALUES ('01', 'BICO 01', '01', '031');"
                                  "COMMIT;"));
    }

    TComunicador& Inicia(int abastecimentos) {
        TParaPosto p;
        p.VisualizaStatus = QStringLiteral("S");
        posto.Prepara(p);
        if (!SqlAntesDeIniciar.isEmpty())
            ExecutaSql(posto.Banco, SqlAntesDeIniciar);
        if (FabricaPropria)
            posto.Fabrica = FabricaPropria;
        else
            posto.Fabrica = [this, abastecimentos]() -> std::unique_ptr<TConcentrador> {
                auto c = std::make_unique<TConcentradorFalso>();
                c->Fila.emplace();
                for (int id = 1; id <= abastecimentos; ++id)
                    c->Fila->push_back(Registro(id));
                Concentrador = c.get();
                return c;
            };
        TComunicador& c = posto.Cria();
        auto ambiente = c.AmbienteCaptura();
        ambiente.ProcessaEventos = [] {};
        c.Ciclo().DefineCaptura(std::make_unique<TCapturaComDiario>(
            std::move(ambiente), c.DiretorioPrograma(), c.Relogio()));
        auto publicacao = std::make_unique<TPublicacaoFalsa>();
        Publicacao = publicacao.get();
        c.Ciclo().DefinePublicacaoStatus(std::move(publicacao));
        c.FormCreate();
        EXPECT_TRUE(posto.Dialogos.Caixas.empty());
        return c;
    }

    int Linhas(const QString& filtro = QStringLiteral("1 = 1")) {
        return ValorSql(posto.Banco, QStringLiteral("Select Count(*) From MvAbast Where ") + filtro)
            .toInt();
    }

    // Kills every attachment of the program to its database.
    void Mata() {
        TConexao outra;
        ConfiguraConexaoTeste(outra, posto.Banco);
        outra.Open();
        TQuery q;
        q.SetConnection(&outra);
        q.SetSQL(QStringLiteral(
            "Delete From Mon$Attachments Where Mon$Attachment_Id <> Current_Connection"));
        q.ExecSQL();
    }
    // The attachment killed and the database file gone: the database is out
    // of reach until Volta.
    void Derruba() {
        Mata();
        ASSERT_TRUE(QFile::rename(posto.Banco, posto.Banco + QStringLiteral(".fora")));
        // The engine lets the database go only once the killed attachment
        // is purged, on a thread of its own; until then an attach by the old
        // path still joins the open database. The outage starts when a new
        // attach fails.
        QDeadlineTimer prazo(10000);
        for (;;) {
            TConexao sonda;
            ConfiguraConexaoTeste(sonda, posto.Banco);
            try {
                sonda.Open();
            } catch (const std::exception&) {
                break;
            }
            sonda.Close();
            ASSERT_FALSE(prazo.hasExpired()) << "the database stays open in the engine";
            QThread::msleep(20);
        }
    }
    void Volta() { ASSERT_TRUE(QFile::rename(posto.Banco + QStringLiteral(".fora"), posto.Banco)); }

    TPosto posto;
    // Changes the station's database before the program starts.
    QString SqlAntesDeIniciar;
    // A concentrator of the test's own instead of the queue.
    std::function<std::unique_ptr<TConcentrador>()> FabricaPropria;
    TConcentradorFalso* Concentrador = nullptr;
    TPublicacaoFalsa* Publicacao = nullptr;
};

// The library hands over a record with every byte 0xFF, then a good fueling.
// Its litres are not a number: neither an empty record to drop nor a fueling
// to store. It is kept whole with its reason, one box and one error-log line
// say so, and the good one is stored on the next cycle.
TEST_F(CicloComDiario, RegistroTodoFFFicaGuardadoEOSeguinteEGravado) {
    TAmbienteSimulador sim;
    sim.Simconc({QStringLiteral("abastece"), QStringLiteral("031"), QStringLiteral("1"),
                 QStringLiteral("1"), QStringLiteral("--bytes"), QStringLiteral("FF")});
    // Dated by the station's fixed clock: a concentrator clock two years
    // ahead would be an error-log line of its own.
    sim.Simconc({QStringLiteral("abastece"), QStringLiteral("031"), QStringLiteral("10"),
                 QStringLiteral("5.899"), QStringLiteral("--data"), QStringLiteral("25/12/2024"),
                 QStringLiteral("--hora"), QStringLiteral("14:34:00")});
    FabricaPropria = [] {
        return std::make_unique<TCompanyTec>(TAmbienteSimulador::DiretorioPrograma());
    };
    TComunicador& c = Inicia(0);
    c.Ciclo().LeConcentradorTimer();
    c.Ciclo().LeConcentradorTimer();

    EXPECT_EQ(Linhas(QStringLiteral("Litragem = 10")), 1);
    EXPECT_EQ(Linhas(), 1);
    EXPECT_EQ(sim.Simconc({QStringLiteral("pendentes")}).trimmed(), QByteArray("0"));
    const std::vector<TRegistroRetido> retidos =
        LeRegistrosRetidos(posto.Programa() + TDiarioAbastecimentos::NomeArquivoRetidos());
    ASSERT_EQ(retidos.size(), 1u);
    EXPECT_EQ(retidos[0].Bytes, QByteArray(int(TAbastecimento::Tamanho), '\xFF'));
    EXPECT_TRUE(retidos[0].Defeito.isEmpty()) << retidos[0].Defeito.toStdString();
    ASSERT_EQ(posto.Dialogos.Caixas.size(), 1u);
    EXPECT_EQ(posto.Dialogos.Caixas[0].Tipo, TTipoMensagem::Erro);
    const QStringList erros = posto.ErrosLog();
    ASSERT_EQ(erros.size(), 1) << erros.join(u'\n').toStdString();
    EXPECT_TRUE(erros[0].startsWith(TPosto::Carimbo() + QStringLiteral("Abastecimento guardado em "
                                                                       "AbastecimentosRetidos: ")))
        << erros[0].toStdString();
    EXPECT_TRUE(c.Ciclo().LeConcentrador().isActive());
}

// Columns left NULL by whoever edited the row read as empty text: no status
// pass, the product's description, and the sequence counting from zero.
TEST_F(CicloComDiario, ParaPostoComColunasNulasAindaGravaCadaAbastecimento) {
    SqlAntesDeIniciar = QStringLiteral(
        "UPDATE ParaPosto SET SequenciaAbast = NULL, AcertaDataConc = NULL, "
        "ImpreDescBico = NULL, CorrigeLitragem = NULL, visualizastatusbomba = NULL; COMMIT;");
    TComunicador& c = Inicia(2);
    c.Ciclo().LeConcentradorTimer();
    c.Ciclo().LeConcentradorTimer();
    EXPECT_EQ(Linhas(QStringLiteral("Sequencia = 0 And Combustivel = 'GASOLINA COMUM'")), 2);
    EXPECT_EQ(Publicacao->Passes, 0);
    EXPECT_TRUE(posto.Dialogos.Caixas.empty());
    EXPECT_TRUE(posto.Relatados.isEmpty());
    EXPECT_TRUE(posto.ErrosLog().isEmpty()) << posto.ErrosLog().join(u'\n').toStdString();
}

TEST_F(CicloComDiario, BancoForaNadaSeLeNemPublicaEUmaLinhaMarcaCadaPonta) {
    TComunicador& c = Inicia(3);
    c.Ciclo().LeConcentradorTimer();
    ASSERT_EQ(Concentrador->Leituras, 1);
    ASSERT_EQ(Linhas(), 1);

    Derruba();
    for (int ciclo = 0; ciclo < 3; ++ciclo) {
        SCOPED_TRACE(ciclo);
        c.Ciclo().LeConcentradorTimer();
        EXPECT_EQ(Concentrador->Leituras, 1) << "the fuelings wait in the concentrator";
        EXPECT_EQ(Publicacao->Passes, 1);
        EXPECT_EQ(c.Ciclo().TextoStatus(), QStringLiteral(" Banco de dados inacessível"));
        EXPECT_EQ(posto.Janela.Status, c.Ciclo().TextoStatus());
        EXPECT_TRUE(c.Ciclo().LeConcentrador().isActive());
    }
    const QStringList erros = posto.ErrosLog();
    ASSERT_EQ(erros.size(), 1) << erros.join(u'\n').toStdString();
    EXPECT_TRUE(erros[0].startsWith(TPosto::Carimbo() +
                                    QStringLiteral("Conexão com o banco de dados perdida: ")))
        << erros[0].toStdString();
    EXPECT_GT(erros[0].size(),
              (TPosto::Carimbo() + QStringLiteral("Conexão com o banco de dados perdida: ")).size())
        << "the database's reason follows";

    Volta();
    c.Ciclo().LeConcentradorTimer();
    EXPECT_EQ(
        posto.ErrosLog(),
        (QStringList{erros[0], TPosto::Carimbo() +
                                   QStringLiteral("Conexão com o banco de dados restabelecida")}));
    EXPECT_EQ(c.Ciclo().TextoStatus(), TCicloLeitura::TextoStatusInicial() + QStringLiteral("."));
    EXPECT_EQ(Concentrador->Leituras, 2);
    EXPECT_EQ(Publicacao->Passes, 2);
    c.Ciclo().LeConcentradorTimer();
    EXPECT_EQ(Linhas(), 3);
    EXPECT_TRUE(posto.Dialogos.Caixas.empty());
    EXPECT_TRUE(posto.Relatados.isEmpty());
    EXPECT_EQ(posto.ErrosLog().size(), 2);
}

TEST_F(CicloComDiario, LigacaoQueCaiNoMeioVoltaCaladaEOAbastecimentoEGravadoUmaVez) {
    TComunicador& c = Inicia(2);
    // The link goes as the record is handed over: storing fails on it.
    Concentrador->AoLer = [this] {
        Mata();
        Concentrador->AoLer = nullptr;
    };
    c.Ciclo().LeConcentradorTimer();
    EXPECT_EQ(Concentrador->Leituras, 1);
    EXPECT_FALSE(c.Estacao().CnVarmeno().Connected());
    EXPECT_EQ(Publicacao->Passes, 0) << "no status pass over a lost link";
    EXPECT_EQ(Linhas(), 0);

    // Back at once: no outage to tell, the pending one first, then the next.
    c.Ciclo().LeConcentradorTimer();
    EXPECT_EQ(Linhas(), 2);
    EXPECT_EQ(Linhas(QStringLiteral("Id = 1")), 1);
    EXPECT_EQ(Concentrador->Leituras, 2);
    EXPECT_EQ(Publicacao->Passes, 1);
    EXPECT_TRUE(posto.ErrosLog().isEmpty()) << posto.ErrosLog().join(u'\n').toStdString();
    EXPECT_TRUE(posto.Dialogos.Caixas.empty());
    EXPECT_TRUE(posto.Relatados.isEmpty());
}

// A day's activity log the program cannot use (a folder at its name): the
// fueling waits in the journal without counting attempts, the next ones in
// the concentrator; one line names the file, no box (nobody may be there);
// everything is stored once the file is mended.
TEST_F(CicloComDiario, LogDoDiaInutilizavelSeguraOsProximosNoConcentradorSemCaixa) {
    TComunicador& c = Inicia(3);
    const QString logDoDia = posto.Programa() + QStringLiteral("LogFluvio25122024");
    ASSERT_TRUE(QDir().mkpath(logDoDia));
    for (int ciclo = 0; ciclo < 12; ++ciclo)
        c.Ciclo().LeConcentradorTimer();
    EXPECT_EQ(Concentrador->Leituras, 1) << "nothing new is read while one is pending";
    EXPECT_EQ(Linhas(), 0);
    EXPECT_TRUE(posto.Dialogos.Caixas.empty());
    EXPECT_EQ(posto.Janela.Restauracoes, 0);
    EXPECT_EQ(posto.ErrosLog(),
              QStringList{
                  posto.Carimbo() +
                  QStringLiteral("Não é possível usar o arquivo LogFluvio25122024: é uma pasta")});

    ASSERT_TRUE(QDir(logDoDia).removeRecursively());
    for (int ciclo = 0; ciclo < 4; ++ciclo)
        c.Ciclo().LeConcentradorTimer();
    EXPECT_EQ(Linhas(), 3);
    EXPECT_EQ(Linhas(QStringLiteral("Id = 2")), 1);
    EXPECT_TRUE(posto.Dialogos.Caixas.empty());
    EXPECT_EQ(QFileInfo(posto.Programa() + TDiarioAbastecimentos::NomeArquivoRetidos()).size(), 0)
        << "ten attempts never counted against it";
}

// A column of MvAbast dropped while the program runs (the station's own
// software changing its database): the fueling that meets it waits in the
// journal and the next ones in the concentrator, with one box and one line,
// until the column is back.
TEST_F(CicloComDiario, ColunaDoMvAbastQueSomeComOProgramaRodandoSeguraOAbastecimentoNoDiario) {
    TComunicador& c = Inicia(3);
    c.Ciclo().LeConcentradorTimer();
    ASSERT_EQ(Linhas(), 1);
    ExecutaSql(posto.Banco, QStringLiteral("ALTER TABLE MvAbast DROP CodGrade; COMMIT;"));
    for (int ciclo = 0; ciclo < TCapturaComDiario::TentativasMaximas + 2; ++ciclo)
        c.Ciclo().LeConcentradorTimer();
    EXPECT_EQ(Linhas(), 1);
    EXPECT_EQ(Concentrador->Leituras, 2) << "the next ones wait in the concentrator";
    EXPECT_FALSE(QFile::exists(posto.Programa() + TDiarioAbastecimentos::NomeArquivoRetidos()));
    ASSERT_EQ(posto.Dialogos.Caixas.size(), 1u);
    EXPECT_EQ(posto.Dialogos.Caixas[0].Tipo, TTipoMensagem::Erro);
    EXPECT_TRUE(posto.Dialogos.Caixas[0].Texto.contains(QStringLiteral("CODGRADE")))
        << posto.Dialogos.Caixas[0].Texto.toStdString();
    const QStringList erros = posto.ErrosLog();
    ASSERT_EQ(erros.size(), 1) << erros.join(u'\n').toStdString();
    EXPECT_TRUE(erros[0].startsWith(
        TPosto::Carimbo() +
        QStringLiteral("Abastecimento aguardando no arquivo AbastecimentosPendentes: "
                       "Erro ao Gravar o Abastecimento: ")))
        << erros[0].toStdString();
    EXPECT_TRUE(erros[0].contains(QStringLiteral("CODGRADE"))) << erros[0].toStdString();

    ExecutaSql(posto.Banco, QStringLiteral("ALTER TABLE MvAbast ADD CodGrade VARCHAR(6); COMMIT;"));
    for (int ciclo = 0; ciclo < 3; ++ciclo)
        c.Ciclo().LeConcentradorTimer();
    EXPECT_EQ(Linhas(), 3);
    EXPECT_EQ(Linhas(QStringLiteral("Id = 2")), 1);
    EXPECT_EQ(posto.Dialogos.Caixas.size(), 1u);
    EXPECT_EQ(posto.ErrosLog().size(), 1);
}

// What the tray shows: told after start-up and after every cycle, whatever
// the cycle met.
TEST_F(CicloComDiario, SituacaoDaEstacaoDepoisDeCadaCiclo) {
    using S = TSituacaoEstacao;
    const QString logDoDia = posto.Programa() + QStringLiteral("LogFluvio25122024");
    const QString retidos = posto.Programa() + TDiarioAbastecimentos::NomeArquivoRetidos();
    TComunicador& c = Inicia(3);
    EXPECT_EQ(posto.Janela.Situacoes, 1) << "after start-up";
    const struct {
        const char* Nome;
        std::function<void()> Antes;
        S Esperada;
    } passos[] = {
        {"tudo bem", [] {}, S{}},
        {"abastecimento que não grava fica no diário",
         [&] {
             // A folder in place of the day's activity log.
             QFile::remove(logDoDia);
             ASSERT_TRUE(QDir().mkpath(logDoDia));
         },
         S{.Pendentes = true, .ArquivoInutilizavel = true}},
        {"gravado na volta", [&] { ASSERT_TRUE(QDir(logDoDia).removeRecursively()); }, S{}},
        {"banco fora", [&] { Derruba(); }, S{.BancoInacessivel = true}},
        {"banco de volta", [&] { Volta(); }, S{}},
        {"registro retido", [&] { GravaTexto(retidos, QStringLiteral("x\r\n")); },
         S{.Retidos = true}},
        {"retidos esvaziado por uma pessoa", [&] { GravaTexto(retidos, QString()); }, S{}},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.Nome);
        p.Antes();
        const int antes = posto.Janela.Situacoes;
        c.Ciclo().LeConcentradorTimer();
        EXPECT_EQ(posto.Janela.Situacoes, antes + 1);
        EXPECT_EQ(posto.Janela.Situacao, p.Esperada)
            << posto.Janela.Situacao.BancoInacessivel << posto.Janela.Situacao.Pendentes
            << posto.Janela.Situacao.Retidos;
    }
}

// The station's health file after each cycle, as Prometheus' parser reads
// it: what was stored, kept and dropped, what waits in the journal and for
// how long, an outage of the database, a gap in the register numbers.
TEST_F(CicloComDiario, ArquivoDeMetricasContaOQueCadaCicloViu) {
    const QString logDoDia = posto.Programa() + QStringLiteral("LogFluvio25122024");
    const QString arquivo = posto.Programa() + QStringLiteral("comunicador.prom");
    TComunicador& c = Inicia(0);
    const auto segundos = [&] {
        return QString::number(double(posto.Relogio.Agora().toSecsSinceEpoch()), 'f', 1);
    };
    const auto registro = [](int id, const char* codigo, double litros) {
        TCampos campos;
        campos.Registro = id;
        campos.Codigo = codigo;
        campos.Litros = litros;
        campos.Encerrante = 1000 + id;
        campos.Hora = QStringLiteral("10:%1").arg(id, 2, 10, QLatin1Char('0')).toStdString();
        return RegistroPadrao(campos);
    };
    const QString inicio = segundos();
    const struct {
        const char* Nome;
        std::function<void()> Antes;
        QStringList Amostras;
    } passos[] = {
        {"gravado",
         [&] { Concentrador->Fila->push_back(registro(1, "1F", 1)); },
         {QStringLiteral("counter comunicador_abastecimentos_gravados_total{} 1.0"),
          QStringLiteral("gauge comunicador_banco_acessivel{} 1.0"),
          QStringLiteral("gauge comunicador_porta_serial_aberta{} 1.0"),
          QStringLiteral("gauge comunicador_inicio_segundos{} ") + inicio,
          QStringLiteral("gauge comunicador_ultimo_abastecimento_gravado_segundos{} ") + inicio}},
        {"no diário",
         [&] {
             QFile::remove(logDoDia);
             ASSERT_TRUE(QDir().mkpath(logDoDia));
             Concentrador->Fila->push_back(registro(2, "1F", 1));
         },
         {QStringLiteral("gauge comunicador_diario_pendentes{} 1.0"),
          QStringLiteral("gauge comunicador_diario_idade_mais_antigo_segundos{} 0.0")}},
        // Nothing else changed: the age waits for the minute's refresh.
        {"esperando há 90 s, antes do minuto",
         [&] { posto.Relogio.Avanca(90); },
         {QStringLiteral("gauge comunicador_diario_idade_mais_antigo_segundos{} 0.0")}},
        {"esperando há 90 s, no minuto",
         [&] { posto.Cronometro.Avanca(60000); },
         {QStringLiteral("gauge comunicador_diario_pendentes{} 1.0"),
          QStringLiteral("gauge comunicador_diario_idade_mais_antigo_segundos{} 90.0"),
          QStringLiteral("counter comunicador_abastecimentos_gravados_total{} 1.0")}},
        {"gravado na volta",
         [&] { ASSERT_TRUE(QDir(logDoDia).removeRecursively()); },
         {QStringLiteral("gauge comunicador_diario_pendentes{} 0.0"),
          QStringLiteral("gauge comunicador_diario_idade_mais_antigo_segundos{} 0.0"),
          QStringLiteral("counter comunicador_abastecimentos_gravados_total{} 2.0")}},
        {"banco fora",
         [&] {
             posto.Relogio.Avanca(60);
             Derruba();
         },
         {QStringLiteral("gauge comunicador_banco_acessivel{} 0.0"),
          QStringLiteral("counter comunicador_banco_quedas_total{} 1.0")}},
        {"banco de volta",
         [&] { Volta(); },
         {QStringLiteral("gauge comunicador_banco_acessivel{} 1.0"),
          QStringLiteral("counter comunicador_banco_quedas_total{} 1.0")}},
        {"retido: bico que não existe",
         [&] { Concentrador->Fila->push_back(registro(3, "2A", 1)); },
         {QStringLiteral("counter comunicador_abastecimentos_retidos_total{} 1.0"),
          QStringLiteral("gauge comunicador_retidos_arquivo{} 1.0")}},
        {"descartado: sem volume",
         [&] { Concentrador->Fila->push_back(registro(4, "1F", 0)); },
         {QStringLiteral("counter comunicador_abastecimentos_descartados_total{} 1.0"),
          QStringLiteral("counter comunicador_continuidade_lacunas_total{} 0.0")}},
        {"registros 5 a 8 nunca vistos",
         [&] { Concentrador->Fila->push_back(registro(9, "1F", 1)); },
         {QStringLiteral("counter comunicador_abastecimentos_gravados_total{} 3.0"),
          QStringLiteral("counter comunicador_continuidade_lacunas_total{} 1.0"),
          QStringLiteral("counter comunicador_encerrante_divergencias_total{} 1.0"),
          QStringLiteral("counter comunicador_abastecimentos_retidos_total{} 1.0")}},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.Nome);
        p.Antes();
        // A second apart, as cycles come once the queue is empty; back to
        // back (a backlog draining) the file is written once a second.
        posto.Cronometro.Avanca(1000);
        c.Ciclo().LeConcentradorTimer();
        const QString lido = Analisa(LeBytes(arquivo));
        for (const QString& amostra : p.Amostras)
            EXPECT_TRUE(lido.contains(amostra + u'\n')) << amostra.toStdString() << "\n"
                                                        << lido.toStdString();
    }
    const QString lido = Analisa(LeBytes(arquivo));
    EXPECT_TRUE(lido.contains(
        QStringLiteral("gauge comunicador_banco_ultima_queda_segundos{} ") +
        QString::number(
            double(QDateTime(QDate(2024, 12, 25), QTime(14, 37, 30)).toSecsSinceEpoch()), 'f', 1)))
        << lido.toStdString();
    EXPECT_EQ(Linhas(), 3);
}

TEST_F(CicloComDiario, OQueAExecucaoAnteriorDeixouEGravadoNoPrimeiroCicloAntesDoNovo) {
    {
        TRelogioFixo relogio;
        TLogFalso log;
        TDiarioAbastecimentos diario(posto.Programa(), log, relogio);
        diario.Carrega();
        TAbastecimento deixado = Registro(7);
        diario.Registra(BytesDe(deixado), TFormaRegistro::Padrao);
    }
    TComunicador& c = Inicia(1);
    EXPECT_EQ(Linhas(), 0) << "start-up itself stores nothing";
    c.Ciclo().LeConcentradorTimer();
    EXPECT_EQ(Linhas(), 2);
    // Stored in this order: the one left behind, then the one just read.
    ASSERT_EQ(posto.Janela.Log.size(), 2);
    EXPECT_TRUE(posto.Janela.Log[0].endsWith(QStringLiteral("001 007    031")))
        << posto.Janela.Log[0].toStdString();
    EXPECT_TRUE(posto.Janela.Log[1].endsWith(QStringLiteral("001 001    031")))
        << posto.Janela.Log[1].toStdString();
    EXPECT_EQ(Linhas(QStringLiteral("Id = 7")), 1);
    EXPECT_TRUE(TDiarioAbastecimentos::LePendentes(posto.Programa()).empty());
    // The next read finds the concentrator empty: the file starts afresh.
    c.Ciclo().LeConcentradorTimer();
    EXPECT_TRUE(LeBytes(posto.Programa() + TDiarioAbastecimentos::NomeArquivo()).isEmpty());
}

}  // namespace

namespace {

// The station's management software edits ParaPosto in a long transaction
// while a fueling with register number 9999 (whose storing adds one to the
// sequence) arrives: the cycle waits the lock bound, not for ever, shows no
// box, leaves the fueling in the journal and the status pass for later; once
// the row is free the fueling is stored once, the sequence added to once.
TEST_F(CicloComDiario, LinhaPresaPorOutroProgramaNaoPrendeOCicloNemPerdeOAbastecimento) {
    TComunicador& c = Inicia(0);
    TLimitesConexao limites;
    limites.BloqueioSegundos = 2;
    c.Estacao().CnVarmeno().Close();
    c.Estacao().CnVarmeno().DefineLimites(limites);
    c.Estacao().CnVarmeno().Open();
    const QString sequencia =
        ValorSql(posto.Banco, QStringLiteral("Select SequenciaAbast From ParaPosto"));

    TConexao outro;
    ConfiguraConexaoTeste(outro, posto.Banco);
    outro.Open();
    IniciaTransacao(outro);
    TQuery edicao;
    edicao.SetConnection(&outro);
    edicao.SetSQL(QStringLiteral("Update ParaPosto Set CorrigeLitragem = 'N'"));
    edicao.ExecSQL();

    TCampos campos;
    campos.Registro = 9999;
    campos.Hora = "10:30";
    campos.Encerrante = 5000;
    Concentrador->Fila->push_back(RegistroPadrao(campos));
    QElapsedTimer bloqueado;
    qint64 maisLongo = 0;
    for (int ciclo = 0; ciclo < 2; ++ciclo) {
        bloqueado.start();
        c.Ciclo().LeConcentradorTimer();
        maisLongo = std::max(maisLongo, bloqueado.elapsed());
        EXPECT_EQ(Linhas(), 0);
        EXPECT_EQ(Concentrador->Leituras, 1) << "the next one waits behind the pending one";
        EXPECT_EQ(Publicacao->Passes, 0) << "no second wait for the status pass";
        EXPECT_TRUE(c.Ciclo().LeConcentrador().isActive());
    }
    std::printf("ciclo com linha presa: %lld ms no mais longo\n",
                static_cast<long long>(maisLongo));
    EXPECT_LT(maisLongo, 6000);
    EXPECT_TRUE(posto.Dialogos.Caixas.empty());
    EXPECT_TRUE(posto.Relatados.isEmpty());
    EXPECT_FALSE(LeBytes(posto.Programa() + TDiarioAbastecimentos::NomeArquivo()).isEmpty());

    ConfirmaTransacao(outro);
    c.Ciclo().LeConcentradorTimer();
    EXPECT_EQ(Linhas(QStringLiteral("Id = 9999")), 1);
    EXPECT_EQ(ValorSql(posto.Banco, QStringLiteral("Select SequenciaAbast From ParaPosto")),
              QString::number(sequencia.toInt() + 1));
    EXPECT_EQ(Publicacao->Passes, 1);
    EXPECT_TRUE(posto.Dialogos.Caixas.empty());
    EXPECT_FALSE(QFile::exists(posto.Programa() + TDiarioAbastecimentos::NomeArquivoRetidos()));
}

// While the database is out of reach each attempt may cost the whole connect
// bound: they are spaced out, so the window answers between them.
TEST_F(CicloComDiario, ReconexoesEspacadasEnquantoOBancoEstaFora) {
    posto.IntervaloReconexaoMs = 10000;
    TComunicador& c = Inicia(1);
    c.Ciclo().LeConcentradorTimer();
    ASSERT_EQ(Linhas(), 1);
    Derruba();
    c.Ciclo().LeConcentradorTimer();  // the outage starts: one attempt
    Volta();
    posto.Cronometro.Avanca(9999);
    c.Ciclo().LeConcentradorTimer();  // too soon for another
    EXPECT_TRUE(c.Saude().BancoInacessivel());
    EXPECT_EQ(c.Ciclo().TextoStatus(), QStringLiteral(" Banco de dados inacessível"));
    posto.Cronometro.Avanca(1);
    c.Ciclo().LeConcentradorTimer();
    EXPECT_FALSE(c.Saude().BancoInacessivel());
    EXPECT_EQ(posto.ErrosLog().size(), 2);
}

// The program's disk full, or turned read-only: no fueling is taken from the
// concentrator while its journal line could not be written; one error-log
// line when that starts and one when it ends, no box; once space returns
// everything waiting is stored.
TEST_F(CicloComDiario, DiscoCheioDeixaOsAbastecimentosNoConcentradorAteHaverEspaco) {
    TTmpfs disco(posto.Programa(), 1024);
    if (!disco.Montado())
        GTEST_SKIP() << "sem tmpfs aqui (" << disco.Erro() << ")";
    TComunicador& c = Inicia(4);
    c.Ciclo().LeConcentradorTimer();
    ASSERT_EQ(Linhas(), 1);

    disco.Enche(qint64{8} * 1024);
    for (int ciclo = 0; ciclo < 3; ++ciclo)
        c.Ciclo().LeConcentradorTimer();
    EXPECT_EQ(Concentrador->Leituras, 1) << "nothing taken that could not be written down";
    EXPECT_EQ(Linhas(), 1);
    QStringList erros = posto.ErrosLog();
    ASSERT_EQ(erros.size(), 1) << erros.join(u'\n').toStdString();
    EXPECT_TRUE(erros[0].contains(QStringLiteral("Sem espaço em disco")));

    disco.Esvazia();
    c.Ciclo().LeConcentradorTimer();
    c.Ciclo().LeConcentradorTimer();
    EXPECT_EQ(Linhas(), 3);
    erros = posto.ErrosLog();
    ASSERT_EQ(erros.size(), 2);
    EXPECT_TRUE(erros[1].contains(QStringLiteral("Há espaço de novo")));

    // Read-only: the same rule; the error log cannot take its line then.
    ASSERT_TRUE(disco.SomenteLeitura(true));
    c.Ciclo().LeConcentradorTimer();
    EXPECT_EQ(Concentrador->Leituras, 3);
    ASSERT_TRUE(disco.SomenteLeitura(false));
    c.Ciclo().LeConcentradorTimer();
    EXPECT_EQ(Linhas(), 4);
    EXPECT_TRUE(posto.Dialogos.Caixas.empty());
    EXPECT_TRUE(posto.Relatados.isEmpty());
}

// A full disk takes no fueling from the concentrator: the health file shows
// it as reads that stopped, which the provider's "no read" alert catches.
TEST_F(CicloComDiario, DiscoCheioApareceNasMetricasComoLeituraParada) {
    TTmpfs disco(posto.Programa(), 1024);
    if (!disco.Montado())
        GTEST_SKIP() << "sem tmpfs aqui (" << disco.Erro() << ")";
    QTemporaryDir fora;
    const QString arquivo = fora.filePath(QStringLiteral("posto.prom"));
    GravaTexto(
        posto.Programa() + QStringLiteral("VarmenoECF.INI"),
        QStringLiteral("[MONITORAMENTO]\r\nARQUIVO_METRICAS=") + arquivo + QStringLiteral("\r\n"));
    TComunicador& c = Inicia(4);
    const auto leitura = [&] {
        return QStringLiteral("gauge comunicador_ultima_leitura_segundos{} ") +
               QString::number(double(posto.Relogio.Agora().toSecsSinceEpoch()), 'f', 1) + u'\n';
    };
    c.Ciclo().LeConcentradorTimer();
    const QString antes = leitura();
    EXPECT_TRUE(Analisa(LeBytes(arquivo)).contains(antes));

    disco.Enche(qint64{8} * 1024);
    posto.Relogio.Avanca(300);
    posto.Cronometro.Avanca(60000);
    c.Ciclo().LeConcentradorTimer();
    QString lido = Analisa(LeBytes(arquivo));
    EXPECT_TRUE(lido.contains(antes)) << lido.toStdString();
    EXPECT_TRUE(
        lido.contains(QStringLiteral("counter comunicador_abastecimentos_gravados_total{} 1.0")))
        << lido.toStdString();

    disco.Esvazia();
    c.Ciclo().LeConcentradorTimer();
    lido = Analisa(LeBytes(arquivo));
    EXPECT_TRUE(lido.contains(leitura())) << lido.toStdString();
    EXPECT_TRUE(
        lido.contains(QStringLiteral("counter comunicador_abastecimentos_gravados_total{} 2.0")))
        << lido.toStdString();
}

}  // namespace
