#pragma once

// The book's cases, one nozzle in one shift each: the same table is run from
// plain data and through a throwaway station database and the reader.

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <cmath>
#include <optional>
#include <vector>

#include "capture/registros/Abastecimento.h"
#include "capture/registros/BytesRegistro.h"
#include "conferencia/LivroEncerrantes.h"
#include "conferencia/TextosConferencia.h"

namespace casos_livro {

// A record of the concentrator as the journal and the kept-records file hold
// it: a fueling of 24/12/2024 09:00:00.
inline QByteArray Registro(const char* enderecoBico, double litros, double encerrante) {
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
    return BytesDe(r);
}

inline QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

constexpr double Preco = 5.8;

struct TAb {
    TAb(const char* data, const char* hora, double litros, std::optional<double> encerrante,
        double preco = Preco, int registro = 0)
        : Data(QString::fromLatin1(data)),
          Hora(QString::fromLatin1(hora)),
          Litros(litros),
          Encerrante(encerrante),
          PrecoUnit(preco),
          Registro(registro) {}
    QString Data;  // dd.mm.yyyy
    QString Hora;
    double Litros;
    std::optional<double> Encerrante;  // none: NULL
    double PrecoUnit;
    // The concentrator's register number; none given: one of its own from
    // the time, never the sequence.
    int Registro;

    int Id() const {
        return Registro != 0 ? Registro : 100 + QTime(0, 0).secsTo(Momento().time()) % 9000;
    }
    // What the pump charged: cut to the cent, not litres times price.
    double Valor() const { return std::floor(Litros * PrecoUnit * 100) / 100; }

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
    // None: "diferença" where a cause is expected, else "confere".
    const char* Situacao = nullptr;
    // What the pumps charged and its difference from the value at unit
    // prices; none: not looked at.
    QStringList Cobrado = {};
};

inline void PrintTo(const TCaso& caso, std::ostream* os) {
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

inline QList<TAb> Antes() {
    return {{"23.12.2024", "20:00:00", 20, 998}, {"24.12.2024", "05:59:59", 2, 1000}};
}
inline QList<TAb> Com(QList<TAb> a, const QList<TAb>& b) {
    a += b;
    return a;
}
// `n` fuelings of 2 l a minute apart from `inicio` on 24/12, each starting
// `passo` beyond the one before from `de`; the one at `perdido` (5 l) is
// not stored.
inline QList<TAb> Cadeia(int n, double passo, int perdido, QTime inicio) {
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
// Three minutes before the changeover: within what the two clocks may differ.
const QList<TAb> kDepoisDaLeitura = Com(kAteAs13, {{"24.12.2024", "13:57:00", 20, 1035}});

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
    // Read at 13:50, a fueling at 13:57, the shift ending at 14:00: the
    // clocks may differ that much, and the totalizer puts the fueling in the
    // next shift.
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
    // A fueling at 13:50, after a reading at 13:40, is beyond what the
    // clocks may differ: the shift's own by the clock, the reading a point
    // in its middle.
    {"LeituraAntesDeUmAbastecimentoDoTurno",
     "000010",
     Com(kAteAs13, {{"24.12.2024", "13:50:00", 20, 1035}}),
     {{"000009", 1000, 1000, "24.12.2024", "06:00:00"},
      {"000010", 1000, 1015, "24.12.2024", "13:40:00"}},
     {},
     {},
     std::nullopt,
     std::nullopt,
     {U("1000,000"), U("1035,000"), U("35,000"), U("35,000"), U("203,00"), U("0,000"), U("0,000"),
      U("0,00")},
     3,
     O::Leitura,
     O::UltimoGravado,
     {},
     {A::SemLeitura, A::LeituraNoMeio}},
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
     {A::SemLeitura, A::AberturaFraca, A::SemEncerrante},
     "não conferido"},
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
     {A::LeituraDesconsiderada},
     "não conferido"},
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
    // Every gap within the tolerance, the last one to a reading now: 6 l
    // nobody sold, 0.02 l at a time.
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
     {A::SemLeitura, A::ArredondamentoAcumulado},
     "não conferido"},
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
     {A::SemPontos},
     "não conferido"},
    // The capture stored one fueling twice, the copy a second later.
    {"RegistroRepetido",
     "000010",
     Com(Antes(), {{"24.12.2024", "08:00:00", 10, 1010, Preco, 7},
                   {"24.12.2024", "08:00:01", 10, 1010, Preco, 7},
                   {"24.12.2024", "09:00:00", 5, 1015, Preco, 8}}),
     {},
     {},
     {},
     std::nullopt,
     std::nullopt,
     {U("1000,000"), U("1015,000"), U("15,000"), U("25,000"), U("145,00"), U("-10,000"), U("0,000"),
      U("-58,00")},
     3,
     O::UltimoAntes,
     O::UltimoGravado,
     {U("registro 7 repetido: 10,000 l gravados de novo (24/12/2024 08:00:00 e 08:00:01)")},
     {A::SemLeitura},
     "diferença"},
    // The concentrator's clock set back three minutes after the first.
    {"RelogioDoConcentradorAtrasado",
     "000010",
     Com(Antes(), {{"24.12.2024", "10:03:00", 10, 1010, Preco, 11},
                   {"24.12.2024", "10:01:00", 10, 1020, Preco, 12},
                   {"24.12.2024", "10:02:00", 10, 1030, Preco, 13}}),
     {},
     {},
     {},
     std::nullopt,
     std::nullopt,
     {U("1000,000"), U("1030,000"), U("30,000"), U("30,000"), U("174,00"), U("0,000"), U("0,000"),
      U("0,00")},
     3,
     O::UltimoAntes,
     O::UltimoGravado,
     {},
     {A::SemLeitura}},
    // A new board that counts from 9,940 (so far from the top of six digits),
    // read 0.03 l lower two hours later: a step back, no wrap.
    {"PlacaNovaLidaUmPoucoAbaixo",
     "000010",
     {{"24.12.2024", "05:00:00", 30, 9940}, {"24.12.2024", "08:00:00", 10, 9950}},
     {{"000010", 9000, 9949.97, "24.12.2024", "10:00:00"}},
     {},
     {},
     std::nullopt,
     std::nullopt,
     {U("9940,000"), U("9949,970"), U("10,000"), U("10,000"), U("58,00"), U("0,000"), U("0,000"),
      U("0,00")},
     1,
     O::UltimoAntes,
     O::Leitura,
     {U("o encerrante recuou 0,030 l (antes e depois conferidos à parte)")},
     {},
     "diferença"},
    // A board swapped at 995,000 l; the new one counts from 0.
    {"PlacaTrocadaPertoDoTopo",
     "000010",
     {{"24.12.2024", "05:00:00", 30, 995000}, {"24.12.2024", "08:00:00", 20, 20}},
     {},
     {},
     {},
     std::nullopt,
     std::nullopt,
     {U("995000,000"), U("20,000"), U("20,000"), U("20,000"), U("116,00"), U("0,000"), U("0,000"),
      U("0,00")},
     1,
     O::UltimoAntes,
     O::UltimoGravado,
     {U("o encerrante recuou 995000,000 l (antes e depois conferidos à parte)")},
     {A::SemLeitura},
     "diferença"},
    // Both changeovers read two minutes after them, each reading filed under
    // the shift then open.
    {"LeiturasDepoisDaTroca",
     "000010",
     Com(Antes(), {{"24.12.2024", "08:00:00", 10, 1010},
                   {"24.12.2024", "13:00:00", 5, 1015},
                   {"24.12.2024", "14:30:00", 20, 1035}}),
     {{"000010", 10250.5, 1000, "24.12.2024", "06:02:00"},
      {"000011", 10250.5, 1015, "24.12.2024", "14:02:00"}},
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
     {A::LeituraDeOutroTurno}},
    {"LeiturasDepoisDaTrocaNoTurnoSeguinte",
     "000011",
     Com(Antes(), {{"24.12.2024", "08:00:00", 10, 1010},
                   {"24.12.2024", "13:00:00", 5, 1015},
                   {"24.12.2024", "14:30:00", 20, 1035}}),
     {{"000010", 10250.5, 1000, "24.12.2024", "06:02:00"},
      {"000011", 10250.5, 1015, "24.12.2024", "14:02:00"}},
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
    // Read fifty minutes after the changeover, once the new shift had sold:
    // not the changeover's point, a point in the new shift.
    {"LeituraDepoisDeVenderNoTurnoNovo",
     "000010",
     Com(kAteAs13, {{"24.12.2024", "14:10:00", 5, 1020}}),
     {{"000011", 10250.5, 1020, "24.12.2024", "14:50:00"}},
     {},
     {},
     std::nullopt,
     std::nullopt,
     {U("1000,000"), U("1015,000"), U("15,000"), U("15,000"), U("87,00"), U("0,000"), U("0,000"),
      U("0,00")},
     2,
     O::UltimoAntes,
     O::UltimoGravado,
     {},
     {A::SemLeitura}},
    {"LeituraDepoisDeVenderNoTurnoNovoNele",
     "000011",
     Com(kAteAs13, {{"24.12.2024", "14:10:00", 5, 1020}}),
     {{"000011", 10250.5, 1020, "24.12.2024", "14:50:00"}},
     {},
     {},
     std::nullopt,
     std::nullopt,
     {U("1015,000"), U("1020,000"), U("5,000"), U("5,000"), U("29,00"), U("0,000"), U("0,000"),
      U("0,00")},
     1,
     O::UltimoAntes,
     O::Leitura,
     {},
     {}},
    // Typed in from the kept records, with no totalizer, two minutes
    // before the changeover.
    {"SemEncerranteNoFimDoTurno",
     "000010",
     Com(Antes(), {{"24.12.2024", "08:00:00", 10, 1010},
                   {"24.12.2024", "13:58:00", 5, std::nullopt},
                   {"24.12.2024", "14:30:00", 10, 1025}}),
     {},
     {},
     {},
     std::nullopt,
     std::nullopt,
     {U("1000,000"), U("1015,000"), U("15,000"), U("15,000"), U("87,00"), U("0,000"), U("0,000"),
      U("0,00")},
     2,
     O::UltimoAntes,
     O::UltimoGravado,
     {},
     {A::SemLeitura, A::SemEncerrante}},
    // Typed in where the chain has no gap for it: stored, never sold.
    {"SemEncerranteSemLacuna",
     "000010",
     Com(Antes(),
         {{"24.12.2024", "08:00:00", 10, 1010}, {"24.12.2024", "09:00:00", 5, std::nullopt}}),
     {{"000010", 10250.5, 1010, "24.12.2024", "13:58:00"}},
     {},
     {},
     std::nullopt,
     std::nullopt,
     {U("1000,000"), U("1010,000"), U("10,000"), U("15,000"), U("87,00"), U("-5,000"), U("0,000"),
      U("-29,00")},
     2,
     O::UltimoAntes,
     O::Leitura,
     {U("causa não identificada (-5,000 l)")},
     {}},
    // 7.500 l lost at 4.390 is 32.925: binary arithmetic on totalizers near
    // 408,000 gives a hair less, which rounded to 32,92. The pump cut its
    // charge to the cent, so it charged a cent less than litres x price.
    {"MeioCentavoNoEmpate",
     "000010",
     {{"23.12.2024", "20:00:00", 20, 407942.651, 4.39},
      {"24.12.2024", "07:00:00", 31.949, 407982.1, 4.39}},
     {},
     {},
     {},
     std::nullopt,
     std::nullopt,
     {U("407942,651"), U("407982,100"), U("39,449"), U("31,949"), U("140,26"), U("7,500"),
      U("0,000"), U("32,93")},
     1,
     O::UltimoAntes,
     O::UltimoGravado,
     {U("7,500 l sem nenhum abastecimento (salto do encerrante)")},
     {A::SemLeitura},
     nullptr,
     {U("140,25"), U("-0,01")}},
    {"SemEncerranteNoFimDoTurnoAnterior",
     "000011",
     Com(Antes(), {{"24.12.2024", "08:00:00", 10, 1010},
                   {"24.12.2024", "13:58:00", 5, std::nullopt},
                   {"24.12.2024", "14:30:00", 10, 1025}}),
     {},
     {},
     {},
     std::nullopt,
     std::nullopt,
     {U("1015,000"), U("1025,000"), U("10,000"), U("10,000"), U("58,00"), U("0,000"), U("0,000"),
      U("0,00")},
     1,
     O::UltimoAntes,
     O::UltimoGravado,
     {},
     {A::SemLeitura}},
};

inline QStringList Numeros(const TLinhaConferencia& l) {
    const QStringList c = CamposTurno(l);
    return {c[TColunaTurno::Inicial],          c[TColunaTurno::Final],
            c[TColunaTurno::LitrosEncerrante], c[TColunaTurno::LitrosGravados],
            c[TColunaTurno::ValorGravado],     c[TColunaTurno::Diferenca],
            c[TColunaTurno::Arredondamento],   c[TColunaTurno::DiferencaValor]};
}

inline std::vector<TTipoAviso> Avisos(const TLinhaConferencia& l) {
    std::vector<TTipoAviso> a;
    for (const TAviso& aviso : l.Avisos)
        a.push_back(aviso.Tipo);
    return a;
}

inline void Confere(const TCaso& caso, const TLinhaConferencia& l) {
    EXPECT_EQ(Numeros(l), caso.Numeros);
    EXPECT_EQ(l.Abastecimentos, caso.Quantos);
    EXPECT_EQ(l.OrigemAbertura, caso.Abertura);
    EXPECT_EQ(l.OrigemFechamento, caso.Fechamento);
    EXPECT_EQ(TextosCausas(l), caso.Causas);
    EXPECT_EQ(l.Divergente, !caso.Causas.isEmpty());
    EXPECT_EQ(Avisos(l), caso.Avisos) << CausasEObservacoes(l).toStdString();
    const QString situacao = caso.Situacao           ? U(caso.Situacao)
                             : caso.Causas.isEmpty() ? U("confere")
                                                     : U("diferença");
    EXPECT_EQ(Situacao(l), situacao) << CausasEObservacoes(l).toStdString();
    if (!caso.Cobrado.isEmpty()) {
        const QStringList c = CamposTurno(l);
        EXPECT_EQ(
            (QStringList{c[TColunaTurno::ValorCobrado], c[TColunaTurno::CobradoMenosGravado]}),
            caso.Cobrado);
    }
}

inline int IndiceTurno(const char* controle) {
    for (std::size_t k = 0; k < kTurnos.size(); ++k) {
        if (kTurnos[k].Controle == QLatin1String(controle))
            return int(k);
    }
    return -1;
}

}  // namespace casos_livro
