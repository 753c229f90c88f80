#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "base/Dialogos.h"

// Scripted answers for tests: records every box and answers Sim/Não boxes
// from a preset queue (Nao when it runs dry; a question with a deadline
// answers its default when NinguemResponde). A box shown without waiting
// (Aviso) is recorded as such and lets no events run.
class TDialogosRoteiro final : public TDialogos {
  public:
    struct Caixa {
        TTipoMensagem Tipo;
        QString Texto;
        TBotoes Botoes;
        bool SemEspera = false;  // shown without waiting for an answer
        int Prazo = 0;           // seconds before it answers itself; 0 = none
    };

    TResposta Mensagem(TTipoMensagem tipo, const QString& texto, TBotoes botoes) override {
        Caixas.push_back({tipo, texto, botoes});
        if (AoMostrar)
            AoMostrar(Caixas.back());
        if (botoes == TBotoes::Ok)
            return TResposta::Ok;
        if (Respostas.empty())
            return TResposta::Nao;
        TResposta r = Respostas.front();
        Respostas.pop_front();
        return r;
    }

    void Aviso(TTipoMensagem tipo, const QString& texto) override {
        Caixas.push_back({tipo, texto, TBotoes::Ok, true, 0});
    }

    TResposta MensagemComPrazo(TTipoMensagem tipo, const QString& texto, TBotoes botoes,
                               int segundos, TResposta padrao) override {
        if (NinguemResponde && Respostas.empty()) {
            Caixas.push_back({tipo, texto, botoes, false, segundos});
            if (AoMostrar)
                AoMostrar(Caixas.back());
            return padrao;
        }
        const TResposta r = Mensagem(tipo, texto, botoes);
        Caixas.back().Prazo = segundos;
        return r;
    }

    std::vector<Caixa> Caixas;
    // Questions with a deadline answer by themselves once the queue is dry.
    bool NinguemResponde = false;
    std::deque<TResposta> Respostas;
    // Runs while a box is "open", as a modal box would let events run.
    std::function<void(const Caixa&)> AoMostrar;
};
