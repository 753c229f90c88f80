#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// The book of totalizer readings, from plain data: no database, no files.
// A reading is a moment and a point on a nozzle's totalizer; a fueling is a
// stretch of it (its closing totalizer less its litres, to its closing
// totalizer). Each shift of a nozzle runs from its opening to its closing
// point, and every gap between consecutive points is judged on its own.

// A work shift: the fuelings between its opening and its closing belong to it.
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
    QDateTime Momento;  // when it ended (Data, Hora)
    qint64 Ordem = 0;   // the concentrator's order, for the same second
    double Litros = 0;
    // At its end; none where the row holds NULL or 0 (typed in by hand, or
    // from before the concentrator).
    std::optional<double> Encerrante;
    double Preco = 0;  // the unit price it was sold at

    double Inicio() const { return Encerrante.value_or(0) - Litros; }
};

// What the totalizer screen filed under a shift (MvEncerrantes).
struct TLeituraLivro {
    QDateTime Momento;   // invalid when the row does not say
    double Inicial = 0;  // EncerranteIni: only the start it proposed
    double Final = 0;    // EncerranteFim: the reading
    double Saida = 0;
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
    // One per shift of the book, in its order.
    std::vector<std::optional<TLeituraLivro>> Leituras;
    std::vector<TRegistroForaDoBanco> ForaDoBanco;
    // A reading taken from the concentrator now; closes the open shift
    // where nothing was filed under it.
    std::optional<double> LidoAgora;
};

enum class TOrigem {
    Leitura,                // filed under the shift (or, for an opening, the one before)
    LeituraAgora,           // read from the concentrator now
    UltimoAntes,            // the last fueling before the shift with a totalizer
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
    NaoIdentificada,
};

struct TCausa {
    TTipoCausa Tipo;
    double Litros = 0;
    int Quantos = 0;  // records, for the journal and the kept ones
};

enum class TTipoAviso {
    SemLeitura,             // nothing filed under the shift
    LeituraDesconsiderada,  // a row filed without reading, unlike the fuelings
    LeituraMenor,           // lower than the reading before
    AberturaFraca,          // a fueling lost before the first cannot be seen
    LeituraDuranteAbastecimento,
    Volta,                // the counter passed its top
    InicioForaDaLeitura,  // the first fueling does not start at the reading before
    QuebraEntreTurnos,    // the opening is not the previous shift's closing
};

struct TAviso {
    TTipoAviso Tipo;
    double Litros = 0;
};

// One nozzle in one shift.
struct TLinhaConferencia {
    int Turno = 0;  // index into the book's shifts
    QString CodBico;
    QString Descricao;
    QString CodConcentrador;
    QString Tanque;
    QString Produto;
    double Abertura = 0;
    TOrigem OrigemAbertura = TOrigem::Nenhuma;
    double Fechamento = 0;
    TOrigem OrigemFechamento = TOrigem::Nenhuma;
    double LitrosEncerrante = 0;  // closing less opening, plus wraps, by runs across resets
    double LitrosGravados = 0;
    double ValorGravado = 0;  // each fueling at its own price
    int Abastecimentos = 0;
    double Voltas = 0;          // litres added for counters that passed their top
    double Diferenca = 0;       // litres by totalizer less litres stored
    double Arredondamento = 0;  // the part of it in gaps within the tolerance
    double DiferencaValor = 0;  // each gap at the price of the fueling next to it
    bool Divergente = false;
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
    // A fueling this close to a reading in time may cross it where the
    // totalizers say so (the two clocks differ).
    static constexpr int MargemSegundos = 3600;

    // `turnos` in order of opening; rows for those from `primeiro` on (the
    // ones before only lend their readings), per shift, in the order of
    // `bicos`.
    static std::vector<TLinhaConferencia> Monta(const std::vector<TTurnoConferencia>& turnos,
                                                int primeiro, const std::vector<TBicoLivro>& bicos);

    // The top of a counter that has shown `maior`: the power of ten above it.
    static double Topo(double maior);
};
