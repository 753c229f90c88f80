#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DialogosRoteiro.h"
#include "LogFalso.h"
#include "base/Dialogos.h"
#include "base/RegistroLog.h"
#include "capture/Estacao.h"
#include "capture/ProcessaAbastecimento.h"
#include "capture/registros/Abastecimento.h"
#include "data/Conexao.h"
#include "data/DataSet.h"

// The fields of a fueling record, written at the offsets the library uses.
struct TCampos {
    bool Presente = true;
    std::int64_t Dinheiro = 255000;  // ten-thousandths: 25,5
    double Litros = 4.25;
    std::int64_t PrecoUnit = 60000;  // 6,0
    std::string Codigo = "1F";
    std::string Data = "25/12/2024";
    std::string Hora = "14:35";
    std::int32_t Registro = 42;
    double Encerrante = 10250.5;
    std::string Fid;
    int TamanhoFid = -1;  // the tag's length byte when it must lie
};

// Unclaimed bytes hold 0xCC, as the library leaves them.
TAbastecimento RegistroPadrao(const TCampos& c);
TAbastecimentoFid RegistroFid(const TCampos& c);

// A throwaway station database with the station's datasets open on it.
// Nozzles: 01 (tank 12/A, code 031), 02 (005), 03 (255), 04 (004), 05 (010,
// whose tank does not exist).
class TEstacaoTeste {
  public:
    struct Opcoes {
        QString ImpreDescBico = QStringLiteral("N");
        int Sequencia = 7;
        QString SqlExtra;  // run before the connection opens
    };
    TEstacaoTeste() : TEstacaoTeste(Opcoes()) {}
    explicit TEstacaoTeste(const Opcoes& opcoes);
    ~TEstacaoTeste();

    // A capture as a new run of the program starts with.
    void NovaCaptura();

    // On a connection of its own: only what was committed.
    std::unique_ptr<TQuery> Consulta(const QString& sql);
    int Conta(const QString& sql);
    void Sql(const QString& script);
    // One statement of any shape (EXECUTE BLOCK, triggers), committed at once.
    void Executa(const QString& sql);

    // What a capture over this station works with: the station, the fake
    // log, the scripted dialogs and counters for the window's hooks.
    TCapturaAbastecimento::TAmbiente Ambiente();

    QTemporaryDir Pasta;
    QString Banco;
    TEstacao Estacao;
    TLogFalso Log;
    TDialogosRoteiro Dialogos;
    int Restauracoes = 0;
    int Eventos = 0;
    std::unique_ptr<TCapturaAbastecimento> Captura;

  private:
    TConexao m_leitor;
};
