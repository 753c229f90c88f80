/*
 * Start-up tests: each test builds a TPosto with a database, INI files, a fake or simulator-backed
 * concentrator and scripted dialog answers, runs the start-up sequence through Inicia, or Cria
 * then FormCreate, and then checks what came out. The checks cover the boxes shown, the error-log
 * lines, the window's close and end requests with the exit code, the driver calls, and whether the
 * single-shot read timer was armed. Failing start-ups share one parameterized test driven by the
 * TFalhaPartida table; the other tests loop over small case lists and reset the fixture between
 * cases. Some expected messages are not written out: ErroAbrir and ErroCargaBiblioteca provoke the
 * same failure directly and return its text.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <thread>

#include "AmbienteSimulador.h"
#include "DialogosRoteiro.h"
#include "Posto.h"
#include "capture/IndiceMvAbast.h"
#include "concentrator/ClassCompanyTec.h"
#include "data/Conexao.h"
#include "data/DataSet.h"

namespace {

using Caixa = TDialogosRoteiro::Caixa;

// The message Firebird gives for a database path that does not exist.
QString ErroAbrir(const QString& banco) {
    // Opens a connection configured as the tests configure theirs, so the expected text is
    // whatever the driver reports here rather than a fixed string.
    TConexao c;
    ConfiguraConexaoTeste(c, banco);
    try {
        c.Open();
    } catch (const std::exception& e) {
        return MensagemDe(e);
    }
    // Reaching this line means the path opened, so the case is invalid. ADD_FAILURE records that
    // without aborting, and the empty result makes the later box comparison fail as well.
    ADD_FAILURE() << "abriu " << banco.toStdString();
    return QString();
}

QString ErroCargaBiblioteca() {
    // A driver wrapper built on a directory that does not exist cannot load its library; the
    // caught exception gives the text start-up must show word for word.
    TCompanyTec sem(QStringLiteral("/nenhum-diretorio"));
    try {
        sem.PCarregaDllConcentrador();
    } catch (const std::exception& e) {
        return MensagemDe(e);
    }
    ADD_FAILURE() << "a biblioteca carregou pelo nome";
    return QString();
}

// True when any "key=value" line's key, taken as the text before the first '=', equals nome
// ignoring case. For example, "password=x" matches "Password"; a line without '=' is compared
// whole.
bool TemLinha(const QStringList& linhas, const QString& nome) {
    for (const QString& l : linhas) {
        if (l.section(u'=', 0, 0).compare(nome, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

}  // namespace

// The factory returns a real TCompanyTec that loads the simulator library from the program
// directory, so sim.Chamadas records every driver call. PortaConc "COM3" becomes "InicializaSerial
// 3", and AcertaDataConc "S" becomes SetClock "AUTO".
TEST(Inicializacao, BoaPartidaComSimuladorLigaTimerLeFidEAcertaRelogio) {
    TAmbienteSimulador sim;
    TPosto posto;
    posto.Fabrica = [] {
        return std::make_unique<TCompanyTec>(TAmbienteSimulador::DiretorioPrograma());
    };
    // USA_FID=S in VarmenoECF.INI turns on the FID form of reading, checked through UsaFid below.
    GravaTexto(posto.Programa() + QStringLiteral("VarmenoECF.INI"),
               QStringLiteral("[POSTO]\r\nUSA_FID=S\r\n"));
    TParaPosto p;
    p.AcertaDataConc = QStringLiteral("S");
    p.PortaConc = QStringLiteral("COM3");
    TComunicador& c = posto.Inicia(p);

    // The streamed text is evaluated only when the check fails, so front() is reached only when a
    // box exists.
    EXPECT_TRUE(posto.Dialogos.Caixas.empty()) << posto.Dialogos.Caixas.front().Texto.toStdString();
    EXPECT_TRUE(c.Ciclo().LeConcentrador().isActive());
    EXPECT_TRUE(c.Ciclo().LeConcentrador().isSingleShot());
    EXPECT_EQ(c.Ciclo().LeConcentrador().interval(), 1000);
    EXPECT_TRUE(c.Estacao().UsaFid());
    EXPECT_TRUE(c.Estacao().CnVarmeno().Connected());
    EXPECT_TRUE(c.Estacao().ParaPosto().Active());
    EXPECT_TRUE(c.Estacao().SequenciaAbast().Active());
    EXPECT_EQ(posto.Janela.PedidosFim, 0);
    EXPECT_EQ(posto.Janela.PedidosFechamento, 0);
    EXPECT_FALSE(QFile::exists(posto.Programa() + QStringLiteral("LogErroConcentrador")));
    // Exactly two driver calls, in this order: opening port 3, then setting the clock. Nothing
    // else touches the driver before the timer's first cycle.
    EXPECT_EQ(sim.Chamadas(), (QList<QByteArray>{"InicializaSerial 3", "SetClock \"AUTO\""}));

    // Closing closes the port; destroying frees the driver without a call.
    c.FormClose();
    // FormClose appended FechaSerial; FormDestroy releases the concentrator, leaving it null, and
    // adds no driver call, as the unchanged list that follows shows.
    c.FormDestroy();
    EXPECT_EQ(c.Concentrador(), nullptr);
    EXPECT_EQ(sim.Chamadas(),
              (QList<QByteArray>{"InicializaSerial 3", "SetClock \"AUTO\"", "FechaSerial"}));
}

// With no INI file the defaults apply: the window is cleared once and gets four header lines
// before any database work, the log area stays empty, FID is off and the library is loaded once.
TEST(Inicializacao, CabecalhoELogDoDiaVemAntesDoBanco) {
    TPosto posto;
    TComunicador& c = posto.Inicia();
    EXPECT_EQ(posto.Janela.Limpezas, 1);
    ASSERT_EQ(posto.Janela.Cabecalho.size(), 4);
    EXPECT_TRUE(posto.Janela.Cabecalho[0].endsWith(QStringLiteral("25/12/2024")));
    EXPECT_TRUE(posto.Janela.Log.isEmpty());
    EXPECT_FALSE(c.Estacao().UsaFid());
    EXPECT_EQ(posto.Concentrador->Carregamentos, 1);
}

// One row per failure of the start-up sequence that ends the program: an
// error box with the reason, a close request, one error-log line, the end
// request; the steps after the failing one do not run.
struct TFalhaPartida {
    // Also used as the instance name by the generator at the end of INSTANTIATE_TEST_SUITE_P, so
    // it must be a valid gtest name.
    const char* Nome;
    std::function<void(TPosto&)> Prepara;
    // Called after Prepara, because some reasons (ErroAbrir) depend on the paths the fixture
    // created.
    std::function<QString(TPosto&)> Motivo;
    // Number of "retry?" Yes/No boxes before the error box. It is nonzero only for a database out
    // of reach.
    int PerguntasEsperadas;
    // The exit code: a cause only a person can mend is not restarted by
    // the service unit.
    int Codigo = TComunicador::CodigoFalhaConfiguracao;
};

// Parameterized fixture with no state of its own; each run builds its own TPosto.
class FalhaPartida : public ::testing::TestWithParam<TFalhaPartida> {};

TEST_P(FalhaPartida, CaixaDeErroPedidoDeFechamentoLinhaDeLogEFim) {
    const TFalhaPartida& caso = GetParam();
    TPosto posto;
    // Builds the standard working station first; the case's Prepara then breaks one piece of it.
    posto.Prepara();
    caso.Prepara(posto);
    const QString motivo = caso.Motivo(posto);
    // What has happened by the time the error box is up.
    int fechamentosNaCaixa = -1;
    bool logNaCaixa = true;
    // Runs as each box is shown. For the error box it records the close requests so far and
    // whether the start-up error line was already written, which proves the order: log line, then
    // box, then close request.
    posto.Dialogos.AoMostrar = [&](const Caixa& caixa) {
        if (caixa.Tipo == TTipoMensagem::Erro) {
            fechamentosNaCaixa = posto.Janela.PedidosFechamento;
            logNaCaixa =
                posto.ErrosLog().join(u'\n').contains(QStringLiteral("Erro na inicialização: "));
        }
    };
    // Cria only builds the communicator. FormCreate runs the whole start-up sequence
    // synchronously, with the scripted dialogs answering every box.
    TComunicador& c = posto.Cria();
    c.FormCreate();

    const auto& caixas = posto.Dialogos.Caixas;
    // Each retry question plus the final error box. For example, the unreachable database case
    // expects 1 + 1 = 2 boxes, and every other case expects 1.
    ASSERT_EQ(caixas.size(), std::size_t(caso.PerguntasEsperadas + 1));
    for (int i = 0; i < caso.PerguntasEsperadas; ++i) {
        EXPECT_EQ(caixas[i].Tipo, TTipoMensagem::Informacao);
        EXPECT_EQ(caixas[i].Botoes, TBotoes::SimNao);
        EXPECT_EQ(
            caixas[i].Texto,
            QStringLiteral("Impossível conectar ao banco de dados. \rDeseja tentar novamente?"));
    }
    EXPECT_EQ(caixas.back().Tipo, TTipoMensagem::Erro);
    EXPECT_EQ(caixas.back().Botoes, TBotoes::Ok);
    EXPECT_EQ(caixas.back().Texto, motivo);
    // Every failure box counts down for the same TInicializacao::PrazoCaixaS.
    EXPECT_EQ(caixas.back().Prazo, TInicializacao::PrazoCaixaS);
    EXPECT_EQ(fechamentosNaCaixa, 0);
    // The line comes first: a box that nobody closes, or that the end cuts,
    // leaves it all the same.
    EXPECT_TRUE(logNaCaixa);
    EXPECT_EQ(posto.Janela.PedidosFechamento, 1);
    EXPECT_EQ(posto.Janela.PedidosFim, 1);
    // Defaults to CodigoFalhaConfiguracao; only the unreachable database case expects
    // CodigoFalhaInicio.
    EXPECT_EQ(posto.Janela.CodigoFim, caso.Codigo);
    // Every failure leaves the start-up error line. When a question was asked, the waiting line
    // comes first, and both end with the same reason.
    QStringList log{TPosto::Carimbo() + QStringLiteral("Erro na inicialização: ") + motivo};
    // A database that did not answer was waited for, and the log says so.
    if (caso.PerguntasEsperadas > 0)
        log.prepend(TPosto::Carimbo() +
                    QStringLiteral("Banco de dados inacessível ao iniciar; aguardando que ele "
                                   "responda: ") +
                    motivo);
    EXPECT_EQ(posto.ErrosLog(), log);
    // A failed start-up never arms the read timer.
    EXPECT_FALSE(c.Ciclo().LeConcentrador().isActive());
}

// The last lambda names each instance after Nome, so a run reads as
// Tabela/FalhaPartida.CaixaDeErro...Fim/PortaCurta.
INSTANTIATE_TEST_SUITE_P(
    Tabela, FalhaPartida,
    ::testing::Values(
        TFalhaPartida{"BancoInacessivelRespostaNao",
                      [](TPosto& p) {
                          // Caminho.ini names a file that does not exist under Raiz, so the
                          // connection fails and start-up waits and asks once before giving up.
                          p.EscreveCaminhoIni(p.Trabalho(), p.Raiz() + QStringLiteral("nada.fdb"));
                      },
                      [](TPosto& p) { return ErroAbrir(p.Raiz() + QStringLiteral("nada.fdb")); }, 1,
                      TComunicador::CodigoFalhaInicio},
        TFalhaPartida{"BibliotecaNaoCarrega",
                      [](TPosto& p) {
                          // The concentrator's library cannot be found, so start-up fails while
                          // loading it, before any port is opened.
                          p.Fabrica = [] {
                              return std::make_unique<TCompanyTec>(
                                  QStringLiteral("/nenhum-diretorio"));
                          };
                      },
                      [](TPosto&) { return ErroCargaBiblioteca(); }, 0},
        TFalhaPartida{"BibliotecaQueNaoExportaNada",
                      [](TPosto& p) {
                          // This library loads but exports nothing, and the failure names
                          // InicializaSerial as the function it could not find.
                          p.Fabrica = [] {
                              return std::make_unique<TCompanyTec>(
                                  TAmbienteSimulador::DiretorioPrograma(COMPANYTEC_VAZIA_LIB));
                          };
                      },
                      [](TPosto&) {
                          return QStringLiteral(
                              "A função InicializaSerial não foi encontrada "
                              "na biblioteca do concentrador.");
                      },
                      0},
        TFalhaPartida{"PortaCurta",
                      [](TPosto& p) {
                          TParaPosto pp;
                          // "COM" has no fourth character, so the port number is converted from
                          // empty text, and the conversion message quotes ''.
                          pp.PortaConc = QStringLiteral("COM");
                          p.DefineParaPosto(pp);
                      },
                      [](TPosto&) { return QStringLiteral("'' não é um valor inteiro válido"); },
                      0},
        TFalhaPartida{"PortaSemDigito",
                      [](TPosto& p) {
                          TParaPosto pp;
                          // The fourth character 'X' is not a digit, and the conversion message
                          // quotes it.
                          pp.PortaConc = QStringLiteral("COMX");
                          p.DefineParaPosto(pp);
                      },
                      [](TPosto&) { return QStringLiteral("'X' não é um valor inteiro válido"); },
                      0},
        TFalhaPartida{
            "SerialNaoAbre",
            [](TPosto& p) {
                // The fake concentrator refuses the serial port, so start-up fails with the port
                // message after the library has loaded.
                p.AoCriarConcentrador = [](TConcentradorFalso& c) { c.SerialAbre = false; };
            },
            [](TPosto&) { return QStringLiteral("Erro ao tentar a conexão com a porta serial!!"); },
            0}),
    [](const auto& caso) { return std::string(caso.param.Nome); });

// The same port failure, reached through the simulator: Simconc sets "resultado-serial" to "0".
// The result is one box, one log line and the timer off.
TEST(Inicializacao, SerialDoSimuladorQueNaoAbreFalhaAPartida) {
    TAmbienteSimulador sim;
    sim.Simconc({QStringLiteral("resultado-serial"), QStringLiteral("0")});
    TPosto posto;
    posto.Fabrica = [] {
        return std::make_unique<TCompanyTec>(TAmbienteSimulador::DiretorioPrograma());
    };
    TComunicador& c = posto.Inicia();
    ASSERT_EQ(posto.Dialogos.Caixas.size(), 1u);
    EXPECT_EQ(posto.Dialogos.Caixas[0].Texto,
              QStringLiteral("Erro ao tentar a conexão com a porta serial!!"));
    EXPECT_FALSE(c.Ciclo().LeConcentrador().isActive());
    EXPECT_EQ(posto.ErrosLog().size(), 1);
}

// Only the fourth character is taken as the port number: "COM10" opens port 1 (its trailing '0' is
// ignored), and "COM7X" opens port 7. Portas records each number passed when opening the port.
TEST(Inicializacao, PortaConcSoOQuartoCaractereConta) {
    TPosto posto;
    for (const auto& [porta, numero] :
         std::vector<std::pair<QString, int>>{{QStringLiteral("COM1"), 1},
                                              {QStringLiteral("COM10"), 1},
                                              {QStringLiteral("COM7X"), 7}}) {
        // Resets the fixture so that Portas, Caixas and the timer reflect only this case's
        // start-up.
        posto.Reinicia();
        TParaPosto p;
        p.PortaConc = porta;
        TComunicador& c = posto.Inicia(p);
        EXPECT_EQ(posto.Concentrador->Portas, QList<int>{numero}) << porta.toStdString();
        EXPECT_TRUE(c.Ciclo().LeConcentrador().isActive()) << porta.toStdString();
        EXPECT_TRUE(posto.Dialogos.Caixas.empty()) << porta.toStdString();
    }
}

// Any UsaConcentrador other than exactly "S" (here "N" and lowercase "s") gives an informational
// box and an end request, yet start-up goes on: port 1 opens, the timer is armed, no close request
// is made and no error line is written.
TEST(Inicializacao, SemUsoDeConcentradorAvisaPedeOFimEOsPassosSeguintesAindaRodam) {
    TPosto posto;
    for (const QString& valor : {QStringLiteral("N"), QStringLiteral("s")}) {
        posto.Reinicia();
        TParaPosto p;
        p.UsaConcentrador = valor;
        TComunicador& c = posto.Inicia(p);
        ASSERT_EQ(posto.Dialogos.Caixas.size(), 1u) << valor.toStdString();
        EXPECT_EQ(posto.Dialogos.Caixas[0].Tipo, TTipoMensagem::Informacao);
        EXPECT_EQ(posto.Dialogos.Caixas[0].Prazo, TInicializacao::PrazoCaixaS);
        EXPECT_EQ(posto.Dialogos.Caixas[0].Texto,
                  QStringLiteral("O sistema não foi configurado para usar concentrador. \r"
                                 "O aplicativo Fluvio será finalizado."));
        EXPECT_EQ(posto.Janela.PedidosFim, 1);
        EXPECT_EQ(posto.Janela.PedidosFechamento, 0);
        EXPECT_EQ(posto.Concentrador->Portas, QList<int>{1});
        EXPECT_TRUE(c.Ciclo().LeConcentrador().isActive());
        EXPECT_TRUE(posto.ErrosLog().isEmpty());
    }
}

// A request to end (SIGTERM) while start-up waits for the database, in the
// pause between attempts or while the retry question is up: start-up stops
// at once, reports no failure, and the window closes as "&Sair" closes it
// (no end code of its own, so the program ends with 0).
TEST(Inicializacao, PedidoDeTerminoNaEsperaPeloBancoParaOInicioEmOrdem) {
    // The end request comes from another thread during a long pause between attempts, or from the
    // dialog hook while the retry question is shown.
    for (const bool naPergunta : {false, true}) {
        SCOPED_TRACE(naPergunta ? "na pergunta" : "na pausa");
        TPosto posto;
        posto.Prepara();
        posto.EscreveCaminhoIni(posto.Trabalho(), posto.Raiz() + QStringLiteral("nada.fdb"));
        // Start-up polls this flag. It is atomic because the thread below writes it while
        // FormCreate runs.
        std::atomic<bool> termino{false};
        posto.Termino = &termino;
        // A pause much longer than any stop may take.
        posto.EsperaLigaBancoMs = naPergunta ? 0 : 60000;
        std::thread sinal;
        if (naPergunta)
            posto.Dialogos.AoMostrar = [&](const Caixa&) { termino = true; };
        else
            sinal = std::thread([&] {
                // The delay lets start-up reach the pause before the flag turns on.
                QThread::msleep(300);
                termino = true;
            });
        TComunicador& c = posto.Cria();
        QElapsedTimer relogio;
        relogio.start();
        c.FormCreate();
        // Joined before the checks, so the thread never outlives termino, which it captures by
        // reference.
        if (sinal.joinable())
            sinal.join();

        EXPECT_LT(relogio.elapsed(), 5000);
        // In the question case the one box is the question itself, and no failure box follows it
        // in either case.
        EXPECT_EQ(posto.Dialogos.Caixas.size(), naPergunta ? 1u : 0u) << "no failure box";
        EXPECT_EQ(posto.Janela.PedidosFechamento, 1);
        // One close request and no end request: the window closes as "&Sair" closes it, and the
        // program ends with 0.
        EXPECT_EQ(posto.Janela.PedidosFim, 0);
        EXPECT_FALSE(c.Ciclo().LeConcentrador().isActive());
        EXPECT_EQ(posto.Concentrador, nullptr) << "the concentrator is never touched";
        for (const QString& linha : posto.ErrosLog())
            EXPECT_FALSE(linha.contains(QStringLiteral("Erro na inicialização")))
                << linha.toStdString();
    }
}

// No row, or a row whose columns are all NULL: both read as empty text.
TEST(Inicializacao, ParaPostoVazioOuNuloAvisaEFalhaNaConversaoDaPorta) {
    // An emptied table and a row of NULL columns must give the same outcome, because both read as
    // empty text.
    for (const char* sql :
         {"DELETE FROM ParaPosto; COMMIT;",
          "UPDATE ParaPosto SET SequenciaAbast = NULL, AcertaDataConc = NULL, PortaConc = NULL, "
          "ImpreDescBico = NULL, UsaConcentrador = NULL, CorrigeLitragem = NULL, "
          "visualizastatusbomba = NULL; COMMIT;"}) {
        SCOPED_TRACE(sql);
        TPosto posto;
        posto.Prepara();
        ExecutaSql(posto.Banco, QString::fromUtf8(sql));
        TComunicador& c = posto.Cria();
        c.FormCreate();
        const QString motivo = QStringLiteral("'' não é um valor inteiro válido");
        // Empty UsaConcentrador is not "S", so the informational box and a first end request come
        // first. Empty PortaConc then fails conversion, which brings the error box and a second
        // end request. That explains PedidosFim 2 with one close request and a single log line,
        // since the notice writes no log line.
        ASSERT_EQ(posto.Dialogos.Caixas.size(), 2u);
        EXPECT_EQ(posto.Dialogos.Caixas[0].Tipo, TTipoMensagem::Informacao);
        EXPECT_TRUE(posto.Dialogos.Caixas[0].Texto.startsWith(
            QStringLiteral("O sistema não foi configurado para usar concentrador.")));
        EXPECT_EQ(posto.Dialogos.Caixas[1].Tipo, TTipoMensagem::Erro);
        EXPECT_EQ(posto.Dialogos.Caixas[1].Texto, motivo);
        EXPECT_EQ(posto.Janela.PedidosFechamento, 1);
        EXPECT_EQ(posto.Janela.PedidosFim, 2);
        EXPECT_EQ(
            posto.ErrosLog(),
            QStringList{TPosto::Carimbo() + QStringLiteral("Erro na inicialização: ") + motivo});
        // The conversion fails before any port is opened.
        EXPECT_TRUE(posto.Concentrador->Portas.isEmpty());
        EXPECT_FALSE(c.Ciclo().LeConcentrador().isActive());
    }
}

// Writes the bytes exactly as given and truncates any earlier file. If the open fails, ASSERT_TRUE
// returns from this helper only, and the caller carries on.
void Escreve(const QString& caminho, const QByteArray& conteudo) {
    QFile arquivo(caminho);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
    arquivo.write(conteudo);
}

// What only a person can mend in the connection's configuration ends
// start-up at once, instead of a wait for a database that never comes: one
// error-log line, the box (counting down), and the code the service unit
// does not restart. The concentrator is never touched.
TEST(Inicializacao, ConfiguracaoDaConexaoQueSoUmaPessoaConsertaTerminaAPartida) {
    // Motivo is a fragment. The check below accepts it right after the standard prefix or anywhere
    // in the text, since some messages add a file name around it.
    const struct {
        const char* Nome;
        std::function<void(TPosto&)> Prepara;
        const char* Motivo;  // what follows "...pelo seguinte motivo: \r", in part
    } casos[] = {
        // No Caminho.ini and no alias file: the alias lookup fails.
        {"sem alias", [](TPosto& p) { p.DefineParaPosto({}); }, "Alias não encontrado: Varmeno"},
        // There, but it cannot be read: a link to nothing.
        {"ilegivel",
         [](TPosto& p) {
             p.Prepara();
             // A symbolic link to a missing file: the name exists in the directory, but reading it
             // fails.
             ASSERT_TRUE(QFile::remove(p.Trabalho() + QStringLiteral("Caminho.ini")));
             ASSERT_TRUE(QFile::link(p.Trabalho() + QStringLiteral("sumiu.ini"),
                                     p.Trabalho() + QStringLiteral("Caminho.ini")));
         },
         "Não foi possível ler o arquivo "},
        {"sem secao",
         [](TPosto& p) {
             p.Prepara();
             // The keys are there but stand under no section header, so no database path is found.
             Escreve(p.Trabalho() + QStringLiteral("Caminho.ini"),
                     "CAMINHO=/tmp/x.fdb\r\nUSUARIO=SYSDBA\r\n");
         },
         "não informa o banco de dados (CAMINHO)."},
        {"bytes binarios",
         [](TPosto& p) {
             p.Prepara();
             // The explicit length of 30 keeps the embedded zero bytes; the const char*
             // constructor alone would stop at the first one.
             Escreve(p.Trabalho() + QStringLiteral("Caminho.ini"),
                     QByteArray("\x00\xff\xfe[DATABASE\x00ESTOQUE]\r\nCAMINHO=\x01\x02\x80\r\n\xff",
                                30));
         },
         "não informa o banco de dados (CAMINHO)."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Nome);
        TPosto posto;
        c.Prepara(posto);
        TComunicador& comunicador = posto.Cria();
        comunicador.FormCreate();
        const auto& caixas = posto.Dialogos.Caixas;
        ASSERT_EQ(caixas.size(), 1u);
        EXPECT_EQ(caixas[0].Tipo, TTipoMensagem::Erro);
        EXPECT_EQ(caixas[0].Prazo, TInicializacao::PrazoCaixaS);
        const QString inicio =
            QStringLiteral("Impossível conectar ao banco de dados pelo seguinte motivo: \r");
        EXPECT_TRUE(caixas[0].Texto.startsWith(inicio + QString::fromUtf8(c.Motivo)) ||
                    caixas[0].Texto.contains(QString::fromUtf8(c.Motivo)))
            << caixas[0].Texto.toStdString();
        // The log line carries the whole box text after the start-up error prefix.
        EXPECT_EQ(posto.ErrosLog(),
                  QStringList{TPosto::Carimbo() + QStringLiteral("Erro na inicialização: ") +
                              caixas[0].Texto});
        EXPECT_EQ(posto.Janela.PedidosFim, 1);
        // A configuration fault ends with the code the service unit does not restart, unlike the
        // unreachable database's CodigoFalhaInicio.
        EXPECT_EQ(posto.Janela.CodigoFim, TComunicador::CodigoFalhaConfiguracao);
        EXPECT_FALSE(comunicador.Ciclo().LeConcentrador().isActive());
        // Start-up stopped before the concentrator was created.
        EXPECT_FALSE(comunicador.Concentrador()) << "the concentrator is never touched";
    }
}

// A station database without a table or column the capture or the status
// publishing uses: start-up names what is missing, logs it and ends, instead
// of failing every fueling later.
TEST(Inicializacao, EstruturaQueFaltaNoBancoENomeadaEAPartidaTermina) {
    // Each case removes one object. Falta is the uppercase name that start-up must report.
    // VisualizaStatus "S" keeps status publishing on, so its column is among what is checked.
    const struct {
        const char* Nome;
        const char* Sql;
        const char* Falta;
    } casos[] = {
        {"tabela", "DROP TABLE MvAbast", "tabela MVABAST"},
        {"coluna", "ALTER TABLE Bombas DROP CodTanque", "coluna BOMBAS.CODTANQUE"},
        {"coluna do status", "ALTER TABLE Bombas DROP statusbico", "coluna BOMBAS.STATUSBICO"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Nome);
        TPosto posto;
        TParaPosto p;
        p.VisualizaStatus = QStringLiteral("S");
        posto.Prepara(p);
        // The appended COMMIT makes the change visible to the connection that start-up opens.
        ExecutaSql(posto.Banco, QString::fromLatin1(c.Sql) + QStringLiteral("; COMMIT;"));
        TComunicador& comunicador = posto.Cria();
        comunicador.FormCreate();
        const QString texto = QStringLiteral("O banco de dados não tem o que o comunicador usa: ") +
                              QLatin1String(c.Falta);
        ASSERT_EQ(posto.Dialogos.Caixas.size(), 1u);
        EXPECT_EQ(posto.Dialogos.Caixas[0].Tipo, TTipoMensagem::Erro);
        EXPECT_EQ(posto.Dialogos.Caixas[0].Texto, texto);
        EXPECT_EQ(posto.ErrosLog(), QStringList{TPosto::Carimbo() +
                                                QStringLiteral("Erro na inicialização: ") + texto});
        EXPECT_EQ(posto.Janela.PedidosFechamento, 1);
        EXPECT_FALSE(comunicador.Ciclo().LeConcentrador().isActive());
        EXPECT_FALSE(comunicador.Concentrador()) << "the concentrator is never touched";
    }
}

// An untuned station database: one line says which index to create, and
// the station starts as usual.
TEST(Inicializacao, MvAbastSemIndiceDeixaUmaLinhaNoLogEAPartidaSegue) {
    TPosto posto;
    posto.Prepara();
    // Without this index, start-up writes only the TextoFaltaIndiceMvAbast line, shows no box and
    // arms the timer.
    ExecutaSql(posto.Banco, QStringLiteral("DROP INDEX IX_MvAbast_Slot; COMMIT;"));
    TComunicador& c = posto.Cria();
    c.FormCreate();
    EXPECT_TRUE(posto.Dialogos.Caixas.empty());
    EXPECT_TRUE(c.Ciclo().LeConcentrador().isActive());
    EXPECT_EQ(posto.ErrosLog(), QStringList{TPosto::Carimbo() + TextoFaltaIndiceMvAbast()});
}

// Caminho.ini naming a database that is not there (a share not mounted yet
// looks the same): start-up waits, asks, reports and ends as with any
// database out of reach; the concentrator is never opened.
TEST(Inicializacao, CaminhoIniEstragadoTerminaAPartidaComAvisoELinhaDeLog) {
    const struct {
        const char* Nome;
        QByteArray Conteudo;
    } casos[] = {
        {"caminho inexistente",
         QByteArray("[DATABASEESTOQUE]\r\nCAMINHO=/nao/existe/posto.fdb\r\nUSUARIO=SYSDBA\r\n")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Nome);
        TPosto posto;
        posto.Prepara();
        QFile ini(posto.Trabalho() + QStringLiteral("Caminho.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(c.Conteudo);
        ini.close();
        TComunicador& comunicador = posto.Cria();
        comunicador.FormCreate();
        const auto& caixas = posto.Dialogos.Caixas;
        // The question, then the error box. Its text comes from the database driver, so only its
        // presence is checked.
        ASSERT_EQ(caixas.size(), 2u);
        EXPECT_EQ(
            caixas[0].Texto,
            QStringLiteral("Impossível conectar ao banco de dados. \rDeseja tentar novamente?"));
        EXPECT_EQ(caixas[1].Tipo, TTipoMensagem::Erro);
        EXPECT_FALSE(caixas[1].Texto.isEmpty());
        ASSERT_EQ(posto.ErrosLog().size(), 2);
        EXPECT_TRUE(posto.ErrosLog()[0].startsWith(
            TPosto::Carimbo() +
            QStringLiteral(
                "Banco de dados inacessível ao iniciar; aguardando que ele responda: ")));
        EXPECT_EQ(posto.ErrosLog()[1],
                  TPosto::Carimbo() + QStringLiteral("Erro na inicialização: ") + caixas[1].Texto);
        EXPECT_EQ(posto.Janela.PedidosFim, 1);
        // A database out of reach ends with the restartable code.
        EXPECT_EQ(posto.Janela.CodigoFim, TComunicador::CodigoFalhaInicio);
        EXPECT_FALSE(comunicador.Concentrador());
    }
}

TEST(Inicializacao, FalhaDaLimpezaMostraAvisoGravaLogEAPartidaTermina) {
    TPosto posto;
    posto.Prepara();
    // An old issued fueling that the database refuses to delete.
    ExecutaSql(posto.Banco,
               QStringLiteral("INSERT INTO MvAbast (Data, Hora, CodBico, Emitido) "
                              "VALUES ('01.01.2024', '10:00:00', '01', 'S');"
                              "CREATE EXCEPTION E_Apaga 'exclusao recusada'; COMMIT;"));
    {
        TConexao conexao;
        ConfiguraConexaoTeste(conexao, posto.Banco);
        TQuery gatilho;
        gatilho.SetConnection(&conexao);
        gatilho.SetSQL(QStringLiteral(
            "CREATE TRIGGER T_Apaga FOR MvAbast BEFORE DELETE AS BEGIN EXCEPTION E_Apaga; END"));
        gatilho.ExecSQL();
    }
    GravaTexto(posto.Programa() + QStringLiteral("VarmenoECF.INI"),
               QStringLiteral("[POSTO]\r\nUSA_FID=S\r\n"));
    TComunicador& c = posto.Cria();
    c.FormCreate();
    const auto& caixas = posto.Dialogos.Caixas;
    ASSERT_EQ(caixas.size(), 1u);
    EXPECT_EQ(caixas[0].Tipo, TTipoMensagem::Informacao);
    const QString prefixo = QStringLiteral("Erro ao tentar apagar os abastecimentos antigos. ");
    ASSERT_TRUE(caixas[0].Texto.startsWith(prefixo));
    // The reason is everything after the box's prefix, and it must equal the log line's suffix.
    // The box says "tentar apagar", while the log says "apagar".
    const QString motivo = caixas[0].Texto.mid(prefixo.size());
    EXPECT_FALSE(motivo.isEmpty());
    EXPECT_EQ(posto.ErrosLog(),
              QStringList{TPosto::Carimbo() +
                          QStringLiteral("Erro ao apagar os abastecimentos antigos. ") + motivo});
    EXPECT_TRUE(c.Ciclo().LeConcentrador().isActive());
    EXPECT_TRUE(c.Estacao().UsaFid());
    EXPECT_EQ(posto.Janela.PedidosFim, 0);
    EXPECT_EQ(posto.Janela.PedidosFechamento, 0);
}

TEST(Inicializacao, BancoQueVoltaDuranteAPerguntaConectaNoSim) {
    TPosto posto;
    posto.DefineParaPosto({});
    const QString depois = posto.Raiz() + QStringLiteral("depois/estacao.fdb");
    posto.EscreveCaminhoIni(posto.Trabalho(), depois);
    posto.Dialogos.Respostas = {TResposta::Sim};
    ASSERT_TRUE(QDir().mkpath(posto.Raiz() + QStringLiteral("depois")));
    posto.Dialogos.AoMostrar = [&](const Caixa&) {
        // The database comes up while the operator is being asked.
        EXPECT_TRUE(QFile::rename(posto.Banco, depois));
    };
    TComunicador& c = posto.Cria();
    c.FormCreate();
    ASSERT_EQ(posto.Dialogos.Caixas.size(), 1u);
    EXPECT_EQ(posto.Dialogos.Caixas[0].Botoes, TBotoes::SimNao);
    EXPECT_TRUE(c.Estacao().CnVarmeno().Connected());
    EXPECT_TRUE(c.Ciclo().LeConcentrador().isActive());
    // One line when the wait began and one when the database answered.
    ASSERT_EQ(posto.ErrosLog().size(), 2);
    EXPECT_TRUE(posto.ErrosLog()[0].startsWith(
        TPosto::Carimbo() +
        QStringLiteral("Banco de dados inacessível ao iniciar; aguardando que ele responda: ")));
    EXPECT_EQ(
        posto.ErrosLog()[1],
        TPosto::Carimbo() + QStringLiteral("O banco de dados respondeu; a inicialização continua"));
}

// A Caminho.ini beside the program, naming a wrong file, is ignored. The BDE.ini alias Varmeno in
// the program directory supplies the database, as the Database parameter shows.
TEST(Inicializacao, CaminhoIniSoAoLadoDoProgramaNaoEUsado) {
    TPosto posto;
    posto.DefineParaPosto({});
    posto.EscreveCaminhoIni(posto.Programa(), posto.Raiz() + QStringLiteral("errado.fdb"));
    GravaTexto(
        posto.Programa() + QStringLiteral("BDE.ini"),
        QStringLiteral("[Varmeno]\r\nSERVER NAME=%1\r\nUSER NAME=SYSDBA\r\n").arg(posto.Banco));
    TComunicador& c = posto.Cria();
    c.FormCreate();
    EXPECT_TRUE(posto.Dialogos.Caixas.empty());
    EXPECT_EQ(c.Estacao().CnVarmeno().Parametro(QStringLiteral("Database")), posto.Banco);
    EXPECT_TRUE(c.Estacao().CnVarmeno().Connected());
    EXPECT_TRUE(c.Ciclo().LeConcentrador().isActive());
}

// The file name matches in any case. An empty password leaves out the Password line entirely
// instead of writing it with an empty value.
TEST(Inicializacao, CaminhoIniEncontradoSemConsiderarCaixaESenhaVaziaTiraALinha) {
    struct {
        QString Arquivo;
        QString Senha;
        bool LinhaSenha;
    } casos[] = {
        {QStringLiteral("CAMINHO.INI"), QString(), false},
        {QStringLiteral("caminho.ini"), QStringLiteral("segredo"), true},
    };
    TPosto posto;
    posto.DefineParaPosto({});
    for (const auto& caso : casos) {
        posto.Reinicia();
        // Clears the working directory so that the previous case's file, whose name may differ
        // only in case, cannot be found instead.
        for (const QString& antigo : QDir(posto.Trabalho()).entryList(QDir::Files))
            QFile::remove(posto.Trabalho() + antigo);
        posto.EscreveCaminhoIni(posto.Trabalho(), posto.Banco, caso.Senha, caso.Arquivo);
        TComunicador& c = posto.Cria();
        c.FormCreate();
        EXPECT_TRUE(posto.Dialogos.Caixas.empty()) << caso.Arquivo.toStdString();
        EXPECT_EQ(c.Estacao().CnVarmeno().Parametro(QStringLiteral("Database")), posto.Banco);
        EXPECT_EQ(TemLinha(c.Estacao().CnVarmeno().Parametros(), QStringLiteral("Password")),
                  caso.LinhaSenha)
            << c.Estacao().CnVarmeno().Parametros().join(u'|').toStdString();
        EXPECT_EQ(c.Estacao().CnVarmeno().Parametro(QStringLiteral("User_Name")),
                  QStringLiteral("SYSDBA"));
        EXPECT_TRUE(c.Estacao().CnVarmeno().Connected());
    }
}

// The section and key match in any case, but only the exact value "S" turns FID on. A missing file
// means off.
TEST(Inicializacao, UsaFidSoComSExato) {
    struct {
        const char* Conteudo;  // nullptr: no file
        bool Fid;
    } casos[] = {{nullptr, false},
                 {"[POSTO]\r\nUSA_FID=S\r\n", true},
                 {"[posto]\r\nusa_fid=S\r\n", true},
                 {"[POSTO]\r\nUSA_FID=s\r\n", false},
                 {"[POSTO]\r\nUSA_FID=N\r\n", false}};
    TPosto posto;
    for (const auto& caso : casos) {
        posto.Reinicia();
        QFile::remove(posto.Programa() + QStringLiteral("VarmenoECF.INI"));
        if (caso.Conteudo)
            GravaTexto(posto.Programa() + QStringLiteral("VarmenoECF.INI"),
                       QString::fromUtf8(caso.Conteudo));
        TComunicador& c = posto.Inicia();
        EXPECT_EQ(c.Estacao().UsaFid(), caso.Fid)
            << (caso.Conteudo ? caso.Conteudo : "sem arquivo");
    }
}

// Only the exact value "S" makes start-up set the concentrator's clock, and it does so once.
TEST(Inicializacao, AcertaRelogioSoComSExato) {
    TPosto posto;
    for (const auto& [valor, acertos] : std::vector<std::pair<QString, int>>{
             {QStringLiteral("S"), 1}, {QStringLiteral("s"), 0}, {QStringLiteral("N"), 0}}) {
        posto.Reinicia();
        TParaPosto p;
        p.AcertaDataConc = valor;
        posto.Inicia(p);
        EXPECT_EQ(posto.Concentrador->AcertosRelogio, acertos) << valor.toStdString();
    }
}
