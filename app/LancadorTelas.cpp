#include "app/LancadorTelas.h"

#include <memory>

#include "conferencia/TelaConferenciaTurno.h"
#include "screens/AlteraPreco.h"
#include "screens/BloqueiaBico.h"
#include "screens/TirarEncerrantes.h"

namespace {

// One screen of a kind at a time: an open one comes forward, otherwise a new
// one is made and shown modally. A screen frees itself once closed, and its
// reference is emptied then, so every opening starts afresh.
template <typename TTela>
void UmaDeCadaVez(QPointer<TTela>& tela, const TAmbienteTela& ambiente) {
    if (tela.isNull()) {
        tela = new TTela(ambiente);
        QObject::connect(tela, &QDialog::finished, tela, [&tela] { tela = nullptr; });
    }
    if (tela->isVisible()) {
        tela->activateWindow();
        return;
    }
    tela->exec();
}

}  // namespace

TLancadorTelas::TLancadorTelas(TAmbienteTela ambiente) : m_ambiente(std::move(ambiente)) {}

TLancadorTelas::~TLancadorTelas() {
    // A screen still there (the program ends with it open) must not outlive
    // the references it empties when it closes.
    delete FTirarEncerrantes.data();
    delete FAlteraPreco.data();
    delete FConferenciaTurno.data();
}

void TLancadorTelas::AbreTirarEncerrantes() {
    UmaDeCadaVez(FTirarEncerrantes, m_ambiente);
}

void TLancadorTelas::AbreAlteraPreco() {
    UmaDeCadaVez(FAlteraPreco, m_ambiente);
}

void TLancadorTelas::AbreConferenciaTurno() {
    UmaDeCadaVez(FConferenciaTurno, m_ambiente);
}

void TLancadorTelas::AbreBloqueiaBico() {
    // Owned by the window and freed here once closed, also when opening it
    // fails.
    const auto tela = std::make_unique<TFBloqDesbBico>(m_ambiente, m_ambiente.Janela);
    m_bloqueio = tela.get();
    tela->AbreTela();
}

void TLancadorTelas::FechaTelas() {
    for (QWidget* tela : {static_cast<QWidget*>(FTirarEncerrantes.data()),
                          static_cast<QWidget*>(FAlteraPreco.data()),
                          static_cast<QWidget*>(FConferenciaTurno.data()),
                          static_cast<QWidget*>(m_bloqueio.data())}) {
        if (tela != nullptr && tela->isVisible())
            tela->close();
    }
}
