// The built program against what a station lives through: the database
// server stopped and started again while fuelings come in, and the program
// killed at any moment. Whatever the simulator says it handed over must end
// in MvAbast exactly once.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "AmbienteSimulador.h"
#include "BancoTeste.h"
#include "ProgramaTeste.h"
#include "ServidorProprio.h"
#include "capture/DiarioAbastecimentos.h"
#include "capture/registros/BytesRegistro.h"
#include "data/Conexao.h"
#include "data/DataSet.h"
#include "tests/ImpressaoQt.h"

namespace {

// A fueling as both sides can name it: concentrator code, register number
// and closing totalizer (in thousandths, so that equal doubles compare).
using TChave = std::tuple<QString, int, qint64>;

qint64 Milesimos(double litros) {
    return qRound64(litros * 1000.0);
}

struct TContagem {
    int Entregues = 0;  // distinct fuelings the simulator handed over
    int Gravados = 0;   // MvAbast rows
    int Duplicados = 0;
    int Perdidos = 0;
    int Estranhos = 0;   // rows of no fueling handed over
    QStringList Faltas;  // what went wrong, fueling by fueling
};

// The program's folder with the library beside it, the working folder with
// Caminho.ini, the simulator's state.
class TEstacaoPrograma {
  public:
    TEstacaoPrograma() {
        EXPECT_TRUE(m_raiz.isValid());
        EXPECT_TRUE(m_pastas.Prontas());
        Arquivo = CriaBancoTeste(m_raiz.path(), true);
    }
    ~TEstacaoPrograma() {
        if (m_processo.state() != QProcess::NotRunning) {
            m_processo.kill();
            m_processo.waitForFinished(10000);
        }
        if (::testing::Test::HasFailure()) {
            // Kept for a look: the program's files and the simulator's journal.
            m_raiz.setAutoRemove(false);
            QFile::copy(QDir(Sim.PastaEstado()).filePath(QStringLiteral("diario.txt")),
                        QDir(m_raiz.path()).filePath(QStringLiteral("diario-simulador.txt")));
            std::printf("arquivos em %s\n", qPrintable(m_raiz.path()));
        }
    }

    QString Raiz() const { return m_raiz.path(); }

    void DefineBanco(const QString& banco, const QString& senha) {
        Banco = banco;
        ASSERT_TRUE(m_pastas.EscreveCaminhoIni(banco, senha));
    }

    void Inicia() {
        ASSERT_TRUE(IniciaPrograma(m_processo, m_pastas.Executavel(), m_pastas.Trabalho(),
                                   Sim.PastaEstado()));
    }
    bool Rodando() const { return m_processo.state() == QProcess::Running; }
    void Mata() {
        m_processo.kill();  // SIGKILL
        ASSERT_TRUE(m_processo.waitForFinished(10000));
        m_processo.readAll();
    }
    // SIGTERM, and how long the program took to end (-1: it did not).
    qint64 TerminaEmMs(int limiteMs) {
        QElapsedTimer relogio;
        relogio.start();
        m_processo.terminate();
        if (!m_processo.waitForFinished(limiteMs))
            return -1;
        EXPECT_EQ(m_processo.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_processo.exitCode(), 0);
        m_processo.readAll();
        return relogio.elapsed();
    }
    // SIGTERM: the tray menu's "&Sair", after the cycle in progress.
    void Termina() {
        m_processo.terminate();
        ASSERT_TRUE(m_processo.waitForFinished(60000));
        EXPECT_EQ(m_processo.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_processo.exitCode(), 0) << m_processo.readAll().toStdString();
    }
    QByteArray Saida() { return m_processo.readAll(); }

    void Abastece(const char* bico) {
        std::uniform_int_distribution<int> centilitros(100, 5000);
        Sim.Simconc({QStringLiteral("abastece"), QLatin1String(bico),
                     QString::number(centilitros(Aleatorio) / 100.0, 'f', 2),
                     QStringLiteral("5.899")});
    }
    int NaFila() const { return Sim.Simconc({QStringLiteral("pendentes")}).trimmed().toInt(); }

    QString ArquivoPrograma(const QString& nome) const { return m_pastas.ArquivoPrograma(nome); }
    // Nothing queued in the simulator and nothing pending in the journal.
    bool Drenado() const {
        return NaFila() == 0 &&
               LeArquivo(ArquivoPrograma(TDiarioAbastecimentos::NomeArquivo())).trimmed().isEmpty();
    }
    bool EsperaDrenar(int ms) {
        QDeadlineTimer prazo(ms);
        int seguidas = 0;
        while (!prazo.hasExpired() && Rodando()) {
            // Twice in a row, a cycle apart: a fueling between the two
            // files is not missed.
            seguidas = Drenado() ? seguidas + 1 : 0;
            if (seguidas >= 2)
                return true;
            QThread::msleep(1200);
        }
        return false;
    }

    QStringList LinhasErro() const {
        const QString texto =
            QString::fromLatin1(LeArquivo(ArquivoPrograma(QStringLiteral("LogErroConcentrador"))));
        return texto.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    int LinhasCom(const QString& trecho) const {
        int n = 0;
        for (const QString& l : LinhasErro())
            n += l.contains(trecho) ? 1 : 0;
        return n;
    }

    // The simulator's journal against MvAbast.
    TContagem Confere(const QString& senha) {
        std::set<TChave> entregues;
        for (const QByteArray& linha : Sim.Entregas()) {
            const QList<QByteArray> campos = linha.split(' ');
            if (campos.size() != 4)
                continue;
            const QByteArray bytes = QByteArray::fromHex(campos[3].mid(6));
            if (bytes.size() != qsizetype(TAbastecimento::Tamanho))
                continue;
            const auto r = RegistroDe<TAbastecimento>(bytes);
            entregues.insert(
                {QString::fromLatin1(campos[2].mid(5)), r.Registro(), Milesimos(r.Encerrante())});
        }
        TConexao conexao;
        ConfiguraConexaoTeste(conexao, Banco, senha);
        TQuery q;
        q.SetConnection(&conexao);
        q.SetSQL(
            QStringLiteral("Select b.CodConcentrador, m.Id, m.EncerranteFinal From MvAbast m "
                           "Join Bombas b On b.CodBico = m.CodBico"));
        q.Open();
        std::map<TChave, int> linhas;
        TContagem c;
        c.Entregues = int(entregues.size());
        for (; !q.Eof(); q.Next()) {
            ++c.Gravados;
            ++linhas[{q.AsString(QStringLiteral("CodConcentrador")),
                      q.AsInteger(QStringLiteral("Id")),
                      Milesimos(q.AsFloat(QStringLiteral("EncerranteFinal")))}];
        }
        q.Close();
        conexao.Close();
        for (const TChave& k : entregues) {
            const auto it = linhas.find(k);
            const QString nome = QStringLiteral("bico %1 registro %2 encerrante %3")
                                     .arg(std::get<0>(k))
                                     .arg(std::get<1>(k))
                                     .arg(std::get<2>(k));
            if (it == linhas.end()) {
                ++c.Perdidos;
                c.Faltas << QStringLiteral("perdido: ") + nome;
            } else if (it->second > 1) {
                c.Duplicados += it->second - 1;
                c.Faltas << QStringLiteral("%1 vezes: ").arg(it->second) + nome;
            }
        }
        for (const auto& [k, n] : linhas)
            c.Estranhos += entregues.count(k) ? 0 : n;
        return c;
    }

    QString Arquivo, Banco;
    TAmbienteSimulador Sim;
    std::mt19937 Aleatorio{1};

  private:
    QTemporaryDir m_raiz;
    TPastasPrograma m_pastas{m_raiz.path(), QStringLiteral(COMUNICADOR_EXE),
                             QStringLiteral(COMPANYTEC_SIM_LIB)};
    QProcess m_processo;
};

void Imprime(const char* teste, const TContagem& c) {
    std::printf("%s: entregues=%d gravados=%d duplicados=%d perdidos=%d estranhos=%d\n", teste,
                c.Entregues, c.Gravados, c.Duplicados, c.Perdidos, c.Estranhos);
    for (const QString& f : c.Faltas)
        std::printf("  %s\n", qPrintable(f));
    std::fflush(stdout);
}

TEST(Resistencia, ServidorParadoDuasVezesNenhumAbastecimentoSePerdeNemDuplica) {
    TEstacaoPrograma e;
    TServidorProprio servidor(COMUNICADOR_RESISTENCIA_PORTA);
    ASSERT_TRUE(servidor.Executa(QStringLiteral("start")));
    e.DefineBanco(servidor.Endereco(e.Arquivo), SenhaServidorTeste());
    for (const char* bico : {"004", "005", "068"})
        e.Abastece(bico);
    e.Inicia();

    // One fueling about every 700 ms on three nozzles; the server goes down
    // for a few seconds twice while they come in.
    const char* bicos[] = {"004", "005", "068"};
    QElapsedTimer relogio;
    relogio.start();
    int proximo = 0;
    const auto abastecePor = [&](qint64 ms) {
        const qint64 fim = relogio.elapsed() + ms;
        while (relogio.elapsed() < fim) {
            e.Abastece(bicos[proximo++ % 3]);
            QThread::msleep(700);
        }
    };
    // Up long enough between the two for the program to see it back: while
    // the database is out of reach it tries again every 10 s.
    for (int queda = 0; queda < 2; ++queda) {
        abastecePor(queda == 0 ? 5000 : 14000);
        ASSERT_TRUE(servidor.Executa(QStringLiteral("stop")));
        abastecePor(5000);
        ASSERT_TRUE(servidor.Executa(QStringLiteral("start")));
    }
    abastecePor(4000);
    ASSERT_TRUE(e.Rodando()) << e.Saida().toStdString();

    ASSERT_TRUE(e.EsperaDrenar(120000))
        << "fila " << e.NaFila() << "\n"
        << e.LinhasErro().join(u'\n').toStdString() << e.Saida().toStdString();
    e.Termina();

    const TContagem c = e.Confere(SenhaServidorTeste());
    Imprime("servidor parado", c);
    EXPECT_GE(c.Entregues, 20);
    EXPECT_EQ(c.Perdidos, 0);
    EXPECT_EQ(c.Duplicados, 0);
    EXPECT_EQ(c.Estranhos, 0);
    EXPECT_EQ(c.Gravados, c.Entregues);
    const QString erros = e.LinhasErro().join(u'\n');
    for (const QString& l : e.LinhasErro())
        std::printf("  %s\n", l.toLocal8Bit().constData());
    EXPECT_EQ(e.LinhasCom(QStringLiteral("Conexão com o banco de dados perdida: ")), 2)
        << erros.toStdString();
    EXPECT_EQ(e.LinhasCom(QStringLiteral("Conexão com o banco de dados restabelecida")), 2)
        << erros.toStdString();
    EXPECT_FALSE(QFile::exists(e.ArquivoPrograma(TDiarioAbastecimentos::NomeArquivoRetidos())));
}

TEST(Resistencia, ProgramaMortoComSigkillNenhumAbastecimentoSePerdeNemDuplica) {
    const unsigned semente = qEnvironmentVariableIsSet("RESISTENCIA_SEMENTE")
                                 ? unsigned(qEnvironmentVariableIntValue("RESISTENCIA_SEMENTE"))
                                 : 20241225u;
    std::printf("semente=%u (RESISTENCIA_SEMENTE=%u repete a corrida)\n", semente, semente);
    std::fflush(stdout);

    TEstacaoPrograma e;
    e.Aleatorio.seed(semente);
    e.DefineBanco(e.Arquivo, QStringLiteral("masterkey"));
    const QString diario = e.ArquivoPrograma(TDiarioAbastecimentos::NomeArquivo());
    const char* bicos[] = {"004", "005", "068"};
    std::uniform_int_distribution<int> espera(300, 3000);
    std::uniform_int_distribution<int> atraso(0, 15);
    std::bernoulli_distribution noMeio(0.6);

    QElapsedTimer relogio;
    relogio.start();
    int rodadas = 0, comPendentes = 0, proximo = 0;
    while (rodadas < 20 && relogio.elapsed() < 110000) {
        for (int i = 0; i < 2; ++i)
            e.Abastece(bicos[proximo++ % 3]);
        e.Inicia();
        if (noMeio(e.Aleatorio)) {
            // In the middle of storing: a few milliseconds after the journal
            // got its entry, before or after the commit, before or after the
            // entry is cleared. (The instant between the library's hand-over
            // and that entry, a tenth of a millisecond, is not aimed at: a
            // fueling killed there is lost, as with any library that hands a
            // fueling over once.)
            QDeadlineTimer prazo(8000);
            while (QFileInfo(diario).size() == 0 && !prazo.hasExpired() && e.Rodando())
                QThread::usleep(200);
            QThread::msleep(atraso(e.Aleatorio));
        } else {
            QThread::msleep(espera(e.Aleatorio));
        }
        ASSERT_TRUE(e.Rodando()) << e.Saida().toStdString();
        e.Mata();
        ++rodadas;
        comPendentes += LeArquivo(diario).contains("P ") ? 1 : 0;
    }

    // A clean run stores what is left.
    e.Inicia();
    ASSERT_TRUE(e.EsperaDrenar(120000))
        << "fila " << e.NaFila() << "\n"
        << e.LinhasErro().join(u'\n').toStdString() << e.Saida().toStdString();
    e.Termina();

    const TContagem c = e.Confere(QStringLiteral("masterkey"));
    std::printf(
        "rodadas=%d com entradas no diario ao morrer=%d entregas no diario do simulador=%d\n",
        rodadas, comPendentes, int(e.Sim.Entregas().size()));
    Imprime("sigkill", c);
    EXPECT_GE(rodadas, 10);
    EXPECT_EQ(c.Perdidos, 0);
    EXPECT_EQ(c.Duplicados, 0);
    EXPECT_EQ(c.Estranhos, 0);
    EXPECT_EQ(c.Gravados, c.Entregues);
    EXPECT_FALSE(QFile::exists(e.ArquivoPrograma(TDiarioAbastecimentos::NomeArquivoRetidos())));
}

// The server frozen mid-stream (SIGSTOP) while fuelings come in: the program
// gives up the call at its bound instead of hanging, ends within the bound
// when asked to while the server is still silent, and once the server is
// back every fueling handed over is stored exactly once.
TEST(Resistencia, ServidorCongeladoNaoPrendeOProgramaNemPerdeAbastecimento) {
    TEstacaoPrograma e;
    TServidorProprio servidor(COMUNICADOR_RESISTENCIA_PORTA);
    ASSERT_TRUE(servidor.Executa(QStringLiteral("start")));
    e.DefineBanco(servidor.Endereco(e.Arquivo), SenhaServidorTeste());
    const char* bicos[] = {"004", "005", "068"};
    int proximo = 0;
    for (int i = 0; i < 3; ++i)
        e.Abastece(bicos[proximo++ % 3]);
    e.Inicia();
    ASSERT_TRUE(e.EsperaDrenar(60000)) << e.LinhasErro().join(u'\n').toStdString();

    struct TDescongela {
        TServidorProprio& s;
        ~TDescongela() { s.Sinal(SIGCONT); }
    } descongela{servidor};

    // Frozen for longer than the call bound, with fuelings coming in.
    ASSERT_TRUE(servidor.Sinal(SIGSTOP));
    for (int i = 0; i < 6; ++i) {
        e.Abastece(bicos[proximo++ % 3]);
        QThread::msleep(2500);
    }
    ASSERT_TRUE(e.Rodando()) << e.Saida().toStdString();
    ASSERT_TRUE(servidor.Sinal(SIGCONT));
    for (int i = 0; i < 3; ++i)
        e.Abastece(bicos[proximo++ % 3]);
    ASSERT_TRUE(e.EsperaDrenar(90000)) << "fila " << e.NaFila() << "\n"
                                       << e.LinhasErro().join(u'\n').toStdString();

    // Frozen again, and the program asked to end while it is.
    ASSERT_TRUE(servidor.Sinal(SIGSTOP));
    e.Abastece(bicos[proximo++ % 3]);
    QThread::msleep(3000);
    const qint64 fim = e.TerminaEmMs(40000);
    std::printf("servidor congelado: o programa terminou %lld ms depois do pedido\n",
                static_cast<long long>(fim));
    EXPECT_GE(fim, 0) << "a frozen server held the program";
    EXPECT_LT(fim, 20000);
    ASSERT_TRUE(servidor.Sinal(SIGCONT));

    e.Inicia();
    ASSERT_TRUE(e.EsperaDrenar(90000)) << "fila " << e.NaFila() << "\n"
                                       << e.LinhasErro().join(u'\n').toStdString();
    e.Termina();
    const TContagem c = e.Confere(SenhaServidorTeste());
    Imprime("servidor congelado", c);
    for (const QString& l : e.LinhasErro())
        std::printf("  %s\n", l.toLocal8Bit().constData());
    EXPECT_GE(c.Entregues, 10);
    EXPECT_EQ(c.Perdidos, 0);
    EXPECT_EQ(c.Duplicados, 0);
    EXPECT_EQ(c.Estranhos, 0);
    EXPECT_EQ(c.Gravados, c.Entregues);
    EXPECT_FALSE(QFile::exists(e.ArquivoPrograma(TDiarioAbastecimentos::NomeArquivoRetidos())));
}

}  // namespace
