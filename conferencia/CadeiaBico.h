#pragma once

#include <QDateTime>
#include <QtGlobal>
#include <vector>

#include "conferencia/LivroEncerrantes.h"

// A point or a stretch of a nozzle's totalizer, in the order the counter went.
struct TElo {
    enum class TTipo {
        Abastecimento,  // a stored fueling, or the part of one on a side of a reading
        Leitura,
        SemEncerrante,  // a fueling without totalizer, in the gap after it
    };
    TTipo Tipo = TTipo::Abastecimento;
    // Along the run, the wraps before it added: the counter showed
    // Inicio - Volta and Fim - Volta.
    double Inicio = 0;
    double Fim = 0;
    double Volta = 0;
    QDateTime Momento;
    qint64 Segundos = 0;  // Momento as the clock reads it
    int Corrida = 0;      // a reset starts the next run
    int Indice = -1;      // into the nozzle's fuelings or readings
    double Litros = 0;
    // The fueling ends here; false for its part before a reading taken
    // while it ran.
    bool Conta = true;
    // A reading taken while a fueling ran.
    bool Durante = false;

    double InicioMostrado() const { return Inicio - Volta; }
    double FimMostrado() const { return Fim - Volta; }
};

// A nozzle's chain: its fuelings and readings walked in time order, a wrap
// or a reset found where the counter goes back, each run ordered along the
// totalizer (the clock is not trusted for the order: the concentrator's
// may have been set back). Where something cannot be a point of it, it
// says why.
class TCadeiaBico final {
  public:
    // A fueling stored again: the copy, and the one it repeats (indices into
    // the nozzle's fuelings).
    struct TRepeticao {
        int Copia;
        int Original;
    };
    // Litres of a fueling without totalizer that fill no gap: all of it, or
    // what the gap it filled could not hold.
    struct TSemLugar {
        int Indice;
        double Litros;
        bool Inteiro;
    };

    TCadeiaBico(const TBicoLivro& bico, double capacidade);
    ~TCadeiaBico();
    Q_DISABLE_COPY_MOVE(TCadeiaBico)

    const std::vector<TElo>& Elos() const { return m_elos; }
    const std::vector<TRepeticao>& Repetidos() const { return m_repetidos; }
    const std::vector<TSemLugar>& SemLugar() const { return m_semLugar; }
    // Rows filed without reading that the chain around them contradicts.
    const std::vector<int>& Desconsideradas() const { return m_desconsideradas; }
    // Readings whose time cannot be read.
    const std::vector<int>& SemHora() const { return m_semHora; }

  private:
    struct TCorrida;
    struct TCandidato;

    void Percorre(std::vector<TCandidato> candidatos);
    void Acrescenta(const TCandidato& c);
    bool Repete(const TCorrida& corrida, const TCandidato& c, double inicio, double fim);
    bool Cabe(const TCorrida& corrida, const TCandidato& c, double inicio, double fim) const;
    bool Volta(const TCorrida& corrida, const TCandidato& c) const;
    void Junta();
    void PoeNaoLidas(const std::vector<int>& naoLidas);
    void PoeSemEncerrante();
    int PosicaoNoTempo(qint64 segundos) const;

    const TBicoLivro& m_bico;
    double m_capacidade;
    std::vector<TCorrida> m_corridas;
    std::vector<TElo> m_elos;
    std::vector<TRepeticao> m_repetidos;
    std::vector<TSemLugar> m_semLugar;
    std::vector<int> m_desconsideradas;
    std::vector<int> m_semHora;
};
