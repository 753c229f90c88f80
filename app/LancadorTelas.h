#pragma once

#include <QPointer>
#include <QString>

#include "app/Menu.h"
#include "screens/AmbienteTela.h"

// The program's operator screens behind the toolbar buttons, over the main
// window's connection, driver, dialogs and general error report.
class TLancadorTelasPrograma final : public TLancadorTelas {
  public:
    void AbreTirarEncerrantes(TMenuPrin& menu) override;
    void AbreAlteraPreco(TMenuPrin& menu) override;
    void AbreBloqueiaBico(TMenuPrin& menu) override;
    void AbreConferenciaTurno(TMenuPrin& menu) override;
    void FechaTelas() override;

    // What the screens take from the window.
    static TAmbienteTela AmbienteDe(TMenuPrin& menu);

    // Where the reconciliation's exports go; empty, the folder
    // "Conferencias" in the user's documents.
    QString PastaExportacao;

  private:
    // The block screen while it is open.
    QPointer<QWidget> m_bloqueio;
};
