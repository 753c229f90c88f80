// The shift reconciliation screen as the operator uses it, over a station
// whose fuelings came from the simulated concentrator through the program's
// own capture.

#include <gtest/gtest.h>

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "BancoTeste.h"
#include "DialogosRoteiro.h"
#include "FormatSettingsTemporario.h"
#include "PostoTelas.h"
#include "RelogioFixo.h"
#include "base/Utilitarios.h"
#include "base/Win1252.h"
#include "capture/CapturaComDiario.h"
#include "conferencia/GraficoConferencia.h"
#include "conferencia/TelaConferenciaTurno.h"
#include "conferencia/TelaLivroEncerrantes.h"
#include "data/Conexao.h"
#include "screens/TirarEncerrantes.h"

namespace {

// Qt string from a UTF-8 literal; the expected texts carry accented letters.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Nozzles 01 and 02, reached at concentrator addresses 004 and 005 as the fixture's comment pairs
// them.
const QList<TBicoTeste> kBicos = {
    {QStringLiteral("01"), QStringLiteral("004"), 5.899},
    {QStringLiteral("02"), QStringLiteral("005"), 3.999},
};

// The cause each nozzle of a shift gets while no reading closes it; it ends the Causa cell after
// any other cause.
const QString kSemLeitura = U("nenhuma leitura fecha o turno");

// Runs the first element with the rest as arguments and returns standard output as UTF-8; a run
// over 30 s fails the test, but whatever output it gave is still returned.
QString Saida(const QStringList& argumentos) {
    QProcess processo;
    processo.start(argumentos.first(), argumentos.mid(1));
    EXPECT_TRUE(processo.waitForFinished(30000));
    return QString::fromUtf8(processo.readAllStandardOutput());
}

// The fixed clock reads 25/12/2024 14:35:00: shift 000077 is open from 06:00
// to 22:00 that day; 000076 ran from 22:00 the day before and was closed at
// 06:00.
class TelaConferencia : public ::testing::Test {
  protected:
    // Nozzle 01 (004) sold 20 l before both, 5 l in 000076 and 10 l so far in
    // 000077; nozzle 02 (005) 10 l before both and 5 l in 000077.
    void SetUp() override {
        // From the totalizers Prepara sets: 004 goes 1000 → 1020 → 1025 before 000077 opens at
        // 06:00, then 1035; 005 goes 500 → 510, then 515. Each of the five cycles takes one
        // fueling, and the count checks all five were stored.
        Prepara();
        Abastece(U("004"), U("20"), U("24/12/2024"), U("20:00:00"));
        Abastece(U("005"), U("10"), U("24/12/2024"), U("21:00:00"));
        Abastece(U("004"), U("5"), U("24/12/2024"), U("23:00:00"));
        Abastece(U("004"), U("10"), U("25/12/2024"), U("10:00:00"));
        Abastece(U("005"), U("5"), U("25/12/2024"), U("10:05:00"));
        Ciclos(5);
        ASSERT_EQ(p.Sql(U("SELECT COUNT(*) FROM MvAbast")), U("5"));
    }

    // Starts the station with a capture that journals, so fuelings reach the database through the
    // program's own path. 000077 has no closing columns and status N, making it the open shift;
    // the totalizers are set before any fueling.
    void Prepara() {
        p.Inicia(kBicos, false, [](TComunicador& c) {
            c.Ciclo().DefineCaptura(std::make_unique<TCapturaComDiario>(
                c.AmbienteCaptura(), c.DiretorioPrograma(), c.Relogio()));
        });
        ExecutaSql(p.posto.Banco,
                   U("INSERT INTO MvTurno (Controle, CodEmpresa, DtMovimento, HrAbertura, "
                     "DtTermino, HrTermino, DtFechamento, HrFechamento, Status) VALUES "
                     "('000076', '00', '24.12.2024', '30.12.1899 22:00:00', '25.12.2024', "
                     "'30.12.1899 06:00:00', '25.12.2024', '06:00:00', 'F');"
                     "INSERT INTO MvTurno (Controle, CodEmpresa, DtMovimento, HrAbertura, "
                     "DtTermino, HrTermino, Status) VALUES "
                     "('000077', '00', '25.12.2024', '30.12.1899 06:00:00', '25.12.2024', "
                     "'30.12.1899 22:00:00', 'N');"
                     "COMMIT;"));
        Simconc({U("encerrante"), U("004"), U("1000")});
        Simconc({U("encerrante"), U("005"), U("500")});
    }

    // tela may already be null after the screen closed itself, and deleting null does nothing;
    // LiberaFechadas runs either way.
    void TearDown() override {
        delete tela.data();
        LiberaFechadas();
    }

    void Simconc(const QStringList& args) { p.sim.Simconc(args); }
    void Abastece(const QString& bico, const QString& litros, const QString& data,
                  const QString& hora) {
        // Every fueling is sent at 5.899 a litre, the price the money columns below are worked
        // from.
        Simconc({U("abastece"), bico, litros, U("5.899"), U("--data"), data, U("--hora"), hora});
    }
    // Polling cycles by hand: each takes the next fueling from the
    // concentrator; nothing more is taken meanwhile.
    void Ciclos(int n) {
        // Desliga after each read keeps polling off between calls, so a test decides exactly how
        // many fuelings leave the concentrator; one not yet cycled stays pending there.
        for (int i = 0; i < n; ++i) {
            p.C().Ciclo().LeConcentradorTimer();
            p.C().Ciclo().Desliga();
        }
    }

    // The station's environment with the program folder, error log and export folder pointed at
    // this test's own.
    TAmbienteTela Ambiente() {
        TAmbienteTela a = p.Ambiente();
        a.DiretorioPrograma = p.C().DiretorioPrograma();
        a.GravaLogErro = [this](const QString& t) { p.C().Log().GravaLogErro(t); };
        a.PastaExportacao = Pasta;
        return a;
    }

    // The screen as the launcher opens it, once its numbers are in.
    void Abre() {
        // FConferenciaTurno is the launcher's copy of the pointer, later checked to go null on
        // close. Waits up to 20 s for the first reconciliation, then up to 20 s more for the
        // screen to be idle.
        tela = new TFConferenciaTurno(Ambiente());
        FConferenciaTurno = tela;
        ASSERT_TRUE(MostraAtiva(tela));
        ASSERT_TRUE(QTest::qWaitFor([this] { return tela->Conferida(); }, 20000));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !tela->Ocupada(); }, 20000));
    }

    // Nozzle, opening, closing, litres by totalizer and stored, fuelings,
    // difference in litres and money, causes and notes.
    QStringList Linha(int linha) {
        // Cells in the order of this list, which the expected rows follow, not the grid's own
        // column order.
        QStringList r;
        for (int c : {TColunaTurno::Bico, TColunaTurno::Inicial, TColunaTurno::Final,
                      TColunaTurno::LitrosEncerrante, TColunaTurno::LitrosGravados,
                      TColunaTurno::Abastecimentos, TColunaTurno::Diferenca,
                      TColunaTurno::DiferencaValor, TColunaTurno::Causa})
            r << tela->Celula(linha, c);
        return r;
    }

    // Where the exports of the fixed clock's moment go.
    QString Exportado(const QString& nome) const { return QDir(Pasta).filePath(nome); }

    // A button's accelerator, as the operator types it, and the end of
    // what it started.
    void Acelerador(Qt::Key tecla) {
        // The :: prefix reaches the global helper this member's name hides; the wait lets the work
        // the key started end before cells or files are checked.
        ASSERT_TRUE(::Acelerador(tela, tecla));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !tela->Ocupada(); }, 20000));
    }

    // -layout keeps each table row on one line; -f and -l limit the text to one page when pagina
    // is positive, and "-" sends it to standard output.
    QString TextoPdf(const QString& caminho, int pagina = 0) {
        QStringList args{U("pdftotext"), U("-layout")};
        if (pagina > 0)
            args << U("-f") << QString::number(pagina) << U("-l") << QString::number(pagina);
        return Saida(args << caminho << U("-"));
    }
    // Page count from pdfinfo's "Pages:" line, or -1 when no such line is found.
    int Paginas(const QString& caminho) {
        const auto m = QRegularExpression(QStringLiteral("\\nPages: +(\\d+)\\n"))
                           .match(Saida({U("pdfinfo"), caminho}));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

  private:
    // Declared before Pasta, so it is built first and Pasta's initializer can use it; the
    // conferencias folder itself is not created here.
    QTemporaryDir m_saida;

  protected:
    TPostoTelas p;
    // QPointer turns null when the screen is deleted, which the tests use to see it closed.
    QPointer<TFConferenciaTurno> tela;
    // What the launcher keeps of the open screen.
    QPointer<TFConferenciaTurno> FConferenciaTurno;
    QString Pasta = m_saida.filePath(QStringLiteral("conferencias"));
};

TEST_F(TelaConferencia, TurnoAbertoQueConfere) {
    Abre();
    EXPECT_EQ(tela->windowTitle(), U("Conferência do Turno"));
    // Two shifts listed, the open one first and selected.
    ASSERT_EQ(tela->CbTurno->count(), 2);
    EXPECT_EQ(tela->CbTurno->itemText(0),
              U("Turno aberto 000077: 25/12/2024 06:00:00 a 25/12/2024 22:00:00"));
    EXPECT_EQ(tela->CbTurno->itemText(1),
              U("Turno 000076: 24/12/2024 22:00:00 a 25/12/2024 06:00:00"));
    EXPECT_EQ(tela->CbTurno->currentIndex(), 0);

    ASSERT_EQ(tela->GridConferencia->rowCount(), 3);
    // Nozzle 01: 1025 to 1035 is 10 l by totalizer, the same 10 l stored in its one fueling, so no
    // difference; the total row sums both nozzles.
    EXPECT_EQ(Linha(0), (QStringList{U("01"), U("1025,000"), U("1035,000"), U("10,000"),
                                     U("10,000"), U("1"), U("0,000"), U("0,00"), kSemLeitura}));
    EXPECT_EQ(Linha(1), (QStringList{U("02"), U("510,000"), U("515,000"), U("5,000"), U("5,000"),
                                     U("1"), U("0,000"), U("0,00"), kSemLeitura}));
    EXPECT_EQ(Linha(2), (QStringList{U("Total"), QString(), QString(), U("15,000"), U("15,000"),
                                     U("2"), U("0,000"), U("0,00"), QString()}));
    // Where each end comes from, and the stored money at the fuelings' price.
    EXPECT_EQ(tela->Celula(0, TColunaTurno::Origem), U("últ. antes / últ. gravado"));
    EXPECT_EQ(tela->GridConferencia->item(0, TColunaTurno::Inicial)->toolTip(),
              U("último abastecimento antes do turno"));
    // 10 l × 5.899 = 58.99.
    EXPECT_EQ(tela->Celula(0, TColunaTurno::ValorGravado), U("58,99"));
    EXPECT_FALSE(tela->LinhaVermelha(0));
    EXPECT_FALSE(tela->LinhaVermelha(1));
    EXPECT_TRUE(tela->PainelRodape->text().startsWith(U("2 bicos conferidos, todos conferem (")))
        << tela->PainelRodape->text().toStdString();
    EXPECT_TRUE(tela->BtLerEncerrantes->isEnabled());

    // The chart: litres by totalizer against litres stored, per nozzle.
    const auto series = tela->GraficoConferencia->chart()->series();
    ASSERT_EQ(series.size(), 1);
    // One series of two sets; index 0 is nozzle 01 and 1 is nozzle 02, both sets equal since
    // nothing differs.
    const auto conjuntos = static_cast<QBarSeries*>(series[0])->barSets();
    ASSERT_EQ(conjuntos.size(), 2);
    EXPECT_EQ(conjuntos[0]->label(), U("Litros pelo encerrante"));
    EXPECT_EQ(conjuntos[1]->label(), U("Litros gravados"));
    for (QBarSet* conjunto : conjuntos) {
        EXPECT_DOUBLE_EQ(conjunto->at(0), 10);
        EXPECT_DOUBLE_EQ(conjunto->at(1), 5);
    }
    EXPECT_TRUE(p.Caixas().isEmpty());
    EXPECT_TRUE(p.Relatados.isEmpty());
    // Nothing written: it reads only.
    EXPECT_EQ(p.Sql(U("SELECT COUNT(*) FROM MvEncerrantes")), U("0"));

    // Escape closes the screen; after LiberaFechadas both pointers must be null, the launcher's
    // included.
    Tecla(Qt::Key_Escape);
    LiberaFechadas();
    EXPECT_TRUE(tela.isNull());
    EXPECT_TRUE(FConferenciaTurno.isNull());
}

TEST_F(TelaConferencia, AbastecimentoAindaNoConcentradorApareceNaLeitura) {
    // Sent to the concentrator but never cycled: 004 reaches 1042 while only 10 l are stored.
    Abastece(U("004"), U("7"), U("25/12/2024"), U("11:00:00"));
    Abre();
    EXPECT_FALSE(tela->LinhaVermelha(0));
    const qsizetype antes = p.Chamadas("ConsultaEncerrante").size();

    // Each address is asked for its totalizer, in nozzle order.
    Acelerador(Qt::Key_E);  // Ler Encerrantes do Concentrador

    EXPECT_EQ(
        p.Chamadas("ConsultaEncerrante").mid(antes),
        (QList<QByteArray>{"ConsultaEncerrante 76 \"004\"", "ConsultaEncerrante 76 \"005\""}));
    // 1042 − 1025 = 17 l by totalizer against 10 stored: 7 l, × 5.899 = 41.293 shown as 41,29, put
    // down to the pending fueling.
    EXPECT_EQ(Linha(0),
              (QStringList{U("01"), U("1025,000"), U("1042,000"), U("17,000"), U("10,000"), U("1"),
                           U("7,000"), U("41,29"),
                           U("abastecimentos ainda no concentrador (7,000 l); ") + kSemLeitura}));
    EXPECT_EQ(tela->Celula(0, TColunaTurno::Origem), U("últ. antes / concentrador"));
    EXPECT_TRUE(tela->LinhaVermelha(0));
    EXPECT_FALSE(tela->LinhaVermelha(1));
    EXPECT_EQ(tela->Celula(1, TColunaTurno::Final), U("515,000"));
    // Only nozzle 01 differs; the concentrator still holds that one fueling.
    EXPECT_EQ(tela->PainelRodape->text(), U("Encerrantes lidos do concentrador: 1 com diferença."));
    EXPECT_EQ(p.sim.Simconc({U("pendentes")}), "1\n");

    // Once the program takes it, a new reading finds it stored.
    Ciclos(1);
    // After one cycle the fueling is stored and the 17 l agree.
    Acelerador(Qt::Key_E);
    EXPECT_FALSE(tela->LinhaVermelha(0)) << tela->Celula(0, TColunaTurno::Causa).toStdString();
    EXPECT_EQ(tela->Celula(0, TColunaTurno::LitrosGravados), U("17,000"));
}

TEST_F(TelaConferencia, RegistroRetidoEntreDoisAbastecimentos) {
    // A date the program cannot read keeps the record; the pump's
    // totalizer went on.
    Abastece(U("004"), U("5"), U("99/99/9999"), U("11:00:00"));
    Abastece(U("004"), U("8"), U("25/12/2024"), U("12:00:00"));
    // Both records are cycled; the one with the unreadable date goes to AbastecimentosRetidos
    // instead of MvAbast.
    Ciclos(2);
    // The name is joined without a separator, which holds only while DiretorioPrograma ends in
    // one.
    ASSERT_TRUE(QFile::exists(p.C().DiretorioPrograma() + U("AbastecimentosRetidos")));
    Abre();
    // 1035 + 5 + 8 = 1048: 23 l by totalizer, 10 + 8 = 18 stored in two fuelings, and the 5 l kept
    // × 5.899 = 29.495 shown as 29,50.
    EXPECT_EQ(Linha(0), (QStringList{U("01"), U("1025,000"), U("1048,000"), U("23,000"),
                                     U("18,000"), U("2"), U("5,000"), U("29,50"),
                                     U("1 registro retido em AbastecimentosRetidos (5,000 l); ") +
                                         kSemLeitura}));
    EXPECT_TRUE(tela->LinhaVermelha(0));
    EXPECT_TRUE(tela->PainelRodape->text().startsWith(U("2 bicos conferidos, 1 com diferença (")));
}

TEST_F(TelaConferencia, LitrosSemNenhumAbastecimento) {
    // The pump ran 8 litres that never became a fueling.
    Simconc({U("encerrante"), U("004"), U("1043")});
    // 1043 then 4 l gives 1047: 22 l by totalizer, 14 stored, 8 l × 5.899 = 47.192 shown as 47,19.
    Abastece(U("004"), U("4"), U("25/12/2024"), U("12:30:00"));
    Ciclos(1);
    Abre();
    EXPECT_EQ(Linha(0), (QStringList{U("01"), U("1025,000"), U("1047,000"), U("22,000"),
                                     U("14,000"), U("2"), U("8,000"), U("47,19"),
                                     U("8,000 l sem nenhum abastecimento (salto do encerrante); ") +
                                         kSemLeitura}));
    EXPECT_TRUE(tela->LinhaVermelha(0));
}

TEST_F(TelaConferencia, TurnoFechadoEscolhidoNaLista) {
    Abre();
    // Alt+T must put the focus on the shift list; Down then picks 000076 as the operator would.
    Tecla(Qt::Key_T, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), tela->CbTurno);
    Tecla(Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return !tela->Ocupada() && tela->Conferencia().Turno().Controle == U("000076"); },
        20000));
    EXPECT_EQ(tela->CbTurno->currentIndex(), 1);
    EXPECT_TRUE(tela->LbPeriodo->text().startsWith(U("000076: 24/12/2024 22:00:00")))
        << tela->LbPeriodo->text().toStdString();
    // Nozzle 01 in 000076: its 5 l fueling took it from 1020 to 1025.
    EXPECT_EQ(Linha(0), (QStringList{U("01"), U("1020,000"), U("1025,000"), U("5,000"), U("5,000"),
                                     U("1"), U("0,000"), U("0,00"), kSemLeitura}));
    // Nothing in the shift: nothing confirms where it closed.
    EXPECT_EQ(Linha(1), (QStringList{U("02"), U("510,000"), U("510,000"), U("0,000"), U("0,000"),
                                     U("0"), U("0,000"), U("0,00"),
                                     U("nenhum abastecimento nem leitura: o fechamento não foi "
                                       "conferido")}));
    // The unconfirmed row is marked yellow, the confirmed one is not.
    EXPECT_TRUE(tela->LinhaAmarela(1));
    EXPECT_FALSE(tela->LinhaAmarela(0));
    // A closed shift's end is past: no reading of now belongs to it.
    EXPECT_FALSE(tela->BtLerEncerrantes->isEnabled());
    // CSV export stays available on a closed shift.
    EXPECT_TRUE(tela->BtCsv->isEnabled());
}

// The attendant files the readings with "Tirar Encerrantes" at each
// changeover (the proposed start never moves here): two minutes before
// 06:00, under the shift that ends, and two minutes after 14:00, under the
// shift just opened. Each reading closes the shift that ended, whatever
// shift it was filed under; every nozzle agrees, and a fueling after the
// reading is the next shift's.
class RotinaDoFrentista : public TelaConferencia {
  protected:
    // Only the shifts and totalizers; each test sends its own fuelings.
    void SetUp() override { Prepara(); }

    void TiraEncerrantes(const QTime& hora) {
        // The fixed clock is set to the reading's moment before the screen opens, so the reading
        // is filed at that time.
        p.posto.Relogio.Define(QDateTime(QDate(2024, 12, 25), hora));
        QPointer<TFTirarEncerrantes> leitura = new TFTirarEncerrantes(Ambiente());
        ASSERT_TRUE(MostraAtiva(leitura));
        // Mark, take the totalizers, confirm; the screen must then have closed itself and the last
        // message be the success one.
        QTest::mouseClick(leitura->BtMarcar, Qt::LeftButton);
        QTest::mouseClick(leitura->BtEncerrantes, Qt::LeftButton);
        QTest::mouseClick(leitura->BtOk, Qt::LeftButton);
        LiberaFechadas();
        EXPECT_TRUE(leitura.isNull());
        EXPECT_EQ(p.Caixas().value(p.Caixas().size() - 1), U("Encerrantes gravados com sucesso!"));
    }

    void Escolhe(int indice, const QString& controle) {
        // Sets the list directly and waits up to 20 s for that shift's reconciliation.
        tela->CbTurno->setCurrentIndex(indice);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !tela->Ocupada() && tela->Conferencia().Turno().Controle == controle; },
            20000));
    }
};

TEST_F(RotinaDoFrentista, CadaLeituraFechaOTurnoQueAcabou) {
    // 000076 is reopened and 000077 made to end at 14:00, so the 05:58 reading is filed under the
    // shift still open, which ends at 06:00.
    ExecutaSql(p.posto.Banco, U("UPDATE MvTurno SET Status = 'N', DtFechamento = NULL, "
                                "HrFechamento = NULL WHERE Controle = '000076';"
                                "UPDATE MvTurno SET HrTermino = '30.12.1899 14:00:00' "
                                "WHERE Controle = '000077';COMMIT;"));
    // Before 06:00: 004 goes to 1020 and 005 to 510.
    Abastece(U("004"), U("20"), U("24/12/2024"), U("23:00:00"));
    Abastece(U("005"), U("10"), U("24/12/2024"), U("23:30:00"));
    Ciclos(2);
    TiraEncerrantes(QTime(5, 58));
    // 000076 is closed at 06:00 only after its reading is filed.
    ExecutaSql(p.posto.Banco, U("UPDATE MvTurno SET Status = 'F', DtFechamento = '25.12.2024', "
                                "HrFechamento = '06:00:00' WHERE Controle = '000076';COMMIT;"));
    // In 000077: 004 gets 10 + 7 to reach 1037, 005 gets 5 to reach 515.
    Abastece(U("004"), U("10"), U("25/12/2024"), U("10:00:00"));
    Abastece(U("005"), U("5"), U("25/12/2024"), U("10:05:00"));
    Abastece(U("004"), U("7"), U("25/12/2024"), U("13:00:00"));
    Ciclos(3);
    // 000077 closes at 14:00 and 000078 opens, so the 14:02 reading is filed under 000078.
    ExecutaSql(p.posto.Banco,
               U("UPDATE MvTurno SET Status = 'F', DtFechamento = '25.12.2024', "
                 "HrFechamento = '14:00:00' WHERE Controle = '000077';"
                 "INSERT INTO MvTurno (Controle, CodEmpresa, DtMovimento, HrAbertura, "
                 "DtTermino, HrTermino, Status) VALUES ('000078', '00', '25.12.2024', "
                 "'30.12.1899 14:00:00', '25.12.2024', '30.12.1899 22:00:00', 'N');COMMIT;"));
    TiraEncerrantes(QTime(14, 2));
    // After that reading: 004 to 1041, a fueling of 000078.
    Abastece(U("004"), U("4"), U("25/12/2024"), U("14:10:00"));
    Ciclos(1);
    // One reading per nozzle filed under 000078.
    ASSERT_EQ(p.Sql(U("SELECT COUNT(*) FROM MvEncerrantes WHERE CodTurno = '000078'")), U("2"));
    p.posto.Relogio.Define(QDateTime(QDate(2024, 12, 25), QTime(14, 35)));

    Abre();
    // The open 000078 comes first: 1037 from the 14:02 reading to 1041 from its fueling.
    ASSERT_EQ(tela->Conferencia().Turno().Controle, U("000078"));
    EXPECT_EQ(Linha(0), (QStringList{U("01"), U("1037,000"), U("1041,000"), U("4,000"), U("4,000"),
                                     U("1"), U("0,000"), U("0,00"), kSemLeitura}));
    EXPECT_EQ(tela->Celula(0, TColunaTurno::Origem), U("leitura 25/12 14:02 / últ. gravado"));

    Escolhe(1, U("000077"));
    const QString fecha = U("fechado pela leitura gravada no turno 000078");
    // 000077 runs between the two readings: 17 l in two fuelings on 01, 5 l in one on 02, both
    // closed by the reading filed under 000078.
    EXPECT_EQ(Linha(0), (QStringList{U("01"), U("1020,000"), U("1037,000"), U("17,000"),
                                     U("17,000"), U("2"), U("0,000"), U("0,00"), fecha}));
    EXPECT_EQ(Linha(1), (QStringList{U("02"), U("510,000"), U("515,000"), U("5,000"), U("5,000"),
                                     U("1"), U("0,000"), U("0,00"), fecha}));
    for (int linha : {0, 1}) {
        EXPECT_EQ(tela->Celula(linha, TColunaTurno::Origem),
                  U("leitura 25/12 05:58 / leitura 25/12 14:02"));
        EXPECT_FALSE(tela->LinhaAmarela(linha));
    }

    Escolhe(2, U("000076"));
    // 000076 ends at the 05:58 reading; nozzle 01 stored its 20 l there.
    for (int linha : {0, 1}) {
        EXPECT_FALSE(tela->LinhaVermelha(linha))
            << tela->Celula(linha, TColunaTurno::Causa).toStdString();
        EXPECT_TRUE(tela->Celula(linha, TColunaTurno::Origem).endsWith(U("/ leitura 25/12 05:58")));
        EXPECT_EQ(tela->Celula(linha, TColunaTurno::Diferenca), U("0,000"));
    }
    EXPECT_EQ(tela->Celula(0, TColunaTurno::LitrosGravados), U("20,000"));
    // Nothing went to the error report.
    EXPECT_TRUE(p.Relatados.isEmpty()) << p.Relatados.join(u'|').toStdString();
}

TEST_F(TelaConferencia, ExportaCsvEPdfSemSobrescrever) {
    // The station name column is added for the export header; the shift number's / and : come out
    // as - in the file names expected below.
    ExecutaSql(p.posto.Banco, U("ALTER TABLE ParaPosto ADD NomePosto VARCHAR(60);COMMIT;"
                                "UPDATE ParaPosto SET NomePosto = 'AUTO POSTO BOA VIAGEM';"
                                "COMMIT;"
                                // A shift number a file name cannot hold as it is.
                                "UPDATE MvTurno SET Controle = '77/25:1' WHERE Controle = '000077';"
                                "COMMIT;"));
    Simconc({U("encerrante"), U("004"), U("1043")});
    Abastece(U("004"), U("4"), U("25/12/2024"), U("12:30:00"));
    Ciclos(1);
    Abre();

    // Two exports in the same second: the second gets " (2)" instead of overwriting. Names hold
    // the shift, its start and end days and the clock's moment.
    Acelerador(Qt::Key_C);
    Acelerador(Qt::Key_C);
    const QString csv = Exportado(U("Conferencia_77-25-1_20241225_20241225_143500.csv"));
    EXPECT_EQ(
        p.Caixas(),
        (QStringList{U("Conferência gravada em ") + csv,
                     U("Conferência gravada em ") +
                         Exportado(U("Conferencia_77-25-1_20241225_20241225_143500 (2).csv"))}));
    QFile arquivo(csv);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    // The CSV is read as Windows-1252 with CRLF line ends.
    const QStringList linhas = De1252(arquivo.readAll()).split(U("\r\n"));
    ASSERT_GE(linhas.size(), 11);
    EXPECT_EQ(linhas[1], U("Posto;AUTO POSTO BOA VIAGEM"));
    EXPECT_EQ(linhas[2], U("Turno;77/25:1;;;25/12/2024;06:00:00;25/12/2024;22:00:00"));
    // Nozzle 01 from 1025 to 1047: 22 l by totalizer, 14 l stored in 2 fuelings, 14 × 5.899 =
    // 82.586 shown as 82,59, and the 8 l jump × 5.899 = 47,19.
    EXPECT_EQ(linhas[7],
              U("01;BICO 01;GASOLINA COMUM;1025,000;último abastecimento antes do turno;;"
                "1047,000;último abastecimento gravado;;22,000;0,000;14,000;2;82,59;"
                "82,59;0,00;8,000;0,000;47,19;diferença;"
                "8,000 l sem nenhum abastecimento (salto do encerrante);") +
                  kSemLeitura);

    // Cleared so only the PDF's message is checked.
    p.posto.Dialogos.Caixas.clear();
    Acelerador(Qt::Key_P);
    const QString pdf = Exportado(U("Conferencia_77-25-1_20241225_20241225_143500.pdf"));
    EXPECT_EQ(p.Caixas(), QStringList{U("Conferência gravada em ") + pdf});
    // Two nozzles: the table and the chart on one page.
    EXPECT_EQ(Paginas(pdf), 1);
    const QString texto = TextoPdf(pdf);
    for (const QString& trecho :
         {U("Conferência do Turno 77/25:1"), U("Posto: AUTO POSTO BOA VIAGEM"),
          U("Turno 77/25:1: 25/12/2024 06:00:00 a 25/12/2024 22:00:00 (aberto)"),
          U("Conferido em 25/12/2024 14:35:00"), U("BICO 01"), U("1047,000"), U("47,19"),
          U("8,000 l sem nenhum abastecimento"), U("Total"), U("Litros por bico"),
          U("Página 1 de 1")})
        EXPECT_TRUE(texto.contains(trecho)) << trecho.toStdString() << "\n" << texto.toStdString();
    // Written whole beside, then renamed: nothing else is left in the folder.
    EXPECT_EQ(QDir(Pasta).entryList(QDir::Files | QDir::Hidden).size(), 3);
    // Two CSVs and one PDF counted, hidden files included, and nothing went to the error report.
    EXPECT_TRUE(p.Relatados.isEmpty()) << p.Relatados.join(u'|').toStdString();
}

// Sixty nozzles: the table runs over pages, each with its header, and the
// chart takes a page of its own.
TEST_F(TelaConferencia, PdfDeSessentaBicosEmVariasPaginas) {
    QString sql;
    // Nozzles 03 to 60 at addresses 006 to 063, each with fuelings of 10 and 5 l whose totalizers
    // end at 1000·b+10 and 1000·b+15; nozzle 07 ends at 7017 instead, 7 l by totalizer for 5
    // stored.
    for (int b = 3; b <= 60; ++b) {
        const QString bico = QStringLiteral("%1").arg(b, 2, 10, QLatin1Char('0'));
        sql += QStringLiteral(
                   "INSERT INTO Bombas (CodBico, Descricao, CodTanque, CodConcentrador, "
                   "PrecoVenda, statusbico) VALUES ('%1', 'BICO %1', '01', '%2', 5.899, "
                   "'L');")
                   .arg(bico, QStringLiteral("%1").arg(b + 3, 3, 10, QLatin1Char('0')));
        // Every seventh lost 2 litres between its two fuelings.
        sql += QStringLiteral(
                   "INSERT INTO MvAbast (Data, Hora, CodBico, Litragem, PrecoUnit, "
                   "EncerranteFinal) VALUES ('25.12.2024', '08:00:00', '%1', 10, 5.899, "
                   "%2);INSERT INTO MvAbast (Data, Hora, CodBico, Litragem, PrecoUnit, "
                   "EncerranteFinal) VALUES ('25.12.2024', '09:00:00', '%1', 5, 5.899, %3);")
                   .arg(bico)
                   .arg(1000 * b + 10)
                   .arg(1000 * b + (b % 7 == 0 ? 17 : 15));
    }
    ExecutaSql(p.posto.Banco, sql + QStringLiteral("COMMIT;"));
    Abre();
    // Sixty nozzles and the total.
    ASSERT_EQ(tela->GridConferencia->rowCount(), 61);
    Acelerador(Qt::Key_P);
    // 000077 keeps its number, so nothing in the name is replaced.
    const QString pdf = Exportado(U("Conferencia_000077_20241225_20241225_143500.pdf"));
    const int paginas = Paginas(pdf);
    ASSERT_GE(paginas, 3);
    QString todas;
    // Each page repeats the title and its own number; all but the last carry the table header, and
    // the last holds the chart without it.
    for (int n = 1; n <= paginas; ++n) {
        const QString pagina = TextoPdf(pdf, n);
        EXPECT_TRUE(pagina.contains(U("Conferência do Turno 000077"))) << n;
        EXPECT_TRUE(pagina.contains(U("Página %1 de %2").arg(n).arg(paginas))) << n;
        if (n < paginas) {
            EXPECT_TRUE(pagina.contains(U("Descrição"))) << n;
        }
        todas += pagina;
    }
    for (int b = 1; b <= 60; ++b)
        EXPECT_TRUE(todas.contains(QStringLiteral("BICO %1").arg(b, 2, 10, QLatin1Char('0')))) << b;
    EXPECT_TRUE(TextoPdf(pdf, paginas).contains(U("Litros por bico")));
    EXPECT_FALSE(TextoPdf(pdf, paginas).contains(U("Descrição")));
}

TEST_F(TelaConferencia, LivroDoMesNaSegundaAba) {
    Abre();
    // On the book's tab the shift's CSV and reading buttons are disabled.
    tela->Abas->setCurrentIndex(1);
    EXPECT_FALSE(tela->BtCsv->isEnabled());
    EXPECT_FALSE(tela->BtLerEncerrantes->isEnabled());
    EXPECT_EQ(tela->AbaLivro->DtAte->date(), QDate(2024, 12, 25));
    // BtMes widens the dates to the month of DtAte.
    QTest::mouseClick(tela->AbaLivro->BtMes, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return tela->AbaLivro->LivroAberto() && !tela->Ocupada(); }, 20000));
    EXPECT_EQ(tela->AbaLivro->DtDe->date(), QDate(2024, 12, 1));
    EXPECT_EQ(tela->AbaLivro->DtAte->date(), QDate(2024, 12, 31));
    // Two shifts of two nozzles, then the totals: two days, two nozzles, one
    // product and the period.
    ASSERT_EQ(tela->AbaLivro->GridLivro->model()->rowCount(), 10);
    // 2 shifts × 2 nozzles = 4 rows, then 2 days + 2 nozzles + 1 product + 1 period = 10.
    QStringList linha;
    for (int c = 0; c < TColunaLivro::Quantas; ++c)
        linha << tela->AbaLivro->CelulaLivro(2, c);
    EXPECT_EQ(linha, (QStringList{U("25/12/2024"), U("000077"), U("01"), U("GASOLINA COMUM"),
                                  U("1025,000"), U("1035,000"), U("últ. antes / últ. gravado"),
                                  U("10,000"), U("10,000"), U("58,99"), U("58,99"), U("0,00"),
                                  U("0,000"), U("0,00"), kSemLeitura}));
    EXPECT_EQ(tela->AbaLivro->CelulaLivro(9, 0), U("Total do período"));
    // 20 l by totalizer: 5 and 0 in 000076, 10 and 5 in 000077.
    EXPECT_EQ(tela->AbaLivro->CelulaLivro(9, TColunaLivro::LitrosEncerrante), U("20,000"));
    // Nozzle 02 sold nothing in 000076: nothing confirms that row.
    EXPECT_TRUE(tela->PainelRodape->text().startsWith(U("2 turnos, 4 linhas, 1 não conferida (")))
        << tela->PainelRodape->text().toStdString();

    Acelerador(Qt::Key_C);
    Acelerador(Qt::Key_P);
    // The book's names carry the period and the clock's moment, not a shift.
    const QString nome = U("LivroEncerrantes_20241201_a_20241231_20241225_143500");
    EXPECT_EQ(p.Caixas(),
              (QStringList{U("Livro de encerrantes gravado em ") + Exportado(nome + U(".csv")),
                           U("Livro de encerrantes gravado em ") + Exportado(nome + U(".pdf"))}));
    EXPECT_TRUE(TextoPdf(Exportado(nome + U(".pdf")))
                    .contains(U("Livro de Encerrantes de 01/12/2024 a 31/12/2024")));
}

// Every column of both grids shows its whole title: the header does not
// wrap, it cuts a line wider than the column at both ends.
// COMUNICADOR_CAPTURAS=<folder> keeps a picture of the shift's tab.
TEST_F(TelaConferencia, TitulosDasColunasInteiros) {
    Abre();
    const QString capturas = qEnvironmentVariable("COMUNICADOR_CAPTURAS");
    // A picture is saved only when the variable names a folder.
    if (!capturas.isEmpty())
        tela->grab().save(QDir(capturas).filePath(QStringLiteral("tela-conferencia-turno.png")));
    const QTableView* grades[] = {tela->GridConferencia, tela->AbaLivro->GridLivro};
    for (const QTableView* grade : grades) {
        const QHeaderView* cabecalho = grade->horizontalHeader();
        const QAbstractItemModel* modelo = grade->model();
        for (int c = 0; c < modelo->columnCount(); ++c) {
            // A header may hold several lines; each must be strictly narrower than its column.
            for (const QString& linha :
                 modelo->headerData(c, Qt::Horizontal).toString().split(u'\n')) {
                EXPECT_GT(cabecalho->sectionSize(c),
                          cabecalho->fontMetrics().horizontalAdvance(linha))
                    << grade->objectName().toStdString() << ": " << linha.toStdString();
            }
        }
    }
}

// The chart of a period names every day once, whatever its length: the
// axis keeps one bar per name, so a name given twice shifts the bars and
// the "!" after it.
TEST(GraficoDoPeriodo, UmNomePorDia) {
    GaranteAplicacao();
    const struct {
        QDate De;
        QDate Ate;
    } periodos[] = {
        {QDate(2025, 2, 15), QDate(2025, 3, 16)},  // 30 days, "15" twice
        {QDate(2025, 1, 1), QDate(2026, 2, 28)},   // 14 months
    };
    for (const auto& p : periodos) {
        std::vector<TTotalLivro> dias;
        for (QDate d = p.De; d <= p.Ate; d = d.addDays(1)) {
            TTotalLivro t;
            t.Dia = d;
            t.LitrosEncerrante = TMililitros{1000} * d.day();
            // One day, ten before the last, is divergent. From 15 Feb to 16 Mar 2025 (30 days)
            // that is 6 Mar, at index 30 − 11 = 19.
            t.Divergentes = d == p.Ate.addDays(-10) ? 1 : 0;
            dias.push_back(t);
        }
        std::unique_ptr<QChart> grafico(GraficoPorDia(dias));
        QBarCategoryAxis* eixo = nullptr;
        // eixo ends as the cast of the last horizontal axis, null if that one is not a category
        // axis.
        for (QAbstractAxis* a : grafico->axes(Qt::Horizontal))
            eixo = qobject_cast<QBarCategoryAxis*>(a);
        ASSERT_NE(eixo, nullptr);
        const QStringList nomes = eixo->categories();
        EXPECT_EQ(nomes.size(), qsizetype(dias.size())) << DateToStr(p.Ate).toStdString();
        // The wrong count is already reported; indexing is skipped so a short list is not read
        // past its end.
        if (nomes.size() != qsizetype(dias.size()))
            continue;
        const qsizetype marcado = qsizetype(dias.size()) - 11;
        EXPECT_TRUE(nomes[marcado].endsWith(QLatin1Char('!'))) << nomes[marcado].toStdString();
        EXPECT_EQ(nomes.filter(QStringLiteral("!")).size(), 1);
    }
}

// A year of a small station, three shifts a day: the book is made a week
// at a time with a bar and "Cancelar" under it, the screen answering
// meanwhile; cancelled, the book shown stays. COMUNICADOR_CAPTURAS=<folder>
// keeps a picture of the screen with the bar.
TEST(LivroDeUmAno, BarraDeAndamentoECancelar) {
    GaranteAplicacao();
    const TFormatSettingsTemporario formato{TFormatSettings{}};
    QTemporaryDir pasta;
    const QString banco = CriaBancoTeste(pasta.path(), true);
    const QDate inicio(2025, 1, 1);
    QString sql = QStringLiteral("DELETE FROM MvTurno;");
    // Shifts 0 to 1095 of 8 h, each ending one second before the next.
    for (int t = 0; t <= 3 * 365; ++t) {
        // Shift t starts (t − 1)·8 h after 01/01/2025 00:00: shift 0 covers 31/12/2024 16:00 to
        // 23:59:59, and shifts 1 to 1095 fill 2025's 365 days; each of these gets a 10 l fueling
        // an hour in, totalizer 1000 + 10·t.
        const QDateTime de = QDateTime(inicio, QTime(0, 0)).addSecs(qint64(t - 1) * 8 * 3600);
        const QDateTime ate = de.addSecs(8 * 3600 - 1);
        sql += QStringLiteral(
                   "INSERT INTO MvTurno (Controle, CodEmpresa, DtMovimento, HrAbertura, "
                   "DtTermino, HrTermino, Status) VALUES ('%1', '00', '%2', "
                   "'30.12.1899 %3', '%4', '30.12.1899 %5', 'F');")
                   .arg(t, 6, 10, QLatin1Char('0'))
                   .arg(de.date().toString(QStringLiteral("dd.MM.yyyy")),
                        de.time().toString(QStringLiteral("HH:mm:ss")),
                        ate.date().toString(QStringLiteral("dd.MM.yyyy")),
                        ate.time().toString(QStringLiteral("HH:mm:ss")));
        // Nozzle 01 sells 10 l in each shift.
        if (t > 0)
            sql += QStringLiteral(
                       "INSERT INTO MvAbast (Data, Hora, CodBico, Litragem, Valor, "
                       "PrecoUnit, Emitido, Id, Sequencia, EncerranteFinal) VALUES "
                       "('%1', '%2', '01', 10, 58.99, 5.899, 'N', %3, 1, %4);")
                       .arg(de.date().toString(QStringLiteral("dd.MM.yyyy")),
                            de.addSecs(3600).time().toString(QStringLiteral("HH:mm:ss")))
                       .arg(t)
                       .arg(1000 + 10 * t);
        // Committed every 100 shifts so no single script holds the whole year.
        if (t % 100 == 99) {
            ExecutaSql(banco, sql + QStringLiteral("COMMIT;"));
            sql.clear();
        }
    }
    ExecutaSql(banco, sql + QStringLiteral("COMMIT;"));
    TConexao conexao;
    ConfiguraConexaoTeste(conexao, banco);
    TDialogosRoteiro dialogos;
    // The clock is in January 2026, so all of 2025 is past.
    TRelogioFixo relogio(QDateTime(QDate(2026, 1, 2), QTime(9, 0)));
    TAmbienteTela ambiente;
    ambiente.Conexao = &conexao;
    ambiente.Dialogos = &dialogos;
    ambiente.Relogio = &relogio;
    ambiente.PastaExportacao = pasta.filePath(QStringLiteral("Conferencias"));
    auto* tela = new TFConferenciaTurno(ambiente);
    tela->show();
    ASSERT_TRUE(QTest::qWaitFor([tela] { return tela->Conferida() && !tela->Ocupada(); }, 20000));
    // First the December book, kept to check that a cancelled year leaves it shown.
    tela->Abas->setCurrentIndex(1);
    tela->AbaLivro->DtAte->setDate(QDate(2025, 12, 31));
    QTest::mouseClick(tela->AbaLivro->BtMes, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [tela] { return tela->AbaLivro->LivroAberto() && !tela->Ocupada(); }, 20000));
    EXPECT_FALSE(tela->BarraProgresso->isVisible());
    const std::size_t linhasDoMes = tela->AbaLivro->Livro().Linhas().size();

    // Seen on the way: the bar at some week, its screen's text; then the
    // button is pressed while the book is being made.
    int maximo = 0;
    int valor = 0;
    QString texto;
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        // Acts once: only while the bar shows, from week 20 on, and before maximo is set.
        if (!tela->BarraProgresso->isVisible() || tela->BarraProgresso->value() < 20 || maximo)
            return;
        maximo = tela->BarraProgresso->maximum();
        valor = tela->BarraProgresso->value();
        texto = tela->BarraProgresso->text();
        const QString capturas = qEnvironmentVariable("COMUNICADOR_CAPTURAS");
        if (!capturas.isEmpty())
            tela->grab().save(QDir(capturas).filePath(QStringLiteral("tela-livro-um-ano.png")));
        EXPECT_TRUE(tela->BtCancelar->isEnabled());
        QTest::mouseClick(tela->BtCancelar, Qt::LeftButton);
    });
    // Fires every 5 ms while qWaitFor runs the event loop.
    vigia.start(5);
    tela->AbaLivro->DtDe->setDate(QDate(2025, 1, 1));
    QTest::mouseClick(tela->AbaLivro->BtAbrirLivro, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([tela] { return !tela->Ocupada(); }, 60000));
    vigia.stop();
    // A week at a time over 2025 gives 53 steps in the bar.
    EXPECT_EQ(maximo, 53);
    EXPECT_GE(valor, 20);
    EXPECT_EQ(texto, U("%1 de 53 semanas").arg(valor));
    EXPECT_EQ(tela->PainelRodape->text(),
              U("Abertura do livro cancelada: o livro mostrado não mudou."));
    EXPECT_FALSE(tela->BarraProgresso->isVisible());
    EXPECT_TRUE(tela->AbaLivro->LivroAberto());
    // The December book stays: same start, same row count.
    EXPECT_EQ(tela->AbaLivro->Livro().De(), QDate(2025, 12, 1));
    EXPECT_EQ(tela->AbaLivro->Livro().Linhas().size(), linhasDoMes);

    // Not cancelled: the year, one row per shift and nozzle.
    QTest::mouseClick(tela->AbaLivro->BtAbrirLivro, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [tela] { return tela->AbaLivro->LivroAberto() && !tela->Ocupada(); }, 60000));
    EXPECT_EQ(tela->AbaLivro->Livro().De(), QDate(2025, 1, 1));
    // One per shift of 2025: 1095 of 10 l each, 10950 l, none divergent.
    EXPECT_EQ(tela->AbaLivro->Livro().Turnos().size(), 1095u);
    EXPECT_EQ(TextoLitros(tela->AbaLivro->Livro().Total().LitrosGravados), U("10950,000"));
    EXPECT_EQ(tela->AbaLivro->Livro().Total().Divergentes, 0);

    // Its PDF shows the bar too; cancelled, no file is written.
    bool viuPdf = false;
    QTimer vigiaPdf;
    // Clicks Cancelar on each tick the bar shows until viuPdf is true; viuPdf records that the
    // bar's text had the PDF prefix.
    QObject::connect(&vigiaPdf, &QTimer::timeout, [&] {
        if (viuPdf || !tela->BarraProgresso->isVisible())
            return;
        viuPdf = tela->BarraProgresso->text().startsWith(U("PDF: "));
        QTest::mouseClick(tela->BtCancelar, Qt::LeftButton);
    });
    vigiaPdf.start(5);
    QTest::mouseClick(tela->BtPdf, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([tela] { return !tela->Ocupada(); }, 60000));
    vigiaPdf.stop();
    EXPECT_TRUE(viuPdf);
    EXPECT_EQ(tela->PainelRodape->text(), U("PDF cancelado: nenhum arquivo gravado."));
    // Cancelled before writing: not even the export folder is created.
    EXPECT_FALSE(QDir(ambiente.PastaExportacao).exists());
    delete tela;
}

TEST_F(TelaConferencia, PastaQueNaoSeCriaVaiAoRelatorio) {
    // A file where the folder should be.
    QFile ocupa(Pasta);
    // A file at Pasta's path keeps the folder from being created.
    ASSERT_TRUE(ocupa.open(QIODevice::WriteOnly));
    ocupa.close();
    Abre();
    QTest::mouseClick(tela->BtCsv, Qt::LeftButton);
    // The failure goes to the report with the folder's path, no message box appears, and the
    // button stays usable.
    EXPECT_EQ(p.Relatados, QStringList{U("Não foi possível criar a pasta ") + Pasta});
    EXPECT_TRUE(p.Caixas().isEmpty());
    EXPECT_TRUE(tela->BtCsv->isEnabled());
}

}  // namespace
