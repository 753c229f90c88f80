#pragma once

#include <QPointer>

#include "screens/AmbienteTela.h"

class TFAlteraPreco;
class TFBloqDesbBico;
class TFConferenciaTurno;
class TFTirarEncerrantes;

// The operator screens behind the toolbar buttons.
class TTelasOperador {
  public:
    virtual ~TTelasOperador() = default;
    virtual void AbreTirarEncerrantes() = 0;
    virtual void AbreAlteraPreco() = 0;
    virtual void AbreBloqueiaBico() = 0;
    virtual void AbreConferenciaTurno() = 0;
    // Asks every open screen to close, as its close box does; a screen in
    // the middle of an action closes once the action ends.
    virtual void FechaTelas() = 0;
};

// The program's screens over the program's connection, driver, dialogs and
// error log. It owns them: one of each kind at a time, created afresh at
// every opening, since a screen frees itself once closed.
class TLancadorTelas final : public TTelasOperador {
  public:
    explicit TLancadorTelas(TAmbienteTela ambiente);
    ~TLancadorTelas() override;
    Q_DISABLE_COPY_MOVE(TLancadorTelas)

    void AbreTirarEncerrantes() override;
    void AbreAlteraPreco() override;
    void AbreBloqueiaBico() override;
    void AbreConferenciaTurno() override;
    void FechaTelas() override;

    // What every screen gets.
    const TAmbienteTela& Ambiente() const { return m_ambiente; }

    // The screen of each kind while it is open; emptied once it has closed.
    QPointer<TFTirarEncerrantes> FTirarEncerrantes;
    QPointer<TFAlteraPreco> FAlteraPreco;
    QPointer<TFConferenciaTurno> FConferenciaTurno;

  private:
    TAmbienteTela m_ambiente;
    // The block screen while it is open; owned by the window.
    QPointer<TFBloqDesbBico> m_bloqueio;
};
