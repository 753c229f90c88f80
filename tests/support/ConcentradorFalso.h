#pragma once

#include <QList>
#include <QString>
#include <deque>
#include <functional>
#include <optional>

#include "base/Erro.h"
#include "concentrator/ClassConcentrador.h"

// The one fake concentrator of the tests: it counts the calls of the
// operations the program makes, and each can be made to fail.
class TConcentradorFalso final : public TConcentrador {
  public:
    void PCarregaDllConcentrador() override {
        ++Carregamentos;
        if (FalhaCarga)
            throw EErro(*FalhaCarga);
    }
    bool InicializaSerial(std::uint8_t porta) override {
        Portas.append(porta);
        return SerialAbre;
    }
    void AcertaDataHora() override {
        ++AcertosRelogio;
        if (FalhaRelogio)
            throw EErro(*FalhaRelogio);
    }
    void FinalizaSerial() override { ++Finalizacoes; }
    TAbastecimento GetLeAbastecimento() override {
        ++Leituras;
        if (AoLer)
            AoLer();
        if (FalhaLeitura)
            throw EErro(*FalhaLeitura);
        // With a queue, its records one per call, as the concentrator hands
        // them over, then empty ones.
        if (Fila) {
            if (Fila->empty())
                return TAbastecimento();
            const TAbastecimento r = Fila->front();
            Fila->pop_front();
            return r;
        }
        TAbastecimento r;
        r.Bytes[0] = 1;
        return r;
    }
    QString GetLeStatus() override {
        ++LeiturasStatus;
        if (FalhaStatus)
            throw EErro(*FalhaStatus);
        return Status;
    }
    TAbastecimentoFid GetLeAbastecimentoFID() override {
        ++LeiturasFid;
        if (FalhaLeitura)
            throw EErro(*FalhaLeitura);
        return TAbastecimentoFid();
    }

    QString Status;  // the status letters it answers
    int LeiturasStatus = 0;
    std::optional<QString> FalhaStatus;
    int Carregamentos = 0;
    QList<int> Portas;
    int AcertosRelogio = 0;
    int Finalizacoes = 0;
    int Leituras = 0;
    std::optional<std::deque<TAbastecimento>> Fila;
    std::function<void()> AoLer;
    int LeiturasFid = 0;
    bool SerialAbre = true;
    std::optional<QString> FalhaCarga;
    std::optional<QString> FalhaRelogio;
    std::optional<QString> FalhaLeitura;
};
