#pragma once

#include <QDialog>
#include <QtGlobal>

#include "screens/AmbienteTela.h"
#include "ui/Ocupacao.h"

class QKeyEvent;

// The common ancestor of the screens that work on the station database: Enter
// moves to the next control, the Up arrow to the previous one, Escape closes
// the screen, one hook per function key; the form sees every key before the
// focused control does, binds its datasets to the main connection when it is
// created and frees itself once closed.
class TFrmBasico : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmBasico(TAmbienteTela ambiente, QWidget* pai = nullptr);
    ~TFrmBasico() override;
    Q_DISABLE_COPY_MOVE(TFrmBasico)

    // Virtual-key codes, what UltimaTecla and the hooks' Key hold.
    static constexpr quint16 VkClear = 12;
    static constexpr quint16 VkEnter = 13;
    static constexpr quint16 VkEscape = 27;
    // The key's virtual-key code; 0 for a key without one.
    static quint16 CodigoTecla(const QKeyEvent& evento);

    // Last key pressed while the screen had the keyboard; 0 means none.
    quint16 UltimaTecla = 0;

    // The hooks, in slot order, each with the key's virtual-key code. A hook
    // that changes Key keeps the key from the focused control.
    virtual bool TeclaF1(quint16& /*Key*/) { return true; }
    virtual bool TeclaF2(quint16& /*Key*/) { return true; }
    virtual bool TeclaF3(quint16& /*Key*/) { return true; }
    virtual bool TeclaF4(quint16& /*Key*/) { return true; }
    virtual bool TeclaF5(quint16& /*Key*/) { return true; }
    virtual bool TeclaF6(quint16& /*Key*/) { return true; }
    virtual bool TeclaF7(quint16& /*Key*/) { return true; }
    virtual bool TeclaF8(quint16& /*Key*/) { return true; }
    virtual bool TeclaF9(quint16& /*Key*/) { return true; }
    virtual bool TeclaF10(quint16& /*Key*/) { return true; }
    virtual bool TeclaF11(quint16& /*Key*/) { return true; }
    virtual bool TeclaF12(quint16& /*Key*/) { return true; }
    virtual bool TeclaEsc(quint16& Key);
    virtual bool TeclaEnter(quint16& Key);
    virtual bool TeclaSetaAcima(quint16& Key);
    virtual bool PodeFechar(quint16& /*Key*/) { return true; }
    virtual bool UltimaTeclaEnter() const { return UltimaTecla == VkEnter; }
    virtual bool UltimaTeclaEsc() const { return UltimaTecla == VkEscape; }

    // The two tests on the focused control: a grid or a multi-line text box
    // (a grid's cell editor counts as its grid), and a combo box whose list
    // is showing.
    bool ControleDonoDoTexto(const QWidget* controle) const;
    bool ListaAberta(const QWidget* controle) const;
    // The focused control, also while one of the screen's lists is open.
    QWidget* ControleAtivo() const;

    const TAmbienteTela& Ambiente() const { return m_ambiente; }

    // A button's action, as every button of the screen runs it: what the
    // open cell editor holds is written to its cell first (AceitaEdicao),
    // nothing runs while another action of the screen runs, a close asked
    // for meanwhile waits for its end, and what it raises goes to the
    // general error report.
    void ExecutaAcao(const std::function<void()>& acao);
    // The same for a handler that is not a button's (a key in the grid):
    // the editor is the handler's own business.
    void ExecutaSemEdicao(const std::function<void()>& acao);
    // Cancelar: also while an action runs, since it only asks for the close,
    // and without judging what the editor holds.
    void ExecutaFechamento(const std::function<void()>& acao);
    bool Ocupada() const { return m_ocupacao.Ocupada(); }

    // While an action runs the screen is not closed: the close is done as
    // soon as the action ends.
    void done(int resultado) override;

  protected:
    // Binds every dataset owned by the screen to the main connection; the
    // derived screen calls it once its datasets exist, before its own start.
    void FormCreate();
    void FormActivate();
    // Dispatches on the Qt key; the shift state does not matter.
    void FormKeyDown(const QKeyEvent& evento, quint16& Key);
    void FormKeyUp();
    // The screen frees itself once closed; whoever opened it hears of the
    // close through finished().
    void FormClose();

    // Writes the text of an open cell editor to its cell before a button's
    // action; false refuses the action (the screen has told the operator).
    virtual bool AceitaEdicao();
    // Lets pending events run; false when the screen is gone meanwhile, and
    // then the caller must not touch it.
    bool DeixaEventosRodarem();

    bool eventFilter(QObject* objeto, QEvent* evento) override;
    bool event(QEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    void showEvent(QShowEvent* evento) override;

  private:
    // The screen's own widget (or one of its lists) the key went to; null
    // for keys of other windows.
    QWidget* DestinoDaTecla(QObject* objeto) const;
    void FocoVizinho(bool proximo);

    TAmbienteTela m_ambiente;
    TOcupacao m_ocupacao;
    bool m_posicionada = false;
    bool m_fechamentoPedido = false;
    // Closed for good; freed once control is back in its event loop.
    bool m_fechada = false;
};
