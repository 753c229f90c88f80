// The program stopped at every call that changes a file in its folder, once
// just before the call and once just after it, by a kill and by a power cut
// in each way the folder may come back (base/CorteEnergia.h), then started
// again undisturbed. However it stopped, every fueling the concentrator
// handed over must end stored exactly once or kept exactly once, its
// activity-log line written exactly once, the sequence advanced once per
// committed register-9999 fueling, and the journal empty; the only loss
// allowed is the fueling out of the concentrator and not yet flushed to the
// journal (the library hands a fueling over once).
//
// The short run (scenario "padrao", every call) runs in CI. The whole run,
// every scenario with the metrics file on: COMUNICADOR_PONTOS=completo (an
// hour or more); COMUNICADOR_PONTOS_CENARIOS=a,b picks scenarios;
// COMUNICADOR_PONTOS=contagem only counts the calls of each scenario;
// COMUNICADOR_PONTOS_BINARIOS names a folder with another build's station,
// library and simconc.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <set>

#include "BancoTeste.h"
#include "base/Utilitarios.h"
#include "base/Win1252.h"
#include "capture/DadosAbastecimento.h"
#include "capture/DiarioAbastecimentos.h"
#include "data/Conexao.h"
#include "data/DataSet.h"
#include "tests/ImpressaoQt.h"

namespace {

struct TAbastecimentoCenario {
    const char* Bico;  // concentrator code
    int Registro;      // with the litres, tells the scenario's fuelings apart
    double Litros = 10;
    const char* CodigoBruto = nullptr;  // a nozzle address that is no number
    const char* Tag = nullptr;
    // The pump's price: by default the nozzle's own, so no price warning.
    double Preco = 0;
    bool Retido = false;      // ends in the kept records, not in MvAbast
    bool Linha = true;        // has its activity-log line
    bool Incrementa = false;  // its unit commits the sequence increment
};

struct TCenario {
    const char* Nome;
    std::vector<TAbastecimentoCenario> Abastecimentos;
    bool Fid = false;
    bool Metricas = false;
    QStringList Sql{};        // statements run on the database first
    int EncheNoRegistro = 0;  // the disk fills right before this one's journal line
};

// `metricas`: the first scenario also writes the metrics file (its renames
// multiply a cut's layouts by three, and it holds no money: once is enough).
std::vector<TCenario> Cenarios(bool metricas) {
    const QStringList recusas{
        QStringLiteral("ALTER TABLE MvAbast ADD CONSTRAINT CK_Litragem CHECK (Litragem < 1000)"),
        QStringLiteral("CREATE EXCEPTION E_Sequencia 'sequencia recusada'"),
        QStringLiteral("CREATE TRIGGER T_Sequencia FOR ParaPosto BEFORE UPDATE AS BEGIN "
                       "IF (EXISTS (SELECT 1 FROM MvAbast WHERE Id = 9999 AND CodBico = '03')) "
                       "THEN EXCEPTION E_Sequencia; END")};
    using A = TAbastecimentoCenario;
    return {
        {.Nome = "padrao",
         .Abastecimentos = {{.Bico = "004", .Registro = 9998},
                            {.Bico = "005", .Registro = 9999, .Litros = 12.5, .Incrementa = true},
                            {.Bico = "068", .Registro = 1}},
         .Metricas = metricas},
        {.Nome = "fid",
         .Abastecimentos =
             {A{.Bico = "004", .Registro = 201, .Litros = 8, .Tag = "TAG0000000000201"},
              A{.Bico = "005", .Registro = 202, .Litros = 9, .Tag = "0000000000000000"}},
         .Fid = true},
        // A nozzle address that is no number, and a nozzle the station lacks.
        {.Nome = "ruim",
         .Abastecimentos =
             {{.Bico = "004", .Registro = 301},
              {.Bico = "004", .Registro = 302, .CodigoBruto = "G1", .Retido = true, .Linha = false},
              {.Bico = "010", .Registro = 303, .Retido = true, .Linha = false},
              {.Bico = "005", .Registro = 304}}},
        // A refused INSERT of register 9999 (its line and increment stay,
        // it is kept), and a 9999 whose increment is refused every time
        // (kept after ten attempts, its line written once).
        {.Nome = "recusado",
         .Abastecimentos =
             {{.Bico = "004", .Registro = 9999, .Litros = 1500, .Retido = true, .Incrementa = true},
              {.Bico = "005", .Registro = 402},
              {.Bico = "068", .Registro = 9999, .Retido = true},
              {.Bico = "004", .Registro = 404}},
         .Sql = recusas},
        {.Nome = "disco",
         .Abastecimentos = {{.Bico = "004", .Registro = 501},
                            {.Bico = "005", .Registro = 502},
                            {.Bico = "068", .Registro = 503}},
         .EncheNoRegistro = 502},
    };
}

// A built file; from another folder when asked (a run of the build before
// a change, kept aside): the station, the simulated library, simconc.
QString Binario(const QString& construido) {
    const QString pasta = qEnvironmentVariable("COMUNICADOR_PONTOS_BINARIOS");
    return pasta.isEmpty() ? construido : QDir(pasta).filePath(QFileInfo(construido).fileName());
}

QByteArray Le(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Grava(const QString& caminho, const QByteArray& conteudo) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(caminho);
    f.write(conteudo);
}

bool CopiaPasta(const QString& de, const QString& para) {
    QDir(para).removeRecursively();
    if (!QDir().mkpath(para))
        return false;
    QDirIterator it(de, QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString origem = it.next();
        const QString destino = QDir(para).filePath(QDir(de).relativeFilePath(origem));
        if (it.fileInfo().isDir() ? !QDir().mkpath(destino) : !QFile::copy(origem, destino))
            return false;
    }
    return true;
}

// What a report of estacao_pontos_falha says.
struct TRelatorio {
    bool Terminou = false;
    std::map<std::pair<int, qint64>, int> Linhas;  // rows by register number and centilitres
    QMap<QString, QString> Bicos;                  // concentrator code -> CodBico
    int Sequencia = -1;
    QMap<QByteArray, QByteArray> Parada;
    struct TChamada {
        int Numero;
        QByteArray Operacao, Nome;
        int CortesAntes, CortesDepois;
    };
    std::vector<TChamada> Chamadas;
};

TRelatorio LeRelatorio(const QString& caminho) {
    TRelatorio r;
    for (const QByteArray& linha : Le(caminho).split('\n')) {
        const QList<QByteArray> c = linha.split(' ');
        if (c[0] == "ciclos" && c.size() == 3) {
            r.Terminou = c[2] == "terminou";
        } else if (c[0] == "linha" && c.size() == 6) {
            ++r.Linhas[{c[2].toInt(), qRound64(c[3].toDouble() * 100)}];
        } else if (c[0] == "bico" && c.size() == 3) {
            r.Bicos[QString::fromLatin1(c[1])] = QString::fromLatin1(c[2]);
        } else if (c[0] == "sequencia" && c.size() == 2) {
            r.Sequencia = c[1].toInt();
        } else if (c[0] == "parada") {
            for (const QByteArray& campo : c.mid(1)) {
                const qsizetype i = campo.indexOf('=');
                r.Parada[campo.left(i)] = campo.mid(i + 1);
            }
        } else if (c[0] == "chamada" && c.size() == 7) {
            r.Chamadas.push_back({c[1].toInt(), c[2], c[3], c[4].toInt(), c[5].toInt()});
        }
    }
    return r;
}

// The faults of one run, or the sum of many.
struct TFalhas {
    int Corridas = 0;
    int PerdidosFora = 0;  // lost outside the read window
    int PerdidosJanela = 0;
    int GravadosDuas = 0;
    int RetidosDuas = 0;
    int LinhasDuas = 0;
    int LinhasFaltando = 0;
    int Sequencia = 0;
    int Diario = 0;  // the journal not empty at the end
    int Outras = 0;  // not ended, stored and kept, a line too many ...
    QStringList Detalhes;

    int Total() const {
        return PerdidosFora + GravadosDuas + RetidosDuas + LinhasDuas + LinhasFaltando + Sequencia +
               Diario + Outras;
    }
    void Soma(const TFalhas& f) {
        Corridas += f.Corridas;
        PerdidosFora += f.PerdidosFora;
        PerdidosJanela += f.PerdidosJanela;
        GravadosDuas += f.GravadosDuas;
        RetidosDuas += f.RetidosDuas;
        LinhasDuas += f.LinhasDuas;
        LinhasFaltando += f.LinhasFaltando;
        Sequencia += f.Sequencia;
        Diario += f.Diario;
        Outras += f.Outras;
        for (const QString& d : f.Detalhes) {
            if (Detalhes.size() < 400)
                Detalhes << d;
        }
    }
};

// A scenario's folders made once (the database, the program's folder, the
// simulator's queue), copied afresh for every run.
class TPontosFalha {
  public:
    explicit TPontosFalha(const TCenario& cenario) : m_cenario(cenario) {
        EXPECT_TRUE(m_raiz.isValid());
        // Kept for a look when asked: COMUNICADOR_PONTOS_GUARDA=1.
        if (qEnvironmentVariableIsSet("COMUNICADOR_PONTOS_GUARDA")) {
            m_raiz.setAutoRemove(false);
            std::printf("%s: %s\n", cenario.Nome, qPrintable(m_raiz.path()));
        }
        const QString db = Modelo(QStringLiteral("db"));
        const QString banco = CriaBancoTeste(db, true);
        m_arquivoBanco = QFileInfo(banco).fileName();
        {
            TConexao conexao;
            ConfiguraConexaoTeste(conexao, banco);
            TQuery q;
            q.SetConnection(&conexao);
            // No status pass: it writes no file and only slows the cycles.
            for (const QString& sql :
                 QStringList{QStringLiteral("UPDATE ParaPosto SET visualizastatusbomba = 'N'")} +
                     cenario.Sql) {
                q.SetSQL(sql);
                q.ExecSQL();
            }
            conexao.Close();
        }
        QDir().mkpath(Modelo(QStringLiteral("programa")));
        Grava(Modelo(QStringLiteral("programa/VarmenoECF.INI")),
              QByteArray("[POSTO]\r\nUSA_FID=") + (cenario.Fid ? "S" : "N") +
                  "\r\n[MONITORAMENTO]\r\nMETRICAS=" + (cenario.Metricas ? "S" : "N") + "\r\n");
        QDir().mkpath(Modelo(QStringLiteral("sim")));
        int minuto = 0;
        for (const TAbastecimentoCenario& a : cenario.Abastecimentos) {
            const std::map<QByteArray, double> precos = {
                {"004", 5.899}, {"005", 3.999}, {"068", 6.199}};
            const auto doBico = precos.find(QByteArray(a.Bico));
            const double preco = a.Preco > 0              ? a.Preco
                                 : doBico != precos.end() ? doBico->second
                                                          : 5.899;
            QStringList args{
                QStringLiteral("abastece"),        QLatin1String(a.Bico),
                QString::number(a.Litros, 'f', 2), QString::number(preco, 'f', 3),
                QStringLiteral("--registro"),      QString::number(a.Registro),
                QStringLiteral("--data"),          QStringLiteral("25/12/2024"),
                QStringLiteral("--hora"),          QStringLiteral("14:%1:00").arg(10 + minuto++)};
            if (a.CodigoBruto)
                args << QStringLiteral("--codigo-bruto") << QLatin1String(a.CodigoBruto);
            if (a.Tag)
                args << QStringLiteral("--tag") << QLatin1String(a.Tag);
            Simconc(Modelo(QStringLiteral("sim")), args);
        }
    }

    // The undisturbed run: every call, and the layouts of a cut around each.
    TRelatorio Conta() {
        Prepara();
        QStringList args = Argumentos(QStringLiteral("conta"));
        if (m_cenario.EncheNoRegistro)
            args << QStringLiteral("--enche-no-registro")
                 << QString::number(m_cenario.EncheNoRegistro);
        Executa(args, false);
        TRelatorio r = LeRelatorio(Corrida(QStringLiteral("relatorio")));
        m_sem = Avalia(r, false, 0);
        return r;
    }
    // The faults of the undisturbed run (none, or the scenario is wrong).
    const TFalhas& SemParada() const { return m_sem; }

    // Stopped at `chamada`, then started again undisturbed. `cortesEsperados`
    // is what the count found (a difference is a fault of the run itself).
    TFalhas Corre(int chamada, bool antes, bool corte, int combinacao, int cortesEsperados) {
        Prepara();
        QStringList args = Argumentos(QStringLiteral("para"));
        args << QStringLiteral("--chamada") << QString::number(chamada)
             << QStringLiteral("--momento")
             << (antes ? QStringLiteral("antes") : QStringLiteral("depois"))
             << QStringLiteral("--parada")
             << (corte ? QStringLiteral("corte") : QStringLiteral("morte"))
             << QStringLiteral("--combinacao") << QString::number(combinacao);
        if (m_cenario.EncheNoRegistro)
            args << QStringLiteral("--enche-no-registro")
                 << QString::number(m_cenario.EncheNoRegistro);
        const QString ponto =
            QStringLiteral("%1 %2 da chamada %3")
                .arg(corte ? QStringLiteral("corte %1").arg(combinacao) : QStringLiteral("morte"),
                     antes ? QStringLiteral("antes") : QStringLiteral("depois"))
                .arg(chamada);
        TFalhas f;
        f.Corridas = 1;
        if (!Executa(args, true)) {
            ++f.Outras;
            f.Detalhes << ponto + QStringLiteral(": não parou");
            return f;
        }
        const TRelatorio parada = LeRelatorio(Corrida(QStringLiteral("relatorio")));
        if (corte && parada.Parada.value("cortes").toInt() != cortesEsperados) {
            ++f.Outras;
            f.Detalhes << ponto + QStringLiteral(": %1 cortes, contados %2")
                                      .arg(QString::fromLatin1(parada.Parada.value("cortes")))
                                      .arg(cortesEsperados);
        }
        const bool janela = parada.Parada.value("janela") == "1";
        const int ultimoEntregue = UltimoEntregue();

        QStringList reinicio = Argumentos(QStringLiteral("livre"));
        if (m_cenario.EncheNoRegistro && parada.Parada.value("encheu") != "1")
            reinicio << QStringLiteral("--enche-no-registro")
                     << QString::number(m_cenario.EncheNoRegistro);
        if (parada.Parada.value("espaco") != "-") {
            reinicio << QStringLiteral("--espaco-inicial")
                     << QString::fromLatin1(parada.Parada.value("espaco"))
                     << QStringLiteral("--libera-apos")
                     << QString::number(std::max(1, 5 - parada.Parada.value("cheio-ha").toInt()));
        }
        Executa(reinicio, false);
        TFalhas depois =
            Avalia(LeRelatorio(Corrida(QStringLiteral("relatorio"))), janela, ultimoEntregue);
        for (QString& d : depois.Detalhes)
            d = ponto + QStringLiteral(" (") +
                QString::fromLatin1(parada.Parada.value("operacao")) + u' ' +
                QString::fromLatin1(parada.Parada.value("nome")) + QStringLiteral("): ") + d;
        f.Soma(depois);
        return f;
    }

  private:
    QString Modelo(const QString& nome) const {
        return m_raiz.filePath(QStringLiteral("modelo/") + nome);
    }
    QString Corrida(const QString& nome) const {
        return m_raiz.filePath(QStringLiteral("corrida/") + nome);
    }

    void Simconc(const QString& pasta, const QStringList& args) const {
        QProcess p;
        p.start(Binario(QStringLiteral(SIMCONC_PATH)),
                QStringList{QStringLiteral("--dir"), pasta} + args);
        ASSERT_TRUE(p.waitForFinished(30000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }

    void Prepara() {
        QDir(Corrida(QString())).removeRecursively();
        ASSERT_TRUE(CopiaPasta(Modelo(QString()), Corrida(QString())));
        QDir().mkpath(Corrida(QStringLiteral("trabalho")));
        Grava(Corrida(QStringLiteral("trabalho/Caminho.ini")),
              "[DATABASEESTOQUE]\r\nCAMINHO=" +
                  QFile::encodeName(Corrida(QStringLiteral("db/")) + m_arquivoBanco) +
                  "\r\nUSUARIO=SYSDBA\r\nSENHA=masterkey\r\n");
    }

    QStringList Argumentos(const QString& modo) const {
        return {QStringLiteral("--programa"),
                Corrida(QStringLiteral("programa")),
                QStringLiteral("--trabalho"),
                Corrida(QStringLiteral("trabalho")),
                QStringLiteral("--biblioteca"),
                QFileInfo(Binario(QStringLiteral(COMPANYTEC_SIM_LIB))).absolutePath(),
                QStringLiteral("--simulador"),
                Corrida(QStringLiteral("sim")),
                QStringLiteral("--relatorio"),
                Corrida(QStringLiteral("relatorio")),
                QStringLiteral("--modo"),
                modo};
    }

    // True when the process was killed (a stop reached).
    bool Executa(const QStringList& args, bool paraMorrer) const {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(Binario(QStringLiteral(ESTACAO_PONTOS_FALHA)), args);
        EXPECT_TRUE(p.waitForFinished(300000)) << args.join(u' ').toStdString();
        const QByteArray saida = p.readAll();
        const bool morto = p.exitStatus() == QProcess::CrashExit;
        if (!paraMorrer) {
            EXPECT_FALSE(morto) << saida.toStdString();
            EXPECT_EQ(p.exitCode(), 0) << saida.toStdString();
        }
        return morto;
    }

    // The register number of the last fueling the simulator handed over.
    int UltimoEntregue() const {
        int registro = 0;
        for (const QByteArray& linha : Le(Corrida(QStringLiteral("sim/diario.txt"))).split('\n')) {
            const qsizetype i = linha.indexOf(" ENTREGUE ");
            const qsizetype r = linha.indexOf(" registro=");
            if (i >= 0 && r > i)
                registro = linha.mid(r + 10, linha.indexOf(' ', r + 10) - r - 10).toInt();
        }
        return registro;
    }

    // Kept records by register number and centilitres.
    std::map<std::pair<int, qint64>, int> Retidos() const {
        std::map<std::pair<int, qint64>, int> retidos;
        const QByteArray texto =
            Le(Corrida(QStringLiteral("programa/")) + TDiarioAbastecimentos::NomeArquivoRetidos());
        for (const QByteArray& linha : texto.split('\n')) {
            const QList<QByteArray> c = linha.split(' ');
            if (c.size() < 4)
                continue;
            const auto forma = c[2] == "F" ? TFormaRegistro::Fid : TFormaRegistro::Padrao;
            const TAbastecimentoLido a = TAbastecimentoLido::De(QByteArray::fromHex(c[3]), forma);
            ++retidos[{a.Registro, qRound64(a.Litros * 100)}];
        }
        return retidos;
    }

    // Activity-log lines of a fueling: its nozzle, litres and ID.
    int LinhasDe(const TAbastecimentoCenario& a, const QString& codBico) const {
        int n = 0;
        const QString litros = FormataNumero(QStringLiteral("######0.000"), a.Litros).trimmed();
        const QString id = PreencheZeros(QString::number(a.Registro), 3);
        const QStringList logs = QDir(Corrida(QStringLiteral("programa")))
                                     .entryList({QStringLiteral("LogFluvio*")}, QDir::Files);
        for (const QString& nome : logs) {
            const QString texto = De1252(Le(Corrida(QStringLiteral("programa/")) + nome));
            for (const QString& linha : texto.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
                const QStringList c = linha.split(u' ', Qt::SkipEmptyParts);
                if (c.size() == 9 && c[2] == codBico && c[3] == litros && c[7] == id)
                    ++n;
            }
        }
        return n;
    }

    TFalhas Avalia(const TRelatorio& r, bool janela, int ultimoEntregue) const {
        TFalhas f;
        const auto falha = [&f](int& contador, const QString& texto) {
            ++contador;
            f.Detalhes << texto;
        };
        if (!r.Terminou)
            falha(f.Outras, QStringLiteral("o reinício não terminou"));
        const auto retidos = Retidos();
        int incrementos = 0;
        for (const TAbastecimentoCenario& a : m_cenario.Abastecimentos) {
            const std::pair<int, qint64> chave{a.Registro, qRound64(a.Litros * 100)};
            const int gravado = r.Linhas.count(chave) ? r.Linhas.at(chave) : 0;
            const int retido = retidos.count(chave) ? retidos.at(chave) : 0;
            const int linhas = LinhasDe(a, r.Bicos.value(QLatin1String(a.Bico)));
            const QString nome = QStringLiteral("registro %1").arg(a.Registro);
            if (gravado + retido == 0) {
                if (janela && a.Registro == ultimoEntregue && linhas == 0) {
                    // Handed over and not yet flushed to the journal.
                    ++f.PerdidosJanela;
                    continue;
                }
                falha(f.PerdidosFora, nome + QStringLiteral(" perdido"));
            }
            if (gravado > 1)
                falha(f.GravadosDuas, nome + QStringLiteral(" gravado %1 vezes").arg(gravado));
            if (retido > 1)
                falha(f.RetidosDuas, nome + QStringLiteral(" retido %1 vezes").arg(retido));
            if (gravado > 0 && a.Retido)
                falha(f.Outras, nome + QStringLiteral(" gravado, devia ser retido"));
            if (retido > 0 && !a.Retido)
                falha(f.Outras, nome + QStringLiteral(" retido, devia ser gravado"));
            if (a.Linha && linhas > 1)
                falha(f.LinhasDuas, nome + QStringLiteral(": %1 linhas no log").arg(linhas));
            if (a.Linha && linhas == 0)
                falha(f.LinhasFaltando, nome + QStringLiteral(": linha do log faltando"));
            if (!a.Linha && linhas > 0)
                falha(f.Outras, nome + QStringLiteral(": linha no log que não devia haver"));
            incrementos += a.Incrementa ? 1 : 0;
        }
        if (r.Sequencia != 1 + incrementos)
            falha(
                f.Sequencia,
                QStringLiteral("sequência %1, esperada %2").arg(r.Sequencia).arg(1 + incrementos));
        if (!Le(Corrida(QStringLiteral("programa/")) + TDiarioAbastecimentos::NomeArquivo())
                 .isEmpty())
            falha(f.Diario, QStringLiteral("diário não vazio"));
        return f;
    }

    const TCenario& m_cenario;
    QTemporaryDir m_raiz;
    QString m_arquivoBanco;
    TFalhas m_sem;
};

struct TLinhaTabela {
    QString Cenario, Parada, Momento;
    TFalhas Falhas;
};

void ImprimeTabela(const std::vector<TLinhaTabela>& linhas) {
    std::printf("%-9s %-6s %-7s %8s %13s %10s %12s %11s %10s %16s %10s %7s %7s\n", "cenario",
                "parada", "momento", "corridas", "perdidos-fora", "na-janela", "gravados-2x",
                "retidos-2x", "linhas-2x", "linhas-faltando", "sequencia", "diario", "outras");
    for (const TLinhaTabela& l : linhas) {
        const TFalhas& f = l.Falhas;
        std::printf("%-9s %-6s %-7s %8d %13d %10d %12d %11d %10d %16d %10d %7d %7d\n",
                    qPrintable(l.Cenario), qPrintable(l.Parada), qPrintable(l.Momento), f.Corridas,
                    f.PerdidosFora, f.PerdidosJanela, f.GravadosDuas, f.RetidosDuas, f.LinhasDuas,
                    f.LinhasFaltando, f.Sequencia, f.Diario, f.Outras);
    }
    std::fflush(stdout);
}

// Every call of one scenario: a kill and each cut, before and after.
std::vector<TLinhaTabela> PercorreCenario(const TCenario& cenario) {
    QElapsedTimer relogio;
    relogio.start();
    TPontosFalha pontos(cenario);
    const TRelatorio contagem = pontos.Conta();
    EXPECT_EQ(pontos.SemParada().Total(), 0)
        << cenario.Nome << ": " << pontos.SemParada().Detalhes.join(u'\n').toStdString();
    EXPECT_FALSE(contagem.Chamadas.empty());
    std::vector<TLinhaTabela> linhas;
    const bool soConta = qEnvironmentVariable("COMUNICADOR_PONTOS") == QLatin1String("contagem");
    for (const bool corte : {false, true}) {
        if (soConta)
            break;
        for (const bool antes : {true, false}) {
            TLinhaTabela linha{QLatin1String(cenario.Nome),
                               corte ? QStringLiteral("corte") : QStringLiteral("morte"),
                               antes ? QStringLiteral("antes") : QStringLiteral("depois"),
                               {}};
            for (const TRelatorio::TChamada& c : contagem.Chamadas) {
                std::fprintf(stderr, "\r%s %s %s %d/%zu (%.0f s)  ", cenario.Nome,
                             qPrintable(linha.Parada), qPrintable(linha.Momento), c.Numero,
                             contagem.Chamadas.size(), double(relogio.elapsed()) / 1000.0);
                const int cortes = antes ? c.CortesAntes : c.CortesDepois;
                for (int k = 0; k < (corte ? cortes : 1); ++k)
                    linha.Falhas.Soma(pontos.Corre(c.Numero, antes, corte, k, cortes));
            }
            linhas.push_back(linha);
        }
    }
    std::printf("%s: %zu chamadas, %.0f s\n", cenario.Nome, contagem.Chamadas.size(),
                double(relogio.elapsed()) / 1000.0);
    for (const TRelatorio::TChamada& c : contagem.Chamadas)
        std::printf("  %3d %-16s %-28s cortes %d/%d\n", c.Numero, c.Operacao.constData(),
                    c.Nome.constData(), c.CortesAntes, c.CortesDepois);
    return linhas;
}

void Confere(const std::vector<TLinhaTabela>& linhas) {
    ImprimeTabela(linhas);
    for (const TLinhaTabela& l : linhas) {
        EXPECT_EQ(l.Falhas.Total(), 0) << qPrintable(l.Cenario) << ' ' << qPrintable(l.Parada)
                                       << ' ' << qPrintable(l.Momento) << ":\n"
                                       << l.Falhas.Detalhes.join(u'\n').toStdString();
    }
}

TEST(PontosFalha, PadraoEmCadaChamada) {
    if (!qEnvironmentVariable("COMUNICADOR_PONTOS").isEmpty())
        GTEST_SKIP() << "a corrida completa cobre este cenário";
    const std::vector<TCenario> cenarios = Cenarios(false);
    Confere(PercorreCenario(cenarios.front()));
}

TEST(PontosFalha, TodosOsCenariosEmCadaChamada) {
    const QString modo = qEnvironmentVariable("COMUNICADOR_PONTOS");
    if (modo != QLatin1String("completo") && modo != QLatin1String("contagem"))
        GTEST_SKIP() << "corrida completa: COMUNICADOR_PONTOS=completo";
    const QStringList escolhidos =
        qEnvironmentVariable("COMUNICADOR_PONTOS_CENARIOS").split(u',', Qt::SkipEmptyParts);
    std::vector<TLinhaTabela> todas;
    for (const TCenario& c : Cenarios(true)) {
        if (!escolhidos.isEmpty() && !escolhidos.contains(QLatin1String(c.Nome)))
            continue;
        for (TLinhaTabela& l : PercorreCenario(c))
            todas.push_back(std::move(l));
        ImprimeTabela(todas);
    }
    Confere(todas);
}

}  // namespace
