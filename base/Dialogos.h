#pragma once

#include <QString>
#include <QStringList>

// The modal message boxes of the system, behind an interface so that logic
// runs without a display and tests can preset the operator's answers.
// Captions: "Informação", "Erro", "Alerta", "Confirmação"; buttons "OK",
// "&Sim", "&Não".
enum class TTipoMensagem { Informacao, Erro, Alerta, Confirmacao };
enum class TBotoes { Ok, SimNao };
enum class TResposta { Ok, Sim, Nao };

class TDialogos {
  public:
    virtual ~TDialogos() = default;
    // Shows one modal box (events keep running while it is open) and returns
    // the button chosen; a box dismissed without a choice answers Nao.
    virtual TResposta Mensagem(TTipoMensagem tipo, const QString& texto, TBotoes botoes) = 0;

    // A box with one "OK" that nobody has to answer: it is shown and the
    // caller goes on at once. The polling cycle's boxes: the station is
    // often unwatched, and the cycle never waits on a person. By default
    // the modal box.
    virtual void Aviso(TTipoMensagem tipo, const QString& texto) {
        Mensagem(tipo, texto, TBotoes::Ok);
    }
    // A question that answers itself: after `segundos` with nobody there it
    // answers `padrao`, counting down on that button. By default the modal
    // box.
    virtual TResposta MensagemComPrazo(TTipoMensagem tipo, const QString& texto, TBotoes botoes,
                                       int /*segundos*/, TResposta /*padrao*/) {
        return Mensagem(tipo, texto, botoes);
    }

    // Closes the box that Mensagem or MensagemComPrazo is showing, as its
    // escape button would (the program is asked to end meanwhile).
    virtual void InterrompeCaixa() {}

    void Informacao(const QString& texto) {
        Mensagem(TTipoMensagem::Informacao, texto, TBotoes::Ok);
    }
    void Erro(const QString& texto) { Mensagem(TTipoMensagem::Erro, texto, TBotoes::Ok); }
    void Alerta(const QString& texto) { Mensagem(TTipoMensagem::Alerta, texto, TBotoes::Ok); }
    bool Confirmacao(const QString& texto) {
        return Mensagem(TTipoMensagem::Confirmacao, texto, TBotoes::SimNao) == TResposta::Sim;
    }
};

QString Legenda(TTipoMensagem tipo);
