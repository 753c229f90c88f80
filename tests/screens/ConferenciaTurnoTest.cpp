// The shift reconciliation without a display, against throwaway station
// databases and the capture's own journal and kept-records files.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "BancoTeste.h"
#include "FormatSettingsTemporario.h"
#include "RelogioFixo.h"
#include "base/Win1252.h"
#include "capture/DiarioAbastecimentos.h"
#include "capture/RegistrosRetidos.h"
#include "capture/registros/Abastecimento.h"
#include "data/Conexao.h"
#include "data/DataSet.h"
#include "screens/ConferenciaTurno.h"
#include "tests/ImpressaoQt.h"
#include "tests/LogMemoria.h"

namespace {

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A standard record of the concentrator as the journal and the kept-records
// file hold it.
QByteArray Registro(const char* enderecoBico, double litros, double encerrante) {
    // Fills the fields the reconciliation reads: the presence flag, the litres, the nozzle
    // address, a fixed date and time of 24/12/2024 09:00:00, and the totalizer. The record is
    // returned as a byte copy of its whole buffer.
    TAbastecimento r;
    r.Bytes[TAbastecimento::OfsPresente] = 1;
    registro::Grava<double>(r.Bytes + TAbastecimento::OfsTotalLitros, litros);
    registro::GravaShortString(r.Bytes + TAbastecimento::OfsCodBico, TAbastecimento::TamCodBico,
                               enderecoBico);
    registro::GravaShortString(r.Bytes + TAbastecimento::OfsData, TAbastecimento::TamData,
                               "24/12/2024");
    registro::GravaShortString(r.Bytes + TAbastecimento::OfsHora, TAbastecimento::TamHora,
                               "09:00:00");
    registro::Grava<double>(r.Bytes + TAbastecimento::OfsEncerrante, encerrante);
    return {reinterpret_cast<const char*>(r.Bytes), qsizetype(sizeof r.Bytes)};
}

struct TAbastecimentoTeste {
    // Goes straight into the SQL literal, so it keeps the database's day.month.year form.
    const char* Data;  // dd.mm.yyyy
    const char* Hora;
    double Litros;
    double Encerrante;
};

struct TForaTeste {
    // Chooses the kept-records file when true and the journal when false.
    bool Retido;
    double Litros;
    double Encerrante;
    const char* Endereco = "04";  // nozzle 01
};

// The demo station (nozzle 01 on 004 at 5,899; 02 on 005; 03 on 068; 04 not
// wired) with three shifts: 000009 closed at 06:00:00 of 24/12/2024, 000010
// from 06:00:00 closed at 13:30:00 the same day (its planned end was
// 14:00:00), 000011 open from 14:00:00 to 14:00:00 of the next day; and one
// that never opened.
class Conferencia : public ::testing::Test {
  protected:
    // Each test gets a new temporary folder with a "prog" subfolder and its own test database. Its
    // MvTurno is replaced by the four shifts described above.
    void SetUp() override {
        ASSERT_TRUE(m_pasta.isValid());
        ASSERT_TRUE(QDir(m_pasta.path()).mkpath(QStringLiteral("prog")));
        Banco = CriaBancoTeste(m_pasta.path(), true);
        // The opening and planned-end hours are times carried on the date 30.12.1899. The shift's
        // day comes from DtMovimento and DtTermino, so 000010 starts at 06:00 of 24/12/2024.
        ExecutaSql(
            Banco,
            U("DELETE FROM MvTurno;"
              "INSERT INTO MvTurno (Controle, CodEmpresa, DtMovimento, HrAbertura, DtTermino, "
              "HrTermino, CodTurno, CodVendedor, DtFechamento, HrFechamento, Status) VALUES "
              "('000009', '00', '23.12.2024', '30.12.1899 22:00:00', '24.12.2024', "
              "'30.12.1899 06:00:00', '1', '001', '24.12.2024', '06:00:00', 'F');"
              "INSERT INTO MvTurno (Controle, CodEmpresa, DtMovimento, HrAbertura, DtTermino, "
              "HrTermino, CodTurno, CodVendedor, DtFechamento, HrFechamento, Status) VALUES "
              "('000010', '00', '24.12.2024', '30.12.1899 06:00:00', '24.12.2024', "
              "'30.12.1899 14:00:00', '1', '001', '24.12.2024', '13:30:00', 'F');"
              "INSERT INTO MvTurno (Controle, CodEmpresa, DtMovimento, HrAbertura, DtTermino, "
              "HrTermino, CodTurno, CodVendedor, Status) VALUES "
              "('000011', '00', '24.12.2024', '30.12.1899 14:00:00', '25.12.2024', "
              "'30.12.1899 14:00:00', '1', '001', 'N');"
              "INSERT INTO MvTurno (Controle, CodEmpresa, Status) VALUES ('000012', '00', 'N');"
              "COMMIT;"));
        // The connection is configured only after the data is committed, even though the
        // reconciliation c was already built on it.
        ConfiguraConexaoTeste(Conexao, Banco);
    }

    QString Programa() const { return m_pasta.filePath(QStringLiteral("prog")); }

    void Abastece(const QString& bico, const QList<TAbastecimentoTeste>& abastecimentos) {
        QString sql;
        // One INSERT per fueling, sent as a single batch with one COMMIT. Valor is 0, PrecoUnit is
        // 5.899, and Id and Sequencia are 1 for every row.
        for (const TAbastecimentoTeste& a : abastecimentos)
            sql += QStringLiteral(
                       "INSERT INTO MvAbast (Data, Hora, CodBico, Litragem, Valor, PrecoUnit, "
                       "Emitido, Id, Sequencia, EncerranteFinal) VALUES ('%1', '%2', '%3', %4, "
                       "0, 5.899, 'N', 1, 1, %5);")
                       .arg(QLatin1String(a.Data), QLatin1String(a.Hora), bico)
                       .arg(a.Litros, 0, 'f', 3)
                       .arg(a.Encerrante, 0, 'f', 3);
        ExecutaSql(Banco, sql + QStringLiteral("COMMIT;"));
    }

    // The journal and the kept records as the capture writes them.
    void GravaForaDoBanco(const QList<TForaTeste>& registros) {
        // The journal goes into the program folder, with the fixture's log and fixed clock.
        TDiarioAbastecimentos diario(Programa(), m_log, m_relogio);
        std::vector<TRegistroRetido> retidos;
        for (const TForaTeste& r : registros) {
            const QByteArray bytes = Registro(r.Endereco, r.Litros, r.Encerrante);
            // Records not kept go to the journal one by one, in list order.
            if (!r.Retido) {
                diario.Registra(bytes, TFormaRegistro::Padrao);
                continue;
            }
            TRegistroRetido retido;
            retido.LidoEm = QStringLiteral("24/12/2024 09:00:00");
            retido.Bytes = bytes;
            retido.Motivo = QStringLiteral("data ilegível");
            retidos.push_back(retido);
        }
        // The kept-records file is written once, at the end, with all kept records. With none
        // kept, no such file is written.
        if (!retidos.empty())
            ReescreveRegistrosRetidos(
                QDir(Programa()).filePath(TDiarioAbastecimentos::NomeArquivoRetidos()), retidos);
    }

    // Looks the shift up among those TurnosRecentes lists at Agora. A miss records a failure and
    // returns an empty shift, so the test goes on.
    TTurnoConferencia Turno(const QString& controle) {
        for (const TTurnoConferencia& t : c.TurnosRecentes(Agora))
            if (t.Controle == controle)
                return t;
        ADD_FAILURE() << "sem o turno " << controle.toStdString();
        return {};
    }

    const TLinhaConferencia& Bico(const QString& codigo) {
        for (const TLinhaConferencia& l : c.Linhas())
            if (l.CodBico == codigo)
                return l;
        // A static empty row stands for a missing nozzle, so the returned reference never dangles.
        static const TLinhaConferencia nenhuma;
        ADD_FAILURE() << "sem o bico " << codigo.toStdString();
        return nenhuma;
    }

  private:
    // Before the reconciliation, which takes the folder.
    TFormatSettingsTemporario m_formato{TFormatSettings{}};
    QTemporaryDir m_pasta;
    TLogMemoria m_log;
    TRelogioFixo m_relogio;

  protected:
    // 15:00 of 24/12/2024 falls inside shift 000011.
    const QDateTime Agora{QDate(2024, 12, 24), QTime(15, 0)};
    QString Banco;
    TConexao Conexao;
    // Members are built in declaration order, so Conexao and m_pasta already exist when c is
    // built.
    TConferenciaTurno c{Conexao, m_pasta.filePath(QStringLiteral("prog"))};
};

TEST_F(Conferencia, TurnosRecentesEOAberto) {
    const std::vector<TTurnoConferencia> turnos = c.TurnosRecentes(Agora);
    QStringList controles;
    for (const TTurnoConferencia& t : turnos)
        controles << t.Controle;
    // The newest first; one that never opened is no shift to reconcile.
    EXPECT_EQ(controles, (QStringList{QStringLiteral("000011"), QStringLiteral("000010"),
                                      QStringLiteral("000009")}));
    // Closed: the closing time counts, not the planned end.
    EXPECT_EQ(turnos[1].Inicio, QDateTime(QDate(2024, 12, 24), QTime(6, 0)));
    EXPECT_EQ(turnos[1].Fim, QDateTime(QDate(2024, 12, 24), QTime(13, 30)));
    EXPECT_EQ(turnos[1].Texto(),
              U("000010 DIURNO FRENTISTA PADRAO: 24/12/2024 06:00:00 a 24/12/2024 13:30:00"));
    // In the recent list the newest shift has Aberto false. TurnoAberto, below, marks the same
    // shift open.
    EXPECT_FALSE(turnos[0].Aberto);
    EXPECT_EQ(turnos[0].Fim, QDateTime(QDate(2024, 12, 25), QTime(14, 0)));

    TDataSet mvTurno;
    mvTurno.SetConnection(&Conexao);
    // 000011 runs from 14:00 of 24/12 to 14:00 of 25/12, so Agora falls inside it.
    const std::optional<TTurnoConferencia> aberto = TConferenciaTurno::TurnoAberto(mvTurno, Agora);
    ASSERT_TRUE(aberto.has_value());
    EXPECT_EQ(aberto->Controle, QStringLiteral("000011"));
    EXPECT_TRUE(aberto->Aberto);
    EXPECT_EQ(aberto->Inicio, QDateTime(QDate(2024, 12, 24), QTime(14, 0)));
    // Between shifts there is none, and nobody is told so in a box.
    EXPECT_FALSE(
        TConferenciaTurno::TurnoAberto(mvTurno, QDateTime(QDate(2024, 12, 26), QTime(9, 0)))
            .has_value());
}

struct TCaso {
    const char* Nome;
    QList<TAbastecimentoTeste> Abastecimentos;  // nozzle 01
    std::optional<double> LeituraDoTurno;       // MvEncerrantes.EncerranteIni
    QList<TForaTeste> ForaDoBanco;
    std::optional<double> Lido;  // a reading from the concentrator now
    TOrigemInicial Origem;
    // Litres use three decimals and money two, both with a decimal comma.
    QStringList Numeros;  // initial, final, by totalizer, stored, difference, money
    int Quantos;
    QStringList Causas;  // empty: the row agrees
};

// Lets googletest name a failing parameter by its Nome instead of dumping its bytes.
void PrintTo(const TCaso& caso, std::ostream* os) {
    *os << caso.Nome;
}

// Shift 000010 runs from 06:00:00 to 13:30:00 of 24/12/2024.
const QList<TAbastecimentoTeste> kAntes = {{"23.12.2024", "20:00:00", 20, 998},
                                           {"24.12.2024", "05:59:59", 2, 1000}};
// The fuelings at 06:00:00 and 13:30:00 count and the one at 13:30:01 does not. That gives 10 + 5
// = 15 litres stored from 1000 to 1015, so the difference is zero.
const QList<TAbastecimentoTeste> kConfere =
    kAntes + QList<TAbastecimentoTeste>{{"24.12.2024", "06:00:00", 10, 1010},
                                        {"24.12.2024", "13:30:00", 5, 1015},
                                        {"24.12.2024", "13:30:01", 3, 1018}};
// The second fueling starts 5 litres beyond where the first one ended.
const QList<TAbastecimentoTeste> kSalto =
    kAntes + QList<TAbastecimentoTeste>{{"24.12.2024", "06:30:00", 10, 1010},
                                        {"24.12.2024", "07:00:00", 5, 1020}};

class CasoConferencia : public Conferencia, public ::testing::WithParamInterface<TCaso> {};

TEST_P(CasoConferencia, NumerosECausaDoBico) {
    const TCaso& caso = GetParam();
    Abastece(QStringLiteral("01"), caso.Abastecimentos);
    // The shift's reading goes in as both the initial and the final totalizer of nozzle 01 in
    // shift 000010.
    if (caso.LeituraDoTurno)
        ExecutaSql(Banco, QStringLiteral("INSERT INTO MvEncerrantes (CodEmpresa, CodTurno, "
                                         "CodBico, EncerranteIni, EncerranteFim, Saida) VALUES "
                                         "('00', '000010', '01', %1, %1, 0);COMMIT;")
                              .arg(*caso.LeituraDoTurno, 0, 'f', 3));
    GravaForaDoBanco(caso.ForaDoBanco);
    QStringList progresso;
    c.DefineProgresso([&](const QString& texto) { progresso << texto; });

    // Readings are set after Confere and still show in the row, as the expected final totalizers
    // show.
    c.Confere(Turno(QStringLiteral("000010")));
    if (caso.Lido)
        c.DefineLeituras({{QStringLiteral("01"), *caso.Lido}});

    // Only the nozzles wired to the concentrator.
    ASSERT_EQ(c.Linhas().size(), 3u);
    const TLinhaConferencia& l = Bico(QStringLiteral("01"));
    EXPECT_EQ(l.OrigemInicial, caso.Origem);
    const QStringList campos = TConferenciaTurno::Campos(l);
    // Skips the first two fields, the nozzle and its description, and compares the six numbers.
    EXPECT_EQ(campos.mid(2, 6), caso.Numeros);
    EXPECT_EQ(l.Abastecimentos, caso.Quantos);
    EXPECT_EQ(l.Divergente, !caso.Causas.isEmpty());
    EXPECT_EQ(l.Causas, caso.Causas);
    EXPECT_EQ(c.Divergentes(), caso.Causas.isEmpty() ? 0 : 1);
    // The other nozzles never had a fueling: nothing to tell.
    EXPECT_EQ(Bico(QStringLiteral("02")).OrigemInicial, TOrigemInicial::Nenhuma);
    EXPECT_FALSE(Bico(QStringLiteral("02")).Divergente);
    EXPECT_FALSE(progresso.isEmpty());
    // The reconciliation leaves no transaction open on the connection.
    EXPECT_FALSE(Conexao.InTransaction());
}

// Worked cases: a final of 1015,030 gives a difference of 0,030 l, worth 0,18, with no cause, so
// it is tolerated. A shift reading of 990 gives 25 l by the totalizer against 15 stored, a
// difference of 10 worth 58,99. A concentrator reading of 1022 gives 7 l, worth 41,29. A kept 4 l
// record ending at 1019 explains 4 of those 7 l, and the remaining 3 l are put down to the
// concentrator.
INSTANTIATE_TEST_SUITE_P(
    Casos, CasoConferencia,
    ::testing::Values(
        // The window's bounds belong to it; a second beyond either does not.
        TCaso{"ConfereComOUltimoAntesDoTurno",
              kConfere,
              std::nullopt,
              {},
              std::nullopt,
              TOrigemInicial::AntesDoTurno,
              {U("1000,000"), U("1015,000"), U("15,000"), U("15,000"), U("0,000"), U("0,00")},
              2,
              {}},
        TCaso{"ArredondamentoDoConcentradorTolerado",
              kAntes + QList<TAbastecimentoTeste>{{"24.12.2024", "06:30:00", 10, 1010.015},
                                                  {"24.12.2024", "07:00:00", 5, 1015.03}},
              std::nullopt,
              {},
              std::nullopt,
              TOrigemInicial::AntesDoTurno,
              {U("1000,000"), U("1015,030"), U("15,030"), U("15,000"), U("0,030"), U("0,18")},
              2,
              {}},
        // Beyond the days read with the shift: its own pass finds it.
        TCaso{"UltimoAntesHaMuitosDias",
              {{"01.12.2024", "10:00:00", 10, 990},
               {"10.12.2024", "18:00:00", 3, 1000},
               {"10.12.2024", "08:00:00", 2, 997},
               {"24.12.2024", "06:30:00", 10, 1010}},
              std::nullopt,
              {},
              std::nullopt,
              TOrigemInicial::AntesDoTurno,
              {U("1000,000"), U("1010,000"), U("10,000"), U("10,000"), U("0,000"), U("0,00")},
              1,
              {}},
        TCaso{"SemAbastecimentoAntesComecaNoPrimeiro",
              {{"24.12.2024", "06:30:00", 10, 510}, {"24.12.2024", "07:00:00", 5, 515}},
              std::nullopt,
              {},
              std::nullopt,
              TOrigemInicial::PrimeiroDoTurno,
              {U("500,000"), U("515,000"), U("15,000"), U("15,000"), U("0,000"), U("0,00")},
              2,
              {}},
        TCaso{"LeituraDoTurnoAntesDoPrimeiroAbastecimento",
              kConfere,
              990.0,
              {},
              std::nullopt,
              TOrigemInicial::Leitura,
              {U("990,000"), U("1015,000"), U("25,000"), U("15,000"), U("10,000"), U("58,99")},
              2,
              {U("10,000 l sem nenhum abastecimento (salto do encerrante)")}},
        TCaso{"LitrosSemAbastecimento",
              kSalto,
              std::nullopt,
              {},
              std::nullopt,
              TOrigemInicial::AntesDoTurno,
              {U("1000,000"), U("1020,000"), U("20,000"), U("15,000"), U("5,000"), U("29,50")},
              2,
              {U("5,000 l sem nenhum abastecimento (salto do encerrante)")}},
        TCaso{"RegistroRetidoNoSalto",
              kSalto,
              std::nullopt,
              {{true, 5, 1015}},
              std::nullopt,
              TOrigemInicial::AntesDoTurno,
              {U("1000,000"), U("1020,000"), U("20,000"), U("15,000"), U("5,000"), U("29,50")},
              2,
              {U("1 registro retido em AbastecimentosRetidos (5,000 l)")}},
        TCaso{"AbastecimentoNoDiarioNoSalto",
              kSalto,
              std::nullopt,
              // Another nozzle's record and one of an earlier shift explain nothing here.
              {{false, 5, 1015}, {false, 7, 1016, "05"}, {false, 7, 900}},
              std::nullopt,
              TOrigemInicial::AntesDoTurno,
              {U("1000,000"), U("1020,000"), U("20,000"), U("15,000"), U("5,000"), U("29,50")},
              2,
              {U("1 abastecimento ainda no diário do programa (5,000 l)")}},
        TCaso{"AbastecimentoAindaNoConcentrador",
              kConfere,
              std::nullopt,
              {},
              1022.0,
              TOrigemInicial::AntesDoTurno,
              {U("1000,000"), U("1022,000"), U("22,000"), U("15,000"), U("7,000"), U("41,29")},
              2,
              {U("abastecimentos ainda no concentrador (7,000 l)")}},
        TCaso{"RetidoDepoisDoUltimoEOResto",
              kConfere,
              std::nullopt,
              {{true, 4, 1019}},
              1022.0,
              TOrigemInicial::AntesDoTurno,
              {U("1000,000"), U("1022,000"), U("22,000"), U("15,000"), U("7,000"), U("41,29")},
              2,
              {U("1 registro retido em AbastecimentosRetidos (4,000 l)"),
               U("abastecimentos ainda no concentrador (3,000 l)")}},
        TCaso{"EncerranteRecuou",
              kAntes + QList<TAbastecimentoTeste>{{"24.12.2024", "06:30:00", 10, 1010},
                                                  {"24.12.2024", "07:00:00", 5, 1012}},
              std::nullopt,
              {},
              std::nullopt,
              TOrigemInicial::AntesDoTurno,
              {U("1000,000"), U("1012,000"), U("12,000"), U("15,000"), U("-3,000"), U("-17,70")},
              2,
              {U("o encerrante recuou 3,000 l")}},
        TCaso{"NenhumAbastecimento",
              {},
              std::nullopt,
              {},
              std::nullopt,
              TOrigemInicial::Nenhuma,
              {U("0,000"), U("0,000"), U("0,000"), U("0,000"), U("0,000"), U("0,00")},
              0,
              {}}),
    [](const auto& caso) { return std::string(caso.param.Nome); });

// Checks that reading the journal and the kept-records file changes neither file and creates no
// new file.
TEST_F(Conferencia, LeArquivosSemMexerNeles) {
    Abastece(QStringLiteral("01"), kSalto);
    GravaForaDoBanco({{false, 5, 1015}, {true, 2, 900}});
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
        // Appends a line cut short, as a crash would leave it.
        f.write("P 9 24/12/2024 09:");
    }
    const QByteArray antesDiario = conteudo(diario);
    const QByteArray antesRetidos = conteudo(retidos);
    const QStringList arquivos = QDir(Programa()).entryList(QDir::Files);

    const std::vector<TRegistroForaDoBanco> lidos = LeRegistrosForaDoBanco(Programa());
    // Two records are expected: the whole journal record and the kept one, with nothing counted
    // for the cut line.
    ASSERT_EQ(lidos.size(), 2u);
    // The journal record written with address "04" is expected to read back as concentrator code
    // 004.
    EXPECT_EQ(lidos[0].CodConcentrador, QStringLiteral("004"));
    EXPECT_FALSE(lidos[0].Retido);
    EXPECT_DOUBLE_EQ(lidos[0].Encerrante, 1015);
    EXPECT_TRUE(lidos[1].Retido);
    EXPECT_DOUBLE_EQ(lidos[1].Litros, 2);

    c.Confere(Turno(QStringLiteral("000010")));
    EXPECT_EQ(Bico(QStringLiteral("01")).Causas,
              (QStringList{U("1 abastecimento ainda no diário do programa (5,000 l)")}));
    EXPECT_EQ(conteudo(diario), antesDiario);
    EXPECT_EQ(conteudo(retidos), antesRetidos);
    EXPECT_EQ(QDir(Programa()).entryList(QDir::Files), arquivos);
}

TEST_F(Conferencia, CsvDoTurnoComONomeDoPosto) {
    // The ParaPosto table gets a NomePosto column only in this test.
    ExecutaSql(Banco, QStringLiteral("ALTER TABLE ParaPosto ADD NomePosto VARCHAR(60);COMMIT;"
                                     "UPDATE ParaPosto SET NomePosto = 'AUTO POSTO BOA VIAGEM';"
                                     "COMMIT;"));
    Abastece(QStringLiteral("01"), kSalto);
    Abastece(QStringLiteral("02"), {{"24.12.2024", "08:00:00", 12.5, 512.5}});
    GravaForaDoBanco({{true, 5, 1015}});
    c.Confere(Turno(QStringLiteral("000010")));
    EXPECT_EQ(c.NomePosto(), QStringLiteral("AUTO POSTO BOA VIAGEM"));

    const QByteArray csv = c.Csv(QDateTime(QDate(2024, 12, 24), QTime(15, 1, 2)));
    // The CSV lines end with CRLF and the text is in Windows-1252, so it is decoded before
    // splitting.
    EXPECT_TRUE(csv.endsWith("\r\n"));
    const QStringList linhas = De1252(csv).split(QStringLiteral("\r\n"));
    // Totals: 20 + 12,5 = 32,5 l by totalizer and 15 + 12,5 = 27,5 stored, so the difference is 5
    // l. Nozzle 02's initial totalizer of 500 is 512,5 minus its first fueling of 12,5.
    const QStringList esperadas = {
        U("Conferência do Turno"),
        U("Posto;AUTO POSTO BOA VIAGEM"),
        U("Turno;000010;DIURNO;FRENTISTA PADRAO;24/12/2024;06:00:00;24/12/2024;13:30:00"),
        U("Conferido em;24/12/2024;15:01:02"),
        QString(),
        U("Bico;Descrição;Encerrante inicial;Encerrante final;Litros pelo encerrante;"
          "Litros gravados;Diferença (l);Diferença (R$);Abastecimentos;Causa provável;Situação;"
          "Origem do encerrante inicial;Origem do encerrante final"),
        U("01;BICO 01 GASOLINA;1000,000;1020,000;20,000;15,000;5,000;29,50;2;"
          "1 registro retido em AbastecimentosRetidos (5,000 l);diferença;"
          "último abastecimento antes do turno;último abastecimento gravado"),
        U("02;BICO 02 ETANOL;500,000;512,500;12,500;12,500;0,000;0,00;1;;confere;"
          "primeiro abastecimento do turno;último abastecimento gravado"),
        U("03;BICO 03 DIESEL;0,000;0,000;0,000;0,000;0,000;0,00;0;;confere;"
          "nenhum abastecimento gravado;sem abastecimento no turno"),
        U("Total;;;;32,500;27,500;5,000;29,50;3;"),
        QString()};
    EXPECT_EQ(linhas, esperadas);

    // A cause with the separator in it is quoted.
    c.DefineLeituras({{QStringLiteral("01"), 1024.0}});
    const QString comLeitura = De1252(c.Csv(QDateTime(QDate(2024, 12, 24), QTime(15, 2))));
    EXPECT_TRUE(comLeitura.contains(
        U(";\"1 registro retido em AbastecimentosRetidos (5,000 l); abastecimentos ainda no "
          "concentrador (4,000 l)\";diferença;último abastecimento antes do turno;leitura do "
          "concentrador\r\n")))
        << comLeitura.toStdString();
}

TEST_F(Conferencia, SemColunaDeNomeOPostoFicaSemNome) {
    // Without the NomePosto column the station name is empty, and the CSV keeps an empty "Posto"
    // field.
    c.Confere(Turno(QStringLiteral("000011")));
    EXPECT_TRUE(c.NomePosto().isEmpty());
    EXPECT_TRUE(De1252(c.Csv(Agora)).contains(QStringLiteral("\r\nPosto;\r\n")));
}

}  // namespace
