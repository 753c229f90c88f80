// The shift reconciliation screen as the operator uses it, over a station
// whose fuelings came from the simulated concentrator through the program's
// own capture.

#include <gtest/gtest.h>

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>

#include "PostoTelas.h"
#include "base/Win1252.h"
#include "capture/CapturaComDiario.h"
#include "screens/TelaConferenciaTurno.h"

namespace {

// Builds a QString from UTF-8 text, so the accented literals of the expected captions and reports
// compare correctly.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Prices are in reais per litre; nozzle 01's 5.899 is what turns a litre difference into the money
// column, so 7 l shows as 41,29 and 8 l as 47,19.
const QList<TBicoTeste> kBicos = {
    {QStringLiteral("01"), QStringLiteral("004"), 5.899},
    {QStringLiteral("02"), QStringLiteral("005"), 3.999},
};

// The fixed clock reads 25/12/2024 14:35:00: shift 000077 is open from 06:00
// to 22:00 that day; 000076 ran from 22:00 the day before and was closed at
// 06:00. Nozzle 01 (004) sold 20 l before both, 5 l in 000076 and 10 l so
// far in 000077; nozzle 02 (005) 10 l before both and 5 l in 000077.
class TelaConferencia : public ::testing::Test {
  protected:
    void SetUp() override {
        // The capture with the journal is installed in the callback, before FormCreate, so every
        // fueling taken by the cycles goes through it; polling stays off because the tests run
        // cycles by hand.
        p.Inicia(kBicos, false, [](TComunicador& c) {
            c.Ciclo().DefineCaptura(std::make_unique<TCapturaComDiario>(
                c.AmbienteCaptura(), c.DiretorioPrograma(), c.Relogio()));
        });
        // 000076 is closed ('F', with a closing date and hour) and 000077 is still open ('N'); the
        // hour columns hold only a time of day on the 30.12.1899 date.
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
        // The totalizers start at 1000 and 500, so nozzle 01 reaches 1035 after its 20 + 5 + 10 l
        // and nozzle 02 reaches 515 after its 10 + 5 l.
        Simconc({U("encerrante"), U("004"), U("1000")});
        Simconc({U("encerrante"), U("005"), U("500")});
        // The first two fuelings come before 22:00 of the 24th, outside both shifts. They set
        // where the shifts begin: 1020 for nozzle 01 in 000076 and 1025 in 000077.
        Abastece(U("004"), U("20"), U("24/12/2024"), U("20:00:00"));
        Abastece(U("005"), U("10"), U("24/12/2024"), U("21:00:00"));
        Abastece(U("004"), U("5"), U("24/12/2024"), U("23:00:00"));
        Abastece(U("004"), U("10"), U("25/12/2024"), U("10:00:00"));
        Abastece(U("005"), U("5"), U("25/12/2024"), U("10:05:00"));
        // Five cycles for five fuelings; the count check stops the fixture early if any of them
        // was not stored.
        Ciclos(5);
        ASSERT_EQ(p.Sql(U("SELECT COUNT(*) FROM MvAbast")), U("5"));
    }

    void TearDown() override {
        // Deleting through the QPointer does nothing when the screen has already freed itself. The
        // deferred deletions are then run so nothing outlives the fixture.
        delete tela.data();
        LiberaFechadas();
    }

    void Simconc(const QStringList& args) { p.sim.Simconc(args); }
    void Abastece(const QString& bico, const QString& litros, const QString& data,
                  const QString& hora) {
        Simconc({U("abastece"), bico, litros, U("5.899"), U("--data"), data, U("--hora"), hora});
    }
    // Polling cycles by hand: each takes the next fueling from the
    // concentrator; nothing more is taken meanwhile.
    void Ciclos(int n) {
        for (int i = 0; i < n; ++i) {
            // The timer is switched off after each call, so fuelings reach the database only
            // through these calls and a test decides exactly which stay in the concentrator.
            p.C().Ciclo().LeConcentradorTimer();
            p.C().Ciclo().Desliga();
        }
    }

    TAmbienteTela Ambiente() {
        // Adds to the station's environment the parts only this screen uses: the program folder,
        // the error log and the export folder.
        TAmbienteTela a = p.Ambiente();
        a.DiretorioPrograma = p.C().DiretorioPrograma();
        a.GravaLogErro = [this](const QString& t) { p.C().GravaLogErro(t); };
        a.PastaExportacao = Pasta;
        return a;
    }

    // The screen as the launcher opens it, once its numbers are in.
    void Abre() {
        tela = new TFConferenciaTurno(Ambiente());
        // Sets the launcher's pointer too, so a test can check that closing clears it as well.
        FConferenciaTurno = tela;
        ASSERT_TRUE(MostraAtiva(tela));
        // Opening starts the reconciliation without blocking the window. The screen's numbers can
        // be read only once it has reconciled and is no longer busy.
        ASSERT_TRUE(QTest::qWaitFor([this] { return tela->Conferida(); }, 20000));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !tela->Ocupada(); }, 20000));
    }

    QStringList Linha(int linha) {
        // Every column of the grid as displayed text, so a whole row compares in one expectation.
        QStringList r;
        for (int c = 0; c < TFConferenciaTurno::ColunasGrid; ++c)
            r << tela->Celula(linha, c);
        return r;
    }

    // Where the exports of the fixed clock's moment go.
    QString Exportado(const char* extensao) const {
        // The name carries the shift, its start and end dates and the fixed clock's 25/12/2024
        // 14:35:00.
        return QDir(Pasta).filePath(QStringLiteral("Conferencia_000077_20241225_20241225_143500.") +
                                    QLatin1String(extensao));
    }

    // A button's accelerator, as the operator types it; the toolkit presses
    // the button a moment later.
    void Acelerador(Qt::Key tecla) {
        Tecla(tecla, Qt::AltModifier);
        // The fixed pause lets the delayed press happen first. Without it the busy flag could
        // still be false and the wait would return before the action began.
        QTest::qWait(300);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !tela->Ocupada(); }, 20000));
    }

  private:
    // Declared before Pasta so the temporary folder exists when Pasta's initializer takes a path
    // inside it.
    QTemporaryDir m_saida;

  protected:
    TPostoTelas p;
    QPointer<TFConferenciaTurno> tela;
    // A subfolder not yet created, which the screen itself has to make when it exports.
    QString Pasta = m_saida.filePath(QStringLiteral("conferencias"));
};

TEST_F(TelaConferencia, TurnoAbertoQueConfere) {
    Abre();
    EXPECT_EQ(tela->windowTitle(), U("Conferência do Turno"));
    // The open shift is listed first and selected; the closed one follows.
    ASSERT_EQ(tela->CbTurno->count(), 2);
    EXPECT_EQ(tela->CbTurno->itemText(0),
              U("Turno aberto 000077: 25/12/2024 06:00:00 a 25/12/2024 22:00:00"));
    EXPECT_EQ(tela->CbTurno->itemText(1),
              U("Turno 000076: 24/12/2024 22:00:00 a 25/12/2024 06:00:00"));
    EXPECT_EQ(tela->CbTurno->currentIndex(), 0);

    // Two nozzle rows and a Total row that sums litres, difference, money and fuelings (10 + 5 =
    // 15 l, 1 + 1 = 2).
    ASSERT_EQ(tela->GridConferencia->rowCount(), 3);
    EXPECT_EQ(Linha(0),
              (QStringList{U("01"), U("BICO 01"), U("1025,000"), U("1035,000"), U("10,000"),
                           U("10,000"), U("0,000"), U("0,00"), U("1"), QString()}));
    EXPECT_EQ(Linha(1), (QStringList{U("02"), U("BICO 02"), U("510,000"), U("515,000"), U("5,000"),
                                     U("5,000"), U("0,000"), U("0,00"), U("1"), QString()}));
    EXPECT_EQ(Linha(2), (QStringList{U("Total"), QString(), QString(), QString(), U("15,000"),
                                     U("15,000"), U("0,000"), U("0,00"), U("2"), QString()}));
    EXPECT_FALSE(tela->LinhaVermelha(0));
    EXPECT_FALSE(tela->LinhaVermelha(1));
    EXPECT_TRUE(tela->PainelRodape->text().startsWith(U("2 bicos conferidos, todos conferem (")))
        << tela->PainelRodape->text().toStdString();
    EXPECT_TRUE(tela->BtLerEncerrantes->isEnabled());

    // The chart: litres by totalizer against litres stored, per nozzle.
    const auto series = tela->GraficoConferencia->chart()->series();
    ASSERT_EQ(series.size(), 1);
    // The cast relies on the chart holding exactly one bar series, which the check above ensures.
    const auto conjuntos = static_cast<QBarSeries*>(series[0])->barSets();
    ASSERT_EQ(conjuntos.size(), 2);
    EXPECT_EQ(conjuntos[0]->label(), U("Litros pelo encerrante"));
    EXPECT_EQ(conjuntos[1]->label(), U("Litros gravados"));
    for (QBarSet* conjunto : conjuntos) {
        // Index 0 is nozzle 01 and index 1 is nozzle 02. Both sets agree because the totalizer and
        // the stored litres match.
        EXPECT_DOUBLE_EQ(conjunto->at(0), 10);
        EXPECT_DOUBLE_EQ(conjunto->at(1), 5);
    }
    EXPECT_TRUE(p.Caixas().isEmpty());
    EXPECT_TRUE(p.Relatados.isEmpty());
    // Nothing written: it reads only.
    EXPECT_EQ(p.Sql(U("SELECT COUNT(*) FROM MvEncerrantes")), U("0"));

    Tecla(Qt::Key_Escape);
    // Escape asks for a deferred close; only after the posted deletions run are both pointers
    // cleared.
    LiberaFechadas();
    EXPECT_TRUE(tela.isNull());
    EXPECT_TRUE(FConferenciaTurno.isNull());
}

TEST_F(TelaConferencia, AbastecimentoAindaNoConcentradorApareceNaLeitura) {
    // Not captured, since no cycle follows, so the totalizer counts 7 l more than the database
    // holds.
    Abastece(U("004"), U("7"), U("25/12/2024"), U("11:00:00"));
    Abre();
    EXPECT_FALSE(tela->LinhaVermelha(0));
    // Calls made while opening are counted so only the button's readings are compared.
    const qsizetype antes = p.Chamadas("ConsultaEncerrante").size();

    Acelerador(Qt::Key_E);  // Ler Encerrantes do Concentrador

    EXPECT_EQ(
        p.Chamadas("ConsultaEncerrante").mid(antes),
        (QList<QByteArray>{"ConsultaEncerrante 76 \"004\"", "ConsultaEncerrante 76 \"005\""}));
    // 1035 + 7 = 1042, so 17 l by totalizer against 10 l stored; the 7 l difference at 5.899 gives
    // 41,29.
    EXPECT_EQ(Linha(0), (QStringList{U("01"), U("BICO 01"), U("1025,000"), U("1042,000"),
                                     U("17,000"), U("10,000"), U("7,000"), U("41,29"), U("1"),
                                     U("abastecimentos ainda no concentrador (7,000 l)")}));
    EXPECT_TRUE(tela->LinhaVermelha(0));
    EXPECT_FALSE(tela->LinhaVermelha(1));
    EXPECT_EQ(tela->Celula(1, TFConferenciaTurno::ColFinal), U("515,000"));
    EXPECT_EQ(tela->PainelRodape->text(), U("Encerrantes lidos do concentrador: 1 com diferença."));
    // Reading the totalizers leaves the pending fueling in the concentrator.
    EXPECT_EQ(p.sim.Simconc({U("pendentes")}), "1\n");
}

TEST_F(TelaConferencia, RegistroRetidoEntreDoisAbastecimentos) {
    // A date the program cannot read keeps the record; the pump's
    // totalizer went on.
    Abastece(U("004"), U("5"), U("99/99/9999"), U("11:00:00"));
    // Two cycles: the first keeps the unreadable record in the file, the second stores the 8 l.
    // The totalizer ends at 1025 + 10 + 5 + 8 = 1048 against 18 l stored.
    Abastece(U("004"), U("8"), U("25/12/2024"), U("12:00:00"));
    Ciclos(2);
    ASSERT_TRUE(QFile::exists(p.C().DiretorioPrograma() + U("AbastecimentosRetidos")));
    Abre();
    EXPECT_EQ(Linha(0), (QStringList{U("01"), U("BICO 01"), U("1025,000"), U("1048,000"),
                                     U("23,000"), U("18,000"), U("5,000"), U("29,50"), U("2"),
                                     U("1 registro retido em AbastecimentosRetidos (5,000 l)")}));
    EXPECT_TRUE(tela->LinhaVermelha(0));
    EXPECT_TRUE(tela->PainelRodape->text().startsWith(U("2 bicos conferidos, 1 com diferença (")));
}

TEST_F(TelaConferencia, LitrosSemNenhumAbastecimento) {
    // The pump ran 8 litres that never became a fueling.
    Simconc({U("encerrante"), U("004"), U("1043")});
    Abastece(U("004"), U("4"), U("25/12/2024"), U("12:30:00"));
    Ciclos(1);
    Abre();
    EXPECT_EQ(Linha(0), (QStringList{U("01"), U("BICO 01"), U("1025,000"), U("1047,000"),
                                     U("22,000"), U("14,000"), U("8,000"), U("47,19"), U("2"),
                                     U("8,000 l sem nenhum abastecimento (salto do encerrante)")}));
    EXPECT_TRUE(tela->LinhaVermelha(0));
}

TEST_F(TelaConferencia, TurnoFechadoEscolhidoNaLista) {
    Abre();
    // Alt+T moves the focus to the shift list, and Down then picks the second entry, which starts
    // a new reconciliation.
    Tecla(Qt::Key_T, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), tela->CbTurno);
    Tecla(Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return !tela->Ocupada() && tela->Conferencia().Turno().Controle == U("000076"); },
        20000));
    EXPECT_EQ(tela->CbTurno->currentIndex(), 1);
    EXPECT_TRUE(tela->LbPeriodo->text().startsWith(U("000076: 24/12/2024 22:00:00")))
        << tela->LbPeriodo->text().toStdString();
    EXPECT_EQ(Linha(0),
              (QStringList{U("01"), U("BICO 01"), U("1020,000"), U("1025,000"), U("5,000"),
                           U("5,000"), U("0,000"), U("0,00"), U("1"), QString()}));
    // Nozzle 02 sold nothing between 22:00 and 06:00, so it shows zero fuelings and matching 510
    // readings.
    EXPECT_EQ(Linha(1), (QStringList{U("02"), U("BICO 02"), U("510,000"), U("510,000"), U("0,000"),
                                     U("0,000"), U("0,000"), U("0,00"), U("0"), QString()}));
    // A closed shift's end is past: no reading of now belongs to it.
    EXPECT_FALSE(tela->BtLerEncerrantes->isEnabled());
    EXPECT_TRUE(tela->BtCsv->isEnabled());
}

TEST_F(TelaConferencia, ExportaCsvEPdfDeUmaPagina) {
    // The station name column is added here, so the export's header line can be checked with a
    // known name.
    ExecutaSql(p.posto.Banco, U("ALTER TABLE ParaPosto ADD NomePosto VARCHAR(60);COMMIT;"
                                "UPDATE ParaPosto SET NomePosto = 'AUTO POSTO BOA VIAGEM';"
                                "COMMIT;"));
    Simconc({U("encerrante"), U("004"), U("1043")});
    Abastece(U("004"), U("4"), U("25/12/2024"), U("12:30:00"));
    Ciclos(1);
    Abre();

    Acelerador(Qt::Key_C);
    EXPECT_EQ(p.Caixas(), QStringList{U("Conferência gravada em ") + Exportado("csv")});
    QFile csv(Exportado("csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // The CSV is Windows-1252 with CRLF line ends; it is decoded before being split into lines.
    const QStringList linhas = De1252(csv.readAll()).split(U("\r\n"));
    ASSERT_GE(linhas.size(), 10);
    EXPECT_EQ(linhas[1], U("Posto;AUTO POSTO BOA VIAGEM"));
    EXPECT_EQ(linhas[2], U("Turno;000077;;;25/12/2024;06:00:00;25/12/2024;22:00:00"));
    EXPECT_EQ(linhas[3], U("Conferido em;25/12/2024;14:35:00"));
    // Each nozzle line adds its status and two last-fueling columns after the note.
    EXPECT_EQ(linhas[6], U("01;BICO 01;1025,000;1047,000;22,000;14,000;8,000;47,19;2;"
                           "8,000 l sem nenhum abastecimento (salto do encerrante);diferença;"
                           "último abastecimento antes do turno;último abastecimento gravado"));
    EXPECT_EQ(linhas[7], U("02;BICO 02;510,000;515,000;5,000;5,000;0,000;0,00;1;;confere;"
                           "último abastecimento antes do turno;último abastecimento gravado"));
    // Totals add nozzle 02's 5 l: 22 + 5 = 27 by totalizer and 14 + 5 = 19 stored.
    EXPECT_EQ(linhas[8], U("Total;;;;27,000;19,000;8,000;47,19;3;"));

    // Cleared so the next check sees only the PDF's message.
    p.posto.Dialogos.Caixas.clear();
    Acelerador(Qt::Key_P);
    EXPECT_EQ(p.Caixas(), QStringList{U("Conferência gravada em ") + Exportado("pdf")});
    QProcess info;
    // The pdfinfo and pdftotext tools from the system read the file back, giving its page count
    // and its text.
    info.start(U("pdfinfo"), {Exportado("pdf")});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString paginas = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\nPages: +1\\n")).match(paginas).hasMatch())
        << paginas.toStdString();
    QProcess texto;
    texto.start(U("pdftotext"), {U("-layout"), Exportado("pdf"), U("-")});
    ASSERT_TRUE(texto.waitForFinished(30000));
    const QString pdf = QString::fromUtf8(texto.readAllStandardOutput());
    for (const QString& trecho :
         {U("Conferência do Turno"), U("Posto: AUTO POSTO BOA VIAGEM"),
          U("Turno 000077: 25/12/2024 06:00:00 a 25/12/2024 22:00:00 (aberto)"),
          U("Conferido em 25/12/2024 14:35:00"), U("Litros gravados"), U("BICO 01"), U("1047,000"),
          U("47,19"), U("8,000 l sem nenhum abastecimento"), U("Total"),
          U("Litros pelo encerrante")})
        EXPECT_TRUE(pdf.contains(trecho)) << trecho.toStdString() << "\n" << pdf.toStdString();
    EXPECT_TRUE(p.Relatados.isEmpty()) << p.Relatados.join(u'|').toStdString();
}

TEST_F(TelaConferencia, PastaQueNaoSeCriaVaiAoRelatorio) {
    // A file where the folder should be.
    QFile ocupa(Pasta);
    // A plain file at the folder's path makes creating the folder fail.
    ASSERT_TRUE(ocupa.open(QIODevice::WriteOnly));
    ocupa.close();
    Abre();
    QTest::mouseClick(tela->BtCsv, Qt::LeftButton);
    // The failure goes to the error report, not to a dialog, and the button is left usable so the
    // export can be retried.
    EXPECT_EQ(p.Relatados, QStringList{U("Não foi possível criar a pasta ") + Pasta});
    EXPECT_TRUE(p.Caixas().isEmpty());
    EXPECT_TRUE(tela->BtCsv->isEnabled());
}

}  // namespace
