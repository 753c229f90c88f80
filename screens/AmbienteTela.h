#pragma once

#include <QString>
#include <functional>

class QWidget;
class TAlteracoesPreco;
class TConcentrador;
class TConexao;
class TDialogos;
class TRelogio;

// What an operator screen takes from the program, which fills it once (the
// window among it); tests hand in their own connection, driver and dialogs.
struct TAmbienteTela {
    TConexao* Conexao = nullptr;  // CnVarmeno
    // The driver of the moment; start-up creates it after the screens are
    // wired, so it is asked for at each use.
    std::function<TConcentrador*()> Concentrador;
    TDialogos* Dialogos = nullptr;
    const TRelogio* Relogio = nullptr;
    // The general error report: what a screen action raises ends there.
    std::function<void(const QString&)> ReportaErro;
    // The main window: owner of the screens it owns and the one they are
    // centred over. May be empty.
    QWidget* Janela = nullptr;
    // The program's error log (GravaLogErro); empty, lines go to stderr.
    std::function<void(const QString&)> GravaLogErro;
    // The running program's directory: the journal of pending fuelings and
    // the kept records live there.
    QString DiretorioPrograma;
    // Where the reconciliation's exports go; empty, the folder
    // "Conferencias" in the user's documents.
    QString PastaExportacao;
    // Told of every price the price screen changes, so a fueling the pump
    // finishes at the old price raises no warning; may be empty.
    TAlteracoesPreco* AlteracoesPreco = nullptr;
    // Runs an action now, or once the polling cycle in progress has ended.
    // A person's input never reaches a screen inside a cycle, but the
    // toolkit's own timers do: an accelerator, or Enter on the default
    // button, presses its button a moment later. May be empty (at once).
    std::function<void(std::function<void()>)> ForaDoCiclo;

    // The driver; raises when there is none.
    TConcentrador& Driver() const;
    TConexao& CnVarmeno() const;

    // Runs one screen action and hands whatever it raises to the general
    // error report, so nothing escapes a Qt event handler.
    void Executa(const std::function<void()>& acao) const;
    // ForaDoCiclo, or at once without it.
    void QuandoForaDoCiclo(std::function<void()> acao) const;
    void Reporta(const QString& texto) const;
    // One line in the error log.
    void LogErro(const QString& texto) const;
};
