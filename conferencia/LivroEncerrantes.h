#pragma once

#include <QDateTime>
#include <QString>
#include <cmath>
#include <optional>
#include <vector>

// The book of totalizer readings, from plain data: no database, no files.
// A reading is a moment and a point on a nozzle's totalizer; a fueling is a
// stretch of it (its closing totalizer less its litres, to its closing
// totalizer). Each nozzle's points and stretches are put in the order the
// counter went, split where it passed its top or went back; the shifts cut
// that chain at their changeovers, and every gap in it is judged.

// Litres in thousandths and money in cents from the rows on: a sum of them
// is exact, and a total is the sum of the rows printed above it. Money is
// rounded to the cent once, where a row's value is made (CentavosDe).
using TMililitros = qint64;
using TCentavos = qint64;

// The database keeps litres, totalizers and prices as binary doubles
// written from three decimals; these give back those decimals.
inline TMililitros Mililitros(double litros) {
    return std::llround(litros * 1000);
}
inline qint64 Milesimos(double preco) {
    return std::llround(preco * 1000);
}
// Millionths of a real (thousandths of a litre times thousandths of a real
// per litre) to cents, half away from zero as every number the program
// shows is rounded.
inline TCentavos CentavosDe(qint64 milionesimos) {
    return milionesimos >= 0 ? (milionesimos + 5000) / 10000 : -((-milionesimos + 5000) / 10000);
}

// A work shift: the fuelings its clock times fall in belong to it.
struct TTurnoConferencia {
    QString Controle;
    QString Descricao;  // Turnos.Descricao
    QString Vendedor;   // Vendend.Nome
    QDateTime Inicio;   // its day (DtMovimento) and opening time
    QDateTime Fim;
    // The shift that covers the moment the screen opened.
    bool Aberto = false;

    // "000077 DIURNO FRENTISTA: 25/12/2024 06:00:00 a 25/12/2024 18:00:00"
    QString Texto() const;
};

// A fueling the concentrator handed over that is not in MvAbast: still in
// the program's journal of pending fuelings, or kept for a person.
struct TRegistroForaDoBanco {
    QString CodConcentrador;  // decimal, "004"
    double Litros = 0;
    double Encerrante = 0;  // the nozzle's totalizer after it
    bool Retido = false;    // kept; otherwise in the journal
};

struct TAbastecimentoLivro {
    // When it ended (Data, Hora), as the clock read it: compared only
    // through Segundos, whatever its time zone.
    QDateTime Momento;
    qint64 Ordem = 0;  // the concentrator's order, for the same second
    int Registro = 0;  // the concentrator's register number (MvAbast.Id)
    double Litros = 0;
    // At its end; none where the row holds NULL or 0 (typed in by hand, or
    // from before the concentrator).
    std::optional<double> Encerrante;
    double Preco = 0;  // the unit price it was sold at
    // What the pump charged (MvAbast.Valor), in cents.
    TCentavos Cobrado = 0;

    double Inicio() const { return Encerrante.value_or(0) - Litros; }
};

// What the totalizer screen filed (MvEncerrantes): a point of the chain
// wherever its moment puts it, whatever shift it was filed under.
struct TLeituraLivro {
    // Invalid when the row gives no time that can be read.
    QDateTime Momento;
    double Inicial = 0;  // EncerranteIni: only the start the screen proposed
    double Final = 0;    // EncerranteFim: the reading
    double Saida = 0;
    int Turno = -1;    // the book's shift it was filed under; -1 for another
    QString Controle;  // the shift it was filed under
    // HoraLeitura as written where it is no time.
    QString HoraIlegivel;
};

// One nozzle and all the book knows of it.
struct TBicoLivro {
    QString CodBico;
    QString Descricao;
    QString CodConcentrador;
    QString CodTanque;
    QString Produto;
    double PrecoAtual = 0;  // Bombas.PrecoVenda: for missing litres with no fueling near
    std::vector<TAbastecimentoLivro> Abastecimentos;  // any order
    std::vector<TLeituraLivro> Leituras;              // any order
    std::vector<TRegistroForaDoBanco> ForaDoBanco;
    // A reading taken from the concentrator now; closes the open shift
    // where no reading does.
    std::optional<double> LidoAgora;
};

enum class TOrigem {
    Leitura,                // a reading
    LeituraAgora,           // read from the concentrator now
    UltimoAntes,            // the last point before the shift
    Proposto,               // MvEncerrantes.EncerranteIni of the shift
    PrimeiroAbastecimento,  // the first fueling's own start: a weak opening
    UltimoGravado,          // the last stored fueling's end
    Nenhuma,
};

enum class TTipoCausa {
    Diario,            // fuelings still in the program's journal
    Retido,            // kept records
    Concentrador,      // beyond the last stored fueling, up to a reading now
    SemAbastecimento,  // the totalizer moved with no fueling
    Recuo,             // the totalizer went back: a reset or a board swapped
    Repetido,          // a fueling stored twice
    NaoIdentificada,
};

struct TCausa {
    TTipoCausa Tipo;
    double Litros = 0;
    int Quantos = 0;  // records, for the journal, the kept and the repeated ones
    // A repeated record: the first one's register and the two times.
    int Registro = 0;
    QDateTime Momento = {};
    QDateTime Outro = {};
};

enum class TTipoAviso {
    SemLeitura,             // no reading closes the shift
    LeituraDesconsiderada,  // a row filed without reading, unlike the chain
    HoraIlegivel,           // a reading whose time cannot be read: not used
    AberturaFraca,          // a fueling lost before the first cannot be seen
    SemPontos,              // nothing in the shift: its closing is not checked
    LeituraDuranteAbastecimento,
    LeituraNoMeio,        // a reading far from the changeovers, checked on the way
    LeituraDeOutroTurno,  // a changeover's reading filed under another shift
    Volta,                // the counter passed its top
    InicioForaDaLeitura,  // the first fueling does not start at the reading before
    SemEncerrante,        // fuelings without totalizer placed in the gap after them
    ArredondamentoAcumulado,
    EntreTurnos,  // litres between the end of a shift and the start of the next
};

struct TAviso {
    TTipoAviso Tipo;
    double Litros = 0;
    int Quantos = 0;
    QDateTime Momento = {};
    QString Texto = {};
};

enum class TSituacao { Confere, NaoConferido, Diferenca };

// One nozzle in one shift, or between two.
struct TLinhaConferencia {
    int Turno = 0;  // index into the book's shifts
    // The litres after shift Turno ended and before the next began.
    bool EntreTurnos = false;
    QString CodBico;
    QString Descricao;
    QString CodConcentrador;
    QString Tanque;
    QString Produto;
    TMililitros Abertura = 0;
    TOrigem OrigemAbertura = TOrigem::Nenhuma;
    QDateTime MomentoAbertura;  // of the reading, where it is one
    TMililitros Fechamento = 0;
    TOrigem OrigemFechamento = TOrigem::Nenhuma;
    QDateTime MomentoFechamento;
    // The counter's movement, wraps in, runs across resets apart.
    TMililitros LitrosEncerrante = 0;
    TMililitros LitrosGravados = 0;
    TCentavos ValorGravado = 0;  // each fueling's litres at its unit price
    TCentavos ValorCobrado = 0;  // what the pumps charged for them
    int Abastecimentos = 0;
    TMililitros Voltas = 0;          // litres added for counters that passed their top
    TMililitros Diferenca = 0;       // litres by totalizer less litres stored
    TMililitros Arredondamento = 0;  // the part of it in gaps within the tolerance
    int Lacunas = 0;                 // those gaps
    TCentavos DiferencaValor = 0;    // each gap at the price of the fueling next to it
    bool Divergente = false;         // a cause: "diferença"
    TSituacao Situacao = TSituacao::Confere;
    std::vector<TCausa> Causas;
    std::vector<TAviso> Avisos;

    bool Tem(TTipoAviso tipo) const;
};

class TLivroEncerrantes final {
  public:
    // The concentrator rounds litres and totalizer on their own: a gap up to
    // this is rounding.
    static constexpr double Tolerancia = 0.02;
    // The most a nozzle dispenses in a minute: what a wrap may imply.
    static constexpr double VazaoMaxima = 150;
    // A reading this close to a fueling in time may fall inside it (read
    // while it ran) or before it on the totalizer: the computer's clock is
    // not the concentrator's.
    static constexpr int MargemSegundos = 3600;
    // A reading this close to a changeover, before or after it, is the
    // changeover's point.
    static constexpr int JanelaLeituraSegundos = 3600;
    // How far the computer's clock and the concentrator's may differ without
    // a warning: a fueling this close to a changeover may fall on either
    // side of its reading.
    static constexpr int RelogiosSegundos = 300;
    // A counter of six integer digits, unless the station says otherwise.
    static constexpr int DigitosPadrao = 6;

    // `turnos` in order of opening; rows for those from `primeiro` on (the
    // ones before only lend their points), per shift, in the order of
    // `bicos`, each shift's followed by the rows between it and the next.
    // `capacidade`: where the counter passes its top and starts again.
    static std::vector<TLinhaConferencia> Monta(const std::vector<TTurnoConferencia>& turnos,
                                                int primeiro, const std::vector<TBicoLivro>& bicos,
                                                double capacidade);

    // 10 to the power of `digitos`; the default for anything out of 1 to 12.
    static double Capacidade(int digitos);
    // A local time as the clock reads it, in seconds: no time zone is asked
    // (asking costs a system call per moment).
    static qint64 Segundos(const QDateTime& momento) {
        return momento.date().toJulianDay() * 86400 + momento.time().msecsSinceStartOfDay() / 1000;
    }
};
