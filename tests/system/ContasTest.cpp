// The built program in a folder shared by a group, as the package installs
// it (root's program, set-group-ID and sticky, 3775), run by throwaway
// accounts of that group: two members one after another, then one member
// meeting a file of the folder it cannot use (another account's, a link, a
// folder of that name). Root ignores file modes, so nothing here runs the
// program as root; the test itself needs root to make the accounts.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <set>

#include "AmbienteSimulador.h"
#include "BancoTeste.h"
#include "ProgramaTeste.h"
#include "app/TravaExecucao.h"
#include "tests/ImpressaoQt.h"

namespace {

int Executa(const QString& programa, const QStringList& argumentos) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, argumentos);
    if (!p.waitForFinished(60000))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QList<QByteArray> Linhas(const QString& arquivo) {
    QList<QByteArray> linhas = LeArquivo(arquivo).split('\n');
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    return linhas;
}

// A group and two of its members, made for the test and removed after it.
class Contas {
  public:
    Contas() {
        const QString sufixo = QString::number(::getpid() % 100000);
        Grupo = QStringLiteral("cpg") + sufixo;
        A = QStringLiteral("cpa") + sufixo;
        B = QStringLiteral("cpb") + sufixo;
        Prontas = Executa(QStringLiteral("groupadd"), {Grupo}) == 0;
        for (const QString& conta : {A, B}) {
            Prontas = Prontas && Executa(QStringLiteral("useradd"),
                                         {QStringLiteral("-M"), QStringLiteral("-N"),
                                          QStringLiteral("-g"), Grupo, QStringLiteral("-s"),
                                          QStringLiteral("/usr/sbin/nologin"), conta}) == 0;
        }
    }
    ~Contas() {
        for (const QString& conta : {A, B})
            Executa(QStringLiteral("userdel"), {conta});
        Executa(QStringLiteral("groupdel"), {Grupo});
    }
    Contas(const Contas&) = delete;
    Contas& operator=(const Contas&) = delete;

    QString Grupo, A, B;
    bool Prontas = false;
};

// The station: the program's folder as installed, a database on the tests'
// private server (so no account needs the database file), the simulated
// concentrator's state open to every account.
class PastaDoGrupo : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "precisa de root para criar as contas do teste";
        ASSERT_TRUE(contas.Prontas);
        ASSERT_TRUE(raiz.isValid());
        ASSERT_TRUE(pastas.Prontas());
        QFile::setPermissions(raiz.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                               QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                               QFileDevice::ExeOther);
        ASSERT_EQ(Executa(QStringLiteral("chown"),
                          {QStringLiteral("root:") + contas.Grupo, pastas.Programa()}),
                  0);
        ASSERT_EQ(Executa(QStringLiteral("chmod"), {QStringLiteral("3775"), pastas.Programa()}), 0);
        const QString dados = QDir(raiz.path()).filePath(QStringLiteral("banco"));
        ASSERT_TRUE(QDir().mkpath(dados));
        banco = ServidorTeste() + u':' + CriaBancoTeste(dados, true);
        ASSERT_TRUE(pastas.EscreveCaminhoIni(banco, SenhaServidorTeste()));
        sequenciaInicial = Sequencia();
        for (const QString& conta : {contas.A, contas.B}) {
            const QString casa = QDir(raiz.path()).filePath(conta);
            ASSERT_TRUE(QDir().mkpath(casa));
            ASSERT_EQ(Executa(QStringLiteral("chown"), {conta, casa}), 0);
        }
    }

    void TearDown() override {
        if (processo.state() != QProcess::NotRunning) {
            processo.kill();
            processo.waitForFinished(10000);
        }
    }

    // A fueling handed to the concentrator; the state stays open to the
    // accounts.
    void Abastece(const char* bico, const char* litros, const char* registro) {
        // Each pump at its nozzle's registered price: no price warning.
        const QString preco = qstrcmp(bico, "005") == 0   ? QStringLiteral("3.999")
                              : qstrcmp(bico, "068") == 0 ? QStringLiteral("6.199")
                                                          : QStringLiteral("5.899");
        sim.Simconc({QStringLiteral("abastece"), QLatin1String(bico), QLatin1String(litros), preco,
                     QStringLiteral("--registro"), QLatin1String(registro)});
        AbreEstado();
    }

    void AbreEstado() {
        Executa(QStringLiteral("chmod"),
                {QStringLiteral("-R"), QStringLiteral("a+rwX"), sim.PastaEstado()});
    }

    int NaFila() { return sim.Simconc({QStringLiteral("pendentes")}).trimmed().toInt(); }

    // The program as `conta`, from the working folder, nobody at the screen
    // (`supervisor`: as a service manager starts it, so a start-up box does
    // not count down first).
    void Inicia(const QString& conta, bool supervisor = false) {
        AbreEstado();
        QProcessEnvironment ambiente = AmbientePrograma(sim.PastaEstado());
        if (supervisor)
            ambiente.insert(QStringLiteral("NOTIFY_SOCKET"), QStringLiteral("@nenhum"));
        ambiente.insert(QStringLiteral("HOME"), QDir(raiz.path()).filePath(conta));
        ambiente.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        processo.setProcessEnvironment(ambiente);
        processo.setWorkingDirectory(pastas.Trabalho());
        processo.setProcessChannelMode(QProcess::MergedChannels);
        processo.start(
            QStringLiteral("setpriv"),
            {QStringLiteral("--reuid=") + conta, QStringLiteral("--regid=") + contas.Grupo,
             QStringLiteral("--init-groups"), QStringLiteral("--"), pastas.Executavel()});
        ASSERT_TRUE(processo.waitForStarted(10000));
    }

    // SIGTERM, as the tray's "Sair"; the exit code.
    int Termina() {
        processo.terminate();
        if (!processo.waitForFinished(30000)) {
            processo.kill();
            processo.waitForFinished(10000);
            return -1;
        }
        saida += processo.readAll();
        return processo.exitStatus() == QProcess::NormalExit ? processo.exitCode() : -1;
    }

    // Waits until `pronto` holds or the program ended or `prazoMs` passed.
    bool Espera(const std::function<bool()>& pronto, int prazoMs) {
        QDeadlineTimer prazo(prazoMs);
        while (!prazo.hasExpired()) {
            if (pronto())
                return true;
            if (processo.state() == QProcess::NotRunning)
                return pronto();
            QThread::msleep(250);
        }
        return pronto();
    }

    int Gravados() const {
        return ValorSql(banco, QStringLiteral("select count(*) from MvAbast")).toInt();
    }
    int Sequencia() const {
        return ValorSql(banco, QStringLiteral("select SequenciaAbast from ParaPosto")).toInt();
    }
    QString Arquivo(const QString& nome) const { return pastas.ArquivoPrograma(nome); }
    // An empty file as root's shell leaves it: root's, not the group's to
    // write.
    static bool CriaDeRoot(const QString& caminho) {
        QFile f(caminho);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.close();
        return QFile::setPermissions(caminho, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
    QString LogDoDia() const {
        return QStringLiteral("LogFluvio") +
               QDate::currentDate().toString(QStringLiteral("ddMMyyyy"));
    }
    QList<QByteArray> LinhasAtividade() const {
        QList<QByteArray> r;
        for (const QByteArray& l : Linhas(Arquivo(LogDoDia()))) {
            if (QRegularExpression(QStringLiteral("^ \\d\\d/\\d\\d/\\d{4} "))
                    .match(QString::fromLatin1(l))
                    .hasMatch())
                r.append(l);
        }
        return r;
    }
    // Error-log lines that mention `texto`.
    int LinhasErroCom(const QString& texto) const {
        int n = 0;
        for (const QByteArray& l : Linhas(Arquivo(QStringLiteral("LogErroConcentrador"))))
            n += QString::fromLatin1(l).contains(texto) ? 1 : 0;
        return n;
    }

    Contas contas;
    QTemporaryDir raiz;
    TPastasPrograma pastas{raiz.path(), QStringLiteral(COMUNICADOR_EXE),
                           QStringLiteral(COMPANYTEC_SIM_LIB)};
    TAmbienteSimulador sim;
    QString banco;
    int sequenciaInicial = 0;
    QProcess processo;
    QByteArray saida;
};

std::set<QByteArray> SemRepetidas(const QList<QByteArray>& linhas) {
    return {linhas.cbegin(), linhas.cend()};
}

TEST_F(PastaDoGrupo, DuasContasDoGrupoUmaDepoisDaOutraGravamCadaAbastecimentoUmaVez) {
    const struct {
        const QString& conta;
        std::vector<std::pair<const char*, const char*>> abastecimentos;  // nozzle, register
    } vezes[] = {
        {contas.A, {{"004", "1"}, {"005", "2"}}},
        {contas.B, {{"068", "3"}, {"004", "4"}}},
        {contas.A, {{"005", "5"}, {"010", "6"}}},  // 010: wired to no nozzle, kept
    };
    int gravados = 0;
    for (const auto& vez : vezes) {
        for (const auto& [bico, registro] : vez.abastecimentos)
            Abastece(bico, "2.5", registro);
        const int esperados =
            gravados + int(std::count_if(vez.abastecimentos.begin(), vez.abastecimentos.end(),
                                         [](const auto& a) { return qstrcmp(a.first, "010"); }));
        Inicia(vez.conta);
        EXPECT_TRUE(Espera([&] { return Gravados() == esperados && NaFila() == 0; }, 60000))
            << vez.conta.toStdString() << ": " << Gravados() << " gravados, " << NaFila()
            << " na fila\n"
            << LeArquivo(Arquivo(QStringLiteral("LogErroConcentrador"))).toStdString();
        EXPECT_EQ(Termina(), 0) << vez.conta.toStdString() << ": " << saida.toStdString();
        gravados = esperados;
    }
    EXPECT_EQ(Gravados(), 5);
    const QList<QByteArray> atividade = LinhasAtividade();
    EXPECT_EQ(atividade.size(), 5) << LeArquivo(Arquivo(LogDoDia())).toStdString();
    EXPECT_EQ(SemRepetidas(atividade).size(), std::size_t(atividade.size()));
    EXPECT_EQ(Linhas(Arquivo(QStringLiteral("AbastecimentosRetidos"))).size(), 1);
    // Only the unknown nozzle's lines: no file of the other account refused.
    for (const QByteArray& l : Linhas(Arquivo(QStringLiteral("LogErroConcentrador"))))
        EXPECT_TRUE(l.contains("010") || l.contains("AbastecimentosRetidos")) << l.toStdString();
    // Every file the accounts made is the group's to write.
    for (const QFileInfo& f : QDir(pastas.Programa()).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (f.ownerId() == 0)
            continue;  // the program and the library, copied in by root
        EXPECT_EQ(f.group(), contas.Grupo) << f.fileName().toStdString();
        EXPECT_TRUE(f.permission(QFileDevice::WriteGroup)) << f.fileName().toStdString();
    }
}

// Root would leave files no account of the group could replace: it ends at
// once, with the code a restart cannot mend, touching nothing but the line.
TEST_F(PastaDoGrupo, RootNaoRodaNaPastaDoGrupo) {
    Abastece("004", "10.5", "1");
    QProcessEnvironment ambiente = AmbientePrograma(sim.PastaEstado());
    ambiente.insert(QStringLiteral("NOTIFY_SOCKET"), QStringLiteral("@nenhum"));
    processo.setProcessEnvironment(ambiente);
    processo.setWorkingDirectory(pastas.Trabalho());
    processo.setProcessChannelMode(QProcess::MergedChannels);
    processo.start(pastas.Executavel(), {});
    ASSERT_TRUE(processo.waitForFinished(20000));
    EXPECT_EQ(processo.exitCode(), 78) << processo.readAll().toStdString();
    EXPECT_EQ(NaFila(), 1);
    EXPECT_EQ(LinhasErroCom(QStringLiteral("não roda como root")), 1);
    QStringList criados =
        QDir(pastas.Programa()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    criados.removeAll(QStringLiteral("comunicador"));
    criados.removeAll(QStringLiteral("libCompanytec.so"));
    EXPECT_EQ(criados, QStringList{QStringLiteral("LogErroConcentrador")});
}

// What the program does where a file of its folder cannot be used.
enum class TColeta {
    Continua,  // every fueling but the kept one stored, the bad one kept (or held)
    Para,      // nothing stored; the fuelings wait (journal or concentrator)
    NaoInicia  // ends at start-up with the code only a person mends
};

enum class TForma { DeOutraConta, Link, Pasta };

struct TCasoArquivo {
    const char* Nome;  // "LogFluvio" gets the day's date
    TColeta Coleta;
    // The error log can hold the line naming the file.
    bool LinhaNoLog = true;
};

class ArquivoInutilizavel : public PastaDoGrupo,
                            public ::testing::WithParamInterface<std::tuple<TCasoArquivo, TForma>> {
};

TEST_P(ArquivoInutilizavel, NadaSePerdeNadaSeRepeteUmaLinhaDizQualArquivo) {
    const auto [caso, forma] = GetParam();
    QString nome = QLatin1String(caso.Nome);
    if (nome == QLatin1String("LogFluvio"))
        nome = LogDoDia();
    const QString caminho = Arquivo(nome);
    const QString alvo = QDir(raiz.path()).filePath(QStringLiteral("alvo"));
    switch (forma) {
        case TForma::DeOutraConta:
            ASSERT_TRUE(CriaDeRoot(caminho));
            break;
        case TForma::Link: {
            // A file the member may write, somewhere else: never written
            // through the link.
            QFile f(alvo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("intocado\n");
            f.close();
            ASSERT_EQ(Executa(QStringLiteral("chown"), {contas.A, alvo}), 0);
            ASSERT_TRUE(QFile::link(alvo, caminho));
            break;
        }
        case TForma::Pasta:
            ASSERT_TRUE(QDir().mkpath(QDir(caminho).filePath(QStringLiteral("dentro"))));
            break;
    }

    Abastece("004", "10.5", "1");
    Abastece("010", "3", "2");  // wired to no nozzle: to be kept
    Abastece("005", "20", "9999");
    Inicia(contas.A);

    switch (caso.Coleta) {
        case TColeta::Continua:
            EXPECT_TRUE(Espera([&] { return Gravados() == 2 && NaFila() == 0; }, 60000))
                << Gravados() << " gravados, " << NaFila() << " na fila";
            break;
        case TColeta::Para:
            // Long enough for ten attempts of a fueling, or a runaway.
            Espera([] { return false; }, 12000);
            EXPECT_EQ(Gravados(), 0);
            break;
        case TColeta::NaoInicia:
            EXPECT_TRUE(processo.waitForFinished(20000));
            EXPECT_EQ(processo.exitCode(), 78) << processo.readAll().toStdString();
            EXPECT_EQ(Gravados(), 0);
            EXPECT_EQ(NaFila(), 3);
            break;
    }
    if (caso.Coleta != TColeta::NaoInicia) {
        if (nome == TTravaExecucao::NomeArquivo()) {
            // Still the lock of this copy: the tools beside it see it run.
            EXPECT_FALSE(TTravaExecucao(pastas.Programa()).Adquire());
        }
        // A few more cycles: whatever repeats shows now.
        Espera([] { return false; }, 4000);
        EXPECT_EQ(Termina(), 0) << saida.toStdString();
    }

    // Nothing lost: each fueling stored, kept, in the journal or still in
    // the concentrator.
    const int gravados = Gravados();
    const QByteArray diario = LeArquivo(Arquivo(QStringLiteral("AbastecimentosPendentes")));
    int pendentes = 0;
    for (const QByteArray& l : diario.split('\n'))
        pendentes += l.startsWith("P ") ? 1 : 0;
    const int retidos = nome == QLatin1String("AbastecimentosRetidos")
                            ? 0
                            : int(Linhas(Arquivo(QStringLiteral("AbastecimentosRetidos"))).size());
    EXPECT_GE(gravados + retidos + pendentes + NaFila(), 3)
        << gravados << " gravados, " << retidos << " guardados, " << pendentes << " no diário, "
        << NaFila() << " na fila";
    EXPECT_LE(gravados, 2);
    // Nothing twice: no activity line repeated, one increment for the 9999
    // once it is stored.
    const QList<QByteArray> atividade = LinhasAtividade();
    EXPECT_EQ(SemRepetidas(atividade).size(), std::size_t(atividade.size()))
        << LeArquivo(Arquivo(LogDoDia())).toStdString();
    EXPECT_LE(atividade.size(), 2);
    const bool ultimoGravado =
        ValorSql(banco, QStringLiteral("select count(*) from MvAbast where Id = 9999")) ==
        QLatin1String("1");
    EXPECT_EQ(Sequencia(), sequenciaInicial + (ultimoGravado ? 1 : 0));
    // One line naming the file, not one a cycle.
    if (caso.LinhaNoLog) {
        EXPECT_EQ(LinhasErroCom(nome), 1)
            << LeArquivo(Arquivo(QStringLiteral("LogErroConcentrador"))).toStdString();
    }
    if (forma == TForma::Link) {
        EXPECT_EQ(LeArquivo(alvo), QByteArray("intocado\n"));
    }
}

const TCasoArquivo kCasos[] = {
    {"AbastecimentosPendentes", TColeta::Para},        {"AbastecimentosReserva", TColeta::Continua},
    {"AbastecimentosRetidos", TColeta::Continua},      {"LogFluvio", TColeta::Para},
    {"LogErroConcentrador", TColeta::Continua, false}, {"comunicador.prom", TColeta::Continua},
};

std::string NomeForma(TForma forma) {
    switch (forma) {
        case TForma::DeOutraConta:
            return "DeOutraConta";
        case TForma::Link:
            return "Link";
        case TForma::Pasta:
            return "Pasta";
    }
    return {};
}

std::string NomeCasoArquivo(
    const ::testing::TestParamInfo<std::tuple<TCasoArquivo, TForma>>& info) {
    QString nome = QLatin1String(std::get<0>(info.param).Nome);
    nome.remove(u'.');
    return nome.toStdString() + "_" + NomeForma(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Arquivos, ArquivoInutilizavel,
                         ::testing::Combine(::testing::ValuesIn(kCasos),
                                            ::testing::Values(TForma::DeOutraConta, TForma::Link,
                                                              TForma::Pasta)),
                         NomeCasoArquivo);

// The lock: another account's file still serves (a read-only descriptor
// takes it); a link or a folder stops the start with a line naming it.
struct TCasoTrava {
    TForma Forma;
    TColeta Coleta;
};

class TravaInutilizavel : public PastaDoGrupo, public ::testing::WithParamInterface<TCasoTrava> {};

TEST_P(TravaInutilizavel, OutraContaServeLinkOuPastaNaoDeixaIniciar) {
    const TCasoTrava caso = GetParam();
    const QString caminho = Arquivo(TTravaExecucao::NomeArquivo());
    const QString alvo = QDir(raiz.path()).filePath(QStringLiteral("alvo"));
    switch (caso.Forma) {
        case TForma::DeOutraConta:
            ASSERT_TRUE(CriaDeRoot(caminho));
            break;
        case TForma::Link:
            ASSERT_TRUE(QFile::link(alvo, caminho));  // dangling: a create would follow it
            break;
        case TForma::Pasta:
            ASSERT_TRUE(QDir().mkpath(QDir(caminho).filePath(QStringLiteral("dentro"))));
            break;
    }
    Abastece("004", "10.5", "1");
    Inicia(contas.A, caso.Coleta == TColeta::NaoInicia);
    if (caso.Coleta == TColeta::Continua) {
        EXPECT_TRUE(Espera([&] { return Gravados() == 1; }, 60000));
        EXPECT_FALSE(TTravaExecucao(pastas.Programa()).Adquire()) << "a second copy would run";
        EXPECT_EQ(Termina(), 0) << saida.toStdString();
    } else {
        EXPECT_TRUE(processo.waitForFinished(20000));
        EXPECT_EQ(processo.exitCode(), 78) << processo.readAll().toStdString();
        EXPECT_EQ(Gravados(), 0);
        EXPECT_EQ(NaFila(), 1);
        EXPECT_EQ(LinhasErroCom(TTravaExecucao::NomeArquivo()), 1)
            << LeArquivo(Arquivo(QStringLiteral("LogErroConcentrador"))).toStdString();
        EXPECT_FALSE(QFileInfo::exists(alvo));
    }
}

std::string NomeCasoTrava(const ::testing::TestParamInfo<TCasoTrava>& info) {
    return NomeForma(info.param.Forma);
}

INSTANTIATE_TEST_SUITE_P(Trava, TravaInutilizavel,
                         ::testing::Values(TCasoTrava{TForma::DeOutraConta, TColeta::Continua},
                                           TCasoTrava{TForma::Link, TColeta::NaoInicia},
                                           TCasoTrava{TForma::Pasta, TColeta::NaoInicia}),
                         NomeCasoTrava);

}  // namespace
