// The reconciliation and the period's book without a display, against
// throwaway station databases and the capture's journal and kept-records
// files; the exports' files.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <optional>

#include "BancoTeste.h"
#include "CasosLivro.h"
#include "FormatSettingsTemporario.h"
#include "LogFalso.h"
#include "RelogioFixo.h"
#include "base/Win1252.h"
#include "capture/DiarioAbastecimentos.h"
#include "capture/RegistrosRetidos.h"
#include "capture/registros/Abastecimento.h"
#include "conferencia/CamposBanco.h"
#include "conferencia/ConferenciaTurno.h"
#include "conferencia/ExportaConferencia.h"
#include "conferencia/RegistrosForaDoBanco.h"
#include "conferencia/TextosConferencia.h"
#include "data/Conexao.h"
#include "data/DataSet.h"
#include "tests/ImpressaoQt.h"

namespace {

// Decodes a UTF-8 literal so the accented texts expected below compare equal to what the code
// builds.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

using casos_livro::Registro;

// The demo station (nozzle 01 on 004, 02 on 005, 03 on 068, 04 not wired)
// with the shifts: 000007 from 22:00 of 22/12/2024, 000008 and 000009 on
// 23/12 (06:00 to 14:00 and 14:00 to 22:00), 000010 on 24/12 from 06:00,
// closed at 13:30 (planned 14:00), 000011 open from 14:00 to 14:00 of the
// next day; and one that never opened.
class Conferencia : public ::testing::Test {
  protected:
    // Builds the program folder, a test database with exactly the shifts described above, and only
    // then points Conexao at it; every test starts from this state.
    void SetUp() override {
        ASSERT_TRUE(m_pasta.isValid());
        // Programa() and the reconciliation `c` both use this "prog" folder, where tests put the
        // journal, the kept-records file and varmenoecf.ini.
        ASSERT_TRUE(QDir(m_pasta.path()).mkpath(QStringLiteral("prog")));
        Banco = CriaBancoTeste(m_pasta.path(), true);
        // Starts from no shifts, so TurnosRecentes sees only the five inserted below plus the one
        // never opened.
        QString sql = QStringLiteral("DELETE FROM MvTurno;");
        // Splits "dd.mm.yyyy hh:mm:ss" into date and time. Time columns get the fixed day
        // 30.12.1899 in front, so only their time varies. A closed shift also gets its end as
        // closing date and time with Status 'F'; an open one gets NULL and 'N'. Example:
        // ("000010", "24.12.2024 06:00:00", "24.12.2024 13:30:00", true) gives DtTermino
        // '24.12.2024', HrTermino '30.12.1899 13:30:00', DtFechamento '24.12.2024', HrFechamento
        // '13:30:00'.
        const auto turno = [&sql](const char* controle, const char* inicio, const char* fim,
                                  bool fechado) {
            const QStringList i = QString::fromLatin1(inicio).split(QLatin1Char(' '));
            const QStringList f = QString::fromLatin1(fim).split(QLatin1Char(' '));
            sql += QStringLiteral(
                       "INSERT INTO MvTurno (Controle, CodEmpresa, DtMovimento, HrAbertura, "
                       "DtTermino, HrTermino, CodTurno, CodVendedor, DtFechamento, "
                       "HrFechamento, Status) VALUES ('%1', '00', '%2', '30.12.1899 %3', "
                       "'%4', '30.12.1899 %5', '1', '001', %6, %7, '%8');")
                       .arg(QLatin1String(controle), i[0], i[1], f[0], f[1],
                            fechado ? QLatin1Char('\'') + f[0] + QLatin1Char('\'')
                                    : QStringLiteral("NULL"),
                            fechado ? QLatin1Char('\'') + f[1] + QLatin1Char('\'')
                                    : QStringLiteral("NULL"),
                            fechado ? QStringLiteral("F") : QStringLiteral("N"));
        };
        turno("000007", "22.12.2024 22:00:00", "23.12.2024 06:00:00", true);
        turno("000008", "23.12.2024 06:00:00", "23.12.2024 14:00:00", true);
        turno("000009", "23.12.2024 14:00:00", "23.12.2024 22:00:00", true);
        // Ends at 13:30 while 000011 opens at 14:00; the book test relies on this half hour
        // between the two shifts.
        turno("000010", "24.12.2024 06:00:00", "24.12.2024 13:30:00", true);
        // Left open (no closing, Status 'N'), ending at 14:00 of 25/12; Agora at 15:00 of 24/12
        // falls inside it.
        turno("000011", "24.12.2024 14:00:00", "25.12.2024 14:00:00", false);
        // Only a control, a company and a status, with no dates: the shift that never opened,
        // which TurnosRecentes must leave out.
        sql += QStringLiteral(
            "INSERT INTO MvTurno (Controle, CodEmpresa, Status) VALUES "
            "('000012', '00', 'N');");
        // All the inserts go in one batch, committed at its end.
        ExecutaSql(Banco, sql + QStringLiteral("COMMIT;"));
        // Configured after the data is written; `c` holds this connection from its construction
        // on.
        ConfiguraConexaoTeste(Conexao, Banco);
    }

    // The same path `c` was built with, so files written here are the ones the reconciliation
    // reads.
    QString Programa() const { return m_pasta.filePath(QStringLiteral("prog")); }

    // Registers of their own, apart from the sequence; what the pump
    // charged cut to the cent, not litres times price.
    void Abastece(const char* bico, const QList<std::tuple<const char*, double, double>>& abs) {
        // Each tuple is "dd.mm.yyyy hh:mm:ss", litres and final totalizer, at a fixed price of
        // 5.899. Valor is cut to the cent: 15 l gives 88.485, so 8848.5 floors to 8848 and 88,48
        // is stored, while the unit price gives 88,49, as the CSV test expects.
        QString sql;
        for (const auto& [momento, litros, encerrante] : abs) {
            const QStringList m = QString::fromLatin1(momento).split(QLatin1Char(' '));
            // Each chained arg fills the lowest placeholder number still left, so the totalizer
            // goes to %6 and the register to %7 even though %7 comes first in the text.
            sql += QStringLiteral(
                       "INSERT INTO MvAbast (Data, Hora, CodBico, Litragem, Valor, "
                       "PrecoUnit, Emitido, Id, Sequencia, EncerranteFinal) VALUES "
                       "('%1', '%2', '%3', %4, %5, 5.899, 'N', %7, 2, %6);")
                       .arg(m[0], m[1], QLatin1String(bico))
                       .arg(litros, 0, 'f', 3)
                       .arg(std::floor(litros * 5.899 * 100) / 100, 0, 'f', 2)
                       .arg(encerrante, 0, 'f', 3)
                       .arg(m_registro++);
        }
        ExecutaSql(Banco, sql + QStringLiteral("COMMIT;"));
    }

    // Files one MvEncerrantes row as "Tirar Encerrantes" would. Saida is final minus initial and
    // may be negative (1020 − 10250.5 = −9230.5). DataLeitura takes date and time, HoraLeitura the
    // time alone; the second arg fills both %7 occurrences.
    void Le(const char* turno, const char* bico, double inicial, double final,
            const char* momento) {
        const QStringList m = QString::fromLatin1(momento).split(QLatin1Char(' '));
        ExecutaSql(Banco,
                   QStringLiteral("INSERT INTO MvEncerrantes (CodEmpresa, CodTurno, CodBico, "
                                  "EncerranteIni, EncerranteFim, Saida, DataLeitura, "
                                  "HoraLeitura) VALUES ('00', '%1', '%2', %3, %4, %5, "
                                  "'%6 %7', '%7');COMMIT;")
                       .arg(QLatin1String(turno), QLatin1String(bico))
                       .arg(inicial, 0, 'f', 3)
                       .arg(final, 0, 'f', 3)
                       .arg(final - inicial, 0, 'f', 3)
                       .arg(m[0], m[1]));
    }

    // Finds a shift the way the screen lists it, as of Agora. If it is missing, the test is marked
    // failed and gets a default shift, so the rest of the test still runs.
    TTurnoConferencia Turno(const QString& controle) {
        for (const TTurnoConferencia& t : c.TurnosRecentes(Agora))
            if (t.Controle == controle)
                return t;
        ADD_FAILURE() << "sem o turno " << controle.toStdString();
        return {};
    }

  private:
    // First register Id; it grows with every fueling in every Abastece call, so no two fuelings in
    // one test share an Id.
    int m_registro = 9990;
    // Before the reconciliation, which takes the folder.
    TFormatSettingsTemporario m_formato{TFormatSettings{}};
    // Declared before `c`, and members are built in declaration order, so the folder already
    // exists when `c`'s initializer asks for its path.
    QTemporaryDir m_pasta;

  protected:
    // Handed to the journal in LeArquivosSemMexerNeles together with the fixed clock below.
    TLogFalso Log;
    TRelogioFixo Relogio;
    // 15:00 of 24/12, inside the open shift 000011.
    const QDateTime Agora{QDate(2024, 12, 24), QTime(15, 0)};
    QString Banco;
    TConexao Conexao;
    // Built last, from Conexao and the program folder; it is used only inside tests, after SetUp
    // has filled and configured Conexao.
    TConferenciaTurno c{Conexao, m_pasta.filePath(QStringLiteral("prog"))};
};

// Checks the listing order, the end taken for a closed shift and the open-shift lookup.
TEST_F(Conferencia, TurnosRecentesEOAberto) {
    const std::vector<TTurnoConferencia> turnos = c.TurnosRecentes(Agora);
    QStringList controles;
    for (const TTurnoConferencia& t : turnos)
        controles << t.Controle;
    // The newest first; one that never opened is no shift to reconcile.
    EXPECT_EQ(controles,
              (QStringList{U("000011"), U("000010"), U("000009"), U("000008"), U("000007")}));
    // Closed: the closing time counts, not the planned end.
    EXPECT_EQ(turnos[1].Inicio, QDateTime(QDate(2024, 12, 24), QTime(6, 0)));
    // 13:30 is also what the shift's text and the CSV header show as its end.
    EXPECT_EQ(turnos[1].Fim, QDateTime(QDate(2024, 12, 24), QTime(13, 30)));
    EXPECT_EQ(turnos[1].Texto(),
              U("000010 DIURNO FRENTISTA PADRAO: 24/12/2024 06:00:00 a 24/12/2024 13:30:00"));
    // From TurnosRecentes even the open 000011 comes with Aberto false; it is TurnoAberto below
    // that reports it open.
    EXPECT_FALSE(turnos[0].Aberto);
    EXPECT_EQ(turnos[0].Fim, QDateTime(QDate(2024, 12, 25), QTime(14, 0)));

    // TurnoAberto is static and reads through a dataset of its own on the test connection.
    TDataSet mvTurno;
    mvTurno.SetConnection(&Conexao);
    const std::optional<TTurnoConferencia> aberto = TConferenciaTurno::TurnoAberto(mvTurno, Agora);
    ASSERT_TRUE(aberto.has_value());
    EXPECT_EQ(aberto->Controle, U("000011"));
    EXPECT_TRUE(aberto->Aberto);
    // Between shifts there is none, and nobody is told so in a box.
    EXPECT_FALSE(
        TConferenciaTurno::TurnoAberto(mvTurno, QDateTime(QDate(2024, 12, 26), QTime(9, 0)))
            .has_value());
}

// Nozzle 01 goes from 1010 to 1020 with a 5 l fueling, so 5 l are missing from the chain. The
// journal's 5 l ending at 1015 on address "04" fills that gap. The kept record ends at 900, before
// the chain, so it explains nothing.
TEST_F(Conferencia, LeArquivosSemMexerNeles) {
    Abastece("01", {{"24.12.2024 05:59:59", 2, 1000},
                    {"24.12.2024 06:30:00", 10, 1010},
                    {"24.12.2024 07:00:00", 5, 1020}});
    {
        // The inner block ends the journal object's life before the files are snapshotted.
        TDiarioAbastecimentos diario(Programa(), Log, Relogio);
        diario.Registra(Registro("04", 5, 1015), TFormaRegistro::Padrao);
        TRegistroRetido retido;
        retido.LidoEm = QStringLiteral("24/12/2024 09:00:00");
        retido.Bytes = Registro("04", 2, 900);
        retido.Motivo = QStringLiteral("data ilegível");
        // Writes the kept-records file beside the journal, under the name the journal class gives
        // it.
        ReescreveRegistrosRetidos(
            QDir(Programa()).filePath(TDiarioAbastecimentos::NomeArquivoRetidos()), {retido});
    }
    const QString diario = QDir(Programa()).filePath(TDiarioAbastecimentos::NomeArquivo());
    const QString retidos = QDir(Programa()).filePath(TDiarioAbastecimentos::NomeArquivoRetidos());
    const auto conteudo = [](const QString& caminho) {
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << caminho.toStdString();
        return f.readAll();
    };
    // A line cut short by a crash stays as the program left it.
    {
        QFile f(diario);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("P 9 24/12/2024 09:");
    }
    // Contents and the file list (hidden files included) taken before reading, so any change, lock
    // or temporary file left by the reader shows up.
    const QByteArray antesDiario = conteudo(diario);
    const QByteArray antesRetidos = conteudo(retidos);
    const QStringList arquivos = QDir(Programa()).entryList(QDir::Files | QDir::Hidden);

    // Journal records come first, then kept ones; the cut line adds none.
    const std::vector<TRegistroForaDoBanco> lidos = LeRegistrosForaDoBanco(Programa());
    ASSERT_EQ(lidos.size(), 2u);
    EXPECT_EQ(lidos[0].CodConcentrador, U("004"));
    EXPECT_FALSE(lidos[0].Retido);
    EXPECT_DOUBLE_EQ(lidos[0].Encerrante, 1015);
    EXPECT_TRUE(lidos[1].Retido);
    EXPECT_DOUBLE_EQ(lidos[1].Litros, 2);

    // The reconciliation reads the same files; only the journal record becomes a cause, since the
    // kept one lies before the shift's chain.
    c.Confere(Turno(U("000010")), Agora);
    EXPECT_EQ(TextosCausas(c.Linhas()[0]),
              QStringList{U("1 abastecimento ainda no diário do programa (5,000 l)")});
    EXPECT_EQ(conteudo(diario), antesDiario);
    EXPECT_EQ(conteudo(retidos), antesRetidos);
    EXPECT_EQ(QDir(Programa()).entryList(QDir::Files | QDir::Hidden), arquivos);
}

// Nozzle 01 has the 5 l jump, closed by a reading. Nozzle 02 has one fueling and no reading.
// Nozzle 03 has nothing.
TEST_F(Conferencia, CsvDoTurnoComONomeDoPosto) {
    // The test database has no NomePosto column, so it is added here to give the station a name.
    ExecutaSql(Banco, QStringLiteral("ALTER TABLE ParaPosto ADD NomePosto VARCHAR(60);COMMIT;"
                                     "UPDATE ParaPosto SET NomePosto = 'AUTO POSTO BOA VIAGEM';"
                                     "COMMIT;"));
    Abastece("01", {{"24.12.2024 05:59:59", 2, 1000},
                    {"24.12.2024 06:30:00", 10, 1010},
                    {"24.12.2024 07:00:00", 5, 1020}});
    // Its opening of 500 is where the only fueling started (512.5 − 12.5): a weak opening. It is
    // charged 73,73, against 12.5 × 5.899 = 73.7375, which is 73,74 at the unit price.
    Abastece("02", {{"24.12.2024 08:00:00", 12.5, 512.5}});
    // Filed at 13:29, a minute before 000010 closed, so it closes that shift.
    Le("000010", "01", 10250.5, 1020, "24.12.2024 13:29:00");
    c.Confere(Turno(U("000010")), Agora);
    EXPECT_EQ(c.NomePosto(), U("AUTO POSTO BOA VIAGEM"));

    // This export moment is what the "Conferido em" line shows.
    const QByteArray csv = CsvTurno(c, QDateTime(QDate(2024, 12, 24), QTime(15, 1, 2)));
    EXPECT_TRUE(csv.endsWith("\r\n"));
    // The file is Windows-1252 with CRLF; the trailing CRLF leaves an empty last element, matched
    // by the final QString().
    const QStringList linhas = De1252(csv).split(QStringLiteral("\r\n"));
    const QStringList esperadas = {
        U("Conferência do Turno"), U("Posto;AUTO POSTO BOA VIAGEM"),
        U("Turno;000010;DIURNO;FRENTISTA PADRAO;24/12/2024;06:00:00;24/12/2024;13:30:00"),
        U("Conferido em;24/12/2024;15:01:02"),
        U("Até 0,020 l por lacuna é arredondamento do concentrador, e n lacunas somando mais "
          "que 0,020 l vezes raiz de n não conferem."),
        QString(),
        U("Bico;Descrição;Produto;Encerrante inicial;Origem do encerrante inicial;"
          "Leitura inicial em;Encerrante final;Origem do encerrante final;Leitura final em;"
          "Litros pelo encerrante;Voltas do encerrante (l);Litros gravados;Abastecimentos;"
          "Valor pelo preço unitário (R$);Valor cobrado (R$);Cobrado - preço unitário (R$);"
          "Diferença (l);Arredondamento (l);"
          "Diferença (R$) ao preço do abastecimento vizinho;Situação;Causas;Observações"),
        U("01;BICO 01 GASOLINA;GASOLINA COMUM;1000,000;último abastecimento antes do turno;;"
          "1020,000;leitura (Tirar Encerrantes);24/12/2024 13:29:00;20,000;0,000;15,000;2;88,49;"
          "88,48;-0,01;5,000;0,000;29,50;diferença;5,000 l sem nenhum abastecimento (salto do "
          "encerrante);"),
        // An end that is no point: nothing confirms the row.
        U("02;BICO 02 ETANOL;ETANOL HIDRATADO;500,000;início do primeiro abastecimento do turno "
          "(abertura fraca);;512,500;último abastecimento gravado;;12,500;0,000;12,500;1;73,74;"
          "73,73;-0,01;0,000;0,000;0,00;não conferido;;\"nenhuma leitura fecha o turno; abertura "
          "fraca: um "
          "abastecimento perdido antes do primeiro não aparece\""),
        U("03;BICO 03 DIESEL;OLEO DIESEL S10;0,000;sem abastecimento;;0,000;sem abastecimento;;"
          "0,000;0,000;0,000;0;0,00;0,00;0,00;0,000;0,000;0,00;não conferido;;nenhum abastecimento "
          "nem "
          "leitura: o fechamento não foi conferido"),
        // The total is the sum of the rows as printed: 88,49 + 73,74.
        U("Total;;;;;;;;;32,500;0,000;27,500;3;162,23;162,21;-0,02;5,000;0,000;29,50;diferença"),
        QString()};
    EXPECT_EQ(linhas, esperadas);
}

// Names typed in at the station that a spreadsheet would run as formulas
// stay text; the numbers, a negative one too, stay numbers.
TEST_F(Conferencia, CsvSemFormulas) {
    // Each text starts with a sign a spreadsheet takes as a formula: = and - in the nozzle and
    // product names, @ in the attendant's name, + in the shift description.
    ExecutaSql(Banco, QStringLiteral("UPDATE Bombas SET Descricao = '=1+2' WHERE CodBico = '01';"
                                     "UPDATE Produto SET Descricao = '-2+3';"
                                     "UPDATE Vendend SET Nome = '@SOMA(A1)';"
                                     "UPDATE Turnos SET Descricao = '+CMD';COMMIT;"));
    // Typed in with no totalizer where the chain has no gap: -5,000 l.
    Abastece("01", {{"24.12.2024 05:59:59", 2, 1000},
                    {"24.12.2024 08:00:00", 10, 1010},
                    {"24.12.2024 09:00:00", 5, 0}});
    // The 09:00 fueling's totalizer of 0 is no point on the chain, and this reading at 1010 makes
    // the row −5,000 l.
    Le("000010", "01", 10250.5, 1010, "24.12.2024 13:29:00");
    c.Confere(Turno(U("000010")), Agora);
    // The period's book for the same day is exported too and held to the same rule.
    TLivroPeriodo livro(Conexao, Programa());
    livro.Abre(QDate(2024, 12, 24), QDate(2024, 12, 24), Agora);
    for (const QString& csv : {De1252(CsvTurno(c, Agora)), De1252(CsvLivro(livro, Agora))}) {
        int negativos = 0;
        for (const QString& linha : csv.split(QStringLiteral("\r\n"))) {
            for (const QString& campo : linha.split(QLatin1Char(';'))) {
                // Every field is checked, so a formula text starting with any of these three signs
                // fails here.
                EXPECT_FALSE(campo.startsWith(QLatin1Char('=')) ||
                             campo.startsWith(QLatin1Char('+')) ||
                             campo.startsWith(QLatin1Char('@')))
                    << campo.toStdString();
                // A field starting with '-' must be a number once its decimal comma is removed:
                // "-5,000" gives 5000. A bare "-2+3" would fail here.
                if (campo.startsWith(QLatin1Char('-'))) {
                    bool numero = false;
                    campo.mid(1).remove(QLatin1Char(',')).toLongLong(&numero);
                    EXPECT_TRUE(numero) << campo.toStdString();
                    negativos += numero ? 1 : 0;
                }
            }
        }
        // The negative difference must stay a plain number and not be quoted as text.
        EXPECT_GT(negativos, 0);
        // The apostrophe in front keeps the typed names as text.
        for (const QString& inerte : {U(";'=1+2;"), U(";'-2+3;")})
            EXPECT_TRUE(csv.contains(inerte)) << inerte.toStdString() << "\n" << csv.toStdString();
    }
    // The shift line has the shift description and then the attendant, both prefixed.
    EXPECT_TRUE(De1252(CsvTurno(c, Agora)).contains(U(";'+CMD;'@SOMA(A1);")));
}

// A shift left with neither its end nor its closing runs until the next one
// opens, not until now.
TEST_F(Conferencia, TurnoSemFimVaiAteOSeguinte) {
    // Clears both the planned end and the closing of 000009 only.
    ExecutaSql(Banco, QStringLiteral("UPDATE MvTurno SET DtTermino = NULL, HrTermino = NULL, "
                                     "DtFechamento = NULL, HrFechamento = NULL "
                                     "WHERE Controle = '000009';COMMIT;"));
    const TTurnoConferencia t = Turno(U("000009"));
    // 06:00 of 24/12 is when 000010 opens, not Agora's 15:00.
    EXPECT_EQ(t.Fim, QDateTime(QDate(2024, 12, 24), QTime(6, 0)));
}

// "hh:mm" is a time too; a time that is none is named, and the reading is
// not taken for one at midnight.
TEST_F(Conferencia, HoraDaLeituraEmOutraForma) {
    // Nozzle 01 goes 1000 to 1015 over the shift; nozzle 02's reading is filed with an unreadable
    // time.
    Abastece("01", {{"24.12.2024 05:59:59", 2, 1000},
                    {"24.12.2024 06:30:00", 10, 1010},
                    {"24.12.2024 07:00:00", 5, 1015}});
    Abastece("02", {{"24.12.2024 05:00:00", 10, 500}, {"24.12.2024 08:00:00", 12.5, 512.5}});
    // DataLeitura holds only the date here, and the times are "13:29", with no seconds, and
    // "ab:cd".
    ExecutaSql(Banco,
               QStringLiteral("INSERT INTO MvEncerrantes (CodEmpresa, CodTurno, CodBico, "
                              "EncerranteIni, EncerranteFim, Saida, DataLeitura, HoraLeitura) "
                              "VALUES ('00', '000010', '01', 10250.5, 1015, -9235.5, "
                              "'24.12.2024', '13:29');"
                              "INSERT INTO MvEncerrantes (CodEmpresa, CodTurno, CodBico, "
                              "EncerranteIni, EncerranteFim, Saida, DataLeitura, HoraLeitura) "
                              "VALUES ('00', '000010', '02', 8200, 490, -7710, "
                              "'24.12.2024', 'ab:cd');COMMIT;"));
    c.Confere(Turno(U("000010")), Agora);
    const TLinhaConferencia& um = c.Linhas()[0];
    // The "hh:mm" reading closes the shift with no cause or observation: 1015 − 1000 = 15 l.
    EXPECT_EQ(um.OrigemFechamento, TOrigem::Leitura);
    EXPECT_EQ(CausasEObservacoes(um), QString());
    EXPECT_EQ(TextoLitros(um.LitrosEncerrante), U("15,000"));
    const TLinhaConferencia& dois = c.Linhas()[1];
    // The unreadable time does not count as a reading, so the row closes at the last stored
    // fueling and names the text it could not read.
    EXPECT_EQ(dois.OrigemFechamento, TOrigem::UltimoGravado);
    EXPECT_TRUE(CausasEObservacoes(dois).contains(U("hora da leitura ilegível (ab:cd)")))
        << CausasEObservacoes(dois).toStdString();
}

// Where a counter passes its top is the station's setting, not a guess from
// the period: with four digits, 9,995 followed by a fueling of 15 l ending
// at 10 is a wrap; with the six of the default, a step back.
TEST_F(Conferencia, CapacidadeDoEncerranteDoPosto) {
    // 9985 to 9995 with 10 l, then 15 l ending at 10. With six digits this is a step back. With
    // four, 9995 + 15 = 10010 wraps to 10.
    Abastece("01", {{"24.12.2024 05:59:59", 2, 9985},
                    {"24.12.2024 07:00:00", 10, 9995},
                    {"24.12.2024 08:00:00", 15, 10}});
    c.Confere(Turno(U("000010")), Agora);
    EXPECT_EQ(
        TextosCausas(c.Linhas()[0]),
        QStringList{U("o encerrante recuou 10000,000 l (antes e depois conferidos à parte)")});

    // A station setting file in the program folder, with CRLF lines like the files the station
    // keeps.
    QFile ini(QDir(Programa()).filePath(QStringLiteral("varmenoecf.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[POSTO]\r\nUSA_FID=N\r\nDIGITOS_ENCERRANTE=4\r\n");
    ini.close();
    // The same object run again picks up the setting written after the first run.
    c.Confere(Turno(U("000010")), Agora);
    const TLinhaConferencia& l = c.Linhas()[0];
    EXPECT_EQ(TextosCausas(l), QStringList());
    // 10 − 9985 + 10000 = 25 l, with one wrap of 10,000 l counted in Voltas.
    EXPECT_EQ(TextoLitros(l.Abertura) + u' ' + TextoLitros(l.Fechamento) + u' ' +
                  TextoLitros(l.LitrosEncerrante) + u' ' + TextoLitros(l.Voltas),
              U("9985,000 10,000 25,000 10000,000"));
    EXPECT_TRUE(l.Tem(TTipoAviso::Volta));
}

// HoraEscrita takes h:mm or h:mm:ss, dots with surrounding spaces, and compact hhmm or hhmmss. It
// gives a null time for letters, hour 25, empty text, four parts, a bare hour or a trailing
// separator.
TEST(CamposBanco, HoraComoAEscreveram) {
    const struct {
        const char* Texto;
        QTime Hora;
    } casos[] = {
        {"14:02:05", QTime(14, 2, 5)},
        {"14:02", QTime(14, 2)},
        {"9:05", QTime(9, 5)},
        {" 14.02.05 ", QTime(14, 2, 5)},
        {"140205", QTime(14, 2, 5)},
        {"1402", QTime(14, 2)},
        {"ab:cd", QTime()},
        {"25:00", QTime()},
        {"", QTime()},
        {"14:02:05:01", QTime()},
        {"14", QTime()},
        {"1:2:3:", QTime()},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(HoraEscrita(QString::fromLatin1(caso.Texto)), caso.Hora) << caso.Texto;
    // The capture's own form, and what nobody can read, as the day's start.
    EXPECT_EQ(HoraAbastecimento(U("07:08:09")), QTime(7, 8, 9));
    EXPECT_EQ(HoraAbastecimento(U("7:08")), QTime(7, 8));
    // Where nothing can be read, the fueling's time becomes 00:00 instead of null.
    EXPECT_EQ(HoraAbastecimento(U("--:--:--")), QTime(0, 0));
}

// The base test database has no NomePosto column, unlike the CSV test that adds it.
TEST_F(Conferencia, SemColunaDeNomeOPostoFicaSemNome) {
    c.Confere(Turno(U("000011")), Agora);
    EXPECT_TRUE(c.NomePosto().isEmpty());
    // The name field stays empty, with the "Posto;" line still present.
    EXPECT_TRUE(De1252(CsvTurno(c, Agora)).contains(QStringLiteral("\r\nPosto;\r\n")));
}

// Three shifts over two days: nozzle 01 read, then not, then a litre jump,
// and a fueling after 000010 closed and before 000011 opened; nozzle 02's
// reading goes back, then a row filed without reading; 03 idle.
TEST_F(Conferencia, LivroDoPeriodoComAsQuebrasETotais) {
    Le("000007", "01", 10250.5, 1000, "23.12.2024 05:59:00");
    Le("000008", "01", 10250.5, 1030, "23.12.2024 13:59:00");
    // Filed at 13:29, just before 000010 closed; the 13:45 fueling below falls between 000010 and
    // 000011.
    Le("000010", "01", 10250.5, 1070, "24.12.2024 13:29:00");
    Abastece("01", {{"23.12.2024 08:00:00", 10, 1010},
                    {"23.12.2024 12:00:00", 20, 1030},
                    {"23.12.2024 15:00:00", 15, 1045},
                    {"24.12.2024 07:00:00", 5, 1055},
                    {"24.12.2024 13:00:00", 15, 1070},
                    {"24.12.2024 13:45:00", 4, 1074}});
    Le("000007", "02", 8200, 500, "23.12.2024 05:59:00");
    Le("000008", "02", 8200, 520, "23.12.2024 13:59:00");
    // 515 read eight hours after 520 with no fueling in between: the counter went back.
    Le("000009", "02", 8200, 515, "23.12.2024 21:59:00");
    Le("000010", "02", 515, 515, "24.12.2024 13:29:00");
    // 20 l ending at 520, between the 500 and 520 readings.
    Abastece("02", {{"23.12.2024 09:00:00", 20, 520}});

    TLivroPeriodo livro(Conexao, Programa());
    // 000007 began on 22/12 and is left out; 000011, still open, is included.
    livro.Abre(QDate(2024, 12, 23), QDate(2024, 12, 24), Agora);
    // 000011 opened on 24/12 too, and is still open.
    ASSERT_EQ(livro.Turnos().size(), 4u);
    EXPECT_EQ(livro.Turnos()[0].Controle, U("000008"));
    // Four shifts times three nozzles makes 12 rows, plus the "após 000010" row for the
    // 13:30–14:00 gap.
    ASSERT_EQ(livro.Linhas().size(), 13u);
    QStringList vistas;
    for (const TLinhaConferencia& l : livro.Linhas()) {
        const QStringList campos = CamposLivro(l, livro.Turnos()[std::size_t(l.Turno)]);
        // Day, shift and nozzle are joined by spaces; the fourth field is skipped and the rest are
        // joined by '|', then the situation is added.
        vistas << campos.mid(0, 3).join(u' ') + QStringLiteral(" | ") + campos.mid(4).join(u'|') +
                      QStringLiteral(" | ") + Situacao(l);
    }
    const QString nada = U("nenhum abastecimento nem leitura: o fechamento não foi conferido");
    const QStringList esperadas = {
        U("23/12/2024 000008 01 | 1000,000|1030,000|leitura 23/12 05:59 / leitura 23/12 13:59|"
          "30,000|30,000|176,97|176,97|0,00|0,000|0,00| | confere"),
        U("23/12/2024 000008 02 | 500,000|520,000|leitura 23/12 05:59 / leitura 23/12 13:59|"
          "20,000|20,000|117,98|117,98|0,00|0,000|0,00| | confere"),
        U("23/12/2024 000008 03 | 0,000|0,000|- / -|0,000|0,000|0,00|0,00|0,00|0,000|0,00|") +
            nada + U(" | não conferido"),
        U("23/12/2024 000009 01 | 1030,000|1045,000|leitura 23/12 13:59 / últ. gravado|15,000|"
          "15,000|88,49|88,48|-0,01|0,000|0,00|nenhuma leitura fecha o turno | confere"),
        // Read at 520, then at 515 eight hours later: the counter went back.
        U("23/12/2024 000009 02 | 520,000|515,000|leitura 23/12 13:59 / leitura 23/12 21:59|"
          "0,000|0,000|0,00|0,00|0,00|0,000|0,00|o encerrante recuou 5,000 l (antes e depois "
          "conferidos à "
          "parte) | diferença"),
        U("23/12/2024 000009 03 | 0,000|0,000|- / -|0,000|0,000|0,00|0,00|0,00|0,000|0,00|") +
            nada + U(" | não conferido"),
        U("24/12/2024 000010 01 | 1045,000|1070,000|últ. antes / leitura 24/12 13:29|25,000|"
          "20,000|117,98|117,97|-0,01|5,000|29,50|5,000 l sem nenhum abastecimento (salto do "
          "encerrante) | diferença"),
        // Filed without reading, where the chain stood: a reading.
        U("24/12/2024 000010 02 | 515,000|515,000|leitura 23/12 21:59 / leitura 24/12 13:29|"
          "0,000|0,000|0,00|0,00|0,00|0,000|0,00| | confere"),
        U("24/12/2024 000010 03 | 0,000|0,000|- / -|0,000|0,000|0,00|0,00|0,00|0,000|0,00|") +
            nada + U(" | não conferido"),
        // Sold after 000010 closed at 13:30 and before 000011 opened at 14:00.
        U("24/12/2024 após 000010 01 | 1070,000|1074,000|leitura 24/12 13:29 / últ. gravado|"
          "4,000|4,000|23,60|23,59|-0,01|0,000|0,00|litros entre o fim do turno e o início do "
          "seguinte | confere"),
        U("24/12/2024 000011 01 | 1074,000|1074,000|últ. antes / "
          "-|0,000|0,000|0,00|0,00|0,00|0,000|0,00|") +
            nada + U(" | não conferido"),
        U("24/12/2024 000011 02 | 515,000|515,000|leitura 24/12 13:29 / -|0,000|0,000|0,00|"
          "0,00|0,00|0,000|0,00|") +
            nada + U(" | não conferido"),
        U("24/12/2024 000011 03 | 0,000|0,000|- / -|0,000|0,000|0,00|0,00|0,00|0,000|0,00|") +
            nada + U(" | não conferido"),
    };
    EXPECT_EQ(vistas, esperadas);
    // The two divergent rows are 000009/02 (counter went back) and 000010/01 (5 l jump).
    EXPECT_EQ(livro.Divergentes(), 2);

    // A day at a time, each part from the day before its first shift with
    // what the one before left: the same book, and the same progress told.
    TLivroPeriodo porDia(Conexao, Programa());
    porDia.DefineDiasPorParte(1);
    std::vector<std::pair<int, int>> andamento;
    // Records (parts done, parts in all); returning true lets the opening go on.
    porDia.DefineAndamento([&](int feitas, int partes) {
        andamento.emplace_back(feitas, partes);
        return true;
    });
    ASSERT_TRUE(porDia.Abre(QDate(2024, 12, 23), QDate(2024, 12, 24), Agora));
    // Called before each of the two daily parts and once after the last.
    EXPECT_EQ(andamento, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 2}}));
    ASSERT_EQ(porDia.Linhas().size(), livro.Linhas().size());
    for (std::size_t i = 0; i < livro.Linhas().size(); ++i) {
        const TLinhaConferencia& l = porDia.Linhas()[i];
        EXPECT_EQ(
            CamposLivro(l, porDia.Turnos()[std::size_t(l.Turno)]),
            CamposLivro(livro.Linhas()[i], livro.Turnos()[std::size_t(livro.Linhas()[i].Turno)]))
            << i;
    }
    // Stopped before its second part: the book it held stays.
    porDia.DefineAndamento([](int feitas, int) { return feitas < 1; });
    EXPECT_FALSE(porDia.Abre(QDate(2024, 12, 24), QDate(2024, 12, 24), Agora));
    // A stopped opening of another range also fails and keeps the 23/12–24/12 book in place.
    EXPECT_FALSE(porDia.Abre(QDate(2024, 12, 20), QDate(2024, 12, 24), Agora));
    EXPECT_EQ(porDia.De(), QDate(2024, 12, 23));
    EXPECT_EQ(porDia.Linhas().size(), livro.Linhas().size());

    // Nozzle 01 over the period: the last closing less the first opening.
    const std::vector<TTotalLivro> bicos = livro.PorBico();
    ASSERT_EQ(bicos.size(), 3u);
    // 1074 − 1000 + 0 = 74 l from the period's first opening to its last closing.
    EXPECT_EQ(bicos[0].Fechamento - bicos[0].Abertura + bicos[0].Voltas, bicos[0].LitrosEncerrante);
    // 10 + 20 + 15 + 5 + 15 + 4 = 69 l stored on nozzle 01.
    EXPECT_EQ(TextoLitros(bicos[0].LitrosGravados), U("69,000"));
    // Each shift on its day, and the litres between two on the first one's.
    const std::vector<TTotalLivro> dias = livro.PorDia();
    ASSERT_EQ(dias.size(), 2u);
    // 23/12: nozzle 01 1000→1045 (45 l) plus nozzle 02 500→520 (20 l), the step back adding
    // nothing. Stored: 10 + 20 + 15 + 20 = 65 l.
    EXPECT_EQ(TextoLitros(dias[0].LitrosEncerrante) + u' ' + TextoLitros(dias[0].LitrosGravados),
              U("65,000 65,000"));
    // 24/12: nozzle 01 1045→1074 is 29 l by totalizer against 5 + 15 + 4 = 24 l stored; the 5 l
    // jump is the difference.
    EXPECT_EQ(TextoLitros(dias[1].LitrosEncerrante) + u' ' + TextoLitros(dias[1].LitrosGravados),
              U("29,000 24,000"));

    // The movement book's columns, calibration left to the station.
    const QString csv = De1252(CsvLivro(livro, Agora));
    for (const QString& trecho :
         {U("\r\nTotais por bico\r\n"), U("\r\nTotais por produto\r\n"),
          U("\r\nTotais por dia\r\n"),
          U("Dia;Produto;Tanque;Bico;Encerrante de abertura;Encerrante de fechamento;Aferição (l);"
            "Vendas pelo encerrante (l);Litros gravados;Diferença (l)\r\n"),
          U("23/12/2024;GASOLINA COMUM;01;01;1000,000;1045,000;;45,000;45,000;0,000\r\n"
            "23/12/2024;GASOLINA COMUM;;Total do produto;;;;45,000;45,000;0,000\r\n"),
          U("24/12/2024;GASOLINA COMUM;01;01;1045,000;1074,000;;29,000;24,000;5,000\r\n"),
          U("24/12/2024;000010;24/12/2024 06:00:00;24/12/2024 13:30:00;01;"),
          U("24/12/2024;após 000010;24/12/2024 13:30:00;24/12/2024 14:00:00;01;")})
        EXPECT_TRUE(csv.contains(trecho)) << trecho.toStdString() << "\n" << csv.toStdString();
}

// Twenty days of three shifts after the fixture's: a nozzle that sells on
// the first day and on the last only, one that sold only before the period,
// one that never sold, a reading now and then, a litre jump on day 12. A
// part at a time, whatever its length, each looking back only to the day
// before it, gives the book made in one piece.
TEST_F(Conferencia, LivroPorPartesIgualAoInteiro) {
    // Sixty 8-hour shifts from 06:00 of 01/01/2025. Controls are "1" plus t in five digits: t = 3
    // gives 100003, opening at 06:00 of 02/01. All are closed with no closing time.
    QString sql;
    for (int t = 0; t < 60; ++t) {
        const QDateTime de =
            QDateTime(QDate(2025, 1, 1), QTime(6, 0)).addSecs(qint64(t) * 8 * 3600);
        const QDateTime ate = de.addSecs(qint64{8} * 3600);
        sql += QStringLiteral(
                   "INSERT INTO MvTurno (Controle, CodEmpresa, DtMovimento, HrAbertura, "
                   "DtTermino, HrTermino, Status) VALUES ('%1', '00', '%2', "
                   "'30.12.1899 %3', '%4', '30.12.1899 %5', 'F');")
                   .arg(QStringLiteral("1%1").arg(t, 5, 10, QLatin1Char('0')),
                        de.date().toString(QStringLiteral("dd.MM.yyyy")),
                        de.time().toString(QStringLiteral("HH:mm:ss")),
                        ate.date().toString(QStringLiteral("dd.MM.yyyy")),
                        ate.time().toString(QStringLiteral("HH:mm:ss")));
    }
    ExecutaSql(Banco, sql + QStringLiteral("COMMIT;"));
    // The 12/01 fueling starts at 2025 after a chain ending at 2015: the one 10 l jump, the only
    // divergent row.
    Abastece("01", {{"01.01.2025 07:00:00", 10, 2010},
                    {"01.01.2025 08:00:00", 5, 2015},
                    {"12.01.2025 10:00:00", 5, 2030},
                    {"20.01.2025 09:00:00", 20, 2050}});
    // Before the period, so it must be found by looking back, and it adds nothing to the 40 l
    // stored.
    Abastece("02", {{"20.12.2024 09:00:00", 20, 520}});
    Le("100003", "01", 0, 2015, "02.01.2025 05:59:00");
    // Shift 40 opens 320 hours after the first, at 14:00 of 14/01, so this reading comes a minute
    // before it.
    Le("100040", "02", 0, 520, "14.01.2025 13:59:00");
    TLivroPeriodo inteiro(Conexao, Programa());
    // One hundred days per part makes the 20 days a single part: the reference book.
    inteiro.DefineDiasPorParte(100);
    ASSERT_TRUE(inteiro.Abre(QDate(2025, 1, 1), QDate(2025, 1, 20), Agora));
    ASSERT_EQ(inteiro.Turnos().size(), 60u);
    EXPECT_EQ(TextoLitros(inteiro.Total().LitrosGravados), U("40,000"));
    EXPECT_EQ(inteiro.Divergentes(), 1);
    const auto campos = [](const TLivroPeriodo& livro) {
        QStringList todas;
        for (const TLinhaConferencia& l : livro.Linhas())
            todas << CamposLivro(l, livro.Turnos()[std::size_t(l.Turno)]).join(u'|');
        return todas;
    };
    // Parts of 1, 3 and 7 days; 7 does not divide 20, so the last part is shorter.
    for (int dias : {1, 3, 7}) {
        TLivroPeriodo porPartes(Conexao, Programa());
        porPartes.DefineDiasPorParte(dias);
        ASSERT_TRUE(porPartes.Abre(QDate(2025, 1, 1), QDate(2025, 1, 20), Agora));
        const QStringList partes = campos(porPartes);
        const QStringList todo = campos(inteiro);
        ASSERT_EQ(partes.size(), todo.size()) << dias;
        for (qsizetype i = 0; i < todo.size(); ++i)
            EXPECT_EQ(partes[i], todo[i]) << dias << " dias, linha " << i;
    }
}

// Unsafe characters become '-', leading dots and trailing dots or spaces are stripped, and an
// existing name gets " (2)" before its extension.
TEST(Exportacao, NomeSeguroENuncaSobrescreve) {
    QTemporaryDir raiz;
    // The folder does not exist yet; the first write must create it.
    const QString pasta = raiz.filePath(QStringLiteral("a/Conferencias"));
    EXPECT_EQ(NomeSeguro(U("Conferencia_12/3:4*.csv")), U("Conferencia_12-3-4-.csv"));
    EXPECT_EQ(NomeSeguro(U("..oculto. ")), U("oculto"));
    const QString primeiro = GravaExportacao(pasta, U("Conferencia_12/3:4.csv"), "um");
    const QString segundo = GravaExportacao(pasta, U("Conferencia_12/3:4.csv"), "dois");
    EXPECT_EQ(QFileInfo(primeiro).fileName(), U("Conferencia_12-3-4.csv"));
    EXPECT_EQ(QFileInfo(segundo).fileName(), U("Conferencia_12-3-4 (2).csv"));
    QFile um(primeiro);
    ASSERT_TRUE(um.open(QIODevice::ReadOnly));
    EXPECT_EQ(um.readAll(), "um");
    // Nothing half-written is left beside them.
    EXPECT_EQ(QDir(pasta).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

}  // namespace
