// The book's cases through a throwaway station database, the capture's
// journal and kept-records files and the reconciliation's reader.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "BancoTeste.h"
#include "CasosLivro.h"
#include "FormatSettingsTemporario.h"
#include "LogFalso.h"
#include "RelogioFixo.h"
#include "capture/DiarioAbastecimentos.h"
#include "capture/RegistrosRetidos.h"
#include "capture/registros/Abastecimento.h"
#include "conferencia/ConferenciaTurno.h"
#include "data/Conexao.h"
#include "tests/ImpressaoQt.h"

namespace {

using namespace casos_livro;

// Base for the book's cases, one run per TCaso; the format settings object is a member, built from
// a default TFormatSettings, so it lives exactly as long as each test.
class Livro : public ::testing::TestWithParam<TCaso> {
  protected:
    TFormatSettingsTemporario m_formato{TFormatSettings{}};
};

class LivroNoBanco : public Livro {
  protected:
    // ASSERT_TRUE in SetUp stops the test before any case runs without its folder; "prog" is the
    // program folder that the journal and the kept-records file are written to.
    void SetUp() override {
        ASSERT_TRUE(m_pasta.isValid());
        ASSERT_TRUE(QDir(m_pasta.path()).mkpath(QStringLiteral("prog")));
        Banco = CriaBancoTeste(m_pasta.path(), true);
        // Whatever shifts the new database holds are deleted so kTurnos are the only ones. Hours
        // sit on the 30.12.1899 base date. A closed shift's closing is quoted by the format
        // itself: in a Qt date format '' is a literal quote, so ''dd.MM.yyyy'' gives '25.12.2024'
        // with its quotes, while an open shift gets a bare NULL and status N instead of F.
        QString sql = QStringLiteral("DELETE FROM MvTurno;");
        for (const TTurnoConferencia& t : kTurnos)
            sql += QStringLiteral(
                       "INSERT INTO MvTurno (Controle, CodEmpresa, DtMovimento, HrAbertura, "
                       "DtTermino, HrTermino, DtFechamento, HrFechamento, Status) VALUES "
                       "('%1', '00', '%2', '30.12.1899 %3', '%4', '30.12.1899 %5', %6, %7, '%8');")
                       .arg(t.Controle, t.Inicio.toString(QStringLiteral("dd.MM.yyyy")),
                            t.Inicio.toString(QStringLiteral("HH:mm:ss")),
                            t.Fim.toString(QStringLiteral("dd.MM.yyyy")),
                            t.Fim.toString(QStringLiteral("HH:mm:ss")),
                            t.Aberto ? QStringLiteral("NULL")
                                     : t.Fim.toString(QStringLiteral("''dd.MM.yyyy''")),
                            t.Aberto ? QStringLiteral("NULL")
                                     : t.Fim.toString(QStringLiteral("''HH:mm:ss''")),
                            t.Aberto ? QStringLiteral("N") : QStringLiteral("F"));
        ExecutaSql(Banco, sql + QStringLiteral("COMMIT;"));
        // The connection is pointed at the database only after the shifts are committed.
        ConfiguraConexaoTeste(Conexao, Banco);
    }

    QString Programa() const { return m_pasta.filePath(QStringLiteral("prog")); }

    // Every fueling goes on nozzle 01 with Emitido 'N' and Sequencia 3. QString::arg fills the
    // lowest placeholder left, so after %1 to %5 the encerrante lands in %6 and the Id in %7,
    // whatever their order in the text; a fueling without encerrante stores NULL.
    void Abastece(const QList<TAb>& abastecimentos) {
        QString sql;
        for (const TAb& a : abastecimentos)
            sql += QStringLiteral(
                       "INSERT INTO MvAbast (Data, Hora, CodBico, Litragem, Valor, "
                       "PrecoUnit, Emitido, Id, Sequencia, EncerranteFinal) VALUES "
                       "('%1', '%2', '01', %3, %4, %5, 'N', %7, 3, %6);")
                       .arg(a.Data, a.Hora)
                       .arg(a.Litros, 0, 'f', 3)
                       .arg(a.Valor(), 0, 'f', 2)
                       .arg(a.PrecoUnit, 0, 'f', 3)
                       .arg(a.Encerrante ? QString::number(*a.Encerrante, 'f', 3)
                                         : QStringLiteral("NULL"))
                       .arg(a.Id());
        ExecutaSql(Banco, sql + QStringLiteral("COMMIT;"));
    }

    // The journal and the kept records as the capture writes them.
    void GravaForaDoBanco(const QList<TFora>& registros) {
        // The journal gets the program folder, fake log and fixed clock. Each record not kept is
        // journalled as it comes, in the input's order; kept ones are gathered with a fixed
        // reading time and reason.
        TDiarioAbastecimentos diario(Programa(), m_log, m_relogio);
        std::vector<TRegistroRetido> retidos;
        for (const TFora& r : registros) {
            const QByteArray bytes = Registro(r.Endereco, r.Litros, r.Encerrante);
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
        // The kept-records file is written whole, and only when some record was kept, so a case
        // without any leaves no such file.
        if (!retidos.empty())
            ReescreveRegistrosRetidos(
                QDir(Programa()).filePath(TDiarioAbastecimentos::NomeArquivoRetidos()), retidos);
    }

    // Holds prog; QTemporaryDir removes the folder when the fixture is destroyed.
    QTemporaryDir m_pasta;
    TLogFalso m_log;
    TRelogioFixo m_relogio;
    QString Banco;
    TConexao Conexao;
};

// Through the reader: what a fresh reading finds is read again first.
TEST_P(LivroNoBanco, DoBanco) {
    const TCaso& caso = GetParam();
    // Fuelings go in before the readings, the price change and the out-of-database records, so the
    // reconciliation below finds them all.
    Abastece(caso.Abastecimentos);
    // Each reading is stored under its shift for nozzle 01, with Saida as Final minus Inicial
    // (1000.000 to 1012.500 gives 12.500) and DataLeitura carrying date and time together.
    for (const TLei& l : caso.Leituras)
        ExecutaSql(Banco,
                   QStringLiteral("INSERT INTO MvEncerrantes (CodEmpresa, CodTurno, CodBico, "
                                  "EncerranteIni, EncerranteFim, Saida, DataLeitura, "
                                  "HoraLeitura) VALUES ('00', '%1', '01', %2, %3, %4, "
                                  "'%5 %6', '%6');COMMIT;")
                       .arg(QLatin1String(l.Turno))
                       .arg(l.Inicial, 0, 'f', 3)
                       .arg(l.Final, 0, 'f', 3)
                       .arg(l.Final - l.Inicial, 0, 'f', 3)
                       .arg(QLatin1String(l.Data), QLatin1String(l.Hora)));
    // Changes only the nozzle's current price in Bombas; stored fuelings keep their own PrecoUnit,
    // so a case can set the two apart.
    if (caso.PrecoAgora)
        ExecutaSql(Banco, QStringLiteral("UPDATE Bombas SET PrecoVenda = %1 WHERE CodBico = '01';"
                                         "COMMIT;")
                              .arg(*caso.PrecoAgora, 0, 'f', 3));
    // Written before the reconciliation is built, since it is given the program folder they live
    // in.
    GravaForaDoBanco(caso.ForaDoBanco);
    TConferenciaTurno conferencia(Conexao, Programa());
    conferencia.Confere(kTurnos[std::size_t(IndiceTurno(caso.Turno))], Agora);
    // These rows arrive after Confere has read, so only the fresh reading given next can bring
    // them in.
    Abastece(caso.GravadosDepois);
    if (caso.Lido)
        conferencia.DefineLeituras({{QStringLiteral("01"), *caso.Lido}});
    // Only the nozzles wired to the concentrator; the others never sold.
    ASSERT_EQ(conferencia.Linhas().size(), 3u);
    // Nozzle 01, the only one with fuelings, is checked against the case.
    Confere(caso, conferencia.Linhas()[0]);
    // Nothing to check on them: no end, no litres, and said so.
    for (std::size_t i = 1; i < 3; ++i) {
        const TLinhaConferencia& l = conferencia.Linhas()[i];
        // The two numbers are joined as text: each being "0,000" gives "0,0000,000".
        EXPECT_EQ(Numeros(l)[2] + Numeros(l)[3], U("0,0000,000"));
        EXPECT_EQ(l.OrigemAbertura, O::Nenhuma);
        EXPECT_EQ(l.OrigemFechamento, O::Nenhuma);
        EXPECT_EQ(Situacao(l), U("não conferido"));
    }
    // The reconciliation must leave no transaction open on the shared connection.
    EXPECT_FALSE(Conexao.InTransaction());
}

// gtest takes each case's Nome as its test name, so names must be unique and made of letters,
// digits and underscores.
const auto NomeDoCaso = [](const auto& caso) { return std::string(caso.param.Nome); };
INSTANTIATE_TEST_SUITE_P(Casos, LivroNoBanco, ::testing::ValuesIn(kCasos), NomeDoCaso);

}  // namespace
