#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <functional>

#include "base/Dialogos.h"

class QWidget;
class TRegistroLog;

// The system's message boxes over QMessageBox: captions "Informação", "Erro",
// "Alerta", "Confirmação", buttons "OK", "&Sim", "&Não", plain text with each
// carriage return as a line break.
//
// Aviso shows a box that nobody has to answer: not modal, so the program
// goes on behind it. One such box at a time: while one is up, a further
// text goes to the error log instead, and the station's alert stays on until
// someone has seen the box. Raised over an operator screen, the box moves to
// the main window when the screen closes; one that goes without a person
// pressing its button (the program ends) leaves its text in the error log.
class TDialogosQt final : public TDialogos {
  public:
    explicit TDialogosQt(QWidget* pai = nullptr) : m_pai(pai) {}
    ~TDialogosQt() override;
    TResposta Mensagem(TTipoMensagem tipo, const QString& texto, TBotoes botoes) override;
    void Aviso(TTipoMensagem tipo, const QString& texto) override;
    TResposta MensagemComPrazo(TTipoMensagem tipo, const QString& texto, TBotoes botoes,
                               int segundos, TResposta padrao) override;
    void InterrompeCaixa() override;

    // Where a text goes while a box of Aviso is up; without it, stderr.
    void DefineLog(TRegistroLog* log) { m_log = log; }
    void DefinePai(QWidget* pai) { m_pai = pai; }
    // Told when the box of Aviso comes up and when it goes.
    void DefineAoMudarAviso(std::function<void()> aoMudar) { m_aoMudar = std::move(aoMudar); }
    // The box of Aviso while it is up; a further text went to the log.
    QMessageBox* AvisoAberto() const { return m_aviso.data(); }
    // Closes the box of Aviso, unseen (the program ends).
    void FechaAviso();
    bool AvisoPerdido() const { return m_perdido; }

    // The text as the box shows it.
    static QString TextoExibido(const QString& texto);
    // "&Sim (10)": the button that answers by itself, with its seconds left.
    static QString TextoComPrazo(const QString& botao, int segundos);

  private:
    void Registra(const QString& texto);

    QWidget* m_pai;
    TRegistroLog* m_log = nullptr;
    std::function<void()> m_aoMudar;
    QPointer<QMessageBox> m_aviso;
    // The modal box Mensagem or MensagemComPrazo is showing.
    QPointer<QMessageBox> m_modal;
    // A text went to the log while the box was up.
    bool m_perdido = false;
};
