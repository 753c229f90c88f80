/*
 * Tests the log files kept by TLogArquivos and the path that log lines take through TComunicador.
 * The fueling log is one file per day, LogFluvio plus the day as ddMMyyyy, with fixed-width lines.
 * The error log LogErroConcentrador sums up repeated lines, rotates by size and reports unusable
 * files at most once an hour. A TObservadorArquivos set with DefineObservadorArquivos can see or
 * fail rename, remove and sync calls, and each test puts the previous observer back. Time comes
 * from TRelogioFixo, moved with Define and Avanca, and number formats from
 * TFormatSettingsTemporario.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>

#include "DialogosRoteiro.h"
#include "Falsos.h"
#include "FormatSettingsTemporario.h"
#include "RelogioFixo.h"
#include "app/LogArquivos.h"
#include "base/Dialogos.h"
#include "base/Erro.h"
#include "base/FormatSettings.h"
#include "base/ObservadorArquivos.h"
#include "base/Relogio.h"
#include "tests/ImpressaoQt.h"

namespace {

// One case of the line layout: the values passed to MontaLinhaLog and the exact line expected,
// with Nome as the test's name.
struct TCasoLinha {
    const char* Nome;
    double Litros;
    double Total;
    double Preco;
    const char* Sequencia;
    const char* Id;
    const char* Esperada;
};

class LinhaLog : public ::testing::TestWithParam<TCasoLinha> {};

// Date, time, nozzle and channel are the same in every case; only litres, total, price, sequence
// and ID vary, and the result must match to the byte.
TEST_P(LinhaLog, LayoutFixoByteAByte) {
    const TFormatSettingsTemporario formato(TFormatSettings{});
    const TCasoLinha& c = GetParam();
    const QString linha = TLogArquivos::MontaLinhaLog(
        QStringLiteral("25/12/2024"), QStringLiteral("14:35:07"), QStringLiteral("004"), c.Litros,
        c.Total, c.Preco, QString::fromLatin1(c.Sequencia), QString::fromLatin1(c.Id),
        QStringLiteral("04"));
    // Worked cases: sequence "12" becomes "012" and ID "9999" becomes "999"; sequence "1000" and
    // ID "1234" keep their last three digits as "000" and "234". A total of 10000000 fills its
    // field as "10000000,00" with no blank before it. 123456789,50 does not fit, so the line grows
    // longer rather than being cut.
    EXPECT_EQ(linha, QString::fromLatin1(c.Esperada));
}

// Columns: date, time, nozzle, litres (11), unit price (11), total (11),
// sequence (3), ID (3), channel.
INSTANTIATE_TEST_SUITE_P(
    Exemplos, LinhaLog,
    ::testing::Values(
        TCasoLinha{"Id9999Sequencia12", 10.0, 59.9, 5.99, "12", "9999",
                   " 25/12/2024   14:35:07   004        10,000           5,990           59,90"
                   "  012 999    04"},
        TCasoLinha{"LitrosComVirgula", 12.5, 74.88, 5.99, "1", "7",
                   " 25/12/2024   14:35:07   004        12,500           5,990           74,88"
                   "  001 007    04"},
        TCasoLinha{"TotalDeDezMilhoesSemBrancoAFrente", 1666666.667, 10000000, 6, "3", "45",
                   " 25/12/2024   14:35:07   004   1666666,667           6,000     10000000,00"
                   "  003 045    04"},
        TCasoLinha{"TotalMaiorAlongaALinha", 0.5, 123456789.5, 0.25, "1000", "1234",
                   " 25/12/2024   14:35:07   004         0,500           0,250     123456789,50"
                   "  000 234    04"}),
    [](const auto& caso) { return std::string(caso.param.Nome); });

// Only the decimal separator changes here, so a "12.500" in the line shows that MontaLinhaLog
// reads the process-wide settings instead of using a fixed comma.
TEST(LinhaLog, SeparadorDecimalDosAjustesDoSistema) {
    TFormatSettings ponto;
    ponto.DecimalSeparator = u'.';
    const TFormatSettingsTemporario formato(ponto);
    const QString linha = TLogArquivos::MontaLinhaLog(
        QStringLiteral("25/12/2024"), QStringLiteral("14:35:07"), QStringLiteral("004"), 12.5,
        74.88, 5.99, QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("04"));
    EXPECT_TRUE(linha.contains(QStringLiteral("     12.500     "))) << linha.toStdString();
}

class ArquivosLog : public ::testing::Test {
  protected:
    // Default formats are set before anything else, and a QCoreApplication is ensured for the Qt
    // file classes.
    ArquivosLog() : formato(TFormatSettings{}) { GaranteAplicacaoCore(); }
    // A trailing slash is kept because the tests build file paths by appending a name to this
    // folder path.
    QString Dir() const { return pasta.path() + u'/'; }

    TFormatSettingsTemporario formato;
    QTemporaryDir pasta;
    TRelogioFixo relogio;
};

// The fixed clock's default day is the 25/12/2024 that these expected strings and file names
// carry.
TEST_F(ArquivosLog, CabecalhoComADataDeHoje) {
    TLogArquivos log(relogio, Dir());
    const QStringList c = log.LinhasCabecalho();
    ASSERT_EQ(c.size(), 4);
    EXPECT_EQ(c[0], QStringLiteral("                 ARQUIVO DE LOG DO CONCENTRADOR COMPANYTEC  -  "
                                   "25/12/2024"));
    // Underline of 92 '=' characters, the header's full width.
    EXPECT_EQ(c[1], QString(92, u'='));
    EXPECT_EQ(c[2], QStringLiteral("DATA         HORA       BICO       LITRAGEM         VALOR UNIT"
                                   "        TOTAL  SEQ  ID   CANAL"));
    EXPECT_EQ(c[3], QStringLiteral("----------   --------   -----   -----------        -----------"
                                   "  -----------  ---  ---  -----"));
}

TEST_F(ArquivosLog, PrimeiroAbastecimentoDoDiaCriaOArquivoOsSeguintesAcrescentam) {
    TLogArquivos log(relogio, Dir());
    const QString arquivo = Dir() + QStringLiteral("LogFluvio25122024");
    EXPECT_EQ(log.ArquivoDoDia(), arquivo);
    // Until the first line of the day is written there is no file, and the reader says so with an
    // empty optional instead of an empty list.
    EXPECT_FALSE(log.LeArquivoDoDia().has_value());

    QStringList mostradas;
    const auto mostra = [&](const QString& l) { mostradas.append(l); };
    // Each line is appended with CRLF and handed to the display callback only after it is in the
    // file.
    log.EscreveLinhaLog(QStringLiteral(" linha um"), mostra);
    EXPECT_EQ(LeBytes(arquivo), QByteArray(" linha um\r\n"));
    log.EscreveLinhaLog(QStringLiteral(" linha dois"), mostra);
    EXPECT_EQ(LeBytes(arquivo), QByteArray(" linha um\r\n linha dois\r\n"));
    EXPECT_EQ(mostradas, (QStringList{QStringLiteral(" linha um"), QStringLiteral(" linha dois")}));
    EXPECT_EQ(*log.LeArquivoDoDia(), mostradas);

    // After midnight the next line starts the next day's file.
    relogio.Define(QDateTime(QDate(2024, 12, 26), QTime(0, 0, 1)));
    // The file is picked by the clock's day at write time, so the first line after midnight opens
    // LogFluvio26122024 and the old file keeps its two lines.
    log.EscreveLinhaLog(QStringLiteral(" linha três"), mostra);
    EXPECT_EQ(LeBytes(Dir() + QStringLiteral("LogFluvio26122024")),
              QByteArray(" linha tr\xEAs\r\n"));
    EXPECT_EQ(LinhasArquivo(arquivo).size(), 2);
    EXPECT_EQ(mostradas.size(), 3);
}

TEST_F(ArquivosLog, LinhaDeErroComDataCurtaHoraETextoInalterado) {
    TLogArquivos log(relogio, Dir());
    relogio.Define(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 5)));
    // The embedded \r is written as it is, and the stamp uses a two-digit year (dd/MM/yy); 'ç' and
    // 'ã' also go out as single Latin-1 bytes.
    log.GravaLogErro(QStringLiteral("Erro na inicialização: falhou\rde novo"));
    log.GravaLogErro(QStringLiteral("segunda"));
    EXPECT_EQ(LeBytes(Dir() + QStringLiteral("LogErroConcentrador")),
              QByteArray("05/03/24 09:07:05 Erro na inicializa\xE7\xE3o: falhou\rde novo\r\n"
                         "05/03/24 09:07:05 segunda\r\n"));
}

// The same fault every second for months: the line is written once, then
// its count when another line comes, every minute while it goes on (a kill
// loses at most a minute of it), and when the program ends.
TEST_F(ArquivosLog, LinhaRepetidaEscritaUmaVezComAContagem) {
    const QString arquivo = Dir() + QStringLiteral("LogErroConcentrador");
    relogio.Define(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 5)));
    {
        TLogArquivos log(relogio, Dir());
        // Writes at 09:07:05, 06 and 07. The first is written in full; the two repeats are only
        // counted.
        for (int i = 0; i < 3; ++i) {
            log.GravaLogErro(QStringLiteral("Erro ao ler abastecimento: sem resposta"));
            relogio.Avanca(1);
        }
        // A different line flushes the count first, stamped with the last repeat's time (09:07:07)
        // and the minute counting began, then "outra" itself at 09:07:08.
        log.GravaLogErro(QStringLiteral("outra"));
        EXPECT_EQ(LinhasArquivo(arquivo),
                  (QStringList{QStringLiteral("05/03/24 09:07:05 Erro ao ler abastecimento: sem "
                                              "resposta"),
                               QStringLiteral("05/03/24 09:07:07 Erro ao ler abastecimento: sem "
                                              "resposta (2 vezes desde 09:07)"),
                               QStringLiteral("05/03/24 09:07:08 outra")}));
        // Going on for half an hour: one line every minute.
        for (int i = 0; i < 30 * 60; ++i) {
            relogio.Avanca(1);
            log.GravaLogErro(QStringLiteral("outra"));
        }
        EXPECT_EQ(LinhasArquivo(arquivo).size(), 3 + 30);
        EXPECT_EQ(LinhasArquivo(arquivo).last(),
                  QStringLiteral("05/03/24 09:37:08 outra (60 vezes desde 09:36)"));
        // One more repeat at 09:37:13 stays pending until the log is destroyed at the end of the
        // block.
        relogio.Avanca(5);
        log.GravaLogErro(QStringLiteral("outra"));
    }
    // The count still unwritten goes out at the end.
    EXPECT_EQ(LinhasArquivo(arquivo).last(),
              QStringLiteral("05/03/24 09:37:13 outra (1 vez desde 09:37)"));
}

// A file past its size continues in a new one under the same name; the
// older ones are kept, numbered, and the oldest beyond the limit removed.
TEST_F(ArquivosLog, ArquivoDeErrosGrandeContinuaEmOutroEOsMaisVelhosSaem) {
    // A 100-byte limit and two old files. Repetition summaries do not come into play because every
    // line differs.
    TLogArquivos log(
        relogio, Dir(), {},
        TLimitesLogErro{.TamanhoMaximo = 100, .ArquivosAntigos = 2, .ResumoRepeticaoMs = 600000});
    // Each line is "dd/MM/yy hh:mm:ss " (18 chars) plus "linha NN de um erro qualquer" (28), 46
    // chars plus CRLF, so 48 bytes, and two lines (96 bytes) still fit under 100.
    for (int i = 1; i <= 12; ++i)
        log.GravaLogErro(
            QStringLiteral("linha %1 de um erro qualquer").arg(i, 2, 10, QLatin1Char('0')));
    const QString base = Dir() + QStringLiteral("LogErroConcentrador");
    const QStringList atual = LinhasArquivo(base);
    ASSERT_FALSE(atual.isEmpty());
    EXPECT_TRUE(atual.last().endsWith(QStringLiteral("linha 12 de um erro qualquer")));
    EXPECT_EQ(log.ArquivoErrosAntigo(1), base + QStringLiteral(".1"));
    const QStringList um = LinhasArquivo(base + QStringLiteral(".1"));
    const QStringList dois = LinhasArquivo(base + QStringLiteral(".2"));
    // Only two old files are kept, so a third numbered file must not exist.
    EXPECT_FALSE(QFile::exists(base + QStringLiteral(".3")));
    // Whole lines, in order, the newest files kept.
    const QStringList todas = dois + um + atual;
    // All stamps are equal under the fixed clock, so the last 24 characters, which begin "a NN de
    // um erro...", order the lines by their two-digit number.
    for (qsizetype i = 1; i < todas.size(); ++i)
        EXPECT_LT(todas[i - 1].right(24), todas[i].right(24));
    for (const QString& nome : {base, base + QStringLiteral(".1"), base + QStringLiteral(".2")})
        EXPECT_LE(QFileInfo(nome).size(), 100 + 48) << nome.toStdString();
}

// Where the old files cannot be renamed or removed (another account's, under
// the folder's sticky bit, or a folder planted at a name), the log still
// rotates: what cannot move is written over in place, or left out, and the
// current file never grows past its size.
TEST_F(ArquivosLog, ArquivoDeErrosRodaMesmoComAntigosQueNaoSaem) {
    // Refuses renaming and removing the error log's files, as the sticky
    // bit does to an account that does not own them.
    class TPastaRecusa final : public TObservadorArquivos {
      public:
        // Only files whose name starts with LogErroConcentrador are refused; any other call gets 0
        // and goes ahead.
        int Antes(const TChamadaArquivo& c) override {
            const bool log = QFileInfo(c.Caminho).fileName().startsWith(u"LogErroConcentrador");
            return log && (c.Operacao == TOperacaoArquivo::Renomeia ||
                           c.Operacao == TOperacaoArquivo::Remove)
                       ? EPERM
                       : 0;
        }
        void Depois(const TChamadaArquivo&) override {}
    };
    const QString base = Dir() + QStringLiteral("LogErroConcentrador");
    const struct {
        const char* Nome;
        bool Recusa;        // the folder refuses every rename and removal
        const char* Pasta;  // a folder planted at this old file's name
        // 20 lines make six full files of three plus two in the current file, so the expected
        // counts are 4×3+2=14 with every slot used, 3×3+2=11 when the slot ".4" holds a folder,
        // and only the current 2 when ".1" is a folder, since nothing can shift down.
        int Linhas;         // lines kept: three a full file, two in the current one
    } casos[] = {
        {"nada se renomeia nem se apaga", true, nullptr, 14},
        {"o mais velho é uma pasta", false, ".4", 11},
        {"o mais velho é uma pasta e nada se renomeia", true, ".4", 11},
        {"o primeiro é uma pasta", false, ".1", 2},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Nome);
        // Empties the folder, subfolders included, so each case starts with no log files left by
        // the one before.
        for (const QString& n : QDir(Dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            QFileInfo(Dir() + n).isDir() ? QDir(Dir() + n).removeRecursively()
                                         : QFile::remove(Dir() + n);
        if (c.Pasta) {
            ASSERT_TRUE(QDir().mkpath(base + QLatin1String(c.Pasta) + QStringLiteral("/dentro")));
        }
        TPastaRecusa recusa;
        // Refusal is installed only for the cases that need it; the old observer is kept to
        // restore after the log is gone.
        TObservadorArquivos* anterior = DefineObservadorArquivos(c.Recusa ? &recusa : nullptr);
        {
            // The log is destroyed at the end of this block, so any pending writes are done before
            // the files are read.
            TLogArquivos log(relogio, Dir(), {},
                             TLimitesLogErro{.TamanhoMaximo = 100, .ArquivosAntigos = 4});
            for (int i = 1; i <= 20; ++i)
                log.GravaLogErro(
                    QStringLiteral("linha %1 de um erro qualquer").arg(i, 2, 10, QLatin1Char('0')));
        }
        DefineObservadorArquivos(anterior);
        const QStringList atual = LinhasArquivo(base);
        ASSERT_FALSE(atual.isEmpty());
        EXPECT_TRUE(atual.last().endsWith(QStringLiteral("linha 20 de um erro qualquer")));
        QStringList todas;
        for (const QString& nome :
             {base + QStringLiteral(".4"), base + QStringLiteral(".3"), base + QStringLiteral(".2"),
              base + QStringLiteral(".1"), base}) {
            // Planted folders are skipped and must not count as log files.
            if (QFileInfo(nome).isDir())
                continue;
            EXPECT_LE(QFileInfo(nome).size(), 100 + 48) << nome.toStdString();
            todas += LinhasArquivo(nome);
        }
        // Whole lines, in order, the newest ones kept.
        for (qsizetype i = 1; i < todas.size(); ++i)
            EXPECT_LT(todas[i - 1].right(24), todas[i].right(24));
        EXPECT_EQ(todas.size(), c.Linhas);
    }
}

// A file of the folder that cannot be used: one line naming it and why, the
// same file again only after an hour, another file at once; the alert lasts
// until the file is used again.
TEST_F(ArquivosLog, ArquivoInutilizavelUmaLinhaPorHora) {
    TLogArquivos log(relogio, Dir());
    const QString erros = Dir() + QStringLiteral("LogErroConcentrador");
    relogio.Define(QDateTime(QDate(2024, 3, 5), QTime(9, 0, 0)));
    // 3600 reports, one a second from 09:00:00 to 09:59:59, of the same file: only the first is
    // written.
    for (int i = 0; i < 3600; ++i) {
        log.FalhaArquivo(QStringLiteral("AbastecimentosRetidos"), QStringLiteral("é uma pasta"));
        relogio.Avanca(1);
    }
    // At 10:00:00 a different file is written at once, and the first file is due again because an
    // hour has passed since its line.
    log.FalhaArquivo(QStringLiteral("comunicador.prom"), QStringLiteral("é um link"));
    EXPECT_TRUE(log.HaArquivoInutilizavel());
    log.FalhaArquivo(QStringLiteral("AbastecimentosRetidos"), QStringLiteral("é uma pasta"));
    EXPECT_EQ(LinhasArquivo(erros),
              (QStringList{
                  QStringLiteral("05/03/24 09:00:00 Não é possível usar o arquivo "
                                 "AbastecimentosRetidos: é uma pasta"),
                  QStringLiteral("05/03/24 10:00:00 Não é possível usar o arquivo "
                                 "comunicador.prom: é um link"),
                  QStringLiteral("05/03/24 10:00:00 Não é possível usar o arquivo "
                                 "AbastecimentosRetidos: é uma pasta"),
              }));
    log.ArquivoVoltou(QStringLiteral("AbastecimentosRetidos"));
    // The alert stays up while any reported file is still unusable; it clears only when both have
    // come back.
    EXPECT_TRUE(log.HaArquivoInutilizavel());
    log.ArquivoVoltou(QStringLiteral("comunicador.prom"));
    EXPECT_FALSE(log.HaArquivoInutilizavel());
}

TEST_F(ArquivosLog, FalhaDeGravacaoLevantaNaoMostraELiberaOEscritor) {
    // The folder does not exist yet, so every write must fail.
    const QString dir = Dir() + QStringLiteral("ainda-nao/");
    TLogArquivos log(relogio, dir);
    int mostradas = 0;
    const auto mostra = [&](const QString&) { ++mostradas; };
    // A write that fails throws EErro and never reaches the display callback.
    EXPECT_THROW(log.EscreveLinhaLog(QStringLiteral(" x"), mostra), EErro);
    EXPECT_THROW(log.GravaLogErro(QStringLiteral("x")), EErro);
    EXPECT_EQ(mostradas, 0);

    ASSERT_TRUE(QDir().mkpath(dir));
    // Once the folder exists the same log writes again, so a failed attempt does not leave the
    // writer stuck.
    log.EscreveLinhaLog(QStringLiteral(" x"), mostra);
    log.GravaLogErro(QStringLiteral("x"));
    EXPECT_EQ(mostradas, 1);
}

// What a replay asks before it writes a fueling's line again: the key is
// date, time, nozzle, litres and the ID column, in the files of the days
// from the given one to today.
TEST_F(ArquivosLog, ProcuraDaLinhaDeUmAbastecimento) {
    TLogArquivos log(relogio, Dir());
    const auto escreve = [&](const char* hora, double litros, const char* id) {
        // All lines are dated 24/12/2024, nozzle "01", with fixed total, price, sequence and
        // channel; only time, litres and ID vary.
        log.EscreveLinhaLog(
            TLogArquivos::MontaLinhaLog(QStringLiteral("24/12/2024"), QLatin1String(hora),
                                        QStringLiteral("01"), litros, 25.5, 6, QStringLiteral("7"),
                                        QLatin1String(id), QStringLiteral("031")),
            {});
    };
    // Written yesterday, before midnight.
    relogio.Define(QDateTime(QDate(2024, 12, 24), QTime(23, 59, 50)));
    escreve("23:59:40", 4.25, "42");
    relogio.Define(QDateTime(QDate(2024, 12, 25), QTime(0, 0, 10)));
    // Written at 00:00:10 on the 25th, so this line dated the 24th goes into the 25th's file.
    escreve("23:59:55", 12.5, "1042");
    struct Caso {
        const char* Nome;
        const char* Hora;
        const char* Bico;
        double Litros;
        const char* Id;
        QDate Desde;
        bool Tem;
    } casos[] = {
        {"no arquivo de ontem", "23:59:40", "01", 4.25, "42", QDate(2024, 12, 24), true},
        {"ontem, procurado só a partir de hoje", "23:59:40", "01", 4.25, "42", QDate(2024, 12, 25),
         false},
        {"no de hoje, o ID pelos três últimos", "23:59:55", "01", 12.5, "42", QDate(2024, 12, 24),
         true},
        {"outra hora", "23:59:41", "01", 4.25, "42", QDate(2024, 12, 24), false},
        {"outro bico", "23:59:40", "02", 4.25, "42", QDate(2024, 12, 24), false},
        {"outros litros", "23:59:40", "01", 4.251, "42", QDate(2024, 12, 24), false},
        {"outro ID", "23:59:40", "01", 4.25, "43", QDate(2024, 12, 24), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Nome);
        EXPECT_EQ(log.TemLinha(QStringLiteral("24/12/2024"), QLatin1String(c.Hora),
                               QLatin1String(c.Bico), c.Litros, QLatin1String(c.Id), c.Desde),
                  c.Tem);
    }
}

// The day's files written since the last flush, and the folder when a file
// was made; a failed flush is not tried again (it would prove nothing).
TEST_F(ArquivosLog, SincroniaDasLinhasDoDia) {
    class TChamadas final : public TObservadorArquivos {
      public:
        // Records the file name of each sync, of a file or of a folder; only file syncs return the
        // injected error.
        int Antes(const TChamadaArquivo& c) override {
            if (c.Operacao == TOperacaoArquivo::Sincroniza ||
                c.Operacao == TOperacaoArquivo::SincronizaPasta)
                Feitas << QFileInfo(c.Caminho).fileName();
            return c.Operacao == TOperacaoArquivo::Sincroniza ? Erro : 0;
        }
        void Depois(const TChamadaArquivo&) override {}
        QStringList Feitas;
        int Erro = 0;
    } chamadas;
    TObservadorArquivos* anterior = DefineObservadorArquivos(&chamadas);
    TLogArquivos log(relogio, Dir());
    log.EscreveLinhaLog(QStringLiteral(" um"), {});
    log.EscreveLinhaLog(QStringLiteral(" dois"), {});
    log.GravaLogErro(QStringLiteral("erro"));
    // Two fueling lines and one error line since creation: only the day's fueling file is synced,
    // and then its folder because the file was new.
    log.SincronizaLinhas();
    EXPECT_EQ(chamadas.Feitas, (QStringList{QStringLiteral("LogFluvio25122024"),
                                            QFileInfo(pasta.path()).fileName()}));
    chamadas.Feitas.clear();
    log.SincronizaLinhas();
    // Nothing written since the last sync, so no file or folder is synced.
    EXPECT_TRUE(chamadas.Feitas.isEmpty()) << "nothing written since";

    log.EscreveLinhaLog(QStringLiteral(" tres"), {});
    chamadas.Erro = EIO;
    EXPECT_THROW(log.SincronizaLinhas(), EErro);
    chamadas.Erro = 0;
    chamadas.Feitas.clear();
    // After one failed sync the next call throws again without syncing anything, even with the
    // error cleared.
    EXPECT_THROW(log.SincronizaLinhas(), EErro);
    EXPECT_TRUE(chamadas.Feitas.isEmpty());
    DefineObservadorArquivos(anterior);
}

TEST(DivideLinhas, QualquerFimDeLinhaEUltimaLinhaVaziaNaoConta) {
    // CRLF, LF and CR each end a line, and a terminator at the very end does not add an empty
    // line.
    EXPECT_EQ(DivideLinhas(QStringLiteral("a\r\nb\nc\rd\r\n")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                           QStringLiteral("d")}));
    // An empty line in the middle is kept as an empty string.
    EXPECT_EQ(DivideLinhas(QStringLiteral("a\r\n\r\nb")),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
    EXPECT_TRUE(DivideLinhas(QString()).isEmpty());
}

// The log as the shell writes it: file first, then the view.
class LogDoComunicador : public ArquivosLog {
  protected:
    // The program and work folders are both the temporary folder, so the comunicador's daily file
    // is written there.
    std::unique_ptr<TComunicador> Cria() {
        TAmbienteComunicador a;
        a.Dialogos = &dialogos;
        a.Relogio = &relogio;
        a.Janela = &janela;
        a.DiretorioPrograma = Dir();
        a.DiretorioTrabalho = Dir();
        return std::make_unique<TComunicador>(std::move(a));
    }
    TDialogosRoteiro dialogos;
    TJanelaFalsa janela;
};

TEST_F(LogDoComunicador, ReinicioNoMesmoDiaRecarregaAsLinhasDoArquivo) {
    {
        auto c = Cria();
        // Three fuelings logged through the comunicador: each reaches the file and the fake
        // window's view.
        for (int i = 1; i <= 3; ++i)
            c->Log().EscreveLinhaLog(QStringLiteral("25/12/2024"), QStringLiteral("14:35:00"),
                                     QStringLiteral("004"), i, i * 6.0, 6.0, QStringLiteral("1"),
                                     QString::number(i), QStringLiteral("04"));
        EXPECT_EQ(janela.Log.size(), 3);
    }
    const QStringList escritas = janela.Log;
    // The view is emptied so that only a reload can fill it again.
    janela = TJanelaFalsa();
    relogio.Define(QDateTime(QDate(2024, 12, 25), QTime(18, 0, 0)));
    auto c = Cria();
    // On the same day a new comunicador's header step reloads the day's file into the view, in
    // order, and dates the header.
    c->Inicializacao().EscreveCabecalhoLog();
    EXPECT_EQ(janela.Log, escritas);
    EXPECT_TRUE(janela.Cabecalho[0].endsWith(QStringLiteral("25/12/2024")));

    // A day without a file leaves the (emptied) view as it is.
    janela = TJanelaFalsa();
    // The 27th has no file, so the reload adds nothing and only the header changes.
    relogio.Define(QDateTime(QDate(2024, 12, 27), QTime(8, 0, 0)));
    auto outro = Cria();
    outro->Inicializacao().EscreveCabecalhoLog();
    EXPECT_TRUE(janela.Log.isEmpty());
    EXPECT_TRUE(janela.Cabecalho[0].endsWith(QStringLiteral("27/12/2024")));
}

TEST_F(LogDoComunicador, LinhaQueNaoChegaAoArquivoNaoVaiParaATela) {
    TAmbienteComunicador a;
    a.Dialogos = &dialogos;
    a.Relogio = &relogio;
    a.Janela = &janela;
    // The daily file lives in the program folder; pointing that folder at a missing path makes the
    // file write fail.
    a.DiretorioPrograma = Dir() + QStringLiteral("nao-existe");
    TComunicador c(std::move(a));
    EXPECT_THROW(c.Log().EscreveLinhaLog(QStringLiteral("25/12/2024"), QStringLiteral("14:35:00"),
                                         QStringLiteral("004"), 1, 6, 6, QStringLiteral("1"),
                                         QStringLiteral("1"), QStringLiteral("04")),
                 EErro);
    // The failed line never reaches the view.
    EXPECT_TRUE(janela.Log.isEmpty());
}

}  // namespace
