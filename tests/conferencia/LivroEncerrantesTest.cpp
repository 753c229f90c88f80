// The book's rules, case by case, from plain data: no database, no files,
// no display.

#include <gtest/gtest.h>

#include <random>

#include "CasosLivro.h"
#include "FormatSettingsTemporario.h"
#include "conferencia/LivroEncerrantes.h"
#include "conferencia/TextosConferencia.h"
#include "tests/ImpressaoQt.h"

namespace {

using namespace casos_livro;

class Livro : public ::testing::TestWithParam<TCaso> {
  protected:
    TFormatSettingsTemporario m_formato{TFormatSettings{}};
};

// From plain data: every fueling is known, the late ones too.
TEST_P(Livro, DosDados) {
    const TCaso& caso = GetParam();
    TBicoLivro bico;
    bico.CodBico = QStringLiteral("01");
    bico.CodConcentrador = QStringLiteral("004");
    // When the case gives no current price, the nozzle takes 5.899.
    bico.PrecoAtual = caso.PrecoAgora.value_or(5.899);
    // Fuelings recorded late are fed in with the rest. A missing or non-positive totalizer becomes
    // nullopt. The value goes in as whole cents through llround, so 12.34 becomes 1234.
    for (const TAb& a : caso.Abastecimentos + caso.GravadosDepois)
        bico.Abastecimentos.push_back(
            {a.Momento(), 30000 + a.Id(), a.Id(), a.Litros,
             a.Encerrante && *a.Encerrante > 0 ? a.Encerrante : std::nullopt, a.PrecoUnit,
             std::llround(a.Valor() * 100)});
    // Every shift name maps to an index, and the case's own shift is the target that each reading
    // is compared with.
    const int alvo = IndiceTurno(caso.Turno);
    for (const TLei& l : caso.Leituras) {
        // Reading dates arrive as dd.MM.yyyy and times as HH:mm:ss. The litres of a reading are
        // its final totalizer minus its initial one.
        const QDateTime momento(
            QDate::fromString(QLatin1String(l.Data), QStringLiteral("dd.MM.yyyy")),
            QTime::fromString(QLatin1String(l.Hora), QStringLiteral("HH:mm:ss")));
        // A reading from a shift after the target gets index -1. Earlier shifts and the target
        // keep their own index.
        const int turno = IndiceTurno(l.Turno);
        bico.Leituras.push_back({momento,
                                 l.Inicial,
                                 l.Final,
                                 l.Final - l.Inicial,
                                 turno <= alvo ? turno : -1,
                                 QLatin1String(l.Turno),
                                 {}});
    }
    // Only records outside the database with address "04" belong to this nozzle. They are stored
    // under concentrator "004".
    for (const TFora& f : caso.ForaDoBanco) {
        if (QLatin1String(f.Endereco) == QLatin1String("04"))
            bico.ForaDoBanco.push_back({QStringLiteral("004"), f.Litros, f.Encerrante, f.Retido});
    }
    bico.LidoAgora = caso.Lido;
    // The shifts run from the first up to and including the target, which is alvo + 1 entries.
    const std::vector<TTurnoConferencia> turnos(kTurnos.begin(), kTurnos.begin() + alvo + 1);
    const std::vector<TLinhaConferencia> linhas =
        TLivroEncerrantes::Monta(turnos, alvo, {bico}, TLivroEncerrantes::Capacidade(6));
    // A single nozzle must give exactly one row, and that row is then checked against everything
    // the case expects.
    ASSERT_EQ(linhas.size(), 1u);
    Confere(caso, linhas[0]);
}

// Each instance is named after its case, so a failure reports the case by name.
const auto NomeDoCaso = [](const auto& caso) { return std::string(caso.param.Nome); };
INSTANTIATE_TEST_SUITE_P(Casos, Livro, ::testing::ValuesIn(kCasos), NomeDoCaso);

// The concentrator rounds each fueling's litres and each totalizer on its
// own: over 300 gaps of honest rounding, no row is ever short of "confere".
TEST(ArredondamentoHonesto, NuncaDeixaALinhaAmarela) {
    const TFormatSettingsTemporario formato{TFormatSettings{}};
    // Rounds to cents, so 3.14159 becomes 3.14.
    const auto centesimos = [](double v) { return std::round(v * 100) / 100; };
    int amarelas = 0;
    for (unsigned semente = 1; semente <= 400; ++semente) {
        std::mt19937 gerador(semente);
        std::uniform_real_distribution<double> litros(2, 60);
        TBicoLivro bico;
        bico.CodBico = QStringLiteral("01");
        // The true totalizer starts at 1000 plus a random fraction, and only its rounded form is
        // ever recorded.
        double real = 1000 + std::uniform_real_distribution<double>(0, 1)(gerador);
        // A single fueling at 05:00 sets the starting totalizer. The 300 fuelings that follow
        // start at 06:01, one minute apart, and the row must count only those 300.
        bico.Abastecimentos.push_back(
            {QDateTime(QDate(2024, 12, 24), QTime(5, 0)), 1, 1, 1, centesimos(real), 5.8});
        for (int i = 0; i < 300; ++i) {
            const double l = litros(gerador);
            real += l;
            bico.Abastecimentos.push_back(
                {QDateTime(QDate(2024, 12, 24), QTime(6, 1)).addSecs(qint64{60} * i), 2 + i, 2 + i,
                 centesimos(l), centesimos(real), 5.8});
        }
        const std::vector<TLinhaConferencia> linhas =
            TLivroEncerrantes::Monta({kTurnos[0], kTurnos[1]}, 1, {bico}, 1e6);
        ASSERT_EQ(linhas.size(), 1u);
        ASSERT_EQ(linhas[0].Abastecimentos, 300);
        // Any row not marked "confere" counts as yellow. Across the 400 seeds the count must stay
        // at zero.
        if (Situacao(linhas[0]) != U("confere"))
            ++amarelas;
    }
    EXPECT_EQ(amarelas, 0);
}

// A printed number in thousandths or cents, its separator taken out.
qint64 Impresso(const QString& celula) {
    // With the comma removed, "1,234" reads as 1234. Text that does not convert gives 0.
    QString digitos = celula;
    digitos.remove(QLatin1Char(','));
    return digitos.toLongLong();
}

// Every column a total sums: the sum of the cells printed above it, on
// stations whose litres and prices in thousandths land on half cents.
void TotaisSaoAsSomasImpressas(const std::vector<TLinhaTabela>& tabela, std::size_t linhas,
                               std::size_t total, const std::vector<bool>& numericas) {
    // The total row must lie inside the table.
    ASSERT_LT(total, tabela.size());
    for (std::size_t c = 0; c < numericas.size(); ++c) {
        const QString celula = tabela[total].Campos[qsizetype(c)];
        // Text columns and blank total cells are skipped.
        if (!numericas[c] || celula.isEmpty())
            continue;
        qint64 soma = 0;
        // Only rows 0 to linhas - 1 are summed, so rows between the data and the total stay out.
        for (std::size_t i = 0; i < linhas; ++i)
            soma += Impresso(tabela[i].Campos[qsizetype(c)]);
        EXPECT_EQ(Impresso(celula), soma) << "coluna " << c << ": " << celula.toStdString();
    }
}

TEST(TotaisLivro, SaoASomaDasLinhasImpressas) {
    const TFormatSettingsTemporario formato{TFormatSettings{}};
    // Prices in thousandths, some landing on half cents.
    const double precos[] = {4.39, 5.899, 6.195, 3.999};
    for (unsigned semente = 1; semente <= 20; ++semente) {
        std::mt19937 gerador(semente);
        std::uniform_int_distribution<int> mililitros(1000, 60000);
        std::uniform_int_distribution<int> sorte(0, 9);
        std::vector<TBicoLivro> bicos;
        for (int b = 0; b < 12; ++b) {
            TBicoLivro bico;
            // Nozzle codes are zero-padded, running "01" through "12".
            bico.CodBico = QStringLiteral("%1").arg(b + 1, 2, 10, QLatin1Char('0'));
            bico.Produto = b % 2 ? QStringLiteral("GASOLINA") : QStringLiteral("ETANOL");
            const double preco = precos[b % 4];
            // Each totalizer is held in thousandths of a litre as an integer, and each nozzle
            // starts at its own value.
            qint64 encerrante = 400000000 + 1000 * b;
            QDateTime momento(QDate(2024, 12, 23), QTime(22, 30));
            for (int i = 0; i < 40; ++i) {
                // Now and then a few litres go by with no fueling.
                if (sorte(gerador) == 0)
                    encerrante += mililitros(gerador) / 4;
                const qint64 litros = mililitros(gerador);
                encerrante += litros;
                // Fuelings are 700 seconds apart from 22:30. Forty of them run past midnight into
                // the next day.
                momento = momento.addSecs(700);
                bico.Abastecimentos.push_back(
                    {momento, i, i + 1, double(litros) / 1000, double(encerrante) / 1000, preco});
            }
            bicos.push_back(std::move(bico));
        }
        const std::vector<TLinhaConferencia> linhas =
            TLivroEncerrantes::Monta(kTurnos, 0, bicos, TLivroEncerrantes::Capacidade(6));
        ASSERT_FALSE(linhas.empty());
        const std::vector<TLinhaTabela> turno = TabelaTurno(linhas);
        // In the shift table the total row follows the data rows straight away. In the book table
        // it is the last row, so rows after the data are not summed.
        TotaisSaoAsSomasImpressas(turno, linhas.size(), linhas.size(), NumericasTurno());
        const std::vector<TLinhaTabela> livro = TabelaLivro(linhas, kTurnos);
        TotaisSaoAsSomasImpressas(livro, linhas.size(), livro.size() - 1, NumericasLivro());
    }
}

}  // namespace
