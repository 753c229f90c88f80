#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "data/DataSet.h"

class TConcentrador;
class TConexao;

// Reads a nozzle's totalizer in litres through the driver (LerEncerrante
// with the letter L and the decimal code as stored). The reading counts only
// when it is above 0 and names the code asked for; otherwise there is none.
// What the driver raises reaches the caller.
std::optional<double> LeEncerranteBico(TConcentrador& driver, const QString& codigoConcentrador);

// One nozzle of the totalizer screen. The three numbers are what the grid
// shows, three decimals and no more: what is stored is what the operator saw.
struct TLinhaEncerrante {
    QString CodBico;
    QString Descricao;
    QString CodConcentrador;
    double Inicial = 0;
    double Final = 0;  // the reading, or the initial one until read
    double Saida = 0;  // Final minus Inicial
    bool Marcada = false;

    // A reading (none counts as zero) as Final, and what went out since.
    void DefineFinal(double final);
};

// The number as the mask "0.000" writes it, read back.
double ComoMostrado(double valor);

// Files the readings under a shift in MvEncerrantes, within the unit of
// work open on the connection: one row per company, shift and nozzle, the
// first one found updated, a new one when there is none.
class TGravacaoEncerrantes final {
  public:
    explicit TGravacaoEncerrantes(TConexao& conexao);
    Q_DISABLE_COPY_MOVE(TGravacaoEncerrantes)

    // `controleTurno` is the open shift's Controle; `agora` the reading's
    // date and time.
    void Grava(const QString& controleTurno, const TLinhaEncerrante& linha, const QDateTime& agora);

    static QString SqlAtualizaEncerrante();
    static QString SqlInsereEncerrante();

  private:
    void Parametros(TQuery& q, const QString& controleTurno, const TLinhaEncerrante& linha,
                    const QDateTime& agora);

    TQuery m_atualiza;
    TQuery m_insere;
};
