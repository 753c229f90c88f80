// The book's rules, case by case: from plain data, and the same cases
// through a throwaway station database and the reconciliation's reader.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <optional>

#include "BancoTeste.h"
#include "FormatSettingsTemporario.h"
#include "LogFalso.h"
#include "RelogioFixo.h"
#include "capture/DiarioAbastecimentos.h"
#include "capture/RegistrosRetidos.h"
#include "capture/registros/Abastecimento.h"
#include "conferencia/ConferenciaTurno.h"
#include "conferencia/LivroEncerrantes.h"
#include "conferencia/TextosConferencia.h"
#include "data/Conexao.h"
#include "tests/ImpressaoQt.h"

namespace {

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

constexpr double Preco = 5.8;

struct TAb {
    TAb(const char* data, const char* hora, double litros, std::optional<double> encerrante,
        double preco = Preco)
        : Data(QString::fromLatin1(data)),
          Hora(QString::fromLatin1(hora)),
          Litros(litros),
          Encerrante(encerrante),
          PrecoUnit(preco) {}
    QString Data;  // dd.mm.yyyy
    QString Hora;
    double Litros;
    std::optional<double> Encerrante;  // none: NULL
    double PrecoUnit;

    QDateTime Momento() const {
        return {QDate::fromString(Data, QStringLiteral("dd.MM.yyyy")),
                QTime::fromString(Hora, QStringLiteral("HH:mm:ss"))};
    }
};

// A row filed by "Tirar Encerrantes".
struct TLei {
    const char* Turno;
    double Inicial;
    double Final;
    const char* Data;
    const char* Hora;
};

struct TFora {
    bool Retido;
    double Litros;
    double Encerrante;
    const char* Endereco = "04";  // nozzle 01
};

struct TCaso {
    const char* Nome;
    const char* Turno;          // reconciled
    QList<TAb> Abastecimentos;  // nozzle 01
    QList<TLei> Leituras;
    QList<TFora> ForaDoBanco;
    QList<TAb> GravadosDepois;         // after the screen opened, before a fresh reading
    std::optional<double> Lido;        // read from the concentrator now
    std::optional<double> PrecoAgora;  // Bombas.PrecoVenda by then
    // Opening, closing, by totalizer, stored, stored money, difference,
    // rounding, difference in money.
    QStringList Numeros;
    int Quantos;
    TOrigem Abertura;
    TOrigem Fechamento;
    QStringList Causas;  // none: the row agrees
    std::vector<TTipoAviso> Avisos;
};

void PrintTo(const TCaso& caso, std::ostream* os) {
    *os << caso.Nome;
}

// 000009 from 22:00 of 23/12/2024 to 06:00, 000010 from 06:00 to 14:00,
// 000011 from 14:00 to 22:00 of 24/12, open at 15:00.
const QDateTime Agora(QDate(2024, 12, 24), QTime(15, 0));
const std::vector<TTurnoConferencia> kTurnos = {
    {U("000009"),
     {},
     {},
     {QDate(2024, 12, 23), QTime(22, 0)},
     {QDate(2024, 12, 24), QTime(6, 0)},
     false},
    {U("000010"),
     {},
     {},
     {QDate(2024, 12, 24), QTime(6, 0)},
     {QDate(2024, 12, 24), QTime(14, 0)},
     false},
    {U("000011"),
     {},
     {},
     {QDate(2024, 12, 24), QTime(14, 0)},
     {QDate(2024, 12, 24), QTime(22, 0)},
     true},
};

QList<TAb> Antes() {
    return {{"23.12.2024", "20:00:00", 20, 998}, {"24.12.2024", "05:59:59", 2, 1000}};
}
QList<TAb> Com(QList<TAb> a, const QList<TAb>& b) {
    a += b;
    return a;
}
// `n` fuelings of 2 l a minute apart from `inicio` on 24/12, each starting
// `passo` beyond the one before from `de`; the one at `perdido` (5 l) is
// not stored.
QList<TAb> Cadeia(int n, double passo, int perdido, QTime inicio) {
    QList<TAb> r;
    double e = 1000;
    for (int i = 0; i < n; ++i) {
        const double litros = i == perdido ? 5 : 2;
        e = std::round((e + passo + litros) * 1000) / 1000;
        if (i == perdido)
            continue;
        TAb a("24.12.2024", "", litros, e);
        a.Hora = inicio.addSecs(60 * i).toString(QStringLiteral("HH:mm:ss"));
        r.append(a);
    }
    return r;
}
const QList<TAb> kSalto =
    Com(Antes(), {{"24.12.2024", "06:30:00", 10, 1010}, {"24.12.2024", "07:00:00", 5, 1020}});
const QList<TAb> kAteAs13 =
    Com(Antes(), {{"24.12.2024", "08:00:00", 10, 1010}, {"24.12.2024", "13:00:00", 5, 1015}});
const QList<TAb> kDepoisDaLeitura = Com(kAteAs13, {{"24.12.2024", "13:55:00", 20, 1035}});

using A = TTipoAviso;
using O = TOrigem;
const QString kSaltoDe5 = U("5,000 l sem nenhum abastecimento (salto do encerrante)");

const TCaso kCasos[] = {
    // The attendant's routine: readings filed at the end of each shift, the
    // proposed start never moving.
    {"LeiturasDoTurnoEDoAnterior",
     "000010",
     kAteAs13,
     {{"000009", 10250.5, 1000, "24.12.2024", "06:00:00"},
      {"000010", 10250.5, 1015, "24.12.2024", "13:58:00"}},
     {},
     {},
     std::nullopt,
     std::nullopt,
     {U("1000,000"), U("1015,000"), U("15,000"), U("15,000"), U("87,00"), U("0,000"), U("0,000"),
      U("0,00")},
     2,
     O::Leitura,
     O::Leitura,
     {},
     {}},
    // Read at 13:50, a fueling at 13:55, the shift ending at 14:00: the
    // fueling is the next shift's.
    {"LeituraDezMinutosAntesDoFim",
     "000010",
     kDepoisDaLeitura,
     {{"000009", 1000, 1000, "24.12.2024", "06:00:00"},
      {"000010", 1000, 1015, "24.12.2024", "13:50:00"}},
     {},
     {},
     std::nullopt,
     std::nullopt,
     {U("1000,000"), U("1015,000"), U("15,000"), U("15,000"), U("87,00"), U("0,000"), U("0,000"),
      U("0,00")},
     2,
     O::Leitura,
     O::Leitura,
     {},
     {}},
    {"LeituraDezMinutosAntesDoFimNoTurnoSeguinte",
     "000011",
     kDepoisDaLeitura,
     {{"000009", 1000, 1000, "24.12.2024", "06:00:00"},
      {"000010", 1000, 1015, "24.12.2024", "13:50:00"}},
     {},
     {},
     std::nullopt,
     std::nullopt,
     {U("1015,000"), U("1035,000"), U("20,000"), U("20,000"), U("116,00"), U("0,000"), U("0,000"),
      U("0,00")},
     1,
     O::Leitura,
     O::UltimoGravado,
     {},
     {A::SemLeitura}},
    {"LeituraDuranteUmAbastecimento",
     "000010",
     kDepoisDaLeitura,
     {{"000009", 1000, 1000, "24.12.2024", "06:00:00"},
      {"000010", 1000, 1025, "24.12.2024", "13:50:00"}},
     {},
     {},
     std::nullopt,
     std::nullopt,
     {U("1000,000"), U("1025,000"), U("25,000"), U("25,000"), U("145,00"), U("0,000"), U("0,000"),
      U("0,00")},
     2,
     O::Leitura,
     O::Leitura,
     {},
     {A::LeituraDuranteAbastecimento}},
    // Rows typed by hand: neither NULL nor 0 is a point on the totalizer.
    {"EncerranteNuloOuZero",
     "000010",
     {{"23.12.2024", "20:00:00", 20, std::nullopt},
      {"24.12.2024", "05:00:00", 2, 0.0},
      {"24.12.2024", "08:00:00", 10, 985},
      {"24.12.2024", "09:00:00", 5, std::nullopt},
      {"24.12.2024", "10:00:00", 3, 993}},
     {},
     {},
     {},
     std::nullopt,
     std::nullopt,
     {U("975,000"), U("993,000"), U("18,000"), U("18,000"), U("104,40"), U("0,000"), U("0,000"),
      U("0,00")},
     3,
     O::PrimeiroAbastecimento,
     O::UltimoGravado,
     {},
     {A::SemLeitura, A::AberturaFraca}},
    {"BicoNaoLido",
     "000010",
     kAteAs13,
     {{"000009", 10250.5, 1000, "24.12.2024", "06:00:00"},
      {"000010", 10250.5, 10250.5, "24.12.2024", "13:58:00"}},
     {},
     {},
     std::nullopt,
     std::nullopt,
     {U("1000,000"), U("1015,000"), U("15,000"), U("15,000"), U("87,00"), U("0,000"), U("0,000"),
      U("0,00")},
     2,
     O::Leitura,
     O::UltimoGravado,
     {},
     {A::LeituraDesconsiderada}},
    // Read while idle on a station whose Bombas.EncerranteIni is current.
    {"BicoParadoLidoComInicialAtual",
     "000010",
     Com(Antes(), {{"24.12.2024", "13:59:00", 4, 1004}}),
     {{"000009", 1000, 1000, "24.12.2024", "06:00:00"},
      {"000010", 1000, 1000, "24.12.2024", "13:58:00"}},
     {},
     {},
     std::nullopt,
     std::nullopt,
     {U("1000,000"), U("1000,000"), U("0,000"), U("0,000"), U("0,00"), U("0,000"), U("0,000"),
      U("0,00")},
     0,
     O::Leitura,
     O::Leitura,
     {},
     {}},
    // Nothing filed and nothing before: the start the row proposed.
    {"InicialPropostoQuandoNadaVemAntes",
     "000010",
     {{"24.12.2024", "08:00:00", 10, 1010}, {"24.12.2024", "13:00:00", 5, 1015}},
     {{"000010", 990, 990, "24.12.2024", "13:58:00"}},
     {},
     {},
     std::nullopt,
     std::nullopt,
     {U("990,000"), U("1015,000"), U("25,000"), U("15,000"), U("87,00"), U("10,000"), U("0,000"),
      U("58,00")},
     2,
     O::Proposto,
     O::UltimoGravado,
     {U("10,000 l sem nenhum abastecimento (salto do encerrante)")},
     {A::LeituraDesconsiderada}},
    {"PerdidoUmDe5LitrosEm300",
     "000010",
     Com(Antes(), Cadeia(300, 0, 150, QTime(6, 0, 10))),
     {},
     {},
     {},
     std::nullopt,
     std::nullopt,
     {U("1000,000"), U("1603,000"), U("603,000"), U("598,000"), U("3468,40"), U("5,000"),
      U("0,000"), U("29,00")},
     299,
     O::UltimoAntes,
     O::UltimoGravado,
     {kSaltoDe5},
     {A::SemLeitura}},
    // Every gap within the tolerance, the last one to a reading now.
    {"TrezentosDentroDoArredondamento",
     "000011",
     Com(Antes(), Cadeia(300, 0.02, -1, QTime(14, 0, 10))),
     {},
     {},
     {},
     1606.02,
     std::nullopt,
     {U("1000,000"), U("1606,020"), U("606,020"), U("600,000"), U("3480,00"), U("6,020"),
      U("6,020"), U("34,92")},
     300,
     O::UltimoAntes,
     O::LeituraAgora,
     {},
     {A::SemLeitura}},
    {"Volta",
     "000010",
     {{"24.12.2024", "05:00:00", 30, 999950},
      {"24.12.2024", "08:00:00", 40, 999990},
      {"24.12.2024", "09:00:00", 30, 20},
      {"24.12.2024", "10:00:00", 10, 30}},
     {},
     {},
     {},
     std::nullopt,
     std::nullopt,
     {U("999950,000"), U("30,000"), U("80,000"), U("80,000"), U("464,00"), U("0,000"), U("0,000"),
      U("0,00")},
     3,
     O::UltimoAntes,
     O::UltimoGravado,
     {},
     {A::SemLeitura, A::Volta}},
    // Near the top, but 5,010 l in a minute: a reset, not a wrap.
    {"VoltaQueNaoCabeNoTempo",
     "000010",
     {{"24.12.2024", "05:00:00", 30, 999950},
      {"24.12.2024", "08:00:00", 40, 999990},
      {"24.12.2024", "08:01:00", 10, 5010}},
     {},
     {},
     {},
     std::nullopt,
     std::nullopt,
     {U("999950,000"), U("5010,000"), U("50,000"), U("50,000"), U("290,00"), U("0,000"), U("0,000"),
      U("0,00")},
     2,
     O::UltimoAntes,
     O::UltimoGravado,
     {U("o encerrante recuou 994990,000 l (antes e depois conferidos à parte)")},
     {A::SemLeitura}},
    {"PlacaTrocada",
     "000010",
     {{"24.12.2024", "05:00:00", 30, 612300},
      {"24.12.2024", "08:00:00", 45, 612345},
      {"24.12.2024", "09:00:00", 8, 20},
      {"24.12.2024", "10:00:00", 10, 30}},
     {},
     {},
     {},
     std::nullopt,
     std::nullopt,
     {U("612300,000"), U("30,000"), U("63,000"), U("63,000"), U("365,40"), U("0,000"), U("0,000"),
      U("0,00")},
     3,
     O::UltimoAntes,
     O::UltimoGravado,
     {U("o encerrante recuou 612333,000 l (antes e depois conferidos à parte)")},
     {A::SemLeitura}},
    // Drained from the journal meanwhile with an older date.
    {"GravadoEntreAbrirELer",
     "000011",
     Com(Antes(), {{"24.12.2024", "14:30:00", 10, 1015}}),
     {},
     {},
     {{"24.12.2024", "14:20:00", 5, 1005}},
     1015.0,
     std::nullopt,
     {U("1000,000"), U("1015,000"), U("15,000"), U("15,000"), U("87,00"), U("0,000"), U("0,000"),
      U("0,00")},
     2,
     O::UltimoAntes,
     O::LeituraAgora,
     {},
     {A::SemLeitura}},
    {"TurnoPassadoDepoisDaMudancaDePreco",
     "000010",
     kSalto,
     {},
     {},
     {},
     std::nullopt,
     6.499,
     {U("1000,000"), U("1020,000"), U("20,000"), U("15,000"), U("87,00"), U("5,000"), U("0,000"),
      U("29,00")},
     2,
     O::UltimoAntes,
     O::UltimoGravado,
     {kSaltoDe5},
     {A::SemLeitura}},
    {"RetidoNoSalto",
     "000010",
     kSalto,
     {},
     {{true, 5, 1015}},
     {},
     std::nullopt,
     std::nullopt,
     {U("1000,000"), U("1020,000"), U("20,000"), U("15,000"), U("87,00"), U("5,000"), U("0,000"),
      U("29,00")},
     2,
     O::UltimoAntes,
     O::UltimoGravado,
     {U("1 registro retido em AbastecimentosRetidos (5,000 l)")},
     {A::SemLeitura}},
    // Another nozzle's record and one of an earlier shift explain nothing here.
    {"NoDiarioNoSalto",
     "000010",
     kSalto,
     {},
     {{false, 5, 1015}, {false, 7, 1016, "05"}, {false, 7, 900}},
     {},
     std::nullopt,
     std::nullopt,
     {U("1000,000"), U("1020,000"), U("20,000"), U("15,000"), U("87,00"), U("5,000"), U("0,000"),
      U("29,00")},
     2,
     O::UltimoAntes,
     O::UltimoGravado,
     {U("1 abastecimento ainda no diário do programa (5,000 l)")},
     {A::SemLeitura}},
    {"RetidoDepoisDoUltimoEOResto",
     "000011",
     Com(Antes(), {{"24.12.2024", "14:30:00", 10, 1010}, {"24.12.2024", "14:40:00", 5, 1015}}),
     {},
     {{true, 4, 1019}},
     {},
     1022.0,
     std::nullopt,
     {U("1000,000"), U("1022,000"), U("22,000"), U("15,000"), U("87,00"), U("7,000"), U("0,000"),
      U("40,60")},
     2,
     O::UltimoAntes,
     O::LeituraAgora,
     {U("1 registro retido em AbastecimentosRetidos (4,000 l)"),
      U("abastecimentos ainda no concentrador (3,000 l)")},
     {A::SemLeitura}},
    {"NenhumAbastecimento",
     "000010",
     {},
     {},
     {},
     {},
     std::nullopt,
     std::nullopt,
     {U("0,000"), U("0,000"), U("0,000"), U("0,000"), U("0,00"), U("0,000"), U("0,000"), U("0,00")},
     0,
     O::Nenhuma,
     O::Nenhuma,
     {},
     {A::SemLeitura}},
};

QStringList Numeros(const TLinhaConferencia& l) {
    const QStringList c = CamposTurno(l);
    return {c[TColunaTurno::Inicial],          c[TColunaTurno::Final],
            c[TColunaTurno::LitrosEncerrante], c[TColunaTurno::LitrosGravados],
            c[TColunaTurno::ValorGravado],     c[TColunaTurno::Diferenca],
            c[TColunaTurno::Arredondamento],   c[TColunaTurno::DiferencaValor]};
}

std::vector<TTipoAviso> Avisos(const TLinhaConferencia& l) {
    std::vector<TTipoAviso> a;
    for (const TAviso& aviso : l.Avisos)
        a.push_back(aviso.Tipo);
    return a;
}

void Confere(const TCaso& caso, const TLinhaConferencia& l) {
    EXPECT_EQ(Numeros(l), caso.Numeros);
    EXPECT_EQ(l.Abastecimentos, caso.Quantos);
    EXPECT_EQ(l.OrigemAbertura, caso.Abertura);
    EXPECT_EQ(l.OrigemFechamento, caso.Fechamento);
    EXPECT_EQ(TextosCausas(l), caso.Causas);
    EXPECT_EQ(l.Divergente, !caso.Causas.isEmpty());
    EXPECT_EQ(Avisos(l), caso.Avisos) << CausasEObservacoes(l).toStdString();
}

int IndiceTurno(const char* controle) {
    for (std::size_t k = 0; k < kTurnos.size(); ++k) {
        if (kTurnos[k].Controle == QLatin1String(controle))
            return int(k);
    }
    return -1;
}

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
    bico.PrecoAtual = caso.PrecoAgora.value_or(5.899);
    for (const TAb& a : caso.Abastecimentos + caso.GravadosDepois)
        bico.Abastecimentos.push_back(
            {a.Momento(), 0, a.Litros,
             a.Encerrante && *a.Encerrante > 0 ? a.Encerrante : std::nullopt, a.PrecoUnit});
    const int alvo = IndiceTurno(caso.Turno);
    bico.Leituras.resize(std::size_t(alvo) + 1);
    for (const TLei& l : caso.Leituras) {
        const QDateTime momento(
            QDate::fromString(QLatin1String(l.Data), QStringLiteral("dd.MM.yyyy")),
            QTime::fromString(QLatin1String(l.Hora), QStringLiteral("HH:mm:ss")));
        bico.Leituras[std::size_t(IndiceTurno(l.Turno))] =
            TLeituraLivro{momento, l.Inicial, l.Final, l.Final - l.Inicial};
    }
    for (const TFora& f : caso.ForaDoBanco) {
        if (QLatin1String(f.Endereco) == QLatin1String("04"))
            bico.ForaDoBanco.push_back({QStringLiteral("004"), f.Litros, f.Encerrante, f.Retido});
    }
    bico.LidoAgora = caso.Lido;
    const std::vector<TTurnoConferencia> turnos(kTurnos.begin(), kTurnos.begin() + alvo + 1);
    const std::vector<TLinhaConferencia> linhas = TLivroEncerrantes::Monta(turnos, alvo, {bico});
    ASSERT_EQ(linhas.size(), 1u);
    Confere(caso, linhas[0]);
}

// A record of the concentrator as the journal and the kept-records file hold it.
QByteArray Registro(const char* enderecoBico, double litros, double encerrante) {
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

class LivroNoBanco : public Livro {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_pasta.isValid());
        ASSERT_TRUE(QDir(m_pasta.path()).mkpath(QStringLiteral("prog")));
        Banco = CriaBancoTeste(m_pasta.path(), true);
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
        ConfiguraConexaoTeste(Conexao, Banco);
    }

    QString Programa() const { return m_pasta.filePath(QStringLiteral("prog")); }

    void Abastece(const QList<TAb>& abastecimentos) {
        QString sql;
        for (const TAb& a : abastecimentos)
            sql += QStringLiteral(
                       "INSERT INTO MvAbast (Data, Hora, CodBico, Litragem, Valor, "
                       "PrecoUnit, Emitido, Id, Sequencia, EncerranteFinal) VALUES "
                       "('%1', '%2', '01', %3, %4, %5, 'N', 1, 1, %6);")
                       .arg(a.Data, a.Hora)
                       .arg(a.Litros, 0, 'f', 3)
                       .arg(a.Litros * a.PrecoUnit, 0, 'f', 2)
                       .arg(a.PrecoUnit, 0, 'f', 3)
                       .arg(a.Encerrante ? QString::number(*a.Encerrante, 'f', 3)
                                         : QStringLiteral("NULL"));
        ExecutaSql(Banco, sql + QStringLiteral("COMMIT;"));
    }

    // The journal and the kept records as the capture writes them.
    void GravaForaDoBanco(const QList<TFora>& registros) {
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
        if (!retidos.empty())
            ReescreveRegistrosRetidos(
                QDir(Programa()).filePath(TDiarioAbastecimentos::NomeArquivoRetidos()), retidos);
    }

    QTemporaryDir m_pasta;
    TLogFalso m_log;
    TRelogioFixo m_relogio;
    QString Banco;
    TConexao Conexao;
};

// Through the reader: what a fresh reading finds is read again first.
TEST_P(LivroNoBanco, DoBanco) {
    const TCaso& caso = GetParam();
    Abastece(caso.Abastecimentos);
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
    if (caso.PrecoAgora)
        ExecutaSql(Banco, QStringLiteral("UPDATE Bombas SET PrecoVenda = %1 WHERE CodBico = '01';"
                                         "COMMIT;")
                              .arg(*caso.PrecoAgora, 0, 'f', 3));
    GravaForaDoBanco(caso.ForaDoBanco);
    TConferenciaTurno conferencia(Conexao, Programa());
    conferencia.Confere(kTurnos[std::size_t(IndiceTurno(caso.Turno))], Agora);
    Abastece(caso.GravadosDepois);
    if (caso.Lido)
        conferencia.DefineLeituras({{QStringLiteral("01"), *caso.Lido}});
    // Only the nozzles wired to the concentrator; the others never sold.
    ASSERT_EQ(conferencia.Linhas().size(), 3u);
    Confere(caso, conferencia.Linhas()[0]);
    for (std::size_t i = 1; i < 3; ++i)
        EXPECT_FALSE(conferencia.Linhas()[i].Divergente);
    EXPECT_FALSE(Conexao.InTransaction());
}

const auto NomeDoCaso = [](const auto& caso) { return std::string(caso.param.Nome); };
INSTANTIATE_TEST_SUITE_P(Casos, Livro, ::testing::ValuesIn(kCasos), NomeDoCaso);
INSTANTIATE_TEST_SUITE_P(Casos, LivroNoBanco, ::testing::ValuesIn(kCasos), NomeDoCaso);

TEST(TopoDoEncerrante, PotenciaDeDezAcimaDoMaior) {
    EXPECT_EQ(TLivroEncerrantes::Topo(999990), 1e6);
    EXPECT_EQ(TLivroEncerrantes::Topo(612345), 1e6);
    EXPECT_EQ(TLivroEncerrantes::Topo(1000000), 1e7);
    EXPECT_EQ(TLivroEncerrantes::Topo(0), 0);
}

}  // namespace
